// The mesh builder: merging of positions and faces, volumes by label, complexes added whole.

#include "FinishesWithin.h"
#include "StderrCapture.h"
#include "MeshBuilder.hpp"

#include "CCTestMeshes.h"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>

using namespace vlt;
using P = MeshBuilder::Point;

namespace {

using CerrCapture = vlt::test::StderrCapture;

std::string thrownText(const std::function<void()>& f)
{
  try {
    f();
  } catch(const QString& s) {
    return s.toStdString();
  }
  return "<nothing thrown>";
}

// A unit cube as six outward quads.
std::vector<std::vector<P>> cubeFaces(double x0)
{
  auto p = [x0](double x, double y, double z) { return P(x0 + x, y, z); };
  return {{p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)}, {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)},
          {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)}, {p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0)},
          {p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)}, {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)}};
}

} // namespace

TEST(MeshBuilderTest, EdgeCases)
{
  AttrMap<CCIndex, CCIndexData> attr;
  const struct
  {
    const char* what;
    std::function<void()> check;
  } cases[] = {
    {"closer than the tolerance merges, exactly the tolerance apart does not",
     [&] {
       MeshBuilder b(attr, 2, 0.5);
       EXPECT_EQ(b.addVertex(P(0, 0, 0)), 0);
       EXPECT_EQ(b.addVertex(P(0.25, 0, 0)), 0);
       EXPECT_EQ(b.addVertex(P(0.5, 0, 0)), 1);
       EXPECT_EQ(b.addVertex(P(0.1, 5, 0)), 2);
       // Sorted between the two, but near the first.
       EXPECT_EQ(b.addVertex(P(0.05, 0.01, 0)), 0);
       EXPECT_EQ(b.addVertex(P(0.5, 0.4999, 0)), 1);
       EXPECT_EQ(attr[b.vertices[0]].pos, P(0, 0, 0)); // the first position stays
     }},
    {"two triangles sharing an edge: four vertices, two faces",
     [&] {
       MeshBuilder b(attr, 2, 1e-10);
       b.addTri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), 1);
       b.addTri(P(1, 0, 0), P(1, 1, 0), P(0, 1, 0 + 1e-12), 1);
       EXPECT_EQ(b.vertices.size(), 4u);
       EXPECT_EQ(b.faces.size(), 2u);
     }},
    {"3-D: the same corners in another order are one face, +1 and -1",
     [&] {
       MeshBuilder b(attr, 3, 1e-10);
       b.addTri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), 1);
       EXPECT_EQ(b.addTri(P(1, 0, 0), P(0, 0, 0), P(0, 1, 0), 2), 0);
       EXPECT_EQ(b.faces.size(), 1u);
       ASSERT_EQ(b.volumeFaces.size(), 2u);
       EXPECT_EQ(b.volumeFaces[0], std::vector<int>{1});
       EXPECT_EQ(b.volumeFaces[1], std::vector<int>{-1});
       EXPECT_EQ(attr[b.volumes[1]].label, 2);
     }},
    {"3-D by vertex number: Merge finds a face of the same corners, a New face neither finds nor is found",
     [&] {
       MeshBuilder b(attr, 3, 1e-10);
       for(const P& p : {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)})
         b.addVertex(p);
       EXPECT_EQ(b.addFace({0, 1, 2}, 1, 0, MeshBuilder::Identity::New), 0);
       EXPECT_EQ(b.addFace({2, 1, 0}, 2, 0, MeshBuilder::Identity::Merge), 1);
       EXPECT_EQ(b.addFace({1, 0, 2}, 3, 0, MeshBuilder::Identity::Merge), 1);
       EXPECT_EQ(b.addTri(P(0, 1, 0), P(0, 0, 0), P(1, 0, 0), 4), 1);
       b.addWall(0, 2); // face 0 reversed in the volume of label 2
       ASSERT_EQ(b.volumeFaces.size(), 4u);
       EXPECT_EQ(b.volumeFaces[0], std::vector<int>{1});
       EXPECT_EQ(b.volumeFaces[1], (std::vector<int>{2, -1}));
       EXPECT_EQ(b.volumeFaces[2], std::vector<int>{-2});
       EXPECT_EQ(b.faces.size(), 2u);
     }},
    {"3-D: a neighbour label makes the neighbour's volume, 0 does not",
     [&] {
       MeshBuilder b(attr, 3, 1e-10);
       b.addFace({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, 4, 0);
       EXPECT_EQ(b.volumes.size(), 1u);
       b.addFace({P(0, 0, 1), P(1, 0, 1), P(0, 1, 1)}, 4, 7);
       ASSERT_EQ(b.volumes.size(), 2u);
       EXPECT_EQ(b.volumeFaces[1], std::vector<int>{-2});
       CerrCapture err;
       b.addFace({P(0, 1, 1), P(1, 0, 1), P(0, 0, 1)}, 7, 4);
       EXPECT_EQ(err.text(), "MeshBuilder::addFace Warning, two labels provided for existing face in 3D mesh");
       EXPECT_EQ(b.volumeFaces[1], (std::vector<int>{-2, -2}));
     }},
    {"labels: 0 throws in 3-D and is stored in 2-D",
     [&] {
       MeshBuilder b3(attr, 3, 1e-10);
       EXPECT_EQ(thrownText([&] { b3.addTri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), 0); }),
                 "MeshBuilder::addFace 3D cells must have labels");
       EXPECT_EQ(b3.vertices.size(), 3u); // what came before the throw stays
       MeshBuilder b2(attr, 2, 1e-10);
       b2.addTri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), 0);
       b2.addTri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), -3);
       EXPECT_EQ(b2.faces.size(), 2u); // never merged in 2-D
       EXPECT_EQ(attr[b2.faces[1]].label, -3);
       CerrCapture err;
       b2.addFace({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, 1, 2);
       EXPECT_EQ(err.text(), "MeshBuilder::addFace Warning, neighbor label provided for 2D mesh");
       EXPECT_EQ(thrownText([&] { MeshBuilder(attr, 4, 1e-10); }), "MeshBuilder::MeshBuilder Invalid dimension: 4");
     }},
    {"after clearMergeCache a known position makes a new vertex",
     [&] {
       MeshBuilder b(attr, 3, 1e-10);
       b.addVertex(P(1, 2, 3));
       EXPECT_TRUE(b.clearMergeCache());
       EXPECT_EQ(b.addVertex(P(1, 2, 3)), 1);
     }},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

TEST(MeshBuilderTest, BuildsComplexes)
{
  AttrMap<CCIndex, CCIndexData> attr;
  // Two cubes, each face added once from its own cube: the shared wall merges into one face.
  MeshBuilder b(attr, 3, 1e-10);
  for(int cube = 0; cube < 2; ++cube)
    for(auto& f : cubeFaces(cube))
      b.addFace(f, cube + 1, 0);
  EXPECT_EQ(b.vertices.size(), 12u);
  EXPECT_EQ(b.faces.size(), 11u);
  CCStructure cs = TriMeshStructure(); // replaced by createMesh
  ASSERT_TRUE(b.createMesh(cs));
  EXPECT_EQ(cs.csType(), "CCF");
  EXPECT_EQ(cs.cellCount(3), 2u);
  cctest::checkInvariants(cs, "two cubes from the builder");
  EXPECT_EQ(cctest::borderCount(cs), 10);
  EXPECT_EQ(attr[cs.cellsOfDimension(3)[1]].label, 2);

  // Adding that complex whole to new builders: volumes to 3-D, faces to 2-D (these need labels).
  MeshBuilder again(attr, 3, 1e-10);
  ASSERT_TRUE(again.addCC(cs, nullptr));
  CCStructure copy;
  ASSERT_TRUE(again.createMesh(copy));
  EXPECT_EQ(copy.cellCount(2), 11u);
  EXPECT_EQ(copy.cellCount(3), 2u);
  cctest::checkInvariants(copy, "copied cubes");
  EXPECT_EQ(thrownText([&] { again.addCC(cs, nullptr); }), "MeshBuilder::addMesh Volumes must be uniquely labeled");

  MeshBuilder flat(attr, 2, 1e-10);
  EXPECT_EQ(thrownText([&] { flat.addCC(cs, nullptr); }), "MeshBuilder::addMesh Faces must be labeled");
  for(CCIndex f : cs.cellsOfDimension(2))
    attr[f].label = 9;
  MeshBuilder flat2(attr, 2, 1e-10);
  ASSERT_TRUE(flat2.addCC(cs, nullptr));
  EXPECT_EQ(flat2.faces.size(), 11u);
  EXPECT_EQ(flat2.vertices.size(), 12u);

  // As a surface the shared wall's edges would carry three faces: refused.
  CCStructure surface(2);
  {
    CerrCapture err;
    EXPECT_FALSE(flat2.createMesh(surface));
    EXPECT_NE(err.text().find("has 3 faces"), std::string::npos);
  }
  EXPECT_EQ(thrownText([&] { MeshBuilder(attr, 3, 1e-10).addCC(surface, nullptr); }),
            "MeshBuilder::addMesh Mesh to add (2) must be >= to MeshBuilder dimension (3)");

  // Corners that merge make a degenerate face: the complex is refused, not built wrong.
  MeshBuilder coarse(attr, 2, 0.5);
  coarse.addTri(P(0, 0, 0), P(0.1, 0, 0), P(1, 1, 0), 1);
  CCStructure bad(2);
  CerrCapture err;
  EXPECT_FALSE(coarse.createMesh(bad));
  EXPECT_NE(err.text().find("repeats vertex"), std::string::npos);
}

// The merge search looks in the grid cells near a position; it must find the same vertex as the
// full scan: the vertex at the position itself, else the first (in x, y, z order) of those closer
// than the tolerance. Tolerances large and small against the spread, so that many positions lie
// near cell borders.
TEST(MeshBuilderTest, MergeSearchMatchesTheFullScan)
{
  for(const double tolerance : {0.3, 0.006}) {
    SCOPED_TRACE(tolerance);
    AttrMap<CCIndex, CCIndexData> ia;
    MeshBuilder b(ia, 3, tolerance);
    std::srand(47);
    for(int i = 0; i < 4000; ++i) {
      // Few distinct x values (grid planes), jittered y and z, some exactly repeated.
      const P p(double(std::rand() % 4) * 0.25, double(std::rand() % 200) * 0.05 + (std::rand() % 3) * 0.004,
                double(std::rand() % 200) * 0.05 - (std::rand() % 3) * 0.004);
      int expected = -1;
      for(std::size_t v = 0; v < b.vertices.size() && expected < 0; ++v)
        if(ia[b.vertices[v]].pos == p)
          expected = int(v);
      int first = -1;
      for(std::size_t v = 0; v < b.vertices.size() && expected < 0; ++v) {
        const P& q = ia[b.vertices[v]].pos;
        if((q - p).norm() < tolerance && (first < 0 || q < ia[b.vertices[std::size_t(first)]].pos))
          first = int(v);
      }
      if(expected < 0)
        expected = first;
      if(expected < 0)
        expected = int(b.vertices.size());
      ASSERT_EQ(b.addVertex(p), expected) << i;
    }
    EXPECT_GT(b.vertices.size(), 100u);
  }
}

// Forgotten vertices and faces empty slots of the builder's hash tables that the probes of other
// entries run through: what is still held must be found (and not made a second time), what was
// forgotten not, however the forgotten ones lie among the rest.
TEST(MeshBuilderTest, ForgettingLeavesTheRestFound)
{
  AttrMap<CCIndex, CCIndexData> ia;
  MeshBuilder b(ia, 3, 1e-10);
  const int n = 2000;
  std::vector<P> points;
  for(int i = 0; i < n; ++i)
    points.emplace_back(double(i % 13), double((i / 13) % 11), double(i / 143));
  for(int i = 0; i < n; ++i)
    ASSERT_EQ(b.addVertex(points[std::size_t(i)]), i);
  for(int i = 0; i + 2 < n; ++i)
    ASSERT_EQ(b.addFace({unsigned(i), unsigned(i + 1), unsigned(i + 2)}, 1, 0, MeshBuilder::Identity::Merge), i);
  for(int i = 0; i < n; i += 3) {
    b.forgetVertex(i);
    if(i + 2 < n)
      b.forgetFace({unsigned(i), unsigned(i + 1), unsigned(i + 2)});
  }

  std::vector<int> lostVertices, lostFaces, foundForgotten;
  for(int i = 0; i < n; ++i) {
    const int at = b.vertexAt(points[std::size_t(i)]);
    if(i % 3 == 0 && at >= 0)
      foundForgotten.push_back(i);
    if(i % 3 != 0 && at != i)
      lostVertices.push_back(i);
  }
  for(int i = 1; i < n; ++i)
    if(i % 3 != 0 && b.addVertex(points[std::size_t(i)]) != i)
      lostVertices.push_back(i);
  const std::size_t faces = b.faces.size();
  for(int i = 0; i + 2 < n; ++i)
    if(i % 3 != 0 && b.addFace({unsigned(i + 2), unsigned(i), unsigned(i + 1)}, 2, 0, MeshBuilder::Identity::Merge) != i)
      lostFaces.push_back(i);
  EXPECT_EQ(lostVertices, std::vector<int>());
  EXPECT_EQ(lostFaces, std::vector<int>());
  EXPECT_EQ(foundForgotten, std::vector<int>());
  EXPECT_EQ(b.vertices.size(), std::size_t(n));
  EXPECT_EQ(b.faces.size(), faces);
  // A forgotten face is made anew.
  EXPECT_EQ(b.addFace({0, 1, 2}, 2, 0, MeshBuilder::Identity::Merge), int(faces));

  // Vertices made and forgotten one after another: the emptied slots must not fill the table.
  test::finishesWithin(std::chrono::seconds(60), "made and forgotten vertices", [&] {
    for(int i = 0; i < 100000; ++i) {
      const P p(0.5, 0.25, double(i));
      const int v = b.addVertex(p);
      ASSERT_EQ(b.vertexAt(p), v);
      b.forgetVertex(v);
      ASSERT_EQ(b.vertexAt(p), -1);
    }
  });
  EXPECT_EQ(b.vertexAt(points[1]), 1);
  EXPECT_EQ(b.vertexAt(points[n - 1]), n - 1);
}
