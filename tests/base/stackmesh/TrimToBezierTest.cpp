// Trim Stack to Bezier on a planar cutting surface: the kept voxels against scipy's cKDTree, the
// mask mode, the axes, refusals, a cancel and the thread count.

#include "CancelAt.h"
#include "MeasuresTestUtil.h"
#include "StderrCapture.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include "StackProcessMorphology.hpp"

#include "base/Information.h"
#include "base/UserCancel.h"
#include "data/CuttingSurface.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <limits>
#include <string>
#include <vector>

using namespace measuretest;

namespace {

using Voxels = std::vector<ushort>;

// A 32 x 24 x 16 stack of 1 µm voxels placed by a rotated, shifted frame, and a plane of half
// extents 10 x 6 µm, tilted and moved in the scene.
struct BezierCase : MeasureMesh {
  BezierCase()
  {
    stack.setSize(Vector<3, unsigned>(32, 24, 16));
    stack.setStep(Vector<3, double>(1, 1, 1));
    stack.setOrigin(Vector<3, double>(0, 0, 0));
    stack.frame().setPosition(qglviewer::Vec(2, -1, 0.5));
    stack.frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), 0.3));
    for(std::size_t i = 0; i < store().data().size(); ++i)
      store().data()[i] = ushort(1 + i % 777);
    original = values();
    surface().mode = CuttingSurface::Plane;
    surface().size = {{10.0, 6.0, 1.0}};
    surface().frame.setPosition(qglviewer::Vec(18, 10, 9));
    surface().frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(1, 0.2, 0), 0.4));
  }
  CuttingSurface& surface() { return setup.processData()->cuttingSurface; }
  Store& store() { return *stack.currentStore(); }
  Voxels values() { return Voxels(store().data().begin(), store().data().end()); }

  // The samples of the plane at u = i / (n - 1) (and v likewise for "uv"), in the stack's frame.
  std::vector<Point> samples(int n, bool grid)
  {
    std::vector<Point> out;
    for(int i = 0; i < n; ++i)
      for(int j = 0; j < (grid ? n : 1); ++j) {
        const double u = double(i) / (n - 1), v = double(j) / (n - 1);
        const qglviewer::Vec local(-10 + 20 * u, -6 + 12 * v, 0);
        const qglviewer::Vec p = stack.frame().coordinatesOf(surface().frame.inverseCoordinatesOf(local));
        out.push_back(Point(p.x, p.y, p.z));
      }
    return out;
  }
  std::vector<Point> centres()
  {
    std::vector<Point> out;
    for(unsigned z = 0; z < 16; ++z)
      for(unsigned y = 0; y < 24; ++y)
        for(unsigned x = 0; x < 32; ++x)
          out.push_back(stack.imageToWorld(Vector<3, unsigned>(x, y, z)));
    return out;
  }
  Voxels original;
};

// The oracle's answer; its "distances" hold each query's distance to the nearest target.
test::OracleResult nearestDistances(const std::vector<Point>& targets, const std::vector<Point>& queries)
{
  QJsonArray t, q;
  for(const Point& p : targets)
    t.append(jsonPoint(p));
  for(const Point& p : queries)
    q.append(jsonPoint(p));
  return oracle("kdtree", QJsonObject{{"targets", t}, {"queries", q}});
}

} // namespace

TEST(TrimStackToBezier, KeepsTheVoxelsNearTheSamplesOnAnyThreadCount)
{
  BezierCase m;
  const std::vector<Point> centres = m.centres();
  struct Case {
    const char* axes;
    bool grid;
    double distance;
  };
  for(const Case& c : {Case{"uv", true, 2.5}, Case{"u", false, 4.0}}) {
    SCOPED_TRACE(c.axes);
    const test::OracleResult ref = nearestDistances(m.samples(7, c.grid), centres);
    VLT_PYTHON_OR_SKIP(ref);
    std::vector<double> d;
    for(const QJsonValue& v : ref.json()["distances"].toArray())
      d.push_back(v.toDouble());
    ASSERT_EQ(d.size(), m.original.size());
    Voxels expected(m.original.size());
    std::size_t kept = 0;
    for(std::size_t i = 0; i < d.size(); ++i) {
      expected[i] = d[i] < c.distance ? m.original[i] : 0;
      kept += expected[i] != 0;
    }
    EXPECT_GT(kept, 100u);
    for(int threads : {1, 0}) {
      testutil::withThreads(threads, [&] {
        m.store().data().assign(m.original.begin(), m.original.end());
        TrimStackToBezier trim(m.setup);
        trim.setParm("Axes", c.axes);
        trim.setParm("Points", "7");
        trim.setParm("Distance", QString::number(c.distance));
        test::StderrCapture err;
        ASSERT_TRUE(trim.run());
        EXPECT_EQ(err.text(), std::to_string(c.grid ? 49 : 7) + " points created to test\n");
        const Voxels got = m.values();
        std::size_t wrong = 0;
        for(std::size_t i = 0; i < got.size(); ++i)
          if(std::abs(d[i] - c.distance) > 1e-9)
            wrong += got[i] != expected[i];
        EXPECT_EQ(wrong, 0u) << threads << " threads";
      });
    }
  }
}

TEST(TrimStackToBezier, MaskPointsRefusalsAndCancel)
{
  BezierCase m;
  TrimStackToBezier trim(m.setup);
  // Mask mode paints the near voxels with the clamped value, the others keep theirs; one point
  // samples (0, 0) alone.
  trim.setParm("Mask", "Yes");
  trim.setParm("Fill Value", "70000");
  trim.setParm("Points", "1");
  trim.setParm("Distance", "3");
  test::StderrCapture err;
  ASSERT_TRUE(trim.run());
  EXPECT_EQ(err.text(), "1 points created to test\n");
  const Point corner = m.samples(2, false)[0];
  const std::vector<Point> centres = m.centres();
  const Voxels got = m.values();
  for(std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], norm(centres[i] - corner) < 3 ? 65535 : m.original[i]) << i;

  const std::string prefix = "Stack/Morphology/Trim Stack to Bezier::run ";
  struct Refusal {
    const char *parm, *value;
    std::string text;
  };
  m.store().data().assign(m.original.begin(), m.original.end());
  for(const Refusal& r : {Refusal{"Axes", "w", "Parameter 'Axes' must be one of 'u', 'v', 'uv', got 'w'"},
                          Refusal{"Distance", "0", prefix + "Distance must be > 0"},
                          Refusal{"Points", "0", prefix + "Points must be > 0"}}) {
    TrimStackToBezier bad(m.setup);
    bad.setParm(r.parm, r.value);
    EXPECT_EQ(test::thrownText([&] { bad.run(); }), r.text);
  }
  EXPECT_EQ(m.values(), m.original);

  // A cancel raises after the voxel pass; the slices not begun keep their values.
  TrimStackToBezier cancelled(m.setup);
  {
    test::CancelAt cancel(0);
    progressCancel();
    EXPECT_THROW(cancelled.run(), UserCancelException);
  }
  EXPECT_EQ(m.values(), m.original);
}

// A Bezier with a control point at NaN has no finite sample: each is left out, which the run
// says, and no voxel is near.
TEST(TrimStackToBezier, SamplesThatAreNotFiniteAreLeftOut)
{
  BezierCase m;
  CuttingSurface& surface = m.surface();
  surface.mode = CuttingSurface::BezierSurface;
  surface.bezier.ctrlX = surface.bezier.ctrlY = 3;
  surface.bezier.sizeX = 20;
  surface.bezier.sizeY = 12;
  ASSERT_TRUE(surface.bezier.initBez());
  surface.bezier.ctrlPoints[4].z = std::numeric_limits<double>::quiet_NaN();
  QStringList statuses;
  Information::init([&](const QString& text, bool) { statuses << text; });
  TrimStackToBezier trim(m.setup);
  trim.setParm("Axes", "uv");
  trim.setParm("Points", "7");
  test::StderrCapture err;
  const std::string thrown = test::thrownText([&] { EXPECT_TRUE(trim.run()); });
  QCoreApplication::processEvents();
  Information::init(nullptr);
  EXPECT_EQ(thrown, "");
  EXPECT_EQ(statuses, QStringList{"Trim Stack to Bezier: 49 points with a non-finite position left out"});
  EXPECT_EQ(err.text(), "0 points created to test\n");
  EXPECT_EQ(m.values(), Voxels(m.original.size(), 0));
}

// The cutting surface by its parameters: the plane (and the three-axis cut's plane) spans its
// half extents at z = 0, the Bezier mode follows its Bezier.
TEST(CuttingSurfaceEval, EveryModeByParameters)
{
  CuttingSurface s;
  s.size = {{10.0, 6.0, 2.0}};
  for(int mode : {int(CuttingSurface::Plane), int(CuttingSurface::ThreeAxis)}) {
    s.mode = mode;
    EXPECT_EQ(s.evalCoord(0, 0), Point(-10, -6, 0));
    EXPECT_EQ(s.evalCoord(1, 0.5), Point(10, 0, 0));
  }
  s.mode = CuttingSurface::BezierSurface;
  s.bezier.ctrlX = s.bezier.ctrlY = 3;
  s.bezier.sizeX = 8;
  s.bezier.sizeY = 4;
  ASSERT_TRUE(s.bezier.initBez());
  s.bezier.ctrlPoints[4].z = 2.0;
  for(const auto& uv : {std::make_pair(0.0, 0.0), std::make_pair(0.5, 0.5), std::make_pair(0.3, 0.9)})
    EXPECT_EQ(s.evalCoord(uv.first, uv.second), s.bezier.evalCoord(uv.first, uv.second));
  EXPECT_GT(s.evalCoord(0.5, 0.5)[2], 0.0);
}
