// Node orders from the cell complex and the binding of elements to the solver's records.

#include "ElementTestUtil.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

namespace vlt::test {
namespace {

using Wedge = fem::Wedge6<Point3d>;
using Tetra = fem::Tetra4<Point3d>;
using Tri = fem::Triangle3Base<Point3d>;

// Turns a cell index back into the builder's vertex number, so node roles can be checked by
// arithmetic. The search is linear, and an index that is not a vertex of the mesh yields
// vertices.size(), for a prism 6.
unsigned indexOf(const ElementMesh& m, CCIndex v)
{
  return unsigned(std::find(m.vertices.begin(), m.vertices.end(), v) - m.vertices.begin());
}

TEST(ElementBinding, PrismNodesAcrossFromTheBottomTriangleUnderEveryFaceOrder)
{
  // Must start in ascending order: next_permutation walks from the current arrangement to the last
  // one, so a sorted start visits the 120 arrangements of five faces. With two rotations for each
  // this gives the 240 cases counted at the end.
  std::vector<unsigned> order = {0, 1, 2, 3, 4};
  int cases = 0;
  do {
    // Rotation starts a face's corner list one corner later but keeps the cyclic order, so the
    // orientations still fit the volume.
    for(unsigned rotate = 0; rotate < 2; ++rotate) {
      ElementMesh m = prismMesh(unitPrism(), order, rotate);
      Wedge w;
      ASSERT_TRUE(w.setVertices(m.cs, m.indexAttr, m.volumes[0]));
      unsigned n[6];
      for(int i = 0; i < 6; ++i)
        n[i] = indexOf(m, w.vertices[i]);
      // Nodes 0, 1, 2 are one triangle; 3, 4, 5 the partners of 2, 1, 0 (vertex i and i + 3).
      const bool bottom = n[0] < 3 && n[1] < 3 && n[2] < 3, top = n[0] >= 3 && n[1] >= 3 && n[2] >= 3;
      // Which of the two triangles comes first may depend on the face order, so either layer is
      // accepted, but not a mix.
      ASSERT_TRUE(bottom || top);
      // The remainder by 3 names the column and the quotient the layer. For n = {0, 2, 1, 4, 5,
      // 3}, node 3 is vertex 4 with remainder 1, the same as vertex 1 at node 2.
      ASSERT_EQ(n[3] % 3, n[2] % 3);
      ASSERT_EQ(n[4] % 3, n[1] % 3);
      ASSERT_EQ(n[5] % 3, n[0] % 3);
      // Equal remainders would also hold for the same vertex used twice, so the layers have to
      // differ as well.
      ASSERT_NE(n[3] / 3, n[2] / 3);
      for(int i = 0; i < 6; ++i)
        EXPECT_EQ(w.indexData[i], &m.indexAttr[w.vertices[i]]);
      // Bound once, an element keeps its order.
      const Wedge kept = w;
      EXPECT_TRUE(w.setVertices(m.cs, m.indexAttr, m.volumes[0]));
      EXPECT_TRUE(std::equal(w.vertices, w.vertices + 6, kept.vertices));
      ++cases;
    }
  } while(std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(cases, 240);
}

TEST(ElementBinding, TetraApexOnTheSideOfTheSecondCrossFirstEdge)
{
  // The fixed seed repeats the same points on each run: four random tetrahedra for each of the 24
  // vertex orders, 96 meshes.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<unsigned> order = {0, 1, 2, 3};
  do {
    for(int k = 0; k < 4; ++k) {
      std::vector<Point3d> p(4);
      for(auto& q : p)
        q = Point3d(u(rng), u(rng), u(rng));
      // The random points come in both handednesses. The builder orients the faces outward for
      // either, so the node order has to come from the complex and not from the order of the
      // points.
      ElementMesh m = tetraMesh(p, order);
      Tetra t;
      ASSERT_TRUE(t.setVertices(m.cs, m.indexAttr, m.volumes[0]));
      Point3d x[4];
      for(int i = 0; i < 4; ++i)
        x[i] = m.pos(t.vertices[i]);
      // With x0 at the origin, x1 on the x axis and x2 on the y axis the cross product points to
      // -z. An apex at +z therefore passes only when nodes 1 and 2 are exchanged.
      EXPECT_GT(((x[2] - x[0]) ^ (x[1] - x[0])) * (x[3] - x[0]), 0);
      // The sign test says nothing about which vertices were taken; comparing sorted lists shows
      // that none is missing or repeated.
      std::vector<CCIndex> sorted(t.vertices, t.vertices + 4), all = m.vertices;
      std::sort(sorted.begin(), sorted.end());
      std::sort(all.begin(), all.end());
      EXPECT_EQ(sorted, all);
    }
  } while(std::next_permutation(order.begin(), order.end()));
}

TEST(ElementBinding, RefusalsPrintTheirTexts)
{
  ElementMesh prism = prismMesh(unitPrism());
  ElementMesh tet = tetraMesh({Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(0, 0, 1)});
  // A single four-cornered face in a 2-D complex has the right dimension for a triangle and fails
  // only on its corner count.
  ElementMesh quad;
  quad.cs = CCStructure(2);
  quad.vertices = freshIndices(4);
  quad.faces = freshIndices(1);
  ASSERT_TRUE(ccFromFaces(quad.cs, quad.vertices, quad.faces, {{0, 1, 2, 3}}));
  struct Case
  {
    const char* name;
    std::function<bool()> call;
    std::string text;
  };
  // Each call makes its own element, because one that already has its vertices would accept the
  // wrong cell and return true. The lambdas hold references to the meshes above, which outlive
  // them.
  const std::vector<Case> cases = {
    {"quad as triangle", [&] { Tri t; return t.setVertices(quad.cs, quad.indexAttr, quad.faces[0]); },
     "Triangle3::setVertices Invalid triangle, size 4"},
    {"face as wedge", [&] { Wedge w; return w.setVertices(prism.cs, prism.indexAttr, prism.faces[0]); },
     "FemWedge::Element::initialize Cell index has wrong dimension 2\n"},
    {"tetra as wedge", [&] { Wedge w; return w.setVertices(tet.cs, tet.indexAttr, tet.volumes[0]); },
     "FemWedge::Element::initialize Volume has 4 vertices, not a wedge\n"},
    {"prism as tetra", [&] { Tetra t; return t.setVertices(prism.cs, prism.indexAttr, prism.volumes[0]); },
     "FemTetra::Element::initialize Volume has 6 vertices, not a tetra\n"},
    {"face as tetra", [&] { Tetra t; return t.setVertices(tet.cs, tet.indexAttr, tet.faces[0]); },
     "FemTetra::Element::initialize Cell index has wrong dimension 2\n"},
  };
  for(const Case& c : cases) {
    // A new capture in each pass keeps the exact comparison to one refusal's text.
    StderrCapture err;
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(err.text(), c.text) << c.name;
  }
}

TEST(ElementBinding, WedgeJoinsEveryNodePairAndCachesTheSolversRecords)
{
  ElementMesh m = prismMesh(unitPrism());
  Wedge w;
  ASSERT_TRUE(w.setVertices(m.cs, m.indexAttr, m.volumes[0]));
  Solver<Point3d> solver;
  solver.graph = m.cs;
  const std::size_t edgesBefore = solver.graph.cellCount(1);
  // Adding edges is tied to the solver's inInitDerivs flag: while it is false the call throws
  // instead of returning false.
  EXPECT_THROW(w.addEdges(solver), QString);
  solver.inInitDerivs = true;
  EXPECT_TRUE(w.addEdges(solver));
  // 9 mesh edges plus the 6 diagonals of the side quadrilaterals.
  EXPECT_EQ(solver.graph.cellCount(1), edgesBefore + 6);
  // Runs after addEdges, because the off-diagonal slots point into edge records and the side
  // diagonals have no edge before that.
  ASSERT_TRUE(w.initCache(solver));
  for(int i = 0; i < 6; ++i) {
    // Bound by reference on purpose: the checks below compare addresses, and a copy would have its
    // own.
    auto& d = solver.vertexAttr[w.vertices[i]];
    EXPECT_EQ(w.vertexData[i], &d);
    EXPECT_EQ(w.derivatives[i], &d.dx);
    EXPECT_EQ(w.jacobian[i][i], &d.jacobian);
    for(int j = 0; j < 6; ++j)
      if(j != i) {
        // Diagonal blocks live in the vertex records, the others in the record of the oriented
        // edge from node i to node j.
        const auto e = solver.graph.orientedEdge(w.vertices[i], w.vertices[j]);
        ASSERT_NE(e.cell, CCIndex::UNDEF);
        EXPECT_EQ(w.jacobian[i][j], &solver.edgeAttr[e].jacobian);
      }
  }
  // A wedge with node 3 unset adds the pairs (0, 1) and (0, 2) and stops.
  Solver<Point3d> fresh;
  fresh.inInitDerivs = true;
  Wedge partial = w;
  partial.vertices[3] = CCIndex::UNDEF;
  StderrCapture err;
  EXPECT_FALSE(partial.addEdges(fresh));
  // The two edges added before the unset node was met stay in the graph; a refusal does not roll
  // them back.
  EXPECT_EQ(fresh.graph.cellCount(1), 2u);
  EXPECT_FALSE(partial.initCache(fresh));
  EXPECT_EQ(err.text(), "FemWedge::Element::addEdges Vertex list not initialized\n"
                        "FemWedge::Element::initCache Vertex list not initialized\n");
}

TEST(ElementBinding, TriangleCachesVerticesBeforePairsAndKeepsItsVertices)
{
  ElementMesh m = triangleMesh({Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0)});
  Tri t;
  ASSERT_TRUE(t.setVertices(m.cs, m.indexAttr, m.faces[0]));
  const std::vector<CCIndex> fv = m.cs.faceVertices(m.faces[0]);
  EXPECT_TRUE(std::equal(t.vertices, t.vertices + 3, fv.begin()));
  Solver<Point3d> solver;
  solver.graph = m.cs;
  EXPECT_TRUE(t.initCache(solver));
  // The pair (0, 1) and its reverse lead to different records, since the edge attribute is looked
  // up by orientation.
  EXPECT_EQ(t.jacobian[0][1], &solver.edgeAttr[solver.graph.orientedEdge(t.vertices[0], t.vertices[1])].jacobian);
  EXPECT_NE(t.jacobian[0][1], t.jacobian[1][0]);
  Tri unset;
  unset.vertices[0] = t.vertices[0];
  unset.vertices[1] = t.vertices[1];
  StderrCapture err;
  // Vertices 0 and 1 are cached before the unset third one stops the call, so vertexData[1] is
  // filled while no pair block has been reached.
  EXPECT_FALSE(unset.initCache(solver));
  EXPECT_EQ(err.text(), "Triangle3::initCache Vertex undefined\n");
  EXPECT_NE(unset.vertexData[1], nullptr);
  EXPECT_EQ(unset.jacobian[0][1], nullptr);
  // Vertices once set are kept even on another face.
  ElementMesh other = triangleMesh({Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0)});
  EXPECT_TRUE(t.setVertices(other.cs, other.indexAttr, other.faces[0]));
  EXPECT_TRUE(std::equal(t.vertices, t.vertices + 3, fv.begin()));
  // Triangles and tetras add no solver edges.
  solver.inInitDerivs = true;
  // The flag that lets a wedge add its edges is raised first, so the false answer here does not
  // come from a solver in the wrong state.
  EXPECT_FALSE(t.addEdges(solver));
}

} // namespace
} // namespace vlt::test
