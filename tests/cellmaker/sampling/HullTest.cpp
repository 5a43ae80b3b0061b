// The exact point-in-polygon test against rational arithmetic, and the convex hull against scipy.

#include "CellMakerTestUtil.h"

#include "CGALUtils.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <utility>

using namespace vlt;
using namespace vlt::test;

namespace {

// Builds the corners at z = 0 from x, y pairs. The order given is kept and the last corner joins
// the first, so the direction of the outline is up to the caller.
std::vector<P3> polygon(std::initializer_list<std::pair<double, double>> xy)
{
  std::vector<P3> p;
  for(const auto& q : xy)
    p.emplace_back(q.first, q.second, 0);
  return p;
}

} // namespace

TEST(CellMakerPolygon, CaseTable)
{
  const std::vector<P3> square = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  const std::vector<P3> clockwise = polygon({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  const std::vector<P3> diamond = polygon({{1, 0}, {2, 1}, {1, 2}, {0, 1}});
  const std::vector<P3> triangle = polygon({{0, 0}, {4, 0}, {2, 1}});
  const std::vector<P3> two = polygon({{0, 0}, {2, 2}});
  const std::vector<P3> none;
  // Each row points to one of the polygons above, which must outlive the table. An empty polygon
  // is given as a pointer to an empty vector, never as null.
  struct Case {
    const std::vector<P3>* poly;
    P3 p;
    bool inside;
  };
  // The rows fix these rules: points on an edge or corner count as outside, z is ignored (99
  // changes nothing) and the direction of the outline does not matter. The diamond rows at y = 1
  // lie level with two corners, where a careless test would count a corner twice. Two corners or
  // none enclose nothing.
  const Case cases[] = {
    {&square, P3(0.5, 0.5, 0), true},     {&square, P3(1, 0.5, 0), false},     {&square, P3(0, 0, 0), false},
    {&square, P3(2, 0.5, 0), false},      {&square, P3(0.5, 0.5, 99), true},   {&clockwise, P3(0.5, 0.5, 0), true},
    {&clockwise, P3(1, 0.5, 0), false},   {&clockwise, P3(2, 0.5, 0), false},  {&diamond, P3(0.5, 1, 0), true},
    {&diamond, P3(1, 1, 0), true},        {&diamond, P3(2.5, 1, 0), false},    {&diamond, P3(-1, 1, 0), false},
    {&diamond, P3(2, 1, 0), false},       {&triangle, P3(0, 1, 0), false},     {&triangle, P3(2, 0.5, 0), true},
    {&two, P3(1, 1, 0), false},           {&two, P3(0.5, 0.2, 0), false},      {&none, P3(0, 0, 0), false},
  };
  for(const Case& c : cases) {
    // The function is handed a copy it may modify, which leaves the constant polygons intact for
    // later rows.
    std::vector<P3> poly = *c.poly;
    EXPECT_EQ(pointInPolygon(c.p, poly), c.inside) << c.p;
  }
}

TEST(CellMakerPolygon, RandomAndOnEdgePointsMatchExactEvenOdd)
{
  // A self-crossing star and an irregular polygon with coordinates that are not short binaries.
  std::mt19937 rng(17);
  // Both polygons stay within a radius of 1, so the range of 1.2 puts probes inside and outside.
  std::uniform_real_distribution<double> u(-1.2, 1.2);
  std::vector<P3> star;
  for(int k = 0; k < 5; ++k) {
    // Steps of 4/5 pi are 144 degrees, so the outline visits every second corner of a pentagon:
    // 90, 234, 18, 162, 306 degrees. Its edges cross, and the middle is wound twice, which counts
    // as outside under the even-odd rule.
    const double a = M_PI / 2 + k * 4 * M_PI / 5;
    star.emplace_back(std::cos(a), std::sin(a), 0);
  }
  std::vector<P3> blob;
  for(int k = 0; k < 13; ++k) {
    const double a = 2 * M_PI * k / 13;
    // The radius swings between 0.2 and 1.0 three times around, which makes the outline concave.
    const double r = 0.6 + 0.4 * std::sin(3 * a + 0.3);
    blob.emplace_back(r * std::cos(a), r * std::sin(a), 0);
  }
  for(std::vector<P3>* poly : {&star, &blob}) {
    std::vector<P3> probes;
    for(int i = 0; i < 10000; ++i)
      probes.emplace_back(u(rng), u(rng), 0);
    // Points on the border: the corners, and points of edges at exact binary fractions (on the
    // segment exactly only where the arithmetic says so; the reference decides as exactly).
    for(std::size_t i = 0; i < poly->size(); ++i) {
      const P3& a = (*poly)[i];
      // The remainder wraps the last corner to the first, so the closing edge is probed as well.
      const P3& b = (*poly)[(i + 1) % poly->size()];
      probes.push_back(a);
      for(double t : {0.25, 0.5, 0.75})
        probes.push_back(a + t * (b - a));
    }
    // Points at the height of a corner, where the ray passes through it.
    for(const P3& a : *poly)
      for(double dx : {-2.0, -0.3, 0.3})
        probes.emplace_back(a.x() + dx, a.y(), 0);
    QJsonArray polyJson, probesJson;
    for(const P3& p : *poly)
      polyJson.append(QJsonArray{p.x(), p.y()});
    for(const P3& p : probes)
      probesJson.append(QJsonArray{p.x(), p.y()});
    const OracleResult r = cellMakerOracle("polygon", {{"polygon", polyJson}, {"points", probesJson}});
    VLT_PYTHON_OR_SKIP(r);
    const QJsonArray expected = r.json()["inside"].toArray();
    // The sizes must agree before the loop below pairs probes and answers by index.
    ASSERT_EQ(expected.size(), int(probes.size()));
    int mismatches = 0, insideCount = 0;
    for(std::size_t i = 0; i < probes.size(); ++i) {
      const bool got = pointInPolygon(probes[i], *poly);
      insideCount += got;
      // The counter goes up only for a wrong answer. The first nine are printed and the rest are
      // just counted, so a broken function does not flood the log.
      if(got != expected[int(i)].toBool() && ++mismatches < 10)
        ADD_FAILURE() << "point " << probes[i] << " inside " << got;
    }
    EXPECT_EQ(mismatches, 0);
    // Guards against both sides agreeing merely because almost nothing lies inside.
    EXPECT_GT(insideCount, 1000);
  }
}

TEST(CellMakerHull, ShuffledCubeCorners)
{
  std::vector<P3> corners;
  // The three low bits of i are the coordinates: i = 5 gives (1, 0, 1).
  for(int i = 0; i < 8; ++i)
    corners.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
  std::mt19937 rng(3);
  for(int round = 0; round < 4; ++round) {
    // Each round offers the corners in another order, since the hull must not depend on it.
    std::shuffle(corners.begin(), corners.end(), rng);
    std::vector<P3> vertices;
    std::vector<Vector<3, int>> triangles;
    ASSERT_TRUE(calcConvexHull(corners, vertices, triangles));
    EXPECT_EQ(vertices.size(), 8u);
    // Each of the six square sides is split into two triangles. The four corners of a side lie in
    // one plane, so either diagonal is allowed and only the count is fixed.
    ASSERT_EQ(triangles.size(), 12u);
    EXPECT_EQ(std::set<P3>(vertices.begin(), vertices.end()), std::set<P3>(corners.begin(), corners.end()));
    // Numbered in the order the triangles first meet them.
    int seen = -1;
    for(const Vector<3, int>& t : triangles)
      for(int k = 0; k < 3; ++k) {
        // With seen at -1 the first index has to be 0. After a triangle 0, 1, 2 the next may use 0
        // to 3, but not 4 before 3 has appeared.
        EXPECT_LE(t[k], seen + 1);
        seen = std::max(seen, t[k]);
      }
    // Every edge once in each direction, and every triangle facing outwards.
    std::map<std::pair<int, int>, int> directed;
    for(const Vector<3, int>& t : triangles) {
      for(int k = 0; k < 3; ++k)
        ++directed[{t[k], t[(k + 1) % 3]}];
      // The operator ^ is the cross product and * between two vectors the dot product. n follows
      // the corner order, c leads from the cube's centre to the triangle, and a positive product
      // means that n points outwards.
      const P3 n = (vertices[t[1]] - vertices[t[0]]) ^ (vertices[t[2]] - vertices[t[0]]);
      const P3 c = (vertices[t[0]] + vertices[t[1]] + vertices[t[2]]) / 3.0 - P3(0.5, 0.5, 0.5);
      EXPECT_GT(n * c, 0);
    }
    EXPECT_EQ(directed.size(), 36u);
    for(const auto& e : directed) {
      EXPECT_EQ(e.second, 1);
      EXPECT_EQ(directed.count({e.first.second, e.first.first}), 1u);
    }
  }
}

TEST(CellMakerHull, RandomCloudsMatchScipy)
{
  std::mt19937 rng(21);
  std::normal_distribution<double> g(0, 3);
  for(int size : {50, 2000}) {
    std::vector<P3> points;
    for(int i = 0; i < size; ++i)
      points.emplace_back(float(g(rng)), float(g(rng)), float(g(rng)));
    std::vector<P3> vertices;
    std::vector<Vector<3, int>> triangles;
    ASSERT_TRUE(calcConvexHull(points, vertices, triangles));
    double volume = 0;
    // Sums the signed volumes of the tetrahedra between the origin and each triangle. With outward
    // triangles the parts outside the hull cancel, wherever the origin lies.
    for(const Vector<3, int>& t : triangles)
      volume += (vertices[t[0]] * (vertices[t[1]] ^ vertices[t[2]])) / 6;
    const OracleResult r = cellMakerOracle("hull", {{"points", jsonPoints(points)}});
    VLT_PYTHON_OR_SKIP(r);
    std::set<P3> expected;
    // The outside answer gives indices into the points sent, which are turned back into positions
    // here, because the two hulls may number their vertices differently.
    for(const QJsonValue& i : r.json()["vertices"].toArray())
      expected.insert(points[std::size_t(i.toInt())]);
    EXPECT_EQ(std::set<P3>(vertices.begin(), vertices.end()), expected);
    EXPECT_NEAR(volume, r.json()["volume"].toDouble(), 1e-9 * volume);
  }
}

TEST(CellMakerHull, PointsOnTheExtremeOctahedron)
{
  // Corners, points of its faces and edges, and inner points: only the six corners remain.
  std::vector<P3> points;
  for(int a = 0; a < 3; ++a)
    for(double s : {-2.0, 2.0}) {
      P3 p(0, 0, 0);
      p[a] = s;
      points.push_back(p);
    }
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> q(0, 8);
  for(int i = 0; i < 300; ++i) {
    // |x| + |y| + |z| = 2 on the faces, in quarters, or below it inside.
    const int x = q(rng), y = q(rng) % (9 - x), z = std::max(0, 8 - x - y - (i % 3 == 0 ? 1 : 0));
    // The low three bits of i choose the octant. Quarters are exact in binary, so the face points
    // lie on the faces without rounding.
    points.push_back(P3((i & 1 ? -x : x) / 4.0, (i & 2 ? -y : y) / 4.0, (i & 4 ? -z : z) / 4.0));
  }
  std::shuffle(points.begin(), points.end(), rng);
  std::vector<P3> vertices;
  std::vector<Vector<3, int>> triangles;
  ASSERT_TRUE(calcConvexHull(points, vertices, triangles));
  EXPECT_EQ(vertices.size(), 6u);
  // The many points lying in the faces and edges must not split them: eight faces, one triangle
  // each.
  EXPECT_EQ(triangles.size(), 8u);
  for(const P3& v : vertices)
    EXPECT_EQ(std::abs(v.x()) + std::abs(v.y()) + std::abs(v.z()), 2);
}

TEST(CellMakerHull, PlanarInputAndRounding)
{
  std::vector<P3> planar = {P3(0, 0, 1), P3(1, 0, 1), P3(0, 1, 1), P3(3, 4, 1), P3(0.1, 0.7, 1)};
  // The outputs start with one marker entry each, which shows that a refused call neither clears
  // nor extends them.
  std::vector<P3> vertices{P3(9, 9, 9)};
  std::vector<Vector<3, int>> triangles{Vector<3, int>(1, 2, 3)};
  EXPECT_FALSE(calcConvexHull(planar, vertices, triangles));
  EXPECT_EQ(vertices.size(), 1u);
  EXPECT_EQ(triangles.size(), 1u);
  // Three points cannot enclose a volume, whatever their position.
  std::vector<P3> few = {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 1)};
  EXPECT_FALSE(calcConvexHull(few, vertices, triangles));

  std::vector<P3> tetra = {P3(0.1, 0, 0), P3(2, 0.1, 0), P3(0, 2, 0), P3(0, 0, 2), P3(0.5, 0.5, 0.5)};
  // Removes the marker entries, so that the counts below are those of this hull alone.
  vertices.clear();
  triangles.clear();
  ASSERT_TRUE(calcConvexHull(tetra, vertices, triangles));
  EXPECT_EQ(vertices.size(), 4u);
  EXPECT_EQ(triangles.size(), 4u);
  // 0.1 comes out as the float nearest to it.
  const float tenth = 0.1f;
  // The float 0.1f widened to double is not equal to the double 0.1, so an exact count of 1 proves
  // the rounding. The input value itself would not be found.
  EXPECT_EQ(std::count(vertices.begin(), vertices.end(), P3(tenth, 0, 0)), 1);
  EXPECT_EQ(std::count(vertices.begin(), vertices.end(), P3(2, tenth, 0)), 1);
  EXPECT_EQ(std::count(vertices.begin(), vertices.end(), P3(0.5, 0.5, 0.5)), 0);
}
