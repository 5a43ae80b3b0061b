// The processes of "Stack/Morphology" and Top-hat: refusals, Edge Detect, morphology label by
// label, masks, boundaries, fill holes and fix topology.

#include "MorphologyFixture.h"
#include "PinchCases.h"
#include "ThrownText.h"

#include "PinchedEdges.hpp"
#include "StackProcessFilters.hpp"
#include "StackProcessMorphology.hpp"

#include "algo/VoxelKernels.h"
#include "base/UserCancel.h"

#include <QRegularExpression>

using namespace vlt;
using namespace vlt::test;

namespace {

class Morphology : public StackCase {
protected:
  // The voxel at (x, y, z) of "Main".
  ushort& at(unsigned x, unsigned y, unsigned z)
  {
    const Vector<3, unsigned> s = stack->size();
    return main().data()[x + s.x() * (y + s.y() * z)];
  }
};

const char* radiusProcesses[] = {"Stack/Morphology/Dilate",        "Stack/Morphology/Erode",
                                 "Stack/Morphology/Opening",       "Stack/Morphology/Closing",
                                 "Stack/Filters/Top-hat",          "Stack/Morphology/Open by Label",
                                 "Stack/Morphology/Erode by Label", "Stack/Morphology/Close by Label"};

}

// A negative radius, or one that is no whole number, is refused before any kernel runs; radii 0
// move nothing.
TEST_F(Morphology, NegativeOrNonWholeRadiusIsRefused)
{
  const Values v = {0, 9, 0, 4, 4, 0, 7, 7, 7, 0, 3, 0};
  const struct {
    const char* axis;
    const char* radius;
    std::string error;  // after the process name when it starts with "::"
  } refused[] = {
    {"X Radius", "-1", "::run Radii must be >= 0"},
    {"Y Radius", "-1", "::run Radii must be >= 0"},
    {"Z Radius", "-1", "::run Radii must be >= 0"},
    {"X Radius", "x", "Parameter 'X Radius' must be a number, got 'x'"},
    {"Y Radius", "0.5", "Parameter 'Y Radius' must be a whole number, got '0.5'"},
    {"Z Radius", "", "Parameter 'Z Radius' must be a number, got ''"},
  };
  for(const char* path : radiusProcesses) {
    for(const auto& r : refused) {
      fill(Vector<3, unsigned>(3, 2, 2), v);
      const std::string error = r.error.rfind("::", 0) == 0 ? path + r.error : r.error;
      EXPECT_EQ(thrownText([&] { runMenu(path, {{r.axis, r.radius}}); }), error);
      EXPECT_EQ(values(main()), v) << path;
      EXPECT_FALSE(main().wasChanged()) << path;
    }
    fill(Vector<3, unsigned>(3, 2, 2), v);
    ASSERT_TRUE(runMenu(path, {{"X Radius", "0"}, {"Y Radius", "0"}, {"Z Radius", "0"}})) << path;
    const Values expected = QString(path).endsWith("Top-hat") ? Values(v.size(), 0) : v;
    EXPECT_EQ(values(main()), expected) << path;
  }
}

// A kernel that refuses its arguments fails the process with the message and leaves the store
// as it was, with one voxel per stack position; Closing's canvas never reaches the store.
TEST_F(Morphology, KernelFailureLeavesStoreUnchanged)
{
  const Values v = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* path;
    Parms parms;
  };
  const Case cases[] = {
    {"Stack/Morphology/Dilate", {{"X Radius", "70000"}, {"Y Radius", "70000"}}},
    {"Stack/Morphology/Erode", {{"X Radius", "70000"}, {"Y Radius", "70000"}}},
    {"Stack/Morphology/Opening", {{"X Radius", "70000"}, {"Y Radius", "70000"}}},
    {"Stack/Filters/Top-hat", {{"X Radius", "70000"}, {"Y Radius", "70000"}}},
    {"Stack/Morphology/Closing", {{"X Radius", "1100000000"}}},
    {"Stack/Morphology/Edge Detect", {{"Mask Store", "Main"}, {"Multiplier", "0"}}}};
  for(const Case& c : cases) {
    fill(Vector<3, unsigned>(3, 2, 1), v);
    Process* p = setup.getProcess(c.path);
    p->clearErrorMessage();
    EXPECT_FALSE(runMenu(c.path, c.parms)) << c.path;
    EXPECT_EQ(p->errorMessage(), "Error while running voxel kernel") << c.path;
    EXPECT_EQ(values(main()), v) << c.path;
    EXPECT_FALSE(main().wasChanged()) << c.path;
  }
}

// Edge Detect hands the kernel the truncated threshold, the adapted threshold and the fill value
// limited to 65535, writes the mask store (made on first use) and leaves its input alone.
TEST_F(Morphology, EdgeDetectWritesTheKernelsMask)
{
  const Vector<3, unsigned> size(4, 3, 9);
  Store& input = fill(size);
  fillRandom(input.data(), 5);
  const HostVector<ushort> original = input.data();
  input.setLabels(true);
  const Vector<3, int> s(size);

  ASSERT_FALSE(stack->hasStore("Edge Detect"));
  ASSERT_TRUE(runMenu("Stack/Morphology/Edge Detect"));
  ASSERT_TRUE(stack->hasStore("Edge Detect"));
  HostVector<ushort> expected(original.size());
  ASSERT_EQ(edgeDetectGPU(s, 3000, 10000, 2.0f, 30000, original, expected), 0);
  Store& mask = *stack->getStore("Edge Detect");
  EXPECT_EQ(values(mask), values(expected));
  EXPECT_TRUE(mask.labels());
  EXPECT_EQ(values(input), values(original));

  ASSERT_TRUE(runMenu("Stack/Morphology/Edge Detect",
                      {{"Threshold", "20000.9"}, {"Adapt Factor", "0.5"}, {"Multiplier", "1.5"}, {"Fill Value", "70000"}}));
  ASSERT_EQ(edgeDetectGPU(s, 10000, 20000, 1.5f, 65535, original, expected), 0);
  EXPECT_EQ(values(mask), values(expected));
}

// Open and Erode by Label clear voxels of the label being processed only; every result voxel is
// the input's or 0, and the labels still exist where they are thick enough.
TEST_F(Morphology, OpenAndErodeByLabelTouchOnlyTheirLabel)
{
  const Vector<3, unsigned> size(21, 18, 14);
  for(const char* path : {"Stack/Morphology/Open by Label", "Stack/Morphology/Erode by Label"})
    for(const char* round : {"No", "Yes"}) {
      Store& labels = fill(size);
      fillRegions(labels.data(), size, 12, 9);
      const Values before = values(labels);
      ASSERT_TRUE(runMenu(path, {{"Round Nhbd", round}}));
      const Values after = values(labels);
      size_t cleared = 0;
      for(size_t i = 0; i < before.size(); ++i) {
        ASSERT_TRUE(after[i] == before[i] || after[i] == 0) << path << " voxel " << i;
        cleared += after[i] != before[i];
      }
      EXPECT_GT(cleared, 0u) << path;
      EXPECT_NE(std::count(after.begin(), after.end(), 0), std::ptrdiff_t(after.size())) << path;
      EXPECT_TRUE(labels.wasChanged());
    }
}

// Close by Label paints each label's closed region in increasing label order: where two overlap
// the higher label wins; in place a lower label's paint hides the higher label's voxels.
TEST_F(Morphology, CloseByLabelPaintsTheHigherLabelLast)
{
  CloseStackLabel* close = nullptr;
  ASSERT_TRUE(setup.getProcess("Stack/Morphology/Close by Label", close));
  fill(Vector<3, unsigned>(4, 1, 1), {3, 5, 3, 5});
  ASSERT_TRUE(close->run(main(), work(), 1, 0, 0, false));
  EXPECT_EQ(values(work()), Values({3, 5, 5, 5}));
  EXPECT_EQ(values(main()), Values({3, 5, 3, 5}));
  // Label 3's box reaches x = 3, where the kernels replicate the border: its closing covers
  // label 5's voxels, which are then gone when label 5's turn comes.
  ASSERT_TRUE(close->run(main(), main(), 1, 0, 0, false));
  EXPECT_EQ(values(main()), Values({3, 3, 3, 3}));
}

// A one-voxel label gets a box of 2 x 2 x 2 voxels, whose layers beyond the high faces are never
// written; label 65535 is processed like any other; a store of background is left as it is.
TEST_F(Morphology, OneVoxelLabelGetsTwoVoxelBox)
{
  fill(Vector<3, unsigned>(6, 6, 6));
  at(2, 2, 2) = 65535;
  at(5, 5, 5) = 9;
  ASSERT_TRUE(runMenu("Stack/Morphology/Close by Label"));
  Values expected(216, 0);
  for(unsigned z = 2; z < 4; ++z)
    for(unsigned y = 2; y < 4; ++y)
      for(unsigned x = 2; x < 4; ++x)
        expected[x + 6 * (y + 6 * z)] = 65535;
  expected[215] = 9;
  EXPECT_EQ(values(main()), expected);

  fill(Vector<3, unsigned>(6, 6, 6));
  for(const char* path : {"Stack/Morphology/Open by Label", "Stack/Morphology/Close by Label"}) {
    ASSERT_TRUE(runMenu(path));
    EXPECT_EQ(values(main()), Values(216, 0));
  }
}

// The label processes need a stack, and an input and an output of the stack's voxel count.
TEST_F(Morphology, LabelMorphologyRefusesDetachedOrShortStores)
{
  OpenStackLabel* open = nullptr;
  ASSERT_TRUE(setup.getProcess("Stack/Morphology/Open by Label", open));
  fill(Vector<3, unsigned>(3, 3, 3), Values(27, 4));
  Store detached;
  detached.data() = main().data();
  EXPECT_EQ(thrownText([&] { open->run(detached, main(), 1, 1, 1, false); }),
            "Stack/Morphology/Open by Label::run No stack");
  EXPECT_EQ(values(main()), Values(27, 4));

  Store shortOutput;
  shortOutput.data().resize(5);
  EXPECT_EQ(thrownText([&] { open->run(main(), shortOutput, 1, 1, 1, false); }),
            "Stack/Morphology/Open by Label::run Input/output store size mismatch");
  main().data().resize(5);
  EXPECT_EQ(thrownText([&] { open->run(main(), work(), 1, 1, 1, false); }),
            "Stack/Morphology/Open by Label::run Input/output store size mismatch");
}

// The three modes with the threshold met exactly, with one store as input, output and mask and
// with the other store as mask; a mode of another spelling is refused before anything is written.
TEST_F(Morphology, ApplyMaskToStackModes)
{
  const Values image = {100, 200, 300, 400, 500, 600};
  const Values mask = {0, 1, 2, 3, 7, 400};
  struct Case {
    const char* mode;
    Values withMask;  // threshold 2, "Work" as mask
    Values selfMask;  // threshold 300, the store as its own mask
  };
  const Case cases[] = {{"Normal", {0, 0, 0, 400, 500, 600}, {0, 0, 0, 400, 500, 600}},
                        {"Invert", {100, 200, 300, 0, 0, 0}, {100, 200, 300, 0, 0, 0}},
                        {"Combine", {100, 200, 300, 3, 7, 400}, image}};
  for(const Case& c : cases) {
    fill(Vector<3, unsigned>(6, 1, 1), image);
    std::copy(mask.begin(), mask.end(), work().data().begin());
    ASSERT_TRUE(runMenu("Stack/Morphology/Apply Mask to Stack", {{"Mode", c.mode}, {"Threshold", "2"}}));
    EXPECT_EQ(values(main()), c.withMask) << c.mode;
    EXPECT_EQ(values(work()), mask) << c.mode;

    fill(Vector<3, unsigned>(6, 1, 1), image);
    ASSERT_TRUE(runMenu("Stack/Morphology/Apply Mask to Stack",
                        {{"Mode", c.mode}, {"Threshold", "300"}, {"Mask Store", "Main"}}));
    EXPECT_EQ(values(main()), c.selfMask) << c.mode;
  }

  fill(Vector<3, unsigned>(6, 1, 1), image);
  EXPECT_EQ(thrownText([&] { runMenu("Stack/Morphology/Apply Mask to Stack", {{"Mode", "Plain"}}); }),
            "Parameter 'Mode' must be one of 'Normal', 'Invert', 'Combine', got 'Plain'");
  EXPECT_EQ(values(main()), image);
  EXPECT_FALSE(main().wasChanged());

  // Only an empty "Mask Store" takes the other store: a name of no store is refused, and without
  // another store the run fails.
  std::copy(mask.begin(), mask.end(), work().data().begin());
  EXPECT_EQ(thrownText([&] {
              runMenu("Stack/Morphology/Apply Mask to Stack", {{"Mask Store", "Nowhere"}, {"Threshold", "2"}});
            }),
            "Stack/Morphology/Apply Mask to Stack::run No mask store named: Nowhere");
  EXPECT_EQ(values(main()), image);
  EXPECT_FALSE(main().wasChanged());
  stack->deleteStore("Work");
  EXPECT_EQ(thrownText([&] { runMenu("Stack/Morphology/Apply Mask to Stack"); }),
            "Stack/Morphology/Apply Mask to Stack::run No mask or other store");
}

// A label one voxel of which lies under the mask stays whole; the others become 0. From the menu
// the store is its own mask.
TEST_F(Morphology, ApplyMaskLabelsKeepsWholeLabels)
{
  const Values labels = {4, 4, 4, 0, 6, 6, 9, 9, 4};
  fill(Vector<3, unsigned>(9, 1, 1), labels);
  ApplyMaskLabels* p = nullptr;
  ASSERT_TRUE(setup.getProcess("Stack/Morphology/Apply Mask to Labels", p));
  work().data() = HostVector<ushort>{0, 5, 0, 9, 0, 0, 0, 0, 0};
  ASSERT_TRUE(p->run(main(), work(), false, 1));
  EXPECT_EQ(values(work()), Values({4, 4, 4, 0, 0, 0, 0, 0, 4}));
  work().data() = HostVector<ushort>{0, 5, 0, 9, 0, 0, 0, 0, 0};
  ASSERT_TRUE(p->run(main(), work(), true, 1));
  EXPECT_EQ(values(work()), Values({0, 0, 0, 0, 6, 6, 9, 9, 0}));

  struct Case {
    const char* invert;
    const char* threshold;
    Values expected;
  };
  const Case cases[] = {{"No", "1", labels},
                        {"Yes", "1", Values({0, 0, 0, 0, 0, 0, 0, 0, 0})},
                        {"No", "0", labels},
                        {"Yes", "0", Values(9, 0)},
                        {"No", "7", Values({0, 0, 0, 0, 0, 0, 9, 9, 0})}};
  for(const Case& c : cases) {
    fill(Vector<3, unsigned>(9, 1, 1), labels);
    ASSERT_TRUE(runMenu("Stack/Morphology/Apply Mask to Labels", {{"Invert", c.invert}, {"Threshold", c.threshold}}));
    EXPECT_EQ(values(main()), c.expected) << c.invert << " " << c.threshold;
  }
}

// One label gives no boundary; two labels meeting at a plane give one plane in each; an output of
// another voxel count is refused before anything is written.
TEST_F(Morphology, BoundaryFromLabelsPlanesAndRefusals)
{
  fill(Vector<3, unsigned>(4, 3, 2), Values(24, 8));
  ASSERT_TRUE(runMenu("Stack/Morphology/Boundary From Labels", {{"Output Store", "Edges"}}));
  EXPECT_EQ(values(*stack->getStore("Edges")), Values(24, 0));

  Values halves(24);
  for(size_t i = 0; i < 24; ++i)
    halves[i] = i % 4 < 2 ? 2 : 5;
  fill(Vector<3, unsigned>(4, 3, 2), halves);
  ASSERT_TRUE(runMenu("Stack/Morphology/Boundary From Labels", {{"Output Store", "Edges"}}));
  Values planes(24);
  for(size_t i = 0; i < 24; ++i)
    planes[i] = i % 4 == 1 || i % 4 == 2 ? 65535 : 0;
  EXPECT_EQ(values(*stack->getStore("Edges")), planes);

  BoundaryFromLabels* p = nullptr;
  ASSERT_TRUE(setup.getProcess("Stack/Morphology/Boundary From Labels", p));
  Store other;
  other.data() = HostVector<ushort>(23, ushort(7));
  EXPECT_EQ(thrownText([&] { p->run(main(), other); }),
            "Stack/Morphology/Boundary From Labels::run Input/output store size mismatch");
  EXPECT_EQ(values(other), Values(23, 7));
  EXPECT_EQ(thrownText([&] { p->run(other, main()); }), "Stack/Morphology/Boundary From Labels::run No stack");
}

// Fill Holes along rows and along columns: only the raised columns are filled, from their new
// height down to the bottom slice, with the fill value limited to 0 ... 65535.
TEST_F(Morphology, FillHolesRaisesOnlyTheDips)
{
  // Heights of a row (or a column) of an edge mask: the top voxel of each column is at the
  // threshold, the rest 0.
  auto mask = [&](const std::vector<int>& heights, bool alongY, unsigned slices) {
    const unsigned n = unsigned(heights.size());
    fill(alongY ? Vector<3, unsigned>(1, n, slices) : Vector<3, unsigned>(n, 1, slices));
    for(unsigned i = 0; i < n; ++i)
      if(heights[i] > 0)
        (alongY ? at(0, i, unsigned(heights[i])) : at(i, 0, unsigned(heights[i]))) = 10000;
    return values(main());
  };
  struct Case {
    std::vector<int> heights;
    bool alongY;
    const char* depth;
    const char* fillValue;
    std::vector<std::pair<size_t, int>> raised;  // the columns raised, with their new heights
    ushort value;
  };
  const Case cases[] = {
    {{8, 8, 3, 8, 8}, false, "0", "30000", {{2, 8}}, 30000},
    {{8, 8, 3, 8, 8}, true, "0", "70000", {{2, 8}}, 65535},
    {{8, 3, 8}, false, "0", "30000", {}, 0},
    {{8, 8, 8, 3, 8}, false, "0", "30000", {}, 0},
    {{0, 8, 8, 3, 8, 8, 0}, false, "0", "-5", {{3, 8}}, 0},
    // Left of column 3 the heights 8, 9, 12: with depth 2 the partner is 12 (8 > 5 + 2, 9 is
    // not above 10, 12 is), interpolated toward 10 on the right to 11; columns 1 and 2 find no
    // partner on the right that rises by more than 2.
    {{12, 9, 8, 5, 10, 10}, false, "2", "30000", {{3, 11}}, 30000},
    // Without depth the nearest higher columns: 12 and 10 for column 1 (12 - 0.5, rounded),
    // 9 and 10 for column 2, 8 and 10 for column 3.
    {{12, 9, 8, 5, 10, 10}, false, "0", "30000", {{1, 12}, {2, 9}, {3, 9}}, 30000},
    // 4 + 1.5: rounded along rows, truncated along columns.
    {{4, 2, 7, 7, 7}, false, "0", "30000", {{1, 6}}, 30000},
    {{4, 2, 7, 7, 7}, true, "0", "30000", {{1, 5}}, 30000},
  };
  for(const Case& c : cases) {
    const Values before = mask(c.heights, c.alongY, 14);
    ASSERT_TRUE(runMenu("Stack/Morphology/Fill Holes", {{"X Radius", "3"}, {"Y Radius", "3"}, {"Depth", c.depth},
                                                        {"Fill Value", c.fillValue}}));
    Values expected = before;
    for(const auto& [column, height] : c.raised)
      for(int z = 0; z <= height; ++z)
        expected[column + c.heights.size() * size_t(z)] = c.value;
    EXPECT_EQ(values(main()), expected) << "heights " << ::testing::PrintToString(c.heights) << " along "
                                        << (c.alongY ? "y" : "x") << " depth " << c.depth;
  }

  // Both radii 0: nothing changes.
  const Values before = mask({8, 8, 3, 8, 8}, false, 9);
  ASSERT_TRUE(runMenu("Stack/Morphology/Fill Holes", {{"X Radius", "0"}, {"Y Radius", "0"}}));
  EXPECT_EQ(values(main()), before);
}

// The ten diagonal partners of a voxel, with both voxels of one label and of two labels, across
// empty bridges: the same label is marked, two labels are erased except in the edge partner of
// the same slice, which is marked as well.
TEST_F(Morphology, FixTopologyConfigurations)
{
  const int offsets[10][3] = {{-1, -1, -1}, {+1, -1, -1}, {-1, +1, -1}, {-1, -1, +1}, {-1, -1, 0},
                              {0, -1, -1},  {-1, 0, -1},  {-1, +1, 0},  {0, +1, -1},  {-1, 0, +1}};
  for(int k = 0; k < 10; ++k)
    for(const ushort partner : {ushort(5), ushort(7)}) {
      fill(Vector<3, unsigned>(3, 3, 3));
      at(1, 1, 1) = 5;
      const unsigned px = unsigned(1 + offsets[k][0]), py = unsigned(1 + offsets[k][1]),
                     pz = unsigned(1 + offsets[k][2]);
      at(px, py, pz) = partner;
      ASSERT_TRUE(runMenu("Stack/Morphology/Fix Topology", {{"Mark Bad", "9"}}));
      const bool marked = partner == 5 || k == 4;
      const ushort expected = marked ? 9 : 0;
      EXPECT_EQ(at(1, 1, 1), expected) << "configuration " << k + 1 << " partner " << partner;
      EXPECT_EQ(at(px, py, pz), expected) << "configuration " << k + 1 << " partner " << partner;
      EXPECT_EQ(status, marked ? "Marked 1 voxels, cleared 0" : "Marked 0 voxels, cleared 1");
    }
}

// Bridges that carry the label prevent a repair; a bridge of another label prevents the erase
// but not the repair; the vote relabels the voxel with the stronger neighbourhood, the partner on
// a tie; "Mark Bad" text that is no number marks with 0. In the votes between two labels a bridge
// of label 9 keeps the pair the vote leaves from being erased by the next scan.
TEST_F(Morphology, FixTopologyBridgesAndVotes)
{
  struct Voxel {
    unsigned x, y, z;
    ushort label;
  };
  struct Case {
    const char* name;
    const char* markBad;
    std::vector<Voxel> voxels;
    std::vector<Voxel> expected;  // the voxels after the run; the rest stay 0
    const char* status;
  };
  // The pair: (2, 2, 1) and its edge partner in the slice below, (2, 1, 0) (configuration 6).
  const Case cases[] = {
    {"bridge carries the label", "9", {{2, 2, 1, 5}, {2, 1, 0, 5}, {2, 1, 1, 5}}, {{2, 2, 1, 5}, {2, 1, 0, 5}, {2, 1, 1, 5}},
     "Marked 0 voxels, cleared 0"},
    {"bridge of another label, same labels", "9", {{2, 2, 1, 5}, {2, 1, 0, 5}, {2, 1, 1, 3}},
     {{2, 2, 1, 9}, {2, 1, 0, 9}, {2, 1, 1, 3}}, "Marked 1 voxels, cleared 0"},
    {"bridge of another label, two labels", "9", {{2, 2, 1, 5}, {2, 1, 0, 7}, {2, 1, 1, 3}},
     {{2, 2, 1, 5}, {2, 1, 0, 7}, {2, 1, 1, 3}}, "Marked 0 voxels, cleared 0"},
    {"marks with 0", "0", {{2, 2, 1, 5}, {2, 1, 0, 5}}, {}, "Marked 1 voxels, cleared 0"},
    {"vote, nothing around: the partner goes", "-1", {{2, 2, 1, 5}, {2, 1, 0, 5}}, {{2, 2, 1, 5}},
     "Fixed 1 voxels, cleared 0"},
    {"vote, the voxel has more of label 8", "-1",
     {{2, 2, 1, 5}, {2, 1, 0, 5}, {2, 1, 1, 9}, {3, 2, 1, 8}, {1, 2, 1, 8}, {2, 2, 2, 6}, {2, 0, 0, 6}},
     {{2, 2, 1, 8}, {2, 1, 0, 5}, {2, 1, 1, 9}, {3, 2, 1, 8}, {1, 2, 1, 8}, {2, 2, 2, 6}, {2, 0, 0, 6}},
     "Fixed 1 voxels, cleared 0"},
    {"vote tie: the partner takes its label", "-1",
     {{2, 2, 1, 5}, {2, 1, 0, 5}, {2, 1, 1, 9}, {3, 2, 1, 8}, {2, 0, 0, 6}},
     {{2, 2, 1, 5}, {2, 1, 0, 6}, {2, 1, 1, 9}, {3, 2, 1, 8}, {2, 0, 0, 6}}, "Fixed 1 voxels, cleared 0"},
  };
  for(const Case& c : cases) {
    fill(Vector<3, unsigned>(4, 4, 3));
    for(const Voxel& v : c.voxels)
      at(v.x, v.y, v.z) = v.label;
    Values expected(48, 0);
    for(const Voxel& v : c.expected)
      expected[v.x + 4 * (v.y + 4 * v.z)] = v.label;
    ASSERT_TRUE(runMenu("Stack/Morphology/Fix Topology", {{"Mark Bad", c.markBad}}));
    EXPECT_EQ(values(main()), expected) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
  // A label that is no number is refused before any voxel changes.
  fill(Vector<3, unsigned>(4, 4, 3));
  at(2, 2, 1) = 5;
  at(2, 1, 0) = 5;
  const Values before = values(main());
  EXPECT_EQ(thrownText([&] { runMenu("Stack/Morphology/Fix Topology", {{"Mark Bad", "abc"}}); }),
            "Parameter 'Mark Bad' must be a number, got 'abc'");
  EXPECT_EQ(values(main()), before);
  EXPECT_FALSE(main().wasChanged());
}

// Fix Topology's fixed point has no pinched edge (two voxels of one label across an edge with
// neither voxel between them carrying it, where voxel faces cannot close), and no repair or erase
// makes one. In the first case a vote that kept both labels of a different-label pair in one
// slice ended the work on (2, 1, 0), so its pinch with (1, 2, 0) was never looked at. The vote of
// the second would relabel (1, 0, 1) with the bridge's label 2, pinched then with (0, 0, 0),
// whose repair gave it label 1 back in every run. The erase of the third would take (2, 1, 0),
// the only voxel between two others of label 1.
TEST_F(Morphology, FixTopologyPinchesNoEdge)
{
  struct Voxel {
    unsigned x, y, z;
    ushort label;
  };
  struct Case {
    const char* name;
    Vector<3, unsigned> size;
    const char* markBad;
    std::vector<Voxel> voxels;
    std::vector<Voxel> expected;  // the voxels at the fixed point; the rest are 0
    int runs;                     // the runs that change a voxel
    const char* status;           // of the first run
  };
  const Case cases[] = {
    // Label 1 across the edges of (1, 0, 0), (2, 1, 0) and (1, 2, 0), background between: the
    // first scan gives (1, 0, 0) label 2 of its neighbour, the second erases (1, 2, 0).
    {"vote that keeps both labels", {3, 3, 1}, "-1", {{0, 0, 0, 2}, {1, 0, 0, 1}, {2, 1, 0, 1}, {1, 2, 0, 1}},
     {{0, 0, 0, 2}, {1, 0, 0, 2}, {2, 1, 0, 1}}, 1, "Fixed 2 voxels, cleared 0"},
    // Label 1 across the edge of (2, 0, 0) and (1, 0, 1), between them 0 and 2. (2, 0, 0) takes
    // label 2 instead; labels 1 and 2 then meet only across background twice and are erased.
    {"vote onto a voxel ahead", {3, 2, 2}, "-1", {{0, 0, 0, 2}, {2, 0, 0, 1}, {1, 0, 1, 1}, {2, 0, 1, 2}, {1, 1, 1, 1}},
     {{2, 0, 0, 2}}, 1, "Fixed 1 voxels, cleared 2"},
    // (3, 2, 0) of label 2 meets (2, 1, 0) of label 1 across background in one slice: it goes alone.
    {"mark 0", {4, 3, 1}, "0", {{2, 0, 0, 1}, {1, 1, 0, 1}, {2, 1, 0, 1}, {3, 2, 0, 2}},
     {{2, 0, 0, 1}, {1, 1, 0, 1}, {2, 1, 0, 1}}, 1, "Marked 1 voxels, cleared 0"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill(c.size);
    for(const Voxel& v : c.voxels)
      at(v.x, v.y, v.z) = v.label;
    Values expected(values(main()).size(), 0);
    for(const Voxel& v : c.expected)
      expected[v.x + c.size.x() * (v.y + c.size.y() * v.z)] = v.label;
    int changing = 0;
    for(int run = 0; run < 5; ++run) {
      const Values before = values(main());
      ASSERT_TRUE(runMenu("Stack/Morphology/Fix Topology", {{"Mark Bad", c.markBad}}));
      if(run == 0) {
        EXPECT_EQ(status, c.status);
      }
      if(values(main()) == before)
        break;
      ++changing;
    }
    EXPECT_EQ(changing, c.runs);
    EXPECT_EQ(values(main()), expected);
    const PinchedEdges pinched = findPinchedEdges(LabelVoxels{main().data().data(), Vector<3, int>(c.size)});
    EXPECT_EQ(pinched.edges, 0u) << "label " << pinched.label;
  }
}

// One run with the defaults ends without a pinched edge, at the fixed point: a second run changes
// no voxel. Its status counts the voxels that changed: each fixed voxel once, each cleared pair
// as two, so the counts match the voxels that differ from the input.
TEST_F(Morphology, FixTopologyDefaultRunEndsAtItsFixedPoint)
{
  const std::vector<LabelVolume> cases = pinchedLabelVolumes();
  const QRegularExpression counts("^Fixed (\\d+) voxels, cleared (\\d+)$");
  for(std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i == 0 ? std::string("two pinches that move each other") : "random volume " + std::to_string(i));
    const LabelVolume& c = cases[i];
    fill(c.size, c.voxels);
    ASSERT_TRUE(runMenu("Stack/Morphology/Fix Topology"));
    const QRegularExpressionMatch m = counts.match(status);
    ASSERT_TRUE(m.hasMatch()) << status.toStdString();
    const Values after = values(main());
    std::size_t changed = 0;
    for(std::size_t k = 0; k < after.size(); ++k)
      changed += after[k] != c.voxels[k];
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(m.captured(1).toULongLong() + 2 * m.captured(2).toULongLong(), changed) << status.toStdString();
    const PinchedEdges pinched = findPinchedEdges(LabelVoxels{main().data().data(), Vector<3, int>(c.size)});
    EXPECT_EQ(pinched.edges, 0u) << "label " << pinched.label;

    ASSERT_TRUE(runMenu("Stack/Morphology/Fix Topology"));
    EXPECT_EQ(status, "Fixed 0 voxels, cleared 0");
    EXPECT_EQ(values(main()), after);
  }
}

// A cancel passes over the remaining rows and ends the run with the cancel exception.
TEST_F(Morphology, FixTopologyCancelled)
{
  fill(Vector<3, unsigned>(3, 3, 3));
  at(1, 1, 1) = 5;
  at(0, 0, 0) = 5;
  const Values before = values(main());
  progressCancel();
  EXPECT_THROW(runMenu("Stack/Morphology/Fix Topology"), UserCancelException);
  EXPECT_EQ(values(main()), before);
}
