// Face selections: presets, growth across edges of two faces, boundary faces of 3D complexes,
// self-crossing outlines, normals within an angle, and growth by normal and distance.

#include "SelectionTestUtil.h"

#include "MeshProcessSelectionFaces.hpp"

#include <functional>

using namespace vlt;
using namespace seltest;

namespace {

// Two tetrahedra (0, 1, 2, 3) and (1, 2, 3, 4) sharing the face (1, 2, 3).
Shape twoTetrahedra()
{
  Shape s;
  s.points = {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(0, 0, 1), P3(1, 1, 1)};
  s.volumes = {tetraFaces(0, 1, 2, 3), tetraFaces(4, 1, 3, 2)};
  return s;
}

// The face of the complex with exactly these vertices.
CCIndex faceWith(const CCStructure& cs, const Cells& c, std::set<unsigned> vertices)
{
  for(CCIndex f : c.faces) {
    std::set<unsigned> has;
    for(CCIndex v : cs.faceVertices(f))
      has.insert(unsigned(std::find(c.vertices.begin(), c.vertices.end(), v) - c.vertices.begin()));
    if(has == vertices)
      return f;
  }
  return CCIndex::UNDEF;
}

} // namespace

TEST_F(WithMesh, FacePresetsAndGrowthAcrossEdgesOfTwoFaces)
{
  const Cells g = addShape(*mesh, "Grid", grid(3, 3));
  // Vertex 5 at (1, 1) lies on six triangles.
  select(*mesh, {g.vertices[5]});
  MeshSelectFacesOfVertices ofVertices(setup);
  EXPECT_TRUE(ofVertices.run());
  EXPECT_EQ(selectedNumbers(*mesh, g.faces), (std::vector<unsigned>{0, 1, 3, 6, 8, 9}));
  EXPECT_EQ(selectedNumbers(*mesh, g.vertices), (std::vector<unsigned>{5}));
  clearAll(*mesh);
  EXPECT_TRUE(ofVertices.run());
  EXPECT_TRUE(selection(*mesh).empty());
  EXPECT_TRUE(MeshSelectFacesOfVolumes(setup).run());  // a surface has no volumes
  EXPECT_TRUE(selection(*mesh).empty());
  select(*mesh, {g.faces[8]});
  EXPECT_TRUE(MeshSelectAdjacentFaces(setup).run());
  EXPECT_EQ(selectedNumbers(*mesh, g.faces), (std::vector<unsigned>{3, 8, 9, 11}));

  // Across edges of exactly two faces: from the outer face (0, 1, 2) of two tetrahedra, not
  // across its edge (1, 2), where the shared wall meets the surface.
  const Cells t = addShape(*mesh, "Two", twoTetrahedra());
  const CCStructure& cs = mesh->ccStructure("Two");
  clearAll(*mesh);
  select(*mesh, {faceWith(cs, t, {0, 1, 2})});
  EXPECT_TRUE(MeshSelectAdjacentFaces3DBoundary(setup).run());
  std::vector<CCIndex> expected = {faceWith(cs, t, {0, 1, 2}), faceWith(cs, t, {0, 1, 3}), faceWith(cs, t, {0, 2, 3})};
  std::sort(expected.begin(), expected.end());
  std::vector<CCIndex> got = selectedOf(*mesh, t.faces);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
}

TEST_F(WithMesh, BoundaryFacesOfA3DMesh)
{
  addShape(*mesh, "Grid", grid(1, 1));
  MeshSelectBoundaryFaces p(setup);
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Selection/Faces/Select Boundary Faces::run Must be a 3D mesh");

  const Cells t = addShape(*mesh, "Two", twoTetrahedra());
  const CCIndex wall = faceWith(mesh->ccStructure("Two"), t, {1, 2, 3});
  StderrCapture status;
  drawParms().takeChanges();
  EXPECT_TRUE(p.run());
  EXPECT_EQ(status.text(), "Selected 6 face(s)\n");
  std::vector<CCIndex> outer;
  for(CCIndex f : t.faces)
    if(f != wall)
      outer.push_back(f);
  EXPECT_EQ(selectedOf(*mesh, t.faces), outer);
  std::vector<CCIndex> listed(drawParms().changedFaces.begin(), drawParms().changedFaces.end());
  std::sort(listed.begin(), listed.end());
  std::sort(outer.begin(), outer.end());
  EXPECT_EQ(listed, outer);
  EXPECT_TRUE(drawParms().isChanged(CCDrawParms::FaceSelect));

  // All selected already: nothing is listed, and with an empty list no notice goes out.
  drawParms().changedFaces.clear();
  drawParms().takeChanges();
  StderrCapture again;
  EXPECT_TRUE(p.run());
  EXPECT_EQ(again.text(), "Selected 0 face(s)\n");
  EXPECT_EQ(drawParms().changes(), 0u);
}

TEST_F(WithMesh, FacesWhoseOutlineCrossesItself)
{
  Shape s;
  auto square = [&](std::vector<P3> corners) {
    const unsigned base = unsigned(s.points.size());
    s.points.insert(s.points.end(), corners.begin(), corners.end());
    s.faces.push_back({base, base + 1, base + 2, base + 3});
  };
  square({P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0)});          // convex
  // Bow ties with lobes of unequal size, so that they have a normal to turn by.
  square({P3(2, 0, 0), P3(4, 2, 0), P3(4, 0, 0), P3(2, 1, 0)});          // bow tie
  square({P3(5, 0, 0), P3(6, 0, 0), P3(6, 0, 0), P3(5, 1, 0)});          // two corners in one place
  square({P3(0, 3, 0), P3(0, 3, 1), P3(0, 4, 1), P3(0, 4, 0)});          // convex, upright
  square({P3(2, 3, 0), P3(2, 5, 2), P3(2, 5, 0), P3(2, 3, 1)});          // bow tie, upright
  square({P3(4, 3, 0), P3(5, 3, 0), P3(5, 4, 0), P3(4.7, 3.3, 0)});      // concave, not crossing
  const unsigned base = unsigned(s.points.size());
  s.points.insert(s.points.end(), {P3(6, 0, 0), P3(8, 0, 0), P3(7, 0, 0)});  // a flat triangle
  s.faces.push_back({base, base + 1, base + 2});
  const Cells c = addShape(*mesh, "Quads", s);

  StderrCapture status;
  MeshSelectFacesSelfIntersect p(setup);
  EXPECT_TRUE(p.run());
  EXPECT_EQ(selectedNumbers(*mesh, c.faces), (std::vector<unsigned>{1, 2, 4}));
  EXPECT_EQ(status.text(), "Selected 3 face(s)\n");
  EXPECT_EQ(drawParms().changedFaces.size(), 3u);
}

TEST_F(WithMesh, FacesByTheAngleOfTheirNormal)
{
  Shape s = grid(1, 1);
  const Shape down = grid(1, 1, 1.0, 3.0);
  s.points.insert(s.points.end(), down.points.begin(), down.points.end());
  s.faces.push_back({4, 6, 5});  // facing -z
  s.points.push_back(P3(9, 0, 0));
  s.points.push_back(P3(10, 0, 0));
  s.points.push_back(P3(11, 0, 0));
  s.faces.push_back({8, 9, 10});  // flat: no normal
  const Cells c = addShape(*mesh, "Faces", s);
  ASSERT_EQ(c.faces.size(), 4u);
  const std::string name = "Mesh/Selection/Faces/Select Faces by Angle::run ";
  struct Case {
    const char* direction;
    const char* angle;
    const char* select;
    std::vector<unsigned> before;
    std::string failure;
    std::vector<unsigned> after;
  };
  const Case cases[] = {
    {"0.0 0.0 1.0", "0.001", "Yes", {}, "", {0, 1}},
    {"0 0 5", "90", "Yes", {}, "", {0, 1}},
    {"0 0 -1", "15", "Yes", {}, "", {2}},
    {"1 0 0", "90", "Yes", {}, "", {}},  // at right angles: not less than 90
    {"0 0 1", "0", "Yes", {}, "", {}},
    {"0 0 1", "30", "No", {0, 2, 3}, "", {2, 3}},  // clears; the flat face keeps its flag
    {"0 0 0", "15", "Yes", {}, name + "Bad direction", {}},
    {"0 0 1", "90.5", "Yes", {}, name + "Angle must be between 0-90 degrees", {}},
    {"0 0 1", "-1", "Yes", {}, name + "Angle must be between 0-90 degrees", {}},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(std::string(k.direction) + " " + k.angle);
    clearAll(*mesh);
    for(unsigned f : k.before)
      select(*mesh, {c.faces[f]});
    MeshSelectFacesByAngle p(setup);
    p.setParm("Direction", k.direction);
    p.setParm("Angle", k.angle);
    p.setParm("Select", k.select);
    EXPECT_EQ(thrownText([&] { EXPECT_TRUE(p.run()); }), k.failure);
    EXPECT_EQ(selectedNumbers(*mesh, c.faces), k.failure.empty() ? k.after : k.before);
  }
}

TEST_F(WithMesh, ExtendFacesByNormalAndDistance)
{
  // A 3 x 3 grid (faces 2k and 2k + 1 in square k = 3 j + i) with its far corner raised, which
  // turns the normals of that square's two faces, 16 and 17, far from +z. Faces 8 and 9 (the
  // middle square) have no edge on the border; faces 0, 1, 2, 4, 7, 10, 13, 15, 16 and 17 have.
  Shape s = grid(3, 3);
  s.points[15][2] = 3.0;
  const Cells c = addShape(*mesh, "Grid", s);
  std::vector<unsigned> flat, every;
  for(unsigned f = 0; f < 18; ++f) {
    every.push_back(f);
    if(f < 16)
      flat.push_back(f);
  }
  struct Case {
    const char* name;
    std::vector<unsigned> seeds;
    const char* angle;
    const char* distance;
    const char* outerOnly;
    std::vector<unsigned> after;
  };
  const Case cases[] = {
    {"nothing selected", {}, "30", "40", "True", {}},
    {"distance 0 adds nothing", {8}, "30", "0", "False", {8}},
    {"the middle square's partner", {8}, "30", "0.5", "False", {8, 9}},
    {"only faces on the border", {8}, "30", "0.5", "True", {8}},
    {"flat border faces", {0}, "30", "40", "True", {0, 1, 2, 4, 7, 10, 13, 15}},
    {"flat faces", {0}, "30", "40", "False", flat},
    {"any normal", {0}, "180", "40", "False", every},
    {"from several seeds", {0, 5, 9, 12}, "30", "40", "False", flat},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clearAll(*mesh);
    drawParms().changedFaces.clear();
    drawParms().takeChanges();
    for(unsigned f : k.seeds)
      select(*mesh, {c.faces[f]});
    MeshExtendFaceSelectionByNormal p(setup);
    p.setParm("Angle", k.angle);
    p.setParm("Euclidean Distance", k.distance);
    p.setParm("Only Periclinal Outer Faces", k.outerOnly);
    EXPECT_TRUE(p.run());
    EXPECT_EQ(selectedNumbers(*mesh, c.faces), k.after);
    // Each added face listed once, however many seeds reach it.
    EXPECT_EQ(drawParms().changedFaces.size(), k.after.size() - k.seeds.size());
    EXPECT_TRUE(drawParms().isChanged(CCDrawParms::FaceSelect));
  }
}
