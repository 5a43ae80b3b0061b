/*
 * Selects the tissue cells whose measure is above a limit, splits them and brings the dual graph
 * and geometry up to date. initialize has to come first, as it finds the tissue process and builds
 * the hook chain. step() then passes the mesh and that chain to the overload that selects cells,
 * which passes its list to the overload that splits them.
 */
#include "VLTProcessCellDivide.hpp"

#include "VLTProcessTissue.hpp"

#include "base/StringParsers.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <iostream>

namespace vlt {

bool CellTissueCell2dDivide::processParms()
{
  maxArea = parmDouble("Cell Max Area");
  verbose = stringToBool(parm("Verbose"));
  tissueProcessName = parm("Tissue Process");
  return true;
}

bool CellTissueCell2dDivide::initialize(QWidget*)
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("CellTissueCell2dDivide::initialize No current mesh");
  processParms();
  if(!getProcess(tissueProcessName, tissue))
    throw QString("CellTissueCell2dDivide::initialize: Unable to create CellTissueProcess: %1").arg(tissueProcessName);
  tissue->initialize(*mesh);
  tissueName = tissue->parm("Tissue");
  dualName = tissue->parm("Tissue Dual");
  subdivide = VLTSubdivide(*mesh);
  // The link is set after the assignment above, which replaces the whole object and would drop a
  // link made earlier.
  subdivide.nextSubdivide = &tissue->tissue().subdivider();
  return true;
}

bool CellTissueCell2dDivide::step() { return step(currentMesh(), &subdivide); }

void CellTissueCell2dDivide::checkStep(const Mesh* mesh) const
{
  if(!mesh)
    throw QString("CellTissueCell2dDivide.step: Mesh not initialized");
  if(!tissue)
    throw QString("CellTissueCell2dDivide.step: Cell tissue process not initialized");
}

bool CellTissueCell2dDivide::step(Mesh* mesh, Subdivide* hook)
{
  checkStep(mesh);
  CellTissue& t = tissue->tissue();
  AttrMap<CCIndex, CCIndexData>& ia = t.indexAttr();
  const CCStructure& cs = t.cellStructure();
  std::vector<CCIndex> cells;
  // The cells are gathered before any is split, because splitting changes the structure this loop
  // walks. The limit itself is allowed: with a maximum of 100, a cell of exactly 100 stays whole.
  for(CCIndex c : cs.cellsOfDimension(2))
    if(ia[c].measure > maxArea)
      cells.push_back(c);
  if(cells.empty())
    return false;
  return step(mesh, hook, cells);
}

bool CellTissueCell2dDivide::step(Mesh* mesh, Subdivide* hook, const std::vector<CCIndex>& cells)
{
  // Checked here as well, since this overload can be called directly with a list.
  checkStep(mesh);
  if(cells.empty())
    return false;
  CellTissue& t = tissue->tissue();
  AttrMap<CCIndex, CCIndexData>& ia = t.indexAttr();
  const std::vector<Vector<3, double>> noDirection{Vector<3, double>()};
  bool divided = false;
  for(CCIndex cell : cells) {
    if(verbose)
      std::cerr << "Dividing cell (" << cell << "), with area " << ia[cell].measure << std::endl;
    ccf::SplitStructG<CCIndex> split(cell);
    // The |= evaluates its right side each time, so later cells are still divided after a first
    // success; a short-circuiting || would skip them.
    divided |= divideCell2d(t.cellStructure(), ia, split, *this, hook, SHORTEST_WALL, noDirection);
  }
  // Nothing changed when no cell could be divided.
  if(!divided)
    return false;
  t.createDual();
  t.updateGeometry();
  mesh->updateAll(tissueName, true);
  mesh->updateAll(dualName, true);
  return true;
}

} // namespace vlt
