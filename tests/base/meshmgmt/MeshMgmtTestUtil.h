#pragma once

// Helpers of the mesh management tests: acting on a modal dialog, capturing standard error, and a
// process record with one stack.

#include "DialogDriver.h"
#include "StderrCapture.h"
#include "ThrownText.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace mmtest {

using vlt::test::whenDialogShows;

using CaptureStderr = vlt::test::StderrCapture;

using vlt::test::thrownText;

// A record with the stack "Stack1" (current) and its mesh.
class WithMesh : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_NE(setup.getStack("Stack1", vlt::Process::CreateStack), nullptr);
    mesh = setup.getMesh("Stack1", vlt::Process::CurrentStack);
    ASSERT_NE(mesh, nullptr);
  }

  vlt::SetupProcess setup;
  vlt::Mesh* mesh = nullptr;
};

}
