// The voxel kernels on small volumes whose results are known by hand.

#include "CancelAt.h"
#include "ThreadCount.h"

#include "algo/VoxelKernels.h"
#include "base/Random.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vlt;

namespace {

// Lets a test write a volume as a plain list; x runs fastest, then y, then z, so {1, 2, 3, 4, 5,
// 6} at 3 x 2 x 1 is the rows 1 2 3 and 4 5 6.
HostVector<ushort> volume(std::vector<ushort> values)
{
  HostVector<ushort> v;
  v.assign(values.begin(), values.end());
  return v;
}

// Copies into a std::vector so that EXPECT_EQ can compare with a literal list and print the voxels
// on a mismatch.
std::vector<ushort> values(const HostVector<ushort>& v) { return std::vector<ushort>(v.begin(), v.end()); }

}

// A 3 x 2 x 1 volume (rows 1 2 3 and 4 5 6) onto other canvases; the odd voxel of a centred
// resize is added or removed at the high end.
TEST(Resize, PadAndCropAroundCentreOrCorner)
{
  const HostVector<ushort> in = volume({1, 2, 3, 4, 5, 6});
  const Vector<3, int> old(3, 2, 1);
  // Centred, width 3 to 4 adds one 0 after the 3, 3 to 2 drops the 3, and 3 to 1 drops one voxel
  // on either side and keeps 2 and 5. In the 3 x 1 x 3 case y loses its high row (4 5 6) while z
  // gains a slice on both sides, so 1 2 3 ends up in the middle slice.
  const struct {
    Vector<3, int> size;
    bool center;
    std::vector<ushort> expected;
  } cases[] = {
    {{5, 2, 1}, true, {0, 1, 2, 3, 0, 0, 4, 5, 6, 0}},
    {{4, 2, 1}, true, {1, 2, 3, 0, 4, 5, 6, 0}},
    {{2, 2, 1}, true, {1, 2, 4, 5}},
    {{1, 2, 1}, true, {2, 5}},
    {{5, 2, 1}, false, {1, 2, 3, 0, 0, 4, 5, 6, 0, 0}},
    {{2, 1, 1}, false, {1, 2}},
    {{3, 1, 3}, true, {0, 0, 0, 1, 2, 3, 0, 0, 0}},
    {{3, 2, 0}, true, {}},
    {{3, 2, 1}, true, {1, 2, 3, 4, 5, 6}},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << (c.center ? " centred" : " from 0"));
    EXPECT_EQ(values(resize(in, old, c.size, c.center)), c.expected);
  }
  // Back to the old canvas restores what was kept.
  for(const Vector<3, int> size : {Vector<3, int>(4, 3, 2), Vector<3, int>(6, 1, 1)})
    for(bool center : {true, false}) {
      // What the first resize cuts off returns as 0, so back may differ from in. Resizing once
      // more must give the same as there, which holds only if the offsets of padding and cropping
      // match: 3 to 6 puts one voxel below and two above, and 6 to 3 has to take away the same
      // ones.
      const HostVector<ushort> there = resize(in, old, size, center);
      const HostVector<ushort> back = resize(there, size, old, center);
      const HostVector<ushort> again = resize(back, old, size, center);
      EXPECT_TRUE(again == there) << size;
    }
}

TEST(Resize, RefusesBadSizes)
{
  const HostVector<ushort> in = volume({1, 2, 3, 4, 5, 6});
  EXPECT_THROW(resize(in, Vector<3, int>(3, 2, 1), Vector<3, int>(-1, 2, 1), true), std::invalid_argument);
  // The old size claims 9 voxels while the volume holds 6.
  EXPECT_THROW(resize(in, Vector<3, int>(3, 3, 1), Vector<3, int>(3, 2, 1), true), std::invalid_argument);
  // The product is 2^90, which wraps to 0 in 64 bits; a plain product would pass for an empty
  // volume instead of throwing.
  EXPECT_THROW(resize(in, Vector<3, int>(3, 2, 1), Vector<3, int>(1 << 30, 1 << 30, 1 << 30), true),
               std::invalid_argument);
}

TEST(ClipStackKernel, RefusesBuffersThatDoNotFit)
{
  const HostVector<ushort> in = volume({1, 2, 3, 4});
  HostVector<ushort> out(4);
  // Only the x flag is set, and only the first two planes are filled in to go with it.
  const Vector<3, unsigned> use(1u, 0u, 0u);
  const Vector<3, float> step(1.f, 1.f, 1.f), origin(0.f, 0.f, 0.f);
  // Keep x in [0, 1]: x >= 0 and 1 - x >= 0.
  ClipPlanes planes(6);
  planes[0] = Vector<4, float>(1.f, 0.f, 0.f, 0.f);
  planes[1] = Vector<4, float>(-1.f, 0.f, 0.f, 1.f);
  // The expected values fit positions taken at voxel centres: x index 0 lies at 0.5 and gives 1 -
  // 0.5 >= 0, index 1 lies at 1.5 and gives 1 - 1.5 < 0, so the second voxel of each row becomes
  // 0.
  EXPECT_EQ(clipStackGPU(Vector<3, int>(2, 2, 1), step, origin, use, planes, in, out), 0);
  EXPECT_EQ(values(out), (std::vector<ushort>{1, 0, 3, 0}));

  // Each call from here on breaks one condition: an output of 3 for 4 voxels, a size of 8 voxels
  // for buffers of 4, a negative side, and 4 planes where 6 are needed.
  HostVector<ushort> shortOut(3);
  EXPECT_NE(clipStackGPU(Vector<3, int>(2, 2, 1), step, origin, use, planes, in, shortOut), 0);
  EXPECT_NE(clipStackGPU(Vector<3, int>(2, 2, 2), step, origin, use, planes, in, out), 0);
  EXPECT_NE(clipStackGPU(Vector<3, int>(2, -2, 1), step, origin, use, planes, in, out), 0);
  ClipPlanes few(4);
  EXPECT_NE(clipStackGPU(Vector<3, int>(2, 2, 1), step, origin, use, few, in, out), 0);
  // Still the result of the accepted call, so the refused ones wrote nothing to out.
  EXPECT_EQ(values(out), (std::vector<ushort>{1, 0, 3, 0}));
}

// Neighbourhoods of nothing leave the voxels as they are.
TEST(VoxelKernels, EmptyNeighbourhoodsCopy)
{
  const Vector<3, int> size(3, 2, 2), none(0, 0, 0);
  const Vector<3, float> step(0.5f, 1.f, 2.f), zero(0.f, 0.f, 0.f);
  // Includes 0 and 65535, so a kernel that rounds or clamps wrongly at either end of the range
  // shows up.
  const HostVector<ushort> in = volume({9, 0, 65535, 7, 300, 12, 5, 5, 40000, 1, 2, 3});
  const HostVector<float> empty;
  // Sharpen is the one entry with a real neighbourhood, sigma 1 on each axis; there the factor 0
  // after it has to cancel the effect. The lambdas hold references to the locals above, so the
  // table must not outlive them.
  const struct {
    const char* name;
    std::function<int(HostVector<ushort>&)> run;
  } kernels[] = {
    {"gaussian", [&](HostVector<ushort>& out) { return gaussianBlurGPU(size, step, zero, in, out); }},
    {"sharpen", [&](HostVector<ushort>& out) { return sharpenGPU(size, step, Vector<3, float>(1, 1, 1), 0.f, in, out); }},
    {"separable", [&](HostVector<ushort>& out) { return applyKernelGPU(size, empty, empty, empty, in, out); }},
    {"mean", [&](HostVector<ushort>& out) { return averageGPU(size, none, in, out); }},
    {"median", [&](HostVector<ushort>& out) { return medianGPU(size, none, in, out); }},
    {"median of medians", [&](HostVector<ushort>& out) { return medianOfMediansGPU(size, none, in, out); }},
    {"dilate", [&](HostVector<ushort>& out) { return dilateGPU(size, none, true, in, out); }},
    {"erode labels", [&](HostVector<ushort>& out) { return erodeGPU(size, none, true, false, in, out); }},
  };
  for(const auto& k : kernels) {
    // A new buffer for each kernel: returning 0 without writing the voxels would fail the
    // comparison below.
    HostVector<ushort> out(in.size());
    EXPECT_EQ(k.run(out), 0) << k.name;
    EXPECT_EQ(values(out), values(in)) << k.name;
  }
}

// Bad arguments give a non-zero result and leave the output as it was.
TEST(VoxelKernels, RefuseBadArguments)
{
  const Vector<3, int> size(4, 3, 2), r(1, 1, 1);
  const Vector<3, float> step(1.f, 1.f, 1.f), sigma(1.f, 1.f, 1.f);
  HostVector<ushort> in(24);
  for(size_t i = 0; i < in.size(); ++i)
    in[i] = ushort(i * 1000);
  const HostVector<ushort> shortIn(23);
  // An empty kernel is valid and leaves its axis alone, as the test above shows; a kernel of one
  // weight or of an even number of weights is refused.
  const HostVector<float> k3{1.f, 2.f, 1.f}, k4{1.f, 2.f, 2.f, 1.f}, k1{1.f}, none;
  using Run = std::function<int(const HostVector<ushort>&, HostVector<ushort>&)>;
  // Some cases would slip past a simpler check. The size (-4, -3, 2) multiplies to 24, just the
  // length of the buffers; a radius of 2^20 on two axes makes a box of about 2^42 voxels; and
  // sigma 1 over a step of 1e-20 spans 1e20 voxels.
  const struct {
    const char* name;
    Run run;
    // Chooses the input of 23 voxels, one fewer than the size asks for, in place of the full one.
    bool shortInput;
  } cases[] = {
    {"negative radius", [&](auto& a, auto& b) { return averageGPU(size, Vector<3, int>(1, -1, 0), a, b); }, false},
    {"negative radius median", [&](auto& a, auto& b) { return medianGPU(size, Vector<3, int>(-2, 0, 0), a, b); }, false},
    {"negative radius dilate", [&](auto& a, auto& b) { return dilateGPU(size, Vector<3, int>(0, 0, -1), true, a, b); }, false},
    {"box over 2^32 voxels",
     [&](auto& a, auto& b) { return erodeGPU(size, Vector<3, int>(1 << 20, 1 << 20, 0), false, false, a, b); }, false},
    {"negative size", [&](auto& a, auto& b) { return medianOfMediansGPU(Vector<3, int>(-4, -3, 2), r, a, b); }, false},
    {"size beyond memory",
     [&](auto& a, auto& b) { return dilateGPU(Vector<3, int>(1 << 30, 1 << 30, 1 << 30), r, false, a, b); }, false},
    {"even kernel", [&](auto& a, auto& b) { return applyKernelGPU(size, k3, k4, none, a, b); }, false},
    {"kernel of one", [&](auto& a, auto& b) { return applyKernelGPU(size, none, none, k1, a, b); }, false},
    {"negative sigma",
     [&](auto& a, auto& b) { return gaussianBlurGPU(size, step, Vector<3, float>(1, -1, 1), a, b); }, false},
    {"step 0 with a sigma",
     [&](auto& a, auto& b) { return sharpenGPU(size, Vector<3, float>(1, 0, 1), sigma, 1.f, a, b); }, false},
    {"cut too wide",
     [&](auto& a, auto& b) { return gaussianBlurGPU(size, Vector<3, float>(1e-20f, 1, 1), sigma, a, b); }, false},
    {"divisor 0", [&](auto& a, auto& b) { return colorGradGPU(size, 0.f, a, b); }, false},
    {"multiplier 0", [&](auto& a, auto& b) { return edgeDetectGPU(size, 1, 2, 0.f, 3, a, b); }, false},
    {"short input", [&](auto& a, auto& b) { return averageGPU(size, r, a, b); }, true},
    {"short input gaussian", [&](auto& a, auto& b) { return gaussianBlurGPU(size, step, sigma, a, b); }, true},
    {"short input edges", [&](auto& a, auto& b) { return edgeDetectGPU(size, 1, 2, 1.f, 3, a, b); }, true},
  };
  for(const auto& c : cases) {
    // The input holds multiples of 1000, so 77 is neither an input value nor a cleared voxel, and
    // a partial write shows.
    HostVector<ushort> out(24, ushort(77));
    EXPECT_NE(c.run(c.shortInput ? shortIn : in, out), 0) << c.name;
    EXPECT_EQ(values(out), std::vector<ushort>(24, 77)) << c.name;
  }
  // A short output is refused by every kernel alike.
  HostVector<ushort> shortOut(23, ushort(77));
  EXPECT_NE(medianGPU(size, r, in, shortOut), 0);
  EXPECT_NE(applyKernelGPU(size, k3, k3, k3, in, shortOut), 0);
  EXPECT_EQ(values(shortOut), std::vector<ushort>(23, 77));
}

// Edges along z: each column is filled from its first to its last voxel above its threshold.
TEST(VoxelKernels, EdgeDetectAdaptsThresholdPerColumn)
{
  // Four columns of six slices (threshold 10000, multiplier 2, floor 3000):
  //  bright (peak 20000): above 10000 at z 2 and 4;
  //  dim (peak 12000): threshold 6000, above at z 2 only;
  //  dimmer (peak 3500): threshold 3000 (not 1750), above at z 0 and 3;
  //  dark (peak 2999): nothing above 3000.
  const ushort columns[4][6] = {{0, 500, 20000, 200, 15000, 0},
                                {0, 4000, 12000, 4000, 0, 0},
                                {3500, 2000, 2900, 3100, 0, 0},
                                {2999, 0, 0, 0, 2999, 0}};
  const ushort F = 30000;
  // The threshold is the column's peak over the multiplier, but not under the floor: 12000 / 2 =
  // 6000, while 3500 / 2 = 1750 is raised to 3000. The 4000s beside the dim peak pass the floor
  // but not 6000, so they stay 0. Voxels between the first and last hit are filled whatever they
  // hold, as 2000 and 2900 in the dimmer column.
  const ushort expected[4][6] = {{0, 0, F, F, F, 0}, {0, 0, F, 0, 0, 0}, {F, F, F, F, 0, 0}, {0, 0, 0, 0, 0, 0}};
  HostVector<ushort> in(24), want(24);
  for(size_t x = 0; x < 4; ++x)
    for(size_t z = 0; z < 6; ++z) {
      // The volume is 4 x 1 x 6, so a step in z is 4 voxels.
      in[x + 4 * z] = columns[x][z];
      want[x + 4 * z] = expected[x][z];
    }
  HostVector<ushort> out(24);
  ASSERT_EQ(edgeDetectGPU(Vector<3, int>(4, 1, 6), 3000, 10000, 2.f, F, in, out), 0);
  EXPECT_EQ(values(out), values(want));
}

// The gradient along z, halves rounded away from 0, the border slices replicated.
TEST(VoxelKernels, ColorGradientAlongZ)
{
  const HostVector<ushort> in = volume({0, 100, 300, 300});
  HostVector<ushort> out(4);
  // Central differences over the divisor: (100 - 0) / 2 / 4 = 12.5 gives 13, (300 - 0) / 2 / 4 =
  // 37.5 gives 38, (300 - 100) / 2 / 4 = 25, and the last slice, its own neighbour, gives 0.
  ASSERT_EQ(colorGradGPU(Vector<3, int>(1, 1, 4), 4.f, in, out), 0);
  EXPECT_EQ(values(out), (std::vector<ushort>{13, 38, 25, 0}));
  // A divisor below 1 magnifies: 50 / 0.001 = 50000 still fits, while 150000 and 100000 are held
  // at 65535 instead of wrapping.
  ASSERT_EQ(colorGradGPU(Vector<3, int>(1, 1, 4), 0.001f, in, out), 0);
  EXPECT_EQ(values(out), (std::vector<ushort>{50000, 65535, 65535, 0}));
}

// Labels erode away from each other; as intensities the lower label would grow instead.
TEST(VoxelKernels, LabelErosionKeepsOnlyInteriors)
{
  const HostVector<ushort> in = volume({3, 3, 3, 5, 5});
  HostVector<ushort> out(5);
  // As labels, a voxel with a different label within the radius becomes 0, here the 3 and the 5
  // that touch. The end voxels stay, so the outside of the volume does not count as another label.
  ASSERT_EQ(erodeGPU(Vector<3, int>(5, 1, 1), Vector<3, int>(1, 0, 0), true, false, in, out), 0);
  EXPECT_EQ(values(out), (std::vector<ushort>{3, 3, 0, 0, 5}));
  // As intensities each voxel takes the minimum around it, so the first 5 becomes min(3, 5, 5) =
  // 3.
  ASSERT_EQ(erodeGPU(Vector<3, int>(5, 1, 1), Vector<3, int>(1, 0, 0), false, false, in, out), 0);
  EXPECT_EQ(values(out), (std::vector<ushort>{3, 3, 3, 3, 5}));
}

TEST(VoxelKernels, RelabelInOrderOrShuffled)
{
  const HostVector<ushort> in = volume({0, 900, 7, 7, 2, 900, 0});
  HostVector<ushort> out(7);
  // New labels follow the order of the old values, not of their first appearance: 2 becomes 10, 7
  // becomes 13 and 900 becomes 16. Background 0 stays 0, and the result is the highest label
  // given.
  EXPECT_EQ(relabelImage(in, out, 10, 3, false), 16);
  EXPECT_EQ(values(out), (std::vector<ushort>{0, 16, 13, 13, 10, 16, 0}));

  // Shuffled: the same regions under a permutation of 1, 2, 3.
  sran(7);
  EXPECT_EQ(relabelImage(in, out, 1, 1, true), 3);
  const std::vector<ushort> v = values(out);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[6], 0);
  EXPECT_EQ(v[2], v[3]);
  EXPECT_EQ(v[1], v[5]);
  // Three different labels out of 1 to 3: no two regions were merged. The checks hold for any
  // permutation, so they do not depend on the seed.
  EXPECT_EQ(std::set<ushort>({v[1], v[2], v[4]}), (std::set<ushort>{1, 2, 3}));

  // Failures give 0 and leave out alone.
  const std::vector<ushort> before = values(out);
  const HostVector<ushort> background(7);
  HostVector<ushort> shortOut(6);
  EXPECT_EQ(relabelImage(in, out, 0, 1, false), 0);
  EXPECT_EQ(relabelImage(in, out, 1, 0, false), 0);
  // Three regions from 65534 would need 65536, one more than a ushort holds. Starting at 65533, as
  // the last check does, ends exactly at 65535 and is accepted; it comes last because it
  // overwrites out.
  EXPECT_EQ(relabelImage(in, out, 65534, 1, false), 0);
  EXPECT_EQ(relabelImage(background, out, 1, 1, false), 0);
  EXPECT_EQ(relabelImage(in, shortOut, 1, 1, false), 0);
  EXPECT_EQ(values(out), before);
  EXPECT_EQ(relabelImage(in, out, 65533, 1, false), 65535);
}

// Stopped by the user, every kernel returns kernelCancelled, and run in place it leaves the volume
// as it was: stopped before it starts, and stopped while it runs (from another thread, as the
// window's Stop does) on a volume it would take long over, where it ends soon after the stop. Run
// to its end in place, each gives what it gives into another buffer.
TEST(VoxelKernels, AStopLeavesTheVolumeAsItWas)
{
  using Kernel = std::function<int(const Vector<3, int>&, const HostVector<ushort>&, HostVector<ushort>&)>;
  const Vector<3, float> step(1.f, 1.f, 1.f), wide(200.f, 200.f, 200.f);
  // The length is odd, as the kernel requires, and the weights sum to 3597 / 4000, about 0.9, so
  // the three passes do not push the voxels into saturation.
  const HostVector<float> ramp = [] {
    HostVector<float> k(1201);
    for(size_t i = 0; i < k.size(); ++i)
      k[i] = float(i % 7) / 4000.f;
    return k;
  }();
  const Vector<3, int> box(5, 5, 5), ball(20, 20, 20);
  // slow: whether a run on the large volume takes seconds.
  const struct {
    const char* name;
    Kernel run;
    bool slow;
  } kernels[] = {
    {"gaussian", [&](auto& s, auto& a, auto& b) { return gaussianBlurGPU(s, step, wide, a, b); }, true},
    {"sharpen", [&](auto& s, auto& a, auto& b) { return sharpenGPU(s, step, wide, 0.5f, a, b); }, true},
    {"separable", [&](auto& s, auto& a, auto& b) { return applyKernelGPU(s, ramp, ramp, ramp, a, b); }, true},
    {"mean", [&](auto& s, auto& a, auto& b) { return averageGPU(s, box, a, b); }, false},
    {"median", [&](auto& s, auto& a, auto& b) { return medianGPU(s, box, a, b); }, true},
    {"small median", [&](auto& s, auto& a, auto& b) { return medianGPU(s, Vector<3, int>(1, 1, 1), a, b); }, false},
    {"median of medians",
     [&](auto& s, auto& a, auto& b) { return medianOfMediansGPU(s, Vector<3, int>(60, 60, 60), a, b); }, true},
    {"gradient", [&](auto& s, auto& a, auto& b) { return colorGradGPU(s, 2.f, a, b); }, false},
    {"dilate box", [&](auto& s, auto& a, auto& b) { return dilateGPU(s, box, false, a, b); }, false},
    {"dilate round", [&](auto& s, auto& a, auto& b) { return dilateGPU(s, ball, true, a, b); }, true},
    {"erode box", [&](auto& s, auto& a, auto& b) { return erodeGPU(s, box, false, false, a, b); }, false},
    {"erode labels round", [&](auto& s, auto& a, auto& b) { return erodeGPU(s, ball, true, true, a, b); }, true},
    {"edges", [&](auto& s, auto& a, auto& b) { return edgeDetectGPU(s, 100, 30000, 2.f, 7, a, b); }, false},
  };
  // A linear congruential generator with a fixed start: the same volume on every run. The state
  // wraps modulo 2^32, and the upper 16 bits are used because the low bits of such a generator
  // repeat after short periods.
  const auto noise = [](const Vector<3, int>& s) {
    HostVector<ushort> v(size_t(s[0]) * size_t(s[1]) * size_t(s[2]));
    unsigned state = 2024;
    for(ushort& x : v) {
      state = state * 1664525u + 1013904223u;
      x = ushort(state >> 16);
    }
    return v;
  };

  const Vector<3, int> small(24, 20, 16);
  const HostVector<ushort> original = noise(small);
  for(const auto& k : kernels) {
    // The two complete runs come before the stop. In the next round they must return 0 again, so a
    // stop may not last beyond its own round.
    HostVector<ushort> apart(original.size()), inPlace = original;
    EXPECT_EQ(k.run(small, original, apart), 0) << k.name;
    EXPECT_EQ(k.run(small, inPlace, inPlace), 0) << k.name;
    EXPECT_EQ(values(inPlace), values(apart)) << k.name;
    test::CancelAt stop(0);
    progressCancel();
    // A new copy, as inPlace already holds the kernel's result.
    HostVector<ushort> v = original;
    EXPECT_EQ(k.run(small, v, v), kernelCancelled) << k.name;
    EXPECT_EQ(values(v), values(original)) << k.name;
  }

  // 2^22 voxels, enough for the slow kernels to be still at work when the stop arrives after 50
  // ms.
  const Vector<3, int> large(256, 128, 128);
  const HostVector<ushort> big = noise(large);
  test::withThreads(2, [&] {
    for(const auto& k : kernels) {
      // A quick kernel could finish before the stop and rightly return 0.
      if(!k.slow)
        continue;
      test::CancelAt stop(0);
      HostVector<ushort> v = big;
      std::chrono::steady_clock::time_point stopped;
      std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The time is taken before the request, so the limit below covers the whole delay. The
        // main thread reads it only after the join, which orders the two accesses.
        stopped = std::chrono::steady_clock::now();
        progressCancel();
      });
      const int result = k.run(large, v, v);
      // Taken before the join, so waiting for the other thread does not count. A run that ended
      // before the stop would give a negative time and pass the limit, but its result would not be
      // kernelCancelled.
      const auto ended = std::chrono::steady_clock::now();
      user.join();
      EXPECT_EQ(result, kernelCancelled) << k.name;
      EXPECT_LT(ended - stopped, std::chrono::seconds(2)) << k.name;
      EXPECT_TRUE(v == big) << k.name;
    }
  });
}
