// The 2D measures against outside references (shoelace, networkx, numpy), and the Heat Map process
// running one of them by its path.

#include "MeasuresTestUtil.h"

#include "MeshProcessHeatMap.hpp"
#include "MeshProcessMeasures2D.hpp"
#include "MeshProcessMeasures3D.hpp"
#include "MeshProcessMeasuringTools.hpp"

#include "ThreadCount.h"
#include "ThrownText.h"

#include "algo/Labels.h"
#include "base/Information.h"
#include "base/Units.h"
#include "geom/SymmetricTensor.h"

#include <QJsonArray>

#include <functional>
#include <random>
#include <string>

using namespace measuretest;

namespace {

// Compares per-label heat maps of the 2D measures with values computed in Python, or with short
// texts that can be worked out by hand. The oracle tests build a mesh, send its geometry, areas or
// label graph as JSON, pass the answer to VLT_PYTHON_OR_SKIP, and then run the measures and read
// them back with valuesOf. The table test needs no Python: each row builds a mesh, runs one
// process and turns its heat map, status or thrown text into a string. Measures read labels,
// signals and selections from the mesh, so these are set before the run.
QJsonObject shoelace(const std::vector<std::vector<Point>>& polygons)
{
  QJsonArray list;
  for(const auto& polygon : polygons) {
    QJsonArray corners;
    // Only x and y are sent, so the polygons must lie flat in z. The corners keep their order,
    // which the shoelace formula depends on.
    for(const Point& p : polygon)
      corners.append(QJsonArray{p[0], p[1]});
    list.append(corners);
  }
  return QJsonObject{{"polygons", list}};
}

} // namespace

TEST(Measures2D, HexagonAreasAndPerimetersEqualTheShoelaceFormula)
{
  MeasureMesh m;
  const auto polygons = hexPatch(m, 1.5);
  const test::OracleResult ref = oracle("shoelace", shoelace(polygons));
  VLT_PYTHON_OR_SKIP(ref);
  const QJsonArray areas = ref.json()["areas"].toArray(), perimeters = ref.json()["perimeters"].toArray();

  // Area end to end through the Heat Map process.
  HeatMap heatMap(m.setup);
  // The process picks the measure by this path, so a renamed or moved measure shows up here, while
  // Perimeter below is run directly.
  heatMap.setParm("Measure", "Measures 2D/Geometry/Area");
  ASSERT_TRUE(heatMap.run());
  MeasurePerimeter perimeter(m.setup);
  ASSERT_TRUE(perimeter.run());
  const Values area = valuesOf(m.mesh, "Area"), length = valuesOf(m.mesh, "Perimeter");
  // Asserted before the loop because at() throws on a missing label.
  ASSERT_EQ(area.size(), 7u);
  ASSERT_EQ(length.size(), 7u);
  for(int label = 1; label <= 7; ++label) {
    // Labels count from 1 and the JSON arrays from 0, so the polygon of label 1 is entry 0.
    EXPECT_NEAR(area.at(label), areas[label - 1].toDouble(), 1e-9) << label;
    EXPECT_NEAR(length.at(label), perimeters[label - 1].toDouble(), 1e-9) << label;
  }
  EXPECT_EQ(m.mesh.heatUnit("Area", "Labels"), UM2);
  // Ties the upper heat bound to cell 1, so a patch with cells of unequal area would need its
  // largest cell here.
  EXPECT_NEAR(m.mesh.heatBounds("Area", "Labels")[1], area.at(1), 1e-6);
}

TEST(Measures2D, NeighborsAndUnitCellDistanceEqualTheLabelGraph)
{
  // A strip of squares 1-2-3-4 along x, and 5 above 1 and 2; labels 3 and 4 are each two squares.
  MeasureMesh m;
  // A lattice of 7 x 3 points stored row by row, so the point (i, j) has index j * 7 + i.
  std::vector<Point> points;
  for(int j = 0; j <= 2; ++j)
    for(int i = 0; i <= 6; ++i)
      points.push_back(Point(i, j, 0));
  // Gives the corners counterclockwise: sq(1, 0) is 1, 2, 9, 8. Adjacent squares use the same
  // point indices, which is how they come to share an edge.
  auto sq = [](unsigned i, unsigned j) {
    return std::vector<unsigned>{j * 7 + i, j * 7 + i + 1, (j + 1) * 7 + i + 1, (j + 1) * 7 + i};
  };
  // The walls join 1-2, 2-3, 3-4, 1-5 and 2-5, so label 2 has three neighbors and label 4 has one.
  // Labels 3 and 5 meet at a corner point only.
  const std::vector<CCIndex> faces = m.addFaces(
    points, {sq(0, 0), sq(1, 0), sq(2, 0), sq(3, 0), sq(4, 0), sq(5, 0), sq(0, 1), sq(1, 1)}, {1, 2, 3, 3, 4, 4, 5, 5});
  // From label 4 the distances are 1 to label 3, 2 to label 2, and 3 to both 1 and 5. The source
  // must agree with the one sent to the oracle below.
  m.ia()[faces[4]].selected = true;  // a face of label 4: the source

  std::map<std::pair<int, int>, double> pairs;
  // The edges sent to the oracle come from this function, so the reference checks the counting and
  // the path lengths on top of these pairs.
  neighborhood2D(m.mesh, m.cs(), m.ia(), pairs);
  QJsonArray edges;
  for(const auto& entry : pairs)
    edges.append(QJsonArray{entry.first.first, entry.first.second});
  const test::OracleResult ref = oracle("graph", QJsonObject{{"edges", edges}, {"sources", QJsonArray{4}}});
  VLT_PYTHON_OR_SKIP(ref);
  const QJsonObject degree = ref.json()["degree"].toObject(), distance = ref.json()["distance"].toObject();

  MeasureNeighbors neighbors(m.setup);
  ASSERT_TRUE(neighbors.run());
  MeasureCellDistance cellDistance(m.setup);
  ASSERT_TRUE(cellDistance.run());
  const Values n = valuesOf(m.mesh, "Neighbors"), d = valuesOf(m.mesh, "Cell Distance");
  for(int label = 1; label <= 5; ++label) {
    const QString key = QString::number(label);
    // Degrees and step counts are small whole numbers, exact in a double, so no tolerance is
    // needed.
    EXPECT_EQ(n.at(label), degree[key].toDouble()) << label;
    EXPECT_EQ(d.at(label), distance[key].toDouble()) << label;
  }
  EXPECT_EQ(n.size(), 5u);
  // The source label has an entry as well, with distance 0, which makes five.
  EXPECT_EQ(d.size(), 5u);
}

TEST(Measures2D, SignalAverageAndTotalEqualBincountOnOneThreadAndOnAll)
{
  // 2D: a grid of 40 x 40 squares cut into triangles, labels 1 to 9 and some 0; 3D: two cubes.
  MeasureMesh m;
  test::Surface grid = test::plane(40, 40, 0.25, 0.0);
  std::vector<int> labels;
  // A fixed seed, and a generator whose sequence the C++ standard defines, give the same labels
  // and signals on each run.
  std::mt19937 random(7);
  for(std::size_t i = 0; i < grid.triangles.size(); ++i)
    labels.push_back(int(random() % 10));
  const std::vector<CCIndex> faces = m.addFaces(grid.points, grid.triangles, labels);
  AttrMap<CCIndex, double>& signal = m.mesh.signalAttr<double>("Signal");
  QJsonArray jl, jw, jv;
  for(std::size_t i = 0; i < faces.size(); ++i) {
    // Division by 7 gives values that are mostly inexact in binary, from 0 up to about 142.7, so
    // the sums do round.
    signal[faces[i]] = double(random() % 1000) / 7.0;
    jl.append(labels[i]);
    // The areas are those stored on the mesh, so the comparison is about summing and weighting,
    // not about how areas are computed.
    jw.append(m.ia()[faces[i]].measure);
    jv.append(signal[faces[i]]);
  }
  const test::OracleResult ref = oracle("bincount", QJsonObject{{"labels", jl}, {"weights", jw}, {"values", jv}});
  VLT_PYTHON_OR_SKIP(ref);
  const QJsonArray total = ref.json()["total"].toArray(), average = ref.json()["average"].toArray();

  AttrMap<int, double> heat;
  // Both thread settings write into the same heat map, so a run has to replace what the one before
  // it left.
  for(int threads : {1, 0})
    testutil::withThreads(threads, [&] {
      for(const char* operation : {"Total", "Average"}) {
        // A failed ASSERT returns from the lambda only, and the loop goes on to the next thread
        // setting.
        ASSERT_TRUE(measureSignal(m.mesh, m.cs(), m.ia(), signal, heat, operation));
        const QJsonArray& expected = QString(operation) == "Total" ? total : average;
        // Nine labels and not ten: faces of label 0 belong to no cell and must get no entry.
        EXPECT_EQ(heat.size(), 9u);
        // Starts at 1 because entry 0 of the reference collects the faces of label 0. The
        // tolerance is relative, since adding in another order may change the last digits.
        for(int label = 1; label <= 9; ++label)
          EXPECT_NEAR(heat[label], expected[label].toDouble(), 1e-12 * std::abs(expected[label].toDouble()))
            << operation << " " << label << " threads " << threads;
      }
    });
}

// The faults the measures avoid, and the pair distance, as one table: each case builds its own mesh
// and gives a text to compare.
TEST(Measures2D, MendedCasesAndVertexPairDistance)
{
  // One quad of side 1 with label 1, the smallest mesh that a 2D measure accepts here.
  auto square = [](MeasureMesh& m) {
    return m.addFaces({Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0)}, {{0, 1, 2, 3}}, {1});
  };
  // Adds a single unit box as a volume of label 1 and returns that volume. Its 3D cell is what
  // makes the 2D measures refuse the mesh.
  auto twoCubes = [](MeasureMesh& m) {
    test::Surface a = box(Point(0, 0, 0), Point(1, 1, 1));
    return addSurfaceVolume(m, a, 1);
  };
  // Writes label:value pairs separated by blanks, so an extra or missing label changes the text as
  // much as a wrong value does.
  auto text = [](const Values& v) {
    QStringList out;
    for(const auto& e : v)
      out << QString("%1:%2").arg(e.first).arg(e.second);
    return out.join(' ').toStdString();
  };
  // The lambdas hold the helpers above by reference, so the table can't outlive this test body.
  struct Case {
    const char* what;
    std::function<std::string()> actual;
    std::string expected;
  };
  const std::vector<Case> cases = {
    {"Signal Max of negative signals is the largest of them",
     [&] {
       MeasureMesh m;
       const auto f = m.addFaces({Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0)},
                                 {{0, 1, 2}, {0, 2, 3}}, {1, 1});
       // Both signals are below zero, so a maximum that started from 0 would give 0 instead of -3.
       m.mesh.signalAttr<double>("S")[f[0]] = -3.0;
       m.mesh.signalAttr<double>("S")[f[1]] = -5.0;
       MeasureSignalMax p(m.setup);
       p.setParm("Signal", "S");
       // Puts the name of the signal before the heat name, which is why the result is read under
       // "S Max".
       p.initialize(nullptr);
       p.run();
       return text(valuesOf(m.mesh, "S Max"));
     },
     "1:-3"},
    {"Bending of a square adds all four corners",
     [&] {
       MeasureMesh m;
       square(m);
       MeasureBending p(m.setup);
       p.run();
       // By symmetry the corners add the same amount, 1 each, so leaving out the one that closes
       // the outline would give 3.
       return text(valuesOf(m.mesh, "Bending"));
     },
     "1:4"},
    {"Junction Distance gives no entry to a label without walls",
     [&] {
       MeasureMesh m;
       // The two squares share the edge from (1, 0) to (1, 1), of length 1, the value expected for
       // both. The triangle of label 3 stands apart and must be absent, not 0.
       m.addFaces({Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0), Point(2, 0, 0), Point(2, 1, 0),
                   Point(5, 0, 0), Point(6, 0, 0), Point(6, 1, 0)},
                  {{0, 1, 2, 3}, {1, 4, 5, 2}, {6, 7, 8}}, {1, 2, 3});
       MeasureJunctionDistance p(m.setup);
       p.run();
       return text(valuesOf(m.mesh, "Junction Distance"));
     },
     "1:1 2:1"},
    {"Junction Distance refuses an unknown mode",
     [&] {
       MeasureMesh m;
       square(m);
       MeasureJunctionDistance p(m.setup);
       p.setParm("Mode", "Median");
       return test::thrownText([&] { p.run(); });
     },
     "Parameter 'Mode' must be one of 'Min', 'Max', got 'Median'"},
    {"Junction Distance is for 2D complexes",
     [&] {
       MeasureMesh m;
       twoCubes(m);
       MeasureJunctionDistance p(m.setup);
       return test::thrownText([&] { p.run(); });
     },
     "Mesh/Heat Map/Measures 2D/Geometry/Junction Distance::run This measure is for 2D cell complexes"},
    {"Perimeter is for 2D complexes",
     [&] {
       MeasureMesh m;
       twoCubes(m);
       MeasurePerimeter p(m.setup);
       return test::thrownText([&] { p.run(); });
     },
     "Mesh/Heat Map/Measures 2D/Geometry/Perimeter::run This measure is for 2D cell complexes"},
    {"Cell Axis clears its heat map and adds one",
     [&] {
       MeasureMesh m;
       square(m);
       // The values along the axes are 0.5, 0.25 and 0, so the second one plus one is 1.25.
       m.mesh.cellAxisAttr("Mesh", "Strain", "Labels")[1] =
         SymmetricTensor(Point(1, 0, 0), Point(0, 1, 0), Point(0.5, 0.25, 0));
       // No face has label 9. This old entry sits in the map about to be written and must be gone
       // afterwards.
       m.mesh.heatAttr<double>("Strain Second", "Labels")[9] = 3.0;
       MeasureCellAxis2D p(m.setup);
       p.setParm("Cell Axis", "Strain");
       p.setParm("Heat Type", "Second");
       p.setParm("Add One", "Yes");
       p.initialize(nullptr);
       p.run();
       return text(valuesOf(m.mesh, "Strain Second"));
     },
     "1:1.25"},
    {"Cell Axis refuses an unknown heat type",
     [&] {
       MeasureMesh m;
       square(m);
       m.mesh.cellAxisAttr("Mesh", "Strain", "Labels")[1] = SymmetricTensor();
       MeasureCellAxis2D p(m.setup);
       p.setParm("Cell Axis", "Strain");
       p.setParm("Heat Type", "Third");
       return test::thrownText([&] { p.run(); });
     },
     "Parameter 'Heat Type' must be one of 'First', 'Second', 'Aniso', got 'Third'"},
    {"A signal measure prefixes the heat name once",
     [&] {
       MeasureMesh m;
       square(m);
       m.mesh.signalAttr<double>("S");
       MeasureSignalAverage p(m.setup);
       p.setParm("Signal", "S");
       p.initialize(nullptr);
       // The second call must leave the name as it is: "S Average", not "S S Average".
       p.initialize(nullptr);
       return p.parm("Heat Name").toStdString();
     },
     "S Average"},
    {"Cell Distance refuses Euclidean wall weights",
     [&] {
       MeasureMesh m;
       square(m);
       MeasureCellDistance p(m.setup);
       p.setParm("Wall Weights", "Euclidean");
       return test::thrownText([&] { p.run(); });
     },
     "Mesh/Heat Map/Measures 2D/Location/Cell Distance::run Unknown wall weights: Euclidean"},
    {"Heat Sum Cell Walls may write over its input",
     [&] {
       MeasureMesh m;
       const CCIndex v = twoCubes(m);
       AttrMap<CCIndex, double>& s = m.mesh.signalAttr<double>("S");
       double k = 0;
       // The numbers 1 to 12 add up to 78, and 78 / 12 is 6.5 whatever order the faces come in,
       // because their areas are equal.
       for(CCIndex f : m.cs().bounds(v))
         s[f] = ++k;  // 1 .. 12 on triangles of equal area: the average is 6.5
       MeasureCellWallSignal p(m.setup);
       p.setParm("Signal", "S");
       // Input and output are the same signal, so the average must be complete before the first
       // face is overwritten.
       p.setParm("Heat Name", "S");
       p.run();
       QStringList out;
       for(CCIndex f : m.cs().bounds(v))
         out << QString::number(m.mesh.signalAttr<double>("S")[f]);
       // Twelve equal texts shrink to one. A face that was not written would still show its whole
       // number.
       out.removeDuplicates();
       return out.join(' ').toStdString();
     },
     "6.5"},
    {"Vertex Pair Distance of (0, 0, 0) and (3, 4, 0) is 5",
     [&] {
       MeasureMesh m;
       const auto f = m.addFaces({Point(0, 0, 0), Point(3, 4, 0), Point(0, 4, 0)}, {{0, 1, 2}}, {1});
       const std::vector<CCIndex> corners = m.cs().faceVertices(f[0]);
       // Selects by position, not by index, so the order in which faceVertices lists the corners
       // doesn't matter. It leaves out (0, 4, 0) and keeps the ends of the 3-4-5 triangle's long
       // side.
       for(CCIndex v : corners)
         m.ia()[v].selected = norm(m.ia()[v].pos - Point(0, 4, 0)) > 0;
       QString status;
       Information::init([&status](const QString& t, bool) { status = t; });
       VertexPairDistance p(m.setup);
       p.run();
       // The callback refers to the local status string, so it has to be removed before that
       // string goes out of scope.
       Information::init(nullptr);
       return status.toStdString();
     },
     "Distance between vertices is: 5"},
    {"Vertex Pair Distance needs two selected vertices",
     [&] {
       MeasureMesh m;
       // Nothing is selected on this mesh, so the process finds 0 vertices instead of 2.
       square(m);
       VertexPairDistance p(m.setup);
       return test::thrownText([&] { p.run(); });
     },
     "Mesh/Measuring Tools/Vertex Pair Distance::run There must be exactly 2 vertices selected"},
  };
  for(const Case& c : cases)
    EXPECT_EQ(c.actual(), c.expected) << c.what;
}
