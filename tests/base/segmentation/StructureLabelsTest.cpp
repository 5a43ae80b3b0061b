// Face labels from the structure of the complex: walls between labelled volumes and their pairing
// in other labelings, new labels for the faces between 3D cells, and the merged border label.

#include "SegmentationTestUtil.h"

#include "MeshProcessSegmentationStructure.hpp"

#include "StderrCapture.h"

#include "cc/CCStructure.h"

#include <algorithm>
#include <functional>

using namespace vlt;
using namespace segtest;

namespace {

// A row of cubes as the current complex "Cubes".
class StructureLabels : public sigtest::WithMesh {
protected:
  // Must come first in a test: the accessors below look the complex up by the name "Cubes", and
  // addComplex also makes it the current one, which the processes use when no "CC Name" is given.
  void build(unsigned cubes)
  {
    addComplex(*mesh, "Cubes", cubeRow(cubes));
  }
  const CCStructure& cs() { return mesh->ccStructure("Cubes"); }
  const std::vector<CCIndex>& faces() { return cs().cellsOfDimension(2); }
  const std::vector<CCIndex>& volumes() { return cs().cellsOfDimension(3); }
  // The walls x = 0 .. n, which come first in the face list.
  std::vector<CCIndex> walls() { return {faces().begin(), faces().begin() + std::ptrdiff_t(volumes().size() + 1)}; }
  // Passing false asks for the labeling without creating it. A null result reads as an empty map,
  // so a missing labeling and an empty one compare equal here.
  std::map<int, int> labeling(const QString& name)
  {
    const AttrMap<int, int>* map = mesh->labelMap(name, false);
    return map ? std::map<int, int>(map->begin(), map->end()) : std::map<int, int>();
  }
};

} // namespace

TEST(CantorPair, DoesNotDependOnTheOrderAndIsExactPastThirtyTwoBitProducts)
{
  struct Case {
    int x, y;
    std::int64_t pair;
  };
  // The expected values follow s (s + 1) / 2 + min(x, y) with s = x + y: 3 and 5 give 8 * 9 / 2 +
  // 3 = 39 in either order. For 40000 twice the product 80000 * 80001 is 6400080000, which no
  // 32-bit integer holds, and the result 3200080000 is itself beyond a 32-bit int.
  const Case cases[] = {
    {3, 5, 39}, {5, 3, 39}, {4, 4, 40}, {1, 2, 7}, {0, 0, 0}, {0, 6, 21},
    {30000, 35000, 2112562500}, {40000, 40000, 3200080000},
  };
  for(const Case& c : cases)
    EXPECT_EQ(cantorPair(c.x, c.y), c.pair) << c.x << ", " << c.y;
}

// Two cubes: the wall between them, the walls of one cube each, and the sides.
TEST_F(StructureLabels, VolumeInterfacesTable)
{
  build(2);
  struct Case {
    const char* name;
    int low, high;     // the two cubes' labels
    int wall;          // the shared wall after
  };
  // The wall takes the pairing when both labels are positive. Otherwise it takes the larger of the
  // two, but at least 0: 0 and 6 give 6, not the pairing 21, and -1 and 0 give 0. The last row's
  // pairing, 2112562500, still fits an int label.
  const Case cases[] = {
    {"3 and 5", 3, 5, 39}, {"5 and 3", 5, 3, 39}, {"4 and 4", 4, 4, 40},
    {"0 and 6", 0, 6, 6},  {"6 and 0", 6, 0, 6},  {"-1 and 0", -1, 0, 0},
    {"-1 and 4", -1, 4, 4}, {"4 and -1", 4, -1, 4}, {"the largest pairs in 64 bits", 30000, 35000, 2112562500},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLabels(*mesh, volumes(), {c.low, c.high});
    // No row expects 99, so a face that the run skips shows up as a mismatch.
    setLabels(*mesh, faces(), std::vector<int>(faces().size(), 99));
    MeshLabelVolumeInterfaces p(setup);
    test::StderrCapture err;
    ASSERT_TRUE(p.run());
    // The labeling list is left at its default here, and this fixture has no Parents. That is
    // reported but does not fail the run, and since the same line is expected in each row, the run
    // must not create the labeling either.
    EXPECT_EQ(err.text(), "Mesh/Segmentation/Label Volume Interfaces::run Labeling does not exist: Parents\n");
    // An outer wall has one cube and copies its label as it is, even -1, whereas the shared wall
    // does not go below 0.
    EXPECT_EQ(labels(*mesh, walls()), (std::vector<int>{c.low, c.wall, c.high}));
    // The sides belong to one cube each: bottom, top, front and back of the first, then the second.
    const std::vector<int> sides = labels(*mesh, {faces().begin() + 3, faces().end()});
    EXPECT_EQ(sides, (std::vector<int>{c.low, c.low, c.low, c.low, c.high, c.high, c.high, c.high}));
  }
}

TEST_F(StructureLabels, VolumeInterfacesCarryThePairingIntoLabelings)
{
  build(2);
  struct Case {
    const char* name;
    const char* labelings;
    std::map<int, int> parents, others;  // before
    std::map<int, int> parentsAfter, othersAfter;
    std::string err;
  };
  const std::string missing = "Mesh/Segmentation/Label Volume Interfaces::run Labeling does not exist: ";
  // The cubes are 3 and 5, so the wall is 39, and a labeling gets the pairing of its own values
  // for 3 and 5 under the key 39. Parents 1 and 2 give 3 * 4 / 2 + 1 = 7; Others 5 and 5 give 10 *
  // 11 / 2 + 5 = 60. If a value is missing or negative, no entry for 39 is written; only the
  // negative ones print a line, one for each.
  const Case cases[] = {
    {"Parents 3 to 1 and 5 to 2", "Parents", {{3, 1}, {5, 2}}, {}, {{3, 1}, {5, 2}, {39, 7}}, {}, ""},
    {"an existing entry is replaced", "Parents", {{3, 1}, {5, 2}, {39, 4}}, {}, {{3, 1}, {5, 2}, {39, 7}}, {}, ""},
    {"Parents lacks 5", "Parents", {{3, 1}}, {}, {{3, 1}}, {}, ""},
    {"a negative parent", "Parents", {{3, -1}, {5, 2}}, {}, {{3, -1}, {5, 2}}, {}, "cantorPair: a must be >= 0\n"},
    {"two negative parents", "Parents", {{3, -1}, {5, -4}}, {}, {{3, -1}, {5, -4}}, {},
     "cantorPair: a must be >= 0\ncantorPair: b must be >= 0\n"},
    {"a list with blanks, separators and a missing name", " Parents ;, Gone:Others,", {{3, 1}, {5, 2}},
     {{3, 5}, {5, 5}}, {{3, 1}, {5, 2}, {39, 7}}, {{3, 5}, {5, 5}, {39, 60}}, missing + "Gone\n"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLabels(*mesh, volumes(), {3, 5});
    // Without the second argument the labeling is created if it is missing, so no row gets the
    // "does not exist" line for these two names. Clearing drops the entries left by the row
    // before.
    mesh->labelMap("Parents")->clear();
    mesh->labelMap("Others")->clear();
    for(const auto& e : c.parents)
      (*mesh->labelMap("Parents"))[e.first] = e.second;
    for(const auto& e : c.others)
      (*mesh->labelMap("Others"))[e.first] = e.second;
    MeshLabelVolumeInterfaces p(setup);
    p.setParm("Labelings", c.labelings);
    test::StderrCapture err;
    ASSERT_TRUE(p.run());
    EXPECT_EQ(err.text(), c.err);
    // The faces get 39 in each row, also where a labeling could not be extended.
    EXPECT_EQ(labels(*mesh, walls()), (std::vector<int>{3, 39, 5}));
    EXPECT_EQ(labeling("Parents"), c.parentsAfter);
    EXPECT_EQ(labeling("Others"), c.othersAfter);
  }
}

TEST_F(StructureLabels, FailuresChangeNothing)
{
  build(2);
  setLabels(*mesh, volumes(), {3, 5});
  (*mesh->labelMap("Parents"))[3] = 1;
  (*mesh->labelMap("Parents"))[5] = 2;
  SetupProcess empty;  // no stack, so no mesh
  SetupProcess bare;   // a mesh without a complex
  ASSERT_NE(bare.getStack("Stack1", Process::CreateStack), nullptr);
  struct Case {
    const char* name;
    // A reference, so that each row runs on one of the three setups of this test rather than on a
    // copy.
    SetupProcess& where;
    std::function<void()> prepare;  // undone afterwards
    std::function<bool(SetupProcess&)> run;
    std::string text;
  };
  auto interfaces = [](const char* stackName, const char* cc) {
    // Captures by value, because the returned function runs after the parameters of the outer one
    // are gone.
    return [=](SetupProcess& s) {
      MeshLabelVolumeInterfaces p(s);
      p.setParm("Stack", stackName);
      p.setParm("CC Name", cc);
      return p.run();
    };
  };
  auto border = [](const char* stackName, const char* cc) {
    return [=](SetupProcess& s) {
      MeshMergeBorderLabels p(s);
      p.setParm("Stack", stackName);
      p.setParm("CC Name", cc);
      return p.run();
    };
  };
  auto cellFaces = [](SetupProcess& s) {
    MeshLabel3DCellFaces p(s);
    return p.run();
  };
  const std::string interfacesText = "Mesh/Segmentation/Label Volume Interfaces::run ";
  // Two rows pair past 2147483647, the largest int. In the second of them the cubes still pair to
  // 39, which fits, and it is Parents that fails: 80000 * 80001 / 2 + 30000 = 3200070000. As
  // nothing may change, the labelings have to be checked before any face is written.
  const Case cases[] = {
    {"interfaces, no stack", setup, [] {}, interfaces("Nowhere", ""), interfacesText + "No stack (mesh)"},
    {"interfaces, no current mesh", empty, [] {}, interfaces("", ""), interfacesText + "No stack (mesh)"},
    {"interfaces, no complex", setup, [] {}, interfaces("", "Gone"), interfacesText + "No cell complex"},
    {"interfaces, labels that pair past the largest label", setup,
     [&] { setLabels(*mesh, volumes(), {40000, 40000}); }, interfaces("", ""),
     interfacesText + "Labels 40000 and 40000 pair to 3200080000, beyond the largest label"},
    {"interfaces, parents that pair past the largest label", setup,
     [&] {
       (*mesh->labelMap("Parents"))[3] = 50000;
       (*mesh->labelMap("Parents"))[5] = 30000;
     },
     interfaces("", ""), interfacesText + "Labels 50000 and 30000 pair to 3200070000, beyond the largest label"},
    {"cell faces, no mesh", empty, [] {}, cellFaces, "Mesh/Segmentation/Label 3D Cell Faces::run No current mesh"},
    {"cell faces, no complex", bare, [] {}, cellFaces,
     "Mesh/Segmentation/Label 3D Cell Faces::run No current cell complex"},
    {"border, no stack", setup, [] {}, border("Nowhere", ""),
     "Mesh/Segmentation/Merge Border Labels::run Stack not found or no current stack: Nowhere"},
    {"border, no current mesh", empty, [] {}, border("", ""),
     "Mesh/Segmentation/Merge Border Labels::run Stack not found or no current stack: "},
    {"border, no current complex", bare, [] {}, border("", ""), "Mesh/Segmentation/Merge Border Labels::run No cell complex"},
    {"border, no such complex", setup, [] {}, border("", "Gone"),
     "Mesh/Segmentation/Merge Border Labels::run No cell complex"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two snapshots: this one, from before prepare, checks the restoring at the end of the loop,
    // and the one after prepare checks the run itself.
    const LabelState saved(*mesh);
    c.prepare();
    const LabelState before(*mesh);
    EXPECT_EQ(test::thrownText([&] { c.run(c.where); }), c.text);
    EXPECT_TRUE(LabelState(*mesh) == before);
    // Undoes what the prepare functions above touch, namely the volume labels and Parents 3 and 5.
    // A new row that changes anything else needs its undoing here, or the last comparison fails.
    setLabels(*mesh, volumes(), {3, 5});
    (*mesh->labelMap("Parents"))[3] = 1;
    (*mesh->labelMap("Parents"))[5] = 2;
    EXPECT_TRUE(LabelState(*mesh) == saved);
  }
}

TEST_F(StructureLabels, CellFacesNumberEachPairOnce)
{
  build(4);
  setLabels(*mesh, volumes(), {2, 7, 2, 9});
  struct Case {
    const char* outside;
    std::vector<int> walls;  // after
    int side;                // the first cube's bottom after
  };
  // (2, 7) met first and (7, 2) later share 101; (2, 9) takes 102.
  const Case cases[] = {
    {"Yes", {2, 101, 101, 102, 9}, 2},
    {"No", {0, 101, 101, 102, 0}, 0},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.outside);
    // Neither row expects 55, so the 0 of the "No" row must have been written by the run.
    setLabels(*mesh, faces(), std::vector<int>(faces().size(), 55));
    // Reset for each row, so that both number their new labels from 101.
    mesh->labelCounter = 100;
    MeshLabel3DCellFaces p(setup);
    p.setParm("Label Outside", c.outside);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(labels(*mesh, walls()), c.walls);
    // Four cubes have five walls, faces 0 to 4, so face 5 is the first side, the bottom of the
    // first cube.
    EXPECT_EQ(mesh->indexAttr()[faces()[5]].label, c.side);
    EXPECT_EQ(mesh->labelCounter, 102);
  }
}

// A sheet of 4 by 3 squares: the four triangles of the two middle squares (faces 10 to 13) touch
// no border vertex.
TEST_F(StructureLabels, BorderLabelsMergeIntoTheFirstInTheSetsOrder)
{
  addComplex(*mesh, "Sheet", cctest::sheet(4, 3));
  const std::vector<CCIndex>& sheet = mesh->ccStructure("Sheet").cellsOfDimension(2);
  struct Case {
    const char* name;
    std::vector<int> border;     // cycled over the border faces
    std::vector<int> inner;      // faces 10 to 13
    int merged;
    int counter;                 // after; 20 before
  };
  // The merged label is neither simply the smallest nor the largest: 6 wins over 3 and 5, but -2
  // wins over 1. Since 0 cannot serve as the merged label, the counter gives 21 in the first row;
  // the other rows leave it at 20.
  const Case cases[] = {
    {"0 comes first and is replaced by a new label", {9, 4, 0}, {9, 2, 7, -3}, 21, 21},
    {"6 before 5 before 3", {3, 5, 6}, {5, 2, 7, 0}, 6, 20},
    {"-2 before 1", {1, -2}, {1, 2, -2, 0}, -2, 20},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> before, after;
    // b advances on border faces only, so the inner faces do not shift the cycle of border labels.
    for(std::size_t f = 0, b = 0; f < sheet.size(); ++f)
      before.push_back(f >= 10 && f <= 13 ? c.inner[f - 10] : c.border[b++ % c.border.size()]);
    // A label found on the border is replaced on the whole sheet, not just there: in the first row
    // the inner 9 becomes 21 too, while 2, 7 and -3 stay.
    for(int label : before)
      after.push_back(std::find(c.border.begin(), c.border.end(), label) != c.border.end() ? c.merged : label);
    setLabels(*mesh, sheet, before);
    mesh->labelCounter = 20;
    MeshMergeBorderLabels p(setup);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(labels(*mesh, sheet), after);
    EXPECT_EQ(mesh->labelCounter, c.counter);
  }

  // A closed surface has no border.
  addComplex(*mesh, "Closed", cctest::tetrahedron());
  setLabels(*mesh, mesh->ccStructure("Closed").cellsOfDimension(2), {0, 4, 9, 4});
  // The snapshot covers all index records, so it also shows a change to the faces of the sheet,
  // which is no longer current.
  const LabelState before(*mesh);
  MeshMergeBorderLabels p(setup);
  // Having no border is reported by the return value, not by an exception as in the failures
  // above.
  EXPECT_FALSE(p.run());
  EXPECT_TRUE(LabelState(*mesh) == before);
}
