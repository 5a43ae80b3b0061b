/*
 * Selects cells by their place in the complex: incident to or adjacent to the selection, on the
 * border, with a given number of surrounding cells, or connected to what is selected. The run()
 * without arguments turns parameters into dimensions and numbers, and most processes pass these to
 * a second run that does the scan. Where the result grows from the current selection in one step,
 * the cells are first collected in a set and flagged after the scan, so that new selections do not
 * act as sources. Extending by connectivity does the reverse and keeps going from each newly
 * flagged cell until none is left.
 */
#include "MeshProcessSelectionTopology.hpp"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <iostream>
#include <set>

namespace vlt {

namespace {

using CellSet = std::set<CCIndex>;

const std::vector<CCIndex>& cellsOf(const CCStructure& cs, int d) { return cs.cellsOfDimension((unsigned short)d); }

// Sets the flag of the real cells of the set; the outside cell (INFTY), which incidence at the
// border of a complex gives, has no record.
void selectAll(CCIndexDataAttr& ia, const CellSet& cells, bool selected = true)
{
  for(CCIndex c : cells)
    if(c.isCell())
      ia[c].selected = selected;
}

// The frame's check of the two dimension parameters of Select Incident Cells and Size.
void requireDifferent(const SelectionProcess& process, const QString& cellDim, const QString& selectDim)
{
  // Compares the parameter texts before they are turned into dimension lists. "All" paired with
  // "All" passes.
  if(cellDim == selectDim && cellDim != QLatin1String("All"))
    throw process.errorText("Cell and select dimension must be different");
}

QString dimensionWord(int dim)
{
  // Dimension 0 has no case of its own and takes the default.
  switch(dim) {
  case 1:
    return QStringLiteral("Edges");
  case 2:
    return QStringLiteral("Faces");
  case 3:
    return QStringLiteral("Volumes");
  default:
    return QStringLiteral("Vertices");
  }
}

// Select Boundary Size and Select Neighbors Size: adds the cells whose count passes the
// threshold and reports how many pass.
template <typename Count>
void selectBySize(const Process& process, const CCStructure& cs, CCIndexDataAttr& ia, int threshold, int dim,
                  Count count)
{
  // Counts every cell that passes, including those selected before, so the status can exceed the
  // number of new selections.
  int passed = 0;
  for(CCIndex c : cellsOf(cs, dim)) {
    // The sign picks the direction and both directions include the limit: 4 passes counts of 4 and
    // more, -4 passes counts of 4 and fewer. Zero passes every cell without calling count.
    const bool pass = threshold == 0 || (threshold > 0 ? int(count(c)) >= threshold : int(count(c)) <= -threshold);
    if(pass) {
      ia[c].selected = true;
      ++passed;
    }
  }
  process.setStatus(QString("%1 %2 selected").arg(passed).arg(dimensionWord(dim)), true);
}

} // namespace

// ---- Select Incident Cells, Select Incident Size ----------------------------------------------------

MeshSelectIncidentCells::MeshSelectIncidentCells(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Topology/Select Incident Cells");
  setDesc("Select incident cells of selected cells");
  addParm("Cell Dimension", "Dimension of selected cells", "Faces", dimChoice());
  addParm("Select Dimension", "Dimension of incident cells to select", "Vertices", dimChoice());
}

MeshSelectIncidentCells::~MeshSelectIncidentCells() = default;

bool MeshSelectIncidentCells::run()
{
  const SelectionTarget target = requireTarget(Notice::PropertiesOfCC);
  const QString cellDim = parm("Cell Dimension"), selectDim = parm("Select Dimension");
  requireDifferent(*this, cellDim, selectDim);
  const std::vector<int> cellDims = stringToDimVec(cellDim, true), selectDims = stringToDimVec(selectDim, true);
  // An empty list is how a name that stands for no dimension shows up. Both lists are checked
  // before the scan, so a bad name leaves the selection unchanged.
  if(cellDims.empty())
    throw errorText(QString("Invalid cell dimension: %1").arg(cellDim));
  if(selectDims.empty())
    throw errorText(QString("Invalid select dimension: %1").arg(selectDim));
  return run(target.cs(), target.indexAttr(), cellDims, selectDims);
}

bool MeshSelectIncidentCells::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& cellDims,
                                  const std::vector<int>& selectDims)
{
  const CCIndexDataAttr& ia = indexAttr;
  // Flags are written only after all dimensions have been scanned. With faces and volumes on both
  // sides, a volume flagged at once through a selected face would count as a source when the
  // volumes are scanned, and would go on to select its other faces.
  CellSet found;
  for(int d : cellDims)
    if(d != 1)
      for(CCIndex c : cellsOf(cs, d))
        if(ia[c].selected)
          for(int e : selectDims)
            if(e != 1) {
              // Kept in a local so that begin and end come from the same set. It may hold the
              // outside cell, which selectAll skips.
              const CellSet incident = cs.incidentCells(c, (unsigned short)e);
              found.insert(incident.begin(), incident.end());
            }
  selectAll(indexAttr, found);
  return true;
}

MeshSelectIncidentSize::MeshSelectIncidentSize(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Topology/Select Incident Size");
  setDesc("Select based on number of incident cells");
  addParm("Cell Dimension", "Dimension of active cells", "Faces", dimChoice());
  addParm("Select Dimension", "Dimension of incident cells", "Volumes", dimChoice());
  addParm("Size", "Number of incident cells", "2");
  addParm("Operation", "Number of incident cells", "Equal", {"Equal", "Greater Than", "Less Than"});
  addParm("Select", "Select (Yes) or clear (No)", "Yes", booleanChoice());
}

MeshSelectIncidentSize::~MeshSelectIncidentSize() = default;

bool MeshSelectIncidentSize::run()
{
  const SelectionTarget target = requireTarget(Notice::PropertiesOfCC);
  const QString cellDim = parm("Cell Dimension"), selectDim = parm("Select Dimension");
  requireDifferent(*this, cellDim, selectDim);
  const std::vector<int> cellDims = dimensionList(cellDim, true);
  const std::vector<int> selectDims = dimensionList(selectDim, true);
  const bool select = stringToBool(parm("Select"));
  const int size = parmInt("Size");
  return run(target.cs(), target.indexAttr(), cellDims, selectDims, size, parm("Operation"), select);
}

bool MeshSelectIncidentSize::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& cellDims,
                                 const std::vector<int>& selectDims, int size, const QString& operation, bool select)
{
  // The text is resolved once, ahead of the loops. A bad operation or a negative size returns
  // before any flag is touched.
  enum class Compare { Less, Greater, Equal };
  Compare compare = Compare::Equal;
  if(operation == QLatin1String("Less Than"))
    compare = Compare::Less;
  else if(operation == QLatin1String("Greater Than"))
    compare = Compare::Greater;
  else if(operation != QLatin1String("Equal")) {
    const QString text = errorText(QString("Bad operation %1").arg(operation));
    std::cerr << text.toStdString();
    return setErrorMessage(text);
  }
  // Zero is accepted: with "Equal" it finds the cells that have no incident cell of a select
  // dimension.
  if(size < 0) {
    const QString text = errorText(QString("Bad size: %1").arg(size));
    std::cerr << text.toStdString();
    return setErrorMessage(text);
  }

  // The flags are changed after the counting for all dimensions, because activeCells is given the
  // same index records anew for each dimension.
  CellSet found;
  for(int d : cellDims)
    for(CCIndex c : activeCells(cs, indexAttr, d))
      for(int e : selectDims) {
        // The size of the whole set is taken with no isCell test, so an outside cell in the set
        // counts as one.
        const int n = int(cs.incidentCells(c, (unsigned short)e).size());
        // One select dimension that satisfies the comparison is enough, and the break then skips
        // the rest. With size 2, a count of 3 passes "Greater Than", while 2 passes only "Equal".
        if(compare == Compare::Less ? n < size : compare == Compare::Greater ? n > size : n == size) {
          found.insert(c);
          break;
        }
      }
  // The same matching cells are either flagged or cleared; cells that did not match keep their
  // flag in both cases.
  selectAll(indexAttr, found, select);
  return true;
}

// ---- Select Adjacent Cells, Select Border -------------------------------------------------------

MeshSelectAdjacentCells::MeshSelectAdjacentCells(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Topology/Select Adjacent Cells");
  setDesc("Select adjacent cells of selected cells");
  addParm("Dimension", "Dimension of selected and adjacent cells", "Vertices", dimChoice());
}

MeshSelectAdjacentCells::~MeshSelectAdjacentCells() = default;

bool MeshSelectAdjacentCells::run()
{
  const SelectionTarget target = requireTarget(Notice::PropertiesOfCC);
  return run(target.cs(), target.indexAttr(), dimensionList(parm("Dimension"), true));
}

bool MeshSelectAdjacentCells::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& dims)
{
  const CCIndexDataAttr& ia = indexAttr;
  // Collecting first limits the growth to one ring. In a row of vertices 1-2-3-4 with 1 selected,
  // only 2 is added; flagging during the scan would let 2 pass the selection on to 3 in the same
  // run.
  CellSet found;
  for(int d : dims)
    for(CCIndex c : cellsOf(cs, d))
      if(ia[c].selected) {
        const CellSet near = cs.neighbors(c);
        found.insert(near.begin(), near.end());
      }
  selectAll(indexAttr, found);
  return true;
}

MeshSelectBorder::MeshSelectBorder(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Topology/Select Border");
  setDesc("Select cells on the border of the cell complex");
  addParm("Dimension", "Dimension of cells to select", "Vertices", dimChoice());
}

MeshSelectBorder::~MeshSelectBorder() = default;

bool MeshSelectBorder::run()
{
  const SelectionTarget target = requireTarget(Notice::Properties, ":run");
  return run(target.cs(), target.indexAttr(), stringToDimVec(parm("Dimension"), true));
}

bool MeshSelectBorder::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& dims)
{
  for(int d : dims) {
    const std::vector<CCIndex>& cells = cellsOf(cs, d);
    // Assigns the border test rather than adding to the flag, so inner cells of the listed
    // dimensions are deselected, while other dimensions keep their selection. Each index writes
    // the record of its own cell and only reads the complex, so the iterations do not depend on
    // their order.
    parallelCells(cells.size(), [&](std::size_t i) { indexAttr[cells[i]].selected = cs.onBorder(cells[i]); });
  }
  return true;
}

// ---- Select Boundary Size, Select Neighbors Size -------------------------------------------------

MeshSelectBoundarySize::MeshSelectBoundarySize(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Topology/Select Boundary Size");
  setDesc("Select cells by boundary size");
  setIcon(QIcon(":/images/Triangle.png"));
  addParm("Threshold", "Threshold boundary size to select, positive for greater, negative for less than", "4");
  addParm("Dimension", "Dimension of cells to select", "Faces", {"Faces", "Volumes"});
}

MeshSelectBoundarySize::~MeshSelectBoundarySize() = default;

bool MeshSelectBoundarySize::run()
{
  const SelectionTarget target = requireTarget(Notice::Properties, ":run");
  const int dim = stringToDim(parm("Dimension"));
  const int threshold = parmInt("Threshold");
  return run(target.cs(), target.indexAttr(), threshold, dim);
}

bool MeshSelectBoundarySize::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, int threshold, int dim)
{
  // The size is the number of cells in the boundary, such as the edges of a face: a triangle has
  // 3, so the default threshold 4 leaves triangles out and -3 picks them.
  selectBySize(*this, cs, indexAttr, threshold, dim, [&cs](CCIndex c) { return cs.bounds(c).size(); });
  return true;
}

MeshSelectNeighborsSize::MeshSelectNeighborsSize(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Topology/Select Neighbors Size");
  setDesc("Select cells by neighborhood size, most useful for vertices and faces");
  setIcon(QIcon(":/images/Triangle.png"));
  addParm("Threshold", "Threshold cell neighbors for selection, positive for greater, negative for less than", "4");
  addParm("Dimension", "Dimension of cells to select", "Vertices", {"Vertices", "Faces", "Volumes"});
}

MeshSelectNeighborsSize::~MeshSelectNeighborsSize() = default;

bool MeshSelectNeighborsSize::run()
{
  const SelectionTarget target = requireTarget(Notice::Properties, ":run");
  const int dim = stringToDim(parm("Dimension"));
  const int threshold = parmInt("Threshold");
  return run(target.cs(), target.indexAttr(), threshold, dim);
}

bool MeshSelectNeighborsSize::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, int threshold, int dim)
{
  // Differs from the boundary size only in what is counted: the cells returned as neighbors. A
  // threshold of -4 picks cells with at most four of them.
  selectBySize(*this, cs, indexAttr, threshold, dim, [&cs](CCIndex c) { return cs.neighbors(c).size(); });
  return true;
}

// ---- Extend Selection by Connectivity ------------------------------------------------------------

ExtendSelectConnected::ExtendSelectConnected(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Topology/Extend Selection by Connectivity");
  setDesc("Extend the selection to connected regions");
  setIcon(QIcon(":/images/Select.png"));
  addParm("Dimension", "Dimension to extend", "Faces", dimensionChoice());
}

ExtendSelectConnected::~ExtendSelectConnected() = default;

bool ExtendSelectConnected::run()
{
  const SelectionTarget target = requireTarget(Notice::None, errorText("No current mesh"), errorText("No cell complex name"));
  const QString name = parm("Dimension");
  // The position in the choice list is used directly as the dimension number, so the list must
  // stay in order of dimension. A name not in the list gives -1 and is refused below.
  const int dim = dimensionChoice().indexOf(name);
  if(dim < 0)
    throw errorText(QString("Invalid dimension: %1").arg(name));
  const CCStructure& cs = target.cs();
  CCIndexDataAttr& ia = target.indexAttr();
  CCDrawParms& dp = target.drawParms();

  // The flag is the visited mark: a cell is set the moment it is reached, so it enters one
  // frontier only. The newly set cells are listed for the display refresh.
  const std::vector<CCIndex> selected = selectedCells(cs, ia, dim);
  // The whole current selection is the first frontier; if it is empty, the loop does not run and
  // nothing is added.
  CellSet front(selected.begin(), selected.end());
  // Each round moves one ring outward. In a strip of five faces with the third selected, the
  // frontiers are {3}, {2, 4} and {1, 5}, and the next one is empty. The loop must end, since a
  // cell enters a later frontier only when its flag goes from clear to set.
  while(!front.empty()) {
    // A separate set is needed because inserting into the frontier while walking it would mix the
    // rings.
    CellSet next;
    for(CCIndex c : front)
      for(CCIndex n : cs.neighbors(c)) {
        CCIndexData& r = ia[n];
        if(!r.selected) {
          r.selected = true;
          // Neighbors have the dimension of the cell they were reached from, so dim is right for
          // each of them.
          dp.cellChanged(n, dim);
          next.insert(n);
        }
      }
    front.swap(next);
  }
  // Called once after the last round, when all flags are final, rather than for each ring.
  target.mesh->updateSelect();
  return true;
}

} // namespace vlt
