// Rectangular and hexagonal cell grids and polygons, through their processes.

#include "Mesh2DTestUtil.h"
#include "StackMesh.h"

#include "CellMakerMesh2D.hpp"

#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

// A complex that must survive a refused run.
void addMarker(Mesh& mesh, const QString& name)
{
  CCStructure& cs = mesh.ccStructure(name);
  cs = CCStructure(2);
  cs.addCell(CCIndexFactory.getIndex(), {});
}

// The corners of the polygon the process builds, from its first one.
std::vector<P3> polygonCorners(StackMesh& world, double rx, double ry, int sides, double section)
{
  MakePolygon polygon(world.setup);
  polygon.setParm("Radius X", QString::number(rx));
  polygon.setParm("Radius Y", QString::number(ry));
  polygon.setParm("Sides", QString::number(sides));
  polygon.setParm("Section", QString::number(section));
  EXPECT_TRUE(polygon.run());
  const CCStructure& cs = world.mesh.ccStructure("Polygon");
  EXPECT_EQ(cs.cellsOfDimension(2).size(), 1u);
  const CCIndex f = cs.cellsOfDimension(2).front();
  EXPECT_EQ(world.mesh.indexAttr()[f].label, 0);
  return corners(cs, world.mesh.indexAttr(), f);
}

// `got` is `want` up to where the cycle starts.
void expectCycle(std::vector<P3> got, const std::vector<P3>& want)
{
  ASSERT_EQ(got.size(), want.size());
  auto first = std::min_element(got.begin(), got.end(), [&](const P3& a, const P3& b) {
    return (a - want[0]).norm() < (b - want[0]).norm();
  });
  std::rotate(got.begin(), first, got.end());
  for(std::size_t i = 0; i < want.size(); ++i)
    EXPECT_LT((got[i] - want[i]).norm(), 1e-9) << i;
}

} // namespace

TEST(CellGrids, RectangularDefaults)
{
  StackMesh world;
  MakeMeshRect grid(world.setup);
  ASSERT_TRUE(grid.run());
  EXPECT_EQ(world.mesh.ccName(), "Rectangle Grid");
  const CCStructure& cs = world.mesh.ccStructure("Rectangle Grid");
  const auto& ia = world.mesh.indexAttr();
  ASSERT_EQ(cs.cellsOfDimension(2).size(), 1600u);
  std::map<int, int> facesOf;
  std::map<int, std::pair<double, double>> yRange;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const std::vector<P3> c = corners(cs, ia, f);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(std::fabs(signedArea(c)), 6.25, 1e-9);
    const int label = ia[f].label;
    ++facesOf[label];
    auto& r = yRange.emplace(label, std::make_pair(1e9, -1e9)).first->second;
    for(const P3& p : c) {
      r.first = std::min(r.first, p.y());
      r.second = std::max(r.second, p.y());
      EXPECT_EQ(p.z(), 0.0);
    }
  }
  ASSERT_EQ(facesOf.size(), 100u);
  EXPECT_EQ(facesOf.begin()->first, 1);
  EXPECT_EQ(facesOf.rbegin()->first, 100);
  for(const auto& f : facesOf)
    EXPECT_EQ(f.second, 16);
  // Labels run up each column of cells 10 high; odd columns are raised by one segment.
  for(int column = 0; column < 10; ++column) {
    const double base = column % 2 == 1 ? 2.5 : 0.0;
    EXPECT_NEAR(yRange[1 + column * 10].first, base, 1e-12);
    EXPECT_NEAR(yRange[10 + column * 10].second, base + 100, 1e-12);
  }
  // Neighbouring faces share their corners, also across the raised columns: 41 corners on every
  // line x = const, 42 on the 9 lines between columns, where both columns' rows meet.
  EXPECT_EQ(cs.cellsOfDimension(0).size(), 32u * 41u + 9u * 42u);
}

TEST(CellGrids, EllipseKeepsTheCellsWhoseCentresLieInside)
{
  StackMesh world;
  MakeMeshRect grid(world.setup);
  grid.setParm("Shape", "Ellipse");
  grid.setParm("Rows", "12");
  grid.setParm("Columns", "9");
  ASSERT_TRUE(grid.run());
  std::set<int> kept;
  const CCStructure& cs = world.mesh.ccStructure("Rectangle Grid");
  for(CCIndex f : cs.cellsOfDimension(2))
    kept.insert(world.mesh.indexAttr()[f].label);
  // The centres of all cells, by grid number.
  std::vector<P3> centres;
  for(int c = 0; c < 9; ++c)
    for(int r = 0; r < 12; ++r)
      centres.emplace_back(c * 10 + 5, r * 10 + 5 + (c % 2) * 2.5, 0);
  const OracleResult oracle = mesh2dOracle("ellipse", {{"centres", jsonXY(centres)}, {"a", 45.0}, {"b", 60.0}});
  VLT_PYTHON_OR_SKIP(oracle);
  EXPECT_EQ(int(kept.size()), oracle.json()["inside"].toInt());
  EXPECT_LT(kept.size(), centres.size());
  // Kept cells keep their grid numbers: the corner cell is gone, the middle one stays.
  EXPECT_FALSE(kept.count(1));
  EXPECT_TRUE(kept.count(1 + 4 * 12 + 6));
}

TEST(CellGrids, SizeFunctionStretchesTheRowsAlongX)
{
  StackMesh world;
  QFile f("RampSize.func");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("fver 1 1\nname: ramp\nsamples: 100\nflip: off\npoints: 2\n0 1\n1 3\n");
  f.close();
  MakeMeshRect grid(world.setup);
  grid.setParm("Rows", "2");
  grid.setParm("Columns", "4");
  grid.setParm("Stagger", "0");
  grid.setParm("Y Size Func", "RampSize.func");
  ASSERT_TRUE(grid.run());
  // The grid is 40 wide: y is scaled by f(x / 40) = 1 + 2 x / 40.
  std::set<P3> got;
  for(CCIndex v : world.mesh.ccStructure("Rectangle Grid").cellsOfDimension(0))
    got.insert(world.mesh.indexAttr()[v].pos);
  ASSERT_EQ(got.size(), 17u * 9u);
  for(const P3& p : got) {
    const double x = p.x();
    const double y = p.y() / (1 + 2 * x / 40);
    EXPECT_NEAR(y, 2.5 * std::round(y / 2.5), 1e-9) << x << " " << p.y();
    EXPECT_LE(y, 20 + 1e-9);
  }
  EXPECT_TRUE(got.count(P3(40, 60, 0)));

  addMarker(world.mesh, "Rectangle Grid");
  grid.setParm("Y Size Func", "Missing.func");
  EXPECT_EQ(thrown([&] { grid.run(); }), "Unable to read Seg function file: Missing.func");
  EXPECT_EQ(cellCounts(world.mesh.ccStructure("Rectangle Grid")), (std::vector<std::size_t>{1, 0, 0}));
}

TEST(CellGrids, HexagonsShareEdgesAndRefuseSizesNotAboveZero)
{
  StackMesh world;
  MakeMeshHex hex(world.setup);
  hex.setParm("Rows", "1");
  hex.setParm("Columns", "2");
  ASSERT_TRUE(hex.run());
  const CCStructure& cs = world.mesh.ccStructure("Hexagonal Grid");
  const auto& ia = world.mesh.indexAttr();
  ASSERT_EQ(cellCounts(cs), (std::vector<std::size_t>{10, 11, 2}));
  EXPECT_EQ(innerEdges(cs), 1u);
  std::map<int, double> lowest;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const std::vector<P3> c = corners(cs, ia, f);
    EXPECT_NEAR(signedArea(c), 1.5 * 3.4641 * 6.0, 1e-9);
    double low = 1e9;
    for(const P3& p : c)
      low = std::min(low, p.y());
    lowest[ia[f].label] = low;
  }
  EXPECT_NEAR(lowest[1], -3.0, 1e-12);
  EXPECT_NEAR(lowest[2], -6.0, 1e-12);

  addMarker(world.mesh, "Hexagonal Grid");
  hex.setParm("Columns", "0");
  EXPECT_FALSE(hex.run());
  EXPECT_EQ(hex.errorMessage(), "Invalid parameters. Make sure all values are greater 0");
  EXPECT_EQ(cellCounts(world.mesh.ccStructure("Hexagonal Grid")), (std::vector<std::size_t>{1, 0, 0}));
}

// A grid made again under its old name holds none of the values of the cells it replaced: a group
// gives up a choice that shows them (the window then shows the labels, as on a new grid) and
// keeps one whose values its cells hold, such as a heat map of its labels.
TEST(CellGrids, AGridMadeAgainGivesUpAChoiceOfValuesItDoesNotHold)
{
  StackMesh world;
  Mesh& mesh = world.mesh;
  MakeMeshHex hex(world.setup);
  hex.setParm("Rows", "2");
  hex.setParm("Columns", "2");
  ASSERT_TRUE(hex.run());
  const QString cc = "Hexagonal Grid";
  mesh.setSignal("Morphogen");
  mesh.setLabeling("Labels");
  mesh.setHeat("Area");
  CCDrawParms& dp = mesh.drawParms(cc);
  const struct {
    const char* choice;
    bool kept;
  } cases[] = {{"Morphogen", false}, {"Vertex Morphogen", false}, {"Area", true}, {"Labels", true}};
  for(const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    // Values on every cell of the grid and for the label of each face.
    const CCStructure& cs = mesh.ccStructure(cc);
    for(int d = 0; d <= 2; ++d)
      for(CCIndex cell : cs.cellsOfDimension(d))
        mesh.signalAttr<double>("Morphogen")[cell] = 1;
    for(CCIndex f : cs.cellsOfDimension(2))
      mesh.heatAttr<double>("Area", "Labels")[mesh.indexAttr()[f].label] = 2;
    dp.showChoice("Faces", c.choice);
    ASSERT_TRUE(hex.run());
    EXPECT_TRUE(dp.isGroupVisible("Faces"));
    EXPECT_EQ(dp.currentRenderChoice("Faces"), c.kept ? QString(c.choice) : QString());
  }
}

TEST(CellGrids, PolygonCorners)
{
  StackMesh world;
  const double h = 10 * std::sqrt(2.0) / 2;
  expectCycle(polygonCorners(world, 10, 10, 4, 360), {P3(-h, -h, 0), P3(h, -h, 0), P3(h, h, 0), P3(-h, h, 0)});
  expectCycle(polygonCorners(world, 3, 7, 3, 180), {P3(3, 0, 0), P3(0, 7, 0), P3(-3, 0, 0)});
  const std::vector<P3> c36 = polygonCorners(world, 100, 50, 36, 360);
  ASSERT_EQ(c36.size(), 36u);
  const double first = 185 * M_PI / 180;
  EXPECT_TRUE(std::any_of(c36.begin(), c36.end(), [&](const P3& p) {
    return (p - P3(100 * std::sin(first), 50 * std::cos(first), 0)).norm() < 1e-9;
  }));
  EXPECT_GT(signedArea(c36), 0);
}

TEST(CellGrids, PolygonRefusalsKeepTheNamedComplex)
{
  StackMesh world;
  const QString name = "Tools/Cell Maker/Mesh 2D/Shapes/Polygon";
  const struct {
    const char* parm;
    const char* value;
    QString message;
  } cases[] = {
    {"Radius X", "0", name + " Radius must be > 0"},
    {"Radius Y", "-1", name + " Radius must be > 0"},
    {"Sides", "2", name + " Must have at least 3 sides"},
    {"Section", "0", name + " Section must be > 0 and <= 360"},
    {"Section", "361", name + " Section must be > 0 and <= 360"},
  };
  for(const auto& c : cases) {
    addMarker(world.mesh, "Polygon");
    MakePolygon polygon(world.setup);
    polygon.setParm(c.parm, c.value);
    EXPECT_EQ(thrown([&] { polygon.run(); }), c.message) << c.parm << " " << c.value;
    EXPECT_EQ(cellCounts(world.mesh.ccStructure("Polygon")), (std::vector<std::size_t>{1, 0, 0}));
  }
  // Without a complex name there is nothing to write to.
  MakePolygon polygon(world.setup);
  polygon.setParm("CC Name", "");
  world.mesh.setCCName("");
  EXPECT_EQ(thrown([&] { polygon.run(); }), name + " Unable to get cell complex: ");

  // A stack named for the polygon is made for it, and stays only when the polygon is made.
  MakePolygon elsewhere(world.setup);
  elsewhere.setParm("Stack", "New");
  elsewhere.setParm("Sides", "2");
  EXPECT_EQ(thrown([&] { elsewhere.run(); }), name + " Must have at least 3 sides");
  EXPECT_EQ(world.setup.stacks().keys(), QStringList{"Stack1"});
  EXPECT_EQ(world.setup.currentStackName(), "Stack1");
  elsewhere.setParm("Sides", "5");
  ASSERT_TRUE(elsewhere.run());
  Mesh* made = world.setup.meshes().value("New");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(cellCounts(made->ccStructure("Polygon")), (std::vector<std::size_t>{5, 5, 1}));
  EXPECT_EQ(world.setup.currentStackName(), "Stack1");
  world.setup.deleteImgData("New");
}
