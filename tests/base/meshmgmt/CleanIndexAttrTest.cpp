#include "MeshMgmtTestUtil.h"

#include "CCTestMeshes.h"

#include "MeshProcessAttributes.hpp"

#include "cc/CCEdit.h"
#include "cc/CCStructure.h"

using namespace vlt;
using mmtest::thrownText;

namespace {

// Complexes "A" (a sheet with one face deleted), "B" (the sheet whole) and "C" (a triangle); the
// triangle "D" was dropped from the mesh. Entries are keyed by live cells of each kind, by the
// deleted face (still in B), by D's cells and by three indices no complex ever held.
class CleanIndexAttrTest : public mmtest::WithMesh {
protected:
  void SetUp() override
  {
    mmtest::WithMesh::SetUp();
    sheet = cctest::sheet(2, 2);
    ASSERT_TRUE(cctest::build(mesh->ccStructure("A"), sheet));
    mesh->ccStructure("B") = mesh->ccStructure("A");
    ASSERT_TRUE(deleteCells(mesh->ccStructure("A"), {sheet.faces[0]}));
    tri = cctest::surface(3, {{0, 1, 2}}, 1, 3);
    ASSERT_TRUE(cctest::build(mesh->ccStructure("C"), tri));
    const cctest::Soup gone = cctest::surface(3, {{0, 1, 2}}, 1, 3);
    ASSERT_TRUE(cctest::build(mesh->ccStructure("D"), gone));
    const CCIndex goneEdge = mesh->ccStructure("D").cellsOfDimension(1)[0];
    mesh->erase("D");
    for(CCIndex& s : stale)
      s = CCIndexFactory.getIndex();
    edge = mesh->ccStructure("A").cellsOfDimension(1)[0];

    AttrMap<CCIndex, CCIndexData>& ia = mesh->indexAttr();
    for(CCIndex v : sheet.vertices)
      ia[v].label = 1;
    ia[edge].label = 2;
    ia[sheet.faces[0]].label = 3;
    ia[gone.vertices[0]].label = 4;
    ia[goneEdge].label = 5;
    for(CCIndex s : stale)
      ia[s].label = 6;

    const CCIndex v0 = sheet.vertices[0], v1 = sheet.vertices[1];
    mesh->signalAttr<int>("I")[stale[0]] = 1;
    mesh->signalAttr<int>("I")[v0] = 1;
    mesh->signalAttr<double>("D")[stale[1]] = 1;
    mesh->signalAttr<double>("D")[edge] = 1;
    mesh->signalAttr<Vector<2, double>>("P2")[stale[0]] = Vector<2, double>(1, 1);
    mesh->signalAttr<Vector<3, double>>("P3")[stale[2]] = Vector<3, double>(1, 1, 1);
    mesh->signalAttr<Vector<3, double>>("P3")[v1] = Vector<3, double>(1, 1, 1);
    mesh->signalAttr<Color<unsigned char>>("C")[stale[0]] = Color<unsigned char>(1, 2, 3, 4);
    mesh->signalAttr<Color<unsigned char>>("C")[stale[1]] = Color<unsigned char>(1, 2, 3, 4);
    // A value type outside the five: left alone.
    mesh->attributes.attrMap<CCIndex, SymmetricTensor>("#Signal#Tensor#T")[stale[0]] = SymmetricTensor();
    // An axis of A keyed by a cell of C only: checked against every complex.
    mesh->axisAttr("A", "Ax")[stale[1]] = SymmetricTensor();
    mesh->axisAttr("A", "Ax")[tri.vertices[0]] = SymmetricTensor();
    mesh->axisAttr("B", "Bx")[edge] = SymmetricTensor();
  }

  // Runs the typed clean-up and gives its line on standard error.
  std::string clean(bool doIndex, bool doSignal, bool doAxis, bool verbose, bool& result)
  {
    mmtest::CaptureStderr err;
    result = cleaner.run(*mesh, false, doIndex, doSignal, doAxis, verbose);
    return err.text();
  }

  cctest::Soup sheet, tri;
  CCIndex stale[3];
  CCIndex edge;
  CleanIndexAttr cleaner{setup};
};

}

TEST_F(CleanIndexAttrTest, RemovesExactlyTheEntriesOfCellsThatAreGone)
{
  const std::size_t indexBefore = mesh->indexAttr().size();
  bool removed = false;
  EXPECT_EQ(clean(true, true, true, true, removed), "Attribute entries cleaned, index:5 signal:6 axis:1\n");
  EXPECT_TRUE(removed);

  AttrMap<CCIndex, CCIndexData>& ia = mesh->indexAttr();
  EXPECT_EQ(ia.size(), indexBefore - 5);
  for(CCIndex s : stale)
    EXPECT_EQ(ia.count(s), 0u);
  // Live edges keep their data, as does the face that B still holds.
  EXPECT_EQ(ia.count(edge), 1u);
  EXPECT_EQ(ia.count(sheet.faces[0]), 1u);
  EXPECT_EQ(mesh->signalAttr<double>("D").count(edge), 1u);
  EXPECT_EQ(mesh->axisAttr("B", "Bx").count(edge), 1u);
  EXPECT_EQ(mesh->axisAttr("A", "Ax").count(tri.vertices[0]), 1u);

  EXPECT_EQ(mesh->signalAttr<int>("I").size(), 1u);
  EXPECT_EQ(mesh->signalAttr<double>("D").size(), 1u);
  EXPECT_EQ((mesh->signalAttr<Vector<2, double>>("P2").size()), 0u);
  EXPECT_EQ((mesh->signalAttr<Vector<3, double>>("P3").size()), 1u);
  EXPECT_EQ((mesh->signalAttr<Color<unsigned char>>("C").size()), 0u);
  EXPECT_EQ((mesh->attributes.attrMap<CCIndex, SymmetricTensor>("#Signal#Tensor#T").size()), 1u);
  EXPECT_EQ(mesh->axisAttr("A", "Ax").size(), 1u);

  // Clean now: nothing changes, the typed run says so, but the process run is no failure.
  EXPECT_EQ(clean(true, true, true, true, removed), "Attribute entries cleaned, index:0 signal:0 axis:0\n");
  EXPECT_FALSE(removed);
  {
    mmtest::CaptureStderr err;
    EXPECT_TRUE(cleaner.run());
    EXPECT_EQ(err.text(), "Attribute entries cleaned, index:0 signal:0 axis:0\n");
  }
}

TEST_F(CleanIndexAttrTest, FlagsChooseTheMaps)
{
  bool removed = false;
  // Index left alone: its count stays 0 and its stale entries stay.
  EXPECT_EQ(clean(false, true, false, true, removed), "Attribute entries cleaned, index:0 signal:6 axis:0\n");
  EXPECT_EQ(mesh->indexAttr().count(stale[0]), 1u);
  EXPECT_EQ(mesh->axisAttr("A", "Ax").count(stale[1]), 1u);
  // Silent, same result.
  EXPECT_EQ(clean(true, false, true, false, removed), "");
  EXPECT_TRUE(removed);
  EXPECT_EQ(mesh->indexAttr().count(stale[0]), 0u);
  EXPECT_EQ(mesh->axisAttr("A", "Ax").count(stale[1]), 0u);

  // Through the parameters; "Do Edges" "Yes" keeps the live edges too.
  mesh->indexAttr()[stale[0]].label = 1;
  cleaner.setParm("Do Edges", "Yes");
  cleaner.setParm("Do Signal", "No");
  {
    mmtest::CaptureStderr err;
    EXPECT_TRUE(cleaner.run());
    EXPECT_EQ(err.text(), "Attribute entries cleaned, index:1 signal:0 axis:0\n");
  }
  EXPECT_EQ(mesh->indexAttr().count(edge), 1u);

  cleaner.setParm("Stack", "Nope");
  EXPECT_EQ(thrownText([&] { cleaner.run(); }),
            "Mesh/Attributes/Clean Index Attributes::run Invalid stack name or no current stack: Nope");
}
