// The nearest point of a uniform grid, against a look at every point: ties go to the lowest index,
// points can be left out, and none farther than the reach is taken.

#include "algo/PointGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace vlt;

namespace {

using P3 = Vector<3, double>;

template <typename Allowed>
std::size_t bruteNearest(const std::vector<P3>& points, const P3& q, const Allowed& allowed, double reach)
{
  std::size_t best = PointGrid::None;
  double bestDistance = std::numeric_limits<double>::max();
  for(std::size_t i = 0; i < points.size(); ++i) {
    const double d = normsq(points[i] - q);
    if(allowed(i) && d <= reach * reach && d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

} // namespace

TEST(PointGrid, NearestIsTheOneALookAtEveryPointFinds)
{
  struct Case {
    const char* name;
    std::vector<P3> points;
  };
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  std::vector<P3> cloud, flat, lattice;
  for(int i = 0; i < 2000; ++i) {
    cloud.emplace_back(u(gen), u(gen), u(gen));
    flat.emplace_back(u(gen), 0.1 * u(gen), 0.0);
  }
  // Whole-number points repeated, so that many queries meet ties.
  for(int x = 0; x < 12; ++x)
    for(int y = 0; y < 12; ++y)
      lattice.emplace_back(x, y, 0.0);
  lattice.insert(lattice.end(), lattice.begin(), lattice.end());
  const Case cases[] = {{"cloud", cloud}, {"flat sheet", flat}, {"lattice with repeats", lattice}};
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PointGrid grid(c.points);
    auto even = [](std::size_t i) { return i % 2 == 0; };
    auto all = [](std::size_t) { return true; };
    for(int k = 0; k < 300; ++k) {
      const P3 q = k % 3 == 0 ? P3(std::round(u(gen)) + 3, std::round(u(gen)) + 3, 0.0) : P3(u(gen), u(gen), u(gen));
      ASSERT_EQ(grid.nearest(q), bruteNearest(c.points, q, all, std::numeric_limits<double>::infinity()));
      ASSERT_EQ(grid.nearest(q, even, 1.5), bruteNearest(c.points, q, even, 1.5));
      ASSERT_EQ(grid.nearest(q, all, 0.25), bruteNearest(c.points, q, all, 0.25));
    }
  }
  EXPECT_EQ(PointGrid({}).nearest(P3(1, 2, 3)), PointGrid::None);
}

// Points with a coordinate that is NaN or infinite have no cell: every query answers as if they
// were not there, a query at such a position answers none, and the grid counts them.
TEST(PointGrid, NonFinitePointsAndQueriesFindNothing)
{
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<P3> bad = {P3(nan, 0, 0), P3(0, inf, 0), P3(0, 0, -inf), P3(nan, nan, nan), P3(inf, -inf, inf)};
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  std::vector<P3> points;
  for(int i = 0; i < 500; ++i) {
    points.push_back(i % 50 == 0 ? bad[std::size_t(i / 50) % bad.size()] : P3(u(gen), u(gen), u(gen)));
  }
  const PointGrid grid(points);
  EXPECT_EQ(grid.leftOut(), 10u);
  auto all = [](std::size_t) { return true; };
  auto finite = [&](std::size_t i) { return PointGrid::finite(points[i]); };
  for(int k = 0; k < 300; ++k) {
    const P3 q(2 * u(gen), 2 * u(gen), 2 * u(gen));
    ASSERT_EQ(grid.nearest(q), bruteNearest(points, q, finite, inf));
    ASSERT_EQ(grid.nearest(q, all, 1.0), bruteNearest(points, q, finite, 1.0));
  }
  for(const P3& q : bad) {
    EXPECT_EQ(grid.nearest(q), PointGrid::None);
    EXPECT_EQ(grid.nearest(q, all, inf), PointGrid::None);
  }

  // Nothing but such points, and finite points whose box is too wide for a double.
  const PointGrid none(bad);
  EXPECT_EQ(none.leftOut(), bad.size());
  EXPECT_EQ(none.nearest(P3(1, 2, 3)), PointGrid::None);
  const std::vector<P3> wide = {P3(-1e308, 0, 0), P3(1e308, 0, 0), P3(1, 2, 3)};
  const PointGrid far(wide);
  EXPECT_EQ(far.leftOut(), 0u);
  EXPECT_EQ(far.nearest(P3(0, 0, 0)), 2u);
  EXPECT_EQ(far.nearest(P3(1e308, 1, 0)), 1u);
}
