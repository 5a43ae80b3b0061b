// The sampling and distance functions of the cell makers: draw orders, the small geometric cases,
// the parallel distance scan, and the dart throwers' clouds checked by scipy.

#include "CellMakerTestUtil.h"
#include "StderrCapture.h"
#include "Surfaces.h"
#include "ThreadCount.h"

#include "CellMakerUtils.hpp"

#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

// Projects x onto the line through p and q and clamps the parameter to [0, 1], so a point beyond
// an end is measured to that end. When p equals q the quotient is 0 / 0, and std::min(1.0, NaN)
// returns its first argument, which leaves t = 1 and the distance to q.
double segmentDistance(const P3& x, const P3& p, const P3& q)
{
  const P3 d = q - p;
  const double t = std::max(0.0, std::min(1.0, (x - p) * d / (d * d)));
  return norm(x - (p + t * d));
}

} // namespace

TEST(CellMakerRandom, DrawOrdersAndCounts)
{
  // randP3d draws z, then y, then x.
  std::srand(99);
  // The same seed gives the same sequence, so these are the values randP3d draws after the reseed.
  // No other call to rand() may slip in between a reseed and the call under test.
  const int r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
  std::srand(99);
  const P3 p = randP3d(0.5, 1, 10000);
  EXPECT_DOUBLE_EQ(p.z(), (r1 % 10000) / 10000.0);
  EXPECT_DOUBLE_EQ(p.y(), (r2 % 10000) / 10000.0);
  EXPECT_DOUBLE_EQ(p.x(), (r3 % 10000) / 10000.0);
  std::srand(99);
  const P3 q = randP3d(5, 2, 1000);
  // Centre 5 and width 2 put the value in [4, 6): a remainder of 250 gives (0.25 - 0.5) * 2 + 5 =
  // 4.5.
  EXPECT_DOUBLE_EQ(q.z(), ((r1 % 1000) / 1000.0 - 0.5) * 2 + 5);

  EXPECT_EQ(drawsOf([] { randP3d(0.5, 1, 10000); }), 3);
  EXPECT_EQ(drawsOf([] { randNormP3d(0, 1, 10000); }), 4);

  // randNormP3d: x the first call's value, y the second call's second value, z its value.
  std::srand(5);
  double s1 = 0, s2 = 0;
  // randNorm returns one value and hands back a second through its third argument. These two calls
  // repeat the two inside randNormP3d, whose result uses s2 but not s1.
  const double a = randNorm(2, 3, s1, 10000);
  const double b = randNorm(2, 3, s2, 10000);
  std::srand(5);
  const P3 n = randNormP3d(2, 3, 10000);
  EXPECT_EQ(n, P3(a, s2, b));

  Mesh mesh;
  const Cells tri = addSurface(mesh, "T", plane(1, 1, 1.0, 0.0));
  CCStructure& cs = mesh.ccStructure("T");
  EXPECT_EQ(drawsOf([&] { randomPointInMesh(cs, mesh.indexAttr(), 0); }), 4);
  // One quad: the square split into its two triangles is merged back into one face.
  CCStructure quad(2);
  std::vector<CCIndex> v(4);
  for(int i = 0; i < 4; ++i) {
    v[i] = CCIndexFactory.getIndex();
    // The index tests walk the unit square in order, (0, 0), (1, 0), (1, 1), (0, 1), so the face
    // {0, 1, 2, 3} is a simple loop and not a crossed one.
    mesh.indexAttr()[v[i]].pos = P3(i == 1 || i == 2, i >= 2, 0);
  }
  const std::vector<CCIndex> face{CCIndexFactory.getIndex()};
  ASSERT_TRUE(ccFromFaces(quad, v, face, {{0, 1, 2, 3}}));
  updateFaceGeometry(quad, mesh.indexAttr());
  EXPECT_EQ(drawsOf([&] { randomPointInMesh(quad, mesh.indexAttr(), 0); }), 5);
}

TEST(CellMakerRandom, SurfacePointsLieOnTheirFace)
{
  Mesh mesh;
  const Cells c = addSurface(mesh, "T", plane(1, 1, 2.0, 3.0));
  CCStructure& cs = mesh.ccStructure("T");
  auto& ia = mesh.indexAttr();
  // A false area, so the last check of the test passes only if sampling replaces it.
  ia[c.faces[0]].measure = 123;
  std::srand(1);
  for(int i = 0; i < 200; ++i) {
    const P3 p = randomPointInMesh(cs, ia, 0.5);
    // The plane lies at z = 3 and the offset of 0.5 moves the samples down from it: 3 - 0.5 = 2.5.
    EXPECT_DOUBLE_EQ(p.z(), 2.5);
    EXPECT_GE(p.x(), 0);
    EXPECT_LE(p.x(), 2);
    EXPECT_GE(p.y(), 0);
    EXPECT_LE(p.y(), 2);
  }
  // Sampling a triangle rewrites its measure with its area.
  randomPointInFace(c.faces[0], cs, ia);
  EXPECT_DOUBLE_EQ(ia[c.faces[0]].measure, 2.0);
}

TEST(CellMakerGeometry, SmallCases)
{
  std::vector<P3> out;
  // The two ends are left out and the points start from the second one. Four points split the
  // length 10 into five steps of 2, which stays within the spacing of 3.
  discretizeSegment(P3(10, 0, 0), P3(0, 0, 0), 3, out);
  ASSERT_EQ(out.size(), 4u);
  for(int i = 0; i < 4; ++i)
    EXPECT_NEAR(out[i].x(), 2.0 * (i + 1), 1e-12);
  out.clear();
  discretizeSegment(P3(1, 2, 3), P3(1, 2, 3), 3, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], P3(1, 2, 3));
  out.clear();
  discretizeSegment(P3(0, 0, 0), P3(1, 0, 0), 0, out);
  EXPECT_TRUE(out.empty());

  // The second point is 0.00005 from the first, under the tolerance of 1e-4, so it is dropped and
  // the earlier one stays.
  const std::vector<P3> unique = uniquePointsOfVec({P3(0, 0, 0), P3(0, 0, 0.00005), P3(1, 0, 0)}, 1e-4);
  EXPECT_EQ(unique, (std::vector<P3>{P3(0, 0, 0), P3(1, 0, 0)}));

  EXPECT_TRUE(pointInEllipse(Vector<2, float>(0.9f, 0), 1, 2));
  // The half axes are 1 and 2, and a point exactly on the boundary counts as outside.
  EXPECT_FALSE(pointInEllipse(Vector<2, float>(1, 0), 1, 2));
  EXPECT_FALSE(pointInEllipse(Vector<2, float>(0, 2), 1, 2));
  EXPECT_TRUE(pointInEllipse(Vector<2, float>(0, 1.9f), 1, 2));

  const Vector<2, float> r = rotatePoint2D(Vector<2, float>(1, 0), M_PI / 2);
  EXPECT_NEAR(r.x(), 0, 1e-7);
  EXPECT_NEAR(r.y(), 1, 1e-7);
  // The offset from the centre is (1, 0), which turns to (0, 1) and lands on (1, 2). The result's
  // z is 0, neither the point's 7 nor the centre's 5.
  const P3 q = rotatePoint2D(P3(2, 1, 7), P3(1, 1, 5), M_PI / 2);
  EXPECT_NEAR(q.x(), 1, 1e-12);
  EXPECT_NEAR(q.y(), 2, 1e-12);
  EXPECT_EQ(q.z(), 0);

  // The sample nearest to the listed segment decides; the end points of s are not tested.
  const std::vector<CellMakerSegment> segs = {{P3(0, 0, 0), P3(10, 0, 0)}};
  EXPECT_NEAR(minDistanceFromSegments(segs, {P3(0, 5, 0), P3(10, 5, 0)}), 5, 1e-12);
  EXPECT_EQ(minDistanceFromSegments({}, {P3(0, 5, 0), P3(10, 5, 0)}), 1e20);
}

TEST(CellMakerDistance, ParallelScanEqualsTheSequentialOne)
{
  std::vector<P3> none;
  P3 nearest(7, 7, 7);
  EXPECT_EQ(minDistanceFromPoints(none, P3(0, 0, 0)), 1e20);
  EXPECT_EQ(minDistanceFromPoints(none, P3(0, 0, 0), nearest, true), 1e20);
  // An empty list leaves the caller's point untouched, so it means something only when the
  // distance is below 1e20.
  EXPECT_EQ(nearest, P3(7, 7, 7));
  // Equal distances: the first wins.
  const std::vector<P3> tie = {P3(1, 0, 0), P3(-1, 0, 0)};
  EXPECT_EQ(minDistanceFromPoints(tie, P3(0, 0, 0), nearest, true), 1.0);
  EXPECT_EQ(nearest, P3(1, 0, 0));

  std::srand(3);
  std::vector<P3> points;
  for(int i = 0; i < 100000; ++i)
    points.push_back(randP3d(0, 1000, 100000));
  for(int probe = 0; probe < 20; ++probe) {
    const P3 p = randP3d(0, 1200, 1000);
    const double sequential = minDistanceFromPoints(points, p, nearest, true);
    // A minimum does not depend on how the points are divided among threads, unlike a rounded sum,
    // so exact equality can be demanded.
    for(int threads : {1, 0})
      testutil::withThreads(threads, [&] { EXPECT_EQ(minDistanceFromPoints(points, p), sequential); });
  }
}

TEST(CellMakerThrow, BoxEllipsoidAndCylinderCloudsKeepTheirDistance)
{
  struct Case {
    // Shape 0 is the box, 1 the ellipsoid and 2 the cylinder along z. The sizes are full extents,
    // measured from 0 and not from the centre.
    int shape, x, y, z;
  };
  for(const Case& c : {Case{0, 100, 80, 60}, Case{1, 100, 80, 60}, Case{2, 100, 80, 60}}) {
    SCOPED_TRACE(c.shape);
    std::srand(11);
    std::vector<P3> points;
    generateRandPoints(400, c.x, c.y, c.z, 6.0, points, c.shape);
    // Fewer than the 400 points asked may fit. The lower bound also keeps the loop below from
    // passing on an empty cloud.
    ASSERT_GT(points.size(), 100u);
    const double a = c.x / 2.0, b = c.y / 2.0, h = c.z / 2.0;
    for(const P3& p : points) {
      // Position relative to the centre in units of the half axes, so the squares sum to less than
      // 1 inside. The cylinder leaves ez out because its height is already bounded by the two z
      // checks.
      const double ex = (p.x() - a) / a, ey = (p.y() - b) / b, ez = (p.z() - h) / h;
      EXPECT_GE(p.z(), 0);
      EXPECT_LT(p.z(), c.z);
      if(c.shape == 1) {
        EXPECT_LT(ex * ex + ey * ey + ez * ez, 1 + 1e-6);
      }
      if(c.shape == 2) {
        EXPECT_LT(ex * ex + ey * ey, 1 + 1e-6);
      }
    }
    const OracleResult r = cellMakerOracle("pairs", {{"points", jsonPoints(points)}, {"distance", 6.0}});
    VLT_PYTHON_OR_SKIP(r);
    EXPECT_EQ(r.json()["pairs"].toInt(), 0);
  }
}

TEST(CellMakerThrow, ThrowersEndAndReport)
{
  std::vector<P3> points;
  {
    StderrText err;
    generateRandPoints(0, 10, 10, 10, 1, points, 0);
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(err.text().isEmpty());
  }
  {
    // A distance beyond the box's diagonal: one point, then the report.
    StderrText err;
    generateRandPoints(5, 10, 10, 10, 100, points, 0);
    EXPECT_EQ(points.size(), 1u);
    EXPECT_TRUE(err.text().contains("Not all points were added due to the min distance constraint.\nAdded 1 points of 5"));
  }
  // Shapes that hold no point are refused.
  for(const Vector<4, int>& c : {Vector<4, int>(3, 10, 10, 10), Vector<4, int>(1, 0, 10, 10),
                                 Vector<4, int>(2, 10, 0, 10), Vector<4, int>(1, 10, 10, -1)}) {
    // c[0] is the shape and c[1] to c[3] are the extents: a shape number beyond 2, a zero x, a
    // zero y and a negative z.
    StderrText err;
    std::vector<P3> none;
    generateRandPoints(5, c[1], c[2], c[3], 1, none, c[0]);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(err.text().isEmpty());
  }
  {
    std::vector<CellMakerSegment> pairs;
    StderrText err;
    std::srand(2);
    generateRandPointPairs(50, 20, 20, 0, 4, 6, pairs);
    EXPECT_GT(pairs.size(), 2u);
    EXPECT_LT(pairs.size(), 50u);
    EXPECT_TRUE(err.text().contains(QString("Added %1 points of 50").arg(pairs.size())));
    for(std::size_t i = 0; i < pairs.size(); ++i) {
      const double l = norm(pairs[i].second - pairs[i].first);
      // The bound matches an offset of up to 3 in both x and y: sqrt(3 * 3 + 3 * 3) = 6 *
      // sqrt(0.5), about 4.24.
      EXPECT_LT(l, 6 * std::sqrt(0.5) + 1e-9);
      EXPECT_EQ(pairs[i].first.z(), pairs[i].second.z());
      // Both ends of a pair are measured against the whole segment of each earlier pair. The
      // reverse, earlier ends against the later segment, is not checked.
      for(std::size_t j = 0; j < i; ++j)
        EXPECT_GT(std::min(segmentDistance(pairs[i].first, pairs[j].first, pairs[j].second),
                           segmentDistance(pairs[i].second, pairs[j].first, pairs[j].second)),
                  4);
    }
  }
}

TEST(CellMakerThrow, OnAMeshKeepsTheBorderDistance)
{
  Mesh mesh;
  addSurface(mesh, "S", plane(10, 10, 1.0, 0.0));
  CCStructure& cs = mesh.ccStructure("S");
  std::srand(8);
  std::vector<P3> points, second{P3(1, 2, 3)};
  // The last vector goes in holding one point, and the next check shows that the call neither
  // clears nor extends it.
  ASSERT_TRUE(dartThrowOnMesh(cs, mesh.indexAttr(), 300, 0.4, points, 0, 0.1, second));
  EXPECT_EQ(second, (std::vector<P3>{P3(1, 2, 3)}));
  ASSERT_GT(points.size(), 150u);
  for(const P3& p : points) {
    EXPECT_EQ(p.z(), 0);
    EXPECT_GT(std::min({p.x(), p.y(), 10 - p.x(), 10 - p.y()}), 0.1);
  }
  const OracleResult r = cellMakerOracle("pairs", {{"points", jsonPoints(points)}, {"distance", 0.4}});
  VLT_PYTHON_OR_SKIP(r);
  EXPECT_EQ(r.json()["pairs"].toInt(), 0);
}

TEST(CellMakerThrow, UnderAClosedMeshAndUnderNothing)
{
  Mesh mesh;
  addSurface(mesh, "S", sphere(10, 2));
  CCStructure& cs = mesh.ccStructure("S");
  std::srand(4);
  std::vector<P3> points;
  dartThrowUnderMesh(cs, mesh.indexAttr(), 40, 2, points, Vector<3, int>(0, 0, 0), 1000);
  ASSERT_GT(points.size(), 20u);
  for(const P3& p : points)
    EXPECT_LT(norm(p), 10);
  // A distance no candidate can keep from the mesh: the search ends and reports.
  StderrText err;
  std::vector<P3> none;
  // The sphere is 20 across, so no point inside it can be 50 away from its surface.
  dartThrowUnderMesh(cs, mesh.indexAttr(), 3, 50, none, Vector<3, int>(0, 0, 0), 10);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(err.text().contains("Cannot find point positions. Too many points or minimum distance too high\nAdded 0 points"));
  Mesh empty;
  dartThrowUnderMesh(empty.ccStructure("E"), empty.indexAttr(), 3, 1, none, Vector<3, int>(0, 0, 0), 10);
  EXPECT_TRUE(none.empty());
}

TEST(CellMakerMeshTests, UnderFaceAndUnderMesh)
{
  Mesh mesh;
  const Cells c = addSurface(mesh, "S", plane(2, 2, 1.0, 0.0));
  CCStructure& cs = mesh.ccStructure("S");
  const auto& ia = mesh.indexAttr();
  EXPECT_TRUE(pointUnderFace(cs, ia, c.faces[0], P3(0.5, 0.2, -1)));
  EXPECT_FALSE(pointUnderFace(cs, ia, c.faces[0], P3(0.5, 0.2, 1)));
  EXPECT_FALSE(pointUnderFace(cs, ia, c.faces[0], P3(0.5, 0.2, 0)));

  double dist = 0, signedDist = 0;
  EXPECT_TRUE(pointUnderMesh(cs, ia, P3(1, 1, -3), dist, signedDist));
  EXPECT_DOUBLE_EQ(signedDist, -3);
  const double found = dist;
  EXPECT_GT(found, 0);
  // dist is read as well as written: it returns the distance found, and a larger value going in
  // makes the same point fail, so it acts as a lower limit.
  dist = found + 1;
  EXPECT_FALSE(pointUnderMesh(cs, ia, P3(1, 1, -3), dist, signedDist));
  // Back to 0, so the refusal comes from the side the point is on and not from the limit set
  // above.
  dist = 0;
  EXPECT_FALSE(pointUnderMesh(cs, ia, P3(1, 1, 3), dist, signedDist));

  P3 min, max;
  Vector<3, int> size;
  findMinMaxInMesh(cs, ia, min, max, size);
  EXPECT_EQ(min, P3(0, 0, 0));
  EXPECT_EQ(max, P3(2, 2, 0));
  // Each size is the extent plus one: 2 - 0 + 1 = 3 in x and y, 0 + 1 = 1 in z.
  EXPECT_EQ(size, (Vector<3, int>(3, 3, 1)));
}
