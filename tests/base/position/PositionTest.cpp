/*
 * Checks the processes that move mesh vertices: rotate, translate, center, shrink, scale, two
 * kinds of smoothing and the transform by the stack's frame. Most tests hand a process a local
 * complex and attribute map, where the result depends on nothing else; the others call run()
 * without arguments, which works on the fixture's mesh and the process parameters. Expected
 * positions come from hand-worked cases, from a python reference or from a copy of the frame.
 * Selection is part of the input, so tests that set it on a vertex carry it into their later
 * steps.
 */
#include "PositionTestUtil.h"

#include "CancelAt.h"
#include "Registrations.h"
#include "ThreadCount.h"
#include "ThrownText.h"
#include "WithMesh.h"

#include "MeshProcessPosition.hpp"

#include "base/UserCancel.h"
#include "data/CCDrawParms.h"

#include <QGLViewer/manipulatedFrame.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace vlt;
using namespace postest;
using vlt::test::thrownText;

namespace {

// The tolerance is absolute and applies to each component by itself, so tests with larger
// coordinates pass a wider one.
void expectNear(const Point& got, const Point& want, double tolerance = 1e-12)
{
  for(int i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

class PositionTest : public vlt::test::WithMesh {
protected:
  CCStructure& cs() { return mesh->ccStructure("Mesh"); }
  IndexAttr& ia() { return mesh->indexAttr(); }
  // Loose vertices at the points in the current complex "Mesh".
  std::vector<CCIndex> vertices(const std::vector<Point>& points)
  {
    // Makes "Mesh" the current complex, which run() without arguments works on.
    mesh->setCCName("Mesh");
    return addVertices(cs(), ia(), points);
  }
};

} // namespace

TEST_F(PositionTest, RotationEqualsScipysRotationVector)
{
  RotateMesh rotate(setup);
  // A case turns its points by angle degrees about the line through fixed along axis. In the
  // second case (2, 0, 0) lies (1, 0, 0) from the fixed point; that offset turns to (0, 1, 0),
  // giving (1, 1, 0), while the fixed point itself stays.
  struct Case {
    Point fixed, axis;
    double angle;
    std::vector<Point> points, expected;
  };
  const std::vector<Case> cases = {
    {{0, 0, 0}, {0, 0, 1}, 90, {{1, 0, 0}}, {{0, 1, 0}}},
    {{1, 0, 0}, {0, 0, 1}, 90, {{1, 0, 0}, {2, 0, 0}}, {{1, 0, 0}, {1, 1, 0}}},
    {{0, 0, 0}, {0, 0, 5}, 90, {{1, 0, 0}}, {{0, 1, 0}}},  // the axis length does not matter
    {{0, 0, 0}, {0, 0, 1e-4}, 90, {{1, 0, 0}}, {{0, 1, 0}}},  // squared length 1e-8 is accepted
    {{0.5, -2, 3}, {1, 2, -0.5}, 360, {{1, 2, 3}}, {{1, 2, 3}}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    // A fresh map and complex for each case: run moves the whole complex, so vertices of earlier
    // cases would be turned again.
    IndexAttr local;
    CCStructure complex;
    const std::vector<CCIndex> v = addVertices(complex, local, c.points);
    ASSERT_TRUE(rotate.run(complex, local, c.fixed, c.axis, c.angle));
    for(std::size_t i = 0; i < v.size(); ++i)
      expectNear(local[v[i]].pos, c.expected[i]);
  }

  // Random points, axes and angles against scipy.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(-10, 10);
  for(int trial = 0; trial < 4; ++trial) {
    std::vector<Point> points(50);
    for(Point& p : points)
      p = Point(uniform(random), uniform(random), uniform(random));
    const Point fixed(uniform(random), uniform(random), uniform(random));
    const Point axis(uniform(random), uniform(random), uniform(random));
    // Gives angles from -360 to 360 degrees, so both turning directions occur.
    const double angle = uniform(random) * 36;
    const auto result = oracle(QJsonObject{{"op", "rotate"}, {"points", toJson(points)}, {"fixed", toJson(fixed)},
                                           {"axis", toJson(axis)}, {"angle", angle}});
    VLT_PYTHON_OR_SKIP(result);
    const std::vector<Point> expected = pointsOf(result.json()["points"].toArray());
    IndexAttr local;
    CCStructure complex;
    const std::vector<CCIndex> v = addVertices(complex, local, points);
    ASSERT_TRUE(rotate.run(complex, local, fixed, axis, angle));
    // A point and the fixed point can lie 20 apart in each component, and rounding grows with that
    // distance, hence 2e-11 here.
    for(std::size_t i = 0; i < v.size(); ++i)
      expectNear(local[v[i]].pos, expected[i], 1e-12 * 20);
  }

  // Axes too short are refused and move nothing.
  const std::vector<CCIndex> v = vertices({{1, 0, 0}});
  // The second axis has squared length 1e-10 and is refused, while 1e-8 passed above, so the limit
  // lies between the two.
  for(const Point& axis : {Point(0, 0, 0), Point(0, 0, 1e-5)}) {
    EXPECT_EQ(thrownText([&] { rotate.run(cs(), ia(), Point(0, 0, 0), axis, 90); }),
              "Mesh/Position/Rotate Mesh::run: Rotation axis must be nonzero");
    EXPECT_EQ(ia()[v[0]].pos, Point(1, 0, 0));
  }
}

TEST_F(PositionTest, SmallCases)
{
  // Center: the centre of the bounding box, not the mean; the selection does not restrict it.
  std::vector<CCIndex> v = vertices({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}});
  // Center must ignore this selection, but Translate below depends on it: only this vertex moves
  // there.
  ia()[v[0]].selected = true;
  CenterMesh center(setup);
  ASSERT_TRUE(center.run());
  // The box runs from 0 to 10, so its centre is 5 and every x drops by 5; the mean would have been
  // 11/3.
  EXPECT_EQ(positions(ia(), v), (std::vector<Point>{{-5, 0, 0}, {-4, 0, 0}, {5, 0, 0}}));
  // The run must also flag the positions as changed in the draw parameters, besides moving the
  // vertices.
  EXPECT_TRUE(mesh->drawParms("Mesh").isChanged(CCDrawParms::ChangePositions));

  // Translate: the selected vertices only; a short vector is padded with 0.
  TranslateMesh translate(setup);
  // Read as (1, 2, 0), which takes the selected vertex from (-5, 0, 0) to (-4, 2, 0).
  translate.setParm("Translation", "1 2");
  ASSERT_TRUE(translate.run());
  EXPECT_EQ(positions(ia(), v), (std::vector<Point>{{-4, 2, 0}, {-4, 0, 0}, {5, 0, 0}}));

  // Shrink along the stored normal, its length counting.
  IndexAttr local;
  CCStructure complex;
  v = addVertices(complex, local, {{0, 0, 5}, {0, 0, 5}});
  // The normal is used unnormalized: with amount 1 this vertex goes from z = 5 to 5 - 2 = 3, the
  // other to 5 - 1 = 4.
  local[v[0]].nrml = Point(0, 0, 2);
  local[v[1]].nrml = Point(0, 0, 1);
  ShrinkMesh shrink(setup);
  ASSERT_TRUE(shrink.run(complex, local, 1.0));
  EXPECT_EQ(positions(local, v), (std::vector<Point>{{0, 0, 3}, {0, 0, 4}}));
  // A negative amount grows the mesh by the same rule, so the second vertex returns from 4 to 5.
  ASSERT_TRUE(shrink.run(complex, local, -1.0));
  EXPECT_EQ(local[v[1]].pos, Point(0, 0, 5));
  CCStructure empty;
  // An empty complex makes Shrink return false, while Scale below returns true for it.
  EXPECT_FALSE(shrink.run(empty, local, 1.0));

  // Scale about the origin; a negative factor mirrors.
  ScaleMesh scale(setup);
  local[v[0]].pos = Point(2, 4, 6);
  local[v[1]].pos = Point(1, 1, 1);
  // With one vertex selected only that one is scaled; once the selection is cleared, the next run
  // scales the whole complex.
  local[v[1]].selected = true;
  ASSERT_TRUE(scale.run(complex, local, -1, 3, 0.5));
  EXPECT_EQ(positions(local, v), (std::vector<Point>{{2, 4, 6}, {-1, 3, 0.5}}));
  local[v[1]].selected = false;
  ASSERT_TRUE(scale.run(complex, local, 0.5, 0.5, 0.5));
  EXPECT_EQ(local[v[0]].pos, Point(1, 2, 3));
  EXPECT_TRUE(scale.run(empty, local, 2, 2, 2));

  // Smooth Border: each border vertex goes to the mean of itself and its border neighbours.
  CCStructure triangle;
  IndexAttr tia;
  // In a single triangle all three vertices are on the border and neighbour each other, so each
  // goes to the common mean: x = (0 + 1 + 2) / 3 = 1 and y = 0.3 / 3 = 0.1.
  const Surface s = addSurface(triangle, tia, {{0, 0, 0}, {1, 0.3, 0}, {2, 0, 0}}, {{0, 1, 2}});
  SmoothBorder border(setup);
  ASSERT_TRUE(border.run(triangle, tia, 1));
  expectNear(tia[s.vertices[1]].pos, Point(1, 0.1, 0));
  // Holds only if the pass reads the old positions throughout. Had vertex 1 already been moved to
  // y = 0.1, this vertex would end at y = 0.1 / 3.
  expectNear(tia[s.vertices[0]].pos, Point(1, 0.1, 0));
}

TEST_F(PositionTest, SmoothingPassesStopAtACancelKeepingThePassesDone)
{
  CCStructure triangle;
  IndexAttr tia;
  const Surface s = addSurface(triangle, tia, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}});
  // Only the corner (3, 0, 0) is active: each pass moves it to the mean of itself and the two
  // fixed corners.
  tia[s.vertices[1]].selected = true;
  // Replays the passes by hand; the corner at the origin adds nothing to the sum. From (3, 0, 0)
  // the vertex goes to (1, 1, 0), then (1/3, 4/3, 0), then (1/9, 13/9, 0).
  auto after = [&](int passes) {
    Point p(3, 0, 0);
    for(int i = 0; i < passes; ++i)
      p = (Point(0, 3, 0) + p) / 3.0;
    return p;
  };

  // SmoothBorder takes an unsigned count, so -1 is clamped to 0 first; converted directly it would
  // become a huge number of passes. SmoothMesh receives the -1 as it is.
  const std::vector<std::function<void(int)>> runs = {
    [&](int passes) { SmoothBorder(setup).run(triangle, tia, unsigned(std::max(passes, 0))); },
    [&](int passes) { SmoothMesh(setup).run(triangle, tia, passes, false); },
  };
  for(const auto& run : runs) {
    // Both processes work on the same triangle, so the active corner is put back before each.
    tia[s.vertices[1]].pos = Point(3, 0, 0);
    {
      // The request comes during the third pass and is seen before the fourth.
      vlt::test::CancelAt cancel(2);
      // Of the 5 passes asked for, 3 are complete when the exception leaves run, and their result
      // stays in the map.
      EXPECT_THROW(run(5), UserCancelException);
    }
    expectNear(tia[s.vertices[1]].pos, after(3));
    // The cancel object is gone by now, so these calls run to their end; zero and negative counts
    // must leave the vertex where it is.
    run(0);
    run(-1);
    expectNear(tia[s.vertices[1]].pos, after(3));
  }

  // Only selected neighbours count when asked: the unselected corner pulls nothing.
  tia[s.vertices[0]].pos = Point(0, 0, 0);
  tia[s.vertices[1]].pos = Point(3, 0, 0);
  tia[s.vertices[2]].pos = Point(0, 3, 0);
  // Now two corners are selected. Each averages itself with the other, (0 + 3) / 2 = 1.5, whereas
  // counting the third corner would give (1, 1, 0).
  tia[s.vertices[0]].selected = true;
  SmoothMesh(setup).run(triangle, tia, 1, true);
  expectNear(tia[s.vertices[1]].pos, Point(1.5, 0, 0));
  expectNear(tia[s.vertices[0]].pos, Point(1.5, 0, 0));
  // Unselected vertices are not moved, whichever neighbours count.
  expectNear(tia[s.vertices[2]].pos, Point(0, 3, 0));
}

TEST_F(PositionTest, ParallelLoopsAgreeWithOneThread)
{
  std::mt19937 random(3);
  std::uniform_real_distribution<double> uniform(-100, 100);
  std::vector<Point> points(100000);
  for(Point& p : points)
    p = Point(uniform(random), uniform(random), uniform(random));
  // Each call builds its own complex from the same points and returns the positions in point
  // order, so two runs can be compared although their cell indices differ.
  auto moved = [&](int threads) {
    IndexAttr local;
    CCStructure complex;
    const std::vector<CCIndex> v = addVertices(complex, local, points);
    vlt::test::withThreads(threads, [&] {
      TranslateMesh(setup).run(complex, local, Point(1, -2, 3));
      RotateMesh(setup).run(complex, local, Point(1, 2, 3), Point(-1, 0.5, 2), 33);
    });
    return positions(local, v);
  };
  // Compared exactly, without a tolerance: a vertex's result may not depend on how the loop is
  // split among threads.
  EXPECT_EQ(moved(1), moved(8));
}

TEST_F(PositionTest, TransformByFrameBakesTheFrameIntoEveryComplex)
{
  qglviewer::ManipulatedFrame& frame = stack->frame();
  frame.setPosition(qglviewer::Vec(3, -1, 2));
  frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(1, 2, 0.5), 0.7));
  // Keeps the frame's placement, because run resets the stack's frame to the identity and the
  // expected positions are worked out afterwards.
  qglviewer::Frame before;
  before.setPosition(frame.position());
  before.setOrientation(frame.orientation());

  const std::vector<Point> points = {{1.0 / 3, 2, 0.1}, {-4, 5.5, 1e-7}, {7, 0, -2}};
  const std::vector<CCIndex> a = vertices(points);
  IndexAttr& attr = ia();
  // This complex is not the current one, yet its vertices must move too. Both complexes share one
  // attribute map.
  const std::vector<CCIndex> b = addVertices(mesh->ccStructure("Other"), attr, points);
  mesh->ccStructure("Other").addCell(a[0], ccf::OrientedSet());  // shared with "Mesh": mapped once

  TransformMeshByFrame transform(setup);
  ASSERT_TRUE(transform.run());
  for(const std::vector<CCIndex>* cells : {&a, &b})
    for(std::size_t i = 0; i < points.size(); ++i) {
      // The expected position is the point taken from the frame's own coordinates to world
      // coordinates, so the mesh stays in place on screen once the frame is reset.
      const qglviewer::Vec w = before.inverseCoordinatesOf(qglviewer::Vec(points[i].x(), points[i].y(), points[i].z()));
      expectNear(attr[(*cells)[i]].pos, Point(w.x, w.y, w.z));
    }
  EXPECT_NEAR(frame.position().norm(), 0, 1e-15);
  const qglviewer::Quaternion q = frame.orientation();
  // A quaternion and its negative are the same rotation, so the identity may have the scalar part
  // 1 or -1.
  EXPECT_NEAR(std::abs(q[3]), 1, 1e-15);

  // Without its stack the mesh is refused unchanged.
  mesh->setStack(nullptr);
  mesh->setName("Gone");
  const Point kept = attr[a[1]].pos;
  EXPECT_EQ(thrownText([&] { transform.run(); }), "Mesh/Position/Transform Mesh by frame::run No stack for the mesh");
  EXPECT_EQ(attr[a[1]].pos, kept);
  mesh->setStack(stack);
}

TEST_F(PositionTest, RefusalsAndRegistrationOrder)
{
  mesh->setCCName("");
  // Shrink Mesh is left out here because it finds its mesh through its own stack and complex
  // parameters, which are tested below.
  const std::vector<std::function<void()>> runs = {
    [&] { TranslateMesh(setup).run(); }, [&] { RotateMesh(setup).run(); },
    [&] { CenterMesh(setup).run(); },    [&] { TransformMeshByFrame(setup).run(); },
    [&] { SmoothMesh(setup).run(); },    [&] { SmoothBorder(setup).run(); },
    [&] { ScaleMesh(setup).run(); },
  };
  // Must stay in the order of runs, as the two lists are matched by position.
  const char* names[] = {"Translate Mesh", "Rotate Mesh",  "Center Mesh", "Transform Mesh by frame",
                         "Smooth Mesh",    "Smooth Border", "Scale Mesh"};
  for(std::size_t i = 0; i < runs.size(); ++i)
    EXPECT_EQ(thrownText(runs[i]), std::string("Mesh/Position/") + names[i] + "::run No cell complex");

  ShrinkMesh shrink(setup);
  shrink.setParm("Stack", "Nowhere");
  EXPECT_EQ(thrownText([&] { shrink.run(); }),
            "Mesh/Position/Shrink Mesh::run Invalid stack name or no current stack: Nowhere");
  // The stack name is reset first, otherwise the error about the stack would hide the one about
  // the complex.
  shrink.setParm("Stack", "");
  shrink.setParm("CC Name", "Missing");
  EXPECT_EQ(thrownText([&] { shrink.run(); }),
            "Mesh/Position/Shrink Mesh::run Invalid cell complex name or no current cell complex: Missing");

  // The first string of each pair is the class name as the Itanium C++ ABI mangles it:
  // N3vlt13TranslateMeshE is vlt::TranslateMesh, 3 and 13 being the lengths of the parts. Renaming
  // a class therefore changes its entry.
  vlt::test::expectRegisteredInOrder(setup,
                                     {{"N3vlt13TranslateMeshE", "Mesh/Position/Translate Mesh"},
                                      {"N3vlt10RotateMeshE", "Mesh/Position/Rotate Mesh"},
                                      {"N3vlt10CenterMeshE", "Mesh/Position/Center Mesh"},
                                      {"N3vlt20TransformMeshByFrameE", "Mesh/Position/Transform Mesh by frame"},
                                      {"N3vlt10SmoothMeshE", "Mesh/Position/Smooth Mesh"},
                                      {"N3vlt12SmoothBorderE", "Mesh/Position/Smooth Border"},
                                      {"N3vlt10ShrinkMeshE", "Mesh/Position/Shrink Mesh"},
                                      {"N3vlt9ScaleMeshE", "Mesh/Position/Scale Mesh"}},
                                     true);
}
