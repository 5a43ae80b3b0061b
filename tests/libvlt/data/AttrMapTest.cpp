/*
 * Checks the attribute map on its own: what reading and inserting access return, insertion from
 * many threads at once, and the order of iteration. The bounds calculation over a map's values is
 * checked with its messages, NaN and infinities included. The last test covers the index record
 * stored per cell, whose selected flag several threads may try to set at the same moment.
 */
#include "DataTestUtil.h"

#include "base/Environment.h"
#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "data/CalcBounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace vlt;

// Access through a const reference returns the default and leaves the map as it is; access through
// a non-const one inserts. Code that only looks up values must use the const form, or the map
// grows.
TEST(AttrMap, InsertingAccessUsesTheTypesZeroAndReadingAccessTheDefault)
{
  AttrMap<int, double> map(2.5);
  const AttrMap<int, double>& view = map;

  EXPECT_EQ(view[7], 2.5);
  EXPECT_EQ(map.size(), 0u) << "reading access must not insert";

  EXPECT_EQ(map[7], 0.0) << "a new entry holds the type's zero, not the map's default";
  EXPECT_EQ(map.size(), 1u);
  map[8] = 2.5;
  EXPECT_EQ(map.size(), 2u) << "an entry equal to the default is an ordinary entry";

  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.defaultVal(), 2.5) << "clearing keeps the default";
}

TEST(AttrMap, ConcurrentInsertionFromManyThreads)
{
  // The thread count is global, so it is put back before the assertions, the first of which can
  // leave the test early.
  const int saved = vltOmpNumThreads;
  vltSetOmpNumThreads(8);
  AttrMap<CCIndex, int> map;
  const long n = 200000;
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static, 64)
  // Both keys of a round lie in 10 to n + 9, so the size must end at exactly n. For i = 100 the
  // second is 10 + 791900 % 200000 = 191910, which usually belongs to another thread's block.
  // Whichever thread comes first, the second access must find the same entry and not reset its
  // value.
  for(long i = 0; i < n; ++i) {
    map[CCIndex(10 + i)] = int(i);
    // Every thread also touches keys the others insert.
    (void)map[CCIndex(10 + (i * 7919) % n)];
  }
  vltSetOmpNumThreads(saved);

  ASSERT_EQ(map.size(), std::size_t(n));
  long wrong = 0;
  for(long i = 0; i < n; ++i)
    wrong += map.find(CCIndex(10 + i))->second != int(i);
  EXPECT_EQ(wrong, 0);
}

// Label votes and border merges settle ties by the map's order: ascending by the key's bits read
// from the lowest up, whatever the order of insertion.
TEST(AttrMap, IntKeysIterateByTheirBitsReadFromTheLowestUp)
{
  struct Case {
    std::vector<int> inserted, order;
  };
  // From the lowest bit up, 6 reads 0,1,1, 5 reads 1,0,1 and 3 reads 1,1,0, hence the order 6, 5,
  // 3. All bits of -1 are set, so it comes after 1.
  const Case cases[] = {
    {{3, 5, 6}, {6, 5, 3}},
    {{9, 4, 0}, {0, 4, 9}},
    {{1, 4}, {4, 1}},
    {{6, 2}, {2, 6}},
    {{-1, 1, 0}, {0, 1, -1}},
  };
  for(const Case& c : cases) {
    AttrMap<int, int> map;
    for(int key : c.inserted)
      map[key] = 1;
    std::vector<int> order;
    for(const auto& e : map)
      order.push_back(e.first);
    EXPECT_EQ(order, c.order);
  }
}

TEST(AttrMap, CalcBoundsTable)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double big = std::numeric_limits<double>::max();
  struct Case {
    std::vector<double> values;
    double min, max;
    const char* message;
  };
  // NaN values are skipped, so a map of nothing else ends like an empty one, with bounds 0, 0 and
  // a message. Infinities are cut to the largest finite double: a lone inf gives that value for
  // both bounds.
  const Case cases[] = {
    {{}, 0, 0, "calcBounds Bounds min cannot be greater than max, clearing\n"},
    {{nan, nan}, 0, 0, "calcBounds Bounds min cannot be greater than max, clearing\n"},
    {{1, nan, 3}, 1, 3, ""},
    {{-inf, 2}, -big, 2, "calcBounds Bounds smaller than min double\n"},
    {{inf}, big, big, "calcBounds Bounds greater than max double\n"},
    {{-4.5}, -4.5, -4.5, ""},
  };
  for(const Case& c : cases) {
    AttrMap<int, double> map(100.0);  // the default takes no part
    for(std::size_t i = 0; i < c.values.size(); ++i)
      map[int(i)] = c.values[i];
    Vector<2, double> bounds;
    const auto o = testutil::captureOutput([&] { bounds = calcBounds(map); });
    EXPECT_EQ(bounds[0], c.min) << c.values.size();
    EXPECT_EQ(bounds[1], c.max) << c.values.size();
    EXPECT_EQ(o.err, c.message);
  }
}

TEST(IndexRecord, ZeroWhenNewAndSelectedOnceUnderThreads)
{
  const CCIndexData fresh{};
  unsigned char raw[sizeof(CCIndexData)];
  std::memcpy(raw, &fresh, sizeof raw);
  // Counts the zero bytes of the record; the count must equal its size, so no field may start at
  // another value.
  EXPECT_EQ(std::count(raw, raw + sizeof raw, 0), long(sizeof raw));

  AttrMap<CCIndex, CCIndexData> index;
  // The entry is inserted before the threads start, so they share one record and do not touch the
  // map.
  CCIndexData& record = index[CCIndex(9)];
  int changed = 0;
#pragma omp parallel for num_threads(8) reduction(+ : changed)
  // The call returns true only when it changes the flag. Of 8000 attempts to set it, one may
  // report a change, so the sum is 1.
  for(int i = 0; i < 8000; ++i)
    changed += testAndSetSelected(record, true);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(record.selected);
  EXPECT_TRUE(testAndSetSelected(record, false));
  EXPECT_FALSE(testAndSetSelected(record, false));
}
