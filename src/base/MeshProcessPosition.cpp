/*
 * Moves the vertices of a cell complex by rewriting positions in place in the index attribute. The
 * parameterless run of a process finds the mesh and complex, gathers what it needs and hands over
 * to a typed run that does the arithmetic and can also be called directly. Centring and frame
 * baking work on whole vertex sets, while the other processes take their vertices from
 * activeVertices. Smoothing goes pass by pass and can be cancelled between passes. Failures leave
 * as a thrown QString or an error message carrying the process name.
 */
#include "MeshProcessPosition.hpp"

#include "algo/Smoothing.h"
#include "base/Environment.h"
#include "base/UserCancel.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "core/RunOnGuiThread.h"
#include "data/Stack.h"

#include <QGLViewer/manipulatedFrame.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vlt {

namespace {

// The current mesh and its current complex, or the texts every position process throws.
struct CurrentComplex {
  // Borrowed from the process, and not null once currentComplex has returned.
  Mesh* mesh;
  QString ccName;
};

// The process is passed in so that the thrown text carries the name of the caller. Both checks
// come before any position is touched, so a failure here leaves the mesh as it was.
CurrentComplex currentComplex(Process& p)
{
  Mesh* mesh = p.currentMesh();
  if(!mesh)
    throw QString("%1::run No mesh selected").arg(p.name());
  const QString ccName = mesh->ccName();
  if(ccName.isEmpty())
    throw QString("%1::run No cell complex").arg(p.name());
  return {mesh, ccName};
}

// Applies f to the position of every listed vertex, on all threads.
template <typename F> void forEachPosition(const std::vector<CCIndex>& vertices, CCIndexDataAttr& ia, F f)
{
  // The count is signed to match the loop index. A vertex may be listed only once, because the
  // threads write positions without a lock, and f must not throw, since an exception may not leave
  // an OpenMP loop.
  const long n = long(vertices.size());
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
  for(long i = 0; i < n; ++i)
    f(ia[vertices[std::size_t(i)]].pos);
}

// Stops with UserCancelException before pass i when the user asked to stop.
void checkCancel(int pass)
{
  // Called between passes and outside the parallel loops, so the exception can travel up to the
  // caller, and it finds the positions as the last complete pass left them.
  if(!progressAdvance(pass, 1000))
    userCancel();
}

} // namespace

// ---- TranslateMesh ---------------------------------------------------------------------------

TranslateMesh::TranslateMesh(const Process& parent) : Process(parent)
{
  setName("Mesh/Position/Translate Mesh");
  setDesc("Apply a translation to all vertices of a mesh");
  setIcon(QIcon(":/images/Resize.png"));
  addParm("Translation", "Translation in micrometers. Enter x y z separated by spaces", "0.0 0.0 0.0");
}

TranslateMesh::~TranslateMesh() = default;

bool TranslateMesh::run()
{
  const CurrentComplex c = currentComplex(*this);
  c.mesh->updatePositions(c.ccName);
  const Point3d translation = vectorFrom<Point3d>(parmNumbers("Translation"));
  return run(c.mesh->ccStructure(c.ccName), c.mesh->indexAttr(), translation);
}

bool TranslateMesh::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const Point3d& translation)
{
  // The new position depends on the vertex's own old position alone, so the order in which the
  // threads reach the vertices does not matter.
  forEachPosition(activeVertices(cs, indexAttr), indexAttr, [&](Point3d& p) { p += translation; });
  return true;
}

// ---- RotateMesh ------------------------------------------------------------------------------

RotateMesh::RotateMesh(const Process& parent) : Process(parent)
{
  setName("Mesh/Position/Rotate Mesh");
  setDesc("Apply a rotation to all vertices of a mesh");
  setIcon(QIcon(":/images/Resize.png"));
  addParm("Rotation Fixed Point", "Rotate about this point", "0.0 0.0 0.0");
  addParm("Rotation Axis", "Vector representing the axis of rotation. Enter x y z separated by spaces", "1.0 0.0 0.0");
  addParm("Angle", "Angle of rotation in degrees", "0.0");
}

RotateMesh::~RotateMesh() = default;

bool RotateMesh::run()
{
  const CurrentComplex c = currentComplex(*this);
  c.mesh->updatePositions(c.ccName);
  const double angle = parmDouble("Angle");
  const Point3d axis = vectorFrom<Point3d>(parmNumbers("Rotation Axis"));
  const Point3d fixedPoint = vectorFrom<Point3d>(parmNumbers("Rotation Fixed Point"));
  return run(c.mesh->ccStructure(c.ccName), c.mesh->indexAttr(), fixedPoint, axis, angle);
}

bool RotateMesh::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const Point3d& fixedPoint,
                     const Point3d& axis, double angle)
{
  // The squared length is tested before the division below, so a zero axis cannot produce NaN
  // positions. The limit of 1e-9 corresponds to a length of about 3.2e-5; a longer axis need not
  // be normalized by the caller.
  const double q = axis.x() * axis.x() + axis.y() * axis.y() + axis.z() * axis.z();
  if(q < 1e-9)
    throw QString("%1::run: Rotation axis must be nonzero").arg(name());
  const Point3d k = axis / std::sqrt(q);
  const double theta = angle * 3.141592653589793 / 180;
  // Terms of the axis-angle rotation matrix. For the axis (0, 0, 1) and 90 degrees, c is 0 and s
  // and t are 1, which gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1): the point (1, 0, 0) goes
  // to (0, 1, 0).
  const double c = std::cos(theta), s = std::sin(theta), t = 1 - c;
  // The right-handed rotation by theta about k, rows first.
  const double R[3][3] = {
    {t * k.x() * k.x() + c, t * k.x() * k.y() - s * k.z(), t * k.x() * k.z() + s * k.y()},
    {t * k.x() * k.y() + s * k.z(), t * k.y() * k.y() + c, t * k.y() * k.z() - s * k.x()},
    {t * k.x() * k.z() - s * k.y(), t * k.y() * k.z() + s * k.x(), t * k.z() * k.z() + c},
  };
  forEachPosition(activeVertices(cs, indexAttr), indexAttr, [&](Point3d& p) {
    // The offset from the fixed point is copied first, because the loop overwrites p one
    // coordinate at a time while each row still needs all three old coordinates.
    const Point3d d = p - fixedPoint;
    for(int r = 0; r < 3; ++r)
      p[r] = fixedPoint[r] + R[r][0] * d.x() + R[r][1] * d.y() + R[r][2] * d.z();
  });
  return true;
}

// ---- CenterMesh ------------------------------------------------------------------------------

CenterMesh::CenterMesh(const Process& parent) : Process(parent)
{
  setName("Mesh/Position/Center Mesh");
  setDesc("Center the mesh");
  setIcon(QIcon(":/images/Resize.png"));
}

CenterMesh::~CenterMesh() = default;

bool CenterMesh::run()
{
  const CurrentComplex c = currentComplex(*this);
  const CCStructure& cs = c.mesh->ccStructure(c.ccName);
  c.mesh->updatePositions(c.ccName);
  return run(cs, c.mesh->indexAttr());
}

bool CenterMesh::run(const CCStructure& cs, CCIndexDataAttr& indexAttr)
{
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  if(vertices.empty())
    return true;
  const double big = std::numeric_limits<double>::max();
  // The bounds start inverted, so the first vertex sets both of them in every dimension.
  Point3d lo(big, big, big), hi(-big, -big, -big);
  const CCIndexDataAttr& ia = indexAttr;
  for(CCIndex v : vertices) {
    const Point3d& p = ia[v].pos;
    for(int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], p[i]);
      hi[i] = std::max(hi[i], p[i]);
    }
  }
  // Minus the middle of the box: with x from 2 to 6 the offset is -4 and x then runs from -2 to 2.
  // Since only the extremes count, a region dense in vertices does not pull the centre towards
  // itself.
  const Point3d offset = (lo + hi) * -0.5;
  // A mesh that is already centred is left without writing any position.
  if(offset == Point3d(0, 0, 0))
    return true;
  for(CCIndex v : vertices)
    indexAttr[v].pos += offset;
  return true;
}

// ---- TransformMeshByFrame --------------------------------------------------------------------

TransformMeshByFrame::TransformMeshByFrame(const Process& parent) : Process(parent)
{
  setName("Mesh/Position/Transform Mesh by frame");
  setDesc("Apply an affine transformation to all vertices of a mesh based on how it get rotated/translated on the "
          "screen");
  setIcon(QIcon(":/images/Resize.png"));
}

TransformMeshByFrame::~TransformMeshByFrame() = default;

bool TransformMeshByFrame::run()
{
  const CurrentComplex c = currentComplex(*this);
  return run(c.mesh->ccStructure(c.ccName), c.mesh->indexAttr(), c.mesh, c.ccName);
}

bool TransformMeshByFrame::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, Mesh* mesh, const QString& ccName)
{
  // A null mesh or an empty name ends in the throw below, so the later uses of mesh need no check
  // of their own, and nothing has moved by then.
  Stack* stack = mesh && !mesh->name().isEmpty() ? getStack(mesh->name(), CurrentStack) : nullptr;
  if(!stack)
    throw QString("%1::run No stack for the mesh").arg(name());
  qglviewer::ManipulatedFrame& frame = stack->frame();

  // The complexes of a mesh share vertices through the index attribute: each is mapped once.
  std::vector<CCIndex> vertices(cs.cellsOfDimension(0));
  for(const auto& entry : mesh->ccStructures())
    if(entry.second.get() != &cs) {
      // The given complex is already in the list and is skipped by address, not by name.
      const std::vector<CCIndex>& more = entry.second->cellsOfDimension(0);
      vertices.insert(vertices.end(), more.begin(), more.end());
    }
  // Sorting brings equal vertices together so that unique can drop the repeats. A vertex held by
  // two complexes would otherwise be mapped twice: under a frame shifted by 5 it would move by 10.
  std::sort(vertices.begin(), vertices.end());
  vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
  for(CCIndex v : vertices) {
    Point3d& p = indexAttr[v].pos;
    // Takes the point from the frame's own coordinates to world coordinates, which is where the
    // frame was showing it. This has to come before the reset below, since an identity frame would
    // return the point unchanged.
    const qglviewer::Vec w = frame.inverseCoordinatesOf(qglviewer::Vec(p.x(), p.y(), p.z()));
    p = Point3d(w.x, w.y, w.z);
  }

  // The viewer reads the frame on the GUI thread.
  runOnGuiThread([&frame] {
    // With the placement now in the positions, keeping the old frame would apply it a second time
    // on screen.
    const GLdouble identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    frame.setFromMatrix(identity);
  });
  mesh->updatePositions(ccName);
  return true;
}

// ---- SmoothMesh ------------------------------------------------------------------------------

SmoothMesh::~SmoothMesh() = default;

std::size_t SmoothMesh::vertexCount(const CCStructure& cs) { return cs.cellsOfDimension(0).size(); }

bool SmoothMesh::run(CCStructure& cs, CCIndexDataAttr& indexAttr, int passes, bool onlySelected)
{
  // The list is taken once, so every pass moves the same vertices. With passes at zero or below
  // the loop is skipped and the call still succeeds.
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  for(int i = 0; i < passes; ++i) {
    checkCancel(i);
    smoothVertices(cs, indexAttr, vertices, onlySelected);
  }
  return true;
}

// ---- SmoothBorder ----------------------------------------------------------------------------

SmoothBorder::SmoothBorder(const Process& parent) : Process(parent)
{
  setName("Mesh/Position/Smooth Border");
  setDesc("Average each vertex position on the border based on its neighbors.");
  setIcon(QIcon(":/images/SmoothMesh.png"));
  addParm("Passes", "Number of smoothing passed to do", "1");
}

SmoothBorder::~SmoothBorder() = default;

bool SmoothBorder::run()
{
  const CurrentComplex c = currentComplex(*this);
  const uint passes = parmUInt("Passes");
  progressStart("Smoothing mesh", 0, true);
  CCStructure& cs = c.mesh->ccStructure(c.ccName);
  c.mesh->updatePositions(c.ccName);
  run(cs, c.mesh->indexAttr(), passes);
  setStatus(QString("Smoothed %1 vertices.").arg(cs.cellsOfDimension(0).size()), true);
  return true;
}

bool SmoothBorder::run(CCStructure& cs, CCIndexDataAttr& indexAttr, unsigned passes)
{
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  // The border is fixed by the structure, so it is found once; a pass reads only the positions
  // of the pass before (gather, then apply).
  std::vector<CCIndex> border;
  for(CCIndex v : vertices)
    if(cs.onBorder(v))
      border.push_back(v);
  // Sized before the parallel loop, so each thread appends only to the lists of its own indices
  // and the outer vector never reallocates. The neighbours are not limited to active vertices: an
  // unselected border vertex pulls on a selected one but stays in place itself.
  std::vector<std::vector<CCIndex>> borderNeighbours(border.size());
  const long n = long(border.size());
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
  for(long i = 0; i < n; ++i)
    for(CCIndex nb : cs.neighbors(border[std::size_t(i)]))
      if(cs.onBorder(nb))
        borderNeighbours[std::size_t(i)].push_back(nb);

  std::vector<Point3d> mean(border.size());
  const CCIndexDataAttr& ia = indexAttr;
  for(unsigned pass = 0; pass < passes; ++pass) {
    checkCancel(int(pass));
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
    for(long i = 0; i < n; ++i) {
      // The vertex counts as one of its own samples. At 0 with border neighbours at 3 and 6 it
      // moves to (0 + 3 + 6) / 3 = 3, and without border neighbours it is divided by 1 and stays
      // put.
      Point3d sum = ia[border[std::size_t(i)]].pos;
      for(CCIndex nb : borderNeighbours[std::size_t(i)])
        sum += ia[nb].pos;
      mean[std::size_t(i)] = sum / double(borderNeighbours[std::size_t(i)].size() + 1);
    }
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
    // Starts only when the loop above has finished on all threads. Writing the means straight into
    // the positions would let some vertices average neighbours already moved in this pass, with a
    // result that depends on thread timing.
    for(long i = 0; i < n; ++i)
      indexAttr[border[std::size_t(i)]].pos = mean[std::size_t(i)];
  }
  return true;
}

// ---- ShrinkMesh ------------------------------------------------------------------------------

ShrinkMesh::ShrinkMesh(const Process& parent) : Process(parent)
{
  setName("Mesh/Position/Shrink Mesh");
  setDesc("Displace each vertex towards the mesh center, perpendicular to the surface.");
  setIcon(QIcon(":/images/ShrinkMesh.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Distance", "Vertex displacement in um, if negative, the mesh will expand.", "1.0");
}

ShrinkMesh::~ShrinkMesh() = default;

bool ShrinkMesh::run()
{
  Mesh& mesh = parmMesh();
  const QString cc = parmCCName(mesh);
  const double distance = parmDouble("Distance");
  const bool ok = run(mesh.ccStructure(cc), mesh.indexAttr(), distance);
  // The update is posted after the move and only on success; the typed run does not post one.
  if(ok)
    mesh.updatePositions();
  return ok;
}

bool ShrinkMesh::run(CCStructure& cs, CCIndexDataAttr& indexAttr, double distance)
{
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  for(CCIndex v : vertices) {
    CCIndexData& d = indexAttr[v];
    // Moves against the stored normal: with normal (0, 0, 1) and distance 2, z goes from 5 to 3,
    // and a negative distance moves outwards. The step is proportional to the normal's length, so
    // distance is the true displacement only for unit normals. The normals are not updated here,
    // so a second call moves along the same directions.
    d.pos -= distance * d.nrml;
  }
  // With an empty list the loop above has done nothing, so the failure reported here leaves the
  // positions unchanged.
  if(vertices.empty())
    return setErrorMessage(QString("%1::run The cell complex has no vertices to move").arg(name()));
  return true;
}

// ---- ScaleMesh -------------------------------------------------------------------------------

ScaleMesh::ScaleMesh(const Process& parent) : Process(parent)
{
  setName("Mesh/Position/Scale Mesh");
  setDesc("Scale Mesh, or a selected part of it.\n"
          "It is possible to specify a negative number, in which case the dimension will be mirrored.\n"
          "If either 1 or 3 axis are mirrored, then the whole mesh needs to be scaled, as these triangles will "
          "change orientation");
  setIcon(QIcon(":/images/Scale.png"));
  addParm("X Scale", "Scale in X dimension", "1.0");
  addParm("Y Scale", "Scale in Y dimension", "1.0");
  addParm("Z Scale", "Scale in Z dimension", "1.0");
}

ScaleMesh::~ScaleMesh() = default;

bool ScaleMesh::run()
{
  const CurrentComplex c = currentComplex(*this);
  CCStructure& cs = c.mesh->ccStructure(c.ccName);
  c.mesh->updatePositions();
  const double z = parmDouble("Z Scale");
  const double y = parmDouble("Y Scale");
  const double x = parmDouble("X Scale");
  return run(cs, c.mesh->indexAttr(), x, y, z);
}

bool ScaleMesh::run(CCStructure& cs, CCIndexDataAttr& indexAttr, double x, double y, double z)
{
  for(CCIndex v : activeVertices(cs, indexAttr)) {
    Point3d& p = indexAttr[v].pos;
    // Distances from the origin are scaled too, so a part centred at x = 10 ends up around x = 20
    // with a factor of 2. A factor of 0 flattens the vertices onto a plane, and no later scaling
    // can bring that coordinate back.
    p = Point3d(p.x() * x, p.y() * y, p.z() * z);
  }
  return true;
}

// ---- Registration, in the order of the process menu ------------------------------------------

VLT_REGISTER_PROCESS(TranslateMesh);
VLT_REGISTER_PROCESS(RotateMesh);
VLT_REGISTER_PROCESS(CenterMesh);
VLT_REGISTER_PROCESS(TransformMeshByFrame);
VLT_REGISTER_PROCESS(SmoothMesh);
VLT_REGISTER_PROCESS(SmoothBorder);
VLT_REGISTER_PROCESS(ShrinkMesh);
VLT_REGISTER_PROCESS(ScaleMesh);

}
