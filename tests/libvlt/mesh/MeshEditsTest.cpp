// Selection and label edits of a mesh's complex: what changes, what is listed for the render
// process (each changed cell once) and which change bits are set.
#include "algo/Labels.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using vlt::CCDrawParms;
using vlt::CCIndex;
using vlt::Mesh;

namespace {

// Two squares sharing an edge and a third square apart, as the complex "Mesh".
class MeshEdits : public ::testing::Test {
protected:
  void SetUp() override
  {
    for(int i = 0; i < 10; ++i)
      v.push_back(vlt::CCIndexFactory.getIndex());
    for(int i = 0; i < 3; ++i)
      f.push_back(vlt::CCIndexFactory.getIndex());
    vlt::CCStructure& cs = mesh.ccStructure("Mesh");
    ASSERT_TRUE(vlt::ccFromFaces(cs, v, f, {{0, 1, 4, 3}, {1, 2, 5, 4}, {6, 7, 8, 9}}));
    mesh.setCCName("Mesh");
    dp().takeChanges();
  }

  CCDrawParms& dp() { return mesh.drawParms("Mesh"); }
  vlt::CCIndexData& rec(CCIndex c) { return mesh.indexAttr()[c]; }
  template <typename List> static std::multiset<CCIndex> listed(const List& l) { return {l.begin(), l.end()}; }
  void clearLists()
  {
    dp().changedVertices.clear();
    dp().changedFaces.clear();
    dp().changedVolumes.clear();
    dp().takeChanges();
  }

  Mesh mesh;
  std::vector<CCIndex> v, f;
};

}

TEST_F(MeshEdits, SelectionEditsListEachChangedCellOnce)
{
  rec(f[0]).selected = rec(f[2]).selected = true;
  rec(v[3]).selected = true;

  EXPECT_TRUE(mesh.clearSelectFaces("Mesh"));
  EXPECT_EQ(listed(dp().changedFaces), std::multiset<CCIndex>({f[0], f[2]}));
  EXPECT_EQ(dp().changes(), std::uint32_t(CCDrawParms::FaceSelect));
  EXPECT_TRUE(rec(v[3]).selected) << "a face clear leaves the vertices";
  clearLists();
  EXPECT_FALSE(mesh.clearSelectFaces("Mesh"));
  EXPECT_TRUE(dp().changedFaces.empty());
  EXPECT_EQ(dp().changes(), 0u);

  // Adding lists only what was not selected; a vertex in a face list is passed over.
  rec(f[1]).selected = true;
  EXPECT_TRUE(mesh.addSelectFaces("Mesh", {f[0], f[1], f[0], v[0]}));
  EXPECT_EQ(listed(dp().changedFaces), std::multiset<CCIndex>({f[0]}));
  EXPECT_FALSE(rec(v[0]).selected);
  clearLists();
  EXPECT_TRUE(mesh.removeSelectFaces("Mesh", {f[1]}));
  EXPECT_EQ(listed(dp().changedFaces), std::multiset<CCIndex>({f[1]}));
  EXPECT_TRUE(mesh.clearSelectVertices("Mesh"));
  EXPECT_EQ(listed(dp().changedVertices), std::multiset<CCIndex>({v[3]}));
  EXPECT_EQ(dp().changes(), std::uint32_t(CCDrawParms::FaceSelect | CCDrawParms::VertexSelect));
  // A 2-D complex has no volumes; an unknown complex changes nothing and is not made.
  EXPECT_FALSE(mesh.clearSelectVolumes("Mesh"));
  EXPECT_FALSE(mesh.addSelectFaces("Other", {f[2]}));
  EXPECT_FALSE(rec(f[2]).selected);
  EXPECT_FALSE(mesh.exists("Other"));
}

TEST_F(MeshEdits, ConnectedFacesAndLabelsSelectTheirRegion)
{
  EXPECT_TRUE(mesh.selectConnectedFaces("Mesh", f[1], true));
  EXPECT_TRUE(rec(f[0]).selected && rec(f[1]).selected);
  EXPECT_FALSE(rec(f[2]).selected) << "the square apart is not joined";
  EXPECT_FALSE(mesh.selectConnectedFaces("Mesh", f[0], true));
  EXPECT_TRUE(mesh.selectConnectedFaces("Mesh", f[0], false));
  EXPECT_FALSE(rec(f[0]).selected || rec(f[1]).selected);
  EXPECT_FALSE(mesh.selectConnectedFaces("Mesh", v[0], true)) << "only a face starts a region";

  clearLists();
  rec(f[0]).label = rec(f[2]).label = 4;
  rec(v[9]).label = 4;
  rec(f[1]).label = 5;
  EXPECT_TRUE(mesh.addSelectLabel("Mesh", 4));
  EXPECT_TRUE(rec(f[0]).selected && rec(f[2]).selected && rec(v[9]).selected);
  EXPECT_FALSE(rec(f[1]).selected);
  EXPECT_EQ(listed(dp().changedFaces), std::multiset<CCIndex>({f[0], f[2]}));
  EXPECT_EQ(listed(dp().changedVertices), std::multiset<CCIndex>({v[9]}));
  EXPECT_FALSE(mesh.addSelectLabel("Mesh", 4));
  EXPECT_TRUE(mesh.removeSelectLabel("Mesh", 4));
  EXPECT_FALSE(rec(f[0]).selected || rec(f[2]).selected || rec(v[9]).selected);
}

TEST_F(MeshEdits, FaceLabelsByFaceByLabelAndThroughALabeling)
{
  rec(f[0]).label = 7;
  rec(f[1]).label = 7;
  rec(f[2]).label = 2;

  // A list of faces: only real faces, and each change listed once.
  EXPECT_TRUE(mesh.setFacesLabel("Mesh", 9, {f[2], f[2], v[1]}));
  EXPECT_EQ(rec(f[2]).label, 9);
  EXPECT_EQ(listed(dp().changedFaces), std::multiset<CCIndex>({f[2]}));
  EXPECT_EQ(dp().changes(), std::uint32_t(CCDrawParms::FaceLabels));
  EXPECT_EQ(mesh.labelCounter, 9) << "the counter stays above every label";
  EXPECT_TRUE(mesh.modified());
  EXPECT_FALSE(mesh.setFacesLabel("Mesh", 9, {f[2]}));
  clearLists();

  // A set of labels: every face of label 7 becomes 0.
  EXPECT_TRUE(mesh.setFacesLabel("Mesh", 0, std::set<int>{7}));
  EXPECT_EQ(rec(f[0]).label, 0);
  EXPECT_EQ(rec(f[1]).label, 0);
  EXPECT_EQ(listed(dp().changedFaces), std::multiset<CCIndex>({f[0], f[1]}));
  EXPECT_FALSE(mesh.setFacesLabel("Mesh", 0, std::set<int>{7}));
  // Faces with no record yet count as unlabelled.
  const CCIndex g = vlt::CCIndexFactory.getIndex();
  const CCIndex h = vlt::CCIndexFactory.getIndex();
  Mesh fresh;
  ASSERT_TRUE(vlt::ccFromFaces(fresh.ccStructure("C"), {g, h, vlt::CCIndexFactory.getIndex()},
                               {vlt::CCIndexFactory.getIndex()}, {{0, 1, 2}}));
  EXPECT_TRUE(fresh.setFacesLabel("C", 3, std::set<int>{0}));
  EXPECT_EQ(fresh.indexAttr()[fresh.ccStructure("C").cellsOfDimension(2)[0]].label, 3);
  clearLists();

  // In a labeling the map entries change and the faces keep their labels.
  rec(f[0]).label = 5;
  EXPECT_TRUE(mesh.setFacesLabel("Mesh", "Parents", 12, std::set<int>{5, 9}));
  EXPECT_EQ((*mesh.labelMap("Parents"))[5], 12);
  EXPECT_EQ((*mesh.labelMap("Parents"))[9], 12);
  EXPECT_EQ(rec(f[0]).label, 5);
  EXPECT_EQ(dp().changes(), std::uint32_t(CCDrawParms::Labels));
  EXPECT_FALSE(mesh.setFacesLabel("Mesh", "Parents", 12, std::set<int>{5}));
  // "Labels" has no map: the faces themselves change.
  EXPECT_TRUE(mesh.setFacesLabel("Mesh", "Labels", 6, std::set<int>{5}));
  EXPECT_EQ(rec(f[0]).label, 6);
}

TEST_F(MeshEdits, SelectedFacesAndSignalValues)
{
  rec(f[0]).selected = rec(f[2]).selected = true;
  rec(f[2]).label = 3;
  EXPECT_TRUE(mesh.setSelectedFacesLabel("Mesh", 3));
  EXPECT_EQ(rec(f[0]).label, 3);
  EXPECT_EQ(rec(f[1]).label, 0);
  EXPECT_EQ(listed(dp().changedFaces), std::multiset<CCIndex>({f[0]}));
  clearLists();

  vlt::AttrMap<CCIndex, double>& values = mesh.signalAttr<double>("Signal");
  values[f[1]] = 65535.0;
  EXPECT_TRUE(mesh.setFaceSignal("Mesh", values, 65535.0, {f[0], f[1], v[2]}));
  EXPECT_EQ(values[f[0]], 65535.0);
  EXPECT_EQ(values.count(v[2]), 0u);
  EXPECT_EQ(listed(dp().changedFaces), std::multiset<CCIndex>({f[0]}));
  EXPECT_EQ(dp().changes(), std::uint32_t(CCDrawParms::FaceLabels));
  EXPECT_FALSE(mesh.setFaceSignal("Mesh", values, 65535.0, {f[0]}));
  EXPECT_TRUE(mesh.setFaceSignal("Mesh", values, 0.0, {f[0]}));
  EXPECT_EQ(values[f[0]], 0.0);
}

TEST_F(MeshEdits, SelectionNoticesSetTheirBitsOnExistingComplexes)
{
  const struct {
    void (Mesh::*notice)(const QString&);
    std::uint32_t bits;
  } cases[] = {
    {&Mesh::updateSelect, CCDrawParms::VertexSelect | CCDrawParms::FaceSelect | CCDrawParms::VolumeSelect},
    {&Mesh::updateVertexSelect, CCDrawParms::VertexSelect},
    {&Mesh::updateFaceSelect, CCDrawParms::FaceSelect},
    {&Mesh::updateVolumeSelect, CCDrawParms::VolumeSelect},
    {&Mesh::updateCellEdges, CCDrawParms::CellEdges},
    {&Mesh::updateHeat, CCDrawParms::Heat},
  };
  for(const auto& c : cases) {
    (mesh.*c.notice)("Mesh");
    EXPECT_EQ(dp().takeChanges(), c.bits);
    (mesh.*c.notice)("Missing");
    EXPECT_FALSE(mesh.exists("Missing"));
  }
  mesh.updateSelectPositions();
  EXPECT_EQ(dp().takeChanges(), std::uint32_t(CCDrawParms::SelectPositions));
}

TEST_F(MeshEdits, NeighbouringLabelsListEachPairBothWaysWithTheWallLength)
{
  // The shared edge runs from (1, 0) to (1, 2).
  const double xy[10][2] = {{0, 0}, {1, 0}, {3, 0}, {0, 2}, {1, 2}, {3, 2}, {5, 0}, {6, 0}, {6, 1}, {5, 1}};
  for(int i = 0; i < 10; ++i)
    rec(v[i]).pos = vlt::Vector<3, double>(xy[i][0], xy[i][1], 0.0);
  using Pairs = std::map<std::pair<int, int>, double>;
  const struct {
    int left, right;
    const char* labeling;
    Pairs expected;
  } cases[] = {
    {2, 5, "Labels", {{{2, 5}, 2.0}, {{5, 2}, 2.0}}},
    {2, 2, "Labels", {}},
    {0, 5, "Labels", {}},
    {2, 5, "Parents", {}},  // 5 is a daughter of 2 there
  };
  (*mesh.labelMap("Parents"))[5] = 2;
  (*mesh.labelMap("Parents"))[2] = 2;
  for(const auto& c : cases) {
    rec(f[0]).label = c.left;
    rec(f[1]).label = c.right;
    rec(f[2]).label = 9;
    mesh.setLabeling(c.labeling);
    Pairs pairs{{{7, 8}, 1.0}};
    vlt::neighborhood2D(mesh, mesh.ccStructure("Mesh"), mesh.indexAttr(), pairs);
    EXPECT_EQ(pairs, c.expected) << c.left << " " << c.right << " " << c.labeling;
  }
}
