// The contour editors on a mesh with a standalone camera, driven by synthesised mouse events: the
// two complexes, picking, dragging in the fixed plane, deleting and inserting, open and closed,
// the symmetric mode, and writing the contour back.

#include "SurfaceTestUtil.h"

#include "CellMakerTestUtil.h"
#include "StderrCapture.h"

#include "SurfaceMaker.hpp"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <algorithm>

using namespace vlt;
using namespace vlt::test;

namespace {

void press(ContourEdit& e, const QPoint& at, Qt::MouseButton b = Qt::LeftButton)
{
  QMouseEvent ev = mouse(QEvent::MouseButtonPress, at, b);
  e.mousePressEvent(&ev, nullptr);
}
void moveTo(ContourEdit& e, const QPoint& at)
{
  QMouseEvent ev = mouse(QEvent::MouseMove, at, Qt::LeftButton);
  e.mouseMoveEvent(&ev, nullptr);
}
void release(ContourEdit& e, const QPoint& at)
{
  QMouseEvent ev = mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
  e.mouseReleaseEvent(&ev, nullptr);
}
void doubleClick(ContourEdit& e, const QPoint& at)
{
  QMouseEvent ev = mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  e.mouseDoubleClickEvent(&ev, nullptr);
}

std::vector<int> labels(Mesh& mesh, const std::vector<CCIndex>& cells)
{
  std::vector<int> l;
  for(CCIndex c : cells)
    l.push_back(mesh.indexAttr()[c].label);
  return l;
}

// Every point has its mirror images under y -> -y and z -> -z among the points.
void expectSymmetric(const std::vector<P3>& points)
{
  for(const P3& p : points)
    for(const P3& m : {P3(p.x(), -p.y(), p.z()), P3(p.x(), p.y(), -p.z())})
      EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](const P3& q) { return near(q, m, 1e-9); }))
        << "no mirror image of " << p;
}

// The YZ plane seen from +x, y to the right and z up.
struct YZWorld : CameraWorld {
  YZWorld() : CameraWorld(P3(0, 0, 0), 250, P3(-1, 0, 0), P3(0, 0, 1)) {}
};

} // namespace

TEST(ContourEdit, DefaultXYEditorBuildsControlPointsAndCurve)
{
  CameraWorld world;
  MakeContourFiles(world.setup).run();
  ContourEditXY xy(world.setup);
  ASSERT_TRUE(xy.initialize(nullptr));
  const CCStructure& points = world.mesh.ccStructure("XY Control Points");
  const CCStructure& curve = world.mesh.ccStructure("XY Contour Curve");
  EXPECT_EQ(points.cellsOfDimension(0).size(), 11u);
  EXPECT_EQ(points.cellsOfDimension(1).size(), 10u);
  EXPECT_EQ(labels(world.mesh, points.cellsOfDimension(0)), std::vector<int>(11, 2));
  EXPECT_EQ(labels(world.mesh, points.cellsOfDimension(1)), std::vector<int>(10, 1));
  ASSERT_EQ(curve.cellsOfDimension(0).size(), 151u);
  EXPECT_EQ(curve.cellsOfDimension(1).size(), 150u);
  EXPECT_EQ(labels(world.mesh, curve.cellsOfDimension(0)), std::vector<int>(151, 1));
  EXPECT_EQ(world.mesh.labelCounter, 2) << "new labels go above the points' and the curve's";
  EXPECT_EQ(world.mesh.ccName(), "XY Contour Curve");
  EXPECT_EQ(positions(world.mesh, "XY Control Points"), xy.contour().getControlPoints());
  const std::vector<P3> c = positions(world.mesh, "XY Contour Curve");
  for(int i : {0, 75, 150})
    EXPECT_EQ(c[std::size_t(i)], xy.contour().point(i / 150.0));
  EXPECT_FALSE(xy.altHeld());

  // A negative resolution shows no curve; no mesh, an unreadable file and a symmetric request
  // outside the YZ plane are refused.
  xy.setParm("Resolution", "-3");
  ASSERT_TRUE(xy.initialize(nullptr));
  EXPECT_TRUE(curve.cellsOfDimension(0).empty());
  xy.setParm("Contour file", "none.con");
  EXPECT_FALSE(xy.initialize(nullptr));
  EXPECT_EQ(xy.errorMessage(), "Error:Cannot open file: none.con");
  EXPECT_EQ(points.cellsOfDimension(0).size(), 11u);
  xy.setParm("Contour file", "xycon.con");
  xy.setParm("Tetragonize", "Yes");
  EXPECT_EQ(thrown([&] { xy.initialize(nullptr); }),
            "Tetragonal symmetry only supported for YZ plane. \nPlease select X as your fixed plane");
  world.setup.processData()->meshes.clear();
  EXPECT_EQ(thrown([&] { xy.initialize(nullptr); }),
            "Tools/Cell Maker/Surface Maker/XY Contour Edit::initialize No current mesh");
}

TEST(ContourEdit, PressPicksTheLaterPointAndDragsStayInTheFixedPlane)
{
  CameraWorld world(P3(100, 0, 0), 200);
  // Points 1 and 2 lie within a few pixels of each other.
  writeContour("pick.con", {P3(0, 0, 0), P3(100, 0, 0), P3(101, 0, 0), P3(200, 50, 0)}, false);
  ContourEditXY xy(world.setup);
  xy.setParm("Contour file", "pick.con");
  ASSERT_TRUE(xy.initialize(nullptr));
  const QPoint at = world.pixel(P3(100.5, 0, 0));
  ASSERT_LE(norm(world.screen(P3(100, 0, 0)) - world.screen(P3(101, 0, 0))), 10.0);

  press(xy, at);
  const QPoint to = at + QPoint(30, -40);
  moveTo(xy, to);
  std::vector<P3> p = xy.contour().getControlPoints();
  EXPECT_EQ(p[1], P3(100, 0, 0));
  EXPECT_EQ(p[2].z(), 0.0);
  EXPECT_LT(norm(world.screen(p[2]) - P3(to.x(), to.y(), world.screen(p[2]).z())), 1e-6);
  EXPECT_EQ(positions(world.mesh, "XY Control Points")[2], p[2]);
  EXPECT_EQ(positions(world.mesh, "XY Contour Curve").back(), xy.contour().point(1.0));
  release(xy, to);
  moveTo(xy, at);
  EXPECT_EQ(xy.contour().getControlPoints(), p);

  // A press that hits nothing picks nothing; a right press is ignored.
  press(xy, QPoint(5, 5));
  moveTo(xy, at);
  press(xy, world.pixel(p[3]), Qt::RightButton);
  moveTo(xy, at);
  EXPECT_EQ(xy.contour().getControlPoints(), p);

  // Without a fixed plane the point stays on the view ray at its old depth.
  xy.setParm("Fixed plane", "NONE");
  ASSERT_TRUE(xy.initialize(nullptr));
  const P3 before = world.screen(xy.contour().getControlPoints()[3]);
  press(xy, world.pixel(xy.contour().getControlPoints()[3]));
  moveTo(xy, QPoint(700, 100));
  const P3 after = world.screen(xy.contour().getControlPoints()[3]);
  EXPECT_NEAR(after.x(), 700, 1e-6);
  EXPECT_NEAR(after.y(), 100, 1e-6);
  EXPECT_NEAR(after.z(), before.z(), 1e-9);
}

TEST(ContourEdit, YZDragsKeepXZero)
{
  YZWorld world;
  MakeContourFiles(world.setup).run();
  ContourEditYZ yz(world.setup);
  ASSERT_TRUE(yz.initialize(nullptr));
  ASSERT_EQ(yz.contour().getControlPoints().size(), 16u);
  press(yz, world.pixel(P3(0, 65, 50)));
  moveTo(yz, world.pixel(P3(0, 80, 90)));
  const P3 moved = yz.contour().getControlPoints()[2];
  EXPECT_EQ(moved.x(), 0.0);
  EXPECT_NEAR(moved.y(), 80, 1.0);
  EXPECT_NEAR(moved.z(), 90, 1.0);
}

TEST(ContourEdit, MiddleClicksDeleteOrInsertAndDoubleClicksToggleClosed)
{
  CameraWorld world(P3(50, 50, 0), 150);
  const std::vector<P3> square = {P3(0, 0, 0), P3(100, 0, 0), P3(100, 100, 0), P3(0, 100, 0)};
  writeContour("sq.con", square, true);
  ContourEditXY xy(world.setup);
  xy.setParm("Contour file", "sq.con");
  ASSERT_TRUE(xy.initialize(nullptr));
  const CCStructure& points = world.mesh.ccStructure("XY Control Points");

  // Closest to the closing segment (0, 100)-(0, 0): the first of the two segments 50 away takes it.
  press(xy, world.pixel(P3(0, 50, 0)), Qt::MiddleButton);
  std::vector<P3> p = xy.contour().getControlPoints();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_NEAR(p[1].x(), 0, 0.5);
  EXPECT_NEAR(p[1].y(), 50, 0.5);
  EXPECT_EQ(p[1].z(), 0.0);
  EXPECT_EQ(p[4], square[3]);
  EXPECT_EQ(points.cellsOfDimension(0).size(), 5u);
  EXPECT_EQ(points.cellsOfDimension(1).size(), 4u);

  // Two points within the radius go together.
  writeContour("two.con", {P3(0, 0, 0), P3(100, 0, 0), P3(100.5, 0, 0), P3(0, 100, 0)}, false);
  xy.setParm("Contour file", "two.con");
  ASSERT_TRUE(xy.initialize(nullptr));
  press(xy, world.pixel(P3(100.2, 0, 0)), Qt::MiddleButton);
  EXPECT_EQ(xy.contour().getControlPoints(), (std::vector<P3>{P3(0, 0, 0), P3(0, 100, 0)}));

  // Open and closed; the control points never show a closing edge.
  xy.setParm("Contour file", "sq.con");
  ASSERT_TRUE(xy.initialize(nullptr));
  doubleClick(xy, QPoint(1, 1));
  EXPECT_FALSE(xy.contour().closed());
  EXPECT_NE(xy.contour().point(1.0), xy.contour().point(0.0));
  doubleClick(xy, QPoint(1, 1));
  EXPECT_TRUE(xy.contour().closed());
  EXPECT_TRUE(near(positions(world.mesh, "XY Contour Curve").back(), square[0], 1e-9));
  EXPECT_EQ(points.cellsOfDimension(1).size(), 3u);

  // While inactive neither edits; a pick makes the editor active again.
  xy.active = false;
  doubleClick(xy, QPoint(1, 1));
  press(xy, world.pixel(square[2]), Qt::MiddleButton);
  EXPECT_TRUE(xy.contour().closed());
  EXPECT_EQ(xy.contour().getControlPoints(), square);
  press(xy, world.pixel(square[2]));
  EXPECT_TRUE(xy.active);
}

TEST(ContourEdit, SymmetricModeKeepsFourQuarters)
{
  YZWorld world;
  MakeContourFiles(world.setup).run();
  ContourEditYZ yz(world.setup);
  yz.setParm("Tetragonize", "Yes");
  ASSERT_TRUE(yz.initialize(nullptr));
  std::vector<P3> p = yz.contour().getControlPoints();
  ASSERT_EQ(p.size(), 16u);
  EXPECT_EQ(p[15], P3(0, 170, -15));  // the first quarter mirrored over the uneven default
  expectSymmetric(p);

  press(yz, world.pixel(P3(0, 110, 40)), Qt::MiddleButton);
  p = yz.contour().getControlPoints();
  EXPECT_EQ(p.size(), 12u);
  expectSymmetric(p);
  EXPECT_EQ(world.mesh.ccStructure("YZ Control Points").cellsOfDimension(0).size(), 12u);
  press(yz, world.pixel(P3(0, 140, 20)), Qt::MiddleButton);
  EXPECT_EQ(yz.contour().getControlPoints().size(), 16u);
  expectSymmetric(yz.contour().getControlPoints());

  ASSERT_TRUE(yz.initialize(nullptr));
  press(yz, world.pixel(P3(0, 90, 60)), Qt::MiddleButton);
  p = yz.contour().getControlPoints();
  EXPECT_EQ(p.size(), 20u);
  expectSymmetric(p);

  // A drag in the second quarter drives the other three.
  press(yz, world.pixel(p[6]));
  moveTo(yz, world.pixel(P3(0, -60, 100)));
  expectSymmetric(yz.contour().getControlPoints());
  release(yz, QPoint());

  // Fewer than four points give no quarters to insert into: refused.
  writeContour("three.con", {P3(0, 10, 10), P3(0, -10, 10), P3(0, -10, -10)}, true);
  yz.setParm("Contour file", "three.con");
  ASSERT_TRUE(yz.initialize(nullptr));
  StderrCapture err;
  press(yz, world.pixel(P3(0, 100, 100)), Qt::MiddleButton);
  EXPECT_EQ(yz.contour().getControlPoints().size(), 3u);
  EXPECT_NE(err.text().find("at least 4 control points"), std::string::npos);
}

TEST(ContourEdit, FinalizeWritesTheContourAlsoWithoutEdits)
{
  CameraWorld world;
  MakeContourFiles(world.setup).run();
  ContourEditXY xy(world.setup);
  ASSERT_TRUE(xy.initialize(nullptr));
  const std::vector<P3> loaded = xy.contour().getControlPoints();
  ASSERT_TRUE(QFile::remove("xycon.con"));
  ASSERT_TRUE(xy.finalize(nullptr));
  Contour back;
  ASSERT_TRUE(back.readFromFile("xycon.con"));
  EXPECT_EQ(back.getControlPoints(), loaded);

  ASSERT_TRUE(xy.initialize(nullptr));
  press(xy, world.pixel(loaded[5]));
  moveTo(xy, world.pixel(loaded[5]) + QPoint(0, -30));
  ASSERT_TRUE(xy.finalize(nullptr));
  ASSERT_TRUE(back.readFromFile("xycon.con"));
  EXPECT_EQ(back.getControlPoints(), xy.contour().getControlPoints());
  EXPECT_GT(back.getControlPoints()[5].y(), loaded[5].y());
}
