// Cell-axis processes: projections, averages, gradients, line widths, arrows, shape principal
// components and fibril orientations.

#include "AxisTestUtil.h"

#include "CCTestMeshes.h"

#include "MeshProcessCellAxis.hpp"
#include "MeshProcessFibril.hpp"

#include "algo/UpdateGeometry.h"
#include "cc/CCStructure.h"
#include "data/ColorMap.h"

#include <QStringList>

#include <map>
#include <set>

using namespace vlt;
using namespace axistest;

namespace {

class CellAxes : public Axes {
protected:
  void SetUp() override
  {
    Axes::SetUp();
    // Two cells: label 1 (x < 2) and label 2 (x >= 2) of a 4 x 2 grid.
    cells = grid("Grid", 4, 2, 1.0, [](const P3& c) { return c[0] < 2 ? 1 : 2; });
    mesh->setLabeling("Labels");
  }
  CellAxisAttr& cellAxis(const QString& name) { return mesh->cellAxisAttr("Grid", name, "Labels"); }
  std::map<int, SymmetricTensor> entries(const QString& name)
  {
    const CellAxisAttr& a = cellAxis(name);
    return std::map<int, SymmetricTensor>(a.begin(), a.end());
  }
  Cells cells;
};

const P3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

} // namespace

TEST_F(CellAxes, ProjectDirsAndProjectAxis)
{
  cellAxis("A")[1] = SymmetricTensor(X, Y, P3(3, 2, 1));
  CellAxisProjectDirs dirs(setup);
  dirs.setParm("Cell Axis Name", "A");
  dirs.setParm("Use Frame", "No");
  dirs.setParm("First Direction", "0 1"); // two numbers: (0, 1, 0)
  ASSERT_EQ(thrownText([&] { dirs.run(); }), "");
  const SymmetricTensor p = cellAxis("A-Projected")[1];
  EXPECT_EQ(p.ev1(), Y);
  EXPECT_EQ(p.ev2(), X);
  EXPECT_EQ(p.evals(), P3(2, 3, 1));
  const struct {
    const char* first;
    const char* error;
  } refused[] = {
    {"1 1 0", "Mesh/Cell Axis/Project Dirs::run First and second direction are not orthogonal 0.707107"},
    {"0 0 0", "Mesh/Cell Axis/Project Dirs::run Invalid first direction"},
  };
  for(const auto& row : refused) {
    dirs.setParm("First Direction", row.first);
    EXPECT_EQ(thrownText([&] { dirs.run(); }), row.error);
  }
  EXPECT_EQ(entries("A-Projected").size(), 1u);

  // A onto B, which lacks label 2: the values along B's directions, no entry for 2.
  cellAxis("A")[2] = SymmetricTensor(X, Y, P3(1, 1, 1));
  cellAxis("B")[1] = SymmetricTensor(Z, X, P3(9, 9, 9));
  CellAxisProjectAxis onto(setup);
  onto.setParm("Cell Axis Name", "A");
  onto.setParm("Cell Axis Project", "B");
  ASSERT_EQ(thrownText([&] { onto.run(); }), "");
  const auto out = entries("A on B");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.at(1).ev1(), Z);
  EXPECT_EQ(out.at(1).evals(), P3(1, 3, 2));
}

TEST_F(CellAxes, AverageAndSignalGradientPerCell)
{
  // Every face's first direction is x: each cell's mean is x, its second direction x x z = -y.
  AxisAttr& faces = mesh->axisAttr("Grid", "Face Axis");
  for(CCIndex f : cells.faces)
    faces[f] = SymmetricTensor(X, Y, P3(1, 1, 1));
  CellAxisAverage average(setup);
  average.setParm("Labeling", "Labels");
  average.setParm("Axis Name", "Face Axis");
  ASSERT_EQ(thrownText([&] { average.run(); }), "");
  auto avg = entries("Face Axis-Averaged");
  ASSERT_EQ(avg.size(), 2u);
  EXPECT_LT(norm(avg.at(1).ev1() - X), 1e-12);
  EXPECT_LT(norm(avg.at(1).ev2() + Y), 1e-12);
  EXPECT_EQ(avg.at(1).evals(), P3(1, 1, 0));
  // Cell 1's directions cancel: no mean direction, so cell 1 keeps its earlier value.
  cellAxis("Face Axis-Averaged").clear();
  int n = 0;
  for(CCIndex f : cells.faces)
    if(mesh->indexAttr()[f].label == 1)
      faces[f] = SymmetricTensor(n++ % 2 ? X : -X, Y, P3(1, 1, 1));
  ASSERT_EQ(thrownText([&] { average.run(); }), "");
  avg = entries("Face Axis-Averaged");
  EXPECT_EQ(avg.size(), 1u);
  EXPECT_EQ(avg.count(2), 1u);

  // Signal gradient of s = 3 x + y through a labeling that knows only label 1.
  AttrMap<CCIndex, double>& s = mesh->signalAttr<double>("Ramp");
  for(CCIndex v : cells.vertices)
    s[v] = 3 * mesh->indexAttr()[v].pos[0] + mesh->indexAttr()[v].pos[1];
  (*mesh->labelMap("Tissue"))[1] = 7;
  CellAxisFromSignalGradient gradient(setup);
  gradient.setParm("Signal", "Ramp");
  gradient.setParm("Labeling", "Tissue");
  ASSERT_EQ(thrownText([&] { gradient.run(); }), "");
  const CellAxisAttr& g = mesh->cellAxisAttr("Grid", "Cell Signal Gradient", "Tissue");
  ASSERT_EQ(g.size(), 1u);
  EXPECT_LT(norm(g[7].ev1() - P3(3, 1, 0).normalized()), 1e-12);
  EXPECT_EQ(g[7].evals(), P3(1, 1, 1));
  EXPECT_EQ(mesh->labelMap("Tissue")->count(2), 1u); // entered as 0, contributing nothing
  EXPECT_EQ((*mesh->labelMap("Tissue"))[2], 0);
  // A flat signal: every triangle without gradient, no cell gets an entry.
  for(CCIndex v : cells.vertices)
    s[v] = 0;
  gradient.setParm("Labeling", "Labels");
  ASSERT_EQ(thrownText([&] { gradient.run(); }), "");
  EXPECT_TRUE(entries("Cell Signal Gradient").empty());
}

TEST_F(CellAxes, LineWidthRefusesBelowOne)
{
  cellAxis("A")[1] = SymmetricTensor(X, Y, P3(1, 1, 1));
  const struct {
    const char* width;
    const char* error;
  } widths[] = {
    {"0.5", "Mesh/Cell Axis/Cell Axis Line Width::run Line width cannot be less than 1.0"},
    {"thick", "Parameter 'Line Width' must be a number, got 'thick'"},
  };
  for(const auto& row : widths) {
    CellAxisLineWidth w(setup);
    w.setParm("Cell Axis Name", "A");
    w.setParm("Line Width", row.width);
    EXPECT_EQ(thrownText([&] { w.run(); }), row.error);
  }
  CellAxisLineWidth w(setup);
  w.setParm("Cell Axis Name", "A");
  w.setParm("Line Width", "1.0");
  EXPECT_EQ(thrownText([&] { EXPECT_TRUE(w.run()); }), "");
  EXPECT_EQ(mesh->cellAxisLineWidth("Grid", "A", "Labels"), 1.0);
}

namespace {

// The arrow complex's edges as "x0 y0 z0 - x1 y1 z1", each pair in sorted order.
std::multiset<std::string> segments(Mesh& mesh, const QString& cc)
{
  std::multiset<std::string> out;
  const CCStructure& cs = mesh.ccStructure(cc);
  for(CCIndex e : cs.cellsOfDimension(1)) {
    const auto ends = cs.edgeBounds(e);
    QStringList pts;
    for(CCIndex v : {ends.first, ends.second}) {
      const P3 p = mesh.indexAttr()[v].pos;
      pts << QString("%1 %2 %3").arg(p[0]).arg(p[1]).arg(p[2]);
    }
    pts.sort();
    out.insert(pts.join(" - ").toStdString());
  }
  return out;
}

} // namespace

TEST_F(CellAxes, ArrowsHaveShaftAndBarbsAtTheirEnds)
{
  cellAxis("A")[1] = SymmetricTensor(X, Y, P3(2, 1, 1));
  cellAxis("A")[2] = SymmetricTensor(Y, Z, P3(0.1, 1, 1));
  auto& cn = mesh->cellAxisCentersNormals("Grid", "Labels");
  Matrix<2, 3, double> m;
  m(0, 0) = 1;
  m(0, 1) = 2;
  m(1, 2) = 1;
  cn[1] = m;
  m(0, 0) = 3;
  cn[2] = m;
  CellAxisArrows arrows(setup);
  arrows.setParm("Cell Axis", "A");
  ASSERT_EQ(thrownText([&] { arrows.run(); }), "");
  // Label 1: length 5 x 2 about (1, 2, 0) along x, lifted 0.5; tip 0.3 and half-width 0.2 of 10.
  // Label 2: length 0.5 along y about (3, 2, 0); side vector y x z = x.
  const std::multiset<std::string> expected{
    "-4 2 0.5 - 6 2 0.5", "3 0 0.5 - 6 2 0.5", "3 4 0.5 - 6 2 0.5",
    "3 1.75 0.5 - 3 2.25 0.5", "3 2.25 0.5 - 3.1 2.1 0.5", "2.9 2.1 0.5 - 3 2.25 0.5"};
  EXPECT_EQ(segments(*mesh, "Arrows"), expected);
  EXPECT_EQ(mesh->ccStructure("Arrows").cellCount(1), 6u);
  EXPECT_EQ(mesh->drawParms("Arrows").drawParm("Arrows", "Edges", "Edges", "Line Width", "1.0"), "2");

  // A minimum of 1 drops label 2; "Reset" No adds to what is there.
  arrows.setParm("Thresh", "1 0");
  arrows.setParm("Reset", "No");
  ASSERT_EQ(thrownText([&] { arrows.run(); }), "");
  EXPECT_EQ(mesh->ccStructure("Arrows").cellCount(1), 9u);

  // Refused before anything is emptied: the source as arrow complex, a bad scale or direction.
  const std::size_t sourceFaces = mesh->ccStructure("Grid").cellCount(2);
  const struct {
    const char* parm;
    const char* value;
    const char* error;
  } refused[] = {
    {"CC Arrows", "Grid", "Mesh/Cell Axis/Arrows::run Arrow cell complex must differ from the cell complex"},
    {"Arrow Scale", "0", "Mesh/Cell Axis/Arrows::run Arrow scale must be > 0"},
    {"Direction", "4", "Parameter 'Direction' must be one of '1', '2', '3', got '4'"},
  };
  for(const auto& row : refused) {
    CellAxisArrows bad(setup);
    bad.setParm("Cell Axis", "A");
    bad.setParm(row.parm, row.value);
    EXPECT_EQ(thrownText([&] { bad.run(); }), row.error);
    EXPECT_EQ(mesh->ccStructure("Grid").cellCount(2), sourceFaces);
    EXPECT_EQ(mesh->ccStructure("Arrows").cellCount(1), 9u);
  }
}

TEST_F(CellAxes, ShapePCAOfAFannedEllipse)
{
  // One polygonal cell: 24 points of the ellipse with semi-axes 4 (along (1, 1, 0)) and 2.
  const P3 a = P3(1, 1, 0).normalized(), b = P3(-1, 1, 0).normalized();
  const unsigned n = 24;
  cctest::FaceList fv(1);
  for(unsigned i = 0; i < n; ++i)
    fv[0].push_back(i);
  const cctest::Soup soup = cctest::surface(n, fv, 1, int(n));
  CCStructure& cs = mesh->ccStructure("Ellipse");
  ASSERT_TRUE(cctest::build(cs, soup));
  QJsonArray polygon;
  for(unsigned i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n;
    const P3 p = P3(5, 5, 1) + 4 * std::cos(t) * a + 2 * std::sin(t) * b;
    mesh->indexAttr()[soup.vertices[i]].pos = p;
    polygon.append(json(p));
  }
  mesh->indexAttr()[soup.faces[0]].label = 1;
  mesh->setCCName("Ellipse");
  MeshShapePCA pca(setup);
  pca.setParm("Labeling", "Labels");
  ASSERT_EQ(thrownText([&] { pca.run(); }), "");
  const CellAxisAttr& axis = mesh->cellAxisAttr("Ellipse", "Shape PCA", "Labels");
  ASSERT_EQ(axis.size(), 1u);
  const SymmetricTensor t = axis[1];
  EXPECT_LT(parallelError(t.ev1(), a), 1e-10);
  EXPECT_LT(parallelError(t.ev2(), b), 1e-10);
  const test::OracleResult r = oracle("fan", QJsonObject{{"polygon", polygon}});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray values = r.json().value("values").toArray();
  for(std::size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(t.evals()[i], 2 * std::sqrt(values[int(i)].toDouble()), 1e-10) << i;
  // Flat: the third variance is 0 up to rounding, which may fall below 0 and is then clamped.
  EXPECT_GE(t.evals()[2], 0.0);
  EXPECT_LT(t.evals()[2], 1e-6);
  // The heat "PCA Ratio" of the current labeling, and the line width.
  const auto& heat = mesh->heatAttr<double>("PCA Ratio", "Labels");
  ASSERT_EQ(heat.size(), 1u);
  EXPECT_NEAR(heat[1], t.evals()[0] / t.evals()[1], 1e-12);
  EXPECT_EQ(mesh->cellAxisLineWidth("Ellipse", "Shape PCA", "Labels"), 2.0);
  pca.setParm("Line Width", "0");
  EXPECT_EQ(thrownText([&] { pca.run(); }), "Mesh/Cell Axis/Shape Analysis/PCA:run Line width must be > 0");

  // A cell of one triangle is a point mass at its centre: all values 0.
  mesh->setCCName("Grid");
  CellAxisAttr& gridAxis = cellAxis("Tri");
  gridAxis[9] = SymmetricTensor();
  for(CCIndex f : cells.faces)
    mesh->indexAttr()[f].label = f == cells.faces[0] ? 3 : 0;
  MeshShapePCA tri(setup);
  tri.setParm("Labeling", "Labels");
  tri.setParm("Cell Axis Name", "Tri");
  tri.setParm("Display", "None");
  ASSERT_EQ(thrownText([&] { tri.run(); }), "");
  ASSERT_EQ(entries("Tri").size(), 1u);
  EXPECT_EQ(cellAxis("Tri")[3].evals(), P3(0, 0, 0));
}

TEST_F(CellAxes, FibrilStripesRunAcrossTheGradient)
{
  // Stripes sin(k x) on a fine grid of one cell.
  const Cells fine = grid("Fine", 20, 10, 0.25, [](const P3&) { return 1; });
  const double k = 1.3;
  AttrMap<CCIndex, double>& s = mesh->signalAttr<double>("Stripes");
  for(CCIndex v : fine.vertices)
    s[v] = std::sin(k * mesh->indexAttr()[v].pos[0]);
  mesh->setSignal("Stripes");
  mesh->setLabeling("Labels");
  QJsonArray triangles;
  const CCStructure& cs = mesh->ccStructure("Fine");
  for(CCIndex f : fine.faces) {
    QJsonArray t, values;
    for(CCIndex v : cs.faceVertices(f)) {
      t.append(json(mesh->indexAttr()[v].pos));
      values.append(s[v]);
    }
    t.append(values);
    triangles.append(t);
  }
  FibrilOrientations p(setup);
  p.setParm("Border Size", "0");
  p.setParm("Blur Radius", "0");
  ASSERT_EQ(thrownText([&] { EXPECT_TRUE(p.run()); }), "");
  const CellAxisAttr& axis = mesh->cellAxisAttr("Fine", "Fibril Orientation", "Labels");
  ASSERT_EQ(axis.size(), 1u);
  const SymmetricTensor t = axis[1];
  EXPECT_LT(parallelError(t.ev1(), Y), 1e-12);
  EXPECT_NEAR(t.evals()[1], 0.0, 1e-12);
  EXPECT_NEAR(t.evals()[2], 0.0, 1e-12);
  const test::OracleResult r = oracle("gradient", QJsonObject{{"triangles", triangles}});
  VLT_PYTHON_OR_SKIP(r);
  EXPECT_NEAR(t.evals()[0], r.json().value("meanSquare").toDouble(), 1e-12);
  const Vector<2, double> bounds(10.0, t.evals()[0]);
  EXPECT_EQ(mesh->cellAxisColorMap("Fine", "Fibril Orientation", "Labels").channels[0].bounds, bounds);

  // A border band and a blur lower the strength but keep the direction; a ratio above 1 skips
  // every cell.
  p.setParm("Border Size", "0.6");
  p.setParm("Blur Radius", "0.6");
  ASSERT_EQ(thrownText([&] { EXPECT_TRUE(p.run()); }), "");
  ASSERT_EQ(axis.size(), 1u);
  EXPECT_LT(parallelError(axis[1].ev1(), Y), 1e-9);
  EXPECT_LT(axis[1].evals()[0], t.evals()[0]);
  p.setParm("Min Ratio", "1.5");
  ASSERT_EQ(thrownText([&] { EXPECT_TRUE(p.run()); }), "");
  EXPECT_TRUE(axis.empty());

  mesh->signalAttr<int>("Count");
  mesh->setSignal("Count");
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Mesh/Cell Axis/Fibril Orientations:initialize Invalid signal type (Int), must be double");
}
