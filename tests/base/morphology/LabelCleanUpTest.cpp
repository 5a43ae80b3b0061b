// Registration of the morphology and label clean-up processes, and the label clean-up of
// "Stack/Segmentation": delete by size, relabel, fill label, erase at border.

#include "MorphologyFixture.h"
#include "Registrations.h"
#include "ThrownText.h"

#include "StackProcessFilters.hpp"
#include "StackProcessMorphology.hpp"
#include "StackProcessSegmentation.hpp"

#include <typeinfo>

using namespace vlt;
using namespace vlt::test;

namespace {

class LabelCleanUp : public StackCase {};

}

// Each family registers in the menu's order: Top-hat last of the filters, the morphology
// processes after the filters, the label clean-up at the end of the segmentation processes.
TEST(MorphologyRegistration, RegisterInMenuOrder)
{
  SetupProcess setup;
  expectRegisteredInOrder(setup, {{typeid(InvertStack).name(), "Stack/Filters/Invert"},
                                  {typeid(TopHatStack).name(), "Stack/Filters/Top-hat"},
                                  {typeid(EdgeDetect).name(), "Stack/Morphology/Edge Detect"},
                                  {typeid(DilateStack).name(), "Stack/Morphology/Dilate"},
                                  {typeid(ErodeStack).name(), "Stack/Morphology/Erode"},
                                  {typeid(OpeningStack).name(), "Stack/Morphology/Opening"},
                                  {typeid(ClosingStack).name(), "Stack/Morphology/Closing"},
                                  {typeid(FillHolesProcess).name(), "Stack/Morphology/Fill Holes"},
                                  {typeid(OpenStackLabel).name(), "Stack/Morphology/Open by Label"},
                                  {typeid(ErodeStackLabel).name(), "Stack/Morphology/Erode by Label"},
                                  {typeid(CloseStackLabel).name(), "Stack/Morphology/Close by Label"},
                                  {typeid(ApplyMaskToStack).name(), "Stack/Morphology/Apply Mask to Stack"},
                                  {typeid(ApplyMaskLabels).name(), "Stack/Morphology/Apply Mask to Labels"},
                                  {typeid(BoundaryFromLabels).name(), "Stack/Morphology/Boundary From Labels"},
                                  {typeid(FixTopology).name(), "Stack/Morphology/Fix Topology"},
                                  {typeid(ThresholdLabelDelete).name(), "Stack/Segmentation/Delete Labels by Threshold"},
                                  {typeid(FillLabelStack).name(), "Stack/Segmentation/Fill Label"},
                                  {typeid(EraseAtBorderStack).name(), "Stack/Segmentation/Erase at Border"},
                                  {typeid(StackRelabel).name(), "Stack/Segmentation/Relabel"}});
  EXPECT_EQ(setup.getProcess("Stack/Filters/Top-hat")->parmDefaults(),
            QStringList({"", "", "10", "10", "10", "No"}));
  EXPECT_EQ(setup.getProcess("Stack/Morphology/Fill Holes")->parmNames(),
            QStringList({"Stack", "Store", "X Radius", "Y Radius", "Threshold", "Depth", "Fill Value"}));
}

// The status counts the labels cleared, the background among them when its count is out of
// bounds though its voxels stay 0; the store becomes a label store without a file; "-1" as
// minimum deletes everything, as maximum sets no bound.
TEST_F(LabelCleanUp, DeleteLabelsByThreshold)
{
  // Background 6 voxels, label 2: 3, label 3: 1, label 4: 2.
  const Values labels = {0, 2, 2, 0, 3, 0, 2, 4, 0, 4, 0, 0};
  struct Case {
    const char* min;
    const char* max;
    Values expected;
    const char* status;
  };
  const Case cases[] = {{"2", "3", {0, 2, 2, 0, 0, 0, 2, 4, 0, 4, 0, 0}, "2 labels cleared"},
                        {"1000", "0", Values(12, 0), "4 labels cleared"},
                        {"-1", "0", Values(12, 0), "4 labels cleared"},
                        {"3", "-1", {0, 2, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0}, "2 labels cleared"},
                        {"0", "1", {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}, "3 labels cleared"}};
  for(const Case& c : cases) {
    Store& store = fill(Vector<3, unsigned>(4, 3, 1), labels);
    store.setLabels(false);
    store.setFile("/tmp/labels.vlts");
    ASSERT_TRUE(runMenu("Stack/Segmentation/Delete Labels by Threshold", {{"Min Voxels", c.min}, {"Max Voxels", c.max}}));
    EXPECT_EQ(values(store), c.expected) << c.min << " " << c.max;
    EXPECT_EQ(status, c.status) << c.min << " " << c.max;
    EXPECT_TRUE(store.labels());
    EXPECT_TRUE(store.file().isEmpty());
    EXPECT_TRUE(store.wasChanged());
  }
}

// Relabel records the highest label on the stack and in the status; a renumbering it cannot do
// changes nothing and says why.
TEST_F(LabelCleanUp, RelabelRecordsTheHighestLabel)
{
  const Values labels = {0, 40, 40, 7, 0, 900, 7, 7};
  fill(Vector<3, unsigned>(8, 1, 1), labels);
  ASSERT_TRUE(runMenu("Stack/Segmentation/Relabel", {{"Start Label", "10"}, {"Step", "5"}, {"Random", "No"}}));
  EXPECT_EQ(values(main()), Values({0, 15, 15, 10, 0, 20, 10, 10}));
  EXPECT_EQ(stack->labelCounter, 20);
  EXPECT_EQ(status, "Highest label: 20");

  ASSERT_TRUE(runMenu("Stack/Segmentation/Relabel"));
  // Shuffled: the same regions, numbered 1 to 3 in some order.
  const Values shuffled = values(main());
  EXPECT_EQ(shuffled[0], 0);
  EXPECT_EQ(shuffled[4], 0);
  EXPECT_EQ(shuffled[1], shuffled[2]);
  EXPECT_EQ(shuffled[3], shuffled[6]);
  EXPECT_EQ(shuffled[3], shuffled[7]);
  std::vector<ushort> used = {shuffled[1], shuffled[3], shuffled[5]};
  std::sort(used.begin(), used.end());
  EXPECT_EQ(used, std::vector<ushort>({1, 2, 3}));
  EXPECT_EQ(stack->labelCounter, 3);

  struct Refused {
    Values voxels;
    Parms parms;
    const char* error;
  };
  const std::string relabel = "Stack/Segmentation/Relabel::run ";
  const Refused refused[] = {
    {Values(8, 0), {}, "Stack S holds no label: every voxel of store Main is 0"},
    {labels, {{"Start Label", "0"}}, "Start Label must be at least 1, not 0"},
    {labels, {{"Step", "-2"}}, "Step must be at least 1, not -2"},
    {labels, {{"Start Label", "65534"}}, "3 labels from 65534 in steps of 1 would pass the highest label 65535"},
    {labels, {{"Step", "40000"}}, "3 labels from 1 in steps of 40000 would pass the highest label 65535"},
  };
  for(const Refused& r : refused) {
    SCOPED_TRACE(r.error);
    fill(Vector<3, unsigned>(8, 1, 1), r.voxels);
    status.clear();
    Process& p = process("Stack/Segmentation/Relabel", r.parms);
    EXPECT_FALSE(p.run());
    EXPECT_EQ(p.errorMessage().toStdString(), relabel + r.error);
    EXPECT_EQ(values(main()), r.voxels);
    EXPECT_FALSE(main().wasChanged());
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(stack->labelCounter, 3);
  }
}

// Fill Label replaces one value everywhere, the background included, into the same store or a
// copy, on stores smaller than its chunks too.
TEST_F(LabelCleanUp, FillLabelReplacesOneValue)
{
  struct Case {
    Values labels;
    const char* filled;
    const char* replacement;
    Values expected;
  };
  const Case cases[] = {{{1, 2, 1, 0, 1, 3, 1}, "1", "0", {0, 2, 0, 0, 0, 3, 0}},
                        {{1, 2, 1, 0, 1, 3, 1}, "0", "9", {1, 2, 1, 9, 1, 3, 1}},
                        {{1, 2, 1, 0}, "2", "2", {1, 2, 1, 0}},
                        {{5}, "5", "65535", {65535}}};
  for(const Case& c : cases) {
    fill(Vector<3, unsigned>(unsigned(c.labels.size()), 1, 1), c.labels);
    ASSERT_TRUE(runMenu("Stack/Segmentation/Fill Label", {{"Filled Label", c.filled}, {"New Label", c.replacement}}));
    EXPECT_EQ(values(main()), c.expected) << c.filled << " -> " << c.replacement;
    EXPECT_TRUE(main().wasChanged());
  }
  // A label past the voxel range is refused before any voxel changes.
  fill(Vector<3, unsigned>(2, 1, 1), {5, 6});
  EXPECT_EQ(thrownText([&] { runMenu("Stack/Segmentation/Fill Label", {{"Filled Label", "70000"}, {"New Label", "1"}}); }),
            "Parameter 'Filled Label' must be a whole number from 0 to 65535, got '70000'");
  EXPECT_EQ(values(main()), Values({5, 6}));
  EXPECT_FALSE(main().wasChanged());
  FillLabelStack* p = nullptr;
  ASSERT_TRUE(setup.getProcess("Stack/Segmentation/Fill Label", p));
  fill(Vector<3, unsigned>(3, 1, 1), {4, 8, 4});
  main().setLabels(true);
  ASSERT_TRUE(p->run(main(), work(), 4, 1));
  EXPECT_EQ(values(work()), Values({1, 8, 1}));
  EXPECT_EQ(values(main()), Values({4, 8, 4}));
  EXPECT_TRUE(work().labels());
}

// A label that touches any one face loses all its voxels, the inner ones too; in a volume one
// voxel thick along an axis every label touches; a store without a stack is refused.
TEST_F(LabelCleanUp, EraseAtBorderEachFace)
{
  // A 5^3 volume: label 9 inside, label 4 inside reaching one face through a column.
  for(int face = 0; face < 6; ++face) {
    fill(Vector<3, unsigned>(5, 5, 5));
    auto at = [&](int x, int y, int z) -> ushort& { return main().data()[size_t(x + 5 * (y + 5 * z))]; };
    at(2, 2, 2) = 9;
    at(1, 1, 1) = 4;
    const int axis = face / 2, end = face % 2 ? 4 : 0;
    for(int t = 0; t < 5; ++t) {
      int p[3] = {3, 3, 3};
      p[axis] = t;
      if((end == 0 && t <= 3) || (end == 4 && t >= 3))
        at(p[0], p[1], p[2]) = 4;
    }
    ASSERT_TRUE(runMenu("Stack/Segmentation/Erase at Border"));
    Values expected(125, 0);
    expected[2 + 5 * (2 + 5 * 2)] = 9;
    EXPECT_EQ(values(main()), expected) << "face " << face;
  }

  for(const Vector<3, unsigned> size : {Vector<3, unsigned>(4, 3, 1), Vector<3, unsigned>(1, 4, 3), Vector<3, unsigned>(4, 1, 3)}) {
    fill(size, Values(12, 6));
    ASSERT_TRUE(runMenu("Stack/Segmentation/Erase at Border"));
    EXPECT_EQ(values(main()), Values(12, 0));
  }

  EraseAtBorderStack* p = nullptr;
  ASSERT_TRUE(setup.getProcess("Stack/Segmentation/Erase at Border", p));
  Store detached;
  detached.data() = HostVector<ushort>(12, ushort(3));
  EXPECT_FALSE(p->run(main(), detached));
  EXPECT_EQ(p->errorMessage(), "Stack/Segmentation/Erase at Border::run No stack");
  EXPECT_EQ(values(detached), Values(12, 3));
}
