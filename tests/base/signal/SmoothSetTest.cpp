// Area-weighted smoothing of a face signal, and setting the selected cells to one value.

#include "SignalTestUtil.h"

#include "MeshProcessSignal.hpp"

using namespace vlt;
using namespace sigtest;

namespace {

// Two triangles sharing the edge P Q: O P Q of area 1 and P R Q of area 3, and a lone triangle.
class SmoothTest : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    Surface s;
    s.points = {P3(0, 0, 0), P3(1, 0, 0), P3(0, 2, 0), P3(2.9, 2.2, 0), P3(10, 0, 0), P3(11, 0, 0), P3(10, 1, 0)};
    s.triangles = {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}};
    cells = addSurface(*mesh, "Surface", s);
    auto& ia = mesh->indexAttr();
    ASSERT_NEAR(ia[cells.faces[0]].measure, 1.0, 1e-12);
    ASSERT_NEAR(ia[cells.faces[1]].measure, 3.0, 1e-12);
    signal = &mesh->signalAttr<double>("S");
    mesh->setSignal("S");
  }
  Cells cells;
  AttrMap<CCIndex, double>* signal = nullptr;
};

} // namespace

TEST_F(SmoothTest, PassesAverageByAreaAndRebuildTheVertices)
{
  struct Case {
    const char* passes;
    double a, b;
  };
  const Case cases[] = {{"1", 3.0, 3.0}, {"0", 0.0, 4.0}, {"4", 3.0, 3.0}};
  for(const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    AttrMap<CCIndex, double>& s = *signal;
    s.clear();
    s[cells.faces[0]] = 0.0;
    s[cells.faces[1]] = 4.0;
    s[cells.faces[2]] = 9.0;
    MeshSmoothSignal p(setup);
    p.setParm("Passes", c.passes);
    ASSERT_TRUE(p.run());
    EXPECT_NEAR(s[cells.faces[0]], c.a, 1e-12);
    EXPECT_NEAR(s[cells.faces[1]], c.b, 1e-12);
    EXPECT_EQ(s[cells.faces[2]], 9.0);  // a face without neighbours keeps its value
    // Vertices from the faces around them: O on the first only, P on both.
    EXPECT_NEAR(s[cells.vertices[0]], c.a, 1e-12);
    EXPECT_NEAR(s[cells.vertices[1]], (c.a + c.b) / 2, 1e-12);
    EXPECT_EQ(s[cells.vertices[4]], 9.0);
  }
  // A count that is no number is refused before any value changes.
  auto values = [&] {
    std::vector<double> out;
    for(const auto* of : {&cells.faces, &cells.vertices})
      for(CCIndex c : *of)
        out.push_back((*signal)[c]);
    return out;
  };
  const std::vector<double> before = values();
  MeshSmoothSignal p(setup);
  p.setParm("Passes", "abc");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Parameter 'Passes' must be a number, got 'abc'");
  EXPECT_EQ(values(), before);
}

TEST_F(SmoothTest, ZeroAreasGiveZeroAndTheSelectionIsIgnored)
{
  auto& ia = mesh->indexAttr();
  ia[cells.faces[0]].measure = 0.0;
  ia[cells.faces[1]].measure = 0.0;
  ia[cells.faces[1]].selected = true;
  AttrMap<CCIndex, double>& s = *signal;
  s[cells.faces[0]] = 5.0;
  s[cells.faces[1]] = 4.0;
  ASSERT_TRUE(MeshSmoothSignal(setup).run());
  EXPECT_EQ(s[cells.faces[0]], 0.0);
  EXPECT_EQ(s[cells.faces[1]], 0.0);
}

TEST_F(SmoothTest, SetWritesTheSelectedCellsOnly)
{
  auto& ia = mesh->indexAttr();
  AttrMap<CCIndex, double>& s = *signal;
  s[cells.faces[2]] = 1.0;
  const CCIndex edge = mesh->ccStructure("Surface").cellsOfDimension(1)[0];
  ia[edge].selected = true;

  MeshSetSignal p(setup);
  ASSERT_TRUE(p.run());  // nothing but an edge selected: nothing written
  EXPECT_EQ(s.size(), 1u);

  ia[cells.faces[0]].selected = true;
  ia[cells.faces[1]].selected = true;
  ia[cells.vertices[6]].selected = true;
  mesh->setSignalBounds(Vector<2, double>(-1, 1), "S");
  ASSERT_TRUE(p.run());
  EXPECT_EQ(s.size(), 4u);
  for(CCIndex c : {cells.faces[0], cells.faces[1], cells.vertices[6]})
    EXPECT_EQ(s[c], 50000.0);
  EXPECT_EQ(s[cells.faces[2]], 1.0);
  EXPECT_EQ(s.count(edge), 0u);
  EXPECT_EQ(mesh->signalBounds("S"), (Vector<2, double>(-1, 1)));

  // Without a signal named or current: "Signal".
  mesh->setSignal("");
  ASSERT_TRUE(p.run());
  EXPECT_EQ(mesh->signalAttr<double>("Signal").size(), 3u);
}
