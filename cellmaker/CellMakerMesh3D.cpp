/*
 * Makes 3-D cell complexes from implicit surfaces, regular solids, random points, 2-D meshes and
 * labelled stacks, and edits or rescales existing ones. In most processes the parameterless run()
 * reads the parameters and chooses mesh and output, while a typed run() makes the geometry. Most
 * typed runs hand labelled faces to a MeshBuilder, which joins coincident vertices and walls into
 * closed volumes. The marching processes are also the functions the polygonizer samples: their
 * eval() reads members that the typed run must set before marching. Guards for output complex,
 * stack and labels undo their part unless the run reports success.
 */
#include "CellMakerMesh3D.hpp"

#include "CGALVoronoi3D.hpp"
#include "CellMakerFrame.hpp"
#include "CellMakerUtils.hpp"

#include "base/MeshBuilder.hpp"
#include "base/MeshProcessCreation.hpp"
#include "base/MeshProcessPosition.hpp"
#include "base/MeshProcessSelection.hpp"
#include "base/PinchedEdges.hpp"
#include "base/StackProcessFrame.hpp"

#include "algo/CellSets.h"
#include "algo/DrawSetup.h"
#include "algo/Function.h"
#include "algo/Labels.h"
#include "algo/PolygonPoints.h"
#include "algo/Polygonizer.h"
#include "algo/StructureEdits.h"
#include "algo/SurfaceMesh.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/Units.h"
#include "base/UserCancel.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/OutputStack.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/OutputComplex.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QFileInfo>
#include <QIcon>

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vlt {

namespace {

using P3 = Vector<3, double>;
using IndexAttr = AttrMap<CCIndex, CCIndexData>;

// Fills the complex `name` through build (a typed run that builds aside and answers whether it
// built). On success the complex is shown, set up from `source`, and made current; a false build
// fails the process with a message, and a complex the run made is removed again, as on a throw.
template <typename Build>
bool buildComplex(Process& p, Mesh& mesh, const QString& name, Build&& build, const QString& source = QString())
{
  // The guard has to be made before build runs, since build writes straight into the complex it
  // holds. Leaving without keep(), whether by the false branch below or by an exception from
  // build, is what triggers the clean-up.
  OutputComplex out(mesh, name);
  if(!build(out.cs()))
    return p.setErrorMessage(buildFailed(p));
  out.keep();
  ccUpdateDrawParms(mesh, source, name, true);
  return true;
}

// The output named by "CC Name", which must not be empty.
QString outputName(const Process& p)
{
  const QString cc = p.parm("CC Name");
  if(cc.isEmpty())
    throw QString("%1::run No CC Name").arg(p.name());
  return cc;
}

// Every vertex of cs moved onto the sphere of the radius about the origin.
void projectOnSphere(const CCStructure& cs, IndexAttr& indexAttr, double radius)
{
  for(CCIndex v : cs.cellsOfDimension(0)) {
    P3& p = indexAttr[v].pos;
    const double n = norm(p);
    // A vertex at the origin has no direction to move along and stays put; dividing by its norm
    // would turn its position into NaN. Otherwise the direction is kept and the length replaced:
    // (3, 4, 0) with radius 10 has norm 5 and becomes (6, 8, 0).
    if(n > 0)
      p = p / n * radius;
  }
}

// The polygonizer's triangles of one inside test, added to the builder as faces of the label.
void marchInto(MeshBuilder& builder, ImplicitFunction& function, double cubeSize, const P3& voxelSize,
               const P3 box[2], int label, std::size_t* triangleCount = nullptr)
{
  std::vector<P3> vertices;
  std::vector<std::vector<unsigned>> triangles;
  // The polygonizer gets both lists at construction and fills them during march(), calling the
  // function's eval for its samples. The lists are therefore read only after march() has returned,
  // and whatever state eval depends on must be set before marchInto is called.
  Polygonizer polygonizer(function, cubeSize, voxelSize, vertices, triangles);
  polygonizer.march(box);
  // Each vertex of the march goes to the builder once, when a triangle first names it; a triangle
  // is looked up by its corners, since it may be the wall of a label marched before.
  std::vector<int> number(vertices.size(), -1);
  for(std::vector<unsigned>& t : triangles) {
    for(unsigned& corner : t) {
      int& n = number[corner];
      if(n < 0)
        n = builder.addVertex(vertices[corner]);
      // The corner is rewritten in place from the march's numbering, which starts at 0 for each
      // call, to the builder's, which runs on over earlier labels. Vertex 0 of a second march may
      // so become builder vertex 812, and the triangle can then be handed on whole.
      corner = unsigned(n);
    }
    builder.addFace(std::move(t), label, 0, MeshBuilder::Identity::Merge);
  }
  // The triangles themselves were moved into the builder above, but the outer list keeps its
  // length, so the count is still right here.
  if(triangleCount)
    *triangleCount = triangles.size();
}

// The number of voxel values from first to last with at least `threshold` voxels when they lie as
// the grey values of a noisy intensity image do, else 0. A label fills a compact region of its
// voxel box, while a grey value lies scattered over the image; but so does a thin oblique label,
// which still keeps most of its voxels' face neighbours, where neighbouring voxels of a noisy image
// seldom hold the same grey value. The values are taken for intensities when there are 16 or more
// of them, together they fill less than a 32nd of their boxes and fewer than a quarter of their
// voxels' face neighbours in the stack hold the voxel's own value; where it cannot tell (thin
// labels, smooth grey values) nothing is said.
std::size_t scatteredValues(const HostVector<ushort>& voxels, const Vector<3, unsigned>& size,
                            const std::vector<std::uint64_t>& count,
                            const std::vector<std::array<std::uint32_t, 6>>& box, int first, int last,
                            std::uint64_t threshold)
{
  double filled = 0, boxes = 0;
  std::size_t values = 0;
  std::vector<bool> counted(65536, false);
  // The values index tables of 65536 entries, one per 16-bit voxel value, so the upper end is cut
  // to 65535 whatever last says.
  for(int l = first; l <= std::min(last, 65535); ++l) {
    const std::size_t li = std::size_t(l);
    if(count[li] < threshold)
      continue;
    const std::array<std::uint32_t, 6>& b = box[li];
    ++values;
    counted[li] = true;
    filled += double(count[li]);
    // The box holds inclusive lower and exclusive upper bounds, so plain differences give its
    // extent: from 2 to 5 on x is three voxels.
    boxes += double(b[3] - b[0]) * double(b[4] - b[1]) * double(b[5] - b[2]);
  }
  // This cheap test runs on the counts alone and spares the pass over the voxels below. Twenty
  // values of 100 voxels each in boxes of 10000 give 2000 * 32 = 64000 against 200000, so the pass
  // is made; labels that fill half their boxes end here.
  if(values < 16 || filled * 32 >= boxes)
    return 0;

  // Each face between two voxels in the stack is a neighbour pair for each of its counted voxels.
  std::uint64_t pairs = 0, same = 0;
  // Distances in the flat voxel array to the next voxel along x, y and z. For a stack 100 wide and
  // 50 high they are 1, 100 and 5000.
  const std::size_t stride[3] = {1, std::size_t(size.x()), std::size_t(size.x()) * size.y()};
  std::size_t at = 0;
  for(std::uint32_t z = 0; z < size.z(); ++z)
    for(std::uint32_t y = 0; y < size.y(); ++y)
      for(std::uint32_t x = 0; x < size.x(); ++x, ++at) {
        const ushort v = voxels[at];
        const std::uint32_t i[3] = {x, y, z};
        // Looking only forward along the three axes visits each face between two voxels once. The
        // last voxel on an axis has no forward neighbour and is passed over, so no read goes
        // beyond the array.
        for(std::size_t a = 0; a < 3; ++a) {
          if(i[a] + 1 >= size[a])
            continue;
          const ushort w = voxels[at + stride[a]];
          // A pair weighs 0, 1 or 2, by how many of its two voxels hold a counted value. Two equal
          // counted voxels add 2 to both sums, so the ratio is one per voxel side and not one per
          // face.
          const unsigned ends = unsigned(counted[v]) + unsigned(counted[w]);
          pairs += ends;
          if(v == w)
            same += ends;
        }
      }
  // Multiplying instead of dividing keeps the quarter test in integers and covers the case without
  // pairs, where 0 < 0 is false and nothing is reported. With 1000 pairs, 249 equal ones give 996
  // and the number of values is returned; 250 give 1000 and the answer is 0.
  return same * 4 < pairs ? values : 0;
}

// A closed polyhedron of one volume: vertices at the points (normals along them from the origin),
// faces by vertex numbers as given (outward). Replaces cs only when it builds.
bool buildPolyhedron(CCStructure& cs, IndexAttr& indexAttr, const std::vector<P3>& points,
                     const std::vector<std::vector<unsigned>>& faceVertices, double radius, int label)
{
  std::vector<CCIndex> vertices, faces;
  for(const P3& p : points) {
    vertices.push_back(CCIndexFactory.getIndex());
    CCIndexData& d = indexAttr[vertices.back()];
    // The points are used as directions scaled by the radius, so they must have length 1 for the
    // corners to lie at exactly that distance. The normal is divided by its own length separately,
    // which rules out a point at the origin.
    d.pos = p * radius;
    d.nrml = p / norm(p);
  }
  std::vector<int> references;
  for(std::size_t f = 0; f < faceVertices.size(); ++f) {
    faces.push_back(CCIndexFactory.getIndex());
    // References to faces count from 1, not 0: the first face is listed as 1. closeSurface numbers
    // its references in the same way.
    references.push_back(int(f) + 1);
  }
  const std::vector<CCIndex> volume = {CCIndexFactory.getIndex()};
  CCStructure built(3);
  if(!ccFromFacesAndVolumes(built, vertices, faces, faceVertices, volume, {references}))
    return false;
  // The volume is labelled and the caller's complex replaced only after the build has succeeded,
  // so the early return above leaves cs with its former cells.
  indexAttr[volume[0]].label = label;
  cs = std::move(built);
  return true;
}

// The faces of a one-volume complex as a surface (dimension 2) on the same vertex and face
// indices, wound as the volume sees them. Splitting and merging faces of a surface touches only
// their neighbourhood; in the volume every split also rewrites the volume's whole boundary.
CCStructure surfaceOf(const CCStructure& solid)
{
  // The first volume is the one converted; at() throws std::out_of_range when the complex has
  // none.
  const CCIndex volume = solid.cellsOfDimension(3).at(0);
  std::vector<CCIndex> vertices = solid.cellsOfDimension(0), faces;
  std::map<CCIndex, unsigned> number;
  for(std::size_t i = 0; i < vertices.size(); ++i)
    number[vertices[i]] = unsigned(i);
  std::vector<std::vector<unsigned>> faceVertices;
  for(CCIndex f : solid.cellsOfDimension(2)) {
    std::vector<CCIndex> corners = solid.faceVertices(f);
    // A face can be stored with the opposite orientation to the one its volume sees. Reversing the
    // corners of those makes the whole surface wind outward, which closeSurface relies on when it
    // turns the faces back into a volume without looking at orientation again.
    if(solid.ro(volume, f) != ccf::POS)
      std::reverse(corners.begin(), corners.end());
    // The face keeps its index, and so do the vertices, so entries in the index attribute such as
    // positions go on applying to the surface and no copying is needed.
    faces.push_back(f);
    faceVertices.emplace_back();
    for(CCIndex v : corners)
      faceVertices.back().push_back(number.at(v));
  }
  CCStructure surface(2);
  if(!ccFromFaces(surface, vertices, faces, faceVertices))
    throw QString("The faces of the solid do not form a surface");
  return surface;
}

// The closed surface back as one volume of the label; false when it does not close.
bool closeSurface(CCStructure& cs, IndexAttr& indexAttr, const CCStructure& surface, int label)
{
  // Vertices and faces go over with their own indices, so the positions found by subdividing and
  // projecting stay attached to them. The faces are taken in the winding the surface holds, which
  // surfaceOf set outward.
  const std::vector<CCIndex>& vertices = surface.cellsOfDimension(0);
  std::map<CCIndex, unsigned> number;
  for(std::size_t i = 0; i < vertices.size(); ++i)
    number[vertices[i]] = unsigned(i);
  std::vector<CCIndex> faces;
  std::vector<std::vector<unsigned>> faceVertices;
  std::vector<int> references;
  for(CCIndex f : surface.cellsOfDimension(2)) {
    faces.push_back(f);
    faceVertices.emplace_back();
    for(CCIndex v : surface.faceVertices(f))
      faceVertices.back().push_back(number.at(v));
    // The size is read after the push, which makes the reference one-based: the first face gives
    // 1.
    references.push_back(int(faces.size()));
  }
  const std::vector<CCIndex> volume = {CCIndexFactory.getIndex()};
  CCStructure built(3);
  if(!ccFromFacesAndVolumes(built, vertices, faces, faceVertices, volume, {references}))
    return false;
  indexAttr[volume[0]].label = label;
  cs = std::move(built);
  return true;
}

} // namespace

int getStackData(const Store& store, const P3& p) { return getStackData(store.stack(), &store, p); }

// Sorts two corners in place, axis by axis, so that a ends with the lower and b with the upper
// bound on each: (1, 9, 4) and (5, 2, 4) become (1, 2, 4) and (5, 9, 4).
void minMaxP(P3& a, P3& b)
{
  for(int i = 0; i < 3; ++i)
    if(a[i] > b[i])
      std::swap(a[i], b[i]);
}

// ---------------------------------------------------------------------------------------------
// Marching cubes over a sphere and over the neighbourhood of a mesh.

MarchingCubesSphere::MarchingCubesSphere(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Marching Cubes/Sphere");
  setDesc("Extract an implicit surface of a sphere with marching cubes.");
  setIcon(QIcon(":/images/Sphere.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Cube Size", "Cube Size", "5.0");
  addParm("Radius", "Radius", "15.0");
  addParm("Smooth Passes", "Smooth Passes", "3");
}

MarchingCubesSphere::~MarchingCubesSphere() = default;

bool MarchingCubesSphere::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const float cubeSize = parmFloat("Cube Size"), radius = parmFloat("Radius");
  const int smoothPasses = parmInt("Smooth Passes");
  mesh.updateProperties("Sphere");
  // A run that fails gives its label back.
  NewLabels taken(mesh);
  const int label = mesh.nextLabel();
  // The build's answer passes through both guards from the inside out: first the output stack is
  // kept, then the label. A false build or an exception on the way leaves both unkept, and their
  // destructors undo them.
  return taken.keepIf(target.keepIf(buildComplex(*this, mesh, "Sphere", [&](CCStructure& cs) {
    return run(cs, mesh.indexAttr(), cubeSize, radius, smoothPasses, label);
  })));
}

bool MarchingCubesSphere::run(CCStructure& cs, IndexAttr& indexAttr, float cubeSize, float radius, int smoothPasses,
                              int label)
{
  // eval() compares against this member, so it must hold the new radius before the march starts.
  _radius = radius;
  // The box touches the sphere on all six sides: a radius of 15 marches from -15 to 15 on each
  // axis.
  const P3 box[2] = {P3(-radius, -radius, -radius), P3(radius, radius, radius)};
  MeshBuilder builder(indexAttr, 3, 1e-10);
  marchInto(builder, *this, cubeSize, P3(cubeSize, cubeSize, cubeSize), box, label);
  CCStructure sphere(3);
  if(!builder.createMesh(sphere))
    return false;
  for(int i = 0; i < smoothPasses; ++i) {
    // Smoothing moves vertices towards their neighbours and so off the sphere. Asking for one pass
    // at a time and projecting after it stops the shrinkage from adding up over the passes.
    SmoothMesh(*this).run(sphere, indexAttr, 1, false);
    projectOnSphere(sphere, indexAttr, radius);
  }
  // Needed when there are no smoothing passes, since the marched vertices lie only near the true
  // surface; after the loop it leaves the vertices where they are apart from rounding.
  projectOnSphere(sphere, indexAttr, radius);
  cs = std::move(sphere);
  return true;
}

// The surface counts as inside, so the march places its boundary just where the norm passes the
// radius.
bool MarchingCubesSphere::eval(P3 p) { return norm(p) <= _radius; }

MarchingCubesMesh::MarchingCubesMesh(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Marching Cubes/Mesh");
  setDesc("Extract an implicit surface a defined distance from a mesh.");
  setIcon(QIcon(":/images/Sphere.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Cube Size", "Cube Size", "5.0");
  addParm("Radius", "Radius", "15.0");
  addParm("Use Lines", "Use lines as well as points", "Yes", booleanChoice());
  addParm("Verbose", "Print more detailed information", "No", booleanChoice());
}

MarchingCubesMesh::~MarchingCubesMesh() = default;

bool MarchingCubesMesh::run()
{
  Mesh& mesh = cellMakerStackMesh(*this, 1);
  const QString in = mesh.ccName();
  if(in.isEmpty() || !mesh.exists(in))
    throw QString("%1 No current cell complex").arg(name());
  // The flag is a member because the typed run reads it but does not take it as an argument; it
  // has to be set before that call.
  _verbose = stringToBool(parm("Verbose"));
  const double cubeSize = parmDouble("Cube Size"), radius = parmDouble("Radius");
  const QString outName = in + " March3D";
  OutputComplex out(mesh, outName);
  // The input complex is read while the output is filled, and the added suffix guarantees that the
  // two names differ.
  if(!run(mesh.ccStructure(in), out.cs(), mesh.indexAttr(), cubeSize, radius, stringToBool(parm("Use Lines"))))
    return setErrorMessage(QString("%1::run The cell complex has no vertices or could not be built").arg(name()));
  out.keep();
  mesh.drawParms(outName).setGroupVisible("Volumes", true);
  mesh.updateAll(outName, true);
  mesh.setCCName(outName);
  return true;
}

bool MarchingCubesMesh::run(const CCStructure& in, CCStructure& out, IndexAttr& indexAttr, double cubeSize,
                            double radius, bool useLines)
{
  if(in.cellsOfDimension(0).empty())
    return false;
  _radius = radius;
  std::set<CCIndex> edgeVertices;
  // With lines on, the ends of edges are left out of the point list, because the segments already
  // cover them; only isolated vertices then count as points. With lines off the set stays empty
  // and every vertex becomes a point.
  if(useLines)
    for(CCIndex e : in.cellsOfDimension(1)) {
      const auto ends = in.edgeBounds(e);
      edgeVertices.insert(ends.first);
      edgeVertices.insert(ends.second);
    }
  // The lists are members, read by eval() during the march, and would otherwise still hold the
  // elements of an earlier run of the same process.
  _points.clear();
  _pointLabels.clear();
  _segments.clear();
  _segmentLabels.clear();
  const double d = radius * _boxMargin;
  const P3 margin(d, d, d);
  std::map<int, std::pair<P3, P3>> boxes;
  // Starts the label's box around p, or grows it so that p lies at least d inside on each side.
  // For a segment it is enough to widen by the two ends, since a box that holds both holds
  // everything between them.
  const auto widen = [&](int label, const P3& p) {
    auto it = boxes.find(label);
    if(it == boxes.end())
      it = boxes.emplace(label, std::make_pair(p - margin, p + margin)).first;
    for(int a = 0; a < 3; ++a) {
      it->second.first[a] = std::min(it->second.first[a], p[a] - d);
      it->second.second[a] = std::max(it->second.second[a], p[a] + d);
    }
  };
  // Builds the message without throwing it, so that the throw stands at the place where the bad
  // vertex was found. Labels below 1 are refused because the label becomes that of the marched
  // volume.
  const auto unlabelled = [&](CCIndex v, int label) {
    return QString("%1::run() Found unlabeled vertex %2, label %3").arg(name(), to_string(v).c_str()).arg(label);
  };
  for(CCIndex v : in.cellsOfDimension(0)) {
    if(edgeVertices.count(v))
      continue;
    const CCIndexData& r = indexAttr[v];
    if(r.label < 1)
      throw unlabelled(v, r.label);
    _points.push_back(r.pos);
    _pointLabels.push_back(r.label);
    widen(r.label, r.pos);
  }
  if(useLines)
    for(CCIndex e : in.cellsOfDimension(1)) {
      const auto ends = in.edgeBounds(e);
      const CCIndexData& a = indexAttr[ends.first];
      const CCIndexData& b = indexAttr[ends.second];
      if(a.label < 1)
        throw unlabelled(ends.first, a.label);
      if(b.label < 1)
        throw unlabelled(ends.second, b.label);
      // A segment carries a single label, so an edge joining two labels could not be assigned to
      // either cell. The run stops here, before anything has reached the output complex.
      if(a.label != b.label)
        throw QString("%1::run() All vertices in a connected region must be consistently labeled, edge %2 has labels "
                      "%3 and %4")
          .arg(name(), to_string(e).c_str())
          .arg(a.label)
          .arg(b.label);
      _segments.emplace_back(a.pos, b.pos);
      _segmentLabels.push_back(a.label);
      widen(a.label, a.pos);
      widen(a.label, b.pos);
    }
  MeshBuilder builder(indexAttr, 3, 1e-10);
  if(_verbose)
    std::cerr << QString("Marching with %1 labels, %2 lines, and %3 points")
                   .arg(boxes.size())
                   .arg(_segments.size())
                   .arg(_points.size())
                   .toStdString()
              << std::endl;
  // The lower bound belongs to the box and the upper one does not. The negated comparison also
  // turns away a coordinate that is NaN.
  const auto inBox = [](const P3& p, const P3& lo, const P3& hi) {
    for(int a = 0; a < 3; ++a)
      if(!(p[a] >= lo[a] && p[a] < hi[a]))
        return false;
    return true;
  };
  for(const auto& entry : boxes) {
    // Set before the march because eval() answers for this one label. The map is sorted, so labels
    // are marched in ascending order and a wall between two cells is first made by the lower one.
    _label = entry.first;
    if(_verbose)
      std::cerr << QString("Marching label %1").arg(_label).toStdString() << std::endl;
    // Elements are collected from a region one margin wider than the marched box. One lying
    // outside the box can still be the nearest to a sample inside it and must be able to claim
    // that sample.
    const P3 lo = entry.second.first - margin, hi = entry.second.second + margin;
    _nearPoints.clear();
    _nearPointLabels.clear();
    _nearSegments.clear();
    _nearSegmentLabels.clear();
    // Elements of other labels are collected too, not just those of the current one: eval() has to
    // notice when a sample is nearer to a foreign cell.
    for(std::size_t i = 0; i < _points.size(); ++i)
      if(inBox(_points[i], lo, hi)) {
        _nearPoints.push_back(_points[i]);
        _nearPointLabels.push_back(_pointLabels[i]);
      }
    for(std::size_t i = 0; i < _segments.size(); ++i)
      if(inBox(_segments[i].first, lo, hi) || inBox(_segments[i].second, lo, hi)) {
        _nearSegments.push_back(_segments[i]);
        _nearSegmentLabels.push_back(_segmentLabels[i]);
      }
    const P3 box[2] = {entry.second.first, entry.second.second};
    marchInto(builder, *this, cubeSize, P3(cubeSize, cubeSize, cubeSize), box, _label);
  }
  // The labels share one builder, so the complex is built once after the last march, with walls
  // between touching cells already joined.
  if(!buildAside(builder, out))
    return false;
  return true;
}

namespace {

// The nearest element so far: ties keep the earlier one (lower slot), so the answer does not
// depend on how the elements are split over threads.
struct Nearest {
  // Infinity lets the first real distance win, and keeps a query without elements from passing a
  // radius test.
  double distance = std::numeric_limits<double>::infinity();
  int label = 0;
};

double segmentDistance(const P3& p, const P3& a, const P3& b)
{
  const P3 ab = b - a;
  const double m = norm(ab);
  // A segment whose ends coincide has no direction; without this test the projection below would
  // divide by zero.
  if(m == 0)
    return norm(p - a);
  // u is the length along the segment at which p projects. For a segment from (0, 0, 0) to (10, 0,
  // 0), the point (4, 3, 0) gives u = 4 and a distance of 3 to the line. The point (13, 4, 0)
  // gives u = 13, beyond the end, so the nearer end decides and the distance is 5.
  const double u = (p - a) * ab / m;
  if(u >= 0 && u <= m)
    return norm((p - a) - ab * (u / m));
  return std::min(norm(p - a), norm(p - b));
}

// The nearest of n elements, in contiguous runs per thread folded in thread order. Inside the
// polygonizer's own threads the loop runs on the calling thread.
template <typename Distance> void nearestOf(std::size_t n, const std::vector<int>& labels, Distance&& distance,
                                            Nearest& best)
{
  // No more threads are asked for than there are elements, and at least one, which also covers n =
  // 0.
  const int threads = omp_in_parallel() ? 1 : std::max(1, std::min<int>(vltOmpNumThreads, int(n)));
  // One slot per requested thread. The runtime may start fewer; the slots left over keep their
  // infinite distance and drop out in the fold below.
  std::vector<Nearest> bests(static_cast<std::size_t>(threads));
#pragma omp parallel num_threads(threads)
  {
    const int t = omp_get_thread_num(), count = omp_get_num_threads();
    // The products are divided, not the sizes, so that the runs meet without gaps and cover all
    // elements: 10 elements over 4 threads give 0 to 2, 2 to 5, 5 to 7 and 7 to 10.
    const std::size_t lo = n * std::size_t(t) / std::size_t(count), hi = n * std::size_t(t + 1) / std::size_t(count);
    Nearest& mine = bests[std::size_t(t)];
    for(std::size_t i = lo; i < hi; ++i) {
      const double d = distance(i);
      // Strictly less, so the first of several equally near elements in the run is kept; the fold
      // after the parallel part uses the same comparison in thread order.
      if(d < mine.distance) {
        mine.distance = d;
        mine.label = labels[i];
      }
    }
  }
  // best may come in filled by an earlier call. A new element then has to be strictly nearer to
  // replace it, which in eval() lets a point win over a segment at the same distance.
  for(const Nearest& s : bests)
    if(s.distance < best.distance)
      best = s;
}

}

bool MarchingCubesMesh::eval(P3 p)
{
  // Asked once per sample, so that a long march can be stopped from inside the polygonizer, which
  // offers no other place to look for a cancel.
  if(!progressAdvance(0, 1000))
    userCancel();
  Nearest best;
  if(!_nearPoints.empty())
    nearestOf(_nearPoints.size(), _nearPointLabels, [&](std::size_t i) { return norm(_nearPoints[i] - p); }, best);
  if(!_nearSegments.empty())
    nearestOf(
      _nearSegments.size(), _nearSegmentLabels,
      [&](std::size_t i) { return segmentDistance(p, _nearSegments[i].first, _nearSegments[i].second); }, best);
  // Inside means near enough and nearest to the label being marched. With label 1 at x = 0, label
  // 2 at x = 10 and a radius of 15, a sample at x = 4 belongs to 1 and one at x = 6 to 2, so
  // overlapping neighbourhoods are divided halfway between the elements.
  return best.distance < _radius && best.label == _label;
}

// ---------------------------------------------------------------------------------------------
// Marching cubes over the labels of a stack.

MarchingCubes3D::MarchingCubes3D(const Process& parent) : Process(parent)
{
  setName("Mesh/Creation/Marching Cubes 3D");
  setDesc("Extract 3D meshes with marching cubes");
  setIcon(QIcon(":/images/MarchCubes3D.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for current", "");
  addParm("Cube size", "Size for the marching cubes (um)", "5.0");
  addParm("Min Voxels", "Minimal number of voxels for extracting surface.", "0");
  addParm("Label", "Extract surface only for this label.", "0");
}

MarchingCubes3D::~MarchingCubes3D() = default;

bool MarchingCubes3D::run()
{
  Stack* stack = getStack(parm("Stack"), 1);
  if(!stack)
    throw QString("%1::run No current stack or bad stack name: %2").arg(name(), parm("Stack"));
  Store* store = stack->getStore(parm("Store"), 4);
  if(!store)
    throw QString("%1::run No current store or bad store name: %2").arg(name(), parm("Store"));
  Mesh* mesh = getMesh(stack->name(), 1);
  if(!mesh)
    throw QString("%1 Unable to get mesh: %2").arg(name(), stack->name());
  // On a store read from floats the label is one of the file's; 0 or below marches every label.
  const int label = store->floatMapping().mapped && parmDouble("Label") > 0
                      ? parmHeldLevel<int>(*this, *store, "Label")
                      : parmInt("Label");
  const double cubeSize = parmDouble("Cube size");
  const int minVoxels = parmInt("Min Voxels");
  // A run over all labels writes to a complex of its own name. A single label goes into the
  // current complex, whose other volumes the typed run carries over, so one cell can be renewed in
  // place.
  QString cc = "3D Cells";
  if(label > 0)
    cc = mesh->ccName().isEmpty() ? QString("3D Cell") : mesh->ccName();
  OutputComplex out(*mesh, cc);
  if(!run(*mesh, *store, out.cs(), mesh->indexAttr(), cubeSize, minVoxels, label))
    return setErrorMessage(buildFailed(*this));
  out.keep();
  mesh->drawParms(cc).setGroupVisible("Faces", true);
  mesh->updateAll(cc, true);
  mesh->setCCName(cc);
  return true;
}

bool MarchingCubes3D::run(Mesh& mesh, const Store& store, CCStructure& cs, IndexAttr& indexAttr, double cubeSize,
                          int minVoxels, int label)
{
  progressStart(QString("Marching Cubes 3D on Stack %1").arg(mesh.name()), 0, true);
  const Stack* stack = store.stack();
  if(!stack)
    throw QString("%1::run The store belongs to no stack").arg(name());
  std::size_t voxels = 0;
  // The scan below walks the store by the stack's size without further checks, so a shorter store
  // has to be refused here.
  if(!Stack::voxelCount(stack->size(), voxels) || store.size() < voxels)
    throw QString("%1::run The store holds fewer voxels than its stack").arg(name());

  MeshBuilder builder(indexAttr, 3, 1e-10);
  // A volume takes the file's label where the store holds one (Store::cellLabels).
  const std::vector<int> cellLabel = store.cellLabels();
  // One label: the complex's other volumes are rebuilt beside the new surface, the label's old
  // volume left out. A complex without volumes has nothing to keep.
  if(label > 0 && cs.maxDimension() >= 3) {
    // Volumes carry the label of the file, while the request names the value in the store; the
    // table translates the one into the other. It is read only up to 65535, and a larger label
    // stands for itself.
    const int old = label <= 65535 ? cellLabel[std::size_t(label)] : label;
    // The copy is the one that loses the old volume; cs keeps its cells until the new complex has
    // been built.
    CCStructure others = cs;
    for(CCIndex v : others.cellsOfDimension(3))
      if(indexAttr[v].label == old) {
        // The loop ends right after the deletion, because the list it walks belongs to the complex
        // just changed. One volume is taken out, the first that carries the label.
        others.deleteCell(v);
        break;
      }
    // The remaining volumes go in before the march, so that new triangles which coincide with one
    // of their walls are recognised as that wall by the merging in marchInto.
    builder.addCC(others, &indexAttr);
  }
  // eval() reads these members. The label set here is replaced by each store value in turn in the
  // marching loop.
  _stack = stack;
  _store = &store;
  _label = label;

  const Vector<3, unsigned> size = stack->size();
  std::vector<std::uint64_t> count(65536, 0);
  // An empty box has its lower bounds at the maximum and its upper bounds at 0, so the first voxel
  // of a value sets all six entries. The upper bounds are exclusive: one voxel at x = 7 gives 7
  // and 8.
  std::vector<std::array<std::uint32_t, 6>> box(65536, {UINT32_MAX, UINT32_MAX, UINT32_MAX, 0, 0, 0});
  const auto& data = store.data();
  std::size_t at = 0;
  for(std::uint32_t z = 0; z < size.z(); ++z)
    for(std::uint32_t y = 0; y < size.y(); ++y)
      for(std::uint32_t x = 0; x < size.x(); ++x, ++at) {
        const int v = data[at];
        // With a single label wanted, other voxels are left out of counts and boxes. Without one,
        // the value 0 is counted as well, but the later loops start at 1.
        if(label > 0 && v != label)
          continue;
        std::array<std::uint32_t, 6>& b = box[std::size_t(v)];
        const std::uint32_t i[3] = {x, y, z};
        for(int a = 0; a < 3; ++a) {
          b[std::size_t(a)] = std::min(b[std::size_t(a)], i[a]);
          b[std::size_t(a) + 3] = std::max(b[std::size_t(a) + 3], i[a] + 1);
        }
        ++count[std::size_t(v)];
      }

  // Entry 0 is background and is skipped. When a single label is asked for this test does not
  // apply: one without voxels simply adds nothing to the builder.
  if(label <= 0 && std::all_of(count.begin() + 1, count.end(), [](std::uint64_t c) { return c == 0; }))
    throw QString("%1::run Store %2 holds no label: every voxel is 0").arg(name(), store.name());

  // At least one voxel is demanded even when the parameter is 0 or negative. A value that does not
  // occur would otherwise pass, and its box is still inverted.
  const std::uint64_t threshold = std::uint64_t(std::max(minVoxels, 1));
  const int first = label > 0 ? label : 1, last = label > 0 ? label : 65535;
  // Said before the marching, which takes a pass over most of the stack per grey value.
  if(!store.labels()) {
    const std::size_t values = scatteredValues(data, size, count, box, first, last, threshold);
    if(values > 0)
      setStatus(QString("Store %1 holds intensities, not labels: %2 cells to make, one per grey value")
                  .arg(store.name())
                  .arg(qulonglong(values)),
                true);
  }
  int largest = 0;
  // The second bound protects the tables, which have 65536 entries: a requested label above 65535
  // makes the loop run zero times.
  for(int l = first; l <= last && l <= 65535; ++l) {
    const std::size_t li = std::size_t(l);
    if(count[li] < threshold)
      continue;
    largest = std::max(largest, cellLabel[li]);
    const P3 worldBox[2] = {stack->imageToWorld(Vector<3, unsigned>(box[li][0], box[li][1], box[li][2])),
                            stack->imageToWorld(Vector<3, unsigned>(box[li][3], box[li][4], box[li][5]))};
    // eval() compares with what the store holds, so this is the store's value, while the faces and
    // messages use the file's label from the table. Mixing the two up would march an empty region.
    _label = l;
    setStatus(QString("Computing segmentation for label %1, voxels: %5").arg(cellLabel[li]).arg(qulonglong(count[li])),
              true);
    std::size_t triangles = 0;
    marchInto(builder, *this, cubeSize, stack->step(), worldBox, cellLabel[li], &triangles);
    setStatus(QString("Label: %1, triangles added: %2").arg(cellLabel[li]).arg(qulonglong(triangles)), true);
  }
  if(!buildAside(builder, cs))
    return false;
  // One above the largest marched label, as far as labels go.
  if(largest > 0 && mesh.labelCounter < largest)
    mesh.raiseLabelCounter(largest < std::numeric_limits<int>::max() ? largest + 1 : largest);
  return true;
}

bool MarchingCubes3D::eval(P3 p)
{
  if(!evalCheckProgress())
    userCancel();
  // The test is exact equality with the store's value, so walls between two labels come up in the
  // march of each of them and are merged in the builder.
  return getStackData(_stack, _store, p) == _label;
}

// ---------------------------------------------------------------------------------------------
// Spheres from subdivided solids.

SphereFromTetra::SphereFromTetra(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Shapes/Sphere From Tetra");
  setDesc("Create a sphere by subdividing a tetrahedron.");
  setIcon(QIcon(":/images/Sphere.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Radius", "The radius of the sphere", "200.0");
  addParm("Subdivide Passes", "Number of subdivision passes", "5");
  addParm("Smooth Passes", "Number of smoothing passes per subdivide step", "0");
  addParm("CC Name", "Name of output cell complex", "Sphere");
}

SphereFromTetra::~SphereFromTetra() = default;

bool SphereFromTetra::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const QString cc = outputName(*this);
  const double radius = parmDouble("Radius");
  const int subdividePasses = parmInt("Subdivide Passes"), smoothPasses = parmInt("Smooth Passes");
  mesh.updateProperties(cc);
  // A run that fails gives its label back.
  NewLabels taken(mesh);
  const int label = mesh.nextLabel();
  return taken.keepIf(target.keepIf(buildComplex(*this, mesh, cc, [&](CCStructure& cs) {
    return run(cs, mesh.indexAttr(), radius, subdividePasses, smoothPasses, label);
  })));
}

bool SphereFromTetra::run(CCStructure& cs, IndexAttr& indexAttr, double radius, int subdividePasses, int smoothPasses,
                          int label)
{
  // Each corner is a unit vector. For the first one the squares are 2/9, 6/9 and 1/9, which add up
  // to 1, so scaling by the radius puts the corners on the sphere.
  const double r2 = std::sqrt(2.0), r23 = std::sqrt(2.0 / 3.0);
  // Unit points; the last one is the pole. Faces wind counter-clockwise seen from outside.
  const std::vector<P3> corners = {P3(-r2 / 3, -r23, -1.0 / 3), P3(-r2 / 3, r23, -1.0 / 3), P3(2 * r2 / 3, 0, -1.0 / 3),
                                   P3(0, 0, 1)};
  CCStructure solid(3);
  if(!buildPolyhedron(solid, indexAttr, corners, {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}}, radius, label))
    return false;
  // Without subdivision the tetrahedron itself is the result, and the way through the surface and
  // back is not needed.
  if(subdividePasses <= 0) {
    cs = std::move(solid);
    return true;
  }
  // Taken before the first pass, because afterwards the original corners can no longer be told
  // from the vertices that subdividing adds.
  const std::vector<CCIndex> cornerVertices = solid.cellsOfDimension(0);
  CCStructure sphere = surfaceOf(solid);
  for(int pass = 0; pass < subdividePasses; ++pass) {
    subdivideTriangles(sphere, indexAttr, sphere.cellsOfDimension(2), nullptr);
    // After the first pass the faces that meet at the four original corners are collected and
    // merged, in one call for all of them. The corners have far sharper angles than the rest of
    // the sphere, and later passes start from the merged faces.
    if(pass == 0) {
      std::vector<CCIndex> around;
      for(CCIndex v : cornerVertices)
        for(CCIndex f : sphere.incidentCells(v, 2))
          around.push_back(f);
      mergeFaces(sphere, indexAttr, around, nullptr);
    }
    // Points made between vertices of a sphere lie inside it. Projecting in every pass lets the
    // next one start from a round shape; a single projection at the end would give less even
    // triangles.
    projectOnSphere(sphere, indexAttr, radius);
    for(int s = 0; s < smoothPasses; ++s) {
      SmoothMesh(*this).run(sphere, indexAttr, 1, false);
      projectOnSphere(sphere, indexAttr, radius);
    }
  }
  // cs is replaced here and nowhere earlier on this path, so a surface that does not close leaves
  // it as it was.
  return closeSurface(cs, indexAttr, sphere, label);
}

IcoSphere::IcoSphere(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Shapes/Icosphere");
  setDesc("Create a sphere by subdividing an icosahedron.");
  setIcon(QIcon(":/images/Sphere.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Radius", "The radius of the sphere", "200.0");
  addParm("Subdivide Passes", "Number of subdivision passes", "3");
  addParm("CC Name", "Name of output cell complex", "Sphere");
}

IcoSphere::~IcoSphere() = default;

bool IcoSphere::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const QString cc = outputName(*this);
  const double radius = parmDouble("Radius");
  const int passes = parmInt("Subdivide Passes");
  // A run that fails gives its label back.
  NewLabels taken(mesh);
  const int label = mesh.nextLabel();
  return taken.keepIf(target.keepIf(buildComplex(*this, mesh, cc, [&](CCStructure& cs) {
    return run(cs, mesh.indexAttr(), radius, passes, label);
  })));
}

bool IcoSphere::run(CCStructure& cs, IndexAttr& indexAttr, double radius, int passes, int label)
{
  CCStructure solid(3);
  // The argument counts corners, not faces: 12 selects the icosahedron with its 20 triangles.
  if(!PlatonicSolid(*this).run(solid, indexAttr, 12, float(radius), label))
    return false;
  if(passes <= 0) {
    cs = std::move(solid);
    return true;
  }
  CCStructure sphere = surfaceOf(solid);
  for(int pass = 0; pass < passes; ++pass) {
    // A cancel ends the subdividing but not the run: the passes done so far are still closed into
    // a coarser sphere and returned as a success.
    if(!progressAdvance(0, 1000))
      break;
    // The result is kept until the new vertices have been projected; a failed pass then gives up,
    // with cs as it was.
    const bool split = subdivideTriangles(sphere, indexAttr, sphere.cellsOfDimension(2), nullptr);
    projectOnSphere(sphere, indexAttr, radius);
    if(!split)
      return false;
  }
  return closeSurface(cs, indexAttr, sphere, label);
}

// ---------------------------------------------------------------------------------------------
// The regular solids.

namespace {

// The constants give points at distance 1 from the origin, which buildPolyhedron needs for its
// radius to hold: 3 * A * A, B * B + C * C and S * S + T * T are each 1. T / S is the golden
// ratio, 1.618, and C / B its square, 2.618.
const double A = 0.57735026918962584, B = 0.35682208977308993, C = 0.93417235896271578, S = 0.52573111211913359,
             T = 0.85065080835203988;

}

// Four of the eight cube corners, chosen so that no two share an edge of the cube. As with the
// other tables, the face list refers to points by position, so reordering one means renumbering
// the other.
const std::vector<P3>& tetraPoints()
{
  static const std::vector<P3> p = {P3(A, A, A), P3(-A, -A, A), P3(-A, A, -A), P3(A, -A, -A)};
  return p;
}

// The first four corners have x = A, and adding 4 to a number gives the corner mirrored in x: 1 is
// (A, A, -A) and 5 is (-A, A, -A).
const std::vector<P3>& cubePoints()
{
  static const std::vector<P3> p = {P3(A, A, A),  P3(A, A, -A),  P3(A, -A, -A),  P3(A, -A, A),
                                    P3(-A, A, A), P3(-A, A, -A), P3(-A, -A, -A), P3(-A, -A, A)};
  return p;
}

// Points 0 and 1 are the poles on the y axis, and 2 to 5 run round the equator, which is why the
// first four faces start at 0 and the last four at 1.
const std::vector<P3>& octoPoints()
{
  static const std::vector<P3> p = {P3(0, 1, 0), P3(0, -1, 0), P3(1, 0, 0), P3(0, 0, 1), P3(-1, 0, 0), P3(0, 0, -1)};
  return p;
}

const std::vector<P3>& dodecPoints()
{
  static const std::vector<P3> p = {P3(A, A, A),   P3(-A, A, A),  P3(A, -A, A),  P3(A, A, -A), P3(-A, -A, -A),
                                    P3(A, -A, -A), P3(-A, A, -A), P3(-A, -A, A), P3(B, 0, C),  P3(-B, 0, C),
                                    P3(-B, 0, -C), P3(B, 0, -C),  P3(0, C, B),   P3(0, -C, B), P3(0, -C, -B),
                                    P3(0, C, -B),  P3(C, B, 0),   P3(-C, B, 0),  P3(-C, -B, 0), P3(C, -B, 0)};
  return p;
}

const std::vector<P3>& icosPoints()
{
  static const std::vector<P3> p = {P3(0, S, -T), P3(S, T, 0),  P3(-S, T, 0),  P3(0, S, T),  P3(0, -S, T), P3(-T, 0, S),
                                    P3(0, -S, -T), P3(T, 0, -S), P3(T, 0, S),  P3(-T, 0, -S), P3(S, -T, 0), P3(-S, -T, 0)};
  return p;
}

// Faces wind counter-clockwise seen from outside, in this and the other face tables, because the
// builder takes them as the outward walls of one volume. For {1, 0, 2} the edge vectors give a
// normal along (-1, 1, 1), which points away from the origin.
const std::vector<std::vector<unsigned>>& tetraFaces()
{
  static const std::vector<std::vector<unsigned>> f = {{1, 0, 2}, {3, 0, 1}, {2, 0, 3}, {3, 1, 2}};
  return f;
}

// The first two faces are the sides at x = A and x = -A; the other four each join two corners with
// their mirror images, as in {0, 1, 5, 4}.
const std::vector<std::vector<unsigned>>& cubeFaces()
{
  static const std::vector<std::vector<unsigned>> f = {{3, 2, 1, 0}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                       {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  return f;
}

const std::vector<std::vector<unsigned>>& octoFaces()
{
  static const std::vector<std::vector<unsigned>> f = {{0, 3, 2}, {0, 4, 3}, {0, 5, 4}, {0, 2, 5},
                                                       {1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 2}};
  return f;
}

// Twelve pentagons over 20 corners, with each corner in exactly three of them. Number 0, for
// instance, is in the first, fifth and ninth. A changed number would break that count and leave
// the volume open.
const std::vector<std::vector<unsigned>>& dodecFaces()
{
  static const std::vector<std::vector<unsigned>> f = {
    {0, 12, 1, 9, 8},    {7, 13, 2, 8, 9},    {5, 14, 4, 10, 11}, {6, 15, 3, 11, 10},
    {15, 12, 0, 16, 3},  {12, 15, 6, 17, 1},  {14, 13, 7, 18, 4}, {13, 14, 5, 19, 2},
    {0, 8, 2, 19, 16},   {5, 11, 3, 16, 19},  {6, 10, 4, 18, 17}, {7, 9, 1, 17, 18}};
  return f;
}

// Neighbouring triangles walk their common edge in opposite directions: {1, 0, 2} goes from 1 to 0
// and {7, 0, 1} from 0 to 1. This holds for all 30 edges and is what makes the surface close with
// one consistent outside.
const std::vector<std::vector<unsigned>>& icosFaces()
{
  static const std::vector<std::vector<unsigned>> f = {
    {1, 0, 2},  {2, 3, 1},  {4, 3, 5},  {8, 3, 4},  {6, 0, 7},   {9, 0, 6},  {10, 4, 11}, {11, 6, 10}, {5, 2, 9},  {9, 11, 5},
    {7, 1, 8},  {8, 10, 7}, {5, 3, 2},  {1, 3, 8},  {2, 0, 9},   {7, 0, 1},  {9, 6, 11},  {10, 6, 7},  {11, 4, 5}, {8, 4, 10}};
  return f;
}

PlatonicSolid::PlatonicSolid(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Shapes/Platonic Solid");
  setDesc("Create a Platonic solid.");
  setIcon(QIcon(":/images/Icosahedron.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Solid", "Solid to create", "Cube (6 sides)",
          {"Tetrahedron (4 sides)", "Cube (6 sides)", "Octahedron (8 sides)", "Dodecahedron (12 sides)",
           "Icosahedron (20 sides)"});
  addParm("Radius", "Distance from center to each vertex", "200.0");
}

PlatonicSolid::~PlatonicSolid() = default;

bool PlatonicSolid::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const QString solid = parm("Solid");
  // The names on the menu give the number of sides, while the typed run wants the number of
  // corners, so the cube with 6 sides asks for 8. The icosahedron's 12 stays when no other name
  // matches.
  unsigned count = 12;
  if(solid.contains("Tetrahedron"))
    count = 4;
  else if(solid.contains("Cube"))
    count = 8;
  else if(solid.contains("Octahedron"))
    count = 6;
  else if(solid.contains("Dodecahedron"))
    count = 20;
  const float radius = parmFloat("Radius");
  // A run that fails gives its label back.
  NewLabels taken(mesh);
  const int label = mesh.nextLabel();
  return taken.keepIf(target.keepIf(buildComplex(*this, mesh, "Platonic Solid", [&](CCStructure& cs) {
    return run(cs, mesh.indexAttr(), count, radius, label);
  })));
}

bool PlatonicSolid::run(CCStructure& cs, IndexAttr& indexAttr, unsigned vertexCount, float radius, int label)
{
  // Chosen by number of corners, so 6 is the octahedron and 8 the cube. Other numbers return false
  // without touching cs.
  switch(vertexCount) {
  case 4: return buildPolyhedron(cs, indexAttr, tetraPoints(), tetraFaces(), radius, label);
  case 6: return buildPolyhedron(cs, indexAttr, octoPoints(), octoFaces(), radius, label);
  case 8: return buildPolyhedron(cs, indexAttr, cubePoints(), cubeFaces(), radius, label);
  case 12: return buildPolyhedron(cs, indexAttr, icosPoints(), icosFaces(), radius, label);
  case 20: return buildPolyhedron(cs, indexAttr, dodecPoints(), dodecFaces(), radius, label);
  default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Boxes of tetrahedra.

void generateTetrahedra(MeshBuilder& builder, IndexAttr&, const P3& p1, const P3& p2, const P3& p3, const P3& p4,
                        int label)
{
  // The four faces turn outward when p1, p2, p3 run counter-clockwise seen from p4. Callers must
  // keep to that order: swapping two corners would turn the tetrahedron inside out.
  builder.addFace({p1, p2, p4}, label, 0);
  builder.addFace({p2, p3, p4}, label, 0);
  builder.addFace({p3, p1, p4}, label, 0);
  builder.addFace({p1, p3, p2}, label, 0);
}

TetrahedraCubes::TetrahedraCubes(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Tetrahedra/Cube of Tetrahedra");
  setDesc("Create a cubical mesh consisting out of tetrahedrical cells");
  setIcon(QIcon(":/images/LayerFiles.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Cube Length X", "Cube Length X", "1.0");
  addParm("Cube Length Y", "Cube Length Y", "1.0");
  addParm("Cube Length Z", "Cube Length Z", "1.0");
  addParm("Elements X", "Number of Elements X", "1");
  addParm("Elements Y", "Number of Elements Y", "1");
  addParm("Elements Z", "Number of Elements Z", "1");
}

TetrahedraCubes::~TetrahedraCubes() = default;

bool TetrahedraCubes::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const int nZ = parmInt("Elements Z"), nY = parmInt("Elements Y"),
            nX = parmInt("Elements X");
  const double lz = parmDouble("Cube Length Z"), ly = parmDouble("Cube Length Y"),
               lx = parmDouble("Cube Length X");
  if(!target.keepIf(buildComplex(*this, mesh, "Tetrahedral Mesh", [&](CCStructure& cs) {
       return run(cs, mesh.indexAttr(), lx, ly, lz, nX, nY, nZ);
     })))
    return false;
  // The tetrahedra are numbered from 1: later labels go above them.
  raiseLabelCounterPast(mesh, mesh.ccStructure("Tetrahedral Mesh"));
  return true;
}

namespace {

using Rotation = std::array<std::array<double, 3>, 3>;

// Plain matrix product. Used on a point, the result turns it by b first and then by a.
Rotation times(const Rotation& a, const Rotation& b)
{
  Rotation r{};
  for(int i = 0; i < 3; ++i)
    for(int j = 0; j < 3; ++j)
      for(int k = 0; k < 3; ++k)
        r[std::size_t(i)][std::size_t(j)] += a[std::size_t(i)][std::size_t(k)] * b[std::size_t(k)][std::size_t(j)];
  return r;
}

P3 turned(const Rotation& r, const P3& p)
{
  P3 q;
  for(int i = 0; i < 3; ++i)
    q[i] = r[std::size_t(i)][0] * p.x() + r[std::size_t(i)][1] * p.y() + r[std::size_t(i)][2] * p.z();
  return q;
}

}

bool TetrahedraCubes::run(CCStructure& cs, IndexAttr& indexAttr, double lx, double ly, double lz, int nX, int nY,
                          int nZ)
{
  // Corners are handed over as positions, so neighbouring tetrahedra find their common corners and
  // walls through the builder's tolerance.
  MeshBuilder builder(indexAttr, 3, 1e-10);
  // Quarter turns built from cos and sin of pi/2, so the cosine is 6.1e-17, not 0: the turned
  // corners of neighbouring cells then agree within the builder's tolerance.
  const double c = std::cos(M_PI / 2), s = std::sin(M_PI / 2);
  const Rotation identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Rotation rx = {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  const Rotation ry = {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  const Rotation rz = {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
  // A cell uses five labels, one per tetrahedron: the first cell takes 1 to 5, the next one along
  // z takes 6 to 10. With a count below 1 on an axis no cell is added.
  int label = 1;
  if(nX >= 1 && nY >= 1 && nZ >= 1)
    for(int i = 0; i < nX; ++i)
      for(int j = 0; j < nY; ++j)
        for(int k = 0; k < nZ; ++k, label += 5) {
          const P3 low(i * lx, j * ly, k * lz);
          const P3 o = low + P3(lx, ly, lz) / 2.0;
          // A cube can be cut into five tetrahedra in two mirrored ways, and a quarter turn
          // changes one into the other. Turning once per odd index gives face neighbours different
          // cuts, so the diagonals on their common face coincide. Two odd indices cancel: the cell
          // at (1, 1, 0) has the same cut as the one at (0, 0, 0).
          Rotation r = i % 2 ? rx : identity;
          if(j % 2)
            r = times(r, ry);
          if(k % 2)
            r = times(r, rz);
          // Corner xyz (three bits) turned about the centre.
          const auto corner = [&](int x, int y, int z) { return o + turned(r, low + P3(x * lx, y * ly, z * lz) - o); };
          // The names give the corner before turning, not where it ends up. With sides of 1 and i
          // = 1, j = k = 0, the centre is (1.5, 0.5, 0.5), and p000, at (1, 0, 0) before the turn
          // about x, lands at (1, 1, 0).
          const P3 p000 = corner(0, 0, 0), p100 = corner(1, 0, 0), p010 = corner(0, 1, 0), p110 = corner(1, 1, 0),
                   p001 = corner(0, 0, 1), p101 = corner(1, 0, 1), p011 = corner(0, 1, 1), p111 = corner(1, 1, 1);
          // This and the next three calls cut off one corner of the cube each, a sixth of its
          // volume. The fifth call takes the middle piece between the four remaining corners, a
          // third of the volume.
          generateTetrahedra(builder, indexAttr, p100, p110, p000, p101, label);
          generateTetrahedra(builder, indexAttr, p110, p111, p011, p101, label + 1);
          generateTetrahedra(builder, indexAttr, p110, p010, p000, p011, label + 2);
          generateTetrahedra(builder, indexAttr, p001, p101, p000, p011, label + 3);
          generateTetrahedra(builder, indexAttr, p101, p110, p000, p011, label + 4);
        }
  if(!buildAside(builder, cs))
    return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Voronoi tissues.

void generateVoronoiMeshCC(CCStructure& cs, IndexAttr& indexAttr, std::map<P3, int> labels,
                           std::map<std::pair<P3, P3>, std::vector<P3>> faces, bool skipSameLabel)
{
  MeshBuilder builder(indexAttr, int(cs.maxDimension()), 1e-10);
  // Labels are found by exact position, so the points in faces must be the very values used as
  // keys. A centre without an entry counts as 0, which means no cell.
  const auto labelOf = [&](const P3& p) {
    const auto it = labels.find(p);
    return it == labels.end() ? 0 : it->second;
  };
  for(const auto& entry : faces) {
    const P3& lo = entry.first.first;
    const P3& hi = entry.first.second;
    const int loLabel = labelOf(lo), hiLabel = labelOf(hi);
    // A wall inside a region of one label is left out on request, which joins centres of equal
    // label into one cell.
    if(loLabel == hiLabel && skipSameLabel)
      continue;
    if(loLabel <= 0 && hiLabel <= 0)
      continue;
    // Corners that nearly coincide are reduced to one first; what is left with fewer than three
    // has no area and makes no wall.
    const std::vector<P3> pts = uniquePointsOfVec(entry.second, 1e-4);
    if(pts.size() < 3)
      continue;
    P3 c(0, 0, 0);
    for(const P3& p : pts)
      c += p;
    c /= double(pts.size());
    P3 n = getPolygonNrml(pts);
    // The normal is turned towards the lower centre, which fixes the sense of the sorted corners
    // against the pair of centres and not against the order in which the points arrived.
    if((lo - c) * n < 0)
      n = -n;
    std::vector<int> order;
    sortPolygonPoints(pts, n, order);
    // The sort returned fewer numbers than there are points, so the loop below would read past the
    // end of order; such a wall is passed over.
    if(order.size() < pts.size())
      continue;
    std::vector<P3> face;
    for(std::size_t i = 0; i < pts.size(); ++i)
      face.push_back(pts[std::size_t(order[i])]);
    // The two cells take the same corners in opposite order, so the wall turns outward from both.
    // Where one side is 0, a cage cell for instance, only the other gets the wall, and this is how
    // the outer surface of the tissue arises.
    if(loLabel > 0)
      builder.addFace(face, loLabel, 0);
    if(hiLabel > 0)
      builder.addFace(std::vector<P3>(face.rbegin(), face.rend()), hiLabel, 0);
  }
  const QString bad = "generateVoronoiMeshCC Error creating mesh, likely topology of point cloud is bad: %1";
  bool built = false;
  // The builder reports a broken surface by throwing a QString. It is wrapped here, so that both
  // kinds of failure reach the user with the same hint at the point cloud.
  try {
    built = builder.createMesh(cs);
  } catch(const QString& e) {
    throw bad.arg(e);
  }
  if(!built)
    throw bad.arg("a cell does not close");
}

Voronoi3D::Voronoi3D(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Voronoi/Create Voronoi Cells");
  setDesc("Create Voronoi Cells\n"
          "Creates a 3D voronoi mesh from scratch constrained by a cube by adding\n"
          "random points (voronoi centers) with a minimum distance to previously added points.\n"
          "\n"
          "X/Y/Z Size - Size of the boundary\n"
          "Points - Max number of voronoi centers to be added\n"
          "Min Distance - Minimum distance of the voronoi centers\n"
          "Regular Border - Adds a 'cage' of voronoi centers along the rectangular boundary\n"
          "                 (should be YES as no constraint at the cubical borders is implemented)\n"
          "Border Distance - Distance of the voronoi centers along the border (requires regular border)\n"
          "Type - Defines the type of 'cage'. For a sphere X/Y/Z should have the same value. For an ellipsoid the Z "
          "value should be largest.\n"
          "Randomize Cage Points - Randomly moves the cage points by the specifed amount.\n"
          "(uses the CGAL library)\n");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("X Size", "X Size of the boundary", "200");
  addParm("Y Size", "Y Size of the boundary", "200");
  addParm("Z Size", "Z Size of the boundary", "200");
  addParm("Points", "Points", "500");
  addParm("Min Distance", "Min Distance", "20");
  addParm("Regular Border", "Regular Border", "Yes", booleanChoice());
  addParm("Border Distance", "Border Distance", "8");
  addParm("Type", "Type", "Cube", {"Cube", "Ellipsoid", "Cylinder"});
  addParm("Randomize Cage Points", "Randomize Cage Points", "0");
}

Voronoi3D::~Voronoi3D() = default;

bool Voronoi3D::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const double randomize = parmDouble("Randomize Cage Points"), borderDistance = parmDouble("Border Distance"),
               minDistance = parmDouble("Min Distance");
  const QString type = parm("Type");
  const bool regularBorder = stringToBool(parm("Regular Border"));
  const int points = parmInt("Points"), zSize = parmInt("Z Size"),
            ySize = parmInt("Y Size"), xSize = parmInt("X Size");
  if(!target.keepIf(buildComplex(*this, mesh, "Voronoi 3D", [&](CCStructure& cs) {
       return run(cs, mesh.indexAttr(), xSize, ySize, zSize, points, minDistance, regularBorder, borderDistance, type,
                  randomize);
     })))
    return false;
  // The cells are numbered from 1: later labels go above them.
  raiseLabelCounterPast(mesh, mesh.ccStructure("Voronoi 3D"));
  return true;
}

bool Voronoi3D::run(CCStructure& cs, IndexAttr& indexAttr, int xSize, int ySize, int zSize, int points,
                    double minDistance, bool regularBorder, double borderDistance, QString type, double randomize)
{
  // The box starts at the origin and is not centred on it; the sizes are its upper corner.
  const P3 min(0, 0, 0), max(xSize, ySize, zSize);
  // Without a whole spacing on every axis the cage has no rows (and the round cages divide by 0).
  if(regularBorder && !(borderDistance > 0 && xSize >= borderDistance && ySize >= borderDistance
                        && zSize >= borderDistance))
    throw QString("%1::run The regular border needs \"Border Distance\" above 0 and X, Y and Z Size of at least it")
      .arg(name());
  std::vector<P3> centres;
  std::map<P3, int> labels;
  int shape = 0;
  if(regularBorder) {
    CGALVoronoi3D::addRegularBorder(centres, borderDistance, min, max, type);
    if(type == "Ellipsoid")
      shape = 1;
    else if(type == "Cylinder")
      shape = 2;
    for(P3& p : centres) {
      // The random shift must come before the label is stored, because the position is the key
      // under which generateVoronoiMeshCC looks the label up later. Label 0 marks cage cells,
      // which bound the tissue but are not built.
      p += randP3d(0, randomize, 10000);
      labels[p] = 0;
    }
  }
  // Remembers where the cage ends. The random points are appended to the same list, so with 600
  // cage points entry 600 gets label 1 and entry 601 label 2.
  const std::size_t cage = centres.size();
  generateRandPoints(points, xSize, ySize, zSize, minDistance, centres, shape);
  for(std::size_t i = cage; i < centres.size(); ++i)
    labels[centres[i]] = int(i - cage) + 1;
  CGALVoronoi3D voronoi;
  voronoi.setVoronoiCenters(centres);
  voronoi.calculateVoronoi();
  // Built aside: generateVoronoiMeshCC throws when the cells do not close, and cs must then still
  // hold what it had.
  CCStructure built(3);
  generateVoronoiMeshCC(built, indexAttr, labels, voronoi.voronoiFaces, true);
  cs = std::move(built);
  return true;
}

VoronoiFromPointCloud3D::VoronoiFromPointCloud3D(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Voronoi/Voronoi Cells from Point Cloud");
  setDesc("Creates Voronoi Cells from a Point Cloud and a surface mesh");
  setIcon(QIcon(":/images/LayerFiles.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Point Cloud", "Name of the Point Cloud Mesh", "Point Cloud");
  addParm("Cage Points", "Number of cage points which will be randomly (dart throw) placed on the mesh", "10000");
  addParm("Min Distance Cage Points", "Mininimum distance of cage points", "4.0");
  addParm("Threshold Merging", "Threshold Merging", "0.01");
  addParm("Keep Labels", "Use labels of the point cloud or generate new labels for each vertex", "No",
          booleanChoice());
  addParm("Use Weights", "Use Weights (if available)", "No", booleanChoice());
}

VoronoiFromPointCloud3D::~VoronoiFromPointCloud3D() = default;

bool VoronoiFromPointCloud3D::run()
{
  Mesh& mesh = cellMakerStackMesh(*this, 1);
  const QString surfaceName = mesh.ccName();
  const QString cloudName = parm("Point Cloud");
  // The output is rebuilt from the surface: it cannot be the surface itself.
  if(surfaceName == "Voronoi Mesh")
    throw QString("%1::run The current cell complex is the output \"Voronoi Mesh\": make the surface current")
      .arg(name());
  if(surfaceName.isEmpty() || !mesh.exists(surfaceName))
    throw QString("%1::run Surface has no faces").arg(name());
  if(!mesh.exists(cloudName))
    throw QString("%1::run Point cloud has no vertices").arg(name());
  const bool useWeights = stringToBool(parm("Use Weights")), keepLabels = stringToBool(parm("Keep Labels"));
  const double threshold = parmDouble("Threshold Merging"), minDistance = parmDouble("Min Distance Cage Points");
  const int cagePoints = parmInt("Cage Points");
  CCStructure& surface = mesh.ccStructure(surfaceName);
  CCStructure& cloud = mesh.ccStructure(cloudName);
  // The surface is given as the source of the draw settings. Both input complexes stay in the mesh
  // and are read while the output is filled, hence the check above that surface and output have
  // different names.
  return buildComplex(
    *this, mesh, "Voronoi Mesh",
    [&](CCStructure& cs) {
      return run(surface, cloud, cs, mesh.indexAttr(), cagePoints, minDistance, threshold, keepLabels, useWeights);
    },
    surfaceName);
}

bool VoronoiFromPointCloud3D::run(CCStructure& surface, CCStructure& pointCloud, CCStructure& output,
                                  IndexAttr& indexAttr, int cagePoints, double minDistanceCagePoints, double, bool, bool)
{
  if(surface.cellsOfDimension(2).empty())
    throw QString("%1::run Surface has no faces").arg(name());
  if(pointCloud.cellsOfDimension(0).empty())
    throw QString("%1::run Point cloud has no vertices").arg(name());
  std::vector<P3> centres;
  std::map<P3, int> labels;
  for(CCIndex v : pointCloud.cellsOfDimension(0)) {
    const CCIndexData& r = indexAttr[v];
    // A vertex without a label cannot name a cell, as 0 is the mark of the cage. It is reported
    // and left out, and the run goes on with the rest.
    if(r.label <= 0) {
      std::cerr << QString("%1::run Point cloud vertex has bad label: %2").arg(name()).arg(r.label).toStdString();
      continue;
    }
    // Two centres at one position would share one entry in the label map and have no wall between
    // them, so the first is kept and later ones are reported.
    if(labels.count(r.pos)) {
      std::cerr << QString("%1::run Point cloud vertex duplicate: ").arg(name()).toStdString() << r.label << std::endl;
      continue;
    }
    centres.push_back(r.pos);
    labels[r.pos] = r.label;
  }
  std::vector<P3> cage, scratch;
  // Random points on the surface serve as the cage. Their cells get label 0 and are not built, so
  // the cells of the cloud end about halfway between their centres and the surface points.
  dartThrowOnMesh(surface, indexAttr, cagePoints, minDistanceCagePoints, cage, 0, 0, scratch);
  for(const P3& p : cage) {
    centres.push_back(p);
    labels[p] = 0;
  }
  CGALVoronoi3D voronoi;
  voronoi.setVoronoiCenters(centres);
  voronoi.calculateVoronoi();
  std::cerr << "Voronoi surfaces: " << voronoi.voronoiFaces.size() << std::endl;
  CCStructure built(3);
  generateVoronoiMeshCC(built, indexAttr, labels, voronoi.voronoiFaces, true);
  output = std::move(built);
  return true;
}


ScaleMeshWithFunctions::ScaleMeshWithFunctions(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Test Scale Mesh With Func");
  setDesc("Scales mesh with functions along the z axis.");
  setIcon(QIcon(":/images/Sphere.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("XScaleFunc", "XScaleFunc", "");
  addParm("YScaleFunc", "YScaleFunc", "");
  addParm("ZScaleFunc", "ZScaleFunc", "");
}

ScaleMeshWithFunctions::~ScaleMeshWithFunctions() = default;

bool ScaleMeshWithFunctions::run()
{
  Mesh& mesh = cellMakerStackMesh(*this);
  const QString cc = mesh.ccName();
  if(cc.isEmpty() || !mesh.exists(cc))
    throw QString("%1::run No CC Name").arg(name());
  if(run(mesh.ccStructure(cc), mesh.indexAttr()))
    ccUpdateDrawParms(mesh, "", cc, true);
  return true;
}

bool ScaleMeshWithFunctions::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  static const char* const axes[] = {"X", "Y", "Z"};
  std::array<Function, 3> functions;
  std::array<bool, 3> used = {false, false, false};
  for(int a = 0; a < 3; ++a) {
    const QString file = parm(QString("%1ScaleFunc").arg(axes[a]));
    // An axis without a file keeps its coordinates; its entry in used stays false and its function
    // is not evaluated.
    if(file.isEmpty())
      continue;
    const QFileInfo info(file);
    if(!info.exists() || !info.isFile() || !info.isReadable())
      throw QString("Unable to read %1 Scale function: %2").arg(axes[a], file);
    functions[a].setFile(file);
    if(functions[a].error())
      throw QString("Error reading %1 Scale function: %2").arg(axes[a], file);
    used[a] = true;
  }
  // Starting from the opposite extremes lets the first vertex set both bounds. Without vertices
  // the length comes out negative, which the test below treats like a flat mesh.
  double min = std::numeric_limits<double>::max(), max = -std::numeric_limits<double>::max();
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const double z = indexAttr[v].pos.z();
    min = std::min(min, z);
    max = std::max(max, z);
  }
  const double zlength = max - min;
  std::cout << "zlength " << zlength << std::endl;
  // t is (z - min) / zlength: without an extent it would be 0 / 0.
  if(!(zlength > 0) && (used[0] || used[1] || used[2]))
    throw QString("%1::run Min and max are the same along axis Z").arg(name());
  for(CCIndex v : cs.cellsOfDimension(0)) {
    Vector<3, double>& p = indexAttr[v].pos;
    // t is computed before the axes are changed, so the three functions see the same value even
    // though z itself may be rescaled last. For z from 10 to 30 a vertex at 15 has t = 0.25, and
    // an X function with the value 2 there doubles its x.
    const double t = (p.z() - min) / zlength;
    for(int a = 0; a < 3; ++a)
      if(used[a])
        p[a] = functions[a](t) * p[a];
  }
  return true;
}

namespace {

using Point = Vector<3, double>;

// The stack and store that "Stack" and "Store" name (empty: the current ones); the texts are
// filled with the process name and the parameter's value.
std::pair<Stack*, Store*> labelStore(Process& p, const char* noStack, const char* noStore)
{
  // The two texts must hold the places %1 and %2 for process name and parameter value. The store
  // is looked up in the stack just found, so the order of the two lookups matters.
  const QString stackName = p.parm("Stack"), storeName = p.parm("Store");
  Stack* stack = p.getStack(stackName, 1);
  if(!stack)
    throw QString(noStack).arg(p.name(), stackName);
  Store* store = stack->getStore(storeName, 4);
  if(!store)
    throw QString(noStore).arg(p.name(), storeName);
  return {stack, store};
}

// The mesh of the stack.
Mesh* stackMeshOf(Process& p, const Stack& stack)
{
  Mesh* mesh = p.getMesh(stack.name(), 1);
  if(!mesh)
    throw QString("%1 Unable to get stack or no current stack: %2").arg(p.name(), p.parm("Stack"));
  return mesh;
}

QString builtStatus(const CCStructure& cs)
{
  return QString("Created cell complex with %1 volumes, %2 faces and %3 vertices")
    .arg(cs.cellsOfDimension(3).size())
    .arg(cs.cellsOfDimension(2).size())
    .arg(cs.cellsOfDimension(0).size());
}

// The parameters the separate, combine and surface tools begin with.
void addInOutParms(Process& p)
{
  p.addParm("Stack", "Stack name, empty for current", "");
  p.addParm("CC Name", "Name of cell complex", "");
  p.addParm("CC Out", "Name of output cell complex", "");
}

// Input and output names of the separate and combine tools; the input must exist, and the output
// may not be the input, which is read while the output is rebuilt.
std::pair<QString, QString> inOutNames(const Process& p, Mesh& mesh, const QString& suffix)
{
  QString in = p.parm("CC Name");
  if(in.isEmpty())
    in = mesh.ccName();
  if(in.isEmpty())
    throw QString("%1::run No CC Name").arg(p.name());
  cellMakerInputCC(p, mesh, in);
  QString out = p.parm("CC Out");
  // Without a name for the output, the input's name plus the suffix is taken: "Cells" separated
  // becomes "Cells Separated". The test below is needed because a user may type the input's name
  // as the output.
  if(out.isEmpty())
    out = in + suffix;
  if(out == in)
    throw QString("%1::run The output cell complex must not be the input \"%2\"").arg(p.name(), in);
  return {in, out};
}

} // namespace

CellMakerExtrudeFaces::CellMakerExtrudeFaces(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/From 2D Mesh/Extrude Faces");
  setDesc("Extrude a 2D polygonal mesh into a 3D mesh along the normal direction.");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Cell Size", "Cell size in segments", "5");
  addParm("Segment Size", "Size of segments for the extrusion", "2.0");
  addParm("Number of Cells", "Number of cells", "2");
  addParm("Stagger", "Number of segments to stagger cells", "0");
  addParm("Labeling", "Name of labeling for original faces", "Cells");
}

CellMakerExtrudeFaces::~CellMakerExtrudeFaces() = default;

bool CellMakerExtrudeFaces::run()
{
  Mesh& mesh = cellMakerStackMesh(*this);
  const QString in = mesh.ccName();
  const QString out = in + " Extruded";
  if(!run(mesh, in, out, parm("Labeling"), parmInt("Cell Size"), parmDouble("Segment Size"),
          parmInt("Number of Cells"), parmInt("Stagger")))
    return false;
  const CCStructure& input = mesh.ccStructure(in);
  const bool allSelected = input.cellsOfDimension(2).size() == selectedCells(input, mesh.indexAttr(), 2).size();
  ccUpdateDrawParms(mesh, in, out, allSelected);
  return true;
}

bool CellMakerExtrudeFaces::run(Mesh& mesh, const QString& inName, const QString& outName, const QString& labeling,
                                int cellSize, double segmentSize, int cellCount, int stagger)
{
  if(inName.isEmpty())
    throw QString("%1 No current cell complex").arg(name());
  // "Labels" is refused along with an empty name, so the entries written at the end go into a
  // separate labeling that maps the new cells to the faces they came from.
  if(labeling.isEmpty() || labeling == "Labels")
    throw QString("%1 Invalid labeling").arg(name());
  CCStructure& input = cellMakerInputCC(*this, mesh, inName);
  // The new cells' entries go into the labeling, made when new, and the output complex stays only
  // once the cells are built, so that a refused or failed run leaves both as they were.
  AttrMap<int, int> entries;
  OutputComplex out(mesh, outName);
  if(!run(mesh, input, out.cs(), entries, cellSize, segmentSize, cellCount, stagger))
    return false;
  out.keep();
  AttrMap<int, int>& map = *mesh.labelMap(labeling);
  for(const auto& [cell, label] : entries)
    map[cell] = label;
  return true;
}

bool CellMakerExtrudeFaces::run(Mesh& mesh, CCStructure& input, CCStructure& output, AttrMap<int, int>& labelMap,
                                int cellSize, double segmentSize, int cellCount, int stagger)
{
  if(cellSize < 1)
    throw QString("%1::run Cell size must be > 0").arg(name());
  if(!(segmentSize > 0))
    throw QString("%1::run Segment size must be > 0").arg(name());
  if(cellCount < 1)
    throw QString("%1::run Number of cells must be > 0").arg(name());
  if(stagger < 0)
    throw QString("%1::run Stagger cannot be negative > 0").arg(name());
  if(stagger >= cellSize)
    throw QString("%1::run Stagger must be less than cell size").arg(name());
  if(input.maxDimension() != 2)
    throw QString("%1::run Input cell complex must have dimension 2").arg(name());
  // An output of another dimension is exchanged for an empty 3-D complex as long as it has no
  // vertices. One that holds cells is refused, so that they are not thrown away unnoticed.
  if(output.maxDimension() != 3) {
    if(!output.cellsOfDimension(0).empty())
      throw QString("%1::run Output cell complex must have dimension 3").arg(name());
    output = CCStructure(3);
  }
  AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  const std::vector<CCIndex> faces = activeFaces(input, ia);
  MeshBuilder builder(ia, 3, 1e-10);
  // Cells the output already has go in first; the new columns are added to them and the result
  // replaces the complex as a whole.
  builder.addCC(output, &ia);
  // Each face makes a column of cellCount cells, one more with a stagger; a run that fails gives
  // their labels back.
  const std::size_t perFace = std::size_t(cellCount) + (stagger > 0 ? 1 : 0);
  NewLabels taken(mesh);
  // Counted wide: the last cell may take the largest label, and nothing is counted past it.
  std::int64_t label = faces.empty() ? 0 : mesh.newLabels(faces.size() * perFace);
  for(CCIndex f : faces)
    extrudeFace(builder, input, ia, labelMap, f, label, cellSize, segmentSize, cellCount, stagger);
  if(!buildAside(builder, output))
    return setErrorMessage(QString("%1::run The extruded cells could not be built").arg(name()));
  raiseLabelCounterPast(mesh, output);
  return taken.keepIf(true);
}

bool extrudeFace(MeshBuilder& builder, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                 AttrMap<int, int>& labelMap, CCIndex face, std::int64_t& label, int cellSize, double segmentSize,
                 int cellCount, int stagger)
{
  const std::vector<CCIndex> vs = cs.faceVertices(face);
  const int faceLabel = indexAttr[face].label;
  const std::size_t k = vs.size();
  // Gives corner u at a depth counted in segments, against the normal of that vertex: depth 3 at a
  // segment size of 2.0 lies 6.0 along it. The index wraps, so corner k is corner 0 again and the
  // last wall closes the ring.
  auto at = [&](std::size_t u, int depth) {
    const CCIndexData& d = indexAttr[vs[u % k]];
    return d.pos - double(depth) * segmentSize * d.nrml;
  };
  // The column's cells as depth ranges, from the surface down.
  std::vector<std::pair<int, int>> cells;
  const int total = cellCount * cellSize;
  if(stagger == 0)
    for(int i = 0; i < cellCount; ++i)
      cells.emplace_back(i * cellSize, (i + 1) * cellSize);
  else {
    // A short first cell shifts the whole column, and the last cell is shortened to end at the
    // common depth. Cell size 5, two cells and a stagger of 2 give the ranges 0 to 2, 2 to 7 and 7
    // to 10.
    cells.emplace_back(0, stagger);
    for(int i = 1; i < cellCount; ++i)
      cells.emplace_back(stagger + (i - 1) * cellSize, stagger + i * cellSize);
    cells.emplace_back(stagger + (cellCount - 1) * cellSize, total);
  }
  for(const auto& [d0, d1] : cells) {
    const int cell = int(label++);
    // Only labelled faces leave an entry, so cells from unlabelled ones have no parent in the
    // labeling.
    if(faceLabel > 0)
      labelMap[cell] = faceLabel;
    // Walls per segment, so that neighbouring columns share them however the stagger cuts.
    for(std::size_t u = 0; u < k; ++u)
      for(int e = d0; e < d1; ++e)
        builder.addFace({at(u, e), at(u, e + 1), at(u + 1, e + 1), at(u + 1, e)}, cell, 0);
    // The top keeps the face's order of corners and the bottom reverses it, 3, 2, 1, 0 for a
    // quadrilateral, so both turn outward. The walls above run along the top edges against the
    // top's direction, as a closed volume needs.
    std::vector<Point> top, bottom;
    for(std::size_t u = 0; u < k; ++u) {
      top.push_back(at(u, d0));
      bottom.push_back(at(k - 1 - u, d1));
    }
    builder.addFace(top, cell, 0);
    builder.addFace(bottom, cell, 0);
  }
  return true;
}

Separate3DCells::Separate3DCells(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Tools/Separate 3D Cells");
  setDesc("Separate 3D cells by duplicating vertices and faces");
  setIcon(QIcon(":/images/Sphere.png"));
  addInOutParms(*this);
  addParm("2D Mesh", "Make a 2D mesh", "No", booleanChoice());
  addParm("Use Face Selection",
          "Only separate selected faces. Vertices with all incident faces selected will also be separated", "No",
          booleanChoice());
}

Separate3DCells::~Separate3DCells() = default;

bool Separate3DCells::run()
{
  Mesh& mesh = cellMakerStackMesh(*this);
  const auto [in, out] = inOutNames(*this, mesh, " Separated");
  const bool twoD = stringToBool(parm("2D Mesh"));
  const bool useFaceSelection = stringToBool(parm("Use Face Selection"));
  if(twoD && useFaceSelection)
    throw QString("%1::run All faces need to be separated to make a 2D mesh (not just selected faces)").arg(name());
  CCStructure& input = mesh.ccStructure(in);
  return buildComplex(
    *this, mesh, out,
    [&](CCStructure& cs) {
      // The dimension chosen here decides what is built, since the typed run reads it from the
      // output it is given: 2 yields the separated walls as a surface, 3 yields volumes.
      CCStructure built(twoD ? 2 : 3);
      if(!run(input, built, mesh.indexAttr(), useFaceSelection))
        return false;
      cs = std::move(built);
      return true;
    },
    in);
}

bool Separate3DCells::run(CCStructure& input, CCStructure& output, AttrMap<CCIndex, CCIndexData>& indexAttr,
                          bool useFaceSelection)
{
  MeshBuilder builder(indexAttr, output.maxDimension(), 1e-10);
  for(CCIndex c : input.cellsOfDimension(3)) {
    builder.addVolumeWalls(input, indexAttr, c, indexAttr[c].label);
    // Forgetting everything after a volume makes the next one create its own vertices and faces,
    // even where they coincide, which separates all cells at once.
    if(!useFaceSelection) {
      builder.clearMergeCache();
      continue;
    }
    // Selected faces and the vertices all of whose faces are selected are made anew by the next
    // volume that adds them.
    std::set<CCIndex> corners;
    for(CCIndex f : input.bounds(c)) {
      for(CCIndex v : input.faceVertices(f))
        corners.insert(v);
      if(!indexAttr[f].selected)
        continue;
      std::vector<unsigned> numbers;
      for(CCIndex v : input.faceVertices(f)) {
        // The builder numbers vertices itself, so the corners are looked up by position. They were
        // added with this volume a moment ago and must still be known, otherwise the run is
        // stopped.
        const int n = builder.vertexAt(indexAttr[v].pos);
        if(n < 0)
          throw QString("%1::run() Vertex for face not found in cache").arg(name());
        numbers.push_back(unsigned(n));
      }
      builder.forgetFace(numbers);
    }
    // Vertices are forgotten only after all faces of the volume have been dealt with, because
    // vertexAt finds a corner by position and would no longer know it. One unselected face at a
    // vertex, in this volume or another, is enough to keep it shared.
    for(CCIndex v : corners) {
      bool allSelected = true;
      for(CCIndex f : input.incidentCells(v, 2))
        allSelected = allSelected && indexAttr[f].selected;
      if(allSelected)
        builder.forgetVertex(builder.vertexAt(indexAttr[v].pos));
    }
  }
  return buildAside(builder, output);
}

Combine3DCells::Combine3DCells(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Tools/Combine 3D Cells");
  setDesc("Combine 3D cells by merging vertices and faces");
  setIcon(QIcon(":/images/Sphere.png"));
  addInOutParms(*this);
  addParm("Epsilon", "Epsilon for vertex combine", "1e-6");
}

Combine3DCells::~Combine3DCells() = default;

bool Combine3DCells::run()
{
  Mesh& mesh = cellMakerStackMesh(*this);
  const auto [in, out] = inOutNames(*this, mesh, " Combined");
  CCStructure& input = mesh.ccStructure(in);
  const double epsilon = parmDouble("Epsilon");
  return buildComplex(
    *this, mesh, out, [&](CCStructure& cs) { return run(input, cs, mesh.indexAttr(), epsilon); }, in);
}

bool Combine3DCells::run(CCStructure& input, CCStructure& output, AttrMap<CCIndex, CCIndexData>& indexAttr,
                         double epsilon)
{
  // Epsilon is the distance within which the builder takes two vertices for one. It decides which
  // walls coincide and so which cells end up joined.
  MeshBuilder builder(indexAttr, 3, epsilon);
  // Each wall goes in the way its volume holds it: the builder files a wall it has seen before
  // reversed into the second volume, which is right only when the first one held it as given.
  for(CCIndex c : input.cellsOfDimension(3))
    builder.addVolumeWalls(input, indexAttr, c, indexAttr[c].label);
  return buildAside(builder, output);
}

CreateSurfaceMesh::CreateSurfaceMesh(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Tools/Create Surface Mesh");
  setDesc("Create a new mesh only keeping the faces that are on the surface");
  setIcon(QIcon(":/images/Sphere.png"));
  addInOutParms(*this);
}

CreateSurfaceMesh::~CreateSurfaceMesh() = default;

bool CreateSurfaceMesh::run()
{
  Mesh& mesh = cellMakerStackMesh(*this);
  const auto [in, out] = inOutNames(*this, mesh, " Surface");
  const CCStructure& input = mesh.ccStructure(in);
  return buildComplex(
    *this, mesh, out,
    [&](CCStructure& cs) {
      // A complex of its own, of dimension 2, is filled first; the one in the mesh is replaced
      // only when this has worked.
      CCStructure built(2);
      if(!createSurfaceMesh(input, built))
        return false;
      cs = std::move(built);
      return true;
    },
    in);
}

namespace {

// The cell-complex name the "Cell Complex" parameter gives (empty: the current one).
std::pair<Mesh*, QString> cellComplexOf(Process& p)
{
  const QString stack = p.parm("Stack");
  Mesh* mesh = p.getMesh(stack, 1);
  if(!mesh)
    throw QString("%1: No current stack or bad stack name: %2").arg(p.name(), stack);
  QString cc = p.parm("Cell Complex");
  if(cc.isEmpty())
    cc = mesh->ccName();
  if(cc.isEmpty())
    throw QString("%1: No cell complex").arg(p.name());
  if(!mesh->exists(cc))
    throw QString("%1: No cell complex named: %2").arg(p.name(), cc);
  return {mesh, cc};
}

// Clears every selection, then selects the vertices on the lines where cells meet.
void selectCellEdgeVertices(const Process& p, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& ia)
{
  // The earlier selection has to go first, because both callers read a selected vertex as one that
  // lies on a line between cells. The user's selection is lost in the process.
  MeshClearSelection(p).run(cs, ia, "All");
  MeshSelectVerticesOfMultipleVolumes(p).run(cs, ia, 3, true);
}

} // namespace

Reduce3DCellEdges::Reduce3DCellEdges(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Tools/Reduce 3D Cell Edges");
  setDesc("Collapse edge triangles of the volumes of 3D cells.\nUseful after running Volume Extractor");
  setIcon(QIcon(":/images/MarchCubes.png"));
  addParm("Stack", "Name of stack, empty for current", "");
  addParm("Cell Complex", "Name of cell complex to reduce", "");
}

Reduce3DCellEdges::~Reduce3DCellEdges() = default;

bool Reduce3DCellEdges::run()
{
  const auto [mesh, cc] = cellComplexOf(*this);
  mesh->updateAll(cc, true);
  return run(mesh->ccStructure(cc), mesh->indexAttr());
}

bool Reduce3DCellEdges::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  selectCellEdgeVertices(*this, cs, indexAttr);
  // One merge to be done: first and second, two cells of the same dimension, become one across
  // shared, the cell of the next lower dimension between them. It is used for two faces across an
  // edge and for two edges across a vertex.
  struct Merge {
    CCIndex shared, first, second;
  };
  std::vector<Merge> merges;
  std::set<CCIndex> reduced;
  // True when the edge exists and has exactly two faces, so it lies inside a single wall and not
  // on a line where more meet.
  auto twoFaces = [&](CCIndex e) { return e != CCIndex::UNDEF && cs.incidentCells(e, 2).size() == 2; };
  // Everything is recorded first, so the merges never change the neighbourhoods inspected.
  for(CCIndex v : cs.cellsOfDimension(0)) {
    if(!indexAttr[v].selected)
      continue;
    std::vector<CCIndex> line, wall;
    bool nextToReduced = false;
    for(CCIndex n : cs.neighbors(v)) {
      if(indexAttr[n].selected) {
        // Neighbours are sorted by selection: those on the line along which v lies, and those
        // inside the walls around it.
        line.push_back(n);
        nextToReduced = nextToReduced || reduced.count(n) > 0;
      } else
        wall.push_back(n);
    }
    // A line has to pass straight through v: ends and junctions, with other than two neighbours on
    // lines, are kept. Neighbours of a removed vertex stay too, so on a closed line walked as 1,
    // 2, 3, 4 the vertices 1 and 3 go while 2 and 4 remain.
    if(nextToReduced || line.size() != 2)
      continue;
    const CCIndex w1 = line[0], w2 = line[1];
    bool complete = true;
    for(CCIndex u : wall) {
      // Taking out v turns the two triangles v, w1, u and v, u, w2 into one with the corners w1, u
      // and w2. Both outer edges of that triangle must therefore already be there, each inside its
      // wall.
      if(!twoFaces(cs.edgeBetween(w1, u)) || !twoFaces(cs.edgeBetween(w2, u))) {
        complete = false;
        break;
      }
      const CCIndex uv = cs.edgeBetween(u, v);
      if(uv == CCIndex::UNDEF) {
        std::cerr << "Missing edge" << std::endl;
        complete = false;
        break;
      }
      const auto faces = cs.incidentCells(uv, 2);
      if(faces.size() != 2) {
        std::cerr << "More than 2 faces" << std::endl;
        complete = false;
        break;
      }
      // Records that the two faces on either side of the edge from u to v become one, which
      // removes that edge.
      merges.push_back({uv, *faces.begin(), *faces.rbegin()});
    }
    if(!complete)
      continue;
    // Recorded after the faces around v on purpose. Once the edges into the walls are gone, v
    // joins nothing but the two pieces of the line, and these can be merged into one edge across
    // it.
    merges.push_back({v, cs.edgeBetween(v, w1), cs.edgeBetween(v, w2)});
    reduced.insert(v);
  }
  for(const Merge& m : merges) {
    // Two cells can be merged across the shared one only when they hold it with opposite
    // orientation, so the first is turned round if both hold it alike. The check is made here and
    // not while recording, because earlier merges may have changed the cells.
    if(cs.ro(m.first, m.shared) == cs.ro(m.second, m.shared))
      cs.reverseOrientation(m.first);
    // The merged cell gets an index of its own. A merge the complex refuses is reported, and the
    // remaining ones are still carried out.
    ccf::SplitStructG<CCIndex> ss(CCIndexFactory.getIndex(), m.shared, m.first, m.second);
    if(!cs.mergeCells(ss))
      std::cerr << "mergeFaces: Merge of cells failed" << std::endl;
  }
  // The selection served as a mark for line vertices and is cleared, so that it does not appear as
  // a choice of the user.
  MeshClearSelection(*this).run(cs, indexAttr, "All");
  return true;
}

Smooth3DCells::Smooth3DCells(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Tools/Smooth 3D Cells");
  setDesc("Smooth cell edges and interiors.");
  setIcon(QIcon(":/images/MarchCubes.png"));
  addParm("Stack", "Name of stack, empty for current", "");
  addParm("Cell Complex", "Name of cell complex to smooth", "");
  addParm("Edge Passes", "Number of passes on cell edges", "50");
  addParm("Interior Passes", "Number of passes on cell interiors", "5");
}

Smooth3DCells::~Smooth3DCells() = default;

bool Smooth3DCells::run()
{
  const auto [mesh, cc] = cellComplexOf(*this);
  const int edgePasses = parmInt("Edge Passes"), interiorPasses = parmInt("Interior Passes");
  mesh->updatePositions(cc);
  return run(mesh->ccStructure(cc), mesh->indexAttr(), edgePasses, interiorPasses);
}

bool Smooth3DCells::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int edgePasses,
                        int interiorPasses)
{
  selectCellEdgeVertices(*this, cs, indexAttr);
  // The lines along themselves, then the walls with the lines held where they are.
  SmoothMesh(*this).run(cs, indexAttr, edgePasses, true);
  // Inverts the selection of dimension 0, the vertices, so the second smoothing works on the ones
  // inside the walls. It starts from lines that have reached their final place, which is why the
  // two steps cannot be swapped.
  MeshInvertSelection(*this).run(cs, indexAttr, std::vector<int>{0});
  SmoothMesh(*this).run(cs, indexAttr, interiorPasses, false);
  MeshClearSelection(*this).run(cs, indexAttr, "All");
  return true;
}

namespace {

// Why the voxel faces of a store make no cell complex: where the first volume stays open and how
// many edges do, or the builder's reason when no edge is pinched.
QString openVolumesText(const Process& process, const Stack& stack, const Store& store)
{
  const QString failed = QString("%1::run The voxel faces make no cell complex").arg(process.name());
  const PinchedEdges pinched = findPinchedEdges(LabelVoxels{store.data().data(), Vector<3, int>(stack.size())});
  // Without a pinched edge the builder failed for another reason, and its own message is passed on
  // with the general text.
  if(pinched.edges == 0)
    return buildFailure(failed);
  const auto voxel = [](const Vector<3, int>& p) {
    return QString("(%1, %2, %3)").arg(p.x()).arg(p.y()).arg(p.z());
  };
  return QString("%1: the volume of label %2 is not closed at the edge between voxels %3 and %4, which meet there "
                 "without a voxel of their label between them (%5 such edges, in %6 labels). Repair the store "
                 "with Stack/Morphology/Fix Topology first")
    .arg(failed)
    .arg(store.cellLabels()[std::size_t(pinched.label)])
    .arg(voxel(pinched.a), voxel(pinched.b))
    .arg(pinched.edges)
    .arg(pinched.labels);
}

}

MeshFromLabels3d::MeshFromLabels3d(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Labels/Mesh From Labels");
  setDesc("Make a 3D mesh from a labeled stack by extracting the voxel faces.\n"
          "Be sure to fix the topology first with the process from Stack/Morphology");
  setIcon(QIcon(":/images/Hex.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for current", "");
  addParm("CC Name", "Cell complex name", "Cells");
}

MeshFromLabels3d::~MeshFromLabels3d() = default;

bool MeshFromLabels3d::run()
{
  const auto [stack, store] = labelStore(*this, "%1::run No current stack or bad stack name: %2",
                                         "%1::run No current store or bad store name: %2");
  Mesh* mesh = stackMeshOf(*this, *stack);
  const QString cc = parm("CC Name");
  if(cc.isEmpty())
    throw QString("%1::run No current cell complex").arg(name());
  OutputComplex out(*mesh, cc);
  if(!run(*stack, *store, out.cs(), mesh->indexAttr()))
    return false;
  out.keep();
  // The cells take the file's labels: later labels go above them.
  raiseLabelCounterPast(*mesh, mesh->ccStructure(cc));
  ccUpdateDrawParms(*mesh, "", cc, true);
  return true;
}

bool MeshFromLabels3d::run(Stack& stack, Store& store, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  if(!store.matchesStack())
    throw QString("%1::run The store holds fewer voxels than its stack").arg(name());
  const Vector<3, unsigned> size = stack.size();
  const std::size_t X = size.x(), Y = size.y(), Z = size.z();
  const Point step = stack.step();
  // Half a step is taken off the position of voxel (0, 0, 0), and corner() adds whole steps to
  // that. The corners of the faces thus lie halfway between voxel positions, with steps of 1 at
  // -0.5, 0.5, 1.5 and so on from the first voxel.
  const Point origin = stack.imageToWorld(Vector<3, int>(0, 0, 0)) - step / 2.0;
  const auto& data = store.data();
  // A cell takes the file's label where the store holds one (Store::cellLabels).
  const std::vector<int> cellLabel = store.cellLabels();
  progressStart("Extracting faces from voxels", int(Y * Z), true);
  MeshBuilder builder(indexAttr, 3, 1e-10);
  // Offsets of the four corners of each side (-x, +x, -y, +y, -z, +z), counter-clockwise seen
  // from outside the voxel.
  static const int sides[6][4][3] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
    {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
  auto corner = [&](std::size_t x, std::size_t y, std::size_t z, const int* o) {
    return Point(origin.x() + double(x + o[0]) * step.x(), origin.y() + double(y + o[1]) * step.y(),
                 origin.z() + double(z + o[2]) * step.z());
  };
  // Vertex numbers of the corner planes z and z + 1 (-1: none yet). A side between two labels is
  // one wall: the voxel before it (in x, y or z) makes the face, the voxel after it takes it as
  // its wall; upX, upY and upZ hold the faces of the +x, +y and +z sides waiting for that voxel.
  const std::size_t LX = X + 1, plane = LX * (Y + 1);
  // Two planes of corner numbers are enough, as a voxel touches only those below and above it.
  // They trade places by the parity of z, so the upper plane of one slice is the lower one of the
  // next without copying.
  std::vector<int> lattice[2] = {std::vector<int>(plane, -1), std::vector<int>(plane, -1)};
  std::vector<int> upY(X, -1), upZ(X * Y, -1);
  std::vector<unsigned> quad(4);
  for(std::size_t z = 0; z < Z; ++z) {
    // The upper plane still holds the numbers from two planes before and is emptied. At z = 4
    // plane 0 keeps the corners made with slice 3, and plane 1 is cleared for the corners at 5.
    std::fill(lattice[(z + 1) & 1].begin(), lattice[(z + 1) & 1].end(), -1);
    for(std::size_t y = 0; y < Y; ++y) {
      if(!progressAdvance(int(z * Y + y), 1000))
        userCancel();
      // Starts anew with every row, since the first voxel of a row has nothing before it; upY and
      // upZ have to last over a row and over a slice.
      int upX = -1;
      for(std::size_t x = 0; x < X; ++x) {
        const std::size_t at = x + X * (y + Y * z);
        const int label = data[at];
        if(label == 0)
          continue;
        // The voxel across each side, 0 at the stack's border.
        const int across[6] = {x == 0 ? 0 : data[at - 1],         x + 1 == X ? 0 : data[at + 1],
                               y == 0 ? 0 : data[at - X],         y + 1 == Y ? 0 : data[at + X],
                               z == 0 ? 0 : data[at - X * Y],     z + 1 == Z ? 0 : data[at + X * Y]};
        // The two sides of an axis share one slot. Going through the sides in order, the voxel
        // reads on its lower side the number left by the voxel before it, then overwrites the slot
        // on its upper side for the next one.
        int* waiting[6] = {&upX, &upX, &upY[x], &upY[x], &upZ[x + X * y], &upZ[x + X * y]};
        for(int s = 0; s < 6; ++s) {
          if(across[s] == label)
            continue;
          // A lower side towards another label already has its face, made by the voxel before, and
          // is added as this label's wall too. With 3 at x = 0 and 7 at x = 1, the first voxel
          // makes the face and the second takes it from upX. Towards background there is no such
          // face, and the voxel makes its own.
          if(s % 2 == 0 && across[s] != 0) {
            builder.addWall(*waiting[s], cellLabel[std::size_t(label)]);
            continue;
          }
          for(int c = 0; c < 4; ++c) {
            const int* o = sides[s][c];
            // The corner's height picks the plane by parity, and its x and y the place in it. The
            // first voxel that needs a corner creates it, so the faces around it share one vertex
            // number and no search by position is needed.
            int& v = lattice[(z + std::size_t(o[2])) & 1][x + std::size_t(o[0]) + LX * (y + std::size_t(o[1]))];
            if(v < 0)
              v = builder.addVertex(corner(x, y, z, o));
            quad[std::size_t(c)] = unsigned(v);
          }
          // The face can be added as new without a lookup, because the waiting slots make sure
          // that each side between two voxels is made once.
          const int f = builder.addFace(quad, cellLabel[std::size_t(label)], 0, MeshBuilder::Identity::New);
          // Only upper sides leave a number behind. Two neighbouring voxels of one label both skip
          // the side between them, and a voxel next to background makes its own face, so an old
          // number left in the slot is not read by mistake.
          if(s % 2 == 1)
            *waiting[s] = across[s] != 0 ? f : -1;
        }
      }
    }
  }
  progressStart("Creating cell complex", 0, true);
  if(!buildAside(builder, cs))
    return setErrorMessage(openVolumesText(*this, stack, store));
  setStatus(builtStatus(cs), true);
  return true;
}

CellMaker3DVolumesFrom2DLabels::CellMaker3DVolumesFrom2DLabels(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/From 2D Mesh/3D Volumes From 2D Labels");
  setDesc("Make 3D volumes by label from a 2D mesh, labeled areas must be closed surfaces");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Labeling", "Labeling name, empty for current", "");
}

CellMaker3DVolumesFrom2DLabels::~CellMaker3DVolumesFrom2DLabels() = default;

bool CellMaker3DVolumesFrom2DLabels::run()
{
  Mesh& mesh = cellMakerStackMesh(*this);
  const QString in = mesh.ccName();
  if(in.isEmpty() || !mesh.exists(in))
    throw QString("%1::run No current cell complex").arg(name());
  const QString out = in + " 3D";
  AttrMap<int, int>* map = mesh.labelMap(mesh.getLabeling(parm("Labeling"), false));
  const CCStructure& input = mesh.ccStructure(in);
  OutputComplex target(mesh, out);
  CCStructure& output = target.cs();
  // The builder makes volumes, so an output complex of dimension 2 or less is replaced by an empty
  // one of dimension 3 before the run.
  if(output.maxDimension() <= 2)
    output = CCStructure(3);
  if(!run(input, output, mesh.indexAttr(), map))
    return false;
  target.keep();
  ccUpdateDrawParms(mesh, in, out, true);
  return true;
}

bool CellMaker3DVolumesFrom2DLabels::run(const CCStructure& input, CCStructure& output,
                                         AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<int, int>*)
{
  MeshBuilder builder(indexAttr, 3, 1e-10);
  // Faces are added by the positions of their corners, so surfaces that do not share vertices in
  // the input are joined where they coincide. Two faces in the same place with different labels
  // can thus become one wall between two volumes.
  for(CCIndex f : activeFaces(input, indexAttr))
    builder.addFace(facePositions(input, indexAttr, f), indexAttr[f].label, 0);
  if(!buildAside(builder, output))
    return setErrorMessage(
      QString("%1::run The labelled faces make no closed volumes (see the reason on standard error)").arg(name()));
  setStatus(builtStatus(output), true);
  return true;
}

VolumeExtract::VolumeExtract(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Labels/Volume Extract");
  setDesc("Extract connected volumes from a segmented stack (without holes!).");
  setIcon(QIcon(":/images/MarchCubes.png"));
  addParm("Stack", "Name of stack, empty for current", "");
  addParm("Store", "Name of store, empty for current", "");
  addParm("CC Name", "Name of cell complex to create", "Segmentation");
  addParm("Step size", "Distance in microns between samples\n  0 for one sample per voxel", "2");
}

VolumeExtract::~VolumeExtract() = default;

bool VolumeExtract::run()
{
  const auto [stack, store] = labelStore(*this, "%1: No current stack or bad stack name: '%2'",
                                         "%1: No current store or bad store name: '%2'");
  if(!store->labels())
    throw QString("%1: Store '%2' does not hold labels").arg(name(), store->name());
  Mesh* mesh = stackMeshOf(*this, *stack);
  const QString cc = parm("CC Name");
  if(cc.isEmpty())
    throw QString("%1: Need a name for the output cell complex").arg(name());
  // A blank parameter means 0, one sample per voxel. The negated comparison below sends negative
  // steps and NaN the same way, so the sampling grid gets either 0 or a positive distance.
  double step = parm("Step size").trimmed().isEmpty() ? 0.0 : parmDouble("Step size");
  if(!(step >= 0))
    step = 0;
  CCStructure& cs = mesh->ccStructure(cc);
  if(!run(*store, cs, mesh->indexAttr(), step))
    return false;
  // The volumes take the store's labels: later labels go above them.
  raiseLabelCounterPast(*mesh, cs);
  mesh->drawParms(cc).setGroupVisible("Volumes", true);
  mesh->updateAll(cc, true);
  mesh->setCCName(cc);
  return true;
}

namespace {

// The walls between the labels of one store, tetrahedron by tetrahedron.
class LabelWalls {
public:
  LabelWalls(const Store& store, MeshBuilder& builder, double step) : _store(store), _builder(builder), _m(step)
  {
    // Without a step the grid has the spacing of the voxels and starts one voxel before the first.
    // Ten voxels on an axis give _count = 11 and nodes at voxels -1 to 11, so the labels are
    // framed by nodes outside the stack on all sides.
    const Stack& stack = *store.stack();
    const Vector<3, unsigned> size = stack.size();
    if(_m == 0) {
      _spacing = stack.step();
      const Point a = stack.imageToWorld(Vector<3, int>(-1, -1, -1));
      const Point b = stack.imageToWorld(Vector<3, unsigned>(size.x(), size.y(), size.z()));
      for(int c = 0; c < 3; ++c) {
        _start[c] = std::min(a[c], b[c]);
        _count[c] = size[c] + 1;
      }
    } else {
      const Point a = stack.imageToWorld(Vector<3, unsigned>(0, 0, 0));
      const Point b = stack.imageToWorld(Vector<3, unsigned>(size.x() - 1, size.y() - 1, size.z() - 1));
      _spacing = Point(_m, _m, _m);
      for(int c = 0; c < 3; ++c) {
        // The range of the voxels is covered by whole steps and the surplus shared between both
        // ends. From 0 to 10 with a step of 2, _count is (10 + 2) / 2 = 6 and the start (0 + 10 -
        // 12) / 2 = -1, so the sixth step ends at 11.
        const double lo = std::min(a[c], b[c]), hi = std::max(a[c], b[c]);
        _count[c] = unsigned(std::ceil((hi - lo + _m) / _m));
        _start[c] = (lo + hi - _count[c] * _m) / 2;
      }
    }
    // Nodes per row, two more than _count because the numbering runs from 0 to _count + 1. The x
    // index moves fastest in the layer arrays, and _nx is the distance from one row to the next.
    _nx = std::size_t(_count[0]) + 2;
    _layer = _nx * (std::size_t(_count[1]) + 2);
  }

  // The grid nodes run from 0 to _count + 1 on each axis; the cubes between them are cut into six
  // tetrahedra around the diagonal from the low to the high corner.
  void scan()
  {
    // The corners of the cube other than low and high, in a closed walk round the diagonal. Each
    // tetrahedron takes two consecutive ones, so the first is repeated at the end to serve the
    // sixth. As the cut is the same in every cube, neighbouring cubes agree on the diagonals of
    // their faces.
    static const int ring[7][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    static const int low[3] = {0, 0, 0}, high[3] = {1, 1, 1};
    for(int p = 0; p < 2; ++p) {
      _labels[p].resize(_layer);
      if(_m != 0)
        _edgeSlot[p].assign(_layer * 8, 0);
    }
    // The loop samples the upper layer of each round only, so the lowest one has to be there
    // before it starts.
    sampleLayer(0);
    for(unsigned k = 0; k <= _count[2]; ++k) {
      sampleLayer(k + 1);
      // Edge points whose low node lies in layer k + 1 are new; those of layer k stay.
      if(_m != 0) {
        // Places and points of a layer are cleared together: a place is a position in the list
        // plus one and would point at a wrong entry if only one of them were emptied.
        std::fill(_edgeSlot[(k + 1) & 1].begin(), _edgeSlot[(k + 1) & 1].end(), 0);
        _edgePoints[(k + 1) & 1].clear();
      }
      const int* below = _labels[k & 1].data();
      const int* above = _labels[(k + 1) & 1].data();
      for(unsigned i = 0; i <= _count[0]; ++i)
        for(unsigned j = 0; j <= _count[1]; ++j) {
          // A cube of one label holds no wall.
          const std::size_t at = i + _nx * j;
          const int l = below[at];
          // Most cubes lie inside one label, and eight comparisons spare them the six tetrahedra.
          // The result is the same, since tetrahedron() adds nothing for corners of a single
          // label.
          if(below[at + 1] == l && below[at + _nx] == l && below[at + _nx + 1] == l && above[at] == l &&
             above[at + 1] == l && above[at + _nx] == l && above[at + _nx + 1] == l)
            continue;
          for(int t = 0; t < 6; ++t) {
            const int* offsets[4] = {low, ring[t], ring[t + 1], high};
            for(int c = 0; c < 4; ++c) {
              _grid[c] = {i + unsigned(offsets[c][0]), j + unsigned(offsets[c][1]), k + unsigned(offsets[c][2])};
              _pos[c] = position(_grid[c]);
              _label[c] = (offsets[c][2] ? above : below)[at + std::size_t(offsets[c][0]) + _nx * std::size_t(offsets[c][1])];
            }
            tetrahedron();
          }
        }
    }
  }

private:
  using Grid = std::array<unsigned, 3>;

  Point position(const Grid& g) const
  {
    return Point(_start[0] + g[0] * _spacing[0], _start[1] + g[1] * _spacing[1], _start[2] + g[2] * _spacing[2]);
  }
  int labelAt(const Point& p) const { return getStackData(_store.stack(), &_store, p); }

  void sampleLayer(unsigned k)
  {
    // Layers alternate between two arrays by parity, so sampling layer k + 1 overwrites layer k -
    // 1, which is no longer needed, and leaves layer k in place.
    std::vector<int>& labels = _labels[k & 1];
    for(unsigned j = 0; j <= _count[1] + 1; ++j)
      for(unsigned i = 0; i <= _count[0] + 1; ++i)
        labels[i + _nx * j] = labelAt(position({i, j, k}));
  }

  // The point on the edge of corners p and q where their labels part.
  Point edge(int p, int q)
  {
    // With one node per voxel nothing lies between two samples to search for, so the wall is put
    // in the middle of the edge.
    if(_m == 0)
      return (_pos[p] + _pos[q]) / 2.0;
    // Corners of a tetrahedron lie on a chain of the grid: the high one is the low one plus 0 or
    // 1 on each axis.
    const Grid& lo = _grid[p] < _grid[q] ? _grid[p] : _grid[q];
    const Grid& hi = _grid[p] < _grid[q] ? _grid[q] : _grid[p];
    // Packs the direction of the edge into three bits, which together with the low node names it
    // uniquely. From (3, 2, 5) to (4, 2, 6) the bits for x and z are set and d is 5.
    const unsigned d = (hi[0] - lo[0]) | (hi[1] - lo[1]) << 1 | (hi[2] - lo[2]) << 2;
    // An edge belongs to several tetrahedra. The one that gets there first searches for the point
    // and stores it; the others take the same point without further lookups in the store.
    std::uint32_t& slot = _edgeSlot[lo[2] & 1][(lo[0] + _nx * lo[1]) * 8 + d];
    std::vector<Point>& points = _edgePoints[lo[2] & 1];
    if(slot != 0)
      return points[slot - 1];
    Point a = _pos[p], b = _pos[q], m = a;
    // Halves the edge five times, keeping p's label at one end and q's at the other. The last
    // midpoint is at most a 32nd of the edge from where the label changes, 0.0625 on an edge of
    // length 2. Meeting a third label ends the search at that sample.
    for(int n = 0; n < 5; ++n) {
      m = (a + b) / 2.0;
      const int v = labelAt(m);
      if(v == _label[p])
        a = m;
      else if(v == _label[q])
        b = m;
      else
        break;
    }
    points.push_back(m);
    slot = std::uint32_t(points.size());
    return m;
  }
  Point face(int p, int q, int r)
  {
    // The point where three labels meet on a face of the tetrahedron: the centre of the face on
    // the voxel grid, otherwise the mean of the three edge points, so that it follows the refined
    // walls.
    if(_m == 0)
      return (_pos[p] + _pos[q] + _pos[r]) * 0.333333333333;
    return (edge(p, r) + edge(q, r) + edge(p, q)) * 0.333333333333;
  }

  // Hands the triangle to the builder as a wall of the label on corner u's side (with even
  // parity), so that it turns outward from that label. Every wall triangle is new: those of a
  // tetrahedron run through its inside.
  void wall(const Point& p1, const Point& p2, const Point& p3, int u, int w)
  {
    int l1 = _label[u], l2 = _label[w];
    if(_odd)
      std::swap(l1, l2);
    // A face needs a real label as its owner. If the first side is background, the corners are
    // reversed and the triangle goes to the other label with 0 as its neighbour. At least one of
    // the two is not 0, because walls are made only between different labels.
    if(l1 != 0)
      add(p1, p2, p3, l1, l2);
    else
      add(p3, p2, p1, l2, 0);
  }
  void add(const Point& p1, const Point& p2, const Point& p3, int label, int neighbour)
  {
    // The corners go in by position, so triangles from neighbouring tetrahedra meet in the same
    // vertex numbers even though the triangles themselves are not searched for.
    std::vector<unsigned> corners = {unsigned(_builder.addVertex(p1)), unsigned(_builder.addVertex(p2)),
                                     unsigned(_builder.addVertex(p3))};
    _builder.addFace(std::move(corners), label, neighbour, MeshBuilder::Identity::New);
  }

  void tetrahedron()
  {
    // The corners by label: groups in the order of their labels, then stably by size.
    std::array<std::array<int, 4>, 4> groups;
    std::array<int, 4> sizes{};
    std::array<int, 4> labels{};
    int n = 0;
    // Collects the four corners by label, in the order in which the labels turn up. Four corners
    // have at most four labels, so the fixed arrays are large enough.
    for(int c = 0; c < 4; ++c) {
      int g = 0;
      while(g < n && labels[std::size_t(g)] != _label[c])
        ++g;
      if(g == n) {
        labels[std::size_t(n)] = _label[c];
        ++n;
      }
      groups[std::size_t(g)][std::size_t(sizes[std::size_t(g)]++)] = c;
    }
    if(n == 1)
      return;
    // Smaller groups first, then lower labels (labels differ).
    std::array<int, 4> order{{0, 1, 2, 3}};
    const auto before = [&](int x, int y) {
      return sizes[std::size_t(x)] != sizes[std::size_t(y)] ? sizes[std::size_t(x)] < sizes[std::size_t(y)]
                                                            : labels[std::size_t(x)] < labels[std::size_t(y)];
    };
    // Insertion sort of the group numbers; order says which group comes first and the groups
    // themselves stay in place. It is what lets the cases below rely on group 0 being the single
    // corner when one faces three.
    for(int x = 1; x < n; ++x)
      for(int y = x; y > 0 && before(order[std::size_t(y)], order[std::size_t(y - 1)]); --y)
        std::swap(order[std::size_t(y)], order[std::size_t(y - 1)]);
    const auto group = [&](int g, int k) { return groups[std::size_t(order[std::size_t(g)])][std::size_t(k)]; };
    const auto groupSize = [&](int g) { return sizes[std::size_t(order[std::size_t(g)])]; };
    int q[4], m = 0;
    for(int g = 0; g < n; ++g)
      for(int k = 0; k < groupSize(g); ++k)
        q[m++] = group(g, k);
    // Counts the pairs that are out of order in the new sequence of corners. An odd count means
    // that sorting has mirrored the tetrahedron, so wall() must swap the sides to keep triangles
    // turned outward: 1, 0, 2, 3 has one such pair and is odd.
    int swaps = 0;
    for(int x = 0; x < 4; ++x)
      for(int y = x + 1; y < 4; ++y)
        swaps += q[x] > q[y];
    _odd = swaps % 2 == 1;

    if(n == 2 && groupSize(0) == 1) {
      const int a = group(0, 0);
      const int b0 = group(1, 0), b1 = group(1, 1), b2 = group(1, 2);
      // One corner against three: a single triangle through the three edges that leave the lone
      // corner cuts it off.
      wall(edge(a, b0), edge(a, b1), edge(a, b2), a, b0);
    } else if(n == 2) {
      const int a0 = group(0, 0), a1 = group(0, 1), b0 = group(1, 0), b1 = group(1, 1);
      // Two against two: the wall is a quadrilateral through four edges, split into two triangles
      // along the diagonal from the point on a0 and b0 to the one on a1 and b1.
      wall(edge(a0, b0), edge(a0, b1), edge(a1, b1), a0, b0);
      wall(edge(a1, b1), edge(a1, b0), edge(a0, b0), a0, b0);
    } else {
      // Three or four labels meet at an inner point t, and the walls are triangles that fan out
      // from it. With three labels the sorting puts the two single corners in a and b and the pair
      // in c and s, so no wall runs between c and s.
      const bool four = n == 4;
      const int a = group(0, 0), b = group(1, 0);
      const int c = group(2, 0), s = four ? group(3, 0) : group(2, 1);
      Point t;
      // The weights for three labels give the middle between the centres of the faces a, b, c and
      // a, b, s, in which a and b count twice and c and s once, divided by 6. With a step the same
      // middle is taken from the refined face points.
      if(_m == 0)
        t = four ? (_pos[a] + _pos[b] + _pos[c] + _pos[s]) * 0.25
                 : (2.0 * _pos[a] + 2.0 * _pos[b] + _pos[c] + _pos[s]) * 0.1666666667;
      else
        t = four ? (face(a, b, s) + face(a, b, c) + face(a, c, s) + face(b, c, s)) * 0.25
                 : (face(a, b, s) + face(a, b, c)) * 0.5;
      // These six triangles are common to both cases. The first two form the wall between a and b,
      // the others begin those of a and b against c and s. The branches below complete them, to
      // eight triangles for three labels and twelve for four.
      wall(t, edge(a, b), face(a, b, c), a, b);
      wall(t, face(a, b, s), edge(a, b), a, b);
      wall(t, face(a, b, c), edge(a, c), a, c);
      wall(t, edge(a, s), face(a, b, s), a, s);
      wall(t, edge(b, c), face(a, b, c), b, c);
      wall(t, face(a, b, s), edge(b, s), b, s);
      if(!four) {
        wall(t, edge(a, c), edge(a, s), a, c);
        wall(t, edge(b, s), edge(b, c), b, c);
      } else {
        wall(t, edge(a, c), face(a, c, s), a, c);
        wall(t, face(b, c, s), edge(b, c), b, c);
        wall(t, face(a, c, s), edge(a, s), a, s);
        wall(t, edge(b, s), face(b, c, s), b, s);
        wall(t, edge(c, s), face(a, c, s), c, s);
        wall(t, face(b, c, s), edge(c, s), c, s);
      }
    }
  }

  const Store& _store;
  MeshBuilder& _builder;
  // Distance between samples, or 0 for one node per voxel. Zero also switches off the search along
  // edges and with it the stored edge points.
  double _m;
  Point _start, _spacing;
  std::array<unsigned, 3> _count{{0, 0, 0}};
  std::size_t _nx = 0, _layer = 0;
  // The labels of two node layers, and the edge points whose low node lies in them: per node and
  // direction (x 1, y 2, z 4) the point's place in the list plus one, 0 for none yet.
  std::vector<int> _labels[2];
  std::vector<std::uint32_t> _edgeSlot[2];
  std::vector<Point> _edgePoints[2];
  // The tetrahedron in hand: place in the grid, position and label of its four corners. scan()
  // fills them in before calling tetrahedron(), and edge(), face() and wall() take corner numbers
  // from 0 to 3 that refer to them.
  std::array<Grid, 4> _grid;
  std::array<Point, 4> _pos;
  std::array<int, 4> _label{{0, 0, 0, 0}};
  // Set by tetrahedron() once its corners are sorted and read by wall(), so it must be up to date
  // before the first wall of a tetrahedron.
  bool _odd = false;
};

} // namespace

bool VolumeExtract::run(const Store& store, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double step)
{
  // Both conditions are needed before the sampling grid is laid out, because LabelWalls takes size
  // and spacing from the store's stack without asking whether there is one.
  if(!store.stack() || !store.matchesStack())
    throw QString("%1: The store holds fewer voxels than its stack").arg(name());
  MeshBuilder builder(indexAttr, 3, 1e-10);
  // The scan runs to its end on a temporary object, so the layer buffers are freed before the
  // complex is built from the walls now held by the builder.
  LabelWalls(store, builder, step).scan();
  if(!buildAside(builder, cs))
    return setErrorMessage(QString("%1: The label walls make no cell complex").arg(name()));
  return true;
}

// Registered in the menu's order.
VLT_REGISTER_PROCESS(MarchingCubesSphere);
VLT_REGISTER_PROCESS(MarchingCubesMesh);
VLT_REGISTER_PROCESS(MarchingCubes3D);
VLT_REGISTER_PROCESS(SphereFromTetra);
VLT_REGISTER_PROCESS(IcoSphere);
VLT_REGISTER_PROCESS(PlatonicSolid);
VLT_REGISTER_PROCESS(TetrahedraCubes);
VLT_REGISTER_PROCESS(CellMakerExtrudeFaces);
VLT_REGISTER_PROCESS(Voronoi3D);
VLT_REGISTER_PROCESS(VoronoiFromPointCloud3D);
VLT_REGISTER_PROCESS(Separate3DCells);
VLT_REGISTER_PROCESS(Combine3DCells);
VLT_REGISTER_PROCESS(CreateSurfaceMesh);
VLT_REGISTER_PROCESS(ScaleMeshWithFunctions);
VLT_REGISTER_PROCESS(Reduce3DCellEdges);
VLT_REGISTER_PROCESS(Smooth3DCells);
VLT_REGISTER_PROCESS(MeshFromLabels3d);
VLT_REGISTER_PROCESS(CellMaker3DVolumesFrom2DLabels);
VLT_REGISTER_PROCESS(VolumeExtract);

}
