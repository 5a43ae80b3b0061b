// The 2-D Voronoi engine and the Voronoi cell processes, with Polygonize Triangles on their output.

#include "ComplexState.h"
#include "Mesh2DTestUtil.h"
#include "StackMesh.h"
#include "StderrCapture.h"

#include "CGALVoronoi2D.hpp"
#include "CellMakerFrame.hpp"
#include "CellMakerMesh2D.hpp"

#include "base/MeshBuilder.hpp"
#include "data/CCDrawParms.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

// The full process name, which its refusals start with. It also appears in a refusal of the
// rectangle process, so both sets of checks use this one string.
const QString VoronoiCells = "Tools/Cell Maker/Mesh 2D/Voronoi/Voronoi Cells";

// The square [-50, 50]² as the unlabelled complex "Border", its vertex normals along `normal`,
// and the centres as the vertices of "Point Cloud".
void setUp(StackMesh& world, const std::vector<P3>& centres, const P3& normal = P3(0, 0, 1))
{
  auto& ia = world.mesh.indexAttr();
  MeshBuilder builder(ia, 2, 1e-12);
  builder.addFace({P3(-50, -50, 0), P3(50, -50, 0), P3(50, 50, 0), P3(-50, 50, 0)}, 0, 0);
  ASSERT_TRUE(builder.createMesh(world.mesh.ccStructure("Border")));
  // The builder's vertices are given their normals after the mesh is made. The direction of the
  // cells is taken from these normals and not from the order of the border's corners.
  for(CCIndex v : builder.vertices)
    ia[v].nrml = normal;
  CCStructure& cloud = world.mesh.ccStructure("Point Cloud");
  // Assigning a new structure drops the vertices of any earlier cloud before the centres are
  // added. Their order matters: the cell of centre i gets label i + 1.
  cloud = CCStructure(2);
  for(const P3& c : centres)
    addPointVertex(cloud, ia, c);
  world.mesh.setCCName("Border");
}

// The cells are made of triangles, so the area of one cell is the sum over its label. Absolute
// areas are summed, which makes the result independent of the way the faces are turned.
std::map<int, double> voronoiAreas(StackMesh& world)
{
  return areaPerLabel(world.mesh.ccStructure("Voronoi 2D"), world.mesh.indexAttr());
}

std::vector<P3> randomCentres(int n, unsigned seed)
{
  std::mt19937 rng(seed);
  // The limits keep the centres strictly inside the square of half-width 50. The standard does not
  // fix how a distribution turns random bits into numbers, so the points may differ between
  // libraries, and tests that use them must work for whatever points come out.
  std::uniform_real_distribution<double> u(-49, 49);
  std::vector<P3> c;
  for(int i = 0; i < n; ++i)
    c.emplace_back(u(rng), u(rng), 0);
  return c;
}

} // namespace

TEST(VoronoiCells, AreasEqualScipysClippedCells)
{
  // The cases differ in the kind of Voronoi edge they produce. Two centres, or several in one
  // line, have no circumcentre, so their cells are cut by full lines. The obtuse triangle has its
  // circumcentre at (0, -200), since 45² + 200² equals 205², far outside the square. The random
  // set adds bounded cells between many neighbours.
  const struct {
    const char* what;
    std::vector<P3> centres;
  } cases[] = {
    {"three", {P3(-20, -10, 0), P3(15, -25, 0), P3(5, 30, 0)}},
    // The circumcentre lies far below the square: its rays start outside and cross it.
    {"three, obtuse", {P3(-45, 0, 0), P3(45, 0, 0), P3(0, 5, 0)}},
    {"two", {P3(-10, 0, 0), P3(20, 10, 0)}},
    {"five collinear", {P3(-40, -30, 0), P3(-20, -15, 0), P3(0, 0, 0), P3(20, 15, 0), P3(40, 30, 0)}},
    {"forty random", randomCentres(40, 3)},
  };
  for(const auto& c : cases) {
    StackMesh world;
    setUp(world, c.centres);
    Voronoi2D voronoi(world.setup);
    StdoutCapture out;
    StderrCapture err;
    ASSERT_TRUE(voronoi.run()) << c.what;
    EXPECT_EQ(world.mesh.ccName(), "Voronoi 2D");
    // The script gets the same centres in the same order, so its entry i belongs to label i + 1.
    const OracleResult r =
      mesh2dOracle("voronoi", {{"centres", jsonXY(c.centres)}, {"box", QJsonArray{-50, -50, 50, 50}}});
    VLT_PYTHON_OR_SKIP(r);
    const QJsonArray want = r.json()["areas"].toArray();
    const std::map<int, double> got = voronoiAreas(world);
    // As many labels as centres means that no cell was lost, which makes the lookups below valid.
    ASSERT_EQ(got.size(), c.centres.size()) << c.what;
    double total = 0;
    for(std::size_t i = 0; i < c.centres.size(); ++i) {
      EXPECT_NEAR(got.at(int(i) + 1), want[int(i)].toDouble(), 1e-9) << c.what << " label " << i + 1;
      total += got.at(int(i) + 1);
    }
    // The square measures 100 by 100. Areas that are right one by one and add up to 10000 leave no
    // room for gaps or overlaps.
    EXPECT_NEAR(total, 10000, 1e-9) << c.what;
    // Each cell is a fan about its centre; neighbouring triangles share their vertices.
    const CCStructure& cs = world.mesh.ccStructure("Voronoi 2D");
    for(CCIndex f : cs.cellsOfDimension(2)) {
      const std::vector<P3> t = corners(cs, world.mesh.indexAttr(), f);
      ASSERT_EQ(t.size(), 3u);
      // Labels start at 1 and the list at 0, hence the label minus 1. A triangle that does not
      // touch the centre of its own label would belong to a wrong cell or to no fan.
      EXPECT_TRUE(std::any_of(t.begin(), t.end(), [&](const P3& p) {
        return (p - c.centres[std::size_t(world.mesh.indexAttr()[f].label - 1)]).norm() < 1e-9;
      })) << c.what;
    }
    EXPECT_GT(innerEdges(cs), 0u);
    // The run writes its progress to standard output, so the capture must be in place before the
    // run starts.
    EXPECT_NE(out.text().find("border "), std::string::npos);
  }
}

TEST(VoronoiCells, FacesFollowTheBorderNormal)
{
  for(const double z : {1.0, -1.0}) {
    StackMesh world;
    setUp(world, randomCentres(12, 5), P3(0, 0, z));
    Voronoi2D voronoi(world.setup);
    StdoutCapture out;
    ASSERT_TRUE(voronoi.run());
    const CCStructure& cs = world.mesh.ccStructure("Voronoi 2D");
    // Seen from above, a cell that follows a normal along -z runs clockwise and has a negative
    // area. Multiplying by z makes the right answer positive in both rounds.
    for(CCIndex f : cs.cellsOfDimension(2))
      EXPECT_GT(z * signedArea(corners(cs, world.mesh.indexAttr(), f)), 0) << z;
  }
}

TEST(VoronoiCells, DuplicateCentresGiveOneCellWithTheLaterNumber)
{
  StackMesh world;
  // Centres 1 and 3 are the same point. The one cell there carries number 3, so label 1 must be
  // absent. The border between the two cells lies at x = 0 and leaves each a half of 50 by 100, or
  // 5000.
  setUp(world, {P3(-20, 0, 0), P3(20, 0, 0), P3(-20, 0, 0)});
  Voronoi2D voronoi(world.setup);
  StdoutCapture out;
  ASSERT_TRUE(voronoi.run());
  const std::map<int, double> areas = voronoiAreas(world);
  EXPECT_EQ(areas.count(1), 0u);
  EXPECT_NEAR(areas.at(2), 5000, 1e-9);
  EXPECT_NEAR(areas.at(3), 5000, 1e-9);
}

TEST(VoronoiCells, RefusalsComeBeforeTheOutputIsTouched)
{
  StackMesh world;
  setUp(world, {P3(1, 2, 0)});
  CCStructure& previous = world.mesh.ccStructure("Voronoi 2D");
  previous = CCStructure(2);
  // A single vertex marks the earlier output, so a refusal that comes after the output was cleared
  // would change the counts.
  previous.addCell(CCIndexFactory.getIndex(), {});
  Voronoi2D voronoi(world.setup);
  const struct {
    const char* parm;
    const char* value;
    QString message;
  } cases[] = {
    {"Voronoi CC Name", "Border", VoronoiCells + " The output cell complex \"Border\" is also an input"},
    {"Voronoi CC Name", "Point Cloud", VoronoiCells + " The output cell complex \"Point Cloud\" is also an input"},
    {"Voronoi CC Name", "", VoronoiCells + " No name specified for output cell complex"},
    {"Point Cloud CC Name", "", VoronoiCells + " Unable to get point cloud complex"},
    {"Point Cloud CC Name", "Empty", VoronoiCells + "::run Point cloud has no vertices"},
    {"Mesh CC Name", "Point Cloud", VoronoiCells + "::run Mesh has no faces"},
    {"Point Cloud CC Name", "Gone", VoronoiCells + "::run No cell complex: Gone"},
    {"Mesh CC Name", "Gone", VoronoiCells + "::run No cell complex: Gone"},
  };
  // Looking the name up creates an empty complex, which gives the case of an existing cloud
  // without vertices. The name "Gone" is left uncreated, and the process must not create it while
  // searching.
  world.mesh.ccStructure("Empty");
  for(const auto& c : cases) {
    // Each case gets its own process, so a bad value from one case cannot cause the message
    // expected in the next.
    Voronoi2D v(world.setup);
    v.setParm(c.parm, c.value);
    EXPECT_EQ(thrown([&] { v.run(); }), c.message) << c.parm << " " << c.value;
    EXPECT_EQ(cellCounts(world.mesh.ccStructure("Voronoi 2D")), (std::vector<std::size_t>{1, 0, 0}));
    EXPECT_EQ(cellCounts(world.mesh.ccStructure("Border")), (std::vector<std::size_t>{4, 4, 1}));
    EXPECT_FALSE(world.mesh.exists("Gone"));
  }
}

TEST(VoronoiRectangle, DefaultsFillASquareOfTheAskedSize)
{
  StackMesh world;
  Voronoi2DRectangle rectangle(world.setup);
  // Seeds the C library's generator. Its sequence differs between libraries, so the checks below
  // are bounds and sums, not fixed positions.
  std::srand(11);
  StdoutCapture out;
  StderrCapture err;
  ASSERT_TRUE(rectangle.run());
  const auto& ia = world.mesh.indexAttr();
  std::set<P3> corners;
  for(CCIndex v : world.mesh.ccStructure("Shape").cellsOfDimension(0))
    corners.insert(ia[v].pos);
  // Four distinct points whose x and y all have the size 50 can only be the four corners of the
  // square, so their order need not be known.
  ASSERT_EQ(corners.size(), 4u);
  for(const P3& p : corners) {
    EXPECT_NEAR(std::fabs(p.x()), 50, 1e-12);
    EXPECT_NEAR(std::fabs(p.y()), 50, 1e-12);
  }
  const std::vector<P3> cloud = vertexPositions(world.mesh.ccStructure("Point Cloud"), ia);
  // The number of points is a range because centres must keep a distance from one another, and a
  // crowded square may hold fewer than were asked for.
  EXPECT_GT(cloud.size(), 10u);
  EXPECT_LE(cloud.size(), 50u);
  for(std::size_t i = 0; i < cloud.size(); ++i) {
    // The distance to the nearest side is 50 minus the larger of |x| and |y|: a centre at (48, 10)
    // is 2 away from the border.
    EXPECT_GT(50 - std::max(std::fabs(cloud[i].x()), std::fabs(cloud[i].y())), 0.1);
    for(std::size_t j = 0; j < i; ++j)
      EXPECT_GT((cloud[i] - cloud[j]).norm(), 10);
  }
  EXPECT_EQ(world.mesh.ccName(), "Voronoi 2D");
  EXPECT_TRUE(world.mesh.drawParms("Voronoi 2D").isGroupVisible("Faces"));
  EXPECT_TRUE(world.mesh.drawParms("Voronoi 2D").isGroupVisible("Edges"));
  const std::map<int, double> areas = voronoiAreas(world);
  EXPECT_EQ(areas.size(), cloud.size());
  double total = 0;
  for(const auto& a : areas)
    total += a.second;
  EXPECT_NEAR(total, 10000, 1e-8);
}

TEST(VoronoiRectangle, IndirectBoundingLeavesAMarginAlongTheBorder)
{
  StackMesh world;
  Voronoi2DRectangle rectangle(world.setup);
  rectangle.setParm("Indirect Bounding", "Yes");
  rectangle.setParm("Min Distance", "7.5");
  std::srand(5);
  StdoutCapture out;
  StderrCapture err;
  ASSERT_TRUE(rectangle.run());
  const auto& ia = world.mesh.indexAttr();
  std::set<P3> border;
  for(CCIndex v : world.mesh.ccStructure("Shape").cellsOfDimension(0))
    border.insert(ia[v].pos);
  // "Min Distance" is read as a real.
  const std::vector<P3> cloud = vertexPositions(world.mesh.ccStructure("Point Cloud"), ia);
  // Compares every pair once. If the setting were cut to the whole number 7, pairs between 7 and
  // 7.5 apart could slip through.
  for(std::size_t i = 0; i < cloud.size(); ++i)
    for(std::size_t j = 0; j < i; ++j)
      EXPECT_GT((cloud[i] - cloud[j]).norm(), 7.5);
  const CCStructure& cs = world.mesh.ccStructure("Voronoi 2D");
  // Without this, an empty result would pass, since it has no corner near the border and a total
  // area of 0.
  ASSERT_GT(cs.cellsOfDimension(2).size(), 0u);
  double total = 0;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const std::vector<P3> t = ::corners(cs, ia, f);
    // In the direct mode the cells fill the square up to its corners. Here no corner of a cell may
    // coincide with a corner of the shape, and the total further down must be visibly below 10000.
    for(const P3& p : t)
      for(const P3& b : border)
        EXPECT_GT((p - b).norm(), 1e-5);
    total += std::fabs(signedArea(t));
  }
  EXPECT_LT(total, 10000 - 1);
}

// A refusal, and a point cloud without centres, leave the mesh of an earlier run as it was: its
// complexes, its index records and its current complex.
TEST(VoronoiRectangle, RefusalsLeaveTheMesh)
{
  StackMesh world;
  const QString name = "Tools/Cell Maker/Mesh 2D/Voronoi/Voronoi Rectangle";
  StdoutCapture out;
  StderrCapture err;
  std::srand(3);
  ASSERT_TRUE(Voronoi2DRectangle(world.setup).run());
  // A run leaves "Voronoi 2D" current. Choosing another complex makes it noticeable when a refused
  // run switches the current one.
  world.mesh.setCCName("Shape");
  const QStringList complexes{"Shape", "Point Cloud", "Voronoi 2D"};
  std::vector<ComplexState> before;
  for(const QString& cc : complexes)
    before.push_back(complexState(world.mesh, cc));
  // The number of index records is kept too, because a refused run may drop its new cells and
  // still leave their attribute records behind.
  const std::size_t records = world.mesh.indexAttr().size();
  // The first message carries the name of the Voronoi Cells process, so that refusal comes up from
  // the inner step, when the shape and the points may already have been prepared. This is the case
  // where putting the mesh back takes the most care. The other two are about the rectangle's own
  // settings: 100.5 is larger than the side of 100, and an input cannot share its name with an
  // output.
  const struct {
    const char* parm;
    const char* value;
    QString message;
  } cases[] = {
    {"Cells", "0", VoronoiCells + "::run Point cloud has no vertices"},
    {"Min Distance", "100.5", name + "::run The Min Point Distance must be smaller than X and Y"},
    {"CC Name", "Point Cloud", name + "::run The cell complex \"Point Cloud\" is an output of this process"},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.parm);
    Voronoi2DRectangle rectangle(world.setup);
    rectangle.setParm(c.parm, c.value);
    EXPECT_EQ(thrown([&] { rectangle.run(); }), c.message);
    for(int k = 0; k < complexes.size(); ++k)
      EXPECT_EQ(complexState(world.mesh, complexes[k]), before[std::size_t(k)]) << complexes[k].toStdString();
    EXPECT_EQ(world.mesh.indexAttr().size(), records);
    EXPECT_EQ(world.mesh.ccName(), "Shape");
  }
}

TEST(VoronoiCells, PolygonizeGivesOnePolygonPerCell)
{
  StackMesh world;
  setUp(world, randomCentres(15, 9));
  Voronoi2D voronoi(world.setup);
  StdoutCapture out;
  StderrCapture err;
  ASSERT_TRUE(voronoi.run());
  world.mesh.setLabeling("Labels");
  PolygonizeTriangles polygonize(world.setup);
  // Every boundary vertex kept: the border's corners too, which are no junctions.
  polygonize.setParm("Max Length", "0");
  ASSERT_TRUE(polygonize.run());
  ASSERT_TRUE(polygonize.finalize(nullptr));
  EXPECT_EQ(world.mesh.ccName(), "Voronoi 2D Polygonized");
  // The triangles are still there after the polygons are made, since the output goes to a complex
  // of its own. That allows a comparison label by label.
  const std::map<int, double> triangles = voronoiAreas(world);
  const CCStructure& out2 = world.mesh.ccStructure("Voronoi 2D Polygonized");
  EXPECT_EQ(out2.cellsOfDimension(2).size(), triangles.size());
  const std::map<int, double> polygons = areaPerLabel(out2, world.mesh.indexAttr());
  ASSERT_EQ(polygons.size(), triangles.size());
  for(const auto& t : triangles)
    EXPECT_NEAR(polygons.at(t.first), t.second, 1e-9) << t.first;

  // Polygons of a labeling's labels (1000 + the cell's), the counter left above them.
  AttrMap<int, int>& parents = *world.mesh.labelMap("Parents");
  for(const auto& t : triangles)
    parents[t.first] = 1000 + t.first;
  world.mesh.setLabeling("Parents");
  // The first run made its own output current, so the triangles are named explicitly as the input
  // for the second.
  polygonize.setParm("CC Name", "Voronoi 2D");
  ASSERT_TRUE(polygonize.run());
  std::set<int> labels;
  for(CCIndex f : world.mesh.ccStructure("Voronoi 2D Polygonized").cellsOfDimension(2))
    labels.insert(world.mesh.indexAttr()[f].label);
  EXPECT_EQ(*labels.rbegin(), 1015);
  // The counter must have reached the highest label in use, 1015, or labels handed out later could
  // repeat a parent's number.
  EXPECT_EQ(world.mesh.labelCounter, 1015);
}

TEST(VoronoiEngine, FreeFunctions)
{
  // An empty list gives the origin. In the next call two points are equally near at a distance of
  // 1, and the earlier one in the list wins.
  EXPECT_EQ(findVorPoint({}, P3(1, 2, 3)), P3(0, 0, 0));
  EXPECT_EQ(findVorPoint({P3(5, 0, 0), P3(1, 0, 0), P3(-1, 0, 0)}, P3(0, 0, 0)), P3(1, 0, 0));
  // The list is a closed outline, with its first point repeated at the end. Position 5 is past the
  // end and changes nothing. An insertion at position 0 must also replace the closing point, so
  // the 4 entries become 5 and the first and last are again equal.
  std::vector<P3> square = {P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 0, 0)};
  EXPECT_FALSE(addNewElement(square, 5, P3(9, 9, 0)));
  EXPECT_EQ(square.size(), 4u);
  EXPECT_TRUE(addNewElement(square, 0, P3(0.5, 0.5, 0)));
  EXPECT_EQ(square.front(), P3(0.5, 0.5, 0));
  EXPECT_EQ(square.back(), P3(0.5, 0.5, 0));
  EXPECT_EQ(square.size(), 5u);

  std::vector<P3> border = {P3(0, 0, 0), P3(10, 0, 0), P3(10, 10, 0), P3(0, 10, 0), P3(0, 0, 0)};
  // The segment leaves the square through the side x = 10 at (10, 5). Its end is pulled back to
  // that point, and the border gains the same point between (10, 0) and (10, 10), which is index
  // 2.
  std::pair<P3, P3> seg(P3(5, 5, 0), P3(15, 5, 0));
  P3 x;
  bool added = false;
  EXPECT_TRUE(cropSegment(seg, border, x, added));
  EXPECT_TRUE(added);
  EXPECT_EQ(seg.second, P3(10, 5, 0));
  EXPECT_EQ(border[2], P3(10, 5, 0));
  std::pair<P3, P3> outside(P3(-5, 5, 0), P3(-1, 5, 0));
  EXPECT_FALSE(cropSegment(outside, border, x, added));
  // For a ray the second point is a direction, not an end. From (5, 5) upwards it meets the side y
  // = 10 at (5, 10), and that hit replaces the direction.
  std::pair<P3, P3> ray(P3(5, 5, 0), P3(0, 1, 0));
  EXPECT_TRUE(cropSegmentRay(ray, border, x));
  EXPECT_EQ(ray.second, P3(5, 10, 0));
}

TEST(VoronoiEngine, UncalledVariantsRunOnFivePoints)
{
  std::vector<P3> points = {P3(20, 30, 0), P3(70, 20, 0), P3(50, 50, 0), P3(25, 80, 0), P3(80, 75, 0)};
  StdoutCapture out;
  CGALVoronoi2D box;
  box.setVoronoiCenters(points);
  // The centres and the box must both be set before the calculation, which also works out the
  // nearest centre for each of the box's corners.
  box.setBbox(0, 0, 100, 100);
  EXPECT_EQ(box.width, 100);
  ASSERT_TRUE(box.calculateVoronoi());
  EXPECT_EQ(box.cornerCenters.size(), 4u);
  // The centre (20, 30) is about 36 from this corner, while the other four are all more than 70
  // away.
  EXPECT_EQ(box.cornerCenters[P3(0, 0, 0)], P3(20, 30, 0));
  std::vector<std::vector<P3>> triangles;
  box.getVoronoiVertices(triangles);
  EXPECT_GE(triangles.size(), 14u);
  for(const auto& t : triangles)
    EXPECT_EQ(t.size(), 3u);
  std::vector<P3> regular;
  box.addRegularBorder(regular, 25);
  // Steps of 25 along a side of 100 give 4 points, and four sides give 16. The first two lie on
  // the lower and the upper side, 0.1 in from a corner.
  EXPECT_EQ(regular.size(), 16u);
  EXPECT_EQ(regular[0], P3(0.1, 0, 0));
  EXPECT_EQ(regular[1], P3(99.9, 100, 0));

  CGALVoronoi2D apollonius;
  std::vector<std::vector<P3>> cells;
  ASSERT_TRUE(apollonius.calculateApolonius(points, cells));
  // Only the centre point (50, 50) has a bounded cell.
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_GE(cells[0].size(), 4u);

  CGALVoronoi2D segments;
  // The list goes in empty and the calculation fills it with the points it used.
  std::vector<P3> sites;
  std::srand(3);
  ASSERT_TRUE(segments.calculateSegment(sites));
  EXPECT_FALSE(sites.empty());
  EXPECT_NE(out.text().find("--- Edge 1 ---"), std::string::npos);
  // Nothing is compared here: it is enough that the call returns. The capture is still active, so
  // its text stays out of the test log.
  run_cgal_test();
}
