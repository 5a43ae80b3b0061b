/*
 * Moves the vertices of one complex in place, or wraps them in a new hull. Each process has a
 * run() without arguments that finds the mesh and the complex, reads the parameters and hands them
 * to an overload doing the arithmetic, which can also be called directly with explicit values. The
 * four movers write straight into the positions of the mesh's index attribute, so a second run
 * starts from the moved vertices. The hull is assembled in a separate complex and stored only on
 * success. Input that cannot be used is reported by throwing a QString.
 */
#include "CellMakerTools.hpp"

#include "CGALUtils.hpp"
#include "CellMakerFrame.hpp"
#include "CellMakerUtils.hpp"

#include "base/MeshBuilder.hpp"

#include "algo/CellSets.h"
#include "algo/DataPlanar.h"
#include "algo/DrawSetup.h"
#include "algo/Function.h"
#include "base/StringParsers.h"
#include "base/Units.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "geom/FrameMatrix.h"

#include <QFileInfo>
#include <QGLViewer/manipulatedFrame.h>
#include <QIcon>

#include <cmath>
#include <limits>
#include <utility>

namespace vlt {

namespace {

using Point = Vector<3, double>;

// "Z" 2, "Y" 1, anything else 0.
int axisIndex(const QString& text)
{
  if(text.compare("Z", Qt::CaseInsensitive) == 0)
    return 2;
  if(text.compare("Y", Qt::CaseInsensitive) == 0)
    return 1;
  return 0;
}

// A directory or a missing path counts as unreadable, and a relative name is resolved against the
// program's working directory. The check lets the scaling process name the bad file before
// Function is constructed from it.
bool readableFile(const QString& fileName)
{
  const QFileInfo info(fileName);
  return info.exists() && info.isFile() && info.isReadable();
}

// The mesh of the "Stack" parameter and the complex "CC Name" names (empty: the current one), for
// the projections.
struct Target {
  // Points at the mesh that cellMakerStackMesh returned by reference and does not own it, so a
  // Target should not outlive the run() that asked for it.
  Mesh* mesh;
  QString cc;
};

Target stackTarget(Process& p)
{
  Mesh& mesh = cellMakerStackMesh(p);
  QString cc = p.parm("CC Name");
  if(cc.isEmpty())
    cc = cellMakerCurrentCC(p, mesh);
  else
    cellMakerInputCC(p, mesh, cc);
  return {&mesh, cc};
}

} // namespace

// ---- Add Noise To Mesh -------------------------------------------------------------------------

AddNoiseToPoints::AddNoiseToPoints(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Tools/Add Noise To Mesh");
  setDesc("Adds a noise term to all (selected) vertices of a mesh.\n"
          "The noise range is [-0.5;0.5]*Variance + Mean (Equal).");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Type", "Noise Type", "Equal", {"Equal", "Normal"});
  addParm("Mean", "Noise Mean", "0.5");
  addParm("Variance", "Noise Variance", "1.0");
  addParm("X Dim", "Apply noise in X Dim", "Yes", booleanChoice());
  addParm("Y Dim", "Apply noise in Y Dim", "Yes", booleanChoice());
  addParm("Z Dim", "Apply noise in Z Dim", "Yes", booleanChoice());
}

AddNoiseToPoints::~AddNoiseToPoints() = default;

bool AddNoiseToPoints::run()
{
  Mesh& mesh = cellMakerMesh(*this, QString("%1 No current mesh").arg(name()));
  const QString cc = cellMakerCurrentCC(*this, mesh);
  CCStructure& cs = mesh.ccStructure(cc);
  mesh.updatePositions(cc);
  const bool zDim = stringToBool(parm("Z Dim"));
  const bool yDim = stringToBool(parm("Y Dim"));
  const bool xDim = stringToBool(parm("X Dim"));
  const double variance = parmDouble("Variance");
  const double mean = parmDouble("Mean");
  return run(cs, mesh.indexAttr(), parm("Type"), mean, variance, xDim, yDim, zDim);
}

bool AddNoiseToPoints::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, QString type, double mean,
                           double variance, bool xDim, bool yDim, bool zDim)
{
  // The mask multiplies the noise per axis: with x and z on, a noise of (0.2, 0.7, -0.1) moves the
  // vertex by (0.2, 0, -0.1).
  const Point mask(xDim ? 1 : 0, yDim ? 1 : 0, zDim ? 1 : 0);
  for(CCIndex v : cs.cellsOfDimension(0)) {
    CCIndexData& r = indexAttr[v];
    // Unselected vertices are passed over before any noise is drawn, so they use up no random
    // numbers. With nothing selected the run moves nothing and still returns true.
    if(!r.selected)
      continue;
    // A whole vector is drawn even when axes are off, so switching an axis does not shift the
    // random sequence for later vertices. With the default mean 0.5 and variance 1, "Equal" gives
    // offsets from 0 up to but not including 1, in steps of 0.0001. The comparison is exact, and
    // any other type text selects the normal noise.
    const Point noise = type == "Equal" ? randP3d(mean, variance, 10000) : randNormP3d(mean, variance, 10000);
    for(int axis = 0; axis < 3; ++axis)
      r.pos[axis] += mask[axis] * noise[axis];
  }
  return true;
}

// ---- Scale Mesh with Function ------------------------------------------------------------------

ScaleMeshWithFunction::ScaleMeshWithFunction(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Tools/Scale Mesh with Function");
  setDesc("Scale a mesh with a function");
  setIcon(QIcon(":/images/Scale.png"));
  addParm("File Name", "Name of the function file to use to scale", "ScaleX.func");
  addParm("Axis Pos", "Which axis to position function", "X", {"X", "Y", "Z"});
  addParm("Axis Scale", "Which axis to scale", "Y", {"X", "Y", "Z"});
  addParm("Scale", "Scaling factor", "1.0");
}

ScaleMeshWithFunction::~ScaleMeshWithFunction() = default;

bool ScaleMeshWithFunction::run()
{
  Mesh& mesh = cellMakerMesh(*this, QString("%1 No current mesh").arg(name()));
  const QString cc = mesh.ccName();
  if(cc.isEmpty() || !mesh.exists(cc))
    throw QString("%1 No current cell complex").arg(name());
  CCStructure& cs = mesh.ccStructure(cc);
  mesh.updatePositions();
  const double scale = parmDouble("Scale");
  return run(cs, mesh.indexAttr(), parm("File Name"), parm("Axis Pos"), parm("Axis Scale"), scale);
}

bool ScaleMeshWithFunction::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
                                const QString& axisPos, const QString& axisScale, double scale)
{
  if(fileName.isEmpty())
    throw QString("%1::run Empty function file name").arg(name());
  if(!readableFile(fileName))
    throw QString("%1::run Unable to read function file: %2").arg(name(), fileName);
  const Function f(fileName);
  const int p = axisIndex(axisPos), s = axisIndex(axisScale);
  // The bounds start inverted, so the first vertex sets both of them.
  double min = std::numeric_limits<double>::max(), max = -std::numeric_limits<double>::max();
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const double x = indexAttr[v].pos[p];
    min = std::min(min, x);
    max = std::max(max, x);
  }
  // Written as a negation so that a complex without vertices is caught too: its bounds are still
  // inverted and the difference is negative. Past this point the division by max - min is well
  // defined.
  if(!(max - min > 0))
    throw QString("%1::run Min and max are the same along axis %2").arg(name(), axisPos);
  if(s == p)
    throw QString("%1::run Scaling position axis not implemented yet").arg(name());
  for(CCIndex v : cs.cellsOfDimension(0)) {
    Point& pos = indexAttr[v].pos;
    // For positions from 2 to 6 along the axis, a vertex at 3 gets t = 0.25, and the two extreme
    // vertices get 0 and 1. The bounds come from the first loop over all vertices, which is why
    // moving needs a second one.
    const double t = (pos[p] - min) / (max - min);
    // The factor stretches about coordinate 0, not about the centre of the mesh: with f(t) = 1.5
    // and scale 2, a coordinate of 4 becomes 12 and one of 0 stays.
    pos[s] = f(t) * scale * pos[s];
  }
  return true;
}

// ---- Convex Hull From Mesh ---------------------------------------------------------------------

ConvexHullCGAL::ConvexHullCGAL(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Tools/Convex Hull From Mesh");
  setDesc("Convex Hull From Mesh\nCreates the convex hull from the current mesh &\nsaves the result in the non-active "
          "mesh\n(uses the CGAL library)\n");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Work on Selection", "Work on Selection", "No", booleanChoice());
}

ConvexHullCGAL::~ConvexHullCGAL() = default;

bool ConvexHullCGAL::run()
{
  Mesh& mesh = cellMakerMesh(*this, QString("%1 No current mesh").arg(name()));
  const QString input = cellMakerCurrentCC(*this, mesh);
  const QString output = "Convex Hull";
  // With equal names the finished hull would replace the very complex it was computed from.
  if(input == output)
    throw QString("%1::run The current cell complex is the output \"%2\"").arg(name(), output);
  CCStructure& cs = mesh.ccStructure(input);
  const Stack* stack = currentStack();
  // Without a current stack the identity leaves the points at their mesh coordinates.
  const Matrix<4, 4, double> frame =
    stack ? frameMatrix(stack->activeFrame()) : Matrix<4, 4, double>::identity();
  const bool workOnSelection = stringToBool(parm("Work on Selection"));
  // Built aside: a run that fails leaves an earlier hull as it was.
  CCStructure hull(2);
  if(!run(cs, hull, mesh.indexAttr(), workOnSelection, frame))
    return false;
  mesh.ccStructure(output) = std::move(hull);
  ccUpdateDrawParms(mesh, input, output, true);
  return true;
}

bool ConvexHullCGAL::run(CCStructure& cs, CCStructure& csOut, AttrMap<CCIndex, CCIndexData>& indexAttr,
                         bool workOnSelection, Matrix<4, 4, double> frameMatrix)
{
  const AttrMap<CCIndex, CCIndexData>& ia = indexAttr;
  const Matrix<4, 4, double>& m = frameMatrix;
  std::vector<Point> points;
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const CCIndexData& r = ia[v];
    if(workOnSelection && !r.selected)
      continue;
    const Point& p = r.pos;
    // The fourth homogeneous coordinate, with the matrix applied to a column vector, so
    // translations sit in the last column. A bottom row of (0, 0, 0, 1) gives w = 1 and the
    // division below changes nothing.
    const double w = m(3, 0) * p.x() + m(3, 1) * p.y() + m(3, 2) * p.z() + m(3, 3);
    Point q;
    for(int i = 0; i < 3; ++i)
      q[i] = (m(i, 0) * p.x() + m(i, 1) * p.y() + m(i, 2) * p.z() + m(i, 3)) / w;
    points.push_back(q);
  }
  // Runs on the mapped points, so the 1e-4 is measured after the frame has been applied.
  points = uniquePointsOfVec(points, 1e-4);
  // Points in one plane enclose no volume, so they are turned away before the hull is computed.
  if(isDataPlanar(points))
    throw QString("ConvexHullCGAL::run Data planar. It is not possible to run this process on 2D data");
  std::vector<Point> vertices;
  std::vector<Vector<3, int>> triangles;
  if(!calcConvexHull(points, vertices, triangles))
    throw QString(
      "ConvexHullCGAL::run Please select vertices in a mesh or set Work On Selection to false to use all");
  MeshBuilder builder(indexAttr, csOut.maxDimension(), 1e-10);
  // The triangles hold indices into `vertices`, while the builder receives positions. A corner
  // shared by several triangles is therefore passed several times with identical coordinates.
  for(const Vector<3, int>& t : triangles)
    builder.addFace({vertices[t[0]], vertices[t[1]], vertices[t[2]]}, 0, 0);
  if(!buildAside(builder, csOut))
    throw buildFailure("ConvexHullCGAL::run The hull could not be built");
  return true;
}

// ---- Projections -------------------------------------------------------------------------------

ProjectOnSphere::ProjectOnSphere(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Tools/Project on Sphere");
  setDesc("Project mesh points on a sphere");
  setIcon(QIcon(":/images/Sphere.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex, empty for current", "");
  addParm("Center", "Center of the sphere", "0.0 0.0 0.0");
  addParm("Radius", "Radius of the sphere", "100.0");
}

ProjectOnSphere::~ProjectOnSphere() = default;

bool ProjectOnSphere::run()
{
  const Target t = stackTarget(*this);
  t.mesh->updatePositions(t.cc);
  const double radius = parmDouble("Radius");
  const Point center = vectorFrom<Point>(parmNumbers("Center"));
  auto& ia = t.mesh->indexAttr();
  return run(ia, activeVertices(t.mesh->ccStructure(t.cc), ia), center, radius);
}

bool ProjectOnSphere::run(AttrMap<CCIndex, CCIndexData>& indexAttr, const std::vector<CCIndex>& vertices,
                          const Point& center, double radius)
{
  for(CCIndex v : vertices) {
    Point& p = indexAttr[v].pos;
    // Taken as a copy before p is overwritten. For centre (0, 0, 0) and radius 100, the point (3,
    // 0, 4) has r = 5 and lands on (60, 0, 80).
    const Point d = p - center;
    const double r = norm(d);
    // A vertex practically at the centre has no usable direction, and dividing by its tiny
    // distance would throw it to an arbitrary place or give NaN.
    if(r >= 1e-10)
      p = (d / r) * radius + center;
  }
  return true;
}

ProjectOnCylinder::ProjectOnCylinder(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Tools/Project on Cylinder");
  setDesc("Project mesh points on a cylinder oriented along the z-axis");
  setIcon(QIcon(":/images/Sphere.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex, empty for current", "");
  addParm("Center", "Center of the cylinder", "0.0 0.0");
  addParm("Radius", "Radius of the cylinder", "100.0");
}

ProjectOnCylinder::~ProjectOnCylinder() = default;

bool ProjectOnCylinder::run()
{
  const Target t = stackTarget(*this);
  t.mesh->updatePositions(t.cc);
  const double radius = parmDouble("Radius");
  const Vector<2, double> center = vectorFrom<Vector<2, double>>(parmNumbers("Center"));
  auto& ia = t.mesh->indexAttr();
  return run(ia, activeVertices(t.mesh->ccStructure(t.cc), ia), center, radius);
}

bool ProjectOnCylinder::run(AttrMap<CCIndex, CCIndexData>& indexAttr, const std::vector<CCIndex>& vertices,
                            const Vector<2, double>& center, double radius)
{
  for(CCIndex v : vertices) {
    Point& p = indexAttr[v].pos;
    // Only the offset in x and y counts, so z keeps its value: about the axis (0, 0) with radius
    // 10, the point (3, 4, 7) goes to (6, 8, 7).
    const Vector<2, double> d(p.x() - center.x(), p.y() - center.y());
    const double r = norm(d);
    if(r >= 1e-10) {
      const Vector<2, double> q = (d / r) * radius + center;
      p.x() = q.x();
      p.y() = q.y();
    }
  }
  return true;
}

VLT_REGISTER_PROCESS(AddNoiseToPoints);
VLT_REGISTER_PROCESS(ScaleMeshWithFunction);
VLT_REGISTER_PROCESS(ConvexHullCGAL);
VLT_REGISTER_PROCESS(ProjectOnSphere);
VLT_REGISTER_PROCESS(ProjectOnCylinder);

}
