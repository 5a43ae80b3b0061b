/*
 * Runs the merge, copy and rename processes on small squares and cubes whose cell counts can be
 * worked out by hand. The complexes live in the fixture's mesh, with positions and labels in its
 * index attributes, and a process is given its parameters by setParm before run. Parameters
 * persist between runs of one process object, so later steps within a test depend on earlier ones.
 * Results are read back from the mesh, and the merged points are also compared with an outside
 * Python reader. Refused runs are checked both for their exact error text and for leaving the
 * output complex as it was.
 */
#include "PositionTestUtil.h"

#include "Registrations.h"
#include "ThrownText.h"
#include "WithMesh.h"

#include "MeshProcessCCTools.hpp"

#include "data/CCDrawParms.h"
#include "data/Stack.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vlt;
using namespace postest;
using vlt::test::thrownText;

namespace {

// Two unit squares side by side, sharing the edge x = 1, each with its own copy of the shared corners.
const std::vector<Point> leftSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// The shared edge runs from (1,1,0) to (1,0,0) here and the opposite way in leftSquare, so both
// faces keep the same orientation when they are joined.
const std::vector<Point> rightSquare = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};

// A cube of side 1 at x0 as one volume with the label.
void addCube(CCStructure& cs, IndexAttr& ia, double x0, int label)
{
  // The low three bits of i select the x, y and z side: corner 5 (binary 101) lies at (x0 + 1, 0,
  // 1). The face lists below rely on this numbering.
  std::vector<CCIndex> v, f;
  for(int i = 0; i < 8; ++i) {
    v.push_back(CCIndexFactory.getIndex());
    ia[v.back()].pos = Point(x0 + (i & 1 ? 1 : 0), i & 2 ? 1 : 0, i & 4 ? 1 : 0);
  }
  // Corners are ordered so that each face normal points out of the cube. The last face lies at x0
  // + 1 and the fifth at x0, which is where two neighbouring cubes meet.
  const std::vector<std::vector<unsigned>> faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for(std::size_t i = 0; i < faces.size(); ++i)
    f.push_back(CCIndexFactory.getIndex());
  const CCIndex w = CCIndexFactory.getIndex();
  ia[w].label = label;
  // Faces are numbered from 1 in the volume's list, though corners count from 0. A failed
  // assertion leaves only this helper; the calling test carries on.
  ASSERT_TRUE(ccFromFacesAndVolumes(cs, v, f, faces, {w}, {{1, 2, 3, 4, 5, 6}}));
}

// Orders points by x, then y, then z, so that two sets can be compared when their vertex order
// differs. The comparison is exact, without a tolerance.
std::vector<Point> sorted(std::vector<Point> points)
{
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
    return std::lexicographical_compare(&a[0], &a[0] + 3, &b[0], &b[0] + 3);
  });
  return points;
}

class CCToolsTest : public vlt::test::WithMesh {};

} // namespace

TEST_F(CCToolsTest, MergeJoinsCoincidingVerticesAsVtkCleanPolyDataDoes)
{
  IndexAttr& ia = mesh->indexAttr();
  addSurface(mesh->ccStructure("A"), ia, leftSquare, {{0, 1, 2, 3}}, 1);
  addSurface(mesh->ccStructure("B"), ia, rightSquare, {{0, 1, 2, 3}}, 1);  // equal face labels may merge
  mesh->setCCName("A");
  // CC 1 Name is left unset, so the current complex, A, is the first input.
  MergeCCs merge(setup);
  merge.setParm("CC 2 Name", "B");
  ASSERT_TRUE(merge.run());

  const CCStructure& out = mesh->ccStructure("Merged");
  EXPECT_EQ(mesh->ccName(), "Merged");
  EXPECT_EQ(out.cellsOfDimension(2).size(), 2u);
  // 4 + 4 edges less the one in common.
  EXPECT_EQ(out.cellsOfDimension(1).size(), 7u);  // the shared edge once
  EXPECT_TRUE(mesh->drawParms("Merged").isGroupVisible("Faces"));
  EXPECT_FALSE(mesh->drawParms("A").isGroupVisible("Faces"));
  EXPECT_FALSE(mesh->drawParms("B").isGroupVisible("Edges"));
  EXPECT_EQ(mesh->ccStructure("A").cellsOfDimension(0).size(), 4u);  // the inputs are kept

  // The right square's corners follow the left's, hence its polygon uses 4 to 7. Of these eight
  // points six distinct ones remain.
  std::vector<Point> all = leftSquare;
  all.insert(all.end(), rightSquare.begin(), rightSquare.end());
  const auto result = oracle(QJsonObject{{"op", "clean"},
                                         {"points", toJson(all)},
                                         {"polys", QJsonArray{QJsonArray{0, 1, 2, 3}, QJsonArray{4, 5, 6, 7}}},
                                         {"tolerance", 1e-10}});
  // Placed after the checks that need no Python, so those still run where a module is missing.
  VLT_PYTHON_OR_SKIP(result);
  EXPECT_EQ(sorted(positions(ia, out.cellsOfDimension(0))), sorted(pointsOf(result.json()["points"].toArray())));
}

TEST_F(CCToolsTest, MergeRefusalsKeepTheOutput)
{
  IndexAttr& ia = mesh->indexAttr();
  addSurface(mesh->ccStructure("Surface"), ia, leftSquare, {{0, 1, 2, 3}});
  // The dimension has to be 3 before a cube is added, as these complexes are to hold volumes.
  mesh->ccStructure("Volume A") = CCStructure(3);
  mesh->ccStructure("Volume B") = CCStructure(3);
  addCube(mesh->ccStructure("Volume A"), ia, 0, 7);
  addCube(mesh->ccStructure("Volume B"), ia, 1, 7);
  addSurface(mesh->ccStructure("Merged"), ia, rightSquare, {{0, 1, 2, 3}});
  // Taken before any merge, so that a refused run which cleared or partly filled the existing
  // output would show.
  const std::size_t outCells = mesh->ccStructure("Merged").cellCount();

  struct Case {
    const char *cc1, *cc2, *error;
  };
  // The first two cases swap the inputs: the builder has dimension 3 either way, so the surface is
  // refused in both orders.
  const Case cases[] = {
    {"Surface", "Volume A", "MeshBuilder::addMesh Mesh to add (2) must be >= to MeshBuilder dimension (3)"},
    {"Volume A", "Surface", "MeshBuilder::addMesh Mesh to add (2) must be >= to MeshBuilder dimension (3)"},
    {"Volume A", "Volume B", "MeshBuilder::addMesh Volumes must be uniquely labeled"},
  };
  MergeCCs merge(setup);
  for(const Case& c : cases) {
    SCOPED_TRACE(c.error);
    merge.setParm("CC 1 Name", c.cc1);
    merge.setParm("CC 2 Name", c.cc2);
    EXPECT_EQ(thrownText([&] { merge.run(); }), c.error);
    EXPECT_EQ(mesh->ccStructure("Merged").cellCount(), outCells);
    merge.setParm("CC Out Name", "Fresh");  // a new output name is not left behind empty
    EXPECT_EQ(thrownText([&] { merge.run(); }), c.error);
    EXPECT_FALSE(mesh->exists("Fresh"));
    // Restores the existing output name for the next case and for the successful merge after the
    // loop.
    merge.setParm("CC Out Name", "Merged");
  }

  // Two volumes of distinct labels join along their shared face.
  addCube(mesh->ccStructure("Volume B") = CCStructure(3), ia, 1, 8);
  merge.setParm("CC 1 Name", "Volume A");
  merge.setParm("CC 2 Name", "Volume B");
  ASSERT_TRUE(merge.run());
  // The cubes touch at x = 1: 6 + 6 - 1 = 11 faces and 8 + 8 - 4 = 12 vertices.
  EXPECT_EQ(mesh->ccStructure("Merged").cellsOfDimension(3).size(), 2u);
  EXPECT_EQ(mesh->ccStructure("Merged").cellsOfDimension(2).size(), 11u);
  EXPECT_EQ(mesh->ccStructure("Merged").cellsOfDimension(0).size(), 12u);
  EXPECT_TRUE(mesh->drawParms("Merged").isGroupVisible("Volumes"));
  EXPECT_FALSE(mesh->drawParms("Volume A").isGroupVisible("Volumes"));

  merge.setParm("CC 1 Name", "Nothing");
  EXPECT_EQ(thrownText([&] { merge.run(); }), "Mesh/CC Tools/Merge Cell Complexes::run No cell complex 1");
  // CC 1 Name still names no complex, so this message also shows that the stack is checked first.
  merge.setParm("Stack", "Nowhere");
  EXPECT_EQ(thrownText([&] { merge.run(); }), "Mesh/CC Tools/Merge Cell Complexes::run No stack (mesh)");
}

TEST_F(CCToolsTest, CopyRebuildsTheComplexInTheOtherMesh)
{
  Mesh* other = setup.getMesh("Stack2", Process::CreateStack);
  ASSERT_NE(other, nullptr);
  // Makes Stack1 the current stack again after Stack2 was fetched, since the copy takes its source
  // from there.
  setup.setCurrentStack("Stack1", "Main");
  IndexAttr& ia = mesh->indexAttr();
  const Surface s = addSurface(mesh->ccStructure("Cells"), ia, leftSquare, {{0, 1, 2}, {0, 2, 3}}, 4);
  mesh->setCCName("Cells");
  // A lone vertex as old content: were it kept, the copy would have five vertices instead of four.
  other->ccStructure("Cells").addCell(CCIndexFactory.getIndex(), ccf::OrientedSet());

  CopyCC copy(setup);
  ASSERT_TRUE(copy.run());  // an empty destination: the other stack
  const CCStructure& dst = other->ccStructure("Cells");
  ASSERT_EQ(dst.cellsOfDimension(2).size(), 2u);
  EXPECT_EQ(dst.cellsOfDimension(0).size(), 4u);  // the old complex of that name is replaced
  for(CCIndex f : dst.cellsOfDimension(2)) {
    EXPECT_EQ(other->indexAttr()[f].label, 4);
    EXPECT_EQ(std::count(s.faces.begin(), s.faces.end(), f), 0);  // new indices
  }
  EXPECT_EQ(sorted(positions(other->indexAttr(), dst.cellsOfDimension(0))), sorted(leftSquare));

  // A complex new to the destination is marked for drawing as well.
  other->erase("Cells");
  ASSERT_TRUE(copy.run());
  EXPECT_TRUE(other->drawParms("Cells").isChanged(CCDrawParms::DrawChoices));

  // A complex of dimension 1 has no builder.
  CCStructure& line = mesh->ccStructure("Line") = CCStructure(1);
  // One vertex keeps the complex from being empty, so the refusal comes from its dimension.
  line.addCell(CCIndexFactory.getIndex(), ccf::OrientedSet());
  copy.setParm("CC Name", "Line");
  EXPECT_EQ(thrownText([&] { copy.run(); }), "MeshBuilder::MeshBuilder Invalid dimension: 1");
  EXPECT_FALSE(other->exists("Line"));
}

TEST_F(CCToolsTest, RenameMovesTheCurrentComplex)
{
  IndexAttr& ia = mesh->indexAttr();
  const Surface s = addSurface(mesh->ccStructure("Cells"), ia, leftSquare, {{0, 1, 2, 3}});
  addSurface(mesh->ccStructure("Taken"), ia, rightSquare, {{0, 1, 2}});
  mesh->setCCName("Cells");
  RenameCC rename(setup);

  // An empty name makes run return false without throwing, and both complexes stay.
  rename.setParm("New Name", "");
  EXPECT_FALSE(rename.run());
  EXPECT_EQ(mesh->ccNames(), QStringList({"Cells", "Taken"}));

  // Renaming to its own name must succeed without removing the complex as if it were a target to
  // replace.
  rename.setParm("New Name", "Cells");
  EXPECT_TRUE(rename.run());
  EXPECT_EQ(mesh->ccNames(), QStringList({"Cells", "Taken"}));

  // Onto an existing name: that complex is replaced, the cells keep their indices.
  rename.setParm("New Name", "Taken");
  ASSERT_TRUE(rename.run());
  EXPECT_EQ(mesh->ccNames(), QStringList({"Taken"}));
  EXPECT_EQ(mesh->ccName(), "Taken");
  // Comparing with the indices of the original square tells a move from a rebuild, and from the
  // triangle that Taken held before.
  EXPECT_EQ(mesh->ccStructure("Taken").cellsOfDimension(2), s.faces);

  // Without a current complex the new name gets an empty one.
  mesh->setCCName("");
  rename.setParm("New Name", "Fresh");
  ASSERT_TRUE(rename.run());
  EXPECT_EQ(mesh->ccName(), "Fresh");
  EXPECT_EQ(mesh->ccStructure("Fresh").cellCount(), 0u);

  // The first strings are mangled type names, so renaming a class or moving it out of its
  // namespace changes what is expected here.
  vlt::test::expectRegisteredInOrder(setup,
                                     {{"N3vlt8MergeCCsE", "Mesh/CC Tools/Merge Cell Complexes"},
                                      {"N3vlt6CopyCCE", "Mesh/CC Tools/Copy Cell Complex"},
                                      {"N3vlt8RenameCCE", "Mesh/CC Tools/Rename Cell Complex"}},
                                     true);
}
