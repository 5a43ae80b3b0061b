// The heat-method distance: accuracy on a flat grid and a sphere, agreement with CGAL's heat
// method, the zero start and the whole process with its display.

#include "DistanceTestUtil.h"
#include "ThrownText.h"

#include "MeshProcessDistance.hpp"

#include "base/Units.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

using namespace vlt;
using namespace vlt::test;

namespace {

using P = Surface::Point;

// The heat-method distance from one point of the surface, scale 1, by point number.
std::vector<double> heatDistance(const Surface& s, int source)
{
  SurfaceWorld w(s);
  AttrMap<CCIndex, double> hodge, init, out;
  StderrCapture quiet;
  EXPECT_TRUE(HodgeDistance(w.setup).run(w.cs(), w.mesh.indexAttr(), {w.cells.vertices[std::size_t(source)]}, 1.0,
                                         hodge, init, out));
  return valuesOf(out, w.cells.vertices);
}

// Mean of |a - b| over the mean of b.
double meanError(const std::vector<double>& a, const std::vector<double>& b)
{
  double diff = 0, sum = 0;
  for(std::size_t i = 0; i < a.size(); ++i) {
    diff += std::abs(a[i] - b[i]);
    sum += std::abs(b[i]);
  }
  return diff / sum;
}

// CGAL's heat-method distances from one point, or an empty list when the tool is not built.
std::vector<double> cgalHeatDistance(const Surface& s, int source)
{
#ifdef VLT_CGAL_HEAT
  QProcess tool;
  tool.start(VLT_CGAL_HEAT, QStringList());
  QByteArray input = QByteArray::number(int(s.points.size())) + " " + QByteArray::number(int(s.triangles.size())) + "\n";
  for(const auto& p : s.points)
    input += QByteArray::number(p[0], 'g', 17) + " " + QByteArray::number(p[1], 'g', 17) + " "
             + QByteArray::number(p[2], 'g', 17) + "\n";
  for(const auto& t : s.triangles)
    input += QByteArray::number(t[0]) + " " + QByteArray::number(t[1]) + " " + QByteArray::number(t[2]) + "\n";
  input += "1 " + QByteArray::number(source) + "\n";
  tool.write(input);
  tool.closeWriteChannel();
  EXPECT_TRUE(tool.waitForFinished(120000));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
  std::vector<double> d;
  for(int i = 1; i <= int(s.points.size()) && i < lines.size(); ++i)
    d.push_back(lines[i].toDouble());
  EXPECT_EQ(d.size(), s.points.size());
  return d;
#else
  (void)s;
  (void)source;
  return {};
#endif
}

} // namespace

TEST(HeatDistance, ApproachesTheEuclideanDistanceOnAFlatGrid)
{
  const Surface s = plane(64, 64, 1.0, 0.0);
  const int source = 32 * 65 + 32;
  std::vector<double> euclid;
  for(const P& p : s.points)
    euclid.push_back(norm(p - s.points[std::size_t(source)]));
  const std::vector<double> d = heatDistance(s, source);
  EXPECT_EQ(*std::min_element(d.begin(), d.end()), 0.0);
  EXPECT_LT(meanError(d, euclid), 0.02);
}

TEST(HeatDistance, ApproachesTheGreatCircleDistanceOnASphere)
{
  // 2562 vertices. On finer spheres the heat of so short a flow falls below what its solve's
  // absolute tolerance resolves on the far side: the reach warning then tells to raise the scale.
  const Surface s = sphere(1.0, 4);
  const P from = s.points[0];
  std::vector<double> arc;
  for(const P& p : s.points)
    arc.push_back(std::acos(std::max(-1.0, std::min(1.0, p * from))));
  const std::vector<double> d = heatDistance(s, 0);
  EXPECT_LT(meanError(d, arc), 0.03);

  const std::vector<double> cgal = cgalHeatDistance(s, 0);
  if(cgal.empty())
    GTEST_SKIP() << "CGAL's heat method was not built";
  EXPECT_LT(meanError(d, cgal), 0.01);
}

TEST(HeatDistance, ZeroStartGivesZeroWithTheReachWarning)
{
  // No vertex selected: the distance starts from zero everywhere.
  struct Case {
    const char* name;
    std::function<bool(SurfaceWorld&)> run;
    const char* signal;
  };
  const Case cases[] = {
    {"Hodge Distance without a selection",
     [](SurfaceWorld& w) { return w.setup.getProcess("Mesh/Distance/Hodge Distance")->run(); }, "Hodge Distance"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceWorld w(plane(4, 4, 1.0, 0.0));
    StderrCapture err;
    ASSERT_TRUE(c.run(w));
    EXPECT_NE(err.text().find("DistanceField: Diffusion may not have reached the entire mesh; mesh may have bad "
                              "triangles or try increasing the diffusion scale parameter.\n"),
              std::string::npos);
    EXPECT_NE(err.text().find("Distance computation has bounds (0,0)\n"), std::string::npos) << err.text();
    EXPECT_EQ(valuesOf(w.mesh.signalAttr<double>(c.signal), w.cells.vertices), std::vector<double>(25, 0.0));
  }

  // Distance Field reading its own default initial signal after Hodge Init wrote "Hodge Init": the
  // signal it reads does not exist, and the run is refused before it writes anything.
  SurfaceWorld w(plane(4, 4, 1.0, 0.0));
  w.select({0});
  StderrCapture quiet;
  ASSERT_TRUE(w.setup.getProcess("Mesh/Distance/Hodge/Hodge Init")->run());
  ASSERT_TRUE(w.setup.getProcess("Mesh/Distance/Hodge/Hodge Values")->run());
  EXPECT_EQ(thrownText([&] { w.setup.getProcess("Mesh/Distance/Hodge/Distance Field")->run(); }),
            "Mesh/Distance/Hodge/Distance Field::run No signal named: Distance Init");
  EXPECT_FALSE(w.mesh.signalExists("Distance Init"));
  EXPECT_FALSE(w.mesh.signalExists("Distance Solution"));
}

TEST(HeatDistance, ProcessShowsTheDistanceAndKeepsOnlyNamedSignals)
{
  const Surface s = plane(6, 6, 1.0, 0.0);
  SurfaceWorld w(s);
  w.select({0});
  Process* p = w.setup.getProcess("Mesh/Distance/Hodge Distance");
  ASSERT_NE(p, nullptr);
  p->setParms(p->parmDefaults());
  p->setParm("Init Signal", "Start");
  StderrCapture quiet;
  ASSERT_TRUE(p->run());

  EXPECT_FALSE(w.mesh.signalExists("Hodge Values")) << "the Hodge values stayed local";
  EXPECT_TRUE(w.mesh.signalExists("Start"));
  const AttrMap<CCIndex, double>& d = w.mesh.signalAttr<double>("Hodge Distance");
  EXPECT_EQ(d[w.cells.vertices[0]], 0.0);
  EXPECT_GT(d[w.cells.vertices[48]], d[w.cells.vertices[8]]);
  const std::vector<CCIndex> corners = w.cs().faceVertices(w.cells.faces[5]);
  EXPECT_DOUBLE_EQ(d[w.cells.faces[5]], (d[corners[0]] + d[corners[1]] + d[corners[2]]) / 3);
  EXPECT_EQ(w.mesh.signal(), "Hodge Distance");
  EXPECT_EQ(w.mesh.signalUnit("Hodge Distance"), UM_1);
  EXPECT_EQ(w.mesh.drawParms("Mesh").currentRenderChoice("Faces"), "Hodge Distance");

  // Scale 0 is twice the bounding box's diagonal: 2 sqrt(72) here.
  AttrMap<CCIndex, double> hodge, init, fixed;
  ASSERT_TRUE(HodgeDistance(w.setup).run(w.cs(), w.mesh.indexAttr(), {w.cells.vertices[0]}, 2 * std::sqrt(72.0),
                                         hodge, init, fixed));
  for(const CCIndex& v : w.cells.vertices)
    EXPECT_DOUBLE_EQ(fixed[v], d[v]);
}
