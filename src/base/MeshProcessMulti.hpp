#pragma once

// Copying or exchanging the meshes of the two stacks.

#include "core/Process.h"

#include <QString>

namespace vlt {

// "Mesh/MultiMesh/Swap or Copy Mesh 1 and 2": the meshes travel through the mesh file format in
// memory, so what a mesh file holds goes along. Runs in initialize(), on the GUI thread.
class CopySwapMeshes : public Process {
public:
  CopySwapMeshes(const Process& parent);
  ~CopySwapMeshes() override;
  bool initialize(QWidget* parent) override;
  // action: "1 -> 2", "1 <- 2" or "1 <-> 2". Every mesh is written and read back into a new mesh
  // before any target changes, so a failure leaves both meshes as they were.
  bool run(const QString& action);
};

}
