// The 2-D tools: rotation, the Bezier map, triangulation under the cell-maker menu, and merging
// close points.

#include "ComplexState.h"
#include "Mesh2DTestUtil.h"
#include "StackMesh.h"
#include "StderrCapture.h"

#include "CellMakerFrame.hpp"
#include "CellMakerMesh2D.hpp"

#include "base/MeshBuilder.hpp"
#include "data/CuttingSurface.h"
#include "geom/FrameMatrix.h"

#include <QGLViewer/frame.h>

#include <gtest/gtest.h>

using namespace vlt;
using namespace vlt::test;

namespace {

// Faces of the given corners (label 1 + their number) as the current complex "Cells".
void addFaces(Mesh& mesh, const std::vector<std::vector<P3>>& faces, double tolerance = 1e-12)
{
  // Corners closer than the tolerance become one vertex. The tiny default keeps points that are
  // 1e-7 apart separate, which the collapse test depends on.
  MeshBuilder builder(mesh.indexAttr(), 2, tolerance);
  for(std::size_t i = 0; i < faces.size(); ++i)
    builder.addFace(faces[i], int(i) + 1, 0);
  // A failed assertion in a helper leaves the helper only, so the calling test would still go on
  // with whatever complex is there.
  ASSERT_TRUE(builder.createMesh(mesh.ccStructure("Cells")));
  mesh.setCCName("Cells");
}

// A small grid made by the rectangle maker, current.
void addGrid(StackMesh& world)
{
  MakeMeshRect grid(world.setup);
  grid.setParm("CC Name", "Cells");
  grid.setParm("Rows", "2");
  grid.setParm("Columns", "3");
  grid.setParm("Row Segments", "2");
  grid.setParm("Col Segments", "2");
  ASSERT_TRUE(grid.run());
}

} // namespace

TEST(Mesh2DTools, RotateTurnsAboutTheOriginOrTheFirstSelectedVertex)
{
  StackMesh world;
  addFaces(world.mesh, {{P3(1, 0, 5), P3(10, 10, 0), P3(20, 10, 0)}});
  auto& ia = world.mesh.indexAttr();
  const std::vector<CCIndex> v = world.mesh.ccStructure("Cells").cellsOfDimension(0);
  // Finds a vertex by its position, because the order of the cells in the complex need not follow
  // the order of the corners. It gives a null index when no vertex is that close. The lookups
  // below are done once, before the vertices move.
  auto at = [&](const P3& p) {
    for(CCIndex x : v)
      if((ia[x].pos - p).norm() < 1e-12)
        return x;
    return CCIndex();
  };
  const CCIndex a = at(P3(1, 0, 5)), b = at(P3(10, 10, 0)), c = at(P3(20, 10, 0));
  RotateMesh2D rotate(world.setup);
  rotate.setParm("Angle", "90");
  ASSERT_TRUE(rotate.run());
  // With nothing selected the centre is the origin: a quarter turn takes (1, 0) to (0, 1). The
  // height of 5 is dropped, since the result is put at z = 0.
  EXPECT_LT((ia[a].pos - P3(0, 1, 0)).norm(), 1e-15);
  EXPECT_EQ(ia[a].pos.z(), 0.0);

  // The first turn moved these two as well, so they go back to known places before the second one.
  ia[b].pos = P3(10, 10, 0);
  ia[c].pos = P3(20, 10, 0);
  ia[b].selected = ia[c].selected = true;
  rotate.setParm("Angle", "180");
  ASSERT_TRUE(rotate.run());
  // The first selected vertex in the complex's order is the centre.
  const CCIndex centre = std::find(v.begin(), v.end(), b) < std::find(v.begin(), v.end(), c) ? b : c;
  const CCIndex other = centre == b ? c : b;
  // Half a turn takes x to twice the centre's x minus x: about b, c goes to 2 * 10 - 20 = 0, and
  // about c, b goes to 2 * 20 - 10 = 30. Both share y = 10, so y stays.
  const P3 expect = centre == b ? P3(0, 10, 0) : P3(30, 10, 0);
  EXPECT_EQ(ia[centre].pos, centre == b ? P3(10, 10, 0) : P3(20, 10, 0));
  EXPECT_LT((ia[other].pos - expect).norm(), 1e-12);
}

TEST(Mesh2DTools, BezierMapGivesTheSurfacePointsInTheStackFrame)
{
  StackMesh world;
  addGrid(world);
  CuttingSurface& surface = world.setup.processData()->cuttingSurface;
  surface.mode = CuttingSurface::BezierSurface;
  surface.bezier.ctrlX = surface.bezier.ctrlY = 3;
  surface.bezier.sizeX = 40;
  surface.bezier.sizeY = 20;
  ASSERT_TRUE(surface.bezier.initBez());
  // Three by three control points make nine entries, so entry 4 is the middle one and entry 0 a
  // corner. Moving both by different amounts bends the surface unevenly, and a map with swapped or
  // mirrored directions would miss the expected points.
  surface.bezier.ctrlPoints[4].z = 7; // a bump in the middle
  surface.bezier.ctrlPoints[0].z = -3;

  auto& ia = world.mesh.indexAttr();
  const std::vector<CCIndex> v = world.mesh.ccStructure("Cells").cellsOfDimension(0);
  // The surface parameters have to be taken from the flat grid now, because the run overwrites the
  // positions they come from.
  std::vector<P3> uv;
  for(CCIndex x : v)
    uv.emplace_back(ia[x].pos.x() / 15.0, ia[x].pos.y() / 12.5, 0); // the grid spans 15 x 12.5 (staggered)
  MapMeshOnBezier map(world.setup);
  ASSERT_TRUE(map.run());
  for(std::size_t i = 0; i < v.size(); ++i)
    EXPECT_EQ(ia[v[i]].pos, surface.evalCoord(uv[i].x(), uv[i].y())) << i;

  // The same points, seen from a stack moved by (1, 2, 3).
  addGrid(world);
  world.stack.frame().setPosition(1, 2, 3);
  ASSERT_TRUE(map.run());
  const std::vector<CCIndex> w = world.mesh.ccStructure("Cells").cellsOfDimension(0);
  ASSERT_EQ(w.size(), v.size());
  for(std::size_t i = 0; i < w.size(); ++i)
    EXPECT_LT((ia[w[i]].pos - (surface.evalCoord(uv[i].x(), uv[i].y()) - P3(1, 2, 3))).norm(), 1e-12) << i;
}

TEST(Mesh2DTools, BezierMapRefusesAMeshWithoutArea)
{
  StackMesh world;
  // All three corners have x = 0. The map scales x and y by the extent of the mesh, and an extent
  // of zero leaves nothing to scale by.
  addFaces(world.mesh, {{P3(0, 0, 0), P3(0, 1, 0), P3(0, 2, 1)}});
  MapMeshOnBezier map(world.setup);
  const std::vector<P3> before = {world.mesh.indexAttr()[world.mesh.ccStructure("Cells").cellsOfDimension(0)[0]].pos};
  EXPECT_EQ(thrown([&] { map.run(); }),
            map.name() + "::run The vertices share one x or one y: the mesh spans no area to map");
  EXPECT_EQ(world.mesh.indexAttr()[world.mesh.ccStructure("Cells").cellsOfDimension(0)[0]].pos, before[0]);
  world.setup.processData()->currentStackName = "";
  map.setParm("Stack", "Stack1");
  // The mesh still spans no area, so getting this message instead of the earlier one shows that
  // the stack is looked up before the vertices are measured.
  EXPECT_EQ(thrown([&] { map.run(); }), map.name() + "::run No current stack");
}

TEST(Mesh2DTools, TriangulateUnderTheCellMakerMenuIsTheMeshTool)
{
  StackMesh world;
  TriangulateFacesCM cm(world.setup);
  TriangulateFaces base(world.setup);
  EXPECT_EQ(cm.name(), "Tools/Cell Maker/Tools/Triangulate Faces");
  EXPECT_EQ(cm.parmNames(), base.parmNames());
  std::vector<std::size_t> counts[2];
  for(int i = 0; i < 2; ++i) {
    // The rectangle is built again for each tool, otherwise the second one would start from the
    // triangles of the first.
    addFaces(world.mesh, {{P3(0, 0, 0), P3(8, 0, 0), P3(8, 5, 0), P3(0, 5, 0)}});
    ASSERT_TRUE(i == 0 ? cm.run() : base.run());
    counts[i] = cellCounts(world.mesh.ccStructure("Cells"));
  }
  EXPECT_EQ(counts[0], counts[1]);
  // Two triangles would do for a bare rectangle. More than two shows that the tool also adds
  // points, and that the equality above does not merely compare two untouched meshes.
  EXPECT_GT(counts[0][2], 2u);
}

TEST(Mesh2DTools, CollapseMergesClosePointsAndCountsDegenerateFaces)
{
  StackMesh world;
  const double d = 1e-7;
  // Two triangles with their own copies of the shared edge, a sliver and a line.
  addFaces(world.mesh, {{P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)},
                        {P3(1 + d, 0, 0), P3(1, 1, 0), P3(0, 1 + d, 0)},
                        {P3(5, 5, 0), P3(5 + d, 5, 0), P3(5, 5 + d, 0)},
                        {P3(7, 0, 0), P3(8, 0, 0), P3(9, 0, 0)}});
  // The four faces must start with 3 corners each and nothing in common, or the merging would
  // already have been done by the builder.
  ASSERT_EQ(world.mesh.ccStructure("Cells").cellsOfDimension(0).size(), 12u);
  CollapsePoints collapse(world.setup);
  StderrCapture err;
  ASSERT_TRUE(collapse.run());
  EXPECT_NE(err.text().find("Degenerate faces skipped: 2\n"), std::string::npos);
  EXPECT_EQ(world.mesh.ccName(), "Cells Collapsed");
  const CCStructure& out = world.mesh.ccStructure("Cells Collapsed");
  const auto& ia = world.mesh.indexAttr();
  // The first two triangles become a square cut by one inner edge: 4 vertices, 5 edges, 2 faces.
  // The sliver shrinks to a point and the line has no area, so both are skipped and their vertices
  // go with them.
  EXPECT_EQ(cellCounts(out), (std::vector<std::size_t>{4, 5, 2}));
  EXPECT_EQ(innerEdges(out), 1u);
  std::set<P3> kept;
  for(CCIndex v : out.cellsOfDimension(0))
    kept.insert(ia[v].pos);
  // The comparison is exact, so a merged vertex must sit where the first of its points was and not
  // at an average, which would be off by half of d.
  EXPECT_EQ(kept, (std::set<P3>{P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(1, 1, 0)}));
  std::set<int> labels;
  for(CCIndex f : out.cellsOfDimension(2))
    labels.insert(ia[f].label);
  EXPECT_EQ(labels, (std::set<int>{1, 2}));
  EXPECT_EQ(cellCounts(world.mesh.ccStructure("Cells")), (std::vector<std::size_t>{12, 12, 4}));

  // A tolerance not above 0, or no number, is refused before the output changes.
  const QString notAbove = collapse.name() + "::run Tolerance must be > 0";
  const struct {
    const char* tolerance;
    QString error;
  } refused[] = {{"0", notAbove}, {"-1", notAbove}, {"abc", "Parameter 'Tolerance' must be a number, got 'abc'"}};
  for(const auto& r : refused) {
    // The successful run made its output current, so the input has to be made current again before
    // the next attempt.
    world.mesh.setCCName("Cells");
    collapse.setParm("Tolerance", r.tolerance);
    EXPECT_EQ(thrown([&] { collapse.run(); }), r.error) << r.tolerance;
    EXPECT_EQ(cellCounts(world.mesh.ccStructure("Cells Collapsed")), (std::vector<std::size_t>{4, 5, 2}));
  }
}

TEST(Mesh2DTools, CollapseThatCannotBeBuiltKeepsTheOutput)
{
  StackMesh world;
  addFaces(world.mesh, {{P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)}});
  CollapsePoints collapse(world.setup);
  ASSERT_TRUE(collapse.run());
  const ComplexState before = complexState(world.mesh, "Cells Collapsed");
  ASSERT_EQ(before.cells.size(), 3u);

  // Two corners of the square within the tolerance: the rebuilt face would hold a vertex twice.
  addFaces(world.mesh, {{P3(0, 0, 0), P3(10, 0, 0), P3(10, 10, 0), P3(0, 10, 0), P3(0, 0.3, 0)}});
  collapse.setParm("Tolerance", "0.5");
  const QString failed =
    collapse.name() + "::run The collapsed complex could not be built: face 0 repeats vertex 0";
  EXPECT_EQ(thrown([&] { collapse.run(); }), failed);
  EXPECT_EQ(complexState(world.mesh, "Cells Collapsed"), before);
  EXPECT_EQ(world.mesh.ccName(), "Cells");
  // A first run that fails leaves no empty output behind.
  world.mesh.erase("Cells Collapsed");
  EXPECT_EQ(thrown([&] { collapse.run(); }), failed);
  // Looking up a complex by name creates it when it is missing, so the tool may do that for its
  // output only once the result is known to be good.
  EXPECT_FALSE(world.mesh.exists("Cells Collapsed"));
}

// A maker whose cells make no complex, and Polygonize Triangles without faces to join, end with
// their reason and leave the complexes they would read or replace as they were.
TEST(Mesh2DTools, AMakerThatMakesNothingSaysWhy)
{
  StackMesh world;
  MakePolygon polygon(world.setup);
  PolygonizeTriangles polygonize(world.setup);
  struct Case {
    const char* what;
    // The case holds a reference, so the processes are declared before the table and outlive it.
    Process& process;
    std::map<QString, QString> parms;
    QStringList kept;  // the complexes the run must leave as they were, the first one current
    QString error;
  };
  const Case cases[] = {
    {"a polygon whose corners meet", polygon, {{"Section", "1e-12"}}, {"Polygon"},
     "Tools/Cell Maker/Mesh 2D/Shapes/Polygon::run The cell complex could not be built: face 0 repeats vertex 0"},
    {"polygons from a complex without faces", polygonize, {{"CC Name", "Points"}}, {"Points", "Points Polygonized"},
     "Tools/Cell Maker/Mesh 2D/Tools/Polygonize Triangles::run The cell complex has no faces to polygonize"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for(const QString& name : c.kept) {
      CCStructure& kept = world.mesh.ccStructure(name);
      kept = CCStructure(2);
      // One vertex without faces does two jobs: it shows whether a complex was touched, and for
      // the second case it is the input that has nothing to polygonize.
      addPointVertex(kept, world.mesh.indexAttr(), P3(1, 2, 3));
    }
    world.mesh.setCCName(c.kept.front());
    for(const auto& parm : c.parms)
      c.process.setParm(parm.first, parm.second);
    StderrCapture err;
    // These makers report by returning false and setting their error message, unlike the tools
    // above, which throw.
    EXPECT_FALSE(c.process.run());
    EXPECT_EQ(c.process.errorMessage(), c.error);
    for(const QString& name : c.kept)
      EXPECT_EQ(cellCounts(world.mesh.ccStructure(name)), (std::vector<std::size_t>{1, 0, 0})) << name.toStdString();
  }
}
