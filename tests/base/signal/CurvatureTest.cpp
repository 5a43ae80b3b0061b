// Curvature of meshed analytic surfaces, beside VTK's vtkCurvatures, and its CSV table.

#include "SignalTestUtil.h"

#include "MeshProcessSignalArithmetic.hpp"
#include "MeshProcessSignalCurvature.hpp"

#include "base/Progress.h"
#include "base/Units.h"
#include "base/UserCancel.h"
#include "data/ColorMapLookup.h"
#include "geom/SymmetricTensor.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace vlt;
using namespace sigtest;

namespace {

const double Pi = std::acos(-1.0);

// The curvatures of a vertex from the axis attribute, larger first.
std::pair<double, double> pairOf(const SymmetricTensor& t)
{
  return std::minmax(t.evals()[0], t.evals()[1], [](double a, double b) { return a > b; });
}

class Curvature : public WithMesh {
protected:
  MeshProjectCurvature process{setup};
};

} // namespace

TEST_F(Curvature, AnalyticSurfacesGiveTheirPrincipalCurvatures)
{
  // Expected (larger, smaller) curvature at a point; positive where the surface bends away from
  // its outward normal. Every vertex judged is within 2 % of the surface's largest curvature; the
  // neighbourhoods are a sixth of the smallest radius or less, where the fit's bias stays small.
  struct Case {
    const char* name;
    Surface surface;
    const char* neighborhood;
    std::function<bool(const P3&)> judged;  // interior points only, away from open borders
    std::function<std::pair<double, double>(const P3&)> expected;
    double scale, tolerance;
  };
  const double R = 10.0, rc = 5.0, big = 10.0, small = 3.0;
  const Case cases[] = {
    {"sphere", sphere(R, 5), "1.5", [](const P3&) { return true; },
     [&](const P3&) { return std::make_pair(1 / R, 1 / R); }, 1 / R, 0.02},
    {"cylinder", cylinder(rc, 20.0, 64, 40), "1.0", [](const P3& p) { return p[2] > 4 && p[2] < 16; },
     [&](const P3&) { return std::make_pair(1 / rc, 0.0); }, 1 / rc, 0.02},
    {"torus", torus(big, small, 160, 64), "0.8", [](const P3&) { return true; },
     [&](const P3& p) {
       // v from the point's place on its tube circle: cos v = (rho - big) / small.
       const double cosv = (std::hypot(p[0], p[1]) - big) / small;
       const double ku = cosv / (big + small * cosv), kv = 1 / small;
       return std::make_pair(std::max(ku, kv), std::min(ku, kv));
     },
     1 / small, 0.02},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cells cells = addSurface(*mesh, c.name, c.surface);
    process.setParm("Neighborhood", c.neighborhood);
    ASSERT_TRUE(process.run());
    const AttrMap<CCIndex, SymmetricTensor>& axis = mesh->axisAttr(c.name, "Gaussian Curvature");
    const AttrMap<CCIndex, double>& gauss = mesh->signalAttr<double>("Gaussian Curvature");
    ASSERT_EQ(axis.size(), cells.vertices.size());
    double worst = 0;
    int judged = 0;
    for(std::size_t i = 0; i < cells.vertices.size(); ++i) {
      const P3& p = c.surface.points[i];
      if(!c.judged(p))
        continue;
      ++judged;
      const auto got = pairOf(axis[cells.vertices[i]]);
      const auto want = c.expected(p);
      worst = std::max({worst, std::abs(got.first - want.first), std::abs(got.second - want.second)});
      EXPECT_NEAR(gauss[cells.vertices[i]], got.first * got.second, 1e-12);
    }
    EXPECT_GT(judged, 100);
    EXPECT_LE(worst / c.scale, c.tolerance) << "largest error " << worst;
  }
}

TEST_F(Curvature, AgreesWithVtkCurvatures)
{
  // VTK's discrete Gaussian (angle deficit) and mean curvature at the points of the same mesh.
  const Surface s = torus(10.0, 3.0, 160, 64);
  const Cells cells = addSurface(*mesh, "Torus", s);
  process.setParm("Neighborhood", "0.8");
  ASSERT_TRUE(process.run());
  MeshProjectCurvature mean(setup);
  mean.setParm("Type", "Average");
  mean.setParm("Neighborhood", "0.8");
  ASSERT_TRUE(mean.run());

  QJsonArray points, triangles;
  for(const P3& p : s.points)
    points.append(jsonPoint(p));
  for(const auto& t : s.triangles)
    triangles.append(QJsonArray{int(t[0]), int(t[1]), int(t[2])});
  const test::OracleResult vtk = oracle("vtkcurv", QJsonObject{{"points", points}, {"triangles", triangles}});
  VLT_PYTHON_OR_SKIP(vtk);
  const QJsonArray vtkGauss = vtk.json()["gauss"].toArray(), vtkMean = vtk.json()["mean"].toArray();
  ASSERT_EQ(vtkGauss.size(), int(s.points.size()));

  // The Gaussian curvature of this torus spans -1/21 to 1/39 per um^2, the mean curvature 0.095
  // to 0.205 per um: the two estimates agree within 3 % of the largest magnitude at every point.
  const auto& gauss = mesh->signalAttr<double>("Gaussian Curvature");
  const auto& average = mesh->signalAttr<double>("Average Curvature");
  double worstK = 0, worstH = 0;
  for(std::size_t i = 0; i < s.points.size(); ++i) {
    worstK = std::max(worstK, std::abs(gauss[cells.vertices[i]] - vtkGauss[int(i)].toDouble()));
    worstH = std::max(worstH, std::abs(average[cells.vertices[i]] - vtkMean[int(i)].toDouble()));
  }
  EXPECT_LE(worstK, 0.03 / 21) << worstK;
  EXPECT_LE(worstH, 0.03 * 0.205) << worstH;
}

TEST_F(Curvature, DefaultsWriteSignalAxisUnitRangeAndFaces)
{
  const Cells cells = addSurface(*mesh, "Sphere", sphere(30.0, 3));
  mesh->setSignal("Other");
  ASSERT_TRUE(process.run());
  const QString name = "Gaussian Curvature";
  ASSERT_TRUE(mesh->signalExists(name));
  EXPECT_EQ(mesh->signalUnit(name), UM_2);
  EXPECT_EQ(mesh->signalUnit("Other"), "");
  // Shown in the scheme through a range over the display range, with its colour bar.
  ColorMap jet;
  setColors(jet, "Uniform Jet", 0);
  showValueRange(jet, mesh->signalBounds(name), name, UM_2);
  EXPECT_TRUE(mesh->signalColorMap(name) == jet);
  EXPECT_EQ(mesh->signalColorMap(name).type, ColorMap::RANGE);
  const auto& s = mesh->signalAttr<double>(name);
  EXPECT_EQ(s.size(), cells.vertices.size() + cells.faces.size());
  const auto fv = mesh->ccStructure("Sphere").faceVertices(cells.faces[0]);
  EXPECT_DOUBLE_EQ(s[cells.faces[0]], (s[fv[0]] + s[fv[1]] + s[fv[2]]) / 3);
  // The range is the 85 % band of the vertex values, all near 1/900.
  Vector<2, double> band;
  ASSERT_TRUE(MeshRescaleSignal(setup).run(cells.vertices, mesh->indexAttr(), s, false, 85.0, -50.0, 50.0, band));
  EXPECT_EQ(mesh->signalBounds(name), band);
  EXPECT_NEAR(band[0], 1.0 / 900, 0.1 / 900);
  EXPECT_NEAR(band[1], 1.0 / 900, 0.1 / 900);
  EXPECT_LT(band[0], band[1]);

  // Shown when the run ends: current, on the faces.
  QWidget window;
  EXPECT_TRUE(process.finalize(&window));
  EXPECT_EQ(mesh->signal(), name);

  // An existing signal keeps its colour map; other types give other units.
  mesh->signalColorMap(name).colors = {Color<unsigned char>(1, 2, 3, 4)};
  process.setParm("Signal", name);
  process.setParm("Type", "Minimal");
  ASSERT_TRUE(process.run());
  EXPECT_EQ(mesh->signalColorMap(name).colors.size(), 1u);
  EXPECT_EQ(mesh->signalUnit(name), UM_1);
}

TEST_F(Curvature, CsvHasARowPerActiveVertex)
{
  const Cells cells = addSurface(*mesh, "Sphere", sphere(5.0, 2));
  for(int i : {3, 8, 17, 40, 41})
    mesh->indexAttr()[cells.vertices[std::size_t(i)]].selected = true;
  mesh->indexAttr()[cells.vertices[8]].label = 12;
  const QString file = QDir::current().filePath("curv.csv");
  process.setParm("Output", file);
  process.setParm("Select Nhbd", "Yes");
  process.setParm("Neighborhood", "0");
  ASSERT_TRUE(process.run());
  EXPECT_TRUE(process.errorMessage().isEmpty());
  EXPECT_EQ(mesh->axisAttr("Sphere", "Gaussian Curvature").size(), 5u);

  const test::OracleResult table = test::runPython("tests/base/signal/signal_oracle.py", {"csv", file});
  VLT_PYTHON_OR_SKIP(table);
  const QJsonObject t = table.json();
  EXPECT_EQ(t["rows"].toInt(), 5);
  const QStringList columns = t["columns"].toVariant().toStringList();
  EXPECT_EQ(columns, QStringList({"X", "Y", "Z", "Label", "X1", "Y1", "Z1", "X2", "Y2", "Z2",
                                  QString("k1 (1/%1)").arg(UM), QString("k2 (1/%1)").arg(UM)}));
  EXPECT_NEAR(t["X"].toArray()[1].toDouble(), mesh->indexAttr()[cells.vertices[8]].pos[0], 1e-8);
  EXPECT_EQ(t["Label"].toArray()[1].toInt(), 12);

  // A file that cannot be written: the run goes on and says why.
  process.setParm("Output", QDir::current().filePath("no/such/folder/curv.csv"));
  mesh->signalAttr<double>("Gaussian Curvature").clear();
  ASSERT_TRUE(process.run());
  EXPECT_TRUE(process.errorMessage().startsWith("Error, could not open file '"));
  EXPECT_EQ(mesh->signalAttr<double>("Gaussian Curvature").size(), 5u + cells.faces.size());
}

TEST_F(Curvature, CancelLeavesSignalAndAxis)
{
  const Cells cells = addSurface(*mesh, "Sphere", sphere(5.0, 2));
  mesh->signalAttr<double>("Gaussian Curvature")[cells.vertices[0]] = 7.0;
  mesh->axisAttr("Sphere", "Gaussian Curvature")[cells.vertices[1]] = SymmetricTensor();
  const QString file = QDir::current().filePath("cancelled.csv");
  process.setParm("Output", file);
  progressCancel();
  EXPECT_THROW(process.run(), UserCancelException);
  progressClearCancel();
  EXPECT_EQ(mesh->signalAttr<double>("Gaussian Curvature").size(), 1u);
  EXPECT_EQ(mesh->signalAttr<double>("Gaussian Curvature")[cells.vertices[0]], 7.0);
  EXPECT_EQ(mesh->axisAttr("Sphere", "Gaussian Curvature").size(), 1u);
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Curvature, SignedAverageAbsTakesTheSignOfTheLargerCurvature)
{
  // On the torus's inner equator the curvatures are 1/3 and -1/7: (1/3 + 1/7) / 2, positive.
  const Surface s = torus(10.0, 3.0, 120, 48);
  const Cells cells = addSurface(*mesh, "Torus", s);
  process.setParm("Type", "SignedAverageAbs");
  process.setParm("Neighborhood", "1.2");
  ASSERT_TRUE(process.run());
  const auto& signal = mesh->signalAttr<double>("SignedAverageAbs Curvature");
  const std::size_t inner = 24 * 120;  // v = pi: j = 24, i = 0
  ASSERT_NEAR(std::hypot(s.points[inner][0], s.points[inner][1]), 7.0, 1e-9);
  EXPECT_NEAR(signal[cells.vertices[inner]], (1.0 / 3 + 1.0 / 7) / 2, 0.01);
  EXPECT_EQ(mesh->signalUnit("SignedAverageAbs Curvature"), UM_1);
}
