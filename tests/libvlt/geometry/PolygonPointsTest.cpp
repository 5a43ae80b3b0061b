// Normals and orders of planar point sets given without an order, as the Voronoi faces come.

#include "algo/PolygonPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace vlt;

namespace {

using P = Vector<3, double>;

// n corners of a regular polygon about c in the plane across `normal`, shuffled.
std::vector<P> shuffledPolygon(int n, const P& c, const P& normal, double r, unsigned seed)
{
  const P w = normal.normalized();
  P u = w ^ (std::fabs(w.x()) < 0.9 ? P(1, 0, 0) : P(0, 1, 0));
  u = u.normalized();
  const P v = w ^ u;
  std::vector<P> points;
  for(int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    points.push_back(c + r * std::cos(a) * u + r * std::sin(a) * v);
  }
  std::shuffle(points.begin(), points.end(), std::mt19937(seed));
  return points;
}

// Twice the signed area vector of the polygon in the given order (Newell, about the first point so
// that far-off polygons keep their digits).
P areaVector(const std::vector<P>& points, const std::vector<int>& order)
{
  P s(0, 0, 0);
  const P o = points[std::size_t(order[0])];
  for(std::size_t i = 0; i < order.size(); ++i)
    s += (points[std::size_t(order[i])] - o) ^ (points[std::size_t(order[(i + 1) % order.size()])] - o);
  return s;
}

} // namespace

TEST(PolygonPoints, ShuffledConvexPolygonsComeOutClockwiseAboutTheNormal)
{
  struct Case {
    int n;
    P centre, normal;
    double radius;
  };
  const Case cases[] = {
    {3, P(0, 0, 0), P(0, 0, 1), 1},
    {5, P(100, -20, 3), P(1, 2, -3), 7.5},
    {12, P(1e4, 1e4, -1e4), P(-1, 0, 1e-3), 1e-2},
    {40, P(0, 50, 0), P(0, 1, 0), 200},
  };
  for(const Case& c : cases) {
    const std::vector<P> points = shuffledPolygon(c.n, c.centre, c.normal, c.radius, unsigned(c.n));
    const P n = getPolygonNrml(points);
    EXPECT_NEAR(norm(n), 1, 1e-12) << c.n;
    EXPECT_NEAR(std::fabs(n * c.normal.normalized()), 1, 1e-9) << c.n;
    for(const P& towards : {c.normal, -c.normal}) {
      std::vector<int> order;
      sortPolygonPoints(points, towards, order);
      ASSERT_EQ(order.size(), points.size());
      std::vector<int> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for(int i = 0; i < c.n; ++i)
        EXPECT_EQ(sorted[std::size_t(i)], i);
      // A simple polygon in this order: its area is the regular polygon's, on the side away from
      // the normal given.
      const P area = areaVector(points, order) / 2.0;
      const double expected = c.n * c.radius * c.radius * std::sin(2 * M_PI / c.n) / 2;
      EXPECT_NEAR(area * towards.normalized(), -expected, 1e-9 * expected + 1e-12) << c.n;
    }
  }
}

TEST(PolygonPoints, DegenerateSetsGiveNoNormalAndNoOrder)
{
  const std::vector<std::vector<P>> sets = {
    {},
    {P(1, 2, 3), P(4, 5, 6)},
    {P(0, 0, 0), P(1, 1, 1), P(2, 2, 2), P(-3, -3, -3)},
    {P(5, 5, 5), P(5, 5, 5), P(5, 5, 5)},
  };
  for(const auto& points : sets) {
    EXPECT_EQ(getPolygonNrml(points), P(0, 0, 0)) << points.size();
    std::vector<int> order = {7};
    sortPolygonPoints(points, getPolygonNrml(points), order);
    EXPECT_TRUE(order.empty());
  }
}
