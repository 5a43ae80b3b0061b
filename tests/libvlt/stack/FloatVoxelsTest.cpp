// Floating-point voxels put into 16-bit voxels: whole numbers 0..65535 are kept, other volumes
// run linearly over their finite range (labels without a background from level 1), and the levels
// that then hold more than one value are counted; whole numbers that would share a level take a
// level each, in their order, when they are few enough.

#include "ThreadCount.h"

#include "io/FloatVoxels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace vlt;
using namespace vlt::test;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

}

TEST(FloatVoxels, WholeNumbersAreKeptOthersMappedAndSharedLevelsCounted)
{
  struct Case {
    std::vector<double> values;
    std::vector<ushort> voxels;
    bool mapped;
    std::size_t shared;
    std::string text;
  };
  const Case cases[] = {
    {{0, 1, 2, 8}, {0, 1, 2, 8}, false, 0, "float voxels of whole numbers 0 to 8 kept as they are"},
    {{70, 65535, 3}, {70, 65535, 3}, false, 0, "float voxels of whole numbers 3 to 65535 kept as they are"},
    {{5, 5}, {5, 5}, false, 0, "float voxels of whole numbers 5 to 5 kept as they are"},
    // Values not finite keep levels of their own: kept numbers leave them where no number sits;
    // NaN and -inf together, or beside a 0, map the numbers above them, and +inf beside 65535
    // below it.
    {{notANumber, 3, inf}, {0, 3, 65535}, false, 0,
     "float voxels of whole numbers 3 to 3 kept as they are (2 not finite)"},
    {{notANumber, 3, inf, -inf}, {0, 2, 65535, 1}, true, 0,
     "float voxels 3 to 3 mapped onto 2 to 65534 (3 not finite)"},
    {{0, notANumber, 8}, {1, 0, 65535}, true, 0, "float voxels 0 to 8 mapped onto 1 to 65535 (1 not finite)"},
    {{65535, inf, -inf, 1}, {65534, 65535, 0, 1}, true, 0,
     "float voxels 1 to 65535 mapped onto 1 to 65534 (2 not finite)"},
    {{-1, 3, inf}, {0, 65534, 65535}, true, 0, "float voxels -1 to 3 mapped onto 0 to 65534 (1 not finite)"},
    // One past the voxels' range, below 0 or a fraction: the range is mapped.
    {{0, 65536}, {0, 65535}, true, 0, "float voxels 0 to 65536 mapped onto 0 to 65535"},
    {{-1, 3}, {0, 65535}, true, 0, "float voxels -1 to 3 mapped onto 0 to 65535"},
    {{0.1, 1.234567, 0.1}, {0, 65535, 0}, true, 0, "float voxels 0.1 to 1.234567 mapped onto 0 to 65535"},
    {{2.5, 2.5}, {0, 0}, true, 0, "float voxels 2.5 to 2.5 mapped onto 0 to 65535"},
    // Labels beyond 65535 without a background: the lowest stays apart from 0, which NaN takes.
    {{1, 3, 131073, notANumber}, {1, 2, 65535, 0}, true, 0,
     "float voxels 1 to 131073 mapped onto 1 to 65535 (1 not finite)"},
    {{2, 65538.5}, {0, 65535}, true, 0, "float voxels 2 to 65538.5 mapped onto 0 to 65535"},
    // Whole numbers the scale would put on one level, few enough for a level each: 0 stays apart
    // from 1, in their order.
    {{131073, 0, 2, 1, 0}, {3, 0, 2, 1, 0}, true, 0,
     "float voxels of whole numbers 0 to 131073 mapped onto 0 to 3, a level for each of the 4 values"},
    {{1, 200000, 0, notANumber}, {2, 3, 1, 0}, true, 0,
     "float voxels of whole numbers 0 to 200000 mapped onto 1 to 3, a level for each of the 3 values (1 not finite)"},
    {{2, 3, 1048576, 2}, {1, 2, 3, 1}, true, 0,
     "float voxels of whole numbers 2 to 1048576 mapped onto 1 to 3, a level for each of the 3 values"},
    // 0 and 1e-9 land on level 0, 0.5 twice is one value, and so are 0 and -0.
    {{0, 1e-9, 0.5, 0.5, 1, notANumber}, {1, 1, 32768, 32768, 65535, 0}, true, 1,
     "float voxels 0 to 1 mapped onto 1 to 65535 (1 level that holds more than one value, 1 not finite)"},
    {{-0.0, 0, 1.5}, {0, 0, 65535}, true, 0, "float voxels 0 to 1.5 mapped onto 0 to 65535"},
    {{0, 1e-9, 2e-9, 1.5, 1.5 + 1e-9}, {0, 0, 0, 65535, 65535}, true, 2,
     "float voxels 0 to 1.5 mapped onto 0 to 65535 (2 levels that hold more than one value)"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ushort> voxels(c.values.size());
    const FloatMapping m = mapFloatVoxels(c.values.data(), c.values.size(), voxels.data());
    EXPECT_EQ(voxels, c.voxels);
    EXPECT_EQ(m.mapped, c.mapped);
    EXPECT_EQ(m.wholeNumbers, !c.mapped);
    EXPECT_EQ(m.sharedLevels, c.shared);
    EXPECT_EQ(m.text().toStdString(), c.text);
    // The scale the thresholds use is the one the voxels were made with; a file of the levels'
    // values holds each value not finite as it was.
    for(std::size_t i = 0; i < c.values.size(); ++i)
      if(std::isfinite(c.values[i])) {
        EXPECT_EQ(std::lround(m.voxelPosition(c.values[i])), c.voxels[i]) << c.values[i];
        EXPECT_NEAR(m.value(c.voxels[i]), c.values[i], (m.high - m.low) / 65535.0) << c.values[i];
        EXPECT_FALSE(m.nonFiniteLevel(c.voxels[i])) << c.values[i];
      } else if(std::isnan(c.values[i]))
        EXPECT_TRUE(std::isnan(m.fileValue(c.voxels[i])));
      else
        EXPECT_EQ(m.fileValue(c.voxels[i]), c.values[i]);
    EXPECT_TRUE(m.keepsNonFinite());
    // Floats take the same way, but for the values a float cannot tell apart.
    if(c.shared > 1)
      continue;
    const std::vector<float> singles(c.values.begin(), c.values.end());
    std::vector<ushort> fromSingles(singles.size());
    EXPECT_EQ(mapFloatVoxels(singles.data(), singles.size(), fromSingles.data()).text().toStdString(), c.text);
    EXPECT_EQ(fromSingles, c.voxels);
  }
}

// On a volume of NaN and infinities, kept, mapped linearly or ranked, the levels that pass a
// threshold hold exactly the values that pass it in numpy (v > t, v >= t): NaN and -inf never,
// +inf always, below, at, between and beyond the finite values.
TEST(FloatVoxels, ValuesNotFinitePassThresholdsAsInNumpy)
{
  const std::vector<double> volumes[] = {
    {notANumber, 1, 3, notANumber, 5},
    {notANumber, 3, inf, 0, 8},
    {-inf, 0.5, notANumber, inf, -2.25, 7},
    {notANumber, 0, 2, 1048576, inf, -inf, 2},
    {inf, 1, 131073, notANumber, 3},
  };
  for(const std::vector<double>& values : volumes) {
    std::vector<ushort> voxels(values.size());
    const FloatMapping m = mapFloatVoxels(values.data(), values.size(), voxels.data());
    SCOPED_TRACE(m.text().toStdString());
    std::vector<double> thresholds = {m.low - 1, m.high + 1};
    for(const double v : values)
      if(std::isfinite(v))
        thresholds.insert(thresholds.end(), {v - 0.25, v, v + 0.25});
    for(const double t : thresholds) {
      std::size_t above = 0, reached = 0, levelsAbove = 0, levelsReached = 0;
      for(std::size_t i = 0; i < values.size(); ++i) {
        above += values[i] > t;
        reached += values[i] >= t;
        levelsAbove += int(voxels[i]) > m.exceedsLevel(t);
        levelsReached += int(voxels[i]) >= m.reachesLevel(t);
      }
      EXPECT_EQ(levelsAbove, above) << t;
      EXPECT_EQ(levelsReached, reached) << t;
    }
  }
}

// A volume large enough to be split among threads: the even steps first, then the odd ones, then
// all again, so that the two values of a level are mostly met by different threads and each value
// by several. The count is that of the levels holding more than one value, on any thread count.
TEST(FloatVoxels, SharedLevelsAreCountedAcrossThreads)
{
  const unsigned steps = 100000;
  std::vector<float> values;
  for(unsigned from : {0u, 1u})
    for(unsigned k = from; k < steps; k += 2)
      values.push_back(0.25f * float(k));
  for(unsigned k = 0; k < steps; ++k)
    values.push_back(0.25f * float(k));
  std::map<long, int> perLevel;
  for(unsigned k = 0; k < steps; ++k)
    ++perLevel[std::lround(double(k) * 65535.0 / double(steps - 1))];
  std::size_t shared = 0;
  for(const auto& level : perLevel)
    shared += level.second > 1;
  ASSERT_GT(shared, 0u);
  ASSERT_LT(shared, perLevel.size());
  for(int threads : {1, 0}) {
    SCOPED_TRACE(threads);
    withThreads(threads, [&] {
      std::vector<ushort> voxels(values.size());
      EXPECT_EQ(mapFloatVoxels(values.data(), values.size(), voxels.data()).sharedLevels, shared);
    });
  }
}

// Every level is the one the value's place on the scale rounds to in long double, ties away from
// 0, whatever way the mapping takes: values at and beside rounding ties, across spans from
// narrow to the whole range of doubles.
TEST(FloatVoxels, LevelsAreTheRoundedPlacesOnTheScale)
{
  const double most = std::numeric_limits<double>::max();
  const struct {
    double low, high;
  } spans[] = {{0, 1}, {-3, 2}, {0, 131070}, {1, 131073}, {1e-5, 1e-5 + 1e-9}, {-most, most}, {0, 1e-300}};
  for(const auto& span : spans) {
    SCOPED_TRACE(span.high);
    std::vector<double> values{span.low, span.high};
    const long double width = (long double)span.high - span.low;
    unsigned noise = 12345;
    for(unsigned k = 0; k < 65535; ++k) {
      // The tie after level k, and the doubles on either side of it.
      const double tie = double(span.low + (k + 0.5L) * width / 65535.0L);
      values.insert(values.end(), {std::nextafter(tie, -most), tie, std::nextafter(tie, most)});
      noise = noise * 1664525u + 1013904223u;
      values.push_back(double(span.low + width * (noise / 4294967296.0L)));
    }
    std::vector<ushort> voxels(values.size());
    const FloatMapping m = mapFloatVoxels(values.data(), values.size(), voxels.data());
    ASSERT_TRUE(m.mapped);
    const long double scale = (65535.0L - m.lowLevel) / width;
    for(std::size_t i = 0; i < values.size(); ++i) {
      const long double place = m.lowLevel + ((long double)values[i] - span.low) * scale;
      ASSERT_EQ(voxels[i], std::min(65535L, std::max(0L, std::lround(place)))) << i << ": " << values[i];
    }
  }
}
