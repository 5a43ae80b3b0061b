#include "MeshTestUtil.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(mesh.signalType("Nothing"), "");
  EXPECT_EQ(mesh.heatAttrList("Labels"), QStringList({"Area"}));
  EXPECT_EQ(mesh.heatAttrList("Parents", "Point3d"), QStringList({"Centre"}));
  EXPECT_TRUE(mesh.heatExists("Area", "Labels"));
  EXPECT_FALSE(mesh.heatExists());
  EXPECT_EQ(mesh.labelingAttrList(), QStringList({"Parents"}));
  EXPECT_EQ(mesh.axisAttrList("Volumes"), QStringList({"Shape"}));
  EXPECT_EQ(mesh.cellAxisAttrList("Volumes", "Labels"), QStringList({"PDG"}));
  EXPECT_EQ(mesh.signalColorMapName("Curvature"), "#Signal#Double#Curvature");
  EXPECT_EQ(mesh.ccNames(), QStringList({"Surface", "Volumes"}));

  EXPECT_TRUE(mesh.signalErase("Curvature"));
  EXPECT_FALSE(mesh.signalExists("Curvature"));
  EXPECT_TRUE((mesh.signalBounds("Curvature") == vlt::Vector<2, double>(0, 0)));
  EXPECT_TRUE(mesh.erase("Volumes"));
  EXPECT_FALSE(mesh.exists("Volumes"));
  EXPECT_FALSE(mesh.erase("Volumes"));
}

TEST(Mesh, LabelMapsExistForEveryNameButLabels)
{
  Mesh mesh("Stack1");
  EXPECT_EQ(mesh.labelMap("Labels"), nullptr);
  EXPECT_EQ(mesh.labelName("Labels"), nullptr);
  EXPECT_EQ(mesh.labelMap(""), nullptr);
  EXPECT_EQ(mesh.labelMap("Lineage", false), nullptr);
  EXPECT_FALSE(mesh.labelingExists("Lineage"));
  EXPECT_EQ(mesh.getLabeling("Lineage"), "");
  ASSERT_NE(mesh.labelMap("Lineage"), nullptr);
  EXPECT_TRUE(mesh.labelingExists("Lineage"));
  (*mesh.labelMap("Lineage"))[4] = 9;
  mesh.setLabeling("Lineage");
  EXPECT_EQ(mesh.getLabel(4), 9);
  mesh.setLabeling("Labels");
  EXPECT_EQ(mesh.getLabel(4), 4);
}

TEST(Mesh, ResetAndTakeContent)
{
  Mesh source("Other");
  fillMesh(source);
  vlt::AttrMap<CCIndex, vlt::CCIndexData>* index = &source.indexAttr();
  const std::size_t records = index->size();

  Mesh mesh("Stack1");
  mesh.setFile("old.vltm");
  mesh.ccStructure("Old");
  mesh.takeContent(source);
  EXPECT_EQ(mesh.name(), "Stack1");
  EXPECT_EQ(mesh.file(), "old.vltm");
  EXPECT_EQ(mesh.ccNames(), QStringList({"Surface", "Volumes"}));
  EXPECT_EQ(&mesh.indexAttr(), index);
  EXPECT_EQ(mesh.indexAttr().size(), records);
  EXPECT_EQ(mesh.labelCounter, 7);
  EXPECT_EQ(mesh.signal(), "Curvature");
  EXPECT_TRUE(source.ccNames().isEmpty());
  EXPECT_TRUE(source.attributes.attrList().isEmpty());

  vlt::Attributes::majorVersion = 2;
  mesh.reset();
  EXPECT_TRUE(mesh.ccNames().isEmpty());
  EXPECT_TRUE(mesh.attributes.attrList().isEmpty());
  EXPECT_EQ(mesh.file(), "");
  EXPECT_EQ(mesh.labelCounter, 0);
  EXPECT_EQ(vlt::Attributes::majorVersion, 0);
}

TEST(Mesh, NoticesSetChangeBitsOfExistingComplexes)
{
  Mesh mesh("Stack1");
  std::vector<CCIndex> v;
  mesh.ccStructure("Surface") = triangleStrip(v);
  EXPECT_FALSE(mesh.updateCCRequired());
  mesh.updateAll(true);
  EXPECT_TRUE(mesh.updateCCRequired());
  const std::uint32_t bits = mesh.drawParms("Surface").takeChanges();
  EXPECT_TRUE(bits & vlt::CCDrawParms::Positions);
  EXPECT_TRUE(bits & vlt::CCDrawParms::DrawChoices);
  mesh.updatePositions("Missing");
  EXPECT_FALSE(mesh.exists("Missing"));
  QStringList changed;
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
  mesh.hasImgTex() = true;
  mesh.imgTex = QImage(4, 4, QImage::Format_RGB32);
  mesh.ownImgTex = true;
  mesh.attributes.attrMap<QString, QByteArray>("ImageTex")["ImageTex"] = "png";
  mesh.clearImgTex();
  EXPECT_TRUE(mesh.hasImgTex());
  EXPECT_FALSE(mesh.ownImgTex);
  EXPECT_TRUE(mesh.imgTex.isNull());
  EXPECT_FALSE((mesh.attributes.attrMap<QString, QByteArray>("ImageTex").count("ImageTex")));
}
