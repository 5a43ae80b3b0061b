// Selections by geometry: duplicate edges, triangle aspect ratio, the margin of a wedge layer and
// the distance to selected cells.

#include "SelectionTestUtil.h"

#include "MeshProcessSelectionGeometry.hpp"

#include "base/Information.h"
#include "cc/OrientedSet.h"

#include <QCoreApplication>

#include <cmath>
#include <functional>
#include <limits>

using namespace vlt;
using namespace seltest;

namespace {

// Two vertices joined by `parallel` edges, in a complex of vertices and edges only.
CCStructure parallelEdges(int parallel, std::vector<CCIndex>& vertices)
{
  // Each edge gets its own index but the same oriented boundary, -v0 +v1, so the edges are
  // distinct cells that differ in nothing but their index. The two ends go back to the caller
  // through the reference.
  ccf::CellStructure cs(2);
  vertices = newIndices(2);
  for(CCIndex v : vertices)
    EXPECT_TRUE(cs.addCell(v, ccf::OrientedSet()));
  for(int k = 0; k < parallel; ++k)
    EXPECT_TRUE(cs.addCell(CCIndexFactory.getIndex(), ccf::OrientedSet{-vertices[0], +vertices[1]}));
  return CCStructure(std::move(cs));
}

} // namespace

// Runs the process on a grid without duplicates, then on two and on three parallel edges, and
// checks the message, the list of changed vertices and the selection.
TEST_F(WithMesh, DuplicateEdgesSelectAndListTheirEnds)
{
  addShape(*mesh, "Grid", grid(2, 2));
  struct Case {
    int parallel;  // 0: the grid, which has none
    std::string status;
    std::size_t listed;
  };
  // Each edge beyond the first adds both ends to the list, repeats included: two parallel edges
  // give 2 entries, three give 2 + 2 = 4, though only two vertices are selected.
  const Case cases[] = {{0, "Found 0 vertices(s) on duplicate edges\n", 0}, {2, "Found 2 vertices(s) on duplicate edges\n", 2},
                        {3, "Found 4 vertices(s) on duplicate edges\n", 4}};
  for(const Case& c : cases) {
    SCOPED_TRACE(c.parallel);
    std::vector<CCIndex> v;
    if(c.parallel > 0) {
      // The third case replaces the complex stored under this name. Naming it as the current one
      // is what makes the process work on it and not on the grid.
      mesh->ccStructure("Edges") = parallelEdges(c.parallel, v);
      mesh->setCCName("Edges");
    }
    clearAll(*mesh);
    // The list and the change flags are emptied for each case, or entries from the previous one
    // would be counted again.
    drawParms().changedVertices.clear();
    drawParms().takeChanges();
    StderrCapture status;
    EXPECT_TRUE(MeshSelectDuplicateEdges(setup).run());
    EXPECT_EQ(status.text(), c.status);
    EXPECT_EQ(drawParms().changedVertices.size(), c.listed);
    EXPECT_EQ(drawParms().isChanged(CCDrawParms::VertexSelect), c.listed > 0);
    if(c.parallel > 0) {
      EXPECT_EQ(selectedOf(*mesh, v), (std::vector<CCIndex>{v[0], v[1]}));
      // Within the pair the ends are listed by ascending index, whichever of them was created
      // first.
      EXPECT_EQ(drawParms().changedVertices[0], std::min(v[0], v[1]));
      EXPECT_EQ(drawParms().changedVertices[1], std::max(v[0], v[1]));
    } else
      EXPECT_TRUE(selection(*mesh).empty());
  }
}

TEST_F(WithMesh, AspectRatioThresholdAndShapes)
{
  Shape s;
  // Each polygon gets points of its own, so the shapes share no vertices or edges and each face is
  // judged alone.
  auto add = [&](std::vector<P3> corners) {
    const unsigned base = unsigned(s.points.size());
    s.points.insert(s.points.end(), corners.begin(), corners.end());
    Cycle f;
    for(unsigned k = 0; k < corners.size(); ++k)
      f.push_back(base + k);
    s.faces.push_back(f);
  };
  add({P3(0, 0, 0), P3(1, 0, 0), P3(0.5, std::sqrt(0.75), 0)});    // equilateral: ratio 1
  add({P3(2, 0, 0), P3(3, 0, 0), P3(4, 0, 0)});                    // flat: the largest ratio
  // The ratio is the circumradius over twice the inradius, which is 1 for an equilateral triangle.
  // Here the circumradius is 13 and the inradius about 0.495, so 13 / 0.99 is about 13.1.
  add({P3(5, 0, 0), P3(15, 0, 0), P3(10, 1, 0)});                  // thin: ratio about 13
  add({P3(0, 2, 0), P3(10, 2, 0), P3(10, 2.1, 0), P3(0, 2.1, 0)}); // a thin quad is no triangle
  const Cells c = addShape(*mesh, "Shapes", s);
  select(*mesh, {c.faces[2]});
  StderrCapture status;
  MeshSelectTriangleAspectRatio p(setup);
  EXPECT_TRUE(p.run());
  EXPECT_EQ(status.text(), "2 triangle(s) selected\n");  // the thin one was selected already
  EXPECT_EQ(selectedNumbers(*mesh, c.faces), (std::vector<unsigned>{1, 2}));
  // The limit is strict, so a threshold of exactly 1 is refused. Text that is no number fails
  // earlier, when the parameter is read, and so has a different message.
  const struct {
    const char* threshold;
    const char* error;
  } refused[] = {
    {"1", "Mesh/Selection/Triangle/Select Aspect Ratio::run Threshold must be > 1"},
    {"0.5", "Mesh/Selection/Triangle/Select Aspect Ratio::run Threshold must be > 1"},
    {"abc", "Parameter 'Threshold' must be a number, got 'abc'"},
  };
  for(const auto& bad : refused) {
    p.setParm("Threshold", bad.threshold);
    EXPECT_EQ(thrownText([&] { p.run(); }), bad.error);
  }
}

// Compares the ratio with reference values computed in Python, by running the selection with
// thresholds just below and just above each value.
TEST_F(WithMesh, AspectRatioEqualsVtkRadiusRatio)
{
  // A jittered grid of triangles of many shapes.
  Shape s = grid(6, 6);
  for(std::size_t i = 0; i < s.points.size(); ++i)
    s.points[i] += P3(0.35 * std::sin(2.1 * double(i)), 0.35 * std::cos(3.7 * double(i)), 0.2 * std::sin(double(i)));
  const Cells c = addShape(*mesh, "Jitter", s);
  const vlt::test::OracleResult reference =
    oracle("aspect", QJsonObject{{"points", jsonPoints(s.points)}, {"triangles", jsonCycles(s.faces)}});
  // Skips the test where the Python reference cannot be run.
  VLT_PYTHON_OR_SKIP(reference);
  const QJsonArray ratios = reference.json()["ratios"].toArray();
  // The ratios come back in the order of the triangles sent, and k indexes both lists below, so
  // the counts have to match.
  ASSERT_EQ(ratios.size(), int(c.faces.size()));
  const CCStructure& cs = mesh->ccStructure("Jitter");
  MeshSelectTriangleAspectRatio p(setup);
  // Our ratio lies within 1e-12 (relative) of VTK's: selected just below it, not just above.
  for(int k = 0; k < ratios.size(); ++k) {
    const double q = ratios[k].toDouble();
    // A threshold must be greater than 1, and for a triangle this close to equilateral the value
    // just below its ratio might not be.
    if(q <= 1.0 + 1e-9)
      continue;
    SCOPED_TRACE(k);
    clearAll(*mesh);
    StderrCapture quiet;
    // This overload takes the threshold as a double, so the offset of 1e-12 is not lost in a
    // parameter's text.
    p.run(cs, mesh->indexAttr(), q * (1 - 1e-12));
    EXPECT_TRUE(mesh->indexAttr()[c.faces[std::size_t(k)]].selected);
    // A run adds to the selection and does not deselect, so without this the face selected by the
    // first run would still be flagged after the second.
    clearAll(*mesh);
    p.run(cs, mesh->indexAttr(), q * (1 + 1e-12));
    EXPECT_FALSE(mesh->indexAttr()[c.faces[std::size_t(k)]].selected);
  }
}

TEST_F(WithMesh, MarginWedgeSelectsTheRimOfTheLayer)
{
  addShape(*mesh, "Grid", grid(1, 1));
  MeshSelectMarginWedge p(setup);
  EXPECT_EQ(thrownText([&] { p.run(); }), "Select Margin for Wege-Mesh::run works only on wedge-mesh");

  // Wedges over a 3 x 3 grid: 12 rim sides; the wedges over the lower triangle of square (2, 0)
  // and the upper one of square (0, 2) have two rim sides each, so their top and bottom
  // triangles are margin faces too.
  const Cells w = addShape(*mesh, "Wedges", wedgeLayer(3, 3));
  // Two triangles in each of the 9 squares give 18 wedges.
  ASSERT_EQ(w.volumes.size(), 18u);
  struct Case {
    const char* dimension;
    std::size_t vertices, faces, volumes;
  };
  // Of the 16 grid points 12 lie on the rim, once at the bottom and once at the top: 24 vertices.
  // The 12 side walls and the top and bottom of the two double-rim wedges make 12 + 4 = 16 faces.
  // Twelve rim sides on wedges of which two have two sides each make 10 volumes.
  const Case cases[] = {{"All", 24, 16, 10}, {"Vertices", 24, 0, 0}, {"Faces", 0, 16, 0}, {"Volumes", 0, 0, 10}};
  for(const Case& c : cases) {
    SCOPED_TRACE(c.dimension);
    clearAll(*mesh);
    p.setParm("Dimension", c.dimension);
    EXPECT_TRUE(p.run());
    EXPECT_EQ(selectedOf(*mesh, w.vertices).size(), c.vertices);
    EXPECT_EQ(selectedOf(*mesh, w.faces).size(), c.faces);
    EXPECT_EQ(selectedOf(*mesh, w.volumes).size(), c.volumes);
  }
  // The two double-rim wedges' top and bottom triangles are among the faces.
  clearAll(*mesh);
  p.setParm("Dimension", "Faces");
  p.run();
  const CCStructure& cs = mesh->ccStructure("Wedges");
  int triangles = 0;
  for(CCIndex f : selectedOf(*mesh, w.faces))
    triangles += cs.faceVertices(f).size() == 3;
  // Side walls have four corners, so counting faces with three finds just the top and bottom
  // triangles: 2 wedges x 2 = 4.
  EXPECT_EQ(triangles, 4);

  // Edges are not among this process's choices, and a near miss such as "Face" is refused in the
  // same way.
  p.setParm("Dimension", "Edges");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Parameter 'Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Edges'");
  p.setParm("Dimension", "Face");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Parameter 'Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Face'");
}

TEST_F(WithMesh, ByDistanceChecksAndSmallCases)
{
  const Cells g = addShape(*mesh, "Grid", grid(3, 3));
  const std::string name = "Mesh/Selection/Distance/Select By Distance::run ";
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> parms;
    // An empty message from thrownText means the run succeeded, and then the standard-error line
    // is compared in its place.
    std::string result;  // the failure, or the standard-error line
    std::vector<unsigned> vertices, faces;
  };
  // Vertex 0 at (0, 0) is the source; face centres lie at (i + 2/3, j + 1/3) and (i + 1/3, j + 2/3).
  const Case cases[] = {
    {"faces within 1", {{"Max Distance", "1"}}, "2 cells selected within distance of 1 cells\n", {0}, {0, 1}},
    {"vertices from vertices needs All",
     {{"Cell Dimension", "Vertices"}, {"Select Dimension", "Vertices"}},
     name + "Cell and select dimension must be different", {0}, {}},
    {"All to All", {{"Cell Dimension", "All"}, {"Select Dimension", "All"}, {"Max Distance", "1"}},
     "4 cells selected within distance of 1 cells\n", {0, 1, 4}, {0, 1}},
    {"edges are no source", {{"Cell Dimension", "Edges"}},
     "Parameter 'Cell Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Edges'", {0}, {}},
    {"no maximum", {{"Min Distance", "3.5"}, {"Max Distance", "0"}},
     "2 cells selected within distance of 1 cells\n", {0}, {16, 17}},
    {"min above max", {{"Min Distance", "5"}, {"Max Distance", "3"}}, name + "Max dist must be >= min dist", {0}, {}},
    {"negative min", {{"Min Distance", "-1"}}, name + "Min dist must be >= 0", {0}, {}},
    {"negative max", {{"Max Distance", "-1"}}, name + "Max dist must be >= 0", {0}, {}},
    {"no cell dimension", {{"Cell Dimension", "Cells"}},
     "Parameter 'Cell Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Cells'", {0}, {}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearAll(*mesh);
    select(*mesh, {g.vertices[0]});
    MeshSelectByDistance p(setup);
    for(const auto& parm : c.parms)
      p.setParm(parm.first, parm.second);
    StderrCapture err;
    const std::string thrown = thrownText([&] { EXPECT_TRUE(p.run()); });
    EXPECT_EQ(thrown.empty() ? err.text() : thrown, c.result);
    // The source stays selected in each case, refusals included, which is why vertex 0 is in each
    // expected list.
    EXPECT_EQ(selectedNumbers(*mesh, g.vertices), c.vertices);
    EXPECT_EQ(selectedNumbers(*mesh, g.faces), c.faces);
  }
  // Nothing selected: no source, nothing selected.
  clearAll(*mesh);
  StderrCapture err;
  EXPECT_TRUE(MeshSelectByDistance(setup).run());
  EXPECT_TRUE(selection(*mesh).empty());
}

// Sources and cells at a position that is not finite (a mesh file keeps such positions) take no
// part, the first source among them included: the other sources select what they select alone,
// and the run says how many cells it left out (two sources, the four faces at them).
TEST_F(WithMesh, ByDistanceLeavesOutPositionsThatAreNotFinite)
{
  const Cells g = addShape(*mesh, "Grid", grid(3, 3));
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  mesh->indexAttr()[g.vertices[0]].pos = P3(nan, nan, nan);
  mesh->indexAttr()[g.vertices[15]].pos = P3(inf, 3, 0);
  // Recomputes the face centres from the changed positions. Vertices 0 and 15 are corners with two
  // triangles each, so four faces become non-finite too; with the two vertices that makes the 6
  // cells in the message.
  ASSERT_TRUE(updateGeometry(mesh->ccStructure("Grid"), mesh->indexAttr()));
  // The last range has no upper limit, so there an infinitely distant cell would not be ruled out
  // by a maximum.
  const struct {
    const char *min, *max;
  } cases[] = {{"0", "1"}, {"2", "3"}, {"2", "0"}};
  QStringList statuses;
  // The callback holds a reference to the local list, so it has to be removed before the list goes
  // out of scope; the last line of the test does that.
  Information::init([&](const QString& text, bool) { statuses << text; });
  for(const auto& c : cases) {
    SCOPED_TRACE(std::string(c.min) + " " + c.max);
    std::vector<unsigned> alone;
    // The run with the finite source alone has to come first, because its result is what the run
    // with all three sources is compared with.
    for(const bool all : {false, true}) {
      clearAll(*mesh);
      select(*mesh, all ? std::vector<CCIndex>{g.vertices[0], g.vertices[1], g.vertices[15]}
                        : std::vector<CCIndex>{g.vertices[1]});
      MeshSelectByDistance p(setup);
      p.setParm("Min Distance", c.min);
      p.setParm("Max Distance", c.max);
      statuses.clear();
      StderrCapture err;
      EXPECT_TRUE(p.run());
      // Status messages arrive through the event loop, so pending events are handled before the
      // list is read.
      QCoreApplication::processEvents();
      if(!all)
        alone = selectedNumbers(*mesh, g.faces);
      else {
        EXPECT_EQ(selectedNumbers(*mesh, g.faces), alone);
        EXPECT_EQ(statuses, QStringList{"Select By Distance: 6 cells with a non-finite position left out"});
      }
    }
    // Two empty selections would compare equal and prove nothing, so each range has to select at
    // least one face.
    EXPECT_FALSE(alone.empty());
  }
  Information::init(nullptr);
}

TEST_F(WithMesh, ByDistanceEqualsBallQueries)
{
  Shape s = grid(20, 20);
  for(std::size_t i = 0; i < s.points.size(); ++i)
    s.points[i][2] = 0.8 * std::sin(0.37 * double(i));
  const Cells c = addShape(*mesh, "Wavy", s);
  QJsonArray sources, targets;
  // Takes each 37th of the 441 vertices, 0 to 407, which gives 12 sources. They are selected once
  // here, before the cases.
  for(std::size_t i = 0; i < c.vertices.size(); i += 37) {
    sources.append(int(i));
    select(*mesh, {c.vertices[i]});
  }
  // The reference gets the centres stored in the mesh, so both sides measure to the same points.
  for(CCIndex f : c.faces) {
    const P3 p = mesh->indexAttr()[f].pos;
    targets.append(QJsonArray{p[0], p[1], p[2]});
  }
  struct Case {
    const char* min;
    const char* max;
    // The reference takes null for no upper limit, where the process takes 0.
    QJsonValue maxJson;
  };
  const Case cases[] = {{"0.3", "1.2", 1.2}, {"0", "2.5", 2.5}, {"25", "0", QJsonValue::Null}};
  for(const Case& k : cases) {
    SCOPED_TRACE(std::string(k.min) + " " + k.max);
    const vlt::test::OracleResult reference = oracle(
      "ball", QJsonObject{{"points", jsonPoints(s.points)}, {"sources", sources}, {"targets", targets},
                          {"min", std::stod(k.min)}, {"max", k.maxJson}});
    VLT_PYTHON_OR_SKIP(reference);
    const std::vector<unsigned> hits = jsonNumbers(reference.json()["hits"]);
    // The reference has to select some faces but not all of them, or a run that selects nothing or
    // everything could pass.
    ASSERT_FALSE(hits.empty());
    ASSERT_LT(hits.size(), c.faces.size());
    // Only the faces are reset between cases. Clearing the whole selection would also remove the
    // source vertices and leave nothing to measure from.
    for(CCIndex f : c.faces)
      mesh->indexAttr()[f].selected = false;
    MeshSelectByDistance p(setup);
    p.setParm("Min Distance", k.min);
    p.setParm("Max Distance", k.max);
    StderrCapture err;
    EXPECT_TRUE(p.run());
    EXPECT_EQ(selectedNumbers(*mesh, c.faces), hits);
  }
}
