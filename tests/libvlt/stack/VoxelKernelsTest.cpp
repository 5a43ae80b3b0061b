// The voxel kernels on small volumes whose results are known by hand.

#include "algo/VoxelKernels.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace vlt;

namespace {

HostVector<ushort> volume(std::vector<ushort> values)
{
  HostVector<ushort> v;
  v.assign(values.begin(), values.end());
  return v;
}

std::vector<ushort> values(const HostVector<ushort>& v) { return std::vector<ushort>(v.begin(), v.end()); }

}

// A 3 x 2 x 1 volume (rows 1 2 3 and 4 5 6) onto other canvases; the odd voxel of a centred
// resize is added or removed at the high end.
TEST(Resize, PadAndCropAroundCentreOrCorner)
{
  const HostVector<ushort> in = volume({1, 2, 3, 4, 5, 6});
  const Vector<3, int> old(3, 2, 1);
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
  EXPECT_THROW(resize(in, Vector<3, int>(3, 3, 1), Vector<3, int>(3, 2, 1), true), std::invalid_argument);
  EXPECT_THROW(resize(in, Vector<3, int>(3, 2, 1), Vector<3, int>(1 << 30, 1 << 30, 1 << 30), true),
               std::invalid_argument);
}

TEST(ClipStackKernel, RefusesBuffersThatDoNotFit)
{
  const HostVector<ushort> in = volume({1, 2, 3, 4});
  HostVector<ushort> out(4);
  const Vector<3, unsigned> use(1u, 0u, 0u);
  const Vector<3, float> step(1.f, 1.f, 1.f), origin(0.f, 0.f, 0.f);
  // Keep x in [0, 1]: x >= 0 and 1 - x >= 0.
  ClipPlanes planes(6);
  planes[0] = Vector<4, float>(1.f, 0.f, 0.f, 0.f);
  planes[1] = Vector<4, float>(-1.f, 0.f, 0.f, 1.f);
  EXPECT_EQ(clipStackGPU(Vector<3, int>(2, 2, 1), step, origin, use, planes, in, out), 0);
  EXPECT_EQ(values(out), (std::vector<ushort>{1, 0, 3, 0}));

  HostVector<ushort> shortOut(3);
  EXPECT_NE(clipStackGPU(Vector<3, int>(2, 2, 1), step, origin, use, planes, in, shortOut), 0);
  EXPECT_NE(clipStackGPU(Vector<3, int>(2, 2, 2), step, origin, use, planes, in, out), 0);
  EXPECT_NE(clipStackGPU(Vector<3, int>(2, -2, 1), step, origin, use, planes, in, out), 0);
  ClipPlanes few(4);
  EXPECT_NE(clipStackGPU(Vector<3, int>(2, 2, 1), step, origin, use, few, in, out), 0);
  EXPECT_EQ(values(out), (std::vector<ushort>{1, 0, 3, 0}));
}
