// What the measures share: registration, the frame's failures and display, and the layer items
// they stand on (label graphs, the Bezier), with the junction distances of a small patch.

#include "MeasuresTestUtil.h"

#include "CCTestMeshes.h"
#include "Registrations.h"
#include "StatusTexts.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include "MeshProcessMeasures2D.hpp"
#include "MeshProcessMeasures3D.hpp"
#include "MeshProcessMeasuringTools.hpp"

#include "algo/Dijkstra.h"
#include "algo/Labels.h"
#include "data/Bezier.h"
#include "data/CCDrawParms.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <typeinfo>

using namespace measuretest;

// Each entry pairs typeid(...).name() with a menu path. The spelling of that name is up to the
// compiler, so the list asks for it at run time instead of holding literals. The three calls cover
// the 2D measures, the 3D measures and the measuring tools in turn, so a new, moved or reordered
// measure has to be reflected in the matching list.
TEST(MeasuresFrame, ProcessesRegisterInMenuOrder)
{
  MeasureMesh m;
  test::expectRegisteredInOrder(
    m.setup,
    {{typeid(MeasureSignalAverage).name(), "Mesh/Heat Map/Measures 2D/Signal/Average"},
     {typeid(MeasureSignalTotal).name(), "Mesh/Heat Map/Measures 2D/Signal/Total"},
     {typeid(MeasureSignalMax).name(), "Mesh/Heat Map/Measures 2D/Signal/Max"},
     {typeid(MeasureArea).name(), "Mesh/Heat Map/Measures 2D/Geometry/Area"},
     {typeid(MeasurePerimeter).name(), "Mesh/Heat Map/Measures 2D/Geometry/Perimeter"},
     {typeid(MeasureNeighbors).name(), "Mesh/Heat Map/Measures 2D/Geometry/Neighbors"},
     {typeid(MeasureBending).name(), "Mesh/Heat Map/Measures 2D/Shape/Bending"},
     {typeid(MeasureCellDistance).name(), "Mesh/Heat Map/Measures 2D/Location/Cell Distance"},
     {typeid(MeasureJunctionDistance).name(), "Mesh/Heat Map/Measures 2D/Geometry/Junction Distance"},
     {typeid(MeasureFaceAssociatedBezierLineX).name(), "Mesh/Heat Map/Measures 2D/Location/Associated Bezier X"},
     {typeid(MeasureCellAxis2D).name(), "Mesh/Heat Map/Measures 2D/Shape/Cell Axis"}},
    true);
  test::expectRegisteredInOrder(
    m.setup,
    {{typeid(MeasureVolume).name(), "Mesh/Heat Map/Measures 3D/Geometry/Volume"},
     {typeid(MeasureSurfaceArea).name(), "Mesh/Heat Map/Measures 3D/Geometry/Surface Area"},
     {typeid(MeasureSignalAverage3D).name(), "Mesh/Heat Map/Measures 3D/Signal/Average"},
     {typeid(MeasureSignalTotal3D).name(), "Mesh/Heat Map/Measures 3D/Signal/Total"},
     {typeid(MeasureSignalPercentile3D).name(), "Mesh/Heat Map/Measures 3D/Signal/Percentile"},
     {typeid(MeasureDistanceCentroidBezier).name(), "Mesh/Heat Map/Measures 3D/Location/Distance To Bezier"},
     {typeid(MeasureAssociatedBezierLineX).name(), "Mesh/Heat Map/Measures 3D/Location/Associated Bezier X"},
     {typeid(MeasureDistanceCentroidMesh).name(), "Mesh/Heat Map/Measures 3D/Location/Distance To Mesh"},
     {typeid(MeasureDistanceAttrMaps).name(), "Mesh/Heat Map/Measures 3D/Test/Distance Attr Maps"},
     {typeid(MeasureCellWallSignal).name(), "Mesh/Heat Map/Measures 3D/Test/Heat Sum Cell Walls"},
     {typeid(MeasureDistanceToNucleus).name(), "Mesh/Heat Map/Measures 3D/Test/Heat distance Nucleus"}},
    true);
  test::expectRegisteredInOrder(
    m.setup, {{typeid(VertexPairDistance).name(), "Mesh/Measuring Tools/Vertex Pair Distance"}});
}

TEST(MeasuresFrame, FailuresComeBeforeAnyHeatMapAndTheResultShowsOnItsGroup)
{
  MeasureMesh m;
  // A right triangle with legs 2 and 1, so the area expected further down is 2 * 1 / 2 = 1.0,
  // under label 4.
  m.addFaces({Point(0, 0, 0), Point(2, 0, 0), Point(0, 1, 0)}, {{0, 1, 2}}, {4});
  MeasureArea area(m.setup);
  area.setParm("Stack", "Nowhere");
  EXPECT_EQ(test::thrownText([&] { area.run(); }),
            "Mesh/Heat Map/Measures 2D/Geometry/Area::run Invalid stack name or no current stack: Nowhere");
  // Each bad parameter is reset before the next is set, so every message can only come from the
  // one parameter under test. An empty name falls back to the current stack or cell complex, which
  // is why the final run succeeds.
  area.setParm("Stack", "");
  area.setParm("CC Name", "Nothing");
  EXPECT_EQ(test::thrownText([&] { area.run(); }), "Mesh/Heat Map/Measures 2D/Geometry/Area::run No cell complex");
  area.setParm("CC Name", "");
  area.setParm("Heat Name", "");
  // The empty output name is refused both in initialize and in run, so a caller that skips
  // initialize gets the same refusal. The texts are compared whole, including the single colon
  // before the method name.
  EXPECT_EQ(test::thrownText([&] { area.initialize(nullptr); }),
            "Mesh/Heat Map/Measures 2D/Geometry/Area:initialize Heat map output name is empty");
  EXPECT_EQ(test::thrownText([&] { area.run(); }),
            "Mesh/Heat Map/Measures 2D/Geometry/Area:run Heat map output name is empty");
  // None of the failed runs may leave a heat map behind. This has to be checked before the
  // successful run below, which adds one.
  EXPECT_TRUE(m.mesh.heatAttrList("Labels").isEmpty());

  MeasureSignalTotal total(m.setup);
  EXPECT_EQ(test::thrownText([&] { total.initialize(nullptr); }),
            "Mesh/Heat Map/Measures 2D/Signal/Total::initialize No signal name");

  area.setParm("Heat Name", "Area");
  ASSERT_TRUE(area.run());
  EXPECT_EQ(valuesOf(m.mesh, "Area"), (Values{{4, 1.0}}));
  // A heat map that was not drawn before is listed in the group and drawn at once.
  CCDrawParms& draw = m.mesh.drawParms("Mesh");
  // Without a parent widget finalize leaves the current heat map unset; with one it selects the
  // new map. The draw parameters are held by reference, so the checks below see what finalize
  // changed.
  area.finalize(nullptr);
  EXPECT_TRUE(m.mesh.heat().isEmpty());
  QWidget parent;
  area.finalize(&parent);
  EXPECT_EQ(m.mesh.heat(), "Area");
  EXPECT_TRUE(draw.isGroupVisible("Faces"));
  EXPECT_TRUE(draw.renderChoiceList("Faces").contains("Area"));
  EXPECT_EQ(draw.currentRenderChoice("Faces"), "Area");
  EXPECT_TRUE(draw.isChanged(CCDrawParms::ChangeDrawChoices));
}

// A measure that finds no cell to give a value still writes its (empty) heat map, with the bounds
// (0, 0), and says in the status that no cell was measured and why; one that measures says nothing.
TEST(MeasuresFrame, AMeasureOfNoCellSaysWhy)
{
  // One scenario: make fills the mesh and returns a new measure that the caller must own. An empty
  // status means that the run has to stay silent.
  struct Case {
    const char* what;
    std::function<Process*(MeasureMesh&)> make;
    QString heat, status;
  };
  const std::vector<Point> triangle = {Point(0, 0, 0), Point(2, 0, 0), Point(0, 1, 0)};
  const std::vector<Case> cases = {
    {"Area of an unlabelled face",
     [&](MeasureMesh& m) {
       m.addFaces(triangle, {{0, 1, 2}}, {0});
       return new MeasureArea(m.setup);
     },
     "Area", "Area: no cell was measured, as no face has a label of 1 or more"},
    {"Neighbors of a lone labelled face",
     [&](MeasureMesh& m) {
       // A single labelled triangle has no neighbour, so here a label exists but no value does.
       // That gives the other wording of the status, with the count of labelled faces in it.
       m.addFaces(triangle, {{0, 1, 2}}, {3});
       return new MeasureNeighbors(m.setup);
     },
     "Neighbors", "Neighbors: no cell was measured, as none of the 1 labelled faces gave a value"},
    {"Signal total of an unlabelled volume",
     [&](MeasureMesh& m) {
       addSurfaceVolume(m, box(Point(0, 0, 0), Point(1, 1, 1)), 0);
       m.mesh.signalAttr<double>("S");
       auto* total = new MeasureSignalTotal3D(m.setup);
       // The signal is chosen before initialize is called, and the expected heat name, S Total,
       // carries the signal's name.
       total->setParm("Signal", "S");
       total->initialize(nullptr);
       return total;
     },
     "S Total", "Total: no cell was measured, as no volume has a label of 1 or more"},
    {"Area of a labelled face", [&](MeasureMesh& m) {
       m.addFaces(triangle, {{0, 1, 2}}, {3});
       return new MeasureArea(m.setup);
     },
     "Area", ""},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeasureMesh m;
    // Declared after the mesh, so the measure is destroyed first and never outlives the data it
    // was built on.
    const std::unique_ptr<Process> measure(c.make(m));
    // Both captures start after make, so only what run itself reports is compared.
    test::StatusTexts status;
    test::StderrCapture err;
    ASSERT_TRUE(measure->run());
    // The whole list is compared, so a second message would fail as well as a missing one.
    EXPECT_EQ(status.texts, c.status.isEmpty() ? QStringList() : QStringList{c.status});
    EXPECT_EQ(err.text().find("calcBounds"), std::string::npos) << err.text();
    ASSERT_TRUE(m.mesh.heatExists(c.heat, "Labels"));
    if(!c.status.isEmpty()) {
      EXPECT_TRUE(valuesOf(m.mesh, c.heat).empty());
      EXPECT_EQ(m.mesh.heatBounds(c.heat, "Labels"), (Vector<2, double>(0.0, 0.0)));
    }
  }
}

TEST(MeasuresFrame, JunctionDistancesOfACellAndOfItsNeighboursWalls)
{
  // Cell 1 below cells 2, 3 and 4, with which it shares walls of 2, 3 and 5; 2-3 and 3-4 share 1.
  MeasureMesh m;
  // Cell 1 lists the points (5, 1) and (2, 1) along its straight top side. Without them that side
  // would be one edge of length 10 that matches no edge of cells 2 to 4.
  m.addFaces({Point(0, 0, 0), Point(10, 0, 0), Point(10, 1, 0), Point(5, 1, 0), Point(2, 1, 0), Point(0, 1, 0),
              Point(0, 2, 0), Point(2, 2, 0), Point(5, 2, 0), Point(10, 2, 0)},
             {{0, 1, 2, 3, 4, 5}, {5, 4, 7, 6}, {4, 3, 8, 7}, {3, 2, 9, 8}}, {1, 2, 3, 4});
  MeasureJunctionDistance p(m.setup);
  struct Case {
    const char* mode;
    const char* direct;
    double cell1;
  };
  // Cell 1's own shared walls are 2, 3 and 5, hence 2 and 5. With its neighbours' walls included,
  // the walls 2-3 and 3-4 of length 1 lower the minimum to 1. The outer edges do not count: cell
  // 1's bottom side of 10 would otherwise be the maximum and its left side of 1 the direct
  // minimum.
  for(const Case& c : {Case{"Min", "Yes", 2.0}, Case{"Max", "Yes", 5.0}, Case{"Min", "No", 1.0}, Case{"Max", "No", 5.0}}) {
    p.setParm("Mode", c.mode);
    p.setParm("Only Direct Junctions", c.direct);
    ASSERT_TRUE(p.run());
    EXPECT_DOUBLE_EQ(valuesOf(m.mesh, "Junction Distance").at(1), c.cell1) << c.mode << " " << c.direct;
  }
  // Bending of the strip of cells 2 to 4 and of the cell below: a rectangle's corners add 4, the
  // straight corners of cell 1's top side nothing.
  MeasureBending bending(m.setup);
  ASSERT_TRUE(bending.run());
  EXPECT_NEAR(valuesOf(m.mesh, "Bending").at(1), 4.0, 1e-12);
  EXPECT_NEAR(valuesOf(m.mesh, "Bending").at(3), 4.0, 1e-12);
}

TEST(MeasuresFrame, LabelGraphsOfVolumesBordersAndDistances)
{
  MeasureMesh m;
  const cctest::Soup s = cctest::twoCubes();
  ASSERT_TRUE(cctest::build(m.cs(), s));
  // Lays the vertices on a 3 x 2 x 2 grid with x running fastest: i = 10 gives (1, 1, 1). The
  // cubes then have unit sides, and the wall between them has area 1, the weight expected in both
  // directions of the graph. The divisions must stay in integers.
  for(std::size_t i = 0; i < s.vertices.size(); ++i)
    m.ia()[s.vertices[i]].pos = Point(double(i % 3), double(i / 3 % 2), double(i / 6));
  m.ia()[s.volumes[0]].label = 1;
  m.ia()[s.volumes[1]].label = 2;
  m.ia()[s.volumes[1]].selected = true;
  ASSERT_TRUE(updateGeometry(m.cs(), m.ia()));
  m.mesh.setLabeling("Labels");
  std::map<std::pair<int, int>, double> pairs;
  neighborhood3D(m.mesh, m.cs(), m.ia(), pairs);
  EXPECT_EQ(pairs, (std::map<std::pair<int, int>, double>{{{1, 2}, 1.0}, {{2, 1}, 1.0}}));
  // The first flag limits the result to selected volumes, and only the volume of label 2 is
  // selected.
  EXPECT_EQ(volumeLabels(m.cs(), m.ia(), true, false), (std::set<int>{2}));
  EXPECT_EQ(volumeLabels(m.cs(), m.ia(), false, false), (std::set<int>{1, 2}));

  // Distances: unit steps, 1 / wall length, and the cut-off.
  const std::map<std::pair<int, int>, double> chain = {{{1, 2}, 4.0}, {{2, 1}, 4.0}, {{2, 3}, 0.5}, {{3, 2}, 0.5}};
  // Label 9 has no wall in the chain, so it can't be reached and is absent from every result
  // instead of getting a large distance.
  const std::set<int> labels = {1, 2, 3, 9};
  EXPECT_EQ(dijkstra(labels, chain, {1}, true, 1000.0, 0.01), (std::unordered_map<int, double>{{1, 0}, {2, 1}, {3, 2}}));
  // A step costs 1 / wall length: 1 / 4 = 0.25 to label 2, then 1 / 0.5 = 2 more to label 3, in
  // all 2.25.
  EXPECT_EQ(dijkstra(labels, chain, {1}, false, 1000.0, 0.01),
            (std::unordered_map<int, double>{{1, 0}, {2, 0.25}, {3, 2.25}}));
  // Label 3 at 2.25 lies beyond the cut-off of 1.0 and is left out, not clamped to it.
  EXPECT_EQ(dijkstra(labels, chain, {1}, false, 1.0, 0.01), (std::unordered_map<int, double>{{1, 0}, {2, 0.25}}));

  // The border of an L of three squares, along the way the faces turn.
  MeasureMesh flat;
  std::vector<Point> points;
  for(int j = 0; j <= 2; ++j)
    for(int i = 0; i <= 2; ++i)
      points.push_back(Point(i, j, 0));
  // Point (i, j) has index 3j + i. The upper right square gets label 2, which leaves the L to
  // label 6, with the centre point 4 as its inner corner.
  const std::vector<CCIndex> faces = flat.addFaces(points, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}},
                                                   {6, 6, 6, 2});
  std::vector<Point> border;
  for(CCIndex v : cellBoundary(flat.cs(), flat.ia(), 6))
    border.push_back(flat.ia()[v].pos);
  // The L has a perimeter of eight unit edges and so eight border points. The loop below wraps its
  // index with % 8, so a wrong size must stop the test here.
  ASSERT_EQ(border.size(), 8u);
  double turning = 0.0;  // twice the signed area of the loop
  for(std::size_t i = 0; i < border.size(); ++i)
    turning += border[i][0] * border[(i + 1) % 8][1] - border[(i + 1) % 8][0] * border[i][1];
  // Three unit squares give twice the area, 6. The sign checks the direction too: the same loop
  // walked clockwise would give -6.
  EXPECT_DOUBLE_EQ(turning, 6.0);
  EXPECT_TRUE(cellBoundary(flat.cs(), flat.ia(), 5).empty());
  EXPECT_EQ(faceLabels(flat.cs(), flat.ia(), false, false), (std::set<int>{2, 6}));
  (void)faces;
}

TEST(MeasuresFrame, BezierEvaluatesAndSamplesAtEqualArcLengths)
{
  // A parabola (three control points per row), the same in both rows.
  Bezier b;
  b.ctrlX = 3;
  b.ctrlY = 2;
  b.sizeX = 4;
  b.sizeY = 2;
  // The sizes are set first, as initBez spreads the control points over a 4 x 2 rectangle centred
  // on the origin, from (-2, -1) to (2, 1).
  ASSERT_TRUE(b.initBez());
  EXPECT_EQ(b.evalCoord(0, 0), Point(-2, -1, 0));
  EXPECT_EQ(b.evalCoord(1, 1), Point(2, 1, 0));
  b.ctrlPoints = {{0, 0, 0}, {5, 10, 0}, {10, 0, 0}, {0, 0, 0}, {5, 10, 0}, {10, 0, 0}};
  // The weights at 0.5 are 1/4, 1/2 and 1/4, so x = 2.5 + 2.5 = 5 and y = 10 / 2 = 5. As the rows
  // are equal, the second parameter, 0.3, has no effect.
  EXPECT_EQ(b.evalCoord(0.5, 0.3), Point(5, 5, 0));

  Matrix<4, 4, double> shift = Matrix<4, 4, double>::identity();
  // Row 2 of the last column is the z translation, so all sampled points lie at z = 7 and the
  // queries below use that height.
  shift[2][3] = 7.0;
  std::vector<Point> points, dirs;
  double length = 0.0;
  b.discretizeLineEqualWeight(50, 0.0, shift, points, dirs, length);
  // 50 steps need 51 points, both ends included.
  ASSERT_EQ(points.size(), 51u);
  EXPECT_EQ(points.front(), Point(0, 0, 7));
  EXPECT_NEAR(norm(points.back() - Point(10, 0, 7)), 0.0, 1e-9);
  // The parabola's length, by the closed form of the integral of |B'(t)| = sqrt(100 + 400 (1 - 2t)^2).
  const double exact = 5.0 * std::sqrt(5.0) + 2.5 * std::asinh(2.0);
  EXPECT_NEAR(length, exact, 1e-3);
  // Equal steps in t would fail here: the speed is about 22.4 at the ends and 10 at the top, so
  // the chords would range from about 0.45 down to 0.2. Equal arc lengths make each about 14.79 /
  // 50 = 0.296.
  for(std::size_t i = 1; i < points.size(); ++i)
    EXPECT_NEAR(norm(points[i] - points[i - 1]), length / 50, 2e-3) << i;
  EXPECT_NEAR(dirs[25] * Point(1, 0, 0), 1.0, 1e-6);  // the top of the arc runs along x

  int index = -1;
  const Point nearest = calcNearestPointOnBezierLine(Point(5, 20, 7), points, index);
  // By symmetry the middle one of the 51 points is the top of the arc, (5, 5, 7), straight below
  // the query.
  EXPECT_EQ(index, 25);
  EXPECT_NEAR(nearest[1], 5.0, 1e-3);
  Bezier::Grid grid;
  b.discretizeGrid(4, shift, grid);
  ASSERT_EQ(grid.size(), 5u);
  Vector<2, int> rc(-1, -1);
  // Every grid row ends at (10, 0, 7) because the control rows are equal. The expected index (0,
  // 4) therefore also fixes how a tie is settled: the first row wins.
  EXPECT_EQ(calcNearestPointOnBezierGrid(Point(10, 0, 7), grid, rc), Point(10, 0, 7));
  EXPECT_EQ(rc, (Vector<2, int>(0, 4)));
}
