#pragma once

// A test fixture: a process data record whose current stack "Stack1" holds a mesh, both made by the
// record's own headless host.

#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <gtest/gtest.h>

namespace vlt::test {

class WithMesh : public ::testing::Test {
protected:
  void SetUp() override
  {
    stack = setup.getStack("Stack1", Process::CreateStack);
    ASSERT_NE(stack, nullptr);
    mesh = setup.getMesh("Stack1", Process::CurrentStack);
    ASSERT_NE(mesh, nullptr);
  }

  SetupProcess setup;
  Stack* stack = nullptr;
  Mesh* mesh = nullptr;
};

}
