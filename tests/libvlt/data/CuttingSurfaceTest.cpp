#include "data/CuttingSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlt;
using P3 = Vector<3, double>;

// The plane sampled in another frame: steps of one length along both sides, rows along the
// surface's x axis, positions carried through both frames.
TEST(CuttingSurface, PlaneGridInAnotherFrame)
{
  CuttingSurface cut;
  cut.size = {{2.0, 1.0, 7.0}};
  cut.frame.setPosition(10, 0, 0);
  cut.frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), M_PI / 2));
  qglviewer::Frame target;
  target.setPosition(1, 1, 1);

  for(int mode : {int(CuttingSurface::Plane), int(CuttingSurface::ThreeAxis)}) {
    SCOPED_TRACE(mode);
    cut.mode = mode;
    std::vector<P3> points;
    int rows = -1, cols = -1;
    cut.getSurfPoints(target, points, rows, cols);
    ASSERT_EQ(rows, 101);
    ASSERT_EQ(cols, 51);
    ASSERT_EQ(points.size(), 101u * 51u);
    // Local (x, y) turns into world (10 - y, x); the target frame then takes (1, 1, 1) off.
    auto expect = [](double x, double y) { return P3(10 - y - 1, x - 1, -1); };
    struct Corner {
      int r, c;
      double x, y;
    } corners[] = {{0, 0, -2, -1}, {0, 50, -2, 1}, {100, 0, 2, -1}, {100, 50, 2, 1}, {50, 25, 0, 0}, {1, 1, -1.96, -0.96}};
    for(const Corner& k : corners) {
      const P3 p = points[std::size_t(k.r * cols + k.c)], want = expect(k.x, k.y);
      for(int a = 0; a < 3; ++a)
        EXPECT_NEAR(p[a], want[a], 1e-12) << k.r << "," << k.c << " axis " << a;
    }
  }
}

// The Bezier sampled with the plane's step rule over its own size, rows along u, carried into the
// target frame like the plane.
TEST(CuttingSurface, BezierGridFollowsTheSurface)
{
  CuttingSurface cut;
  cut.mode = CuttingSurface::BezierSurface;
  cut.size = {{100.0, 100.0, 1.0}};  // the plane's size plays no part
  cut.gridIntervals = 4;
  cut.frame.setPosition(0, 0, 5);
  Bezier& b = cut.bezier;
  b.ctrlX = b.ctrlY = 3;
  b.sizeX = 4;
  b.sizeY = 2;
  ASSERT_TRUE(b.initBez());
  b.ctrlPoints[4].z = 2;  // the middle control point raised
  std::vector<P3> points;
  int rows = 0, cols = 0;
  cut.getSurfPoints(qglviewer::Frame(), points, rows, cols);
  ASSERT_EQ(rows, 5);
  ASSERT_EQ(cols, 3);
  ASSERT_EQ(points.size(), 15u);
  for(int r = 0; r < rows; ++r)
    for(int c = 0; c < cols; ++c) {
      const P3 want = b.evalCoord(r / 4.0, c / 2.0) + P3(0, 0, 5);
      for(int a = 0; a < 3; ++a)
        EXPECT_NEAR(points[std::size_t(r * cols + c)][a], want[a], 1e-12) << r << "," << c << " axis " << a;
    }
  EXPECT_EQ(points.front(), P3(-2, -1, 5));
  EXPECT_EQ(points.back(), P3(2, 1, 5));
  EXPECT_NEAR(points[7].z(), 5.5, 1e-12);  // (u, v) = (0.5, 0.5): a quarter of the raise

  // Without a size the steps are equal along both sides.
  b.sizeX = b.sizeY = 0;
  cut.getSurfPoints(qglviewer::Frame(), points, rows, cols);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(cols, 5);
}

TEST(CuttingSurface, NoGridWithoutAPlane)
{
  struct Case {
    const char* name;
    int mode;
    double sx, sy;
  } cases[] = {
    {"Bezier without control points", CuttingSurface::BezierSurface, 1, 1},
    {"zero width", CuttingSurface::Plane, 0, 1},
    {"negative height", CuttingSurface::Plane, 1, -1},
    {"not a number", CuttingSurface::ThreeAxis, std::nan(""), 1},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CuttingSurface cut;
    cut.mode = c.mode;
    cut.size = {{c.sx, c.sy, 1}};
    std::vector<P3> points{P3(1, 2, 3)};
    int rows = 5, cols = 5;
    cut.getSurfPoints(qglviewer::Frame(), points, rows, cols);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);
  }
}
