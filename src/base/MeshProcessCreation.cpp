/*
 * Builds new cell complexes from existing data: a layer of volumes from a surface, a triangle
 * surface from a voxel store, and a triangle grid from the cutting surface. The processes assemble
 * the result in a local complex and move it into its destination once it has been built, then set
 * what is drawn and make it the current complex. Both extrusions share extrude() and differ in the
 * function that places the bottom vertices. The marching cubes process hands itself to the
 * polygonizer, which calls back eval(), so its threshold, stack and store must be in the members
 * before the march. ExtrudeTrianglesParallel likewise needs initialize() before run(). Failures
 * leave as a thrown QString or as false.
 */
#include "MeshProcessCreation.hpp"

#include "StackProcessFrame.hpp"

#include "algo/DrawSetup.h"
#include "algo/FaceAttr.h"
#include "algo/Polygonizer.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "core/RunOnGuiThread.h"
#include "data/CCDrawParms.h"
#include "data/CuttingSurface.h"
#include "data/Mesh.h"
#include "data/OutputComplex.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QIcon>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <unordered_map>
#include <utility>

namespace vlt {

using Point3d = Vector<3, double>;

int getStackData(const Stack* stack, const Store* store, const Point3d& position)
{
  if(!stack || !store)
    return 0;
  const Vector<3, unsigned>& size = stack->size();
  const Point3d& step = stack->step();
  const Point3d& origin = stack->origin();
  // Rounding can put a position computed onto a voxel centre a hair below it.
  constexpr double snap = 1e-9;
  // 64 bits because the product of the three sizes can pass 32 bits: 2048 voxels on each axis
  // already make about 8.6e9.
  std::uint64_t index[3];
  for(int a = 0; a < 3; ++a) {
    // Voxel i has its centre at origin + (i + 0.5) * step, so subtracting 0.5 turns a centre into
    // its whole index. With origin 0, step 2 and size 3, position 5 gives f = 2 and reads voxel 2;
    // 6.9 gives 2.95 and still reads voxel 2; 7 gives 3 and is outside.
    const double f = (position[a] - origin[a]) / step[a] - 0.5 + snap;
    // Below the first centre (and NaN) is outside; so is everything from one voxel past the last.
    if(!(f >= 0) || f >= double(size[a]))
      return 0;
    // The cast cuts off the fraction, which equals rounding down because f is known here to be at
    // least 0.
    index[a] = std::uint64_t(f);
  }
  // x runs fastest, then y, then z, the same layout the voxel scan in the marching cubes run()
  // walks.
  const std::uint64_t offset = (index[2] * size[1] + index[1]) * size[0] + index[0];
  // The index was checked against the stack's size, not the store's, so a store with fewer voxels
  // than the stack needs this second bound.
  return offset < store->size() ? int(store->data()[std::size_t(offset)]) : 0;
}

namespace {

QString noMesh(const QString& process) { return QString("%1::run No current mesh").arg(process); }

QString sameComplex(const QString& process)
{
  return QString("%1::run Output cell complex must differ from the input").arg(process);
}

// Builds the layer of volumes under the faces of `in` into `out`. Everything is made in a new
// complex first, so a failure leaves `out` as it was.
void extrude(const QString& process, const CCStructure& in, CCStructure& out, AttrMap<CCIndex, CCIndexData>& ia,
             const std::function<Point3d(const CCIndexData&)>& bottom)
{
  // Checked before anything is numbered or written to ia.
  if(&in == &out)
    throw sameComplex(process);
  CCStructure layer(3);
  // Cells go in by rising dimension, because a boundary names cells that must already be in the
  // layer: vertices, then edges, then faces, then the volume.
  auto add = [&](CCIndex c, const ccf::OrientedSet& boundary) {
    if(!layer.addCell(c, boundary))
      throw QString("%1::run Could not build the extruded complex").arg(process);
  };
  // top, bot and vertical are keyed by input vertex; topEdge, botEdge and side by input edge. The
  // at() calls below throw for an input cell that an earlier loop did not enter.
  std::unordered_map<CCIndex, CCIndex> top, bot, vertical, topEdge, botEdge, side;
  for(CCIndex v : in.cellsOfDimension(0)) {
    // Held by value, so adding the records of the new cells to ia cannot affect it.
    const CCIndexData record = ia[v];
    const CCIndex vt = CCIndexFactory.getIndex();
    ia[vt] = record;
    add(vt, {});
    const CCIndex vb = CCIndexFactory.getIndex();
    CCIndexData moved = record;
    moved.pos = bottom(record);
    ia[vb] = moved;
    add(vb, {});
    const CCIndex ve = CCIndexFactory.getIndex();
    // Oriented from bottom to top or the reverse, the sign is a convention the side faces below
    // depend on: the top copy is positive, the bottom copy negative.
    add(ve, {+vt, -vb});
    top[v] = vt;
    bot[v] = vb;
    vertical[v] = ve;
  }
  for(CCIndex e : in.cellsOfDimension(1)) {
    const std::pair<CCIndex, CCIndex> ab = in.edgeBounds(e);
    const CCIndex et = CCIndexFactory.getIndex();
    add(et, {+top.at(ab.first), -top.at(ab.second)});
    const CCIndex eb = CCIndexFactory.getIndex();
    // The bottom edge is reversed against the top one. A face built from bottom edges with the
    // same signs as its top copy therefore faces the other way, which lets both enter the volume
    // with a plus sign.
    add(eb, {+bot.at(ab.second), -bot.at(ab.first)});
    topEdge[e] = et;
    botEdge[e] = eb;
  }
  for(CCIndex f : in.cellsOfDimension(2)) {
    const CCIndexData record = ia[f];
    const CCIndex volume = CCIndexFactory.getIndex();
    const CCIndex faceTop = CCIndexFactory.getIndex();
    const CCIndex faceBot = CCIndexFactory.getIndex();
    ccf::OrientedSet boundaryTop, boundaryBot, boundaryVolume;
    for(CCIndex e : in.bounds(f)) {
      const ccf::RO o = in.ro(f, e);
      boundaryTop.insert({topEdge.at(e), o});
      boundaryBot.insert({botEdge.at(e), o});
      const auto made = side.find(e);
      // The first face to reach an edge makes its side face, oriented outward for that face's
      // volume. The neighbour finds it here and takes it negated, as one wall seen from the other
      // side. This relies on the two faces running along their shared edge in opposite directions.
      if(made != side.end()) {
        boundaryVolume.insert(-made->second);
        continue;
      }
      const std::pair<CCIndex, CCIndex> ab = in.edgeBounds(e);
      const CCIndex s = CCIndexFactory.getIndex();
      // A side face shared by two volumes keeps the record of the input face that was met first.
      ia[s] = record;
      // The signs make the outline close. For o = + and an edge from a to b, the vertex terms are
      // -top(a) +top(b) from the top edge, -bot(b) +bot(a) from the bottom edge, +top(a) -bot(a)
      // from the vertical at a and -top(b) +bot(b) from the one at b, which sum to nothing. The -o
      // on the top and bottom edges also cancels their o in faceTop and faceBot, so the volume's
      // boundary closes too.
      add(s, {{topEdge.at(e), -o}, {botEdge.at(e), -o}, {vertical.at(ab.first), o}, {vertical.at(ab.second), -o}});
      side[e] = s;
      boundaryVolume.insert(+s);
    }
    ia[faceTop] = record;
    add(faceTop, boundaryTop);
    ia[faceBot] = record;
    add(faceBot, boundaryBot);
    boundaryVolume.insert(+faceTop);
    boundaryVolume.insert(+faceBot);
    add(volume, boundaryVolume);
    ia[volume].label = record.label;
  }
  // The only write to out; its earlier content is dropped here.
  out = std::move(layer);
  std::cerr << "Extruded mesh has " << out.cellCount(0) << " vertices, " << out.cellCount(1) << " edges, "
            << out.cellCount(2) << " faces and " << out.cellCount(3) << " volumes" << std::endl;
}

// New indices for the vertices, drawn in their order (so the same whatever the thread count), and
// their positions in the index attribute.
std::vector<CCIndex> newVertices(const std::vector<Point3d>& positions, AttrMap<CCIndex, CCIndexData>& ia)
{
  std::vector<CCIndex> indices(positions.size(), CCIndex::UNDEF);
  // Drawn in a serial loop so that the numbering follows the order of positions; only the position
  // writes below are shared among threads.
  for(CCIndex& c : indices)
    c = CCIndexFactory.getIndex();
#pragma omp parallel for schedule(static) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t k = 0; k < std::ptrdiff_t(positions.size()); ++k)
    ia[indices[std::size_t(k)]].pos = positions[std::size_t(k)];
  return indices;
}

}

ExtrudeFaces::ExtrudeFaces(const Process& parent) : Process(parent)
{
  setName("Mesh/Creation/Extrude Faces");
  setDesc("Extrude the faces of cell complex to make 3D volumes");
  setIcon(QIcon(":/images/CCDiffusion.png"));
  // Left empty, run() appends " Extruded" to the current name: "Leaf" gives "Leaf Extruded".
  addParm("Complex Name Out", "Name of output cell complex to create", "");
  addParm("Distance", "Distance to extrude", "1.0");
}

ExtrudeFaces::~ExtrudeFaces() = default;

bool ExtrudeFaces::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw noMesh(name());
  const QString ccName = mesh->ccName();
  if(ccName.isEmpty() || !mesh->exists(ccName))
    throw QString("No current cell complex");
  CCStructure& cs = mesh->ccStructure(ccName);
  if(cs.cellCount(2) == 0)
    throw QString("Cell complex must have faces");
  QString outName = parm("Complex Name Out");
  if(outName.isEmpty())
    outName = ccName + " Extruded";
  // Must precede the OutputComplex, which would otherwise be set up on the input complex itself.
  if(outName == ccName)
    throw sameComplex(name());
  const double distance = parmDouble("Distance");
  // An output the run made, and the index records of the cells it numbered, go again when the
  // extrusion fails.
  OutputComplex out(*mesh, outName);
  if(!run(cs, out.cs(), mesh->indexAttr(), distance))
    return false;
  // Only after the extrusion has succeeded; leaving before this point lets the OutputComplex undo
  // its work.
  out.keep();
  CCDrawParms& draw = mesh->drawParms(outName);
  draw.setGroupVisible("Faces", false);
  draw.setGroupVisible("Volumes", true);
  dropValuelessChoices(*mesh, outName);
  mesh->updateAll(outName, true);
  mesh->setCCName(outName);
  return true;
}

bool ExtrudeFaces::run(const CCStructure& in, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr,
                       double distance)
{
  // Each vertex moves along its own normal, scaled to length 1 first: with normal (0, 0, 2) and
  // distance 1.5, a vertex at z = 5 gets its copy at z = 3.5. A negative distance puts the copy on
  // the side the normal points to.
  extrude(name(), in, out, indexAttr,
          [distance](const CCIndexData& v) { return v.pos - distance * v.nrml.normalized(); });
  return true;
}

ExtrudeTrianglesParallel::ExtrudeTrianglesParallel(const Process& parent) : Process(parent)
{
  setName("Mesh/Creation/Extrude Triangles Parallel");
  setDesc("Extrude the faces of cell complex to make 3D volumes where the top and bottom layer triangles are "
          "parallel.\nThe top layer is copied and translated along the normal of the selected vertex to create the "
          "bottom layer. Then a scaling factor is applied using the selected vertex as origin.\nRequires a selected "
          "vertex which represents the center of the mesh.");
  setIcon(QIcon(":/images/CCDiffusion.png"));
  addParm("Complex Name", "Name of cell complex to create; will be replaced if it already exists!", "");
  addParm("Complex Name Out", "Name of output cell complex to create", "");
  addParm("Distance", "Distance to extrude", "1.0");
  addParm("Scaling", "Scaling of bottom layer", "1.0");
}

ExtrudeTrianglesParallel::~ExtrudeTrianglesParallel() = default;

bool ExtrudeTrianglesParallel::initialize(QWidget*)
{
  _mesh = currentMesh();
  // Cleared first, so that after a failed check below run() refuses to start instead of using the
  // complex of an earlier call.
  _cs = nullptr;
  if(!_mesh)
    throw noMesh(name());
  _ccName = parm("Complex Name");
  if(_ccName.isEmpty())
    _ccName = _mesh->ccName();
  if(_ccName.isEmpty())
    throw QString("No current cell complex");
  _outName = parm("Complex Name Out");
  // Joined without a space, unlike in ExtrudeFaces: "Leaf" gives "LeafExtruded".
  if(_outName.isEmpty())
    _outName = _ccName + "Extruded";
  if(_outName == _ccName)
    throw sameComplex(name());
  if(!_mesh->exists(_ccName))
    throw QString("%1::run No cell complex: %2").arg(name(), _ccName);
  CCStructure& cs = _mesh->ccStructure(_ccName);
  if(cs.cellCount(2) == 0)
    throw QString("Cell complex must have faces");
  // Set once the names and the face count have passed their checks; run() takes a non-null _cs as
  // the sign that they did.
  _cs = &cs;
  _distance = parmDouble("Distance");
  _scaling = parmDouble("Scaling");
  return true;
}

bool ExtrudeTrianglesParallel::run()
{
  if(!_mesh || !_cs)
    throw noMesh(name());
  AttrMap<CCIndex, CCIndexData>& ia = _mesh->indexAttr();
  // The last selected vertex in list order is the centre; without one the centre is the origin.
  Point3d centre, normal;
  // With no vertex selected the normal stays zero as well, so the distance has no effect and the
  // bottom layer is just the top scaled about the origin.
  for(CCIndex v : _cs->cellsOfDimension(0)) {
    const CCIndexData& record = ia[v];
    if(record.selected) {
      centre = record.pos;
      normal = record.nrml.normalized();
    }
  }
  const double d = _distance, s = _scaling;
  OutputComplex out(*_mesh, _outName);
  extrude(name(), *_cs, out.cs(), ia,
          [&](const CCIndexData& v) { return centre + s * ((v.pos - d * normal) - centre); });
  out.keep();
  _mesh->drawParms(_ccName).setAllGroupsVisible(false);
  _mesh->drawParms(_outName).setAllGroupsVisible(true);
  dropValuelessChoices(*_mesh, _outName);
  _mesh->updateAll(_outName, true);
  _mesh->setCCName(_outName);
  return true;
}

MarchingCubesSurface::MarchingCubesSurface(const Process& parent) : Process(parent)
{
  setName("Mesh/Creation/Marching Cubes Surface");
  setDesc("Extract surface mesh with marching cubes. A threshold to 0 will interpret the image as binary.");
  setIcon(QIcon(":/images/MarchCubes.png"));
  addParm("Cube Size", "Size for the marching cubes in microns.", "5.0");
  addParm("Threshold", "Minimal signal used for surface extraction.", "5000");
}

MarchingCubesSurface::~MarchingCubesSurface() = default;

bool MarchingCubesSurface::run()
{
  Stack* stack = currentStack();
  if(!stack)
    throw QString("%1::run No current stack").arg(name());
  const Store* store = stack->currentStore();
  if(!store || store->size() == 0)
    throw QString("%1::run No current store").arg(name());
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw noMesh(name());
  const int threshold = parmVoxelLevel<int>(*this, *store, "Threshold", ThresholdTest::Reaches, AboveValues::Refused);
  const double cubeSize = parmDouble("Cube Size");
  // The name is fixed, so a new run replaces the earlier "Surface", including one made by
  // CuttingSurfMesh.
  const bool ok = run(*mesh, *store, "Surface", cubeSize, threshold);
  mesh->drawParms("Surface").setGroupVisible("Faces", true);
  dropValuelessChoices(*mesh, "Surface");
  mesh->updateAll("Surface", true);
  mesh->setCCName("Surface");
  return ok;
}

bool MarchingCubesSurface::run(Mesh& mesh, const Store& store, const QString& ccName, double cubeSize, int threshold)
{
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if(!(cubeSize > 0) || !std::isfinite(cubeSize))
    throw QString("%1::run Cube size must be > 0").arg(name());
  const Stack* stack = store.stack();
  // The scan below walks the store's data by the stack's size without checking bounds, so the two
  // must agree.
  if(!stack || !store.matchesStack())
    throw QString("%1::run No current store").arg(name());
  // At least 1, because getStackData() reads 0 outside the stack: a threshold of 0 would make all
  // of space count as inside. A threshold of 0 thus means that every nonzero voxel is inside.
  _threshold = std::max(threshold, 1);
  progressStart(QString("Marching Cubes Surface on Stack %1").arg(mesh.name()), 0);
  // eval() receives only a position, so it finds its stack and store through these members; they
  // have to be set before march().
  _stack = stack;
  _store = &store;
  const Vector<3, unsigned> size = stack->size();
  progressStart(QString("Finding object bounds-%1").arg(mesh.name()), int(size[2]));

  // The box of the voxels at or above the threshold, its high corner one past the last of them.
  const unsigned none = std::numeric_limits<unsigned>::max();
  // lowIndex starts at the largest value and highIndex at 0, so the first voxel that passes
  // replaces both.
  Vector<3, unsigned> lowIndex(none, none, none), highIndex;
  std::size_t count = 0;
  const ushort* data = store.data().data();
  for(unsigned z = 0; z < size[2]; ++z) {
    if(!progressAdvance(int(z), 1000))
      userCancel();
    for(unsigned y = 0; y < size[1]; ++y) {
      // Widened before multiplying, so the row offset of a large stack is not computed in 32 bits.
      const ushort* row = data + (std::size_t(z) * size[1] + y) * size[0];
      for(unsigned x = 0; x < size[0]; ++x) {
        if(int(row[x]) < _threshold)
          continue;
        ++count;
        const unsigned at[3] = {x, y, z};
        for(int a = 0; a < 3; ++a) {
          lowIndex[a] = std::min(lowIndex[a], at[a]);
          highIndex[a] = std::max(highIndex[a], at[a] + 1);
        }
      }
    }
  }
  // Leaves before the mesh is touched; without a voxel the box limits would still hold their start
  // values.
  if(count == 0)
    throw thresholdMissedText(*this, store, _threshold, ThresholdTest::Reaches);
  Point3d box[2];
  for(int a = 0; a < 3; ++a) {
    // Both corners lie on voxel centres. With origin 0, step 0.5 and passing voxels 4 to 9 on an
    // axis, the indices are 4 and 10 and the box runs from 2.25 to 5.25. The high end reads voxel
    // 10, which is below the threshold or outside the stack, so the object ends within the box on
    // that side.
    box[0][a] = stack->origin()[a] + (double(lowIndex[a]) + 0.5) * stack->step()[a];
    box[1][a] = stack->origin()[a] + (double(highIndex[a]) + 0.5) * stack->step()[a];
  }

  std::vector<Point3d> vertices;
  std::vector<std::vector<unsigned>> triangles;
  // Takes this process as the function to sample; march() calls eval() for its positions and fills
  // vertices and triangles.
  Polygonizer polygonizer(*this, cubeSize, stack->step(), vertices, triangles);
  std::cerr << "Computing segmentation for threshold " << _threshold << " with bBox of: " << box[0][0] << " "
            << box[0][1] << " " << box[0][2] << " - " << box[1][0] << " " << box[1][1] << " " << box[1][2]
            << " cube size:" << cubeSize << " pixel count:" << count << std::endl;
  triangles.clear();
  polygonizer.march(box);

  AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  // Entry k belongs to vertices[k], which is what the corner numbers in triangles refer to, so the
  // order must be kept.
  const std::vector<CCIndex> indices = newVertices(vertices, ia);
  CCStructure surface{TriMeshStructure()};
  if(!ccFromTriangles(surface, indices, triangles))
    throw QString("%1::run Could not build the surface").arg(name());
  // Fetched only after the build succeeded, so a failed build does not replace an existing complex
  // of this name.
  CCStructure& cs = mesh.ccStructure(ccName);
  cs = std::move(surface);

  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>("Signal");
  // Every vertex holds 0.5, so does every face (the mean of its vertices).
  for(const std::vector<CCIndex>* cells : {&cs.cellsOfDimension(0), &cs.cellsOfDimension(2)}) {
    const std::vector<CCIndex>& c = *cells;
#pragma omp parallel for schedule(static) num_threads(vltOmpNumThreads)
    for(std::ptrdiff_t k = 0; k < std::ptrdiff_t(c.size()); ++k)
      signal[c[std::size_t(k)]] = 0.5;
  }

  mesh.setCCName(ccName);
  mesh.setSignalBounds(Vector<2, double>(0, 1), mesh.signal());
  setStatus(QString("Triangles extracted:%1, vertices:%2").arg(triangles.size()).arg(vertices.size()));
  return true;
}

bool MarchingCubesSurface::eval(Point3d p)
{
  // The march can be long and has no loop here to poll in, so a cancel is picked up from within
  // the sampling.
  if(!evalCheckProgress())
    userCancel();
  return getStackData(_stack, _store, p) >= _threshold;
}

CuttingSurfMesh::CuttingSurfMesh(const Process& parent) : Process(parent)
{
  setName("Mesh/Creation/Mesh Cutting Surface");
  setDesc("Make mesh from cutting surface");
  setIcon(QIcon(":/images/MakePlane.png"));
}

CuttingSurfMesh::~CuttingSurfMesh() = default;

bool CuttingSurfMesh::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("No current mesh");
  CuttingSurface* surface = cuttingSurface();
  if(!surface)
    throw QString("No active cutting surface");
  if(!run(*mesh, *surface, "Surface"))
    return false;
  mesh->drawParms("Surface").setGroupVisible("Faces", true);
  dropValuelessChoices(*mesh, "Surface");
  mesh->updateAll("Surface", true);
  mesh->setCCName("Surface");
  // The viewer draws the cutting surface from these flags.
  runOnGuiThread([surface] {
    // changed is raised only when the surface was being drawn; one already hidden is left as it
    // is.
    if(surface->drawCut) {
      surface->drawCut = false;
      surface->changed = true;
    }
  });
  return true;
}

bool CuttingSurfMesh::run(Mesh& mesh, CuttingSurface& surface, const QString& ccName)
{
  Stack* stack = getStack(mesh.name(), CurrentStack);
  if(!stack)
    throw QString("%1::run No current stack").arg(name());
  std::vector<Point3d> points;
  int rows = 0, cols = 0;
  surface.getSurfPoints(stack->frame(), points, rows, cols);
  // The triangles below index the points as rows * cols entries, row after row, so the count must
  // match exactly. A single row or column has no cells to split.
  if(points.empty() || rows <= 1 || cols <= 1 || points.size() != std::size_t(rows) * std::size_t(cols))
    return setErrorMessage(QString("%1::run Cutting surface gives no grid").arg(name()));

  const std::size_t cells = std::size_t(rows - 1) * std::size_t(cols - 1);
  std::vector<std::vector<unsigned>> triangles(2 * cells);
  for(int r = 0; r + 1 < rows; ++r)
    for(int c = 0; c + 1 < cols; ++c) {
      // Point (r, c) is entry r * cols + c. With 3 rows and 4 columns, cell (1, 2) has k = 6 and w
      // = 4 and gives the triangles 6, 11, 7 and 6, 10, 11, stored at 5 and 6 + 5 = 11. Both run
      // the same way round and cross the diagonal 6-11 in opposite directions, which keeps the
      // surface consistently oriented.
      const unsigned k = unsigned(r * cols + c), w = unsigned(cols);
      const std::size_t cell = std::size_t(r) * std::size_t(cols - 1) + std::size_t(c);
      triangles[cell] = {k, k + w + 1, k + 1};
      triangles[cells + cell] = {k, k + w, k + w + 1};
    }
  AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  std::vector<CCIndex> indices(points.size());
  for(CCIndex& c : indices)
    c = CCIndexFactory.getIndex();
  CCStructure grid{TriMeshStructure()};
  // Comes before the positions and the signal are written, so a failed build leaves those
  // attributes alone.
  if(!ccFromTriangles(grid, indices, triangles))
    throw QString("%1::run Could not build the mesh").arg(name());

  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>("Signal");
  for(std::size_t k = 0; k < points.size(); ++k) {
    ia[indices[k]].pos = points[k];
    signal[indices[k]] = 1.0;
  }
  CCStructure& cs = mesh.ccStructure(ccName);
  cs = std::move(grid);
  // Needs the grid already moved into cs, whose faces it goes through, and the vertex signal
  // already set. With 1.0 at every vertex each face gets 1.0 too.
  faceAttrFromVertices(cs, signal, cs.cellsOfDimension(2));
  mesh.setSignalBounds(Vector<2, double>(0, 1), "Signal");
  return true;
}

VLT_REGISTER_PROCESS(ExtrudeFaces);
VLT_REGISTER_PROCESS(ExtrudeTrianglesParallel);
VLT_REGISTER_PROCESS(MarchingCubesSurface);
VLT_REGISTER_PROCESS(CuttingSurfMesh);

}
