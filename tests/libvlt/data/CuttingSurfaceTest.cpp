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

TEST(CuttingSurface, NoGridWithoutAPlane)
{
  struct Case {
    const char* name;
    int mode;
    double sx, sy;
  } cases[] = {
    {"Bezier", CuttingSurface::BezierSurface, 1, 1},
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
