// The segmentation of "Stack/Segmentation": local maxima against a numpy reference, the 3D
// watershed against scikit-image (filter_oracle.py), and the two region consolidations on small
// label stores worked out by hand.

#include "FilterOracle.h"
#include "StackFixture.h"
#include "ThrownText.h"

#include "StackProcessSegmentation.hpp"

#include "base/UserCancel.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace vlt;
using namespace vlt::test;

namespace {

using Segmentation = StackFixture;

HostVector<ushort> host(const Voxels& v)
{
  HostVector<ushort> h(v.size());
  std::copy(v.begin(), v.end(), h.begin());
  return h;
}

Voxels seen(const HostVector<ushort>& h) { return Voxels(h.begin(), h.end()); }

// Distinct values that rise with the distance to the nearest centre: basins without plateaus,
// one per centre. The seeds hold label k + 1 at centre k.
void basins(const Vector3u& size, const std::vector<Vector3u>& centres, Voxels& signal, Voxels& seeds)
{
  const size_t n = size_t(size[0]) * size[1] * size[2];
  std::vector<double> depth(n);
  for(size_t i = 0; i < n; ++i) {
    const double x = double(i % size[0]), y = double(i / size[0] % size[1]), z = double(i / size[0] / size[1]);
    depth[i] = 1e9;
    for(const Vector3u& c : centres)
      depth[i] = std::min(depth[i], (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]));
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depth[a] < depth[b]; });
  signal.assign(n, 0);
  for(size_t rank = 0; rank < n; ++rank)
    signal[order[rank]] = ushort(rank * 60000 / n + 1);
  seeds.assign(n, 0);
  for(size_t k = 0; k < centres.size(); ++k)
    seeds[centres[k][0] + size[0] * (centres[k][1] + size[1] * size_t(centres[k][2]))] = ushort(k + 1);
}

}

// ---- Local Maxima -------------------------------------------------------------------------------

// The maxima of random volumes (plateaus in the coarse one) equal numpy's
// (img == grey_dilation(img, box)) & (img >= min) & (dilated > 0), numbered in storage order; the
// label store is sized and cleared first.
TEST_F(Segmentation, LocalMaximaAgainstNumpy)
{
  const Vector3u size(20, 18, 14);
  const size_t n = size_t(20 * 18 * 14);
  HostVector<ushort> fine(n), coarse(n);
  fillRandom(fine, 7);
  fillRandom(coarse, 8, 6);
  const struct {
    const HostVector<ushort>* in;
    Vector<3, double> step;
    Vector<3, float> radius;
    QJsonArray voxels;
    uint start, minColor;
  } cases[] = {
    {&fine, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 2, 10000},
    // ceil(0.5 / 0.2) = 3 voxels along x; no radius along z.
    {&fine, {0.2, 1, 1}, {0.5f, 1, 0}, {3, 1, 0}, 100, 0},
    {&coarse, {1, 1, 1}, {1, 2, 1}, {1, 2, 1}, 0, 1},
    {&coarse, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 7, 3},
    {&fine, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 2, 65536},
  };
  FilterOracle oracle;
  std::vector<QString> outs;
  for(const auto& c : cases)
    outs.push_back(oracle.job("localmax", size, *c.in,
                              {{"radius", c.voxels}, {"min", int(c.minColor)}, {"start", int(c.start)}}));
  const OracleResult r = oracle.run();
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray counts = QJsonDocument::fromJson(r.out).array();

  for(size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(testing::Message() << "case " << k);
    Store& main = fill(size, seen(*c.in), "Main", c.step);
    Store& labels = store("Labels");
    std::fill(labels.data().begin(), labels.data().end(), ushort(9));
    labels.setLabels(c.start == 0);
    labels.setFile("old.tif");
    labels.clearChanged();
    LocalMaximaStack maxima(setup);
    ASSERT_TRUE(maxima.run(main, labels, c.radius, c.start, c.minColor));
    EXPECT_EQ(seen(labels.data()), seen(readRaw(outs[k])));
    EXPECT_EQ(status, QString("%1 pixels in local maxima").arg(counts[int(k)].toInt()));
    EXPECT_TRUE(labels.wasChanged());
    EXPECT_EQ(labels.labels(), c.start != 0);
    EXPECT_EQ(labels.file(), QString());
  }
  EXPECT_GT(counts[0].toInt(), 50);
}

// From the menu: the label store is made when missing. A run whose numbering reaches label 65534,
// and a Start Label above it, are refused: a missing label store is not left behind, a label
// store that is there keeps its voxels.
TEST_F(Segmentation, LocalMaximaLabelLimit)
{
  fill(Vector3u(5, 1, 1), {60000, 0, 0, 50000, 0});
  Process& p = process("Stack/Segmentation/Local Maxima");
  p.setParm("Labels", "Seeds");
  const struct {
    const char* start;
    std::string thrown;
  } refusals[] = {
    {"65534", "Too many local maxima to label"},
    {"65535", "Stack/Segmentation/Local Maxima::run Start Label must be at most 65534, not 65535"},
  };
  for(const auto& r : refusals) {
    SCOPED_TRACE(r.start);
    p.setParm("Start Label", r.start);
    EXPECT_EQ(thrownText([&] { p.run(); }), r.thrown);
    EXPECT_FALSE(stack->hasStore("Seeds"));
  }

  p.setParm("Start Label", "65532");
  EXPECT_TRUE(p.run());
  Store& seeds = store("Seeds");
  EXPECT_EQ(voxels(seeds), (Voxels{65532, 0, 0, 65533, 0}));
  EXPECT_TRUE(seeds.wasChanged());
  seeds.clearChanged();
  for(const auto& r : refusals) {
    SCOPED_TRACE(r.start);
    p.setParm("Start Label", r.start);
    EXPECT_EQ(thrownText([&] { p.run(); }), r.thrown);
    EXPECT_EQ(voxels(seeds), (Voxels{65532, 0, 0, 65533, 0}));
    EXPECT_FALSE(seeds.wasChanged());
  }
}

// ---- Watershed3D --------------------------------------------------------------------------------

// Seeds in basins without plateaus flood as scikit-image's watershed with face connectivity: in 3D
// through 6 neighbours, in a one-slice stack through 4. The seeds lie mirrored about the ridge:
// a ridge voxel then has its lowest neighbour and its nearest seed on the same side, where
// scikit-image (the label of the neighbour that reached it first) and the flood here (the
// label of the nearest seed among its labelled neighbours) agree.
TEST_F(Segmentation, WatershedAgainstScikitImage)
{
  const struct {
    Vector3u size;
    std::vector<Vector3u> centres;
  } cases[] = {
    {Vector3u(20, 12, 10), {Vector3u(5, 6, 5), Vector3u(14, 6, 5)}},
    {Vector3u(24, 18, 1), {Vector3u(4, 11, 0), Vector3u(19, 11, 0)}},
  };
  FilterOracle oracle;
  std::vector<QString> outs;
  std::vector<Voxels> signals, seeds;
  for(const auto& c : cases) {
    Voxels signal, seed;
    basins(c.size, c.centres, signal, seed);
    const QString seedFile = oracle.file(QString("seeds%1.raw").arg(outs.size()), host(seed));
    outs.push_back(oracle.job("watershed", c.size, host(signal), {{"seeds", seedFile}}));
    signals.push_back(signal);
    seeds.push_back(seed);
  }
  const OracleResult r = oracle.run();
  VLT_PYTHON_OR_SKIP(r);
  for(size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(testing::Message() << "case " << k);
    Store& signal = fill(cases[k].size, signals[k]);
    Store& labels = fill(cases[k].size, seeds[k], "Work");
    WatershedStack watershed(setup);
    ASSERT_TRUE(watershed.run(signal, labels));
    const Voxels theirs = seen(readRaw(outs[k]));
    size_t differ = 0;
    for(size_t i = 0; i < theirs.size(); ++i)
      if(labels.data()[i] != theirs[i] && differ++ < 5)
        ADD_FAILURE() << "voxel " << i << ": " << labels.data()[i] << " vs " << theirs[i] << " signal " << signals[k][i];
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(std::count(theirs.begin(), theirs.end(), 0), 0);
    EXPECT_TRUE(labels.wasChanged());
    EXPECT_FALSE(signal.wasChanged());
  }
}

// The label store from the menu: "Labels" names it, empty takes the other store, a name that is
// no store gives the text; seeds in the signal store flood from there.
TEST_F(Segmentation, WatershedLabelStores)
{
  Process& p = process("Stack/Segmentation/Watershed3D");
  Store& work = fill(Vector3u(3, 1, 1), {0, 0, 0}, "Work");
  Store& main = fill(Vector3u(3, 1, 1), {10, 0, 20});
  p.setParm("Labels", "Nope");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Stack/Segmentation/Watershed3D::run No labels store or bad store name: Nope");
  EXPECT_FALSE(main.wasChanged());

  // The free voxel lies as near to either seed and takes the first it finds.
  p.setParm("Labels", "Main");
  EXPECT_TRUE(p.run());
  EXPECT_EQ(voxels(main), (Voxels{10, 10, 20}));
  EXPECT_FALSE(work.wasChanged());

  fill(Vector3u(3, 1, 1), {0, 5, 0}, "Work");
  p.setParm("Labels", "");
  EXPECT_TRUE(p.run());
  EXPECT_EQ(voxels(work), (Voxels{5, 5, 5}));
  EXPECT_TRUE(work.wasChanged());
}

// A seed store without a seed fails naming the store and stays as it was: so does the other
// store after Local Maxima with its defaults, whose seeds went to the store "Labels".
TEST_F(Segmentation, WatershedWithoutSeedFails)
{
  fill(Vector3u(5, 1, 1), {60000, 0, 0, 50000, 0});
  Store& work = fill(Vector3u(5, 1, 1), {0, 0, 0, 0, 0}, "Work");
  ASSERT_TRUE(process("Stack/Segmentation/Local Maxima").run());
  Store& labels = store("Labels");
  EXPECT_EQ(voxels(labels), (Voxels{2, 0, 0, 3, 0}));
  labels.clearChanged();

  Process& p = process("Stack/Segmentation/Watershed3D");
  EXPECT_FALSE(p.run());
  EXPECT_EQ(p.errorMessage(), "Stack/Segmentation/Watershed3D::run Store Work holds no seed: every voxel is 0 "
                              "(\"Labels\" names the store with the seeds, empty for the other store)");
  EXPECT_EQ(voxels(work), (Voxels{0, 0, 0, 0, 0}));
  EXPECT_FALSE(work.wasChanged());

  p.setParm("Labels", "Labels");
  EXPECT_TRUE(p.run());
  EXPECT_EQ(std::count(labels.data().begin(), labels.data().end(), 0), 0);
  EXPECT_TRUE(labels.wasChanged());
}

// ---- Region consolidation -----------------------------------------------------------------------

// Labels 3 (slice 0) and 7 (slice 1) share 60 faces at intensity 4000 (120 sightings, mean 4000)
// and touch the background row y = 5: 3 joins 7 only when the count is above Min Voxels and the
// mean below Threshold.
TEST_F(Segmentation, ConsolidateWorkedExample)
{
  const Vector3u size(12, 6, 2);
  Voxels labels(144, 0), signal(144, 4000);
  for(size_t i = 0; i < 144; ++i)
    if(i / 12 % 6 < 5)
      labels[i] = i < 72 ? 3 : 7;
  const struct {
    QString threshold, minVoxels;
    ushort three;
  } cases[] = {{"5000", "100", 7}, {"5000", "120", 3}, {"4000", "100", 3}, {"0", "0", 3}};
  for(const auto& c : cases) {
    SCOPED_TRACE((c.threshold + " " + c.minVoxels).toStdString());
    fill(size, signal);
    Store& work = fill(size, labels, "Work");
    Process& p = process("Stack/Segmentation/Consolidate Regions");
    p.setParm("Threshold", c.threshold);
    p.setParm("Min Voxels", c.minVoxels);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(work.data()[0], c.three);
    EXPECT_EQ(work.data()[72], 7);
    EXPECT_EQ(work.data()[60], 0);
    EXPECT_EQ(status, "0 regions consolidated"); // the last pass

    EXPECT_TRUE(work.wasChanged());
  }

  // A threshold that is no number is refused before any label changes.
  fill(size, signal);
  Store& refused = fill(size, labels, "Work");
  Process& p = process("Stack/Segmentation/Consolidate Regions");
  p.setParm("Threshold", "abc");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Parameter 'Threshold' must be a number, got 'abc'");
  EXPECT_EQ(voxels(refused), labels);
  EXPECT_FALSE(refused.wasChanged());

  // A cancel seen while the faces are gathered leaves the labels as they were.
  fill(size, signal);
  Store& work = fill(size, labels, "Work");
  ConsolidateRegions consolidate(setup);
  progressCancel();
  EXPECT_THROW(consolidate.run(store("Main"), work, 5000, 100), UserCancelException);
  EXPECT_EQ(voxels(work), labels);
  EXPECT_FALSE(work.wasChanged());
}

// Label 5 qualifies towards 8 and 9 and joins 8, the smallest larger one; 9 qualifies only
// towards 5, which is smaller, and stays. The new 8-9 boundary is then too bright.
TEST_F(Segmentation, ConsolidateIntoSmallestLargerNeighbour)
{
  const Vector3u size(3, 3, 1);
  Store& signal = fill(size, {2000, 60000, 60000, 2000, 0, 2000, 2000, 0, 2000});
  Store& labels = fill(size, {8, 8, 9, 8, 5, 9, 8, 5, 9}, "Work");
  ConsolidateRegions consolidate(setup);
  ASSERT_TRUE(consolidate.run(signal, labels, 20000, 3));
  EXPECT_EQ(voxels(labels), (Voxels{8, 8, 9, 8, 8, 9, 8, 8, 9}));
}

// Faces of 50000 voxel pairs at 65535: 10^5 sightings whose intensities sum past 2^32. The mean
// is 65535, so Threshold 65535 merges nothing and 65536 merges (a 32-bit sum would wrap to a mean
// of 22585 and merge at both).
TEST_F(Segmentation, ConsolidateSumsBrightBoundariesIn64Bits)
{
  const Vector3u size(250, 200, 2);
  const size_t half = 250 * 200;
  Voxels labels(2 * half, 3);
  std::fill(labels.begin() + ptrdiff_t(half), labels.end(), ushort(7));
  const uint64_t sum = uint64_t(half) * 2 * 65535, sightings = 2 * uint64_t(half);
  for(uint threshold : {65535u, 65536u}) {
    SCOPED_TRACE(threshold);
    Store& signal = fill(size, Voxels(2 * half, 65535));
    Store& work = fill(size, labels, "Work");
    ConsolidateRegions consolidate(setup);
    ASSERT_TRUE(consolidate.run(signal, work, threshold, 100));
    EXPECT_EQ(work.data()[0], sum / sightings < threshold ? 7 : 3);
  }
}

// The normalised rule on the line 0 8 5 9 0: 5 qualifies towards 8 and 9 and joins 9, the last;
// 8 becomes a target all the same and is not merged in that pass; in the next pass the 8-9
// boundary is too bright against 9's other boundary. Two regions consolidated in all.
TEST_F(Segmentation, ConsolidateNormalizedJoinsTheLastNeighbour)
{
  const Vector3u size(5, 1, 1);
  Store& signal = fill(size, {100, 200, 100, 100, 20});
  Store& labels = fill(size, {0, 8, 5, 9, 0}, "Work");
  ConsolidateRegionsNormalized consolidate(setup);
  ASSERT_TRUE(consolidate.run(signal, labels, 2.0f));
  EXPECT_EQ(voxels(labels), (Voxels{0, 8, 9, 9, 0}));
  EXPECT_EQ(status, "2 regions consolidated");
  EXPECT_TRUE(labels.wasChanged());

  // Tolerance 0 merges nothing.
  Store& again = fill(size, {0, 8, 5, 9, 0}, "Work");
  ASSERT_TRUE(consolidate.run(signal, again, 0.0f));
  EXPECT_EQ(voxels(again), (Voxels{0, 8, 5, 9, 0}));
}

// Without two labels that touch, or without light on their faces, the normalised rule stops
// with its texts and gives no change notice; the plain rule passes once and reports 0.
TEST_F(Segmentation, ConsolidateNormalizedNeedsCellsAndLight)
{
  const Vector3u size(4, 1, 1);
  const struct {
    Voxels labels, signal;
    std::string text;
  } cases[] = {
    {{4, 4, 4, 4}, {1, 2, 3, 4}, "Error::Consolidate regions: No cells"},
    {{0, 0, 0, 0}, {1, 2, 3, 4}, "Error::Consolidate regions: No cells"},
    {{0, 4, 4, 0}, {0, 0, 0, 0}, "Error::Consolidate regions: No light in image"},
    {{0, 4, 4, 0}, {0, 5, 5, 0}, ""},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.text);
    fill(size, c.signal);
    Store& work = fill(size, c.labels, "Work");
    Process& normalized = process("Stack/Segmentation/Consolidate Regions Normalized");
    bool result = false;
    EXPECT_EQ(thrownText([&] { result = normalized.run(); }), c.text);
    EXPECT_EQ(voxels(work), c.labels);
    EXPECT_EQ(work.wasChanged(), c.text.empty());

    status.clear();
    work.clearChanged();
    EXPECT_TRUE(process("Stack/Segmentation/Consolidate Regions").run());
    EXPECT_EQ(status, "0 regions consolidated");
    EXPECT_TRUE(work.wasChanged());
  }
}
