// Face values from vertex values and back, face labels from vertex labels and the other way, on
// both kinds of complex, and the same through a binding for long lists.

#include "CCTestMeshes.h"

#include "algo/FaceAttr.h"
#include "algo/LabelPropagation.h"
#include "algo/UpdateGeometry.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

using namespace vlt;
using namespace cctest;

TEST(FaceAttrTest, FacesTakeTheMeanOfTheirVertices)
{
  const Soup s = cube();
  CCStructure cs(2);
  ASSERT_TRUE(build(cs, s));
  AttrMap<CCIndex, double> attr(10.0); // vertices without a value count as 10
  for(unsigned v = 0; v < 7; ++v)
    attr[s.vertices[v]] = double(v);
  ASSERT_TRUE(faceAttrFromVertices(cs, attr, cs.cellsOfDimension(2)));
  for(std::size_t f = 0; f < s.faces.size(); ++f) {
    double sum = 0;
    for(unsigned v : s.faceVertices[f])
      sum += v < 7 ? double(v) : 10.0;
    EXPECT_DOUBLE_EQ(attr[s.faces[f]], sum / 4) << f;
  }
  EXPECT_EQ(attr.count(s.vertices[7]), 0u); // reading inserts nothing
  EXPECT_FALSE(faceAttrFromVertices(cs, attr, {s.vertices[0]}));

  // Through the mesh: every double signal, and no other.
  Mesh mesh("m");
  const Soup t = tetrahedron();
  CCStructure tm = TriMeshStructure();
  ASSERT_TRUE(ccFromTriangles(tm, t.vertices, t.faces, t.faceVertices));
  AttrMap<CCIndex, double>& a = mesh.signalAttr<double>("A");
  AttrMap<CCIndex, int>& n = mesh.signalAttr<int>("N");
  for(unsigned v = 0; v < 4; ++v) {
    a[t.vertices[v]] = 3.0 * v;
    n[t.vertices[v]] = int(v);
  }
  ASSERT_TRUE(faceAttrFromVertices(mesh, tm, t.faces));
  EXPECT_DOUBLE_EQ(mesh.signalAttr<double>("A")[t.faces[0]], 3.0 * (0 + 2 + 1) / 3);
  EXPECT_EQ(mesh.signalAttr<int>("N").count(t.faces[0]), 0u);
}

TEST(FaceAttrTest, VerticesTakeTheMeanOfTheirFaces)
{
  // Two squares cut into triangles: faces {0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}.
  const Soup s = sheet(2, 1);
  for(bool triMesh : {false, true}) {
    SCOPED_TRACE(triMesh ? "triangle mesh" : "flip table");
    CCStructure cs = triMesh ? CCStructure(TriMeshStructure()) : CCStructure(2);
    ASSERT_TRUE(ccFromTriangles(cs, s.vertices, s.faces, s.faceVertices));
    AttrMap<CCIndex, double> attr(-1.0); // a face without a value counts as -1
    attr[s.faces[0]] = 2.0;
    attr[s.faces[1]] = 6.0;
    attr[s.faces[2]] = 8.0;
    attr[s.vertices[5]] = 100.0; // not listed below: keeps its value
    ASSERT_TRUE(faceAttrToVertices(cs, attr, {s.vertices[0], s.vertices[2], s.vertices[4]}));
    EXPECT_DOUBLE_EQ(attr[s.vertices[0]], 4.0); // faces 0 and 1
    EXPECT_DOUBLE_EQ(attr[s.vertices[2]], 8.0); // face 2 alone
    EXPECT_DOUBLE_EQ(attr[s.vertices[4]], (2.0 + 6.0 - 1.0) / 3); // faces 0, 1 and 3
    EXPECT_DOUBLE_EQ(attr[s.vertices[5]], 100.0);
    EXPECT_EQ(attr.count(s.faces[3]), 0u); // reading inserts nothing
    EXPECT_FALSE(faceAttrToVertices(cs, attr, {s.faces[0]}));
  }
}

TEST(FaceAttrTest, FacesTakeTheirLabelsFromTheirVertices)
{
  struct Case {
    int own;
    std::vector<int> vertices;
    int expected;
  };
  const Case cases[] = {
    {0, {3, 0, 0}, 3},   // a lone seed
    {5, {3, 5, 0}, 5},   // a label one of its vertices carries stays
    {9, {3, 5, 5}, 5},   // else the label most vertices carry
    {0, {4, 3, -1}, 3},  // the lowest on a tie; borders take no part
    {7, {0, -1, 0}, 7},  // no labelled vertex: unchanged
  };
  // One lone triangle per case.
  FaceList triangles;
  for(unsigned c = 0; c < std::size(cases); ++c)
    triangles.push_back({3 * c, 3 * c + 1, 3 * c + 2});
  const Soup s = surface(unsigned(3 * std::size(cases)), triangles, 0, 0);
  for(bool triMesh : {false, true}) {
    SCOPED_TRACE(triMesh ? "triangle mesh" : "flip table");
    CCStructure cs = triMesh ? CCStructure(TriMeshStructure()) : CCStructure(2);
    ASSERT_TRUE(ccFromTriangles(cs, s.vertices, s.faces, s.faceVertices));
    AttrMap<CCIndex, CCIndexData> ia;
    for(std::size_t c = 0; c < std::size(cases); ++c) {
      ia[s.faces[c]].label = cases[c].own;
      for(std::size_t k = 0; k < 3; ++k)
        ia[s.vertices[3 * c + k]].label = cases[c].vertices[k];
    }
    ASSERT_TRUE(faceLabelsFromVertices(cs, ia, s.faces));
    for(std::size_t c = 0; c < std::size(cases); ++c)
      EXPECT_EQ(ia[s.faces[c]].label, cases[c].expected) << c;
    EXPECT_EQ(ia[s.vertices[0]].label, 3);  // vertices are left as they are
    EXPECT_FALSE(faceLabelsFromVertices(cs, ia, {s.vertices[0]}));
  }
}

// The same rule from the cells of another dimension: vertices from their faces, and faces and
// vertices from the volumes they bound.
TEST(FaceAttrTest, VerticesAndFacesTakeLabelsFromTheCellsAboveThem)
{
  // Faces {0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4} labelled 6, 6, 2 and a border.
  const Soup s = sheet(2, 1);
  CCStructure sheetCs(2);
  ASSERT_TRUE(ccFromTriangles(sheetCs, s.vertices, s.faces, s.faceVertices));
  AttrMap<CCIndex, CCIndexData> ia;
  const int faceLabels[] = {6, 6, 2, -1};
  for(std::size_t f = 0; f < 4; ++f)
    ia[s.faces[f]].label = faceLabels[f];
  ia[s.vertices[1]].label = 6;
  ASSERT_TRUE(vertexLabelsFromFaces(sheetCs, ia, s.vertices));
  std::vector<int> got;
  for(CCIndex v : s.vertices)
    got.push_back(ia[v].label);
  // Vertex 1 keeps 6 (a face of it carries 6), vertex 5 lies on 2 and the border.
  EXPECT_EQ(got, (std::vector<int>{6, 6, 2, 6, 6, 2}));
  EXPECT_FALSE(vertexLabelsFromFaces(sheetCs, ia, {s.faces[0]}));

  const Soup cubes = twoCubes();
  CCStructure cs(3);
  ASSERT_TRUE(build(cs, cubes));
  ia[cubes.volumes[0]].label = 9;
  ia[cubes.volumes[1]].label = 4;
  CCIndex wall;
  for(CCIndex f : cubes.faces)
    if(cs.cobounds(f).size() == 2)
      wall = f;
  ia[wall].label = 9;
  ASSERT_TRUE(faceLabelsFromVolumes(cs, ia, cubes.faces));
  for(CCIndex f : cubes.faces) {
    if(f != wall) {
      EXPECT_EQ(ia[f].label, cs.incident(f, cubes.volumes[0]) ? 9 : 4);
    }
  }
  EXPECT_EQ(ia[wall].label, 9); // one of its volumes carries it
  ia[wall].label = 0;
  ASSERT_TRUE(faceLabelsFromVolumes(cs, ia, {wall}));
  EXPECT_EQ(ia[wall].label, 4); // the lower of the two
  EXPECT_FALSE(faceLabelsFromVolumes(cs, ia, {cubes.volumes[0]}));

  // Vertex (i, j, k) has the number i + 3 j + 6 k: x = 0 lies on the first cube, x = 1 on both.
  ia[cubes.vertices[4]].label = 9;
  ASSERT_TRUE(vertexLabelsFromVolumes(cs, ia, cubes.vertices));
  const std::vector<int> row{ia[cubes.vertices[0]].label, ia[cubes.vertices[1]].label, ia[cubes.vertices[2]].label,
                             ia[cubes.vertices[4]].label};
  EXPECT_EQ(row, (std::vector<int>{9, 4, 4, 9}));
}

// A list that holds most faces is done through one binding of the faces' corners, a short one
// face by face: both give the same values, labels and geometry to the last bit, on a sheet large
// enough for the binding, with one face turned against its neighbours.
TEST(FaceAttrTest, LongListsGiveWhatFaceByFaceGives)
{
  const Soup s = sheet(40, 30);
  CCStructure cs(2);
  ASSERT_TRUE(build(cs, s));
  cs.reverseOrientation(s.faces[77]);
  AttrMap<CCIndex, CCIndexData> ia;
  AttrMap<CCIndex, double> values(0.25);
  for(std::size_t v = 0; v < s.vertices.size(); ++v) {
    ia[s.vertices[v]].pos = Vector<3, double>(std::sin(0.7 * v), std::cos(1.3 * v), 0.1 * std::sin(2.9 * v));
    ia[s.vertices[v]].label = int(v % 7) - 1;
    if(v % 11 != 0)
      values[s.vertices[v]] = std::sqrt(double(v) + 0.3);
  }
  for(std::size_t f = 0; f < s.faces.size(); ++f)
    ia[s.faces[f]].label = int(f % 5) - 1;
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);

  AttrMap<CCIndex, double> long1 = values, single = values;
  AttrMap<CCIndex, CCIndexData> longIa = ia, singleIa = ia, longVertexIa = ia, singleVertexIa = ia;
  ASSERT_TRUE(faceAttrFromVertices(cs, long1, faces));
  ASSERT_TRUE(updateFaceGeometry(cs, longIa, faces));
  ASSERT_TRUE(faceLabelsFromVertices(cs, longIa, faces));
  ASSERT_TRUE(vertexLabelsFromFaces(cs, longVertexIa, vertices));
  for(CCIndex f : faces) {
    ASSERT_TRUE(faceAttrFromVertices(cs, single, {f}));
    ASSERT_TRUE(updateFaceGeometry(cs, singleIa, f));
    ASSERT_TRUE(faceLabelsFromVertices(cs, singleIa, {f}));
  }
  for(CCIndex v : vertices)
    ASSERT_TRUE(vertexLabelsFromFaces(cs, singleVertexIa, {v}));
  for(CCIndex f : faces) {
    EXPECT_EQ(long1[f], single[f]);
    EXPECT_EQ(longIa[f].pos, singleIa[f].pos);
    EXPECT_EQ(longIa[f].nrml, singleIa[f].nrml);
    EXPECT_EQ(longIa[f].measure, singleIa[f].measure);
    EXPECT_EQ(longIa[f].label, singleIa[f].label);
  }
  for(CCIndex v : vertices)
    EXPECT_EQ(longVertexIa[v].label, singleVertexIa[v].label);
  // A cell that is no face makes the long list fail too, after the others were done.
  std::vector<CCIndex> withVertex = faces;
  withVertex.push_back(s.vertices[0]);
  EXPECT_FALSE(faceAttrFromVertices(cs, long1, withVertex));
  EXPECT_FALSE(updateFaceGeometry(cs, longIa, withVertex));
}
