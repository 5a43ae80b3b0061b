// Floating-point voxels put into 16-bit voxels: whole numbers 0..65535 are kept, other volumes
// run linearly over their finite range, and the values that then share a level are counted.

#include "ThreadCount.h"

#include "io/FloatVoxels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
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
    {{notANumber, 3, inf, -inf}, {0, 3, 65535, 0}, false, 0,
     "float voxels of whole numbers 3 to 3 kept as they are (3 not finite)"},
    // One past the voxels' range, below 0 or a fraction: the range is mapped.
    {{0, 65536}, {0, 65535}, true, 0, "float voxels 0 to 65536 mapped onto 0 to 65535"},
    {{-1, 3}, {0, 65535}, true, 0, "float voxels -1 to 3 mapped onto 0 to 65535"},
    {{0.1, 1.234567, 0.1}, {0, 65535, 0}, true, 0, "float voxels 0.1 to 1.234567 mapped onto 0 to 65535"},
    {{2.5, 2.5}, {0, 0}, true, 0, "float voxels 2.5 to 2.5 mapped onto 0 to 65535"},
    // 0 and 1e-9 land on level 0, 0.5 twice is one value.
    {{0, 1e-9, 0.5, 0.5, 1, notANumber}, {0, 0, 32768, 32768, 65535, 0}, true, 2,
     "float voxels 0 to 1 mapped onto 0 to 65535 (2 distinct values share a level with another, 1 not finite)"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ushort> voxels(c.values.size());
    const FloatMapping m = mapFloatVoxels(c.values.data(), c.values.size(), voxels.data());
    EXPECT_EQ(voxels, c.voxels);
    EXPECT_EQ(m.mapped, c.mapped);
    EXPECT_EQ(m.wholeNumbers, !c.mapped);
    EXPECT_EQ(m.sharedValues, c.shared);
    EXPECT_EQ(m.text().toStdString(), c.text);
    // Floats take the same way.
    const std::vector<float> singles(c.values.begin(), c.values.end());
    std::vector<ushort> fromSingles(singles.size());
    EXPECT_EQ(mapFloatVoxels(singles.data(), singles.size(), fromSingles.data()).text().toStdString(), c.text);
    EXPECT_EQ(fromSingles, c.voxels);
  }
}

// A volume large enough to be split among threads: each value twice, far apart, so that threads
// see the same values. The count is that of the values met level by level, on any thread count.
TEST(FloatVoxels, SharedValuesAreCountedAcrossThreads)
{
  const unsigned distinct = 140000;
  std::vector<float> values(2 * distinct);
  for(std::size_t i = 0; i < values.size(); ++i)
    values[i] = 0.25f * float(i % distinct);
  std::map<long, std::set<float>> byLevel;
  for(unsigned k = 0; k < distinct; ++k)
    byLevel[std::lround(double(k) * 65535.0 / double(distinct - 1))].insert(0.25f * float(k));
  std::size_t shared = 0;
  for(const auto& level : byLevel)
    shared += level.second.size() > 1 ? level.second.size() : 0;
  ASSERT_GT(shared, 0u);
  for(int threads : {1, 0}) {
    SCOPED_TRACE(threads);
    withThreads(threads, [&] {
      std::vector<ushort> voxels(values.size());
      EXPECT_EQ(mapFloatVoxels(values.data(), values.size(), voxels.data()).sharedValues, shared);
    });
  }
}
