#include "ThrownText.h"

#include "algo/ImplicitFunction.h"
#include "algo/Polygonizer.h"
#include "base/Environment.h"
#include "base/UserCancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vlt;
using P3 = Vector<3, double>;
using Triangles = std::vector<std::vector<unsigned>>;

namespace {

struct Function : ImplicitFunction {
  explicit Function(std::function<bool(const P3&)> f) : inside(std::move(f)) {}
  bool eval(P3 p) override
  {
    ++calls;
    return inside(p);
  }
  std::function<bool(const P3&)> inside;
  std::atomic<long> calls{0};
};

struct Surface {
  std::vector<P3> vertices;
  Triangles triangles;
};

Surface march(ImplicitFunction& f, double cube, P3 voxel, P3 low, P3 high)
{
  Surface s;
  Polygonizer polygonizer(f, cube, voxel, s.vertices, s.triangles);
  const P3 box[2] = {low, high};
  polygonizer.march(box);
  return s;
}

struct Threads {
  explicit Threads(int n) : before(vltOmpNumThreads) { vltOmpNumThreads = n; }
  ~Threads() { vltOmpNumThreads = before; }
  int before;
};

// A closed, oriented 2-manifold: every directed edge once, its reverse once, and the triangles
// around every vertex one fan. Returns V - E + F.
int checkClosedManifold(const Surface& s)
{
  std::set<std::pair<unsigned, unsigned>> directed;
  std::map<unsigned, std::map<unsigned, unsigned>> fan; // vertex -> (next -> previous) around it
  for(const auto& t : s.triangles) {
    EXPECT_EQ(t.size(), 3u);
    for(int k = 0; k < 3; ++k) {
      const unsigned a = t[k], b = t[(k + 1) % 3], c = t[(k + 2) % 3];
      EXPECT_LT(a, s.vertices.size());
      EXPECT_NE(a, b);
      EXPECT_TRUE(directed.insert({a, b}).second) << "edge " << a << "-" << b << " twice";
      fan[a][b] = c;
    }
  }
  for(const auto& e : directed)
    EXPECT_TRUE(directed.count({e.second, e.first})) << "border edge " << e.first << "-" << e.second;
  for(const auto& v : fan) {
    // Walking from one neighbour to the next must visit all of them once.
    unsigned steps = 0, at = v.second.begin()->first;
    do {
      const auto next = v.second.find(at);
      if(next == v.second.end())
        break;
      at = next->second;
      ++steps;
    } while(at != v.second.begin()->first && steps <= v.second.size());
    EXPECT_EQ(steps, v.second.size()) << "vertex " << v.first << " is not one fan";
  }
  EXPECT_EQ(fan.size(), s.vertices.size()) << "unused vertices";
  return int(s.vertices.size()) - int(directed.size() / 2) + int(s.triangles.size());
}

double signedVolume(const Surface& s)
{
  double v = 0;
  for(const auto& t : s.triangles)
    v += s.vertices[t[0]] * (s.vertices[t[1]] ^ s.vertices[t[2]]) / 6;
  return v;
}

// A 0/1 field with every pattern of the cube cases, diagonal contacts included.
bool noise(const P3& p)
{
  const auto i = std::int64_t(std::lround(p[0])), j = std::int64_t(std::lround(p[1])),
             k = std::int64_t(std::lround(p[2]));
  std::uint64_t h = std::uint64_t(i * 73856093 ^ j * 19349663 ^ k * 83492791);
  h = (h ^ (h >> 13)) * 0x9E3779B97F4A7C15ull;
  return ((h >> 29) & 1) == 0;
}

}

TEST(Polygonizer, ShapesGiveClosedOutwardSurfacesOfTheirTopology)
{
  const double r = 4.0;
  struct Case {
    std::string name;
    std::function<bool(const P3&)> inside;
    P3 low, high;
    int euler; // -1: any even value
    double volume; // expected enclosed volume, 0: only its sign
  } cases[] = {
    {"ball", [r](const P3& p) { return p.norm() <= r; }, P3(-5, -5, -5), P3(5, 5, 5), 2, 4.0 / 3 * M_PI * r * r * r},
    {"torus",
     [](const P3& p) {
       const double q = std::hypot(p[0], p[1]) - 3.0;
       return q * q + p[2] * p[2] <= 1.2 * 1.2;
     },
     P3(-5, -5, -2), P3(5, 5, 2), 0, 2 * M_PI * M_PI * 3.0 * 1.2 * 1.2},
    {"two balls",
     [](const P3& p) { return (p - P3(-3, 0, 0)).norm() <= 2 || (p - P3(3, 0, 0)).norm() <= 2; },
     P3(-6, -3, -3), P3(6, 3, 3), 4, 2 * 4.0 / 3 * M_PI * 8},
    // The half-space runs out of the box: the shell one cube beyond it closes the surface.
    {"half-space cut by the box", [](const P3& p) { return p[2] < 0.3; }, P3(-2, -2, -2), P3(2, 2, 2), 2, 0},
    {"0/1 noise", noise, P3(0, 0, 0), P3(12, 12, 12), -1, 0},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Function f(c.inside);
    const Surface s = march(f, 0.25, P3(0.05, 0.05, 0.05), c.low, c.high);
    ASSERT_FALSE(s.triangles.empty());
    const int chi = checkClosedManifold(s);
    if(c.euler >= 0) {
      EXPECT_EQ(chi, c.euler);
    } else {
      EXPECT_EQ(chi % 2, 0);
    }
    const double v = signedVolume(s);
    EXPECT_GT(v, 0);
    if(c.volume > 0) {
      EXPECT_NEAR(v, c.volume, 0.02 * c.volume);
    }
  }
}

TEST(Polygonizer, SurfacePointsLieOnTheObjectToTheVoxelSize)
{
  Function ball([](const P3& p) { return p.norm() <= 3.0; });
  for(double voxel : {0.0, 0.1, 0.01}) {
    SCOPED_TRACE(voxel);
    const Surface s = march(ball, 0.5, P3(voxel, voxel, voxel), P3(-4, -4, -4), P3(4, 4, 4));
    // Halving stops at the voxel size; without one the point is the edge's midpoint.
    const double tolerance = voxel > 0 ? voxel / 2 + 1e-12 : 0.5 / 2;
    double worst = 0;
    for(const P3& v : s.vertices)
      worst = std::max(worst, std::fabs(v.norm() - 3.0));
    EXPECT_LE(worst, tolerance);
  }
}

TEST(Polygonizer, OutputDoesNotDependOnTheThreadCount)
{
  Function f(noise);
  Surface one, many;
  {
    Threads t(1);
    one = march(f, 1.0, P3(1, 1, 1), P3(0, 0, 0), P3(20, 20, 40));
  }
  {
    Threads t(7);
    many = march(f, 1.0, P3(1, 1, 1), P3(0, 0, 0), P3(20, 20, 40));
  }
  EXPECT_EQ(one.triangles, many.triangles);
  ASSERT_EQ(one.vertices.size(), many.vertices.size());
  for(std::size_t k = 0; k < one.vertices.size(); ++k)
    ASSERT_EQ(one.vertices[k], many.vertices[k]) << k;
}

TEST(Polygonizer, BadArgumentsAndFunctionErrorsLeaveTheListsAsTheyWere)
{
  Function ball([](const P3& p) { return p.norm() <= 1; });
  const P3 low(-2, -2, -2), high(2, 2, 2);
  struct Case {
    std::string name;
    double cube;
    P3 lo, hi;
    std::string error;
  } cases[] = {
    {"zero cube", 0.0, low, high, "Polygonizer::march Cube size must be > 0: 0"},
    {"negative cube", -1.0, low, high, "Polygonizer::march Cube size must be > 0: -1"},
    {"NaN cube", std::nan(""), low, high, "Polygonizer::march Cube size must be > 0: nan"},
    {"inverted box", 0.5, low, P3(2, -3, 2), "Polygonizer::march Inverted box: -2 > -3 on axis 1"},
    {"infinite box", 0.5, low, P3(2, 2, HUGE_VAL), "Polygonizer::march Box corners must be finite"},
    {"too fine a lattice", 1e-6, low, high, "Polygonizer::march Too many cubes: 4000003 x 4000003 per plane"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<P3> vertices{P3(9, 9, 9)};
    Triangles triangles{{0, 0, 0}};
    Polygonizer polygonizer(ball, c.cube, P3(0, 0, 0), vertices, triangles);
    const P3 box[2] = {c.lo, c.hi};
    EXPECT_EQ(test::thrownText([&] { polygonizer.march(box); }), c.error);
    EXPECT_EQ(vertices.size(), 1u);
    EXPECT_EQ(triangles.size(), 1u);
  }

  // A cancel from inside the function ends the march on every thread and reaches the caller.
  Threads t(4);
  Function cancelling([](const P3& p) {
    static std::atomic<int> n{0};
    if(++n == 5000)
      userCancel();
    return p.norm() <= 1;
  });
  std::vector<P3> vertices;
  Triangles triangles;
  Polygonizer polygonizer(cancelling, 0.05, P3(0, 0, 0), vertices, triangles);
  const P3 box[2] = {low, high};
  EXPECT_THROW(polygonizer.march(box), UserCancelException);
  EXPECT_TRUE(vertices.empty());
  EXPECT_TRUE(triangles.empty());
}

TEST(Polygonizer, AppendsAfterWhatTheListsHold)
{
  Function ball([](const P3& p) { return p.norm() <= 1; });
  std::vector<P3> vertices;
  Triangles triangles;
  Polygonizer polygonizer(ball, 0.5, P3(0, 0, 0), vertices, triangles);
  const P3 box[2] = {P3(-2, -2, -2), P3(2, 2, 2)};
  polygonizer.march(box);
  const std::size_t nv = vertices.size(), nt = triangles.size();
  polygonizer.march(box);
  ASSERT_EQ(vertices.size(), 2 * nv);
  ASSERT_EQ(triangles.size(), 2 * nt);
  for(std::size_t k = 0; k < nt; ++k)
    for(int v = 0; v < 3; ++v)
      EXPECT_EQ(triangles[nt + k][v], triangles[k][v] + nv);
}
