// The vertex tools: noise, projections, scaling by functions, and the hull process.

#include "CellMakerTestUtil.h"
#include "ComplexState.h"
#include "StackMesh.h"
#include "Surfaces.h"

#include "CellMakerMesh3D.hpp"
#include "CellMakerTools.hpp"

#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "geom/FrameMatrix.h"

#include <QDir>
#include <QGLViewer/frame.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

// Eight corners of a box and its centre, as the current complex "Box" of the mesh.
std::vector<CCIndex> addBox(Mesh& mesh, const P3& size)
{
  CCStructure& cs = mesh.ccStructure("Box");
  cs = CCStructure(0);
  std::vector<CCIndex> v;
  for(int i = 0; i < 9; ++i) {
    v.push_back(CCIndexFactory.getIndex());
    // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. Vertex 5 is binary 101,
    // so it sits at (size.x, 0, size.z), and vertex 7 is the far corner. Index 8 is the centre.
    // The tests below rely on this numbering.
    mesh.indexAttr()[v.back()].pos =
      i < 8 ? P3((i & 1) * size.x(), ((i >> 1) & 1) * size.y(), ((i >> 2) & 1) * size.z()) : size / 2.0;
    cs.addCell(v.back(), {});
  }
  // The processes started with run() and no complex work on the current one, so the box has to be
  // made current here.
  mesh.setCCName("Box");
  return v;
}

// A function file of the points (x, y).
void writeFunction(const QString& name, const std::vector<std::pair<double, double>>& points)
{
  // The header states the number of points, so it is taken from the same vector as the lines that
  // follow.
  QByteArray text = "fver 1 1\nname: f\nsamples: 100\nflip: off\npoints: " + QByteArray::number(int(points.size())) + "\n";
  for(const auto& p : points)
    text += QByteArray::number(p.first) + " " + QByteArray::number(p.second) + "\n";
  writeTextFile(name, text);
}

} // namespace

TEST(CellMakerTools, NoiseMovesSelectedVerticesOnTheAxesAsked)
{
  StackMesh world;
  const std::vector<CCIndex> v = addBox(world.mesh, P3(1, 1, 1));
  auto& ia = world.mesh.indexAttr();
  AddNoiseToPoints noise(world.setup);
  const std::vector<P3> before = positions(world.mesh, "Box");
  ASSERT_TRUE(noise.run());
  // Nothing is selected yet, and this process then moves nothing instead of falling back to all
  // vertices.
  EXPECT_EQ(positions(world.mesh, "Box"), before);

  ia[v[2]].selected = ia[v[5]].selected = true;
  // Without variance the noise is the constant 0.5, which makes the expected shift exact: 0.5 in x
  // and z, and 0 in y because that axis is off.
  noise.setParm("Variance", "0");
  noise.setParm("Y Dim", "No");
  ASSERT_TRUE(noise.run());
  std::vector<P3> after = positions(world.mesh, "Box");
  for(std::size_t i = 0; i < v.size(); ++i)
    EXPECT_EQ(after[i], (i == 2 || i == 5) ? before[i] + P3(0.5, 0, 0.5) : before[i]);

  // Defaults: offsets in [0, 1) on every axis, on a grid of 1e-4; one vector drawn per vertex.
  noise.setParm("Variance", "1.0");
  noise.setParm("Y Dim", "Yes");
  std::srand(12);
  ASSERT_TRUE(noise.run());
  const std::vector<P3> moved = positions(world.mesh, "Box");
  for(std::size_t i : {2u, 5u})
    for(int a = 0; a < 3; ++a) {
      // Measured from after and not from before, since the run with zero variance has already
      // moved these two vertices.
      const double d = moved[i][a] - after[i][a];
      EXPECT_GE(d, 0);
      EXPECT_LT(d, 1);
      EXPECT_NEAR(d * 10000, std::round(d * 10000), 1e-6);
    }
  // Two selected vertices at three draws each.
  EXPECT_EQ(drawsOf([&] { noise.run(); }), 6);
  noise.setParm("Type", "Uniform");
  EXPECT_EQ(thrown([&] { noise.run(); }), "Parameter 'Type' must be one of 'Equal', 'Normal', got 'Uniform'");
  SetupProcess none;
  AddNoiseToPoints lost(none);
  EXPECT_EQ(thrown([&] { lost.run(); }), "Tools/Cell Maker/Tools/Add Noise To Mesh No current mesh");
}

TEST(CellMakerTools, Projections)
{
  StackMesh world;
  auto& ia = world.mesh.indexAttr();
  const std::vector<CCIndex> v = addBox(world.mesh, P3(1, 1, 1));
  ia[v[0]].pos = P3(3, 4, 0);
  ia[v[1]].pos = P3(0, 0, 0);
  ProjectOnSphere sphere(world.setup);
  struct Case {
    double radius;
    P3 expected;
  };
  // (3, 4, 0) has length 5 and direction (0.6, 0.8, 0), so radius 100 gives (60, 80, 0). A
  // negative radius lands on the opposite side, and a point at the centre has no direction and
  // stays put.
  for(const Case& c : {Case{100, P3(60, 80, 0)}, Case{-100, P3(-60, -80, 0)}}) {
    ia[v[0]].pos = P3(3, 4, 0);
    ASSERT_TRUE(sphere.run(ia, {v[0], v[1]}, P3(0, 0, 0), c.radius));
    EXPECT_NEAR(norm(ia[v[0]].pos - c.expected), 0, 1e-12);
    EXPECT_EQ(ia[v[1]].pos, P3(0, 0, 0));
  }
  ProjectOnCylinder cylinder(world.setup);
  ia[v[0]].pos = P3(3, 4, 7);
  ia[v[1]].pos = P3(0, 0, 5);
  ASSERT_TRUE(cylinder.run(ia, {v[0], v[1]}, Vector<2, double>(0, 0), 10));
  // The distance is taken from the axis only: (3, 4) is scaled by 10 / 5 to (6, 8) while z keeps
  // its 7.
  EXPECT_NEAR(norm(ia[v[0]].pos - P3(6, 8, 7)), 0, 1e-12);
  EXPECT_EQ(ia[v[1]].pos, P3(0, 0, 5));

  // By parameters: the selected vertices when some are, a short centre filled with 0.
  ia[v[0]].pos = P3(3, 4, 1);
  ia[v[2]].selected = true;
  sphere.setParm("Center", "1");
  sphere.setParm("Radius", "2");
  const P3 other = ia[v[0]].pos;
  ASSERT_TRUE(sphere.run());
  EXPECT_EQ(ia[v[0]].pos, other);
  // The centre "1" is read as (1, 0, 0). Vertex 2 started at (0, 1, 0), sqrt(2) away, and is
  // pushed out to 2.
  EXPECT_NEAR(norm(ia[v[2]].pos - P3(1, 0, 0)), 2, 1e-12);
  sphere.setParm("Stack", "Nowhere");
  EXPECT_EQ(thrown([&] { sphere.run(); }),
            "Tools/Cell Maker/Tools/Project on Sphere Unable to get stack or no current stack: Nowhere");
  cylinder.setParm("CC Name", "Nothing");
  EXPECT_TRUE(thrown([&] { cylinder.run(); }).endsWith("No cell complex: Nothing"));
}

TEST(CellMakerTools, ScaleWithOneFunction)
{
  StackMesh world;
  addBox(world.mesh, P3(2, 3, 4));
  writeFunction("one.func", {{0, 1}, {1, 1}});
  ScaleMeshWithFunction scale(world.setup);
  scale.setParm("File Name", "one.func");
  scale.setParm("Scale", "2");
  const std::vector<P3> before = positions(world.mesh, "Box");
  ASSERT_TRUE(scale.run());
  const std::vector<P3> after = positions(world.mesh, "Box");
  for(std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(after[i], P3(before[i].x(), 2 * before[i].y(), before[i].z()));

  // t runs from 0 at the lowest vertex to 1 at the highest; "x" and "W" both mean X.
  writeFunction("ramp.func", {{0, 0}, {1, 1}});
  CCStructure& cs = world.mesh.ccStructure("Box");
  auto& ia = world.mesh.indexAttr();
  ASSERT_TRUE(scale.run(cs, ia, "ramp.func", "W", "Z", 1));
  EXPECT_EQ(positions(world.mesh, "Box")[1], P3(2, 0, 0));
  // t follows x and z is scaled. Vertex 7 has x = 2, so t = 1 and z stays 4, while vertex 6 has x
  // = 0, so t = 0 and z becomes 0. The y of 6 is left from the doubling above.
  EXPECT_EQ(positions(world.mesh, "Box")[7], P3(2, 6, 4));
  EXPECT_EQ(positions(world.mesh, "Box")[6].z(), 0);

  const QString n = "Tools/Cell Maker/Tools/Scale Mesh with Function";
  QDir().mkdir("folder");
  struct Case {
    const char* file;
    const char* pos;
    const char* scaled;
    QString error;
  };
  CCStructure flat(0);
  const Case cases[] = {
    {"", "X", "Y", n + "::run Empty function file name"},
    {"folder", "X", "Y", n + "::run Unable to read function file: folder"},
    {"missing.func", "X", "Y", n + "::run Unable to read function file: missing.func"},
    {"one.func", "x", "X", n + "::run Scaling position axis not implemented yet"},
  };
  for(const Case& c : cases)
    EXPECT_EQ(thrown([&] { scale.run(cs, ia, c.file, c.pos, c.scaled, 1); }), c.error);
  // A complex without vertices has no extent either and ends in the same error as a flat one.
  EXPECT_EQ(thrown([&] { scale.run(flat, ia, "one.func", "Y", "Y", 1); }),
            n + "::run Min and max are the same along axis Y");
}

TEST(CellMakerTools, ScaleWithThreeFunctions)
{
  StackMesh world;
  addBox(world.mesh, P3(2, 3, 4));
  writeFunction("ramp.func", {{0, 1}, {1, 3}});
  ScaleMeshWithFunctions scale(world.setup);
  const std::vector<P3> before = positions(world.mesh, "Box");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(scale.run());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "zlength 4\n");
  // With no function files set, the run succeeds and changes nothing.
  EXPECT_EQ(positions(world.mesh, "Box"), before);

  // The t of x and y is the vertex's z before scaling.
  scale.setParm("XScaleFunc", "ramp.func");
  scale.setParm("ZScaleFunc", "ramp.func");
  ASSERT_TRUE(scale.run());
  const std::vector<P3> after = positions(world.mesh, "Box");
  // The ramp is 1 + 2t. Vertex 7 has t = 1 and factor 3, so x goes from 2 to 6 and z from 4 to 12,
  // while y has no function.
  EXPECT_EQ(after[7], P3(6, 3, 12));
  EXPECT_EQ(after[1], P3(2, 0, 0));
  // The centre (1, 1.5, 2) has t = 2 / 4 = 0.5 and factor 2. Scaling z first would give t = 1 and
  // x = 3.
  EXPECT_EQ(after[8], P3(2, 1.5, 4));

  // No z extent: t would be 0 / 0.
  CCStructure& cs = world.mesh.ccStructure("Box");
  for(CCIndex v : cs.cellsOfDimension(0))
    world.mesh.indexAttr()[v].pos.z() = 1;
  EXPECT_EQ(thrown([&] { scale.run(cs, world.mesh.indexAttr()); }),
            "Tools/Cell Maker/Test Scale Mesh With Func::run Min and max are the same along axis Z");
  // The mesh is still flat here, so getting this message shows that the function files are read
  // before the z extent is checked.
  scale.setParm("YScaleFunc", "nothing.func");
  EXPECT_EQ(thrown([&] { scale.run(cs, world.mesh.indexAttr()); }), "Unable to read Y Scale function: nothing.func");
  writeTextFile("bad.func", "not a function\n");
  scale.setParm("YScaleFunc", "bad.func");
  EXPECT_EQ(thrown([&] { scale.run(cs, world.mesh.indexAttr()); }), "Error reading Y Scale function: bad.func");
  world.mesh.setCCName("");
  EXPECT_EQ(thrown([&] { scale.run(); }), "Tools/Cell Maker/Test Scale Mesh With Func::run No CC Name");
}

TEST(CellMakerTools, HullProcess)
{
  StackMesh world;
  const std::vector<CCIndex> v = addBox(world.mesh, P3(2, 3, 4));
  auto& ia = world.mesh.indexAttr();
  // A near copy of a corner counts once.
  CCStructure& box = world.mesh.ccStructure("Box");
  const CCIndex copy = CCIndexFactory.getIndex();
  ia[copy].pos = P3(2, 3, 4.00005);
  box.addCell(copy, {});
  ConvexHullCGAL hull(world.setup);
  ASSERT_TRUE(hull.run());
  EXPECT_EQ(world.mesh.ccName(), "Convex Hull");
  CCStructure& out = world.mesh.ccStructure("Convex Hull");
  EXPECT_EQ(out.cellsOfDimension(0).size(), 8u);
  // The hull is triangulated: six sides of two triangles each. The centre lies inside and adds no
  // vertex.
  EXPECT_EQ(out.cellsOfDimension(2).size(), 12u);
  EXPECT_EQ(box.cellsOfDimension(0).size(), 10u);
  std::set<P3> corners;
  for(CCIndex c : out.cellsOfDimension(0))
    corners.insert(ia[c].pos);
  // Of the two near copies the exact corner is kept, not the one at z = 4.00005.
  EXPECT_EQ(corners.count(P3(2, 3, 4)), 1u);
  EXPECT_EQ(corners.count(P3(1, 1.5, 2)), 0u);

  // The stack's frame turned by 90 degrees about z turns the hull.
  qglviewer::Frame turned;
  turned.setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), M_PI / 2));
  // A quarter turn about z maps (x, y) to (-y, x), so (2, 3, 4) becomes (-3, 2, 4) and (2, 0, 0)
  // becomes (0, 2, 0).
  ASSERT_TRUE(hull.run(box, out, ia, false, frameMatrix(turned)));
  std::set<P3> rounded;
  for(CCIndex c : out.cellsOfDimension(0)) {
    const P3& p = ia[c].pos;
    // The turn leaves tiny rounding errors that an exact lookup in the set would not forgive. Five
    // decimals remove them and still tell 4 from 4.00005.
    rounded.insert(P3(std::round(p.x() * 1e5) / 1e5, std::round(p.y() * 1e5) / 1e5, std::round(p.z() * 1e5) / 1e5));
  }
  EXPECT_EQ(rounded.count(P3(-3, 2, 4)), 1u);
  EXPECT_EQ(rounded.count(P3(0, 2, 0)), 1u);

  // Selected vertices only: three of them are planar, the process says so.
  world.mesh.setCCName("Box");
  hull.setParm("Work on Selection", "Yes");
  for(int i : {0, 1, 2})
    ia[v[std::size_t(i)]].selected = true;
  const QString planar = "ConvexHullCGAL::run Data planar. It is not possible to run this process on 2D data";
  // A run that fails leaves the earlier hull as it was, and a first one leaves no hull behind.
  const ComplexState earlier = complexState(world.mesh, "Convex Hull");
  // A failed run also leaves "Box" current, which the next run() depends on.
  EXPECT_EQ(thrown([&] { hull.run(); }), planar);
  EXPECT_EQ(complexState(world.mesh, "Convex Hull"), earlier);
  world.mesh.erase("Convex Hull");
  EXPECT_EQ(thrown([&] { hull.run(); }), planar);
  EXPECT_FALSE(world.mesh.exists("Convex Hull"));
  // Vertices 0, 1 and 2 all have z = 0. Vertex 7 lies off that plane, and the four together form a
  // tetrahedron.
  ia[v[7]].selected = true;
  ASSERT_TRUE(hull.run());
  EXPECT_EQ(world.mesh.ccStructure("Convex Hull").cellsOfDimension(0).size(), 4u);
  // The last success made the output current again, and the process refuses to read the complex it
  // would overwrite.
  EXPECT_EQ(thrown([&] { hull.run(); }), "Tools/Cell Maker/Tools/Convex Hull From Mesh::run The current cell complex is the output \"Convex Hull\"");
}
