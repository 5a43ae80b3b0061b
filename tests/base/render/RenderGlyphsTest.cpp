// Axis and cell-axis glyphs: the lines drawn for each principal direction of a tensor.

#include "RenderTestUtil.h"

#include "base/Environment.h"
#include "data/ColorMapLookup.h"

#include <cmath>

using namespace vlt;
using namespace vlt::test;

namespace {

using P3f = Vector<3, float>;
using Tensor = SymmetricTensor;

const Colorb Positive(250, 10, 10, 255), Other(10, 10, 250, 255);

// Channel j of an axis colour map: its scale, limit and visibility; colour 0 for positive
// eigenvalues, 1 for the others.
void setChannel(ColorMap& cm, unsigned j, double scale, double limit, bool visible = true)
{
  makeIndexMap(cm);
  cm.colors = {Positive, Other};
  ColorMap::ChannelMap& ch = channelMap(cm, j);
  ch.bounds = Vector<2, double>(scale, limit);
  ch.visible = visible;
}

// A render process bound to the complex, with the draw choices made.
struct GlyphWorld : RenderWorld {
  Render r{setup};
  Cells cells;
  GlyphWorld()
  {
    cells = buildSurface(mesh, "Mesh", QuadStrip(2).pos, QuadStrip(2).faces);
    r.mesh = &mesh;
    r.ccName = "Mesh";
    r.processParms();
  }
  void choices() { r.defaultDrawChoices(mesh, "Mesh"); }
  CCDrawParms& d() { return dp("Mesh"); }
};

void expectNear(const P3f& a, const P3f& b, const std::string& what)
{
  for(std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(a[i], b[i], 1e-6) << what << " component " << i;
}

} // namespace

// One tensor on one face, direction (1, 0, 0) in channel 0, normal (0, 0, 1); the offsets are
// the defaults (anchor 0.001 above the face, tips lifted by 0.001 + 0.002 m).
TEST(AxisGlyphs, HalfLengthsLimitsAndColours)
{
  struct Row {
    const char* what;
    double scale, limit, eigenvalue;
    bool visible;
    double half;  // 0: no line
  };
  const Row rows[] = {
    {"scale 2, limit 1, 0.8 is limited", 2, 1, 0.8, true, 1.0},
    {"scale 2, limit 1, -0.8 keeps its sign", 2, 1, -0.8, true, -1.0},
    {"negative limit is a threshold: 0.3 below", 1, -0.5, 0.3, true, 0},
    {"negative limit is a threshold: 3.0 above, unlimited", 1, -0.5, 3.0, true, 3.0},
    {"zero eigenvalue", 1, 0, 0.0, true, 0},
    {"new channel (0, 1)", 0, 1, 5.0, true, 0},
    {"hidden channel", 1, 0, 2.0, false, 0},
    {"no limit", 0.5, 0, 3.0, true, 1.5},
  };
  for(const Row& row : rows) {
    GlyphWorld w;
    const CCIndex face = w.cells.faces[0];
    const P3 p = w.mesh.indexAttr()[face].pos;
    w.mesh.axisAttr("Mesh", "Growth")[face] = Tensor(P3(1, 0, 0), P3(0, 1, 0), P3(row.eigenvalue, 0, 0));
    ColorMap& cm = w.mesh.axisColorMap("Mesh", "Growth");
    setChannel(cm, 0, row.scale, row.limit, row.visible);
    setChannel(cm, 1, 1, 0, false);
    setChannel(cm, 2, 1, 0, false);
    w.choices();
    ASSERT_TRUE(w.r.axisChanged(w.mesh, "Mesh"));
    const QString arrays = w.d().drawChoice("Axis", "Growth").vertexVA;
    const std::vector<P3f>& va = w.d().vertexVA(arrays);
    if(row.half == 0) {
      EXPECT_TRUE(va.empty()) << row.what;
      continue;
    }
    ASSERT_EQ(va.size(), 4u) << row.what;
    const P3f c = P3f(float(p[0]), float(p[1]), float(p[2]) + 0.001f);
    const float lift = 0.001f + 0.002f * float(row.half);
    expectNear(va[0], c, row.what);
    expectNear(va[1], c + P3f(float(row.half), 0, lift), row.what);
    expectNear(va[2], c, row.what);
    expectNear(va[3], c + P3f(-float(row.half), 0, lift), row.what);
    EXPECT_EQ(w.d().elementEA(arrays), (std::vector<unsigned>{0, 1, 2, 3})) << row.what;
    EXPECT_EQ(w.d().colorVA(arrays), std::vector<Colorb>(4, row.eigenvalue > 0 ? Positive : Other)) << row.what;
    EXPECT_EQ(w.d().clipVA(arrays), std::vector<P3f>(4, c)) << row.what;
  }
}

TEST(AxisGlyphs, ThreeDirectionsOffsetsAndUploads)
{
  GlyphWorld w;
  w.r.setParm("Axis Center Offset", "0.001");
  w.r.setParm("Axis Offset", "0.002");
  w.r.processParms();
  // A tilted frame: the third direction is the cross product of the first two.
  const P3 e1 = P3(1, 1, 0).normalized(), e2 = P3(-1, 1, 0).normalized(), e3 = e1 ^ e2;
  const CCIndex face = w.cells.faces[1];
  w.mesh.indexAttr()[face].nrml = P3(0, 0, 1);
  const P3 p = w.mesh.indexAttr()[face].pos;
  w.mesh.axisAttr("Mesh", "Shape")[face] = Tensor(e1, e2, P3(1, -0.5, 0.25));
  ColorMap& cm = w.mesh.axisColorMap("Mesh", "Shape");
  for(unsigned j = 0; j < 3; ++j)
    setChannel(cm, j, 4, 0);
  w.choices();
  ASSERT_TRUE(w.r.axisChanged(w.mesh, "Mesh"));
  const DrawChoice& dc = w.d().drawChoice("Axis", "Shape");
  const std::vector<P3f>& va = w.d().vertexVA(dc.vertexVA);
  ASSERT_EQ(va.size(), 12u);
  std::vector<unsigned> order(12);
  for(unsigned i = 0; i < 12; ++i)
    order[i] = i;
  EXPECT_EQ(w.d().elementEA(dc.elementEA), order);
  EXPECT_EQ(w.d().colorVA(dc.colorVA).size(), 12u);
  EXPECT_EQ(w.d().clipVA(dc.clipVA).size(), 12u);
  const P3 dirs[3] = {e1, e2, e3};
  const double m[3] = {4, -2, 1};
  for(unsigned j = 0; j < 3; ++j) {
    // Anchor p + 0.001 n, tips p +- D + (0.002 + 0.002 m) n.
    const P3 tip = p + dirs[j] * m[j] + P3(0, 0, 0.002 + 0.002 * m[j]);
    const P3 back = p - dirs[j] * m[j] + P3(0, 0, 0.002 + 0.002 * m[j]);
    expectNear(va[4 * j], P3f(float(p[0]), float(p[1]), float(p[2] + 0.001)), "anchor");
    expectNear(va[4 * j + 1], P3f(float(tip[0]), float(tip[1]), float(tip[2])), "tip");
    expectNear(va[4 * j + 3], P3f(float(back[0]), float(back[1]), float(back[2])), "other tip");
    EXPECT_EQ(w.d().colorVA(dc.colorVA)[4 * j], m[j] > 0 ? Positive : Other);
  }

  // Each array goes up once into its own buffer; the element array stays in memory.
  for(unsigned id : {w.d().vertexVAid(dc.vertexVA), w.d().clipVAid(dc.clipVA), w.d().colorVAid(dc.colorVA)}) {
    ASSERT_NE(id, 0u);
    EXPECT_EQ(w.gl.uploads(id).size(), 1u);
  }
  EXPECT_EQ(w.gl.contents<P3f>(w.d().vertexVAid(dc.vertexVA)), va);
  EXPECT_EQ(w.gl.contents<Colorb>(w.d().colorVAid(dc.colorVA)), w.d().colorVA(dc.colorVA));
  EXPECT_EQ(w.gl.faults, 0);
  EXPECT_EQ(w.gl.bound, 0u);
  // Buffers are made once and reused.
  const std::size_t made = w.gl.calls("gen").size();
  ASSERT_TRUE(w.r.axisChanged(w.mesh, "Mesh"));
  EXPECT_EQ(w.gl.calls("gen").size(), made);
}

TEST(AxisGlyphs, RepeatedCallsAndThreadCountsGiveEqualArrays)
{
  GlyphWorld w;
  // Several axes (several choices for the threads), several cells each.
  for(int a = 0; a < 5; ++a) {
    const QString name = QString("Axis%1").arg(a);
    for(std::size_t f = 0; f < w.cells.faces.size(); ++f)
      w.mesh.axisAttr("Mesh", name)[w.cells.faces[f]] =
        Tensor(P3(1, 0, 0), P3(0, 0, 1), P3(0.5 + a, -1.0 - double(f), 0.3));
    ColorMap& cm = w.mesh.axisColorMap("Mesh", name);
    for(unsigned j = 0; j < 3; ++j)
      setChannel(cm, j, 0.5, 1.5);
  }
  w.choices();
  const auto snapshot = [&w] {
    std::vector<std::vector<P3f>> out;
    for(const QString& name : w.d().drawChoiceList("Axis")) {
      const DrawChoice& dc = w.d().drawChoice("Axis", name);
      out.push_back(w.d().vertexVA(dc.vertexVA));
      out.push_back(w.d().clipVA(dc.clipVA));
    }
    return out;
  };
  const int threads = vltOmpNumThreads;
  vltOmpNumThreads = 1;
  w.r.axisChanged(w.mesh, "Mesh");
  const auto one = snapshot();
  vltOmpNumThreads = threads;
  w.r.axisChanged(w.mesh, "Mesh");
  EXPECT_EQ(snapshot(), one);
  w.r.axisChanged(w.mesh, "Mesh");
  EXPECT_EQ(snapshot(), one);
  ASSERT_EQ(one.size(), 10u);
  EXPECT_EQ(one[0].size(), 4u * 3 * w.cells.faces.size());
}

TEST(CellAxisGlyphs, LabelCentresAndLineWidths)
{
  GlyphWorld w;
  w.mesh.setLabeling("Parents");
  auto& centers = w.mesh.cellAxisCentersNormals("Mesh", "Parents");
  Matrix<2, 3, double> cn;
  cn(0, 0) = 2;
  cn(0, 1) = 3;
  cn(1, 2) = 1;
  centers[4] = cn;
  auto& pdg = w.mesh.cellAxisAttr("Mesh", "PDG", "Parents");
  pdg[4] = Tensor(P3(0, 1, 0), P3(1, 0, 0), P3(1, 0, 0));
  pdg[9] = Tensor(P3(0, 1, 0), P3(1, 0, 0), P3(1, 0, 0));  // no centre
  w.mesh.cellAxisAttr("Mesh", "Empty", "Parents");
  setChannel(w.mesh.cellAxisColorMap("Mesh", "PDG", "Parents"), 0, 1, 0);
  w.mesh.cellAxisSetLineWidth("Mesh", "PDG", "Parents", 3);
  w.mesh.cellAxisSetLineWidth("Mesh", "Empty", "Parents", 5);
  w.choices();
  ASSERT_EQ(w.d().drawChoiceList("Cell Axis"), QStringList({"Empty", "PDG"}));
  w.d().drawChoice("Cell Axis", "PDG").size = 0;
  w.d().drawChoice("Cell Axis", "Empty").size = 0;

  ASSERT_TRUE(w.r.cellAxisChanged(w.mesh, "Mesh"));
  // The width comes from the mesh for every choice, also one without values.
  EXPECT_EQ(w.d().drawChoice("Cell Axis", "PDG").size, 3.0f);
  EXPECT_EQ(w.d().drawChoice("Cell Axis", "Empty").size, 5.0f);
  const std::vector<P3f>& va = w.d().vertexVA(w.d().drawChoice("Cell Axis", "PDG").vertexVA);
  ASSERT_EQ(va.size(), 4u);
  // Default cell-axis offsets: anchor 0.005 above the centre, tips 0.005 + 0.01.
  expectNear(va[0], P3f(2, 3, 0.005f), "anchor");
  expectNear(va[1], P3f(2, 4, 0.02f), "tip");
  // The label without a centre draws nothing and gets none.
  EXPECT_EQ(centers.size(), 1u);
  EXPECT_EQ(centers.count(9), 0u);

  // Another labeling without cell axes: nothing changes, the old arrays stay.
  w.mesh.setLabeling("Labels");
  w.d().drawChoice("Cell Axis", "PDG").size = 0;
  ASSERT_TRUE(w.r.cellAxisChanged(w.mesh, "Mesh"));
  EXPECT_EQ(w.d().drawChoice("Cell Axis", "PDG").size, 0.0f);
  EXPECT_EQ(w.d().vertexVA(w.d().drawChoice("Cell Axis", "PDG").vertexVA).size(), 4u);

  // axisChanged leaves line widths alone and returns at once without axes.
  w.d().drawChoice("Cell Axis", "PDG").size = 7;
  const std::size_t calls = w.gl.log.size();
  ASSERT_TRUE(w.r.axisChanged(w.mesh, "Mesh"));
  EXPECT_EQ(w.gl.log.size(), calls);
  EXPECT_EQ(w.d().drawChoice("Cell Axis", "PDG").size, 7.0f);
}
