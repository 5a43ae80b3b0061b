/*
 * Adds faces to the selection by what they bound, by the shape of their outline or by their
 * normal; the choice by angle can also clear them. Three processes only pass fixed parameters to
 * the general incident and adjacent selections. The others resolve the target and their parameters
 * in run() and hand them to a typed run that works on the complex and the index records. The
 * display learns of changes either through a properties notice or through the changedFaces list of
 * the draw parameters together with a face-selection notice.
 */
#include "MeshProcessSelectionFaces.hpp"
#include "MeshProcessSelectionTopology.hpp"

#include "algo/RotatePointsIntoXY.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <algorithm>
#include <cmath>

namespace vlt {

namespace {

// This is the structure's own list, not a copy. The loops over it may change records but must not
// add or remove cells.
const std::vector<CCIndex>& facesOf(const CCStructure& cs) { return cs.cellsOfDimension(2); }

// The real cells of a set of cells around a cell (the outside cell INFTY left out).
std::vector<CCIndex> realCells(const std::set<CCIndex>& cells)
{
  // Callers use the size as the number of real neighbours: a face on the outside of a volume mesh
  // has two cobounds, one of them INFTY, and counts as 1.
  std::vector<CCIndex> real;
  for(CCIndex c : cells)
    if(c.isCell())
      real.push_back(c);
  return real;
}

// Selects the face and lists it among the changed faces, unless it was selected already.
void selectAndList(CCIndexDataAttr& ia, CCDrawParms& drawParms, CCIndex f)
{
  CCIndexData& r = ia[f];
  // Testing the flag first keeps each face to one entry in the list. Test and setting are separate
  // steps, which suits the serial loops that call this; the parallel loop of the normal extension
  // uses testAndSetSelected instead.
  if(!r.selected) {
    r.selected = true;
    drawParms.changedFaces.push_back(f);
  }
}

// Select Boundary Faces and Select Faces Self Intersect after their typed run: the face-selection
// notice when faces were listed, and the count of the list.
void reportListedFaces(const Process& process, const SelectionTarget& target)
{
  // Faces that were selected before the run are not listed by selectAndList, so they do not add to
  // the number shown.
  const std::size_t listed = target.drawParms().changedFaces.size();
  if(listed > 0)
    target.mesh->updateFaceSelect();
  process.setStatus(QString("Selected %1 face(s)").arg(qulonglong(listed)), true);
}

// The outline q (points in the plane) crosses itself: two points closer than 1e-8, or two edges
// without a common point crossing strictly inside both. Nearly parallel edges are not tested.
bool crossesItself(const std::vector<Vector<2, double>>& q)
{
  const std::size_t k = q.size();
  for(std::size_t i = 0; i < k; ++i) {
    // The index wraps, so the last edge closes the outline: with four points, edge 3 runs from
    // point 3 to point 0.
    const std::size_t i1 = (i + 1) % k;
    for(std::size_t j = 0; j < k; ++j) {
      if(j == i)
        continue;
      const std::size_t j1 = (j + 1) % k;
      // This comes before neighbouring edges are skipped, so two successive points that coincide
      // count as a crossing as well.
      if(norm(q[i] - q[j]) < 1e-8)
        return true;
      // Edges that follow each other share a corner, and meeting there is no crossing.
      if(j == i1 || i == j1)
        continue;
      const Vector<2, double> a = q[i1] - q[i], b = q[j1] - q[j], c = q[i] - q[j];
      // w is the cross product of the two edge directions; swapping the edges only changes its
      // sign.
      const double w = a[0] * b[1] - b[0] * a[1];
      // The pair in the other order covers the other sign of w.
      if(w <= 1e-5)
        continue;
      // t is the crossing's place along edge j and s its place along edge i, both as fractions.
      // For the outline (0,0), (1,1), (1,0), (0,1), edges 0 and 2 give a = (1,1), b = (-1,1), c =
      // (-1,0) and w = 2, so t = s = 0.5 and the outline crosses itself.
      const double t = (a[0] * c[1] - a[1] * c[0]) / w;
      if(t <= 0 || t >= 1)
        continue;
      const double s = (b[0] * c[1] - b[1] * c[0]) / w;
      if(s > 0 && s < 1)
        return true;
    }
  }
  return false;
}

} // namespace

// ---- Presets of Select Incident Cells and Select Adjacent Cells -----------------------------------

MeshSelectFacesOfVertices::MeshSelectFacesOfVertices(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Faces/Select Faces of Vertices");
  setDesc("Select incident faces of selected vertices");
}

MeshSelectFacesOfVertices::~MeshSelectFacesOfVertices() = default;

bool MeshSelectFacesOfVertices::run()
{
  // "Cell Dimension" names the selected cells to start from, "Select Dimension" the cells to be
  // selected around them.
  return runTopologyPreset<MeshSelectIncidentCells>(*this, {{"Cell Dimension", "Vertices"}, {"Select Dimension", "Faces"}});
}

MeshSelectFacesOfVolumes::MeshSelectFacesOfVolumes(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Faces/Select Faces of Volumes");
  setDesc("Select incident faces of selected volumes");
}

MeshSelectFacesOfVolumes::~MeshSelectFacesOfVolumes() = default;

bool MeshSelectFacesOfVolumes::run()
{
  return runTopologyPreset<MeshSelectIncidentCells>(*this, {{"Cell Dimension", "Volumes"}, {"Select Dimension", "Faces"}});
}

MeshSelectAdjacentFaces::MeshSelectAdjacentFaces(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Faces/Select Adjacent Faces");
  setDesc("Select adjacent faces of selected faces");
}

MeshSelectAdjacentFaces::~MeshSelectAdjacentFaces() = default;

// One parameter is enough, because the starting faces and the faces to be selected have the same
// dimension.
bool MeshSelectAdjacentFaces::run() { return runTopologyPreset<MeshSelectAdjacentCells>(*this, {{"Dimension", "Faces"}}); }

// ---- Select Adjacent Faces 3D Boundary ---------------------------------------------------------

MeshSelectAdjacentFaces3DBoundary::MeshSelectAdjacentFaces3DBoundary(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Faces/Select Adjacent Faces 3D Boundary");
  setDesc("Select adjacent faces of selected faces without crossing 3D cell boundary");
}

MeshSelectAdjacentFaces3DBoundary::~MeshSelectAdjacentFaces3DBoundary() = default;

bool MeshSelectAdjacentFaces3DBoundary::run()
{
  // The typed run lists no changed faces, so the display is told through the properties of this
  // complex.
  const SelectionTarget target = requireTarget(Notice::PropertiesOfCC);
  return run(target.cs(), target.indexAttr());
}

bool MeshSelectAdjacentFaces3DBoundary::run(const CCStructure& cs, CCIndexDataAttr& indexAttr)
{
  // The selected faces are gathered once, before any flag is set, so one call grows the selection
  // by a single ring of neighbours.
  for(CCIndex f : selectedCells(cs, indexAttr, 2))
    for(CCIndex e : cs.bounds(f)) {
      const std::vector<CCIndex> faces = realCells(cs.cobounds(e));
      // The selection passes only over edges with exactly two faces. An edge with one face has no
      // other side, and at an edge where three or more meet, as where walls of several volumes
      // join, it stops.
      if(faces.size() == 2)
        indexAttr[faces[0] == f ? faces[1] : faces[0]].selected = true;
    }
  return true;
}

// ---- Select Boundary Faces, Select Faces Self Intersect ------------------------------------------

MeshSelectBoundaryFaces::MeshSelectBoundaryFaces(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Faces/Select Boundary Faces");
  setDesc("Select boundary faces of a 3D mesh");
}

MeshSelectBoundaryFaces::~MeshSelectBoundaryFaces() = default;

bool MeshSelectBoundaryFaces::run()
{
  // The notice is left to reportListedFaces, which sends it after the run and only if faces were
  // listed.
  const SelectionTarget target = requireTarget(Notice::None);
  const CCStructure& cs = target.cs();
  // In a complex without volumes no face can have one on either side, so the test below would have
  // nothing to count.
  if(cs.maxDimension() < 3)
    throw errorText("Must be a 3D mesh");
  const bool result = run(cs, target.drawParms(), target.indexAttr());
  reportListedFaces(*this, target);
  return result;
}

bool MeshSelectBoundaryFaces::run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr)
{
  // A face with exactly one real volume lies on the outside. Of two cubes sharing a face, the
  // shared one has two volumes and is left, and the other ten are selected.
  for(CCIndex f : facesOf(cs))
    if(realCells(cs.cobounds(f)).size() == 1)
      selectAndList(indexAttr, drawParms, f);
  return true;
}

MeshSelectFacesSelfIntersect::MeshSelectFacesSelfIntersect(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Faces/Select Faces Self Intersect");
  setDesc("Select faces that have self intersecting boundaries when projected in 2D");
}

MeshSelectFacesSelfIntersect::~MeshSelectFacesSelfIntersect() = default;

bool MeshSelectFacesSelfIntersect::run()
{
  const SelectionTarget target = requireTarget(Notice::None);
  const bool result = run(target.cs(), target.drawParms(), target.indexAttr());
  reportListedFaces(*this, target);
  return result;
}

bool MeshSelectFacesSelfIntersect::run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr)
{
  const CCIndexDataAttr& ia = indexAttr;
  for(CCIndex f : facesOf(cs)) {
    const std::vector<CCIndex> vertices = cs.faceVertices(f);
    // A triangle has no two edges without a common corner, so its outline cannot cross itself.
    // Triangles with coinciding corners are skipped as well and are not reported.
    if(vertices.size() == 3)
      continue;
    std::vector<Vector<3, double>> points;
    for(CCIndex v : vertices)
      points.push_back(ia[v].pos);
    Matrix<3, 3, double> rotation;
    // The points are turned by the face normal so that the face lies along the XY plane; the
    // rotation itself is not used further.
    rotatePointsIntoXY(ia[f].nrml, points, rotation);
    std::vector<Vector<2, double>> outline;
    // Dropping z means that a face that is not flat is judged by its projection.
    for(const Vector<3, double>& p : points)
      outline.push_back(Vector<2, double>(p[0], p[1]));
    if(crossesItself(outline))
      selectAndList(indexAttr, drawParms, f);
  }
  return true;
}

// ---- Select Faces by Angle ------------------------------------------------------------------------

MeshSelectFacesByAngle::MeshSelectFacesByAngle(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Faces/Select Faces by Angle");
  setDesc("Select faces within a given angle of a direction");
  addParm("Direction", "Direction for selection", "0.0 0.0 1.0");
  addParm("Angle", "Select faces within this angle from the direction", "15.0");
  addParm("Select", "Select (Yes) or clear (No)", "Yes", booleanChoice());
}

MeshSelectFacesByAngle::~MeshSelectFacesByAngle() = default;

bool MeshSelectFacesByAngle::run()
{
  const SelectionTarget target = requireTarget(Notice::None);
  const Vector<3, double> direction = vectorFrom<Vector<3, double>>(parmNumbers("Direction"));
  // The typed run divides by this length without a test of its own, so other callers must also
  // pass a direction that is not zero.
  if(norm(direction) == 0)
    throw errorText("Bad direction");
  const double angle = parmDouble("Angle");
  if(angle < 0 || angle > 90)
    throw errorText("Angle must be between 0-90 degrees");
  // The notice waits until both parameters have been checked, so a bad direction or angle throws
  // without one.
  target.mesh->updateProperties();
  return run(target.cs(), target.indexAttr(), direction, angle, stringToBool(parm("Select")));
}

bool MeshSelectFacesByAngle::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const Vector<3, double>& direction,
                                 double angle, bool select)
{
  // Only the direction counts, not its length: "0 0 5" selects the same faces as "0 0 1".
  const Vector<3, double> u = direction / norm(direction);
  for(CCIndex f : facesOf(cs)) {
    CCIndexData& r = indexAttr[f];
    const double length = norm(r.nrml);
    // A face with a zero normal has no angle to the direction and keeps its flag; written this
    // way, the test also passes over a length that is NaN.
    if(!(length > 0))
      continue;
    // Rounding can take the cosine of parallel vectors past 1, where acos has no value.
    const double cosine = std::max(-1.0, std::min(1.0, u * r.nrml / length));
    // The comparison is strict, so an angle of 0 matches no face. With direction (0,0,1), a normal
    // of (0,1,1) has cosine 0.707 and lies 45 degrees off, outside the default of 15. Faces
    // outside the angle keep their flag, whether selecting or clearing.
    if(std::acos(cosine) * 180.0 / M_PI < angle)
      r.selected = select;
  }
  return true;
}

// ---- Extend Faces Normal Distance ------------------------------------------------------------------

MeshExtendFaceSelectionByNormal::MeshExtendFaceSelectionByNormal(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Faces/Extend Faces Normal Distance");
  setDesc("Extend face selection by normal proximity as specified by the angle and distance proximityfrom selected "
          "vertexes, only on boundary faces (i.e. not shared by volumes)");
  addParm("Angle", "Range in angles (deg) for normal to be selected (wrt selected faces normals)", "30.0");
  addParm("Euclidean Distance", "Euclidean distance within which to look for faces to add to selection from selected ones",
          "40.0");
  addParm("Only Periclinal Outer Faces", "Restricts selection to only periclinal outer faces", "True", {"True", "False"});
}

MeshExtendFaceSelectionByNormal::~MeshExtendFaceSelectionByNormal() = default;

bool MeshExtendFaceSelectionByNormal::run()
{
  const SelectionTarget target = requireTarget(Notice::None);
  const double angle = parmDouble("Angle"), distance = parmDouble("Euclidean Distance");
  // This notice goes out before the run and whether or not it finds a face, unlike that of
  // reportListedFaces.
  target.mesh->updateFaceSelect();
  return run(target.cs(), target.drawParms(), target.indexAttr(), angle, distance);
}

bool MeshExtendFaceSelectionByNormal::run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr,
                                          double angle, double distance)
{
  // Comparing cosines saves an acos for each pair. The cosine falls as the angle grows, so "within
  // the angle" becomes "not below minCosine".
  const double minCosine = std::cos(angle * M_PI / 180.0);
  // This setting is read from the process's own parameter, not passed in, so code that calls the
  // typed run directly has to set it on the process.
  const bool outerOnly = parm("Only Periclinal Outer Faces") == QLatin1String("True");
  const std::vector<CCIndex>& faces = facesOf(cs);
  // The seeds are fixed before the loop: faces selected during the run do not spread the selection
  // further.
  const std::vector<CCIndex> seeds = selectedCells(cs, indexAttr, 2);
  const CCIndexDataAttr& ia = indexAttr;
  // Each seed is compared with every face, so the work is seeds times faces: 100 seeds on 10000
  // faces make a million tests.
  parallelCells(seeds.size(), [&](std::size_t i) {
    const CCIndexData& seed = ia[seeds[i]];
    for(CCIndex f : faces) {
      const CCIndexData& r = ia[f];
      // The dot product is the cosine only for normals of unit length. With 30 degrees minCosine
      // is about 0.866: a product of 0.9 (about 26 degrees) passes, 0.8 (about 37) does not. A
      // face exactly at the distance still passes, and the border is looked up last, only for
      // faces that passed the other tests.
      if(r.nrml * seed.nrml < minCosine || norm(r.pos - seed.pos) > distance || (outerOnly && !cs.onBorder(f)))
        continue;
      // The test of the flag and its setting are one step, so a face is listed once.
      if(testAndSetSelected(indexAttr[f], true))
        drawParms.changedFaces.push_back(f);
    }
  });
  return true;
}

} // namespace vlt
