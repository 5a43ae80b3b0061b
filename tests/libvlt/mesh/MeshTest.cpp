/*
 * These tests exercise a mesh held in memory: its named attributes and complexes, label lookup,
 * the handover and reset of its content, and the change notices that reach the draw settings.
 * Several start from fillMesh, so their expected names and numbers are the ones that helper
 * stores. Others build a small mesh of their own, because an accessor given a new name can create
 * the entry it returns. Many checks therefore look at what exists after a call as well as at its
 * result, and some compare addresses to show that two routes lead to the same stored object.
 */
#include "MeshTestUtil.h"

#include "algo/Labels.h"
#include "data/AttrMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace meshtest;
using vlt::Mesh;

TEST(Mesh, NamesOfSignalsHeatMapsLabelingsAndAxes)
{
  Mesh mesh("Stack1");
  fillMesh(mesh);
  EXPECT_EQ(mesh.signalAttrList(), QStringList({"Count", "Curvature", "Flow", "Growth", "Paint"}));
  EXPECT_EQ(mesh.signalType("Curvature"), "Double");
  EXPECT_EQ(mesh.signalType("Count"), "Int");
  EXPECT_EQ(mesh.signalType("Flow"), "Point2d");
  EXPECT_EQ(mesh.signalType("Growth"), "Point3d");
  EXPECT_EQ(mesh.signalType("Paint"), "Colorb");
  // An unknown name gives an empty type, not an error.
  EXPECT_EQ(mesh.signalType("Nothing"), "");
  EXPECT_EQ(mesh.heatAttrList("Labels"), QStringList({"Area"}));
  // The second argument filters by value type, so only Point3d heats stored for "Parents" are
  // listed.
  EXPECT_EQ(mesh.heatAttrList("Parents", "Point3d"), QStringList({"Centre"}));
  EXPECT_TRUE(mesh.heatExists("Area", "Labels"));
  // fillMesh selects heat "Area" and labeling "Parents", but "Area" is stored for "Labels", so the
  // selected pair names no heat.
  EXPECT_FALSE(mesh.heatExists());
  EXPECT_EQ(mesh.labelingAttrList(), QStringList({"Parents"}));
  EXPECT_EQ(mesh.axisAttrList("Volumes"), QStringList({"Shape"}));
  EXPECT_EQ(mesh.cellAxisAttrList("Volumes", "Labels"), QStringList({"PDG"}));
  EXPECT_EQ(mesh.signalColorMapName("Curvature"), "#Signal#Double#Curvature");
  EXPECT_EQ(mesh.ccNames(), QStringList({"Surface", "Volumes"}));

  EXPECT_TRUE(mesh.signalErase("Curvature"));
  EXPECT_FALSE(mesh.signalExists("Curvature"));
  // Erasing a signal takes its bounds along: the range fillMesh gave it no longer shows and (0, 0)
  // is returned.
  EXPECT_TRUE((mesh.signalBounds("Curvature") == vlt::Vector<2, double>(0, 0)));
  EXPECT_TRUE(mesh.erase("Volumes"));
  EXPECT_FALSE(mesh.exists("Volumes"));
  EXPECT_FALSE(mesh.erase("Volumes"));
}

TEST(Mesh, LabelMapsExistForEveryNameButLabels)
{
  Mesh mesh("Stack1");
  // "Labels" stands for the labels themselves, so it has no map; callers must be ready for null
  // here and for the empty name.
  EXPECT_EQ(mesh.labelMap("Labels"), nullptr);
  EXPECT_EQ(mesh.labelName("Labels"), nullptr);
  EXPECT_EQ(mesh.labelMap(""), nullptr);
  // Passing false asks without creating. The two checks below hold only because this call leaves
  // no "Lineage" behind; the plain call after them makes it.
  EXPECT_EQ(mesh.labelMap("Lineage", false), nullptr);
  EXPECT_FALSE(mesh.labelingExists("Lineage"));
  EXPECT_EQ(mesh.getLabeling("Lineage"), "");
  ASSERT_NE(mesh.labelMap("Lineage"), nullptr);
  EXPECT_TRUE(mesh.labelingExists("Lineage"));
  (*mesh.labelMap("Lineage"))[4] = 9;
  mesh.setLabeling("Lineage");
  // getLabel follows the selected labeling: 4 maps to 9 through "Lineage", and comes back as 4
  // once "Labels" is selected.
  EXPECT_EQ(mesh.getLabel(4), 9);
  mesh.setLabeling("Labels");
  EXPECT_EQ(mesh.getLabel(4), 4);
}

TEST(Mesh, LabelsThroughAMapAreReadWithoutInserting)
{
  vlt::AttrMap<int, int> map;
  map[4] = 9;
  EXPECT_EQ(vlt::getLabel(4, &map), 9);
  EXPECT_EQ(vlt::getLabel(5, &map), 0);
  // Looking up the absent key 5 gave the default 0 and stored nothing, so the entry for 4 is still
  // alone.
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(vlt::getLabel(5, nullptr), 5);  // the labeling "Labels"
  // An absent label gives the map's own default, here -1, not a fixed 0.
  const vlt::AttrMap<int, int> withDefault(-1);
  EXPECT_EQ(vlt::getLabel(5, &withDefault), -1);
}

TEST(Mesh, ResetAndTakeContent)
{
  Mesh source("Other");
  fillMesh(source);
  // The address is kept from before the handover, to be compared with the receiver's map
  // afterwards.
  vlt::AttrMap<CCIndex, vlt::CCIndexData>* index = &source.indexAttr();
  const std::size_t records = index->size();

  Mesh mesh("Stack1");
  mesh.setFile("old.vltm");
  // Naming a complex that does not exist creates it; "Old" has to be gone once the content is
  // taken.
  mesh.ccStructure("Old");
  mesh.takeContent(source);
  // The receiver keeps its own name and file; only the content changes hands.
  EXPECT_EQ(mesh.name(), "Stack1");
  EXPECT_EQ(mesh.file(), "old.vltm");
  EXPECT_EQ(mesh.ccNames(), QStringList({"Surface", "Volumes"}));
  // The same address means the map was moved, not copied, so references taken from the source's
  // index data now belong to the receiver.
  EXPECT_EQ(&mesh.indexAttr(), index);
  EXPECT_EQ(mesh.indexAttr().size(), records);
  EXPECT_EQ(mesh.labelCounter, 7);
  EXPECT_EQ(mesh.signal(), "Curvature");
  EXPECT_TRUE(source.ccNames().isEmpty());
  EXPECT_TRUE(source.attributes.attrList().isEmpty());

  // The version is static, shared by all meshes in the process. It is made nonzero here so that
  // the 0 expected after reset shows that reset cleared it.
  vlt::Attributes::majorVersion = 2;
  mesh.reset();
  EXPECT_TRUE(mesh.ccNames().isEmpty());
  EXPECT_TRUE(mesh.attributes.attrList().isEmpty());
  // Unlike takeContent, reset also forgets the file.
  EXPECT_EQ(mesh.file(), "");
  EXPECT_EQ(mesh.labelCounter, 0);
  EXPECT_EQ(vlt::Attributes::majorVersion, 0);
}

TEST(Mesh, NoticesSetChangeBitsOfExistingComplexes)
{
  Mesh mesh("Stack1");
  std::vector<CCIndex> v;
  mesh.ccStructure("Surface") = triangleStrip(v);
  // Assigning a complex does not count as a notice by itself.
  EXPECT_FALSE(mesh.updateCCRequired());
  mesh.updateAll(true);
  EXPECT_TRUE(mesh.updateCCRequired());
  const std::uint32_t bits = mesh.drawParms("Surface").takeChanges();
  EXPECT_TRUE(bits & vlt::CCDrawParms::Positions);
  EXPECT_TRUE(bits & vlt::CCDrawParms::DrawChoices);
  // A notice for an unknown name must not create the complex, as ccStructure would.
  mesh.updatePositions("Missing");
  EXPECT_FALSE(mesh.exists("Missing"));
  QStringList changed;
  // A lambda connected without a context object runs inside the emit, so the list is complete as
  // soon as updateCC returns.
  QObject::connect(&mesh, &Mesh::updateCCData, [&](const QString& cc) { changed << cc; });
  mesh.updateProperties();
  mesh.updateCC();
  EXPECT_EQ(changed, QStringList({"Surface"}));
  // The scratch record of the empty name belongs to no complex.
  mesh.drawParms("").changed(vlt::CCDrawParms::Topology);
  EXPECT_EQ(mesh.drawParms("").changes(), 0u);
}

TEST(Mesh, ImageTextureFlagLivesInTheStore)
{
  Mesh mesh("Stack1");
  EXPECT_FALSE(mesh.hasImgTex());
  EXPECT_TRUE(mesh.attributes.attrList().contains("HasImageTex"));
  // hasImgTex returns a reference into the attribute store, so assigning to it changes the stored
  // flag.
  mesh.hasImgTex() = true;
  mesh.imgTex = QImage(4, 4, QImage::Format_RGB32);
  mesh.ownImgTex = true;
  mesh.attributes.attrMap<QString, QByteArray>("ImageTex")["ImageTex"] = "png";
  mesh.clearImgTex();
  // Clearing drops the image, the ownership flag and the "ImageTex" entry, but leaves this flag as
  // it was set.
  EXPECT_TRUE(mesh.hasImgTex());
  EXPECT_FALSE(mesh.ownImgTex);
  EXPECT_TRUE(mesh.imgTex.isNull());
  EXPECT_FALSE((mesh.attributes.attrMap<QString, QByteArray>("ImageTex").count("ImageTex")));
}

TEST(Mesh, DisplaySettingsOfAxesPolarityAndCustomVertexValues)
{
  Mesh mesh("Stack1");
  mesh.axisAttr("Surface", "Growth");
  mesh.cellAxisAttr("Surface", "PDG", "Parents");
  mesh.polaritySignalAttr<double>("PIN");
  mesh.polaritySignalAttr<int>("Auxin");
  mesh.customVertexAttr<int>("Surface", "Sources");
  // Names come back sorted, not in the order they were created, and signals of all value types
  // share one list.
  EXPECT_EQ(mesh.polaritySignalAttrList(), QStringList({"Auxin", "PIN"}));
  EXPECT_TRUE(mesh.polaritySignalExists());
  EXPECT_EQ(mesh.polaritySignalType("PIN"), "Double");
  EXPECT_EQ(mesh.polaritySignalType("None"), "");
  EXPECT_EQ(mesh.customVertexAttrList("Surface"), QStringList({"Sources"}));
  EXPECT_TRUE(mesh.customVertexAttrList("Other").isEmpty());

  // Colour maps live in "#ColorMaps#" under the attribute's name.
  const struct {
    QString name, expected;
  } maps[] = {{mesh.axisColorMapName("Surface", "Growth"), "#Axis#Surface#Growth"},
              {mesh.cellAxisColorMapName("Surface", "PDG", "Parents"), "#CellAxis#Surface#Parents#PDG"},
              {mesh.polaritySignalColorMapName("Auxin"), "#Polarity#Int#Auxin"},
              {mesh.customVertexColorMapName("Surface", "Sources"), "#CustomVertex#Surface#Sources"}};
  // The cell axis key puts the labeling before the axis name, the reverse of the argument order:
  // ("Surface", "PDG", "Parents") ends in "#Parents#PDG".
  for(const auto& row : maps)
    EXPECT_EQ(row.name, row.expected);
  auto& colorMaps = mesh.attributes.attrMap<QString, vlt::ColorMap>("#ColorMaps#");
  // Equal addresses show that the accessor returns the stored map itself, so edits through it
  // reach the store.
  EXPECT_EQ(&mesh.axisColorMap("Surface", "Growth"), &colorMaps["#Axis#Surface#Growth"]);
  EXPECT_EQ(&mesh.polaritySignalColorMap("PIN"), &colorMaps["#Polarity#Double#PIN"]);

  // Widths and sizes: defaults until set, and only positive numbers are taken.
  EXPECT_EQ(mesh.axisLineWidth("Surface", "Growth"), 1.0);
  EXPECT_EQ(mesh.cellAxisLineWidth("Surface", "PDG", "Parents"), 1.0);
  EXPECT_EQ(mesh.customVertexPointSize("Surface", "Sources"), 2.0);
  EXPECT_TRUE(mesh.axisSetLineWidth("Surface", "Growth", 3.5));
  EXPECT_TRUE(mesh.cellAxisSetLineWidth("Surface", "PDG", "Parents", 4));
  EXPECT_TRUE(mesh.customVertexSetPointSize("Surface", "Sources", 8));
  // NaN compares false with everything, so a test for "zero or less" alone would let it through.
  // The refused values leave the 3.5 set above in place.
  for(double bad : {0.0, -1.0, std::nan("")})
    EXPECT_FALSE(mesh.axisSetLineWidth("Surface", "Growth", bad));
  EXPECT_EQ(mesh.axisLineWidth("Surface", "Growth"), 3.5);
  EXPECT_EQ(mesh.cellAxisLineWidth("Surface", "PDG", "Parents"), 4.0);
  // The width belongs to complex, axis and labeling together: setting 4 for "Parents" leaves
  // "Labels" at the default.
  EXPECT_EQ(mesh.cellAxisLineWidth("Surface", "PDG", "Labels"), 1.0);
  EXPECT_EQ(mesh.customVertexPointSize("Surface", "Sources"), 8.0);

  // Centres and normals are keyed by complex and labeling without an axis name, so the cell axes
  // of one labeling share them.
  auto& centers = mesh.cellAxisCentersNormals("Surface", "Parents");
  EXPECT_EQ(&centers, &(mesh.attributes.attrMap<int, vlt::Matrix<2, 3, double>>("#CellAxisCN#Surface#Parents")));
}

TEST(Mesh, GlyphNoticesSetTheirBits)
{
  using CCD = vlt::CCDrawParms;
  // Each row holds a notice and the exact bits expected afterwards on complexes "A" and "B"; a
  // call without a name reaches both.
  const struct {
    const char* what;
    std::function<void(Mesh&)> notice;
    std::uint32_t a, b;
  } rows[] = {
    {"axis", [](Mesh& m) { m.updateAxis(); }, CCD::Axis, CCD::Axis},
    {"axis of one", [](Mesh& m) { m.updateAxis("A"); }, CCD::Axis, 0},
    {"cell axis", [](Mesh& m) { m.updateCellAxis(); }, CCD::CellAxis, CCD::CellAxis},
    {"cell axis of one", [](Mesh& m) { m.updateCellAxis("B"); }, 0, CCD::CellAxis},
    {"polarity", [](Mesh& m) { m.updatePolaritySignal(); }, CCD::PolaritySignal, CCD::PolaritySignal},
    {"polarity of one", [](Mesh& m) { m.updatePolaritySignal("A"); }, CCD::PolaritySignal, 0},
    {"custom vertex", [](Mesh& m) { m.updateCustomVertex("B"); }, 0, CCD::CustomVertex},
    {"missing complex", [](Mesh& m) { m.updateCustomVertex("C"); }, 0, 0},
  };
  for(const auto& row : rows) {
    // A fresh mesh for each row keeps bits of earlier notices from adding up. The whole mask is
    // compared, so an extra bit fails as well as a missing one.
    Mesh mesh("Stack1");
    mesh.ccStructure("A");
    mesh.ccStructure("B");
    row.notice(mesh);
    EXPECT_EQ(mesh.drawParms("A").changes(), row.a) << row.what;
    EXPECT_EQ(mesh.drawParms("B").changes(), row.b) << row.what;
    EXPECT_FALSE(mesh.exists("C")) << row.what;
  }
}
