#pragma once

// A mesh on the stack "Stack1", the current stack of a process data record of its own, for tests
// that run processes and handlers on a mesh.

#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"

namespace vlt::test {

struct StackMesh {
  SetupProcess setup;
  Stack stack{"Stack1"};
  Mesh mesh;

  StackMesh()
  {
    ProcessData* d = setup.processData();
    d->stacks["Stack1"] = &stack;
    d->meshes["Stack1"] = &mesh;
    d->currentStackName = "Stack1";
    mesh.setStack(&stack);
  }
  ~StackMesh()
  {
    ProcessData* d = setup.processData();
    d->stacks.clear();
    d->meshes.clear();
  }
  StackMesh(const StackMesh&) = delete;
  StackMesh& operator=(const StackMesh&) = delete;
};

}
