// Custom vertex values: coloured points over the complex's vertices.

#include "RenderTestUtil.h"

#include "data/ColorMapLookup.h"

using namespace vlt;
using namespace vlt::test;

namespace {

using CCD = CCDrawParms;

const Colorb Clear(0, 0, 0, 0), Red(255, 0, 0, 255), Green(0, 255, 0, 255);

// Codes 0, 1, 2 of a custom vertex value drawn as nothing, red and green.
void codeColours(Mesh& mesh, const QString& name)
{
  ColorMap& cm = mesh.customVertexColorMap("Mesh", name);
  makeIndexMap(cm);
  cm.colors = {Clear, Red, Green};
}

struct PointsWorld : RenderWorld {
  Render r{setup};
  Cells cells;
  explicit PointsWorld(int quads = 2)
  {
    cells = buildSurface(mesh, "Mesh", QuadStrip(quads).pos, QuadStrip(quads).faces);
    r.setParm("CC Name", "Mesh");
  }
  void draw(std::uint32_t bits = CCD::ChangeTopology | CCD::ChangeDrawChoices)
  {
    dp().changed(bits);
    ASSERT_TRUE(r.finalize(&window));
  }
  // The vertex-array position of each vertex of the complex.
  std::map<CCIndex, unsigned> positions()
  {
    std::map<CCIndex, unsigned> out;
    const std::vector<CCIndex>& vs = cs().cellsOfDimension(0);
    for(unsigned j = 0; j < dp().vertexCount; ++j)
      out[vs[dp().positionMap[j][0]]] = j;
    return out;
  }
  std::vector<unsigned>& elements(const QString& name) { return dp().elementEA(dp().drawChoice("Vertices", name).elementEA); }
  std::vector<Colorb>& colors(const QString& name) { return dp().colorVA(dp().drawChoice("Vertices", name).colorVA); }
  std::size_t vertexArrayLength() { return dp().positionMap.size() - 2 * std::size_t(dp().edgeCount); }
};

} // namespace

TEST(CustomVertex, PointsFollowTheirColoursAndTheSelection)
{
  PointsWorld w;
  auto& sources = w.mesh.customVertexAttr<int>("Mesh", "Sources");
  sources[w.cells.vertices[1]] = 1;
  sources[w.cells.vertices[4]] = 2;
  codeColours(w.mesh, "Sources");
  // Every vertex has a visible colour: the default value is 1.
  w.mesh.customVertexAttr<int>("Mesh", "All").defaultVal() = 1;
  codeColours(w.mesh, "All");
  w.mesh.customVertexAttr<int>("Mesh", "None");
  codeColours(w.mesh, "None");
  w.mesh.indexAttr()[w.cells.vertices[4]].selected = true;
  w.draw();

  std::map<CCIndex, unsigned> at = w.positions();
  const unsigned p1 = at[w.cells.vertices[1]], p4 = at[w.cells.vertices[4]];
  const std::vector<unsigned> expected = p1 < p4 ? std::vector<unsigned>{p1, p4} : std::vector<unsigned>{p4, p1};
  EXPECT_EQ(w.elements("Sources"), expected);
  EXPECT_EQ(w.colors("Sources").size(), w.vertexArrayLength());
  EXPECT_EQ(w.colors("Sources")[p1], Red);
  // Selected: the selection's colour, alpha kept.
  EXPECT_EQ(w.colors("Sources")[p4], Colorb(255, 255, 255, 255));
  // A visible default lists every vertex in ascending order.
  std::vector<unsigned> all(w.dp().vertexCount);
  for(unsigned j = 0; j < all.size(); ++j)
    all[j] = j;
  EXPECT_EQ(w.elements("All"), all);
  EXPECT_EQ(w.colors("All")[p4], Colorb(255, 255, 255, 255));
  // An attribute without entries and a clear default draws nothing; its colours still fit.
  EXPECT_TRUE(w.elements("None").empty());
  EXPECT_EQ(w.colors("None"), std::vector<Colorb>(w.vertexArrayLength(), Clear));
  // Each attribute has its own arrays, each colour array one upload.
  for(const char* name : {"Sources", "All", "None"}) {
    const unsigned id = w.dp().colorVAid(w.dp().drawChoice("Vertices", name).colorVA);
    ASSERT_NE(id, 0u) << name;
    EXPECT_EQ(w.gl.contents<Colorb>(id), w.colors(name)) << name;
  }

  // Hide Selection keeps the selected vertex listed, transparent.
  w.r.setParm("Hide Selection", "Yes");
  w.draw(CCD::ChangeVertexSelect);
  EXPECT_EQ(w.elements("All"), all);
  EXPECT_EQ(w.colors("All")[p4], Colorb(255, 255, 255, 0));
}

TEST(CustomVertex, ColourArrayFollowsTheVertexArrayLength)
{
  // Colours sit at the vertex slots of the whole vertex array; the other slots stay clear.
  PointsWorld w(3);
  w.mesh.customVertexAttr<int>("Mesh", "All").defaultVal() = 2;
  codeColours(w.mesh, "All");
  w.draw();
  const std::size_t before = w.vertexArrayLength();
  ASSERT_EQ(w.colors("All").size(), before);
  for(std::size_t j = 0; j < before; ++j)
    EXPECT_EQ(w.colors("All")[j], j < w.dp().vertexCount ? Green : Clear) << j;

  // Fewer vertices: the array shrinks. More: the entries that stay keep their colours, the new
  // ones are clear until drawn.
  const QuadStrip small(1);
  w.cells = buildSurface(w.mesh, "Mesh", small.pos, small.faces);
  w.draw();
  const std::vector<Colorb> kept = w.colors("All");
  EXPECT_EQ(kept.size(), w.vertexArrayLength());
  EXPECT_LT(kept.size(), before);
  w.mesh.customVertexAttr<int>("Mesh", "All").defaultVal() = 0;
  const QuadStrip big(4);
  w.cells = buildSurface(w.mesh, "Mesh", big.pos, big.faces);
  w.draw();
  ASSERT_EQ(w.colors("All").size(), w.vertexArrayLength());
  EXPECT_GT(w.vertexArrayLength(), before);
  EXPECT_TRUE(w.elements("All").empty());
  for(std::size_t j = 0; j < w.vertexArrayLength(); ++j)
    EXPECT_EQ(w.colors("All")[j], j < kept.size() ? kept[j] : Clear) << j;
}

TEST(CustomVertex, NoChoiceTouchesNothing)
{
  PointsWorld w;
  w.draw();
  w.gl.clearLog();
  Render r(w.setup);
  r.mesh = &w.mesh;
  ASSERT_TRUE(r.customVertexChanged(w.mesh, "Mesh"));
  EXPECT_TRUE(w.gl.log.empty());
}
