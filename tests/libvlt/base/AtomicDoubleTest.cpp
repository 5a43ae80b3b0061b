// Lock-free updates of a shared double from many threads.

#include "base/AtomicDouble.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <limits>

using namespace vlt;

namespace {

TEST(AtomicDouble, ConcurrentUpdatesLoseNothing)
{
  const int n = 200000;
  double sum = 0.5;
  double least = std::numeric_limits<double>::infinity();
#pragma omp parallel for num_threads(8)
  for(int i = 0; i < n; ++i) {
    atomicAdd(sum, 1.0);
    // Descending values make many threads race to lower the minimum.
    atomicMin(least, double(n - i));
  }
  EXPECT_EQ(sum, n + 0.5);
  EXPECT_EQ(least, 1.0);

  EXPECT_EQ(atomicAdd(sum, -0.5), double(n));
  EXPECT_FALSE(atomicMin(least, 2.0));
  EXPECT_FALSE(atomicMin(least, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(atomicMin(least, -3.0));
  EXPECT_EQ(least, -3.0);
}

} // namespace
