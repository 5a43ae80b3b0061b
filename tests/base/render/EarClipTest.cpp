// Ear clipping and the rotation into the xy plane used to triangulate faces.

#include "algo/EarClipPolygon.h"
#include "algo/RotatePointsIntoXY.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>

using namespace vlt;

namespace {

using P2 = Vector<2, double>;
using Tri = Vector<3, unsigned>;

double shoelace(const std::vector<P2>& p)
{
  double a = 0;
  for(std::size_t i = 0; i < p.size(); ++i)
    a += p[i][0] * p[(i + 1) % p.size()][1] - p[(i + 1) % p.size()][0] * p[i][1];
  return a / 2;
}

double triArea(const std::vector<P2>& p, const Tri& t)
{
  const P2 &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
  return ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
}

// A star-shaped polygon around the origin: angles jittered around even steps (so every gap
// stays below a half turn), random radii; simple and mostly concave.
std::vector<P2> randomStar(std::mt19937& rng, int n)
{
  std::uniform_real_distribution<double> jitter(0.0, 0.4), rad(0.2, 1.0);
  std::vector<P2> p;
  for(int i = 0; i < n; ++i) {
    const double a = (i + jitter(rng)) * 2 * M_PI / n;
    const double r = rad(rng);
    p.push_back(P2(r * std::cos(a), r * std::sin(a)));
  }
  return p;
}

// A comb: teeth along x, deeply concave.
std::vector<P2> comb(int teeth)
{
  std::vector<P2> p;
  p.push_back(P2(0, 0));
  p.push_back(P2(2.0 * teeth, 0));
  for(int t = teeth - 1; t >= 0; --t) {
    p.push_back(P2(2.0 * t + 1.5, 3));
    p.push_back(P2(2.0 * t + 1.0, 0.5));
    p.push_back(P2(2.0 * t + 0.5, 3));
    if(t > 0)
      p.push_back(P2(2.0 * t, 0.5));
  }
  return p;
}

// n - 2 triangles with the polygon's winding, their areas summing to the polygon's, and every
// polygon edge used once while every diagonal is used once each way: together, a tiling.
void expectTriangulation(const std::vector<P2>& p, const std::vector<Tri>& tris)
{
  const std::size_t n = p.size();
  ASSERT_EQ(tris.size(), n - 2);
  const double area = shoelace(p);
  double sum = 0;
  std::map<std::pair<unsigned, unsigned>, int> edges;
  for(const Tri& t : tris) {
    for(int k = 0; k < 3; ++k) {
      ASSERT_LT(t[k], n);
      edges[std::make_pair(t[k], t[(k + 1) % 3])]++;
    }
    const double a = triArea(p, t);
    EXPECT_GE(a * (area > 0 ? 1 : -1), -1e-12) << "a triangle is flipped";
    sum += a;
  }
  EXPECT_NEAR(sum, area, 1e-9 * std::fabs(area));
  for(unsigned i = 0; i < n; ++i) {
    const unsigned j = unsigned((i + 1) % n);
    EXPECT_EQ(edges[std::make_pair(i, j)], 1) << "polygon edge " << i << "-" << j;
    EXPECT_EQ(edges.count(std::make_pair(j, i)), 0u);
  }
  for(const auto& e : edges) {
    const bool border = (e.first.first + 1) % n == e.first.second;
    if(!border) {
      EXPECT_EQ(edges[std::make_pair(e.first.second, e.first.first)], 1) << "diagonal " << e.first.first << "-" << e.first.second;
    }
  }
}

} // namespace

TEST(EarClip, RandomConcavePolygonsGiveTilings)
{
  std::mt19937 rng(20241);
  for(int trial = 0; trial < 300; ++trial) {
    const int n = 3 + trial % 40;
    std::vector<P2> p = randomStar(rng, n);
    if(trial % 2)
      std::reverse(p.begin(), p.end());
    std::vector<Tri> tris;
    ASSERT_TRUE(EarClipPolygon(p, tris, -1.0)) << "trial " << trial;
    expectTriangulation(p, tris);
  }
}

TEST(EarClip, ShapesAndDegenerateInput)
{
  std::vector<Tri> tris;
  // Deep concavities.
  const std::vector<P2> c = comb(6);
  ASSERT_TRUE(EarClipPolygon(c, tris));
  expectTriangulation(c, tris);

  // Collinear points along the sides still give n - 2 triangles (zero-area ears included).
  const std::vector<P2> sq = {P2(0, 0), P2(1, 0), P2(2, 0), P2(2, 1), P2(2, 2), P2(1, 2), P2(0, 2), P2(0, 1)};
  ASSERT_TRUE(EarClipPolygon(sq, tris));
  expectTriangulation(sq, tris);
  // Repeated points too.
  const std::vector<P2> twice = {P2(0, 0), P2(1, 0), P2(1, 0), P2(1, 1), P2(0, 1)};
  ASSERT_TRUE(EarClipPolygon(twice, tris));
  EXPECT_EQ(tris.size(), 3u);

  // Nothing to triangulate: too few points, no area, a non-finite point.
  EXPECT_FALSE(EarClipPolygon({P2(0, 0), P2(1, 0)}, tris));
  EXPECT_TRUE(tris.empty());
  EXPECT_FALSE(EarClipPolygon({P2(0, 0), P2(1, 1), P2(2, 2), P2(3, 3)}, tris));
  EXPECT_FALSE(EarClipPolygon({P2(0, 0), P2(1, 0), P2(NAN, 1)}, tris));
  EXPECT_TRUE(tris.empty());
}

TEST(EarClip, RotationIntoXYKeepsShapeAndTurn)
{
  using P3 = Vector<3, double>;
  std::mt19937 rng(7);
  std::normal_distribution<double> g;
  for(int trial = 0; trial < 50; ++trial) {
    const P3 n = P3(g(rng), g(rng), g(rng)).normalized();
    // A planar, counter-clockwise polygon around n.
    P3 u = (std::fabs(n[0]) < 0.9 ? P3(1, 0, 0) : P3(0, 1, 0));
    u = (u - n * (u * n)).normalized();
    const P3 v = n ^ u;
    const P3 origin(g(rng), g(rng), g(rng));
    std::vector<P3> pts;
    const std::vector<P2> flat = {P2(0, 0), P2(2, 0), P2(2, 1), P2(1, 0.4), P2(0, 1)};
    for(const P2& q : flat)
      pts.push_back(origin + u * q[0] + v * q[1]);
    std::vector<P3> rotated = pts;
    Matrix<3, 3, double> rot;
    // A zero normal is replaced by the polygon's own.
    ASSERT_TRUE(rotatePointsIntoXY(trial % 5 == 0 ? P3() : n, rotated, rot));
    std::vector<P2> xy;
    for(std::size_t i = 0; i < rotated.size(); ++i) {
      EXPECT_NEAR(rotated[i][2], rotated[0][2], 1e-12);
      EXPECT_NEAR((rotated[i] - rotated[0]).norm(), (pts[i] - pts[0]).norm(), 1e-12);
      xy.push_back(P2(rotated[i][0], rotated[i][1]));
    }
    EXPECT_NEAR(shoelace(xy), shoelace(flat), 1e-12);
  }
  std::vector<P3> line = {P3(0, 0, 0), P3(1, 1, 1)};
  Matrix<3, 3, double> rot;
  EXPECT_FALSE(rotatePointsIntoXY(P3(), line, rot));
  EXPECT_EQ(line[1], P3(1, 1, 1));
}
