// Visualisation attributes and the attribute draw choices of the render process.

#include "RenderTestUtil.h"

#include "data/ColorMapLookup.h"
#include "data/VizAttribute.h"

using namespace vlt;
using namespace vlt::test;

namespace {

using CCD = CCDrawParms;

AttrMap<QString, ColorMap>& colorMaps(Mesh& mesh)
{
  return mesh.attributes.attrMap<QString, ColorMap>("#ColorMaps#", true);
}

// An attribute draw choice as the attribute panels make them.
DrawChoice& attributeChoice(CCDrawParms& dp, const QString& name, int kind, const QString& attr, const QString& type,
                            const QString& colorMap)
{
  DrawChoice& dc = dp.createDrawChoice(4, "Faces", name, colorMap, "Face", name + "#Colors", "Vertex", "Normal", "");
  dc.kind = kind;
  dc.attrName = attr;
  dc.attrType = type;
  return dc;
}

} // namespace

TEST(VizAttribute, TypesColourMapsAndMissingKeys)
{
  Mesh mesh;
  const QString before = mesh.attributes.attrList().join(',');
  for(const char* type : {"Float", "double", ""}) {
    try {
      vizAttribute<CCIndex>(mesh, "A", type, "Map");
      ADD_FAILURE() << type << " was accepted";
    } catch(const QString& e) {
      EXPECT_EQ(e, QString("Mesh::vizAttribute: Could not understand attribute type %1").arg(type));
    }
  }
  // Nothing was made on the way.
  EXPECT_EQ(mesh.attributes.attrList().join(','), before);

  // A colour map that does not exist yet is made with the defaults.
  const CCIndex a(CCIndexFactory.getIndex()), b(CCIndexFactory.getIndex());
  mesh.attributes.attrMap<CCIndex, double>("A")[a] = 0.75;
  const VizAttribute<CCIndex> viz = vizAttribute<CCIndex>(mesh, "A", "Double", "Fresh Map");
  ASSERT_EQ(colorMaps(mesh).count("Fresh Map"), 1u);
  const ColorMap& cm = colorMaps(mesh)["Fresh Map"];
  EXPECT_EQ(&viz.colorMap, &cm);
  EXPECT_EQ(cm.type, ColorMap::LABEL);
  EXPECT_TRUE(cm.colors.empty());
  EXPECT_EQ(cm.emptyColor, Colorb(32, 32, 32, 255));
  ASSERT_EQ(cm.channels.size(), 1u);
  EXPECT_EQ(cm.channels[0].bounds, (Vector<2, double>(0.0, 1.0)));
  EXPECT_TRUE(cm.channels[0].visible);

  // A missing key: not found, the colour of the map's default value, and the map unchanged.
  makeRangeMap(colorMaps(mesh)["Fresh Map"], 1);
  bool found = true;
  const Colorb miss = viz.color(b, 0, &found);
  EXPECT_FALSE(found);
  const double zero = 0.0, value = 0.75;
  EXPECT_EQ(miss, getColorImpl(cm, 0, 1, &zero));
  EXPECT_EQ((mesh.attributes.attrMap<CCIndex, double>("A").size()), 1u);
  EXPECT_EQ(viz.color(a, 0, &found), getColorImpl(cm, 0, 1, &value));
  EXPECT_TRUE(found);

  // Each type name picks its value type; label keys work the same way.
  using V3 = Vector<3, double>;
  mesh.attributes.attrMap<int, V3>("V")[4] = V3(0.0, 0.3, 0.4);
  const VizAttribute<int> v3 = vizAttribute<int>(mesh, "V", "Point3d", "Fresh Map");
  const double length = 0.5;
  EXPECT_EQ(v3.color(4), getColorImpl(cm, 0, 1, &length));
  mesh.attributes.attrMap<CCIndex, Colorb>("C")[a] = Colorb(1, 2, 3, 4);
  EXPECT_EQ(vizAttribute<CCIndex>(mesh, "C", "Colorb", "Fresh Map").color(a), Colorb(1, 2, 3, 4));
  EXPECT_EQ(vizAttribute<CCIndex>(mesh, "I", "Int", "Fresh Map").attr.index(), 0u);
  EXPECT_EQ(vizAttribute<CCIndex>(mesh, "P", "Point2d", "Fresh Map").attr.index(), 2u);
}

TEST(RenderAttributes, ChoicesByCellAndByLabel)
{
  RenderWorld w;
  const TwoCubes cubes;
  const Cells c = buildVolumes(w.mesh, "Mesh", cubes.pos, cubes.faces, cubes.volumes);
  Render r(w.setup);
  r.initialize(&w.window);
  ASSERT_TRUE(r.finalize(&w.window));
  CCDrawParms& dp = w.dp();
  auto& ia = w.mesh.indexAttr();

  // By cell: every cell its own index colour.
  AttrMap<CCIndex, int>& byCell = w.mesh.attributes.attrMap<CCIndex, int>("Code");
  for(std::size_t v = 0; v < c.vertices.size(); ++v)
    byCell[c.vertices[v]] = 1;
  for(std::size_t f = 0; f < c.faces.size(); ++f)
    byCell[c.faces[f]] = 2 + int(f % 2);
  ColorMap& codes = colorMaps(w.mesh)["Codes"];
  codes.colors = {Colorb(0, 0, 0, 255), Colorb(10, 0, 0, 255), Colorb(20, 0, 0, 255), Colorb(30, 0, 0, 255)};
  makeIndexMap(codes);
  attributeChoice(dp, "Code", 1, "Code", "Int", "Codes");
  // By label: only drawn once some cell has a label.
  AttrMap<int, double>& byLabel = w.mesh.attributes.attrMap<int, double>("Weight");
  byLabel[4] = 1.0;
  makeRangeMap(colorMaps(w.mesh)["Weights"], 1);
  attributeChoice(dp, "Weight", 2, "Weight", "Double", "Weights");
  w.gl.clearLog();
  dp.changed(CCD::ChangeAttributes);
  ASSERT_TRUE(r.finalize(&w.window));
  const std::vector<Colorb>& code = dp.colorVA("Code#Colors");
  const std::size_t shift = 2 * dp.edgeCount;
  ASSERT_EQ(code.size(), dp.positionMap.size() - shift);
  for(std::size_t p = 0; p < dp.vertexCount; ++p)
    EXPECT_EQ(code[p], Colorb(10, 0, 0, 255));
  // Face corners take their face's colour; volume corners that of the face they lie on.
  for(std::size_t s = dp.faceBase; s < dp.positionMap.size(); ++s) {
    const std::uint32_t f = s < dp.volumeBase ? dp.positionMap[s][0] : dp.positionMap[s][2];
    EXPECT_EQ(code[s - shift], Colorb((unsigned char)(10 * (2 + f % 2)), 0, 0, 255)) << "slot " << s;
  }
  EXPECT_EQ(w.gl.contents<Colorb>(dp.colorVAid("Code#Colors")), code);
  EXPECT_FALSE(dp.hasColorVA("Weight#Colors"));

  // With labels the label choice is drawn too, keyed by each face's mapped label.
  for(std::size_t f = 0; f < c.faces.size(); ++f)
    ia[c.faces[f]].label = f < 5 ? 4 : 0;
  dp.changed(CCD::ChangeProperties);
  ASSERT_TRUE(r.finalize(&w.window));
  const std::vector<Colorb>& weight = dp.colorVA("Weight#Colors");
  ASSERT_EQ(weight.size(), code.size());
  const double one = 1.0, zero = 0.0;
  const Colorb high = getColorImpl(colorMaps(w.mesh)["Weights"], 0, 1, &one);
  const Colorb low = getColorImpl(colorMaps(w.mesh)["Weights"], 0, 1, &zero);
  for(std::size_t s = dp.faceBase; s < dp.positionMap.size(); ++s) {
    const std::uint32_t f = s < dp.volumeBase ? dp.positionMap[s][0] : dp.positionMap[s][2];
    EXPECT_EQ(weight[s - shift], dp.faceColorCache[f].label == 4 ? high : low) << "slot " << s;
  }

  // A type name nobody knows stops the render with its message; the word stays set.
  attributeChoice(dp, "Zebra", 1, "Code", "Float", "Codes");
  dp.changed(CCD::ChangeAttributes);
  try {
    r.finalize(&w.window);
    ADD_FAILURE() << "no error";
  } catch(const QString& e) {
    EXPECT_EQ(e, "Mesh::vizAttribute: Could not understand attribute type Float");
  }
  EXPECT_TRUE(dp.isChanged(CCD::ChangeAttributes));
}
