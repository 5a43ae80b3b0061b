// The 2-D cell division process: finding its tissue, dividing cells above the maximum area.

#include "TestProcesses.h"
#include "TissueTestUtil.h"

#include "StderrCapture.h"

#include "core/ProcessFactory.h"
#include "core/Registration.h"

#include <iterator>

using namespace tissuetest;

namespace {

// A typical test calls buildTissue, then initialize, then step or run. Process and checks meet in
// the mesh, through the complexes Tissue and TissueDual and the measures in the index attribute.
class DivideProcess : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    divide = std::make_unique<TestDivideProcess>(setup);
  }

  // The registry's processes were built with this test's record as parent: drop them with it.
  void TearDown() override
  {
    for(const auto& f : vlt::Registration::factories)
      f->reload();
  }

  void buildTissue(const std::vector<Polygon>& cells) { buildFaces(tissue(), mesh->indexAttr(), cells); }

  // Looked up by name on each call, so a test can erase Tissue, build it again and still reach the
  // current complex.
  vlt::CCStructure& tissue() { return mesh->ccStructure("Tissue"); }
  vlt::CCStructure& dual() { return mesh->ccStructure("TissueDual"); }

  // Reads the stored measures and does not compute areas from positions, so a stale measure would
  // show here. Sorted ascending: back() is the largest cell.
  std::vector<double> areas()
  {
    std::vector<double> a;
    for(CCIndex f : tissue().cellsOfDimension(2))
      a.push_back(mesh->indexAttr()[f].measure);
    std::sort(a.begin(), a.end());
    return a;
  }

  // One dual vertex per cell, one dual edge per pair of cells sharing a wall.
  void expectDualOfTheTissue()
  {
    EXPECT_EQ(dual().cellCount(0), tissue().cellCount(2));
    std::set<std::pair<CCIndex, CCIndex>> pairs;
    for(CCIndex e : tissue().cellsOfDimension(1)) {
      const std::set<CCIndex> up = tissue().cobounds(e);
      std::vector<CCIndex> cells;
      // The cobounds can hold entries that are not real cells. Once these are filtered out, a
      // border wall is left with one cell and adds no pair.
      std::copy_if(up.begin(), up.end(), std::back_inserter(cells), [](CCIndex c) { return c.isCell(); });
      if(cells.size() == 2)
        pairs.insert(std::minmax(cells[0], cells[1]));
    }
    EXPECT_EQ(dual().cellCount(1), pairs.size());
    // Equal counts would also pass with a wrong edge in place of a missing one, so each dual edge
    // is looked up as well.
    for(const auto& e : dualEdges(dual(), mesh->indexAttr()))
      EXPECT_EQ(pairs.count(e.first), 1u);
  }

  std::unique_ptr<TestDivideProcess> divide;
};

} // namespace

TEST_F(DivideProcess, CellsDivideUntilBelowTheMaximumArea)
{
  buildTissue({rectangle(0, 0, 3.5, 1)});
  ASSERT_TRUE(divide->initialize(nullptr));
  EXPECT_EQ(mesh->ccAttr("Tissue", "Type"), "Tissue");

  struct Step {
    bool result;
    unsigned cells;
    double largest;
  };
  // Both cells of 1.75 divide within the second step, and the third finds none above the maximum
  // and returns false. Exact halving would give 0.875; the bound of 0.95 leaves room for cuts
  // slightly off the middle.
  const Step steps[] = {{true, 2, 1.75}, {true, 4, 0.95}, {false, 4, 0.95}};
  for(const Step& s : steps) {
    mesh->resetModified();
    EXPECT_EQ(divide->step(), s.result);
    EXPECT_EQ(mesh->modified(), s.result);
    EXPECT_EQ(tissue().cellCount(2), s.cells);
    const std::vector<double> a = areas();
    EXPECT_LE(a.back(), s.largest + 1e-12);
    double sum = 0;
    for(double x : a)
      sum += x;
    EXPECT_NEAR(sum, 3.5, 1e-12);
    expectDualOfTheTissue();
  }
}

TEST_F(DivideProcess, RunOnADiscKeepsItADisc)
{
  buildTissue(grid(2, 2, 1.5));
  ASSERT_TRUE(divide->initialize(nullptr));
  int steps = 0;
  while(divide->step()) {
    ++steps;
    // A disc has V - E + F = 1; a leftover vertex or a doubled wall would change the sum.
    EXPECT_EQ(eulerCharacteristic(tissue()), 1);
    ASSERT_LT(steps, 10);
  }
  EXPECT_GE(steps, 2);
  EXPECT_LE(areas().back(), 1.0);
  expectDualOfTheTissue();

  // A run from the start ends by itself.
  mesh->erase("Tissue");
  buildTissue(grid(2, 2, 1.5));
  ASSERT_TRUE(divide->initialize(nullptr));
  divide->steps = 0;
  divide->run();
  // Cells of area 2.25 halve to about 1.125 and then 0.56, so two steps divide and the third,
  // returning false, ends the run.
  EXPECT_EQ(divide->steps, 3);
  EXPECT_LE(areas().back(), 1.0);
  EXPECT_EQ(eulerCharacteristic(tissue()), 1);
}

TEST_F(DivideProcess, CellsThatCannotOrNeedNotDivideEndTheRun)
{
  struct Case {
    const char* name;
    const char* maxArea;
    const char* maxDisCentroid;
    const char* report;
  };
  // Division needs an area strictly above the maximum, so 3.5 against 3.5 stays whole. In the
  // second case a negative centroid distance rules out the candidate walls: the cell stays too
  // large, yet step returns false, so run ends after one step.
  const Case cases[] = {
    {"area equal to the maximum", "3.5", "0", ""},
    {"no valid wall", "1", "-1", "CellTissue::findCellDiv Unable to find divide wall for cell:"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mesh->erase("Tissue");
    buildTissue({rectangle(0, 0, 3.5, 1)});
    divide->setParm("Cell Max Area", c.maxArea);
    divide->setParm("Max Dis Centroid", c.maxDisCentroid);
    ASSERT_TRUE(divide->initialize(nullptr));
    mesh->resetModified();
    vlt::test::StderrCapture err;
    EXPECT_FALSE(divide->step());
    EXPECT_NE(err.text().find(c.report), std::string::npos);
    EXPECT_FALSE(mesh->modified());
    divide->steps = 0;
    divide->run();
    EXPECT_EQ(divide->steps, 1);
    EXPECT_EQ(areas(), std::vector<double>{3.5});
  }
}

TEST_F(DivideProcess, VerboseReportsEachDivision)
{
  struct Case {
    const char* verbose;
    std::size_t lines;
  };
  for(const Case& c : {Case{"Yes", 2}, Case{"No", 0}}) {
    SCOPED_TRACE(c.verbose);
    mesh->erase("Tissue");
    buildTissue({rectangle(0, 0, 2, 1), rectangle(2, 0, 4, 1)});
    divide->setParm("Verbose", c.verbose);
    ASSERT_TRUE(divide->initialize(nullptr));
    vlt::test::StderrCapture err;
    EXPECT_TRUE(divide->step());
    std::size_t lines = 0;
    for(std::size_t at = err.text().find("Dividing cell ("); at != std::string::npos;
        at = err.text().find("Dividing cell (", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.lines);
    if(c.lines) {
      // Area 2 is the parent's, from before the cut; a daughter would report about 1.
      EXPECT_NE(err.text().find("), with area 2\n"), std::string::npos) << err.text();
    }
  }
}

TEST_F(DivideProcess, MissingPartnersAreNamed)
{
  vlt::SetupProcess empty;
  TestDivideProcess noMesh(empty);
  EXPECT_EQ(thrownText([&] { noMesh.initialize(nullptr); }), "CellTissueCell2dDivide::initialize No current mesh");

  for(const char* name : {otherProcessName, "Model/Tissue Test/Missing"}) {
    SCOPED_TRACE(name);
    divide->setParm("Tissue Process", name);
    EXPECT_EQ(thrownText([&] { divide->initialize(nullptr); }),
              std::string("CellTissueCell2dDivide::initialize: Unable to create CellTissueProcess: ") + name);
    // After a failed initialize the process held is null, which is what makes step refuse to run.
    EXPECT_EQ(divide->tissueProcess(), nullptr);
    EXPECT_EQ(thrownText([&] { divide->step(); }), "CellTissueCell2dDivide.step: Cell tissue process not initialized");
  }

  divide->setParm("Tissue Process", tissueModelName);
  buildTissue({rectangle(0, 0, 2, 1)});
  ASSERT_TRUE(divide->initialize(nullptr));
  EXPECT_EQ(thrownText([&] { divide->step(nullptr, &divide->subdivider()); }),
            "CellTissueCell2dDivide.step: Mesh not initialized");
  // The same 2 by 1 cell divides under default settings in VerboseReportsEachDivision; with an
  // empty third argument step leaves it whole and returns false.
  EXPECT_FALSE(divide->step(mesh, &divide->subdivider(), {}));
  EXPECT_EQ(tissue().cellCount(2), 1u);
}
