#pragma once

// Base of the model processes that own a cell tissue. A model derives from it, names it, declares
// "Dimension", "Tissue" and "Tissue Dual" with its defaults and registers it; this class registers
// nothing.

#include "CellTissue.hpp"

#include "core/Process.h"

#include <QString>

namespace vlt {

class Mesh;

class CellTissueProcess : public Process, public virtual TissueParms {
public:
  explicit CellTissueProcess(const Process& parent) : Process(parent) {}

  using Process::initialize;
  // Prepares the tissue complex and its dual graph in the mesh, ties the tissue to them, builds
  // the dual graph and the geometry and marks both complexes ("Type", "Dual"). Throws a QString,
  // with the mesh unchanged, for a dimension below 2, for one complex named in both roles, and for
  // a tissue complex of another dimension that holds cells. An empty one is made anew.
  bool initialize(Mesh& mesh);

  CellTissue& tissue() { return cellTissue; }
  const QString& tissueName() const { return tissueCC; }
  const QString& dualName() const { return dualCC; }

private:
  QString tissueCC;
  QString dualCC;
  CellTissue cellTissue;
};

} // namespace vlt
