/*
 * Tests how a voxel stack becomes a triangle surface, from the reading of single voxels up to a
 * whole ball measured by an external Python script. The fixture fills the stack from a function of
 * the voxel indices, so that expected values, boxes and counts can be worked out by hand. Further
 * tests compare surfaces as sorted position triples, which makes the results independent of cell
 * numbering: between thread counts, between thresholds, and before and after a failed or cancelled
 * run. The last test covers the registration of the creation processes and their parameters.
 */
#include "CreationTestUtil.h"

#include "CancelAt.h"
#include "PythonOracle.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include "MeshProcessCreation.hpp"
#include "MeshProcessSystemExport.hpp"

#include "base/Environment.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/Registration.h"
#include "data/CCDrawParms.h"
#include "data/Store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>

using namespace vlt;
using creationtest::P3;
using test::thrownText;

namespace {

const QString mcName = "Mesh/Creation/Marching Cubes Surface";

class MarchingCubes : public test::WithMesh {
protected:
  // A stack of the given geometry whose Main store holds value(x, y, z).
  Store& fill(Vector<3, unsigned> size, P3 step, P3 origin, const std::function<ushort(unsigned, unsigned, unsigned)>& value)
  {
    stack->setSize(size);
    stack->setStep(step);
    stack->setOrigin(origin);
    // Fetched after the size is set, so that the loop below finds room for all voxels of the new
    // geometry.
    Store& store = *stack->currentStore();
    // The data runs fastest in x, then y, then z: in a stack of 3 x 4 x 5, voxel (2, 3, 4) has
    // index (4 * 4 + 3) * 3 + 2 = 59, the last of 60.
    for(unsigned z = 0; z < size[2]; ++z)
      for(unsigned y = 0; y < size[1]; ++y)
        for(unsigned x = 0; x < size[0]; ++x)
          store.data()[(std::size_t(z) * size[1] + y) * size[0] + x] = value(x, y, z);
    return store;
  }

  MarchingCubesSurface mc{setup};
};

}

TEST_F(MarchingCubes, StackDataReadsTheVoxelAtOrBelowThePosition)
{
  const Vector<3, unsigned> size(3, 4, 5);
  const P3 step(0.5, 1.0, 2.0), origin(-1, 2, 10);
  // Each voxel has its own value and none is 0, so a 0 always means that no voxel was read. Voxel
  // (2, 3, 4) holds 1 + 2 + 30 + 400 = 433.
  const Store& store = fill(size, step, origin, [](unsigned x, unsigned y, unsigned z) { return ushort(1 + x + 10 * y + 100 * z); });
  // Position in voxel units: world = origin + v * step.
  auto at = [&](double x, double y, double z) {
    return getStackData(stack, &store, P3(origin[0] + x * step[0], origin[1] + y * step[1], origin[2] + z * step[2]));
  };
  // In voxel units centres lie at i + 0.5, and a position reads the voxel with the last centre at
  // or below it on each axis. So x = 2.2 reads voxel 1, x = 1.3 reads voxel 0, and x = 0.4 lies
  // before the first centre and reads 0. Past the last centre its voxel holds for one more step:
  // with three voxels x = 3.4 still reads voxel 2, while x = 3.6 gives 0.
  struct Row {
    const char* where;
    P3 voxel;
    int value;
  } rows[] = {
    {"0.4 voxel inside the low x face", P3(0.4, 0.5, 0.5), 0},
    {"0.4 voxel inside the low y face", P3(0.5, 0.4, 0.5), 0},
    {"0.4 voxel inside the low z face", P3(0.5, 0.5, 0.4), 0},
    {"centre of voxel (0,0,0)", P3(0.5, 0.5, 0.5), 1},
    {"last centre + 0.9 voxel", P3(2.5 + 0.9, 3.5 + 0.9, 4.5 + 0.9), 1 + 2 + 30 + 400},
    {"last centre + 1.1 voxel in x", P3(2.5 + 1.1, 3.5, 4.5), 0},
    {"last centre + 1.1 voxel in z", P3(2.5, 3.5, 4.5 + 1.1), 0},
    {"between centres: the lower voxel", P3(1.5 + 0.7, 2.5 + 0.99, 3.5), 2 + 20 + 300},
    {"just below a centre: the voxel before", P3(1.5 - 0.2, 2.5, 3.5), 1 + 20 + 300},
    {"below the origin", P3(-3, -3, -3), 0},
  };
  for(const Row& r : rows)
    EXPECT_EQ(at(r.voxel[0], r.voxel[1], r.voxel[2]), r.value) << r.where;
  // NaN lies in no voxel and must give 0 like a position outside.
  EXPECT_EQ(getStackData(stack, &store, P3(std::nan(""), 3, 11)), 0);
  EXPECT_EQ(getStackData(stack, nullptr, P3(-0.5, 3, 11)), 0);
  Store detached;
  EXPECT_EQ(getStackData(stack, &detached, P3(-0.5, 3, 11)), 0) << "a store without the stack's voxels";

  // Centres reached by adding steps, as a cube lattice does, read their own voxel although the
  // sums round a little below the centres.
  Stack fine("fine");
  fine.setSize(Vector<3, unsigned>(400, 1, 1));
  fine.setStep(P3(0.1, 0.3, 0.7));
  fine.setOrigin(P3(-3.7, 0, 0));
  Store& ramp = *fine.currentStore();
  for(unsigned x = 0; x < 400; ++x)
    ramp.data()[x] = ushort(x);
  // The centre of voxel 0, at -3.65. The ramp stores x in voxel x, so each reading must equal its
  // own index.
  const double first = -3.7 + 0.5 * 0.1;
  // Counted and checked once, so that a rounding slip gives one failure and not hundreds.
  int wrong = 0;
  for(int i = 0; i < 400; ++i)
    wrong += getStackData(&fine, &ramp, P3(first + i * 0.1, 0.15, 0.35)) != i;
  EXPECT_EQ(wrong, 0);
}

// A single voxel gives the octahedron of the six points half a voxel from its centre.
TEST_F(MarchingCubes, RunMakesTheCurrentSurfaceWithItsSignal)
{
  const double step = 0.5;
  fill(Vector<3, unsigned>(4, 4, 4), P3(step, step, step), P3(5, 6, 7),
       [](unsigned x, unsigned y, unsigned z) { return ushort(x == 1 && y == 2 && z == 1 ? 9000 : 10); });
  // An empty "Surface" is already there and another name is current, so the run has to fill an
  // existing complex and switch to it.
  mesh->ccStructure("Surface");
  mesh->setCCName("Other");
  mesh->setSignal("Signal");
  mc.setParm("Cube Size", "0.5");
  mc.setParm("Threshold", "5000");
  test::StderrCapture err;
  ASSERT_TRUE(mc.run());

  EXPECT_EQ(mesh->ccName(), "Surface");
  EXPECT_TRUE(mesh->drawParms("Surface").isGroupVisible("Faces"));
  const CCStructure& cs = mesh->ccStructure("Surface");
  ASSERT_NE(cs.triMesh(), nullptr);
  EXPECT_EQ(cs.cellCount(0), 6u);
  EXPECT_EQ(cs.cellCount(1), 12u);
  EXPECT_EQ(cs.cellCount(2), 8u);
  // Voxel i has its centre at origin + (i + 0.5) * step, which gives (5.75, 7.25, 7.75) for voxel
  // (1, 2, 1).
  const P3 centre(5 + 1.5 * step, 6 + 2.5 * step, 7 + 1.5 * step);
  auto& signal = mesh->signalAttr<double>("Signal");
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const P3 d = mesh->indexAttr()[v].pos - centre;
    EXPECT_DOUBLE_EQ(d.norm(), step / 2);
    // The sum of the absolute components equals the length only if at most one of them is not
    // zero, so each point lies straight along an axis from the centre.
    EXPECT_DOUBLE_EQ(std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]), step / 2) << "on an axis";
    EXPECT_EQ(signal[v], 0.5);
  }
  for(CCIndex f : cs.cellsOfDimension(2))
    EXPECT_EQ(signal[f], 0.5);
  EXPECT_EQ(mesh->signalBounds("Signal"), (Vector<2, double>(0, 1)));
  // The box runs from the centre of the lowest voxel reached to one step beyond that of the
  // highest; for a single voxel that is one step of 0.5 on each axis.
  EXPECT_EQ(err.text(), "Computing segmentation for threshold 5000 with bBox of: 5.75 7.25 7.75 - 6.25 7.75 8.25 "
                        "cube size:0.5 pixel count:1\nTriangles extracted:8, vertices:6\n");
}

// A 48-voxel stack with a binary ball of radius 20 voxels, its surface exported as OBJ and measured
// outside: closed and manifold, a sphere's topology, outward, with a sphere's area.
TEST_F(MarchingCubes, BallIsAClosedOutwardSphereAgainstOutsideTools)
{
  const unsigned n = 48;
  const double step = 0.5, r = 20;
  const P3 origin(-12, -12, -12);
  Store& store = fill(Vector<3, unsigned>(n, n, n), P3(step, step, step), origin, [&](unsigned x, unsigned y, unsigned z) {
    // The centre lies off the voxel grid and differs per axis, so the ball has no symmetry that
    // could hide swapped axes. It spans about 3.2 to 44.1 of the indices 0 to 47 and so never
    // touches the border, where the surface could be cut open.
    const double dx = x - 23.2, dy = y - 23.6, dz = z - 24.1;
    return ushort(dx * dx + dy * dy + dz * dz <= r * r ? 1 : 0);
  });
  QFile raw("ball.raw");
  ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  raw.write(reinterpret_cast<const char*>(store.data().data()), qint64(store.size() * sizeof(ushort)));
  // Closed, and so flushed, before the script reads it.
  raw.close();

  // Cubes of one voxel put the points midway between voxel centres, as skimage does, and share
  // its staircase excess over a true sphere (some 8 %); cubes of four voxels with their points
  // refined to the voxel follow the sphere itself.
  const double cubes[] = {step, 4 * step};
  QStringList args{"ball.raw", "48", "48", "48", QString::number(step)};
  std::vector<unsigned> vertices, faces;
  for(double cube : cubes) {
    // The threshold 0 acts as 1 here, the value of the voxels in the ball; taken literally it
    // would also include the background.
    ASSERT_TRUE(mc.run(*mesh, store, "Surface", cube, 0));
    const QString file = QString("ball%1.obj").arg(cube);
    MeshExport exporter(setup);
    ASSERT_TRUE(exporter.run(*mesh, file, "OBJ", false)) << exporter.errorMessage().toStdString();
    args << file;
    // Noted inside the loop, because the next cube size overwrites "Surface".
    vertices.push_back(mesh->ccStructure("Surface").cellCount(0));
    faces.push_back(mesh->ccStructure("Surface").cellCount(2));
  }
  const test::OracleResult out = test::runPython("tests/base/creation/surface_oracle.py", args);
  VLT_PYTHON_OR_SKIP(out);
  const QJsonObject all = out.json();
  // The radius is 20 * 0.5 = 10 in world units, so the area is about 1256.6 and the volume about
  // 4188.8.
  const double rw = r * step, sphere = 4 * M_PI * rw * rw, ball = sphere * rw / 3;
  for(int k = 0; k < 2; ++k) {
    SCOPED_TRACE(cubes[k]);
    const QJsonObject m = all["surfaces"].toArray()[k].toObject();
    EXPECT_EQ(m["vertices"].toInt(), int(vertices[std::size_t(k)]));
    EXPECT_EQ(m["faces"].toInt(), int(faces[std::size_t(k)]));
    EXPECT_EQ(m["boundaryEdges"].toInt(), 0);
    EXPECT_EQ(m["nonManifoldEdges"].toInt(), 0);
    // Vertices - edges + faces is 2 for one closed sphere; a handle would make it 0 and a second
    // separate sphere 4.
    EXPECT_EQ(m["vertices"].toInt() - m["edges"].toInt() + m["faces"].toInt(), 2);
    EXPECT_NEAR(m["volume"].toDouble(), ball, 0.03 * ball);
    // The fine cubes are held against the skimage area with its staircase excess, the coarse ones
    // against the true sphere.
    const double reference = k == 0 ? all["skimageArea"].toDouble() : sphere;
    EXPECT_NEAR(m["area"].toDouble(), reference, 0.03 * reference);
  }
}

TEST_F(MarchingCubes, OneThreadAndAllThreadsGiveTheSameTriangles)
{
  const Store& store = fill(Vector<3, unsigned>(40, 40, 40), P3(0.3, 0.3, 0.3), P3(1, 2, 3), [](unsigned x, unsigned y, unsigned z) {
    const double dx = x - 19.5, dy = y - 20.2, dz = z - 18.9;
    return ushort(dx * dx + dy * dy + 2 * dz * dz <= 250 ? 7 : 0);
  });
  // The thread count is global, so it is kept here and put back before the checks.
  const int all = vltOmpNumThreads;
  vltOmpNumThreads = 1;
  mc.run(*mesh, store, "One", 0.3, 1);
  // At least four threads, so that the work is also divided on a machine with fewer cores.
  vltOmpNumThreads = std::max(all, 4);
  mc.run(*mesh, store, "All", 0.3, 1);
  vltOmpNumThreads = all;
  const auto one = creationtest::positionTriples(*mesh, mesh->ccStructure("One"));
  // Two empty surfaces would compare equal, so the comparison counts only once there are plenty of
  // triangles.
  EXPECT_GT(one.size(), 1000u);
  EXPECT_EQ(one, creationtest::positionTriples(*mesh, mesh->ccStructure("All")));
}

TEST_F(MarchingCubes, ThresholdAtOrBelowZeroActsAsOne)
{
  // A block of 4 x 4 x 4 voxels at indices 2 to 5, with value 1 in its lower x half and 2 in the
  // upper one. Threshold 1 takes all 64 voxels, threshold 2 the 32 with x of 4 or 5.
  const Store& store = fill(Vector<3, unsigned>(8, 8, 8), P3(1, 1, 1), P3(0, 0, 0), [](unsigned x, unsigned y, unsigned z) {
    return ushort(x > 1 && x < 6 && y > 1 && y < 6 && z > 1 && z < 6 ? (x < 4 ? 1 : 2) : 0);
  });
  // The triangles, and the first standard-error line.
  auto surface = [&](int threshold) {
    test::StderrCapture err;
    mc.run(*mesh, store, "Surface", 1.0, threshold);
    const std::string text = err.text();
    return std::make_pair(creationtest::positionTriples(*mesh, mesh->ccStructure("Surface")), text.substr(0, text.find('\n')));
  };
  const auto one = surface(1);
  EXPECT_EQ(one.second, "Computing segmentation for threshold 1 with bBox of: 2.5 2.5 2.5 - 6.5 6.5 6.5 cube size:1 pixel count:64");
  // The whole pair is compared, so the reported threshold must read 1 as well. A literal 0 would
  // take all 512 voxels.
  EXPECT_EQ(surface(0), one);
  EXPECT_EQ(surface(-7), one);
  const auto two = surface(2);
  // Only the low x end moves, from 2.5 to 4.5, the centre of voxel 4.
  EXPECT_EQ(two.second, "Computing segmentation for threshold 2 with bBox of: 4.5 2.5 2.5 - 6.5 6.5 6.5 cube size:1 pixel count:32");
  EXPECT_LT(two.first.size(), one.first.size());
}

TEST_F(MarchingCubes, FailuresAndACancelLeaveAnEarlierSurfaceIntact)
{
  fill(Vector<3, unsigned>(30, 30, 30), P3(1, 1, 1), P3(0, 0, 0), [](unsigned x, unsigned y, unsigned z) {
    // Values are 0 or 6000, so the default threshold of 5000 finds the ball and 6001 is the first
    // that no voxel reaches.
    return ushort((x - 15.0) * (x - 15.0) + (y - 14.0) * (y - 14.0) + (z - 15.5) * (z - 15.5) < 100 ? 6000 : 0);
  });
  mc.setParm("Cube Size", "1");
  ASSERT_TRUE(mc.run());
  // The triangles, the record count and the current name together are the state that each failing
  // case must leave as it was.
  const auto before = creationtest::positionTriples(*mesh, mesh->ccStructure("Surface"));
  const std::size_t records = mesh->indexAttr().size();
  mesh->setCCName("Elsewhere");

  struct Case {
    const char* name;
    QString cube, threshold;
    // The bounds scan covers 30 slices, numbered 0 to 29.
    int cancelAt; // progress step at which the user stops, 0: never
    std::string error;
  } cases[] = {
    {"cube size 0", "0", "5000", 0, "Mesh/Creation/Marching Cubes Surface::run Cube size must be > 0"},
    {"cube size no number", "five", "5000", 0, "Parameter 'Cube Size' must be a number, got 'five'"},
    {"negative cube size", "-2", "5000", 0, "Mesh/Creation/Marching Cubes Surface::run Cube size must be > 0"},
    {"store below the threshold", "1", "6001", 0,
     "Mesh/Creation/Marching Cubes Surface::run No voxel reaches the threshold 6001; the stack's values are 0 to 6000"},
    // Stopped at the last slice of the bounds scan: seen by the marching's first poll.
    {"cancel while marching", "0.25", "5000", 29, ""},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mc.setParm("Cube Size", c.cube);
    mc.setParm("Threshold", c.threshold);
    test::StderrCapture err;
    if(c.cancelAt > 0) {
      test::CancelAt stop(c.cancelAt);
      EXPECT_THROW(mc.run(), UserCancelException);
      // The request to stop would otherwise outlive this case and could end later work in the same
      // program.
      progressClearCancel();
      // The message comes after the bounds scan, so finding it shows that the stop took effect
      // later than that.
      EXPECT_NE(err.text().find("Computing segmentation"), std::string::npos) << "stopped before marching";
    } else
      EXPECT_EQ(thrownText([&] { mc.run(); }), c.error);
    EXPECT_EQ(creationtest::positionTriples(*mesh, mesh->ccStructure("Surface")), before);
    EXPECT_EQ(mesh->indexAttr().size(), records);
    EXPECT_EQ(mesh->ccName(), "Elsewhere");
  }

  SetupProcess empty;
  MarchingCubesSurface lonely(empty);
  EXPECT_EQ(thrownText([&] { lonely.run(); }), "Mesh/Creation/Marching Cubes Surface::run No current stack");
  // The last case left a valid cube size and threshold, so this error can only come from the
  // emptied stack.
  stack->setSize(Vector<3, unsigned>(0, 0, 0));
  EXPECT_EQ(thrownText([&] { mc.run(); }), "Mesh/Creation/Marching Cubes Surface::run No current store");
}

// The four processes of the creation source register in its order, with their parameters.
TEST(CreationRegistration, ProcessesRegisterInOrderWithTheirParameters)
{
  std::vector<QString> names;
  for(const Registration* r : Registration::registrations())
    names.push_back(r->typeName());
  // Type names differ between compilers, so the expected ones are taken from typeid and not
  // written out.
  const char* order[] = {typeid(ExtrudeFaces).name(), typeid(ExtrudeTrianglesParallel).name(),
                         typeid(MarchingCubesSurface).name(), typeid(CuttingSurfMesh).name()};
  // Other sources register processes too. The search finds the first of the four, and the others
  // must follow it directly.
  auto first = std::find(names.begin(), names.end(), QString(order[0]));
  ASSERT_NE(first, names.end());
  for(int k = 0; k < 4; ++k)
    ASSERT_EQ(*(first + k), QString(order[k]));

  SetupProcess setup;
  struct Row {
    const char* path;
    // Names and defaults pair up by position, so a reordered parameter fails just like a renamed
    // one.
    QStringList names, defaults;
  } rows[] = {
    {"Mesh/Creation/Extrude Faces", {"Complex Name Out", "Distance"}, {"", "1.0"}},
    {"Mesh/Creation/Extrude Triangles Parallel", {"Complex Name", "Complex Name Out", "Distance", "Scaling"},
     {"", "", "1.0", "1.0"}},
    {"Mesh/Creation/Marching Cubes Surface", {"Cube Size", "Threshold"}, {"5.0", "5000"}},
    {"Mesh/Creation/Mesh Cutting Surface", {}, {}},
  };
  for(const Row& r : rows) {
    SCOPED_TRACE(r.path);
    Process* p = setup.getProcess(r.path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parmNames(), r.names);
    EXPECT_EQ(p->parmDefaults(), r.defaults);
  }
}
