// Scalar elements made by the creation process: node orders of tetrahedra and prisms, a rerun,
// cells that are no elements, and the element type refusals.

#include "MorphogenFixture.h"

#include "StderrCapture.h"
#include "ThrownText.h"

#include <gtest/gtest.h>

#include <set>

namespace vlt::test {
namespace {

using Elements = MorphogenModel;

double orientation(const fem::MorphogenTetra& e, const fem::IndexAttr& ia)
{
  const Point3d p0 = ia[e.vertices[0]].pos;
  return ((ia[e.vertices[1]].pos - p0) ^ (ia[e.vertices[2]].pos - p0)) * (ia[e.vertices[3]].pos - p0);
}

TEST_F(Elements, EveryTetraOfACubeTurnsTheSameWayAndKeepsItsOrderOnARerun)
{
  const VolumeCells c = addVolumes(*mesh, "FEM", tetraCube(2, 0.5));
  makeElements(c.volumes, "Linear Tetra");
  auto& tetras = mesh->attributes.attrMap<CCIndex, fem::MorphogenTetra>("Morphogen Elements", true);
  ASSERT_EQ(tetras.size(), 48u);
  std::map<CCIndex, std::vector<CCIndex>> orders;
  int negative = 0, positive = 0;
  for(const auto& entry : tetras) {
    const double d = orientation(entry.second, mesh->indexAttr());
    (d < 0 ? negative : positive) += 1;
    EXPECT_NEAR(std::fabs(d), 0.125, 1e-12);
    orders[entry.first].assign(std::begin(entry.second.vertices), std::end(entry.second.vertices));
  }
  EXPECT_TRUE(negative == 48 || positive == 48) << negative << " negative, " << positive << " positive";

  makeElements(c.volumes, "Linear Tetra");
  for(const auto& entry : tetras)
    EXPECT_EQ(std::vector<CCIndex>(std::begin(entry.second.vertices), std::end(entry.second.vertices)),
              orders[entry.first]);
}

TEST_F(Elements, APrismLayerOrdersItsNodesAcrossTheSideEdges)
{
  Surface base = plane(2, 1, 1.0, 0);
  const unsigned n = unsigned(base.points.size());
  const VolumeCells c = addVolumes(*mesh, "FEM", prismLayers(base, 1, 1.0));
  const CCStructure& cs = mesh->ccStructure("FEM");
  auto& wedges = mesh->attributes.attrMap<CCIndex, fem::MorphogenWedge>("Wedges", true);
  for(std::size_t w = 0; w < c.volumes.size(); ++w) {
    fem::MorphogenWedge& e = wedges[c.volumes[w]];
    ASSERT_TRUE(e.setVertices(cs, mesh->indexAttr(), c.volumes[w]));
    // Side edges join a point to the one straight above it.
    const std::pair<int, int> sides[] = {{0, 5}, {1, 4}, {2, 3}};
    for(const auto& s : sides) {
      const auto a = std::find(c.vertices.begin(), c.vertices.end(), e.vertices[s.first]) - c.vertices.begin();
      const auto b = std::find(c.vertices.begin(), c.vertices.end(), e.vertices[s.second]) - c.vertices.begin();
      EXPECT_EQ(std::abs(int(a) - int(b)), int(n)) << "nodes " << s.first << ", " << s.second;
      EXPECT_TRUE(cs.orientedEdge(e.vertices[s.first], e.vertices[s.second]).cell.isCell());
    }
    EXPECT_TRUE(e.indexData[0] == &mesh->indexAttr()[e.vertices[0]]);
  }
}

TEST_F(Elements, ASelectedQuadLeavesNoRecordAndFailsTheRun)
{
  // A triangle and a square beside it.
  std::vector<CCIndex> v(5), f(2);
  for(auto* list : {&v, &f})
    for(CCIndex& i : *list)
      i = CCIndexFactory.getIndex();
  CCStructure& cs = mesh->ccStructure("FEM");
  ASSERT_TRUE(ccFromFaces(cs, v, f, {{0, 1, 2}, {1, 3, 4, 2}}));
  mesh->setCCName("FEM");
  const Point3d p[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
  for(int i = 0; i < 5; ++i)
    mesh->indexAttr()[v[i]].pos = p[i];
  auto& triangles = mesh->attributes.attrMap<CCIndex, fem::MorphogenTriangle>("Morphogen Elements", true);
  select(*mesh, f);
  StderrCapture err;
  EXPECT_FALSE(create->run());
  EXPECT_NE(err.text().find("Triangle3::setVertices Invalid triangle, size 4"), std::string::npos);
  EXPECT_NE(err.text().find("1 of 2 selected cells are not Linear Triangle elements"), std::string::npos) << err.text();
  EXPECT_EQ(triangles.size(), 1u);
  EXPECT_EQ(triangles.count(f[1]), 0u);
  EXPECT_TRUE(triangles[f[0]].verticesSet());
}

TEST_F(Elements, RefusedTypesAndEmptySelections)
{
  addSurface(*mesh, "FEM", plane(1, 1, 1.0, 0));
  CCStructure& cs = mesh->ccStructure("FEM");
  struct Case {
    const char* type;
    const char* attr;
    const char* message;
  };
  const Case cases[] = {
      {"linear triangle", "E", "Create::run Invalid element type linear triangle or name E"},
      {"Linear Triangle", "", "Create::run Invalid element type Linear Triangle or name "},
      {"Linear Wedge", "E", "Create::run Invalid element type"},
      {"Linear Triangle", "E", "Create::run No faces selected"},
      {"Linear Tetra", "E", "Create::run No tetra selected"},
  };
  fem::CreateMorphogenElement p(*create);
  p.setName("Create");
  for(const Case& k : cases) {
    SCOPED_TRACE(k.type);
    EXPECT_EQ(thrownText([&] { p.run(*mesh, cs, k.type, k.attr); }), k.message);
  }
  fem::ElementAttr attr;
  EXPECT_FALSE(attr.getAttr(*mesh, "Linear triangle", "T"));
  EXPECT_FALSE(mesh->attributes.attrList().contains("T"));
}

}
}
