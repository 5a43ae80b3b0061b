#pragma once

// Base of the model processes that divide the 2-D cells of a cell tissue once they grow above a
// maximum area. A model derives from it, names it and declares "Cell Max Area", "Verbose",
// "Tissue Process" and the eight division parameters with its defaults; this class registers
// nothing. The tissue belongs to the cell tissue process that "Tissue Process" names.

#include "CCDivideCell.hpp"
#include "VLTSubdivide.hpp"

#include "cc/CCIndex.h"
#include "core/Process.h"

#include <QString>

#include <vector>

namespace vlt {

class CellTissueProcess;
class Mesh;
class Subdivide;

class CellTissueCell2dDivide : public Process, public virtual Cell2dDivideParms {
public:
  explicit CellTissueCell2dDivide(const Process& parent) : Process(parent) {}

  // Reads "Cell Max Area", "Verbose" and "Tissue Process"; they count from the next initialize.
  bool processParms();
  // Finds and initializes the tissue process on the current mesh and chains the mesh's attribute
  // hook before the tissue's own.
  bool initialize(QWidget* parent) override;
  // One step on the current mesh with the hook chain; false when no cell was divided, so that a
  // run ends when every cell is small enough or none can be divided.
  bool step() override;
  // Divides every tissue cell larger than the maximum area. A model may override it to choose
  // other cells; overriding one overload hides the others, so bring them in with `using`.
  virtual bool step(Mesh* mesh, Subdivide* subdivide);
  // Divides the listed cells, then rebuilds the dual graph and the geometry. True when a cell was
  // divided; a cell without a valid wall is reported and left.
  virtual bool step(Mesh* mesh, Subdivide* subdivide, const std::vector<CCIndex>& cells);

  CellTissueProcess* tissueProcess() const { return tissue; }
  VLTSubdivide& subdivider() { return subdivide; }

private:
  // Throws unless the step has a mesh and a tissue process.
  void checkStep(const Mesh* mesh) const;

  VLTSubdivide subdivide;
  CellTissueProcess* tissue = nullptr;
  QString tissueName;
  QString dualName;
  QString tissueProcessName;
  double maxArea = 0.0;
  bool verbose = false;
};

} // namespace vlt
