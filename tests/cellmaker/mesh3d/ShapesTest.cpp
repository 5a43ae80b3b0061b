// Solids, subdivided spheres and boxes of tetrahedra.

#include "Volumes.h"

#include "StackMesh.h"
#include "ThrownText.h"

#include "CellMakerMesh3D.hpp"

#include "data/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlt;
using namespace vlt::test;

namespace {

using P3 = Vector<3, double>;

// Gives V - E + F. Each size is cast to int before subtracting because sizes are unsigned: for a
// cube, 8 - 12 would wrap around before the 6 faces are added.
int eulerCharacteristic(const CCStructure& cs)
{
  return int(cs.cellsOfDimension(0).size()) - int(cs.cellsOfDimension(1).size()) + int(cs.cellsOfDimension(2).size());
}

// The one volume of cs: closed, outward, its vertices on the sphere of the radius.
void expectSphereVolume(const CCStructure& cs, const IndexAttr& ia, double radius, int label, const std::string& what)
{
  // Guards the [0] below. A failed ASSERT leaves only this helper, so the calling test carries on
  // with its next statement.
  ASSERT_EQ(cs.cellsOfDimension(3).size(), 1u) << what;
  const CCIndex v = cs.cellsOfDimension(3)[0];
  EXPECT_EQ(ia[v].label, label) << what;
  EXPECT_TRUE(closedVolume(cs, v)) << what;
  EXPECT_GT(enclosedVolume(cs, ia, v), 0) << what;
  // A surface without handles gives 2, as in 8 - 12 + 6 for a cube; a torus would give 0, though
  // it too is closed and oriented.
  EXPECT_EQ(eulerCharacteristic(cs), 2) << what;
  for(CCIndex p : cs.cellsOfDimension(0))
    EXPECT_NEAR(norm(ia[p].pos), radius, 1e-9 * radius) << what;
}

} // namespace

TEST(PlatonicSolid, FiveSolidsOnTheRadiusWithFreshLabels)
{
  struct Case {
    const char* solid;
    std::size_t v, e, f, corners;
  };
  // In each row corners * f = 2 * e, since every edge borders two faces: the dodecahedron has 5 *
  // 12 = 60 = 2 * 30.
  const Case cases[] = {
    {"Tetrahedron (4 sides)", 4, 6, 4, 3},   {"Cube (6 sides)", 8, 12, 6, 4},
    {"Octahedron (8 sides)", 6, 12, 8, 3},   {"Dodecahedron (12 sides)", 20, 30, 12, 5},
    {"Icosahedron (20 sides)", 12, 30, 20, 3},
  };
  StackMesh world;
  PlatonicSolid solid(world.setup);
  const auto& ia = world.mesh.indexAttr();
  // Read before the first run: every solid must take the next label, hence the ++label in the
  // loop.
  int label = world.mesh.labelCounter;
  for(const Case& c : cases) {
    solid.setParm("Solid", c.solid);
    ASSERT_TRUE(solid.run()) << c.solid;
    const CCStructure& cs = world.mesh.ccStructure("Platonic Solid");
    EXPECT_EQ(cs.cellsOfDimension(0).size(), c.v) << c.solid;
    EXPECT_EQ(cs.cellsOfDimension(1).size(), c.e) << c.solid;
    EXPECT_EQ(cs.cellsOfDimension(2).size(), c.f) << c.solid;
    for(CCIndex f : cs.cellsOfDimension(2))
      EXPECT_EQ(cs.faceVertices(f).size(), c.corners) << c.solid;
    expectSphereVolume(cs, ia, 200, ++label, c.solid);
    for(CCIndex p : cs.cellsOfDimension(0)) {
      EXPECT_NEAR(norm(ia[p].nrml), 1, 1e-12) << c.solid;
      // A unit normal whose dot product with a position of length 200 is 200 must point straight
      // outward.
      EXPECT_NEAR(ia[p].nrml * ia[p].pos, 200, 1e-9) << c.solid;
    }
    EXPECT_EQ(world.mesh.ccName(), "Platonic Solid");
  }
  CCStructure untouched(3);
  // A refused run must return false and leave no vertices in the complex it was given.
  EXPECT_FALSE(solid.run(untouched, world.mesh.indexAttr(), 5, 1, 1));
  EXPECT_TRUE(untouched.cellsOfDimension(0).empty());
}

TEST(SubdividedSpheres, EveryPassKeepsTheVerticesOnTheRadius)
{
  StackMesh world;
  const auto& ia = world.mesh.indexAttr();
  IcoSphere ico(world.setup);
  ico.setParm("Radius", "50");
  // Each pass adds one vertex per edge and quadruples the edges: 12 + 30 = 42, 42 + 120 = 162, 162
  // + 480 = 642.
  const std::size_t vertices[] = {12, 42, 162, 642};
  for(int passes = 0; passes <= 3; ++passes) {
    ico.setParm("Subdivide Passes", QString::number(passes));
    ASSERT_TRUE(ico.run());
    const CCStructure& cs = world.mesh.ccStructure("Sphere");
    EXPECT_EQ(cs.cellsOfDimension(0).size(), vertices[passes]) << passes;
    // The counter is read after the run, so the new volume must carry the label just counted.
    expectSphereVolume(cs, ia, 50, world.mesh.labelCounter, "icosphere " + std::to_string(passes));
  }

  SphereFromTetra tetra(world.setup);
  tetra.setParm("CC Name", "Tetra Sphere");
  tetra.setParm("Radius", "30");
  for(const char* passes : {"0", "2"}) {
    tetra.setParm("Subdivide Passes", passes);
    tetra.setParm("Smooth Passes", "1");
    ASSERT_TRUE(tetra.run());
    expectSphereVolume(world.mesh.ccStructure("Tetra Sphere"), ia, 30, world.mesh.labelCounter,
                       std::string("tetra ") + passes);
  }
  // Looks at what the loop's last run, with two passes, left behind. The run with no passes below
  // must then give exactly 4 vertices, so a run replaces the complex instead of adding to it.
  EXPECT_EQ(world.mesh.ccStructure("Tetra Sphere").cellsOfDimension(0).size() > 4, true);
  tetra.setParm("Subdivide Passes", "0");
  ASSERT_TRUE(tetra.run());
  EXPECT_EQ(world.mesh.ccStructure("Tetra Sphere").cellsOfDimension(0).size(), 4u);

  ico.setParm("CC Name", "");
  EXPECT_EQ(thrownText([&] { ico.run(); }), (ico.name() + "::run No CC Name").toStdString());
}

TEST(TetrahedraCubes, BoxOfFortyTetrahedra)
{
  StackMesh world;
  TetrahedraCubes cube(world.setup);
  for(const char* axis : {"X", "Y", "Z"})
    cube.setParm(QString("Elements ") + axis, "2");
  ASSERT_TRUE(cube.run());
  const CCStructure& cs = world.mesh.ccStructure("Tetrahedral Mesh");
  const auto& ia = world.mesh.indexAttr();
  // Two elements along an axis have three grid points, and neighbouring elements share theirs: 3 *
  // 3 * 3 = 27.
  EXPECT_EQ(cs.cellsOfDimension(0).size(), 27u);
  const std::map<int, CCIndex> volumes = volumesByLabel(cs, ia);
  // Eight boxes of five tetrahedra. Forty distinct labels running from 1 to 40 leave no gap.
  ASSERT_EQ(volumes.size(), 40u);
  EXPECT_EQ(volumes.begin()->first, 1);
  EXPECT_EQ(volumes.rbegin()->first, 40);
  double total = 0;
  for(const auto& v : volumes) {
    EXPECT_EQ(cs.bounds(v.second).size(), 4u);
    EXPECT_TRUE(closedVolume(cs, v.second)) << v.first;
    const double volume = enclosedVolume(cs, ia, v.second);
    // Cutting a unit cube in five gives four corner pieces of 1/6 and a middle one of 1/3, so 0.1
    // lies below both and still catches flat or inverted pieces.
    EXPECT_GT(volume, 0.1) << v.first;
    total += volume;
  }
  EXPECT_NEAR(total, 8, 1e-9);
  // Inner triangles bound two tetrahedra, those on the box's six sides one.
  std::size_t inner = 0, outer = 0;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const std::size_t n = cs.incidentCells(f, 3).size();
    EXPECT_TRUE(n == 1 || n == 2);
    (n == 2 ? inner : outer) += 1;
  }
  // Six sides of four squares, each cut in two triangles, make 48. The 40 tetrahedra have 160
  // faces in all, so (160 - 48) / 2 = 56 are shared.
  EXPECT_EQ(outer, 48u);
  EXPECT_EQ(inner, 56u);

  // With no elements along one axis the run still succeeds, and the volumes of the earlier run
  // must be gone.
  cube.setParm("Elements Z", "0");
  ASSERT_TRUE(cube.run());
  EXPECT_TRUE(world.mesh.ccStructure("Tetrahedral Mesh").cellsOfDimension(3).empty());
}
