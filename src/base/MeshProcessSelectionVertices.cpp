/*
 * Marks vertices and volumes of a cell complex by incidence, edge length, border position, number
 * of volumes or distance. The presets hand fixed parameters to a general topology process and
 * return its result. The others work in an overload of run() that takes the complex and its
 * attribute map; where a run() without arguments stands beside it, that one finds the target and
 * reads the parameters. The only result is the selected flag in the map, which is set and never
 * cleared here, so successive runs add up.
 */
#include "MeshProcessSelectionVertices.hpp"
#include "MeshProcessSelectionTopology.hpp"

#include "algo/Neighbors.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "cc/CellTupleG.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <set>

namespace vlt {

namespace {

// Passes the list on by reference, without a copy. d must not be negative: the cast would turn -1
// into 65535.
const std::vector<CCIndex>& cellsOf(const CCStructure& cs, int d) { return cs.cellsOfDimension((unsigned short)d); }

// The real cells of a set (the outside cell INFTY left out).
std::size_t realCount(const std::set<CCIndex>& cells)
{
  return std::size_t(std::count_if(cells.begin(), cells.end(), [](CCIndex c) { return c.isCell(); }));
}

} // namespace

// ---- Presets of Select Incident Cells and Select Adjacent Cells -----------------------------------

MeshSelectVerticesOfFaces::MeshSelectVerticesOfFaces(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Vertices/Select Vertices of Faces");
  setDesc("Select vertices incident to selected faces");
}

MeshSelectVerticesOfFaces::~MeshSelectVerticesOfFaces() = default;

bool MeshSelectVerticesOfFaces::run()
{
  // Names and choices are matched as text at run time, so a parameter renamed in Select Incident
  // Cells has to be renamed here too; the compiler does not notice.
  return runTopologyPreset<MeshSelectIncidentCells>(*this, {{"Cell Dimension", "Faces"}, {"Select Dimension", "Vertices"}});
}

MeshSelectVerticesOfVolumes::MeshSelectVerticesOfVolumes(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Vertices/Select Vertices of Volumes");
  setDesc("Select vertices incident to selected volumes");
}

MeshSelectVerticesOfVolumes::~MeshSelectVerticesOfVolumes() = default;

bool MeshSelectVerticesOfVolumes::run()
{
  return runTopologyPreset<MeshSelectIncidentCells>(*this,
                                                    {{"Cell Dimension", "Volumes"}, {"Select Dimension", "Vertices"}});
}

MeshSelectVolumesOfVertices::MeshSelectVolumesOfVertices(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Volumes/Select Volumes of Vertices");
  setDesc("Select incident volumes of selected vertices");
}

MeshSelectVolumesOfVertices::~MeshSelectVolumesOfVertices() = default;

bool MeshSelectVolumesOfVertices::run()
{
  return runTopologyPreset<MeshSelectIncidentCells>(*this,
                                                    {{"Cell Dimension", "Vertices"}, {"Select Dimension", "Volumes"}});
}

MeshSelectVolumesOfFaces::MeshSelectVolumesOfFaces(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Volumes/Select Volumes of Faces");
  setDesc("Select incident volumes of selected faces");
}

MeshSelectVolumesOfFaces::~MeshSelectVolumesOfFaces() = default;

bool MeshSelectVolumesOfFaces::run()
{
  return runTopologyPreset<MeshSelectIncidentCells>(*this, {{"Cell Dimension", "Faces"}, {"Select Dimension", "Volumes"}});
}

MeshSelectAdjacentVolumes::MeshSelectAdjacentVolumes(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Volumes/Select Adjacent Volumes");
  setDesc("Select adjacent volumes of selected volumes");
}

MeshSelectAdjacentVolumes::~MeshSelectAdjacentVolumes() = default;

bool MeshSelectAdjacentVolumes::run()
{
  // One run adds one ring of volumes; a second run starts from the wider selection and adds the
  // next ring.
  return runTopologyPreset<MeshSelectAdjacentCells>(*this, {{"Dimension", "Volumes"}});
}

// ---- Select Vertices of Short Edges ----------------------------------------------------------

MeshSelectVerticesShortEdges::MeshSelectVerticesShortEdges(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Vertices/Select Vertices of Short Edges");
  setDesc("Select vertices of edges under a threshold length");
  // With the default of 0 only edges whose ends coincide qualify.
  addParm("Threshold Length", "Select vertices of edges <= to this threshold", "0.0");
}

MeshSelectVerticesShortEdges::~MeshSelectVerticesShortEdges() = default;

bool MeshSelectVerticesShortEdges::run()
{
  const SelectionTarget target = requireTarget(Notice::PropertiesOfCC);
  const double threshold = parmDouble("Threshold Length");
  return run(target.cs(), target.indexAttr(), threshold);
}

bool MeshSelectVerticesShortEdges::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double threshold)
{
  for(CCIndex e : cellsOf(cs, 1)) {
    const std::pair<CCIndex, CCIndex> ends = cs.edgeBounds(e);
    CCIndexData &a = indexAttr[ends.first], &b = indexAttr[ends.second];
    // The limit is inclusive: at a threshold of 0.5 an edge of length 0.5 marks both its ends, one
    // of 0.51 neither. A negative threshold marks nothing.
    if(threshold >= norm(a.pos - b.pos))
      a.selected = b.selected = true;
  }
  return true;
}

// ---- Select Border Vertices --------------------------------------------------------------------

MeshSelectBorderVertices::MeshSelectBorderVertices(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Vertices/Select Border Vertices");
  setDesc("Select vertices on the border of the cell complex");
  addParm("Distance", "Distance between points to select (um), 0 for all", "1.0");
}

MeshSelectBorderVertices::~MeshSelectBorderVertices() = default;

bool MeshSelectBorderVertices::run()
{
  const SelectionTarget target = requireTarget(Notice::Properties, ":run");
  const double distance = parmDouble("Distance");
  return run(target.cs(), target.indexAttr(), distance);
}

bool MeshSelectBorderVertices::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double spacing)
{
  // Checked first, because the walk below turns from face to face around a vertex and needs faces
  // as the top cells.
  if(cs.maxDimension() != 2)
    throw errorText("Border vertices can only be walked on a surface (a complex of top dimension 2)");
  const std::vector<CCIndex>& vertices = cellsOf(cs, 0);
  // The first border vertex in list order decides which loop is walked; other loops, such as the
  // rim of a hole, are left alone.
  const auto start = std::find_if(vertices.begin(), vertices.end(), [&cs](CCIndex v) { return cs.onBorder(v); });
  if(start == vertices.end())
    return setErrorMessage(errorText("The cell complex has no vertex on its border"));
  const CCIndex s = *start;
  // A negative spacing becomes 0, and since no distance is below 0, each vertex of the loop then
  // passes the test.
  const double d = std::max(spacing, 0.0);
  const CCIndexDataAttr& ia = indexAttr;

  // The tuple runs along the border: at a border edge it moves to the edge's other end and takes
  // the face's other edge there; at an inner edge it crosses into the next face around the
  // vertex. Each edge is crossed at most once from each end on a single loop.
  ccf::CellTupleG tuple(cs, s);
  std::vector<CCIndex> chosen{s};
  // Holds the vertices met so far, chosen or not, so that a second visit is noticed even at a
  // vertex the spacing skipped.
  std::set<CCIndex> reached{s};
  Vector<3, double> last = ia[s].pos;
  // Bounds the walk by its edges. A lone triangle has 3 edges, so the limit is 8, while its walk
  // needs 3 steps: two to the other vertices and one back to s.
  const std::size_t maxSteps = 2 * cellsOf(cs, 1).size() + 2;
  for(std::size_t step = 0;; ++step) {
    if(step == maxSteps)
      throw errorText("Border walk does not come back to its start");
    // Crossing an inner edge keeps the vertex, so nothing is tested or chosen in this step. The
    // starting edge at s may be an inner one as well.
    if(!cs.onBorder(tuple[1])) {
      tuple.flip(2, 1);
      continue;
    }
    const CCIndex v = tuple.flip(0).vertex();
    // Has to come before the insertion below: s is in the set from the start, and the regular end
    // of the loop would otherwise be reported as a border touching itself.
    if(v == s)
      break;
    if(!reached.insert(v).second)
      throw errorText(QString("Border touches itself at vertex %1").arg(v.value));
    // Measured from the last chosen vertex, not the last visited one. With spacing 1 and vertices
    // every 0.4 along a straight border, those at 1.2 and 2.4 follow the start. The gap between
    // the last chosen vertex and s is not tested.
    if(norm(ia[v].pos - last) >= d) {
      chosen.push_back(v);
      last = ia[v].pos;
    }
    tuple.flip(1);
  }
  // Flags are written only once the loop has closed, so a walk that throws leaves the selection as
  // it was.
  for(CCIndex v : chosen)
    indexAttr[v].selected = true;
  return true;
}

// ---- Select Vertices of Multiple Volumes ---------------------------------------------------------

MeshSelectVerticesOfMultipleVolumes::~MeshSelectVerticesOfMultipleVolumes() = default;

bool MeshSelectVerticesOfMultipleVolumes::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, int count, bool border)
{
  for(CCIndex v : cellsOf(cs, 0)) {
    // A failure at one vertex is reported and passed over; the loop goes on with the next vertex
    // and the result is still true.
    try {
      const int k = int(realCount(cs.incidentCells(v, 3)));
      // On the border the outside may stand in for one volume. With count 3 and border set, an
      // inner vertex needs 3 real volumes and a border vertex 2; without border both need 3.
      if(k >= count || (border && k >= count - 1 && cs.onBorder(v)))
        indexAttr[v].selected = true;
    } catch(const std::exception& e) {
      std::cerr << "Exception on vertex:" << ccf::to_string(v) << ", " << e.what() << std::endl;
    }
  }
  return true;
}

// ---- Select Vertices Extend ----------------------------------------------------------------------

MeshSelectVerticesExtend::MeshSelectVerticesExtend(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Vertices/Select Vertices Extend");
  setDesc("Select vertices within a fixed distance of other vertices");
  addParm("Distance", "Distance between points to select (um), 0 for all", "1.0");
}

MeshSelectVerticesExtend::~MeshSelectVerticesExtend() = default;

bool MeshSelectVerticesExtend::run()
{
  const SelectionTarget target = requireTarget(Notice::Properties, ":run");
  const double distance = parmDouble("Distance");
  return run(target.cs(), target.indexAttr(), distance);
}

bool MeshSelectVerticesExtend::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double distance)
{
  // The sources are listed once, before the first flag is set, so reached vertices do not spread
  // further. On a straight chain with steps of 0.8 and distance 1, a selected end adds its
  // neighbour at 0.8 but not the vertex at 1.6.
  for(CCIndex v : activeVertices(cs, indexAttr))
    for(CCIndex n : neighbors(cs, indexAttr, v, float(distance)))
      indexAttr[n].selected = true;
  return true;
}

} // namespace vlt
