/*
 * Keeps a tissue, a cell complex, in step with its dual graph, which has a vertex for each cell of
 * the tissue's dimension and an edge for each pair of cells that share walls. A dual vertex uses
 * its cell's own index, so both structures read and write one attribute map. createDual builds the
 * graph afresh, while addCell, removeCell and the subdivision hook change it locally. The
 * complexes and the map are borrowed through initialize, which must succeed before the other
 * operations can use them. Building or adding makes edges without a measure; updateGeometry fills
 * them in.
 */
#include "CellTissue.hpp"

#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "cc/CCAdjacency.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <map>
#include <set>
#include <vector>

namespace vlt {

namespace {

using ccf::Flip;
using ccf::OrientedSet;

// The top-level flips in which a cell is a facet: one per wall, the neighbour across it (or INFTY)
// the other facet.
std::vector<Flip> wallFlips(const CCStructure& cs, CCIndex cell)
{
  return cs.matchV(Flip(CCIndex::Q, cell, CCIndex::Q, CCIndex::TOP));
}

// The summed measure of the walls two cells share.
double sharedWallMeasure(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia, CCIndex a, CCIndex b)
{
  double sum = 0.0;
  // Two cells may meet in several separate walls, each giving its own flip; cells that share none
  // give 0.
  for(const Flip& f : cs.matchV(Flip(CCIndex::Q, a, b, CCIndex::TOP)))
    sum += ia[f.joint].measure;
  return sum;
}

// Centre and measure of one cell, as cellCentroidData finds them.
void storeCentroid(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& ia, CCIndex cell)
{
  // Only the measure and the position are copied, so whatever else the cell's record holds
  // survives.
  const CCIndexData c = cellCentroidData(cell, cs, ia);
  CCIndexData& d = ia[cell];
  d.measure = c.measure;
  d.pos = c.pos;
}

// Faces through updateFaceGeometry, edges and volumes through cellCentroidData.
void updateCell(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& ia, CCIndex cell, unsigned short dim)
{
  if(dim == 2)
    updateFaceGeometry(cs, ia, cell);
  else
    storeCentroid(cs, ia, cell);
}

// Joins two dual vertices that must already exist, from with plus and to with minus; NEG for ro
// swaps the two signs. An UNDEF edge gets a fresh index, while a given one is reused, so that its
// attribute record carries over.
CCIndex addDualEdge(CCStructure& dual, CCIndex from, CCIndex to, ccf::RO ro = ccf::POS, CCIndex edge = CCIndex())
{
  if(edge == CCIndex::UNDEF)
    edge = CCIndexFactory.getIndex();
  dual.addCell(edge, OrientedSet{+from, -to} * ro);
  return edge;
}

} // namespace

bool CellTissue::processTissueParms(const TissueParms& parms)
{
  dim = static_cast<unsigned short>(parms.parmInt("Dimension"));
  tissue = parms.parm("Tissue");
  dual = parms.parm("Tissue Dual");
  return true;
}

void CellTissue::checkDimension(int dimension)
{
  if(dimension < 2)
    throw QString("CellTissue::initialize Invalid cell dimension %1").arg(dimension);
}

// All checks come before the first assignment, so a throw leaves the earlier pointers in place.
// The dimension must have been set by then.
bool CellTissue::initialize(CCStructure* cellStructure, CCStructure* dualGraph,
                            AttrMap<CCIndex, CCIndexData>* indexAttr)
{
  if(!cellStructure)
    throw QString("CellTissue::initialize Cell Structure null");
  if(!dualGraph)
    throw QString("CellTissue::initialize Dual Graph null");
  if(!indexAttr)
    throw QString("CellTissue::initialize Index Data null");
  checkDimension(dim);
  cs = cellStructure;
  dg = dualGraph;
  ia = indexAttr;
  return true;
}

CCStructure& CellTissue::cellStructure() const
{
  if(!cs)
    throw QString("CellTissue::cellStructure Cell Structure is null");
  return *cs;
}

CCStructure& CellTissue::dualGraph() const
{
  if(!dg)
    throw QString("CellTissue::dualGraph Dual Graph is null");
  return *dg;
}

AttrMap<CCIndex, CCIndexData>& CellTissue::indexAttr() const
{
  if(!ia)
    throw QString("CellTissue::indexAttr Index attribute is null");
  return *ia;
}

// Safe to repeat, since a pair already joined is skipped. If A and B share two walls, A's first
// flip adds the edge, and A's second flip and later B's own pass find it there.
void CellTissue::connectNeighbors(CCIndex cell)
{
  const CCStructure& tissueCs = cellStructure();
  CCStructure& dualCs = dualGraph();
  for(const Flip& f : wallFlips(tissueCs, cell)) {
    const CCIndex n = f.otherFacet(cell);
    if(n == CCIndex::INFTY || dualCs.edgeBetween(cell, n) != CCIndex::UNDEF)
      continue;
    addDualEdge(dualCs, cell, n);
  }
}

bool CellTissue::createDual()
{
  const CCStructure& tissueCs = cellStructure();
  CCStructure& dualCs = dualGraph();
  dualCs.clear();
  const std::vector<CCIndex>& cells = tissueCs.cellsOfDimension(dim);
  for(CCIndex c : cells)
    dualCs.addCell(c, OrientedSet());
  // A second loop, because an edge needs both its ends in the dual and a neighbour may come later
  // in the list.
  for(CCIndex c : cells)
    connectNeighbors(c);
  return true;
}

// The cell must already be in the tissue, as its neighbours are read from there, and those
// neighbours must already be dual vertices.
bool CellTissue::addCell(CCIndex cell)
{
  const CCStructure& tissueCs = cellStructure();
  if(tissueCs.maxDimension() != dim)
    throw QString("CellTissue::addCell: Tissue dimension (%1) and cell complex dimension (%2) must match")
      .arg(dim)
      .arg(tissueCs.maxDimension());
  if(!dualGraph().addCell(cell, OrientedSet()))
    throw QString("addCell: Unable to add vertex in dual");
  connectNeighbors(cell);
  return true;
}

bool CellTissue::removeCell(CCIndex cell)
{
  CCStructure& tissueCs = cellStructure();
  CCStructure& dualCs = dualGraph();
  // The walls and lower cells have to be gathered while the cell still exists; afterwards its
  // incidences are gone.
  std::vector<CCStructure::CellSet> lower(dim);
  for(unsigned short d = 0; d < dim; ++d)
    lower[d] = tissueCs.incidentCells(cell, d);
  tissueCs.deleteCell(cell);
  // Walls first, so that a wall used by the cell alone frees its own lower cells. INFTY does not
  // hold a cell: border flips may still name it.
  for(int d = int(dim) - 1; d >= 0; --d)
    for(CCIndex c : lower[std::size_t(d)]) {
      const CCStructure::CellSet up = tissueCs.cobounds(c);
      if(std::none_of(up.begin(), up.end(), [](CCIndex u) { return u.isCell(); }))
        tissueCs.deleteCell(c);
    }
  // The edges go before the vertex that bounds them.
  for(CCIndex e : dualCs.cobounds(cell))
    if(e.isCell())
      dualCs.deleteCell(e);
  dualCs.deleteCell(cell);
  return true;
}

void CellTissue::updateGeometry()
{
  const CCStructure& tissueCs = cellStructure();
  const CCStructure& dualCs = dualGraph();
  AttrMap<CCIndex, CCIndexData>& attr = indexAttr();
  const AttrMap<CCIndex, CCIndexData>& read = attr;
  const int threads = std::max(1, vltOmpNumThreads);
  // Walls come before cells: edges then faces for dimension 2, faces then volumes for dimension 3.
  for(int i = int(dim) - 1; i <= int(dim); ++i) {
    if(i == 1) {
      const std::vector<CCIndex>& edges = tissueCs.cellsOfDimension(1);
#pragma omp parallel for schedule(dynamic, 256) num_threads(threads)
      for(std::ptrdiff_t k = 0; k < std::ptrdiff_t(edges.size()); ++k) {
        const CCIndex e = edges[std::size_t(k)];
        const auto ends = tissueCs.edgeBounds(e);
        const Vector<3, double> a = read[ends.first].pos, b = read[ends.second].pos;
        CCIndexData& d = attr[e];
        d.pos = (a + b) / 2.0;
        d.measure = (b - a).norm();
      }
    } else if(i == 2)
      updateFaceGeometry(tissueCs, attr);
    else if(i == 3) {
      const std::vector<CCIndex>& volumes = tissueCs.cellsOfDimension(3);
#pragma omp parallel for schedule(dynamic, 64) num_threads(threads)
      for(std::ptrdiff_t k = 0; k < std::ptrdiff_t(volumes.size()); ++k)
        storeCentroid(tissueCs, attr, volumes[std::size_t(k)]);
    }
  }
  // The walls' measures are all known now.
  const std::vector<CCIndex>& dualEdges = dualCs.cellsOfDimension(1);
#pragma omp parallel for schedule(dynamic, 256) num_threads(threads)
  for(std::ptrdiff_t k = 0; k < std::ptrdiff_t(dualEdges.size()); ++k) {
    const CCIndex e = dualEdges[std::size_t(k)];
    const auto ends = dualCs.edgeBounds(e);
    attr[e].measure = sharedWallMeasure(tissueCs, read, ends.first, ends.second);
  }
}

// Goes round the throwing accessors, so it also works before initialize. The attribute records
// stay.
void CellTissue::clear()
{
  if(cs)
    cs->clear();
  if(dg)
    dg->clear();
}

void CellTissue::CellTissueSubdivide::splitCellUpdate(unsigned short dim, const CCStructure& splitCs,
                                                      const ccf::SplitStructG<CCIndex>& ss, CCIndex, CCIndex, double)
{
  // Splits in any other complex, the dual included, are ignored.
  if(&tissue->cellStructure() != &splitCs)
    return;
  tissue->indexAttr();
  tissue->dualGraph();
  // In a tissue of dimension 3 a face split counts as a wall split and a volume split as a cell
  // split, while an edge split changes nothing here.
  if(dim + 1 == tissue->dimension())
    wallSplit(dim, ss);
  else if(dim == tissue->dimension())
    cellSplit(ss);
}

// Corrects the dual edge by the change in measure instead of summing all shared walls again: a
// wall of 5 whose halves measure 2 and 3.5 adds 0.5. This relies on the parent's record still
// holding its old measure.
void CellTissue::CellTissueSubdivide::wallSplit(unsigned short dim, const ccf::SplitStructG<CCIndex>& ss)
{
  const CCStructure& cs = tissue->cellStructure();
  AttrMap<CCIndex, CCIndexData>& ia = tissue->indexAttr();
  const double before = ia[ss.parent].measure;
  updateCell(cs, ia, ss.childP, dim);
  updateCell(cs, ia, ss.childN, dim);
  const double after = ia[ss.childP].measure + ia[ss.childN].measure;
  std::vector<CCIndex> cells;
  for(CCIndex c : cs.cobounds(ss.childP))
    if(c.isCell())
      cells.push_back(c);
  // A border wall has one real cell beside it and so no dual edge.
  if(cells.size() != 2)
    return;
  const CCIndex e = tissue->dualGraph().edgeBetween(cells[0], cells[1]);
  if(e != CCIndex::UNDEF)
    ia[e].measure += after - before;
}

// Runs when the tissue already holds the daughters but the dual still holds the parent. Wall
// splits must have been reported first, because the measures of the halves are read here.
void CellTissue::CellTissueSubdivide::cellSplit(const ccf::SplitStructG<CCIndex>& ss)
{
  const CCStructure& cs = tissue->cellStructure();
  CCStructure& dual = tissue->dualGraph();
  AttrMap<CCIndex, CCIndexData>& ia = tissue->indexAttr();
  const unsigned short dim = tissue->dimension();
  if(!dual.hasCell(ss.parent))
    return;
  dual.addCell(ss.childP, OrientedSet());
  dual.addCell(ss.childN, OrientedSet());
  // The new wall is measured first, since the edge between the daughters takes its measure.
  updateCell(cs, ia, ss.membrane, dim - 1);
  ia[addDualEdge(dual, ss.childP, ss.childN)].measure = ia[ss.membrane].measure;

  for(const Flip& f : neighborVertexFlips(dual, ss.parent)) {
    const CCIndex n = f.otherFacet(ss.parent);
    if(n == CCIndex::INFTY)
      continue;
    // The daughter takes the parent's place in the flip: as facet[1] it enters the new edge with
    // minus and the neighbour with plus.
    const ccf::RO ro = f.facet[1] == ss.parent ? ccf::NEG : ccf::POS;
    // Deleted before its index can be used again for the daughter's edge.
    dual.deleteCell(f.interior);
    // If the division cut a shared wall of 4 into 1.5 and 2.5, both daughters touch the neighbour
    // and get edges of those measures. If neither touches it, the old edge is lost and only a
    // message remains.
    const bool touchP = orientedMembrane(cs, ss.childP, n).cell != CCIndex::UNDEF;
    const bool touchN = orientedMembrane(cs, ss.childN, n).cell != CCIndex::UNDEF;
    if(!touchP && !touchN)
      std::cerr << "After subdivide, child cells are not adjacent to former neighbour" << n << std::endl;
    else if(touchP != touchN)
      // The one child takes over the old edge with its record: the shared walls are the same.
      addDualEdge(dual, touchP ? ss.childP : ss.childN, n, ro, f.interior);
    else
      for(CCIndex child : {ss.childP, ss.childN})
        ia[addDualEdge(dual, child, n, ro)].measure = sharedWallMeasure(cs, ia, child, n);
  }
  // The parent is gone from the tissue and has no dual edges left.
  dual.deleteCell(ss.parent);
  updateCell(cs, ia, ss.childP, dim);
  updateCell(cs, ia, ss.childN, dim);
}

} // namespace vlt
