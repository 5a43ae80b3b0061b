// The neighbourhood filters of "Stack/Filters" and the local normalisation: registration, their
// parameters reaching the kernels, argument errors, kernel refusals, cancelling and threads.

#include "CancelAt.h"
#include "Registrations.h"
#include "StackFixture.h"
#include "StackTestUtil.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include "StackProcessCImage.hpp"
#include "StackProcessFilters.hpp"
#include "StackProcessSegmentation.hpp"

#include "base/UserCancel.h"
#include "core/SetupProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <typeinfo>

using namespace vlt;
using namespace vlt::test;

namespace {

using Filters = StackFixture;

}

// The CImg filters, the whole "Stack/Filters" family in the menu's order (point operations and
// neighbourhood filters interleaved), then the segmentation; other files register between the
// families.
TEST(FilterRegistration, FollowTheMenuOrder)
{
  SetupProcess setup;
  // The type names come from typeid, the same text a registration returns as its typeName(), so
  // renaming a class needs no change here, while a new menu path does.
  expectRegisteredInOrder(setup, {{typeid(CImgGaussianBlurStack).name(), "Stack/CImage/Gaussian Blur"},
                                  {typeid(CImgMedianBlurStack).name(), "Stack/CImage/Median Blur"},
                                  {typeid(CImgLaplaceStack).name(), "Stack/CImage/Laplace Transform"}},
                          true);
  // The seven point operations in this list stand in the same relative order that PointOpsTest
  // checks by raw type name, so a reordering has to be made in both tests.
  expectRegisteredInOrder(setup, {{typeid(AutoScaleStack).name(), "Stack/Filters/Autoscale Stack"},
                                  {typeid(ApplyTransferFunction).name(), "Stack/Filters/Apply Transfer Function"},
                                  {typeid(StackSwapBytes).name(), "Stack/Filters/Swap Bytes"},
                                  {typeid(AverageStack).name(), "Stack/Filters/Average"},
                                  {typeid(MedianStack).name(), "Stack/Filters/Median"},
                                  {typeid(MedianOfMediansStack).name(), "Stack/Filters/Median-of-Medians"},
                                  {typeid(BinarizeStack).name(), "Stack/Filters/Binarize"},
                                  {typeid(BrightenStack).name(), "Stack/Filters/Brighten Darken"},
                                  {typeid(ColorGradient).name(), "Stack/Filters/Color Gradient"},
                                  {typeid(FilterStack).name(), "Stack/Filters/Trim high-low values"},
                                  {typeid(InvertStack).name(), "Stack/Filters/Invert"},
                                  {typeid(GaussianBlurStack).name(), "Stack/Filters/Gaussian Blur Stack"},
                                  {typeid(DiffGaussians).name(), "Stack/Filters/Diff Gaussians"},
                                  {typeid(SharpenStack).name(), "Stack/Filters/Sharpen Stack"},
                                  {typeid(ApplyKernelStack).name(), "Stack/Filters/Apply Separable Kernel"},
                                  {typeid(NormalizeStack).name(), "Stack/Filters/Normalize Stack"}},
                          true);
  // Laplace Transform closes the CImg list and Autoscale Stack opens the Filters list, so this
  // pair ties the two runs above together. The final true of those calls is left out because other
  // files register between the families.
  expectRegisteredInOrder(
    setup, {{typeid(CImgLaplaceStack).name(), "Stack/CImage/Laplace Transform"},
            {typeid(AutoScaleStack).name(), "Stack/Filters/Autoscale Stack"},
            {typeid(WatershedStack).name(), "Stack/Segmentation/Watershed3D"},
            {typeid(ConsolidateRegions).name(), "Stack/Segmentation/Consolidate Regions"},
            {typeid(ConsolidateRegionsNormalized).name(), "Stack/Segmentation/Consolidate Regions Normalized"},
            {typeid(LocalMaximaStack).name(), "Stack/Segmentation/Local Maxima"}});
}

// The process looks up the stack first and the store second. Each path therefore runs twice on the
// same process object, failing once at each lookup, and the voxels are compared after both
// failures.
TEST_F(Filters, MissingStackOrStoreThrowsAndWritesNothing)
{
  fill(Vector3u(3, 1, 1), {1, 2, 3});
  for(const char* path :
      {"Stack/Filters/Average", "Stack/Filters/Median", "Stack/Filters/Median-of-Medians",
       "Stack/Filters/Color Gradient", "Stack/Filters/Gaussian Blur Stack", "Stack/Filters/Diff Gaussians",
       "Stack/Filters/Sharpen Stack", "Stack/Filters/Apply Separable Kernel", "Stack/Filters/Normalize Stack",
       "Stack/CImage/Gaussian Blur", "Stack/CImage/Median Blur", "Stack/CImage/Laplace Transform"}) {
    SCOPED_TRACE(path);
    Process& p = process(path, {{"Stack", "nope"}});
    EXPECT_EQ(thrownText([&] { p.run(); }), std::string(path) + "::run No current stack or bad stack name: nope");
    // An empty stack name falls back to the current stack, so the second run gets past that lookup
    // and fails at the store. With "nope" left in place the first message would simply come again.
    p.setParm("Stack", "");
    p.setParm("Store", "Lost");
    EXPECT_EQ(thrownText([&] { p.run(); }), std::string(path) + "::run No current store or bad store name: Lost");
    EXPECT_EQ(voxels(store("Main")), (Voxels{1, 2, 3}));
    EXPECT_FALSE(store("Main").wasChanged());
  }
}

// Each filter from the menu, in place on a row or a column of voxels (step 1 µm), with results
// worked out by hand.
TEST_F(Filters, RunFromTheMenu)
{
  const Vector3u row5(5, 1, 1), row7(7, 1, 1), row8(8, 1, 1);
  // Zero radii in Y and Z leave a window of three voxels along X. The medians of 5 30 10 0 90 are
  // then those of (5 5 30), (5 30 10), (30 10 0), (10 0 90) and (0 90 90): 5 10 10 10 90. With one
  // axis in use the median of medians is the same.
  const Parms alongX = {{"X Radius", "1"}, {"Y Radius", "0"}, {"Z Radius", "0"}};
  // A second Average step reads the rounded result of the first: 10 10 10 30 60 gives 50 / 3 = 17
  // at the third voxel and 100 / 3 = 33 at the fourth. Color Gradient takes the difference of the
  // two neighbours, borders replicated, over 10: (600 - 100) / 10 = 50. Normalize truncates and
  // tests d, not v, against the threshold: 1000 beside 20000 gives 3276, but 8000 with d = 8000
  // gives 0. The threshold itself is excluded, so 10000 gives 0 and 10001 gives 65535.
  const struct {
    const char* path;
    Parms parms;
    Vector3u size;
    Voxels in, out;
  } cases[] = {
    // Replicated borders: the first mean is (0 + 0 + 30) / 3.
    {"Stack/Filters/Average", alongX, row5, {0, 30, 0, 0, 90}, {10, 10, 10, 30, 60}},
    {"Stack/Filters/Average", {{"X Radius", "1"}, {"Y Radius", "0"}, {"Z Radius", "0"}, {"Steps", "2"}}, row5,
     {0, 30, 0, 0, 90}, {10, 10, 17, 33, 50}},
    {"Stack/Filters/Median", alongX, row5, {5, 30, 10, 0, 90}, {5, 10, 10, 10, 90}},
    {"Stack/Filters/Median-of-Medians", alongX, row5, {5, 30, 10, 0, 90}, {5, 10, 10, 10, 90}},
    {"Stack/Filters/Color Gradient", {}, Vector3u(1, 1, 3), {100, 200, 600}, {10, 50, 40}},
    {"Stack/Filters/Gaussian Blur Stack", {{"X Sigma", "0"}, {"Y Sigma", "0"}, {"Z Sigma", "0"}}, row5,
     {5, 30, 10, 0, 90}, {5, 30, 10, 0, 90}},
    // Weights w[j] reach in[i + 1 - j]: (1 0 0) takes the next voxel.
    {"Stack/Filters/Apply Separable Kernel", {{"X Kernel", " 1  0 0 "}, {"Y Kernel", ""}, {"Z Kernel", ""}}, row5,
     {5, 30, 10, 0, 90}, {30, 10, 0, 90, 90}},
    {"Stack/Filters/Diff Gaussians",
     {{"X1 Sigma", "0"}, {"Y1 Sigma", "0"}, {"Z1 Sigma", "0"}, {"X2 Sigma", "0"}, {"Y2 Sigma", "0"}, {"Z2 Sigma", "0"}},
     row5, {5, 30, 10, 0, 90}, {0, 0, 0, 0, 0}},
    // Only the first blurred (sigma 1 voxel, weights 0.399, 0.242, 0.054, 0.004): the blur less
    // the unblurred input, floored at 0.
    {"Stack/Filters/Diff Gaussians",
     {{"X1 Sigma", "1"}, {"Y1 Sigma", "0"}, {"Z1 Sigma", "0"}, {"X2 Sigma", "0"}, {"Y2 Sigma", "0"}, {"Z2 Sigma", "0"}},
     row7, {0, 0, 0, 1000, 0, 0, 0}, {4, 54, 242, 0, 242, 54, 4}},
    {"Stack/Filters/Sharpen Stack", {{"Passes", "0"}}, row5, {5, 30, 10, 0, 90}, {5, 30, 10, 0, 90}},
    // Blur Factor 0: 65535 v / d above the threshold, d the maximum over one voxel each way.
    {"Stack/Filters/Normalize Stack",
     {{"X Radius", "1"}, {"Y Radius", "0"}, {"Z Radius", "0"}, {"Blur Factor", "0"}, {"Threshold", "10000"}},
     row8, {1000, 20000, 40000, 30000, 5000, 0, 0, 8000}, {3276, 32767, 65535, 49151, 10922, 0, 0, 0}},
    // No blur ignores the Blur Factor; radius 0 makes d = v.
    {"Stack/Filters/Normalize Stack",
     {{"X Radius", "0"}, {"Y Radius", "0"}, {"Z Radius", "0"}, {"X Sigma", "0"}, {"Y Sigma", "0"}, {"Z Sigma", "0"},
      {"Blur Factor", "1"}, {"Threshold", "10000"}},
     row5, {1000, 20000, 0, 10000, 10001}, {0, 65535, 0, 0, 65535}},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.parms.size() << " parameters");
    Store& main = fill(c.size, c.in);
    EXPECT_TRUE(process(c.path, c.parms).run());
    EXPECT_EQ(voxels(main), c.out);
    // The change notice follows from a successful run, not from a difference in the voxels: cases
    // such as sigma 0 or no passes give back their input and still mark the store.
    EXPECT_TRUE(main.wasChanged());
  }
}

// Bad arguments from the menu: a thrown text or an error message, and the store as it was.
TEST_F(Filters, ArgumentErrorsLeaveTheStore)
{
  const char* kernel = "Stack/Filters/Apply Separable Kernel";
  const char* normalize = "Stack/Filters/Normalize Stack";
  // Whichever argument a kernel refuses, the process reports this one text, and it does so by
  // returning false, not by throwing.
  const std::string refused = "Error while running voxel kernel";
  // A case fills either thrown or error. Cases with two bad values fix the order of the checks:
  // Blur Factor 1.5 wins over Threshold 70000, and Threshold 65536 over Y Radius -1. Text that
  // does not convert fails earlier still, so Steps "-1" gets the parser's message while "0"
  // converts and is refused by Average itself.
  const struct {
    const char* path;
    Parms parms;
    std::string thrown, error;
  } cases[] = {
    {"Stack/Filters/Average", {{"Steps", "0"}}, "Average voxels, steps must be > 0", ""},
    {"Stack/Filters/Average", {{"Steps", "-1"}},
     "Parameter 'Steps' must be a whole number from 0 to 4294967295, got '-1'", ""},
    {kernel, {{"X Kernel", "1 2"}}, "", "Kernel must be empty or at least 3 numbers long"},
    {kernel, {{"X Kernel", "7"}}, "", "Kernel must be empty or at least 3 numbers long"},
    {kernel, {{"X Kernel", "1 2 3 4"}}, "", "Kernel size must be odd"},
    // Every length is checked before any parity.
    {kernel, {{"X Kernel", "1 2 3 4"}, {"Z Kernel", "1 2"}}, "", "Kernel must be empty or at least 3 numbers long"},
    {kernel, {{"X Kernel", "1 2"}, {"Y Kernel", "1 2 3 4"}}, "", "Kernel must be empty or at least 3 numbers long"},
    {kernel, {{"X Kernel", "1 x 3"}}, "", "Value 1 of X Kernel not a valid number."},
    {kernel, {{"X Kernel", "1,2,3"}}, "", "Value 0 of X Kernel not a valid number."},
    // Texts are read before any length is checked.
    {kernel, {{"X Kernel", "1 2"}, {"Y Kernel", "0 1 0"}, {"Z Kernel", "0 1 z"}}, "",
     "Value 2 of Z Kernel not a valid number."},
    {normalize, {{"Blur Factor", "1.5"}, {"Threshold", "70000"}}, "Blur Factor must be between 0 and 1", ""},
    {normalize, {{"Blur Factor", "-0.1"}}, "Blur Factor must be between 0 and 1", ""},
    {normalize, {{"Threshold", "65536"}, {"Y Radius", "-1"}}, "Threshold must be between 0 and 65535", ""},
    {normalize, {{"Z Radius", "-0.5"}}, "Radii for blurring must all be >= 0", ""},
    {normalize, {{"Threshold", "-5"}},
     "Parameter 'Threshold' must be a whole number from 0 to 4294967295, got '-5'", ""},
    {"Stack/Filters/Sharpen Stack", {{"X Sigma", "inf"}}, "Parameter 'X Sigma' must be a number, got 'inf'", ""},
    // Arguments the kernels refuse.
    {normalize, {{"X Sigma", "-1"}}, "", refused},
    {"Stack/Filters/Gaussian Blur Stack", {{"Y Sigma", "-1"}}, "", refused},
    {"Stack/Filters/Diff Gaussians", {{"Z2 Sigma", "-1"}}, "", refused},
    {"Stack/Filters/Color Gradient", {{"Z Divisor", "0"}}, "", refused},
    {"Stack/Filters/Average", {{"X Radius", "-1"}}, "", refused},
    {"Stack/Filters/Median", {{"Y Radius", "-2"}}, "", refused},
    {"Stack/Filters/Median-of-Medians", {{"Z Radius", "-1"}}, "", refused},
  };
  for(const auto& c : cases) {
    // The trace reads the first parameter, so a case added to this table needs at least one.
    SCOPED_TRACE(testing::Message() << c.path << " " << c.parms.begin()->first.toStdString() << " "
                                    << c.parms.begin()->second.toStdString());
    // Eight different values, so a voxel that was moved shows up as well as one that was
    // overwritten.
    Store& main = fill(Vector3u(2, 2, 2), {1, 2, 3, 4, 5, 6, 7, 8});
    Process& p = process(c.path, c.parms);
    // Several cases expect the same text, and a message left from an earlier run could satisfy the
    // comparison below.
    p.clearErrorMessage();
    // Starts as true so that the check for false can pass only if run() itself returned false.
    bool result = true;
    EXPECT_EQ(thrownText([&] { result = p.run(); }), c.thrown);
    // An empty thrown text means run() has to come back normally, with false and an error message.
    // After a throw, result was never assigned and says nothing.
    if(c.thrown.empty()) {
      EXPECT_FALSE(result);
      EXPECT_EQ(p.errorMessage().toStdString(), c.error);
    }
    EXPECT_EQ(voxels(main), (Voxels{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(main.wasChanged());
  }
}

// Into another store: on success the output takes the input's settings and change notice; a
// refused kernel gives it neither.
TEST_F(Filters, TypedRunIntoAnotherStore)
{
  Store& in = fill(Vector3u(4, 1, 1), {9, 0, 900, 90});
  // The labels flag stands for the input's settings: finding it on the output shows whether they
  // were taken over.
  in.setLabels(true);
  Store& out = store("Work");
  out.clearChanged();
  GaussianBlurStack blur(setup);
  // The input has voxels other than 0 and Work holds only zeros, so anything written before the
  // refusal would show.
  EXPECT_FALSE(blur.run(in, out, Vector<3, float>(-1, 0, 0)));
  EXPECT_EQ(voxels(out), (Voxels{0, 0, 0, 0}));
  EXPECT_FALSE(out.wasChanged());
  EXPECT_FALSE(out.labels());

  SharpenStack sharpen(setup);
  // Sigma 0 blurs nothing, so there is no detail to add and both passes give back the input
  // exactly.
  EXPECT_TRUE(sharpen.run(in, out, Vector<3, float>(0, 0, 0), 1.0f, 2));
  EXPECT_EQ(voxels(out), (Voxels{9, 0, 900, 90}));
  EXPECT_TRUE(out.wasChanged());
  EXPECT_TRUE(out.labels());
  // Only the store written to is announced as changed; the input stays unmarked.
  EXPECT_FALSE(in.wasChanged());
}

// A cancel between Average's passes leaves the passes done unannounced; one during Sharpen
// leaves the store untouched, since Sharpen writes only after its last pass.
TEST_F(Filters, CancelBetweenPasses)
{
  HostVector<ushort> noise(size_t(8 * 8 * 8));
  fillRandom(noise, 5);
  const Voxels original(noise.begin(), noise.end());
  {
    Store& main = fill(Vector3u(8, 8, 8), original);
    AverageStack average(setup);
    // Lives to the end of the block, so it is gone before the Sharpen run below starts.
    CancelAt cancel(1);
    EXPECT_THROW(average.run(main, main, Vector<3, int>(1, 1, 1), 5), UserCancelException);
    // Input and output are one store, so a finished pass has already replaced the voxels. After a
    // cancelled Average the old values are lost, although the store is not marked as changed.
    EXPECT_NE(voxels(main), original);
    EXPECT_FALSE(main.wasChanged());
  }
  {
    // Filled again because the cancelled Average left altered voxels behind.
    Store& main = fill(Vector3u(8, 8, 8), original);
    SharpenStack sharpen(setup);
    CancelAt cancel(1);
    EXPECT_THROW(sharpen.run(main, main, Vector<3, float>(1, 1, 1), 1.0f, 3), UserCancelException);
    // The progress range equals the three passes asked for, so Sharpen's progress counts passes.
    EXPECT_EQ(cancel.maximum, 3);
    EXPECT_EQ(voxels(main), original);
    EXPECT_FALSE(main.wasChanged());
  }
}

// A stop that reaches the voxel kernels ends every process that runs them as a cancel, the store
// as it was and not marked changed.
TEST_F(Filters, AStopInTheKernelsLeavesTheStore)
{
  HostVector<ushort> noise(size_t(12 * 10 * 8));
  fillRandom(noise, 9);
  const Voxels original(noise.begin(), noise.end());
  // An empty parameter list leaves a process on its own settings. Edge Detect names Main as its
  // mask too, so the one filled store is enough.
  const std::pair<const char*, Parms> runs[] = {
    {"Stack/Filters/Average", {}},
    {"Stack/Filters/Median", {}},
    {"Stack/Filters/Median-of-Medians", {}},
    {"Stack/Filters/Color Gradient", {}},
    {"Stack/Filters/Gaussian Blur Stack", {}},
    {"Stack/Filters/Diff Gaussians", {}},
    {"Stack/Filters/Sharpen Stack", {}},
    {"Stack/Filters/Apply Separable Kernel", {}},
    {"Stack/Filters/Normalize Stack", {}},
    {"Stack/Filters/Top-hat", {{"X Radius", "1"}, {"Y Radius", "1"}, {"Z Radius", "1"}}},
    {"Stack/Morphology/Edge Detect", {{"Mask Store", "Main"}}},
    {"Stack/Morphology/Dilate", {}},
    {"Stack/Morphology/Erode", {}},
    {"Stack/Morphology/Opening", {}},
    {"Stack/Morphology/Closing", {}},
    {"Stack/Morphology/Open by Label", {}},
    {"Stack/Morphology/Erode by Label", {}},
    {"Stack/Morphology/Close by Label", {}},
  };
  for(const auto& run : runs) {
    // Refilled for each process, so that one failing here cannot spoil the comparison for those
    // after it.
    Store& main = fill(Vector3u(12, 10, 8), original);
    Process& p = process(run.first, run.second);
    CancelAt stop(0);
    // The cancel is requested before run(), so no pass gets to finish. That is why Average keeps
    // its voxels here but not in CancelBetweenPasses, where the cancel comes after a pass.
    progressCancel();
    EXPECT_THROW(p.run(), UserCancelException) << run.first;
    EXPECT_EQ(voxels(main), original) << run.first;
    EXPECT_FALSE(main.wasChanged()) << run.first;
  }
}

TEST_F(Filters, DiffGaussiansSameOnOneThreadAndOnAll)
{
  const Vector3u size(40, 30, 20);
  HostVector<ushort> noise(size_t(40 * 30 * 20));
  fillRandom(noise, 11);
  const Voxels original(noise.begin(), noise.end());
  DiffGaussians dog(setup);
  Voxels results[2];
  for(int threads : {1, 0})
    withThreads(threads, [&] {
      // The run works in place, so each thread count needs the noise afresh. Steps of 0.5, 0.25
      // and 2 µm differ by axis, which turns the first sigmas into 1, 2 and 0.5 voxels and the
      // second into 4, 4 and 2.
      Store& main = fill(size, original, "Main", Vector<3, double>(0.5, 0.25, 2.0));
      EXPECT_TRUE(dog.run(main, main, Vector<3, float>(0.5f, 0.5f, 1.0f), Vector<3, float>(2, 1, 4)));
      // Index 0 holds the run on one thread, index 1 the run on all, which is asked for with 0.
      results[threads == 0] = voxels(main);
    });
  // Compared exactly, without a tolerance: the result must not depend on how the work is split
  // among threads.
  EXPECT_EQ(results[0], results[1]);
  // Differences below 0 are stored as 0, so two blank results would also compare equal. Requiring
  // more than 1000 positive voxels out of 24000 rules that out.
  EXPECT_GT(std::count_if(results[0].begin(), results[0].end(), [](ushort v) { return v > 0; }), 1000);
}
