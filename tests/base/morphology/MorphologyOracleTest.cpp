// Grey morphology, label boundaries and label clean-up against scipy.ndimage and scikit-image
// (morphology_oracle.py), and the same results on one thread and on all threads.

#include "MorphologyFixture.h"
#include "ThreadCount.h"

#include "StackProcessFilters.hpp"
#include "StackProcessMorphology.hpp"
#include "StackProcessSegmentation.hpp"

#include <functional>

using namespace vlt;
using namespace vlt::test;

namespace {

class MorphologyOracle : public StackCase {};

using Grey = std::function<bool(Process*, const Store&, Store&, Vector<3, unsigned>, bool)>;

template <typename P> Grey grey()
{
  return [](Process* p, const Store& in, Store& out, Vector<3, unsigned> r, bool round) {
    return dynamic_cast<P*>(p)->run(in, out, r.x(), r.y(), r.z(), round);
  };
}

}

// The five grey-level processes with box and ellipsoid neighbourhoods, in place and into
// another store, equal scipy's filters exactly; Closing on the zero-padded canvas, cut back to
// the stack's size.
TEST_F(MorphologyOracle, GreyMorphologyEqualsScipy)
{
  const Vector<3, unsigned> size(19, 14, 11);
  Store& input = fill(size);
  fillRandom(input.data(), 7);
  // A bright block, so that openings and closings meet structure larger than a voxel.
  for(unsigned z = 3; z < 8; ++z)
    for(unsigned y = 2; y < 9; ++y)
      for(unsigned x = 4; x < 12; ++x)
        input.data()[x + size.x() * (y + size.y() * z)] = ushort(60000 + x);
  const HostVector<ushort> original = input.data();

  struct Case {
    const char* path;
    const char* op;
    Grey run;
  };
  const Case cases[] = {{"Stack/Morphology/Dilate", "dilate", grey<DilateStack>()},
                        {"Stack/Morphology/Erode", "erode", grey<ErodeStack>()},
                        {"Stack/Morphology/Opening", "opening", grey<OpeningStack>()},
                        {"Stack/Morphology/Closing", "closing", grey<ClosingStack>()},
                        {"Stack/Filters/Top-hat", "tophat", grey<TopHatStack>()}};
  const std::pair<Vector<3, unsigned>, bool> nhbds[] = {
    {Vector<3, unsigned>(1, 1, 1), false}, {Vector<3, unsigned>(2, 1, 3), false},
    {Vector<3, unsigned>(3, 2, 1), true}, {Vector<3, unsigned>(2, 0, 2), true}};

  MorphologyJobs jobs;
  std::vector<Values> ours;
  std::vector<std::string> names;
  for(const Case& c : cases)
    for(const auto& [r, round] : nhbds) {
      Process* p = setup.getProcess(c.path);
      ASSERT_NE(p, nullptr) << c.path;
      // Into another store, then in place: the same voxels, the stack's size.
      input.data() = original;
      ASSERT_TRUE(c.run(p, input, work(), r, round)) << c.path;
      EXPECT_EQ(values(input), values(original)) << c.path;
      ASSERT_TRUE(c.run(p, input, input, r, round)) << c.path;
      ASSERT_EQ(input.size(), stack->storeSize()) << c.path;
      EXPECT_EQ(values(input), values(work())) << c.path;
      EXPECT_TRUE(input.wasChanged());
      ours.push_back(values(input));
      names.push_back(std::string(c.op) + " " + std::to_string(r.x()) + std::to_string(r.y()) +
                      std::to_string(r.z()) + (round ? " round" : " box"));
      jobs.add(c.op, original, size, {{"radius", QJsonArray{int(r.x()), int(r.y()), int(r.z())}}, {"round", round}});
    }
  const OracleResult result = jobs.run();
  VLT_PYTHON_OR_SKIP(result);
  for(size_t j = 0; j < ours.size(); ++j)
    EXPECT_EQ(ours[j], jobs.result(j)) << names[j];
}

// Boundaries on a labelled volume and on a one-slice stack, Erase at Border on connected
// regions, Delete Labels by Threshold with inclusive bounds and Relabel in order, each against
// its outside reference.
TEST_F(MorphologyOracle, LabelCleanUpEqualsReferences)
{
  MorphologyJobs jobs;
  std::vector<std::pair<std::string, Values>> ours;
  auto check = [&](const char* name, const char* op, const HostVector<ushort>& in, const Vector<3, unsigned>& size,
                   const Values& result, QJsonObject extra = {}) {
    jobs.add(op, in, size, extra);
    ours.emplace_back(name, result);
  };

  for(const Vector<3, unsigned> size : {Vector<3, unsigned>(23, 17, 13), Vector<3, unsigned>(31, 26, 1)}) {
    Store& labels = fill(size);
    fillRegions(labels.data(), size, 40, size.z());
    const HostVector<ushort> original = labels.data();
    ASSERT_TRUE(runMenu("Stack/Morphology/Boundary From Labels"));
    check("boundary", "boundary", original, size, values(*stack->getStore("Boundaries")));
    EXPECT_EQ(values(labels), values(original));
    ASSERT_TRUE(runMenu("Stack/Segmentation/Erase at Border"));
    check("erase at border", "clearborder", original, size, values(labels));
  }

  // Sizes between 1 and a few hundred voxels; the bounds hit some counts exactly.
  const Vector<3, unsigned> size(20, 16, 12);
  Store& labels = fill(size);
  fillRegions(labels.data(), size, 60, 3);
  std::vector<size_t> count(65536, 0);
  for(ushort v : labels.data())
    ++count[v];
  std::vector<size_t> sizes;
  for(size_t c : count)
    if(c)
      sizes.push_back(c);
  std::sort(sizes.begin(), sizes.end());
  ASSERT_GT(sizes.size(), 10u);
  const HostVector<ushort> original = labels.data();
  const std::pair<unsigned, unsigned> bounds[] = {
    {unsigned(sizes[3]), 0}, {unsigned(sizes[2]), unsigned(sizes[sizes.size() - 3])}, {0, unsigned(sizes[5])}, {1000, 0}};
  for(const auto& [lo, hi] : bounds) {
    labels.data() = original;
    ThresholdLabelDelete* p = nullptr;
    ASSERT_TRUE(setup.getProcess("Stack/Segmentation/Delete Labels by Threshold", p));
    ASSERT_TRUE(p->run(labels, labels, lo, hi));
    check("threshold", "threshold", original, size, values(labels), {{"min", int(lo)}, {"max", int(hi)}});
  }

  labels.data() = original;
  ASSERT_TRUE(runMenu("Stack/Segmentation/Relabel", {{"Random", "No"}}));
  check("relabel", "relabel", original, size, values(labels));

  const OracleResult result = jobs.run();
  VLT_PYTHON_OR_SKIP(result);
  for(size_t j = 0; j < ours.size(); ++j)
    EXPECT_EQ(ours[j].second, jobs.result(j)) << ours[j].first << " " << j;
}

// The processes with loops of their own give the same voxels on one thread and on all threads.
TEST_F(MorphologyOracle, SameOnOneAndAllThreads)
{
  const Vector<3, unsigned> size(37, 29, 23);
  const char* paths[] = {"Stack/Morphology/Boundary From Labels", "Stack/Filters/Top-hat",
                         "Stack/Segmentation/Erase at Border"};
  for(const char* path : paths) {
    std::vector<Values> results;
    for(int threads : {1, 0})
      withThreads(threads, [&] {
        Store& labels = fill(size);
        fillRegions(labels.data(), size, 50, 11);
        EXPECT_TRUE(runMenu(path, {{"Output Store", "Main"}, {"X Radius", "2"}, {"Y Radius", "1"}, {"Z Radius", "3"}}))
          << path;
        results.push_back(values(labels));
      });
    EXPECT_EQ(results[0], results[1]) << path;
  }
}
