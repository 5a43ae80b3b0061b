// The planarity test that guards the hull: sets spanning no volume, rounding included, and thin
// sets that do span one.

#include "algo/DataPlanar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vlt;

namespace {

using P = Vector<3, double>;

// Points of the plane through the origin with the given normal, at world scale.
std::vector<P> onPlane(const P& normal, double scale, double lift = 0)
{
  const P n = normal.normalized();
  const P u = (std::abs(n.x()) < 0.9 ? P(1, 0, 0) : P(0, 1, 0)) ^ n;
  const P v = n ^ u.normalized();
  std::vector<P> points;
  for(int i = 0; i < 6; ++i)
    for(int j = 0; j < 6; ++j)
      points.push_back(P(1e3, -2e3, 5e2) + scale * (0.37 * i * u.normalized() + 0.61 * j * v));
  points.back() += lift * n;
  return points;
}

} // namespace

TEST(DataPlanar, Cases)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<P> points;
    bool planar;
  };
  const Case cases[] = {
    {"empty", {}, true},
    {"three points", {P(0, 0, 0), P(1, 0, 0), P(0, 1, 5)}, true},
    {"one point four times", {P(1, 2, 3), P(1, 2, 3), P(1, 2, 3), P(1, 2, 3)}, true},
    {"a line", {P(0, 0, 0), P(1, 1, 1), P(2, 2, 2), P(-5, -5, -5)}, true},
    {"a tilted plane with rounding", onPlane(P(1, 2, 3), 10), true},
    {"a tilted plane, large", onPlane(P(-3, 1, 0.5), 1e5), true},
    {"a corner off the plane", onPlane(P(1, 2, 3), 10, 1e-3), false},
    {"a tetrahedron", {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)}, false},
    {"a thin slab", {P(0, 0, 0), P(100, 0, 0), P(0, 100, 0), P(100, 100, 1e-4)}, false},
    {"a NaN", {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, nan)}, true},
  };
  for(const Case& c : cases)
    EXPECT_EQ(isDataPlanar(c.points), c.planar) << c.what;
}
