// Collision providers: grid keys, the 2-D push-back of a vertex inside a foreign triangle with its
// drawing, the 3-D push-back of a border vertex inside another volume, and their geometry against
// VTK.

#include "FemModel.h"

#include "ElasticTetra4.h"
#include "VLTProcessCollision.h"

#include "AddressSanitizer.h"
#include "AddressSpaceLimit.h"
#include "AttributeState.h"
#include "CCTestMeshes.h"
#include "PythonOracle.h"
#include "StderrCapture.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include "algo/StructureEdits.h"
#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/Random.h"
#include "base/UserCancel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>

namespace vlt::test {
namespace {

TEST(CollisionGeometry, GridKeysRoundHalfUpAndTruncateBelowZero)
{
  const struct {
    double c;
    int key;
  } cases[] = {{-0.7, 0}, {0.4, 0}, {2.5, 3}, {-1.6, -1}, {-0.5, 0}, {-1.5, -1}, {0.49, 0}};
  for(const auto& k : cases) {
    EXPECT_EQ(fem::gridIndex2d(Point3d(k.c, k.c, 99), 1), Point2i(k.key, k.key)) << k.c;
    EXPECT_EQ(fem::gridIndex3d(Point3d(2 * k.c, 2 * k.c, 2 * k.c), 2), Point3i(k.key, k.key, k.key)) << k.c;
  }
  EXPECT_EQ(thrownText([] { fem::gridIndex2d(Point3d(1e12, 0, 0), 1); }),
            "gridIndex Grid key outside 32 bits for coordinate 1e+12 and grid step 1");
}

TEST(CollisionGeometry, RayTriangleCodes)
{
  const Point3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  const struct {
    const char* name;
    Point3d P0, P1, V0, V1, V2;
    int code;
  } cases[] = {
      {"through the inside", Point3d(0.2, 0.2, 1), Point3d(0.2, 0.2, 0.5), a, b, c, 1},
      {"on an edge", Point3d(0.5, 0, 1), Point3d(0.5, 0, 0), a, b, c, 1},
      {"past the triangle", Point3d(0.8, 0.8, 1), Point3d(0.8, 0.8, 0), a, b, c, 0},
      {"plane behind the start", Point3d(0.2, 0.2, 1), Point3d(0.2, 0.2, 2), a, b, c, 0},
      {"parallel off the plane", Point3d(0.2, 0.2, 1), Point3d(0.3, 0.2, 1), a, b, c, 0},
      {"in the plane", Point3d(-1, 0.2, 0), Point3d(0, 0.2, 0), a, b, c, 2},
      {"degenerate triangle", Point3d(0.2, 0.2, 1), Point3d(0.2, 0.2, 0), a, b, Point3d(2, 0, 0), -1},
  };
  for(const auto& k : cases) {
    Point3d I(7, 7, 7);
    EXPECT_EQ(rayTriangleIntersect(k.P0, k.P1, k.V0, k.V1, k.V2, I), k.code) << k.name;
    if(k.code == 1) {
      EXPECT_NEAR(I[2], 0, 1e-15) << k.name;
    }
  }
}

QString writeCases(const QTemporaryDir& dir, const std::vector<double>& values)
{
  QFile f(dir.filePath("cases.bin"));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(values.data()), qint64(values.size() * sizeof(double)));
  return f.fileName();
}

TEST(CollisionGeometry, ClosestPointOnTriangleMatchesVtkCellLocator)
{
  sran(56);
  const std::size_t n = 100000;
  std::vector<double> cases;
  std::vector<Point3d> ours;
  for(std::size_t i = 0; i < n; ++i) {
    Point3d v[4];
    for(Point3d& p : v)
      p = Point3d(ran(1), ran(1), ran(1));
    v[0] = 3.0 * v[0] - Point3d(1, 1, 1);  // the point, around the triangle
    for(const Point3d& p : v)
      cases.insert(cases.end(), {p[0], p[1], p[2]});
    ours.push_back(closestPointTri(v[0], v[1], v[2], v[3]));
  }
  QTemporaryDir dir;
  const OracleResult r = runPython("tests/fem/mechanics/contact_oracle.py", {"closest", writeCases(dir, cases)});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray theirs = r.json()["closest"].toArray();
  ASSERT_EQ(std::size_t(theirs.size()), 3 * n);
  std::size_t apart = 0, fartherThanTheirs = 0;
  for(std::size_t i = 0; i < n; ++i) {
    const Point3d q(theirs[int(3 * i)].toDouble(), theirs[int(3 * i + 1)].toDouble(), theirs[int(3 * i + 2)].toDouble());
    const Point3d p(cases[12 * i], cases[12 * i + 1], cases[12 * i + 2]);
    if(norm(q - ours[i]) > 1e-9)
      ++apart;
    if(norm(p - ours[i]) > norm(p - q) + 1e-12)
      ++fartherThanTheirs;
  }
  EXPECT_EQ(apart, 0u);
}

// A closed surface as points and triangles.
struct Closed {
  std::vector<Point3d> points;
  std::vector<Point3i> triangles;
};

Closed unitCube()
{
  Closed c;
  for(int k = 0; k < 2; ++k)
    for(int j = 0; j < 2; ++j)
      for(int i = 0; i < 2; ++i)
        c.points.push_back(Point3d(i, j, k));
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for(const auto& q : quads) {
    c.triangles.push_back(Point3i(q[0], q[1], q[2]));
    c.triangles.push_back(Point3i(q[0], q[2], q[3]));
  }
  return c;
}

Closed sphereSurface()
{
  const Surface s = sphere(1, 2, Surface::Point(0.5, 0.5, 0.5));
  Closed c;
  c.points = s.points;
  for(const auto& t : s.triangles)
    c.triangles.push_back(Point3i(int(t[0]), int(t[1]), int(t[2])));
  return c;
}

double surfaceDistance(const Closed& c, const Point3d& p)
{
  double d = 1e300;
  for(const Point3i& t : c.triangles)
    d = std::min(d, norm(p - closestPointTri(p, c.points[t[0]], c.points[t[1]], c.points[t[2]])));
  return d;
}

// VTK's inside flags of the points for the surface; seconds is its best time of `repeat` runs.
OracleResult enclosedByVtk(const QTemporaryDir& dir, const Closed& c, const std::vector<Point3d>& points,
                           int repeat = 1)
{
  QJsonArray surface, triangles, probe;
  for(const Point3d& p : c.points)
    surface.append(QJsonArray({p[0], p[1], p[2]}));
  for(const Point3i& t : c.triangles)
    triangles.append(QJsonArray({t[0], t[1], t[2]}));
  for(const Point3d& p : points)
    probe.append(QJsonArray({p[0], p[1], p[2]}));
  QFile f(dir.filePath("enclosed.json"));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QJsonDocument(QJsonObject{{"surface", surface}, {"triangles", triangles}, {"points", probe},
                                    {"repeat", repeat}})
              .toJson(QJsonDocument::Compact));
  f.close();
  return runPython("tests/fem/mechanics/contact_oracle.py", {"enclosed", f.fileName()});
}

TEST(CollisionGeometry, PointInPolyhedronMatchesVtkSelectEnclosedPoints)
{
  sran(5656);
  for(const Closed& c : {unitCube(), sphereSurface()}) {
    std::vector<Point3d> points;
    while(points.size() < 3000) {
      const Point3d p(ran(2.4) - 0.7, ran(2.4) - 0.7, ran(2.4) - 0.7);
      if(surfaceDistance(c, p) > 1e-3)  // near the surface the two tolerances differ
        points.push_back(p);
    }
    QTemporaryDir dir;
    const OracleResult r = enclosedByVtk(dir, c, points);
    VLT_PYTHON_OR_SKIP(r);
    const QJsonArray inside = r.json()["inside"].toArray();
    ASSERT_EQ(std::size_t(inside.size()), points.size());
    int insideCount = 0, differ = 0;
    for(std::size_t i = 0; i < points.size(); ++i) {
      const bool ours = fem::pointInPolyhedron(points[i], c.points, c.triangles, 1e-6);
      insideCount += ours;
      if(ours != (inside[int(i)].toInt() == 1))
        ++differ;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(insideCount, 100);
  }
  // Closer to the surface than eps is outside; no triangles, nothing inside.
  const Closed cube = unitCube();
  EXPECT_TRUE(fem::pointInPolyhedron(Point3d(0.5, 0.5, 0.02), cube.points, cube.triangles, 0.01));
  EXPECT_FALSE(fem::pointInPolyhedron(Point3d(0.5, 0.5, 0.02), cube.points, cube.triangles, 0.02));
  EXPECT_FALSE(fem::pointInPolyhedron(Point3d(0.5, 0.5, 0.5), cube.points, {}, 0));
}

// The inside rule as a scan of every triangle: two rays, each an odd count of crossings and no
// triangle at eps or nearer.
bool insideByScan(const Point3d& p, const Closed& c, double eps)
{
  for(int trial = 0; trial < 2; ++trial) {
    if(c.triangles.empty())
      return false;
    const double r1 = ran(0.8) + 0.1, r2 = ran(0.8) + 0.1, r3 = ran(0.8) + 0.1;
    const Point3d q = p + Point3d(r3, r2, r1);
    int hits = 0;
    double nearest = std::numeric_limits<double>::max();
    for(const Point3i& t : c.triangles) {
      const Point3d &a = c.points[t[0]], &b = c.points[t[1]], &d = c.points[t[2]];
      Point3d I;
      hits += rayTriangleIntersect(p, q, a, b, d, I) == 1;
      nearest = std::min(nearest, norm(p - closestPointTri(p, a, b, d)));
    }
    if(!(hits % 2 == 1 && nearest > eps))
      return false;
  }
  return true;
}

TEST(CollisionGeometry, TheTriangleTreeAnswersAsTheScanOfEveryTriangle)
{
  // Points anywhere, on the corners, edges and faces, and at the margin from the surface; with
  // the same random rays both must agree on each.
  Closed squashed = sphereSurface();
  for(Point3d& p : squashed.points)
    p[2] *= 1e-3;
  Closed broken = unitCube();
  broken.points[7] = Point3d(std::nan(""), 1, 1);
  for(const Closed& c : {unitCube(), sphereSurface(), squashed, broken}) {
    std::vector<Point3d> points = c.points;
    for(const Point3i& t : c.triangles) {
      const Point3d &a = c.points[t[0]], &b = c.points[t[1]], &d = c.points[t[2]];
      points.push_back((a + b) / 2.0);
      points.push_back((a + b + d) / 3.0);
      points.push_back((a + b + d) / 3.0 + Point3d(0.01, 0, 0));
    }
    sran(77);
    for(int i = 0; i < 500; ++i)
      points.push_back(Point3d(ran(1.4) - 0.2, ran(1.4) - 0.2, ran(1.4) - 0.2));
    // Built on the points, and built elsewhere and refitted to them.
    fem::TriangleTree built, refitted;
    built.build(c.points, c.triangles);
    std::vector<Point3d> moved = c.points;
    for(Point3d& p : moved)
      p = Point3d(2 * p[1], p[0] - 3, 0.5 * p[2]);
    refitted.build(moved, c.triangles);
    refitted.refit(c.points, c.triangles);
    for(const fem::TriangleTree* tree : {&built, &refitted})
      for(double eps : {0.0, 1e-6, 0.01, 0.3, -1.0})
        for(const Point3d& p : points) {
          sran(11);
          const bool scan = insideByScan(p, c, eps);
          sran(11);
          ASSERT_EQ(fem::pointInPolyhedron(p, c.points, c.triangles, *tree, eps), scan) << p << " eps " << eps;
        }
  }
}

Surface overlappingStrips();

class Collisions : public FemModel {
protected:
  void SetUp() override
  {
    FemModel::SetUp();
    takeCollisions();
  }
  void takeCollisions()
  {
    c2 = process<fem::Collision2dDerivs>("Collision 2D Derivs");
    c3 = process<fem::Collision3dDerivs>("Collision 3D Derivs");
    ASSERT_TRUE(c2 && c3);
  }

  // A new mesh of overlapping strips, or tetrahedra when solid, solved with the collision provider
  // of their dimension: that provider.
  fem::CollisionDerivs& overlapping(bool solid)
  {
    mesh->reset();
    if(solid) {
      overlappingTetrahedra();
      useDerivs("Element-Derivs Collision-3D-Derivs");
      return *c3;
    }
    membrane(overlappingStrips());
    useDerivs("Element-Derivs Collision-2D-Derivs");
    return *c2;
  }

  // The solver initialized and its grids built, as its first step builds them.
  void startSolver()
  {
    ASSERT_TRUE(solver->initialize(nullptr));
    solver->setUp();
  }

  // The derivatives the provider alone adds, by vertex.
  std::map<CCIndex, Point3d> forces(fem::CollisionDerivs& p)
  {
    for(auto& d : solver->vertexAttr)
      d.second.dx = Point3d();
    p.calcDerivatives(*solver, solver->vertexAttr);
    std::map<CCIndex, Point3d> f;
    for(CCIndex v : solver->graph.cellsOfDimension(0))
      f[v] = solver->vertexAttr[v].dx;
    return f;
  }

  // Two copies of a polyhedron (its corners and faces) as the volumes of a new complex, made the
  // current one, the second copy shifted.
  cctest::Soup shiftedPair(const QString& ccName, const cctest::FaceList& faces, const std::vector<Point3d>& corners,
                           const Point3d& shift)
  {
    const unsigned n = unsigned(corners.size());
    cctest::Soup s;
    s.vertices = cctest::newIndices(2 * n);
    for(unsigned k = 0; k < 2; ++k) {
      std::vector<int> volume;
      for(const auto& f : faces) {
        std::vector<unsigned> g;
        for(unsigned v : f)
          g.push_back(v + n * k);
        s.faceVertices.push_back(g);
        volume.push_back(int(s.faceVertices.size()));
      }
      s.volumeFaces.push_back(volume);
    }
    s.faces = cctest::newIndices(unsigned(2 * faces.size()));
    s.volumes = cctest::newIndices(2);
    mesh->ccStructure(ccName) = CCStructure(3);
    CCStructure& cs = mesh->ccStructure(ccName);
    EXPECT_TRUE(cctest::build(cs, s));
    for(unsigned k = 0; k < 2; ++k)
      for(unsigned i = 0; i < n; ++i)
        mesh->indexAttr()[s.vertices[i + n * k]].pos = corners[i] + (k ? shift : Point3d());
    EXPECT_TRUE(updateGeometry(cs, mesh->indexAttr()));
    mesh->setCCName(ccName);
    return s;
  }

  // Runs the solver from its start: the run ends as diverged by step mostSteps + 1, and every
  // position and attribute is as it was before the run.
  void expectDivergedAndPutBack(const std::vector<CCIndex>& vertices, int mostSteps = 1)
  {
    std::vector<Point3d> start;
    for(CCIndex v : vertices)
      start.push_back(mesh->indexAttr()[v].pos);
    const AttributeState before = attributeState(mesh->attributes);
    ASSERT_TRUE(solver->initialize(nullptr));
    StderrCapture err;
    std::string thrown;
    int steps = 0;
    try {
      while(steps < 100 && solver->step())
        ++steps;
    } catch(const QString& e) {
      thrown = e.toStdString();
    }
    EXPECT_TRUE(divergedRun(thrown)) << thrown;
    EXPECT_LE(steps, mostSteps) << thrown;
    for(std::size_t i = 0; i < vertices.size(); ++i)
      EXPECT_EQ(mesh->indexAttr()[vertices[i]].pos, start[i]) << i;
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
  }

  // Two tetrahedra of edge 2 as "Tetras", B shifted by (0.3, 0.3, 0.3) so that B's corner 0 lies
  // inside A, with elements of their shapes for the element provider.
  cctest::Soup overlappingTetrahedra()
  {
    const cctest::Soup s =
      shiftedPair("Tetras", {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}},
                  {Point3d(0, 0, 0), Point3d(2, 0, 0), Point3d(0, 2, 0), Point3d(0, 0, 2)}, Point3d(0.3, 0.3, 0.3));
    const CCStructure& cs = mesh->ccStructure("Tetras");
    auto& elements = mesh->attributes.attrMap<CCIndex, fem::ElasticTetra4>("Tetra Elements", true);
    for(CCIndex c : s.volumes) {
      EXPECT_TRUE(elements[c].setVertices(cs, mesh->indexAttr(), c));
      EXPECT_TRUE(elements[c].setRefCfgToCurrent(mesh->indexAttr(), true));
    }
    elementDerivs->setParm("Element Type", "Linear Tetra");
    elementDerivs->setParm("Element Attribute", "Tetra Elements");
    return s;
  }

  fem::Collision2dDerivs* c2 = nullptr;
  fem::Collision3dDerivs* c3 = nullptr;
};

// Square A at the origin, square B shifted by (0.8, 0.3): B's corner (0.8, 0.3) lies in A and
// A's corner (1, 1) in B, each nearest to the other square's side x = 1 and x = 0.8.
Surface overlappingSquares()
{
  Surface s;
  for(const Surface::Point& o : {Surface::Point(0, 0, 0), Surface::Point(0.8, 0.3, 0)})
    for(const Surface::Point& p : {Surface::Point(0, 0, 0), Surface::Point(1, 0, 0), Surface::Point(1, 1, 0),
                                   Surface::Point(0, 1, 0)})
      s.points.push_back(o + p);
  s.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
  return s;
}

TEST_F(Collisions, OverlappingSquaresArePushedApartWithBalancedForces)
{
  const Cells c = addSurface(*mesh, "FEM", overlappingSquares());
  c2->setParm("Force", "2");
  c2->setParm("Draw Forces", "1");
  useDerivs("Collision-2D-Derivs");
  startSolver();

  const std::map<CCIndex, Point3d> f = forces(*c2);
  Point3d net, onB;
  for(std::size_t i = 0; i < 8; ++i) {
    net += f.at(c.vertices[i]);
    if(i >= 4)
      onB += f.at(c.vertices[i]);
  }
  EXPECT_LT(norm(net), 1e-15);
  // Each pushed corner takes 2 x 0.2 and the ends of the other's contact side half of it back.
  const double expected[8] = {0, -0.2, -0.6, 0, 0.6, 0, 0, 0.2};
  for(std::size_t i = 0; i < 8; ++i)
    EXPECT_LT(norm(f.at(c.vertices[i]) - Point3d(expected[i], 0, 0)), 1e-12) << i;
  EXPECT_GT(onB[0], 0);  // B goes right, A left

  // The drawing: one segment per vertex, and a second evaluation takes no new index.
  const CCStructure& drawn = mesh->ccStructure("Collision Force");
  EXPECT_EQ(drawn.cellsOfDimension(1).size(), 8u);
  EXPECT_EQ(drawn.cellsOfDimension(0).size(), 16u);
  const std::size_t size = mesh->indexAttr().size();
  auto cellSet = [&](unsigned short d) {
    return std::set<CCIndex>(drawn.cellsOfDimension(d).begin(), drawn.cellsOfDimension(d).end());
  };
  const std::set<CCIndex> vertices = cellSet(0), edges = cellSet(1);
  forces(*c2);
  EXPECT_EQ(cellSet(0), vertices);
  EXPECT_EQ(cellSet(1), edges);
  EXPECT_EQ(mesh->indexAttr().size(), size);
  EXPECT_EQ(drawn.cellsOfDimension(1).size(), 8u);
  EXPECT_TRUE(mesh->drawParms("Collision Force").isGroupVisible("Edges"));

  // The Jacobian blocks are differences of the forces in x and y; z is not varied.
  for(auto& d : solver->vertexAttr)
    d.second.jacobian = fem::Solver3::Block();
  for(auto& e : solver->edgeAttr)
    e.second.jacobian = fem::Solver3::Block();
  c2->calcJacobian(*solver, solver->vertexAttr, solver->edgeAttr);
  const double h = 1e-6;
  int nonzero = 0;
  for(CCIndex x : c.vertices)
    for(std::size_t col = 0; col < 3; ++col) {
      double& value = mesh->indexAttr()[x].pos[col];
      const double at = value;
      value = at + h;
      auto plus = forces(*c2);
      value = at - h;
      auto minus = forces(*c2);
      value = at;
      for(CCIndex y : c.vertices) {
        const auto edge = solver->graph.orientedEdge(y, x);
        const fem::Solver3::Block* block =
            y == x ? &solver->vertexAttr[x].jacobian
                   : (edge.cell == CCIndex::UNDEF ? nullptr : &solver->edgeAttr[edge].jacobian);
        for(std::size_t row = 0; row < 3; ++row) {
          const double difference = col == 2 ? 0.0 : (plus[y][row] - minus[y][row]) / (2 * h);
          const double entry = block ? (*block)(row, col) : 0.0;
          nonzero += entry != 0;
          EXPECT_NEAR(entry, difference, 1e-6) << y << " by " << x << " (" << row << ", " << col << ")";
        }
      }
    }
  EXPECT_GT(nonzero, 0);
}

TEST_F(Collisions, ForcesAfterADivisionAreThoseOfASolverStartedOnTheDividedMesh)
{
  // Square B is cut along its diagonal mid-run, with a new vertex in its middle, and the running
  // solver starts again on the divided mesh. One thread, so that the additions come in one order.
  withThreads(1, [&] {
    const Cells c = addSurface(*mesh, "FEM", overlappingSquares());
    auto start = [&] {
      c2->setParm("Force", "2");
      useDerivs("Collision-2D-Derivs");
      startSolver();
    };
    start();
    const std::map<CCIndex, Point3d> before = forces(*c2);
    CCStructure& cs = mesh->ccStructure("FEM");
    std::set<CCIndex> made;
    ASSERT_TRUE(subdivideBisectTriangle(cs, mesh->indexAttr(), {c.faces[2]}, nullptr, &made));
    ASSERT_EQ(cs.cellsOfDimension(0).size(), 9u);
    ASSERT_TRUE(updateGeometry(cs, mesh->indexAttr()));
    start();
    const std::map<CCIndex, Point3d> running = forces(*c2);
    EXPECT_EQ(running.size(), before.size() + 1);

    freshProcesses();
    takeProcesses();
    takeCollisions();
    start();
    EXPECT_EQ(forces(*c2), running);
  });
}

// Two membrane strips 2 by 0.5 of 32 triangles each, the second laid onto the first shifted by
// (0.3, 0.1).
Surface overlappingStrips()
{
  Surface s = plane(8, 2, 0.25, 0);
  const Surface b = plane(8, 2, 0.25, 0, 0.3, 0.1);
  const unsigned offset = unsigned(s.points.size());
  s.points.insert(s.points.end(), b.points.begin(), b.points.end());
  for(std::vector<unsigned> t : b.triangles) {
    for(unsigned& k : t)
      k += offset;
    s.triangles.push_back(t);
  }
  return s;
}

TEST_F(Collisions, StripsPushedApartByAStiffPenaltyDivergeAndLeaveTheMeshAsItWas)
{
  // The penalty's Newton steps throw the vertices out by orders of magnitude within a few steps.
  const Cells c = membrane(overlappingStrips());
  c2->setParm("Force", "1000");
  useDerivs("Element-Derivs Collision-2D-Derivs");
  expectDivergedAndPutBack(c.vertices, 10);
}

TEST_F(Collisions, TetrahedraPushedApartByAStiffPenaltyDivergeAtOnce)
{
  const cctest::Soup s = overlappingTetrahedra();
  c3->setParm("Force", "100");
  useDerivs("Element-Derivs Collision-3D-Derivs");
  // The free pair's Newton steps throw both far out.
  expectDivergedAndPutBack(s.vertices);
}

TEST_F(Collisions, RefusalsOfTheFrame)
{
  addSurface(*mesh, "FEM", plane(1, 1, 1, 0));
  useDerivs("Collision-2D-Derivs");
  c2->setParm("Grid Step", "0");
  EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }),
            "Model/FEM Test/Collision 2D Derivs::initialize Grid Step must be above 0, it is 0");
  c2->setParm("Grid Step", "1");
  c2->setParm("Delta", "-1");
  EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }),
            "Model/FEM Test/Collision 2D Derivs::initDerivs Invalid delta -1");
  EXPECT_EQ(thrownText([&] { c3->step(); }),
            "Model/FEM Test/Collision 3D Derivs::step This process defines derivatives, please run solver process");
  EXPECT_EQ(thrownText([&] { c3->calcDerivatives(*solver, solver->vertexAttr); }),
            "Model/FEM Test/Collision 3D Derivs::calcDerivatives No cell complex");
  // Without drawing no complex is made.
  c2->setParm("Delta", "1e-6");
  ASSERT_TRUE(solver->initialize(nullptr));
  forces(*c2);
  EXPECT_FALSE(mesh->exists("Collision Force"));
}

TEST_F(Collisions, AGridStepTooFineForTheMachineIsRefusedAtOnce)
{
  // Every key fits 32 bits, but each face would be listed in 1e12 bins and more: the start is
  // refused before a bin is made, naming the step and the border faces' bounding box.
  const std::string tail = " GB, and this run can have ";
  membrane(overlappingStrips());
  c2->setParm("Grid Step", "1e-7");
  useDerivs("Element-Derivs Collision-2D-Derivs");
  const std::string flat = thrownText([&] { solver->initialize(nullptr); });
  EXPECT_EQ(flat.rfind("Model/FEM Test/Collision 2D Derivs::initDerivs Grid Step 1e-07 is too small for the border "
                       "faces' bounding box from (0, 0) to (2.3, 0.6): its grid may take up to ",
                       0),
            0u)
      << flat;
  EXPECT_NE(flat.find(tail), std::string::npos) << flat;
  EXPECT_TRUE(c2->faceGrid.empty());

  overlappingTetrahedra();
  c3->setParm("Grid Step", "1e-6");
  useDerivs("Element-Derivs Collision-3D-Derivs");
  const std::string solid = thrownText([&] { solver->initialize(nullptr); });
  EXPECT_EQ(solid.rfind("Model/FEM Test/Collision 3D Derivs::initDerivs Grid Step 1e-06 is too small for the "
                        "border faces' bounding box from (0, 0, 0) to (2.3, 2.3, 2.3): its grid may take up to ",
                        0),
            0u)
      << solid;
  EXPECT_NE(solid.find(tail), std::string::npos) << solid;
  EXPECT_TRUE(c3->faceGrid.empty());
}

// The bytes the process holds in memory; under AddressSanitizer, those its blocks hold: its redzones,
// its shadow and its quarantine of freed blocks are no allocator's that a run has.
double heldBytes()
{
#ifdef VLT_ADDRESS_SANITIZER
  return double(__sanitizer_get_current_allocated_bytes());
#else
  return statmBytes(1);
#endif
}

// The strips or the tetrahedra, with the collision provider of their dimension.
struct GridCase {
  const char* name;
  bool solid;
  const char* tooFine;  // a step whose grid takes far more than 128 MB, though far less than the machine has
  const char* fits;     // a step whose grid takes a few MB
  const char* measured;  // a step whose grid takes some 50 MB
  double countedMB;      // an address space beyond which the measured step is refused only after the coarse count
};
const GridCase gridCases[] = {{"2-D", false, "3e-4", "0.02", "2e-3", 40}, {"3-D", true, "0.01", "0.2", "0.04", 24}};

TEST_F(Collisions, AGridStepThatDoesNotFitTheRunsAddressSpaceIsRefused)
{
  for(const GridCase& k : gridCases) {
    SCOPED_TRACE(k.name);
    fem::CollisionDerivs* provider = &overlapping(k.solid);
    const AddressSpaceLimit limit(128.0 * 1024 * 1024);
    ASSERT_TRUE(limit.active);
    provider->setParm("Grid Step", k.tooFine);
    std::string thrown;
    try {
      thrown = thrownText([&] { solver->initialize(nullptr); });
    } catch(const std::exception& e) {
      thrown = e.what();
    }
    EXPECT_NE(thrown.find(" is too small for the border faces' bounding box from "), std::string::npos) << thrown;
    EXPECT_NE(thrown.find(" GB, and this run can have 0.1"), std::string::npos) << thrown;
    EXPECT_TRUE(k.solid ? c3->faceGrid.empty() : c2->faceGrid.empty());
    provider->setParm("Grid Step", k.fits);
    EXPECT_EQ(thrownText([&] { startSolver(); }), "");
    EXPECT_FALSE(k.solid ? c3->faceGrid.empty() : c2->faceGrid.empty());
  }
}

TEST_F(Collisions, TheGridsEstimateIsNotBelowWhatItTakes)
{
  for(const GridCase& k : gridCases) {
    SCOPED_TRACE(k.name);
    fem::CollisionDerivs* provider = &overlapping(k.solid);
    provider->setParm("Grid Step", k.measured);
    // The estimate, from the refusal of a run that may map no more than a megabyte.
    std::string refused;
    {
      const AddressSpaceLimit limit(1024.0 * 1024);
      ASSERT_TRUE(limit.active);
      refused = thrownText([&] { solver->initialize(nullptr); });
    }
    const std::string before = "its grid may take up to ";
    const std::size_t at = refused.find(before);
    ASSERT_NE(at, std::string::npos) << refused;
    const double estimate = std::stod(refused.substr(at + before.size())) * 1024 * 1024 * 1024;
    const double held = heldBytes();
    startSolver();
    const double taken = heldBytes() - held;
    EXPECT_GT(taken, 0.2 * estimate);  // the grid is the most of what the start takes
    EXPECT_LE(taken, estimate);
  }
}

TEST_F(Collisions, StopReachesTheGridsSetUp)
{
  // initialize runs on the window's thread, where Stop cannot be pressed: it only checks the grid,
  // which the first step builds on the run's thread. Stop pressed as the grid is built ends the
  // step with nothing changed; the next set-up builds the grid.
  for(const GridCase& k : gridCases) {
    SCOPED_TRACE(k.name);
    fem::CollisionDerivs* provider = &overlapping(k.solid);
    auto gridEmpty = [&] { return k.solid ? c3->faceGrid.empty() : c2->faceGrid.empty(); };
    provider->setParm("Grid Step", k.measured);
    ASSERT_TRUE(solver->initialize(nullptr));
    EXPECT_TRUE(gridEmpty());
    const AttributeState before = attributeState(mesh->attributes);
    progressCancel();
    bool stopped = false;
    try {
      solver->step();
    } catch(const UserCancelException&) {
      stopped = true;
    }
    progressClearCancel();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(gridEmpty());
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
    solver->setUp();
    EXPECT_FALSE(gridEmpty());
  }
}

// Stop pressed before a run's stages, and released after them.
struct PendingStop {
  PendingStop() { progressCancel(); }
  ~PendingStop() { progressClearCancel(); }
  PendingStop(const PendingStop&) = delete;
  PendingStop& operator=(const PendingStop&) = delete;
};

TEST_F(Collisions, TheCountBeforeARefusalIsMadeByTheRunWhereStopReachesIt)
{
  // A grid step whose refusal takes the coarse count, which may take seconds: initialize, on the
  // window's thread, neither counts (a pending Stop goes unseen there) nor refuses. The first step
  // counts on the run's thread, where Stop ends it with nothing changed; unstopped, it refuses.
  for(const GridCase& k : gridCases) {
    SCOPED_TRACE(k.name);
    fem::CollisionDerivs* provider = &overlapping(k.solid);
    auto gridEmpty = [&] { return k.solid ? c3->faceGrid.empty() : c2->faceGrid.empty(); };
    provider->setParm("Grid Step", k.measured);
    const AddressSpaceLimit limit(k.countedMB * 1024 * 1024);
    ASSERT_TRUE(limit.active);
    AttributeState before;
    {
      const PendingStop stop;
      std::string thrown = "cancelled";
      try {
        thrown = thrownText([&] { EXPECT_TRUE(solver->initialize(nullptr)); });
      } catch(const UserCancelException&) {
      }
      ASSERT_EQ(thrown, "");
      before = attributeState(mesh->attributes);
      EXPECT_THROW(solver->step(), UserCancelException);
    }
    EXPECT_TRUE(gridEmpty());
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
    const std::string thrown = thrownText([&] { solver->step(); });
    EXPECT_NE(thrown.find(" is too small for the border faces' bounding box from "), std::string::npos) << thrown;
    EXPECT_TRUE(gridEmpty());
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
  }
}

TEST_F(Collisions, BorderVertexInsideAnotherVolumeIsPushedOut)
{
  // Two unit cubes, B shifted by (0.85, 0.3, 0.25): B's corner 0 lies in A and A's corner 7 in B,
  // each 0.15 from the other's side across x.
  const cctest::Soup s = shiftedPair(
    "Cubes", {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}},
    {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(1, 1, 0), Point3d(0, 1, 0), Point3d(0, 0, 1), Point3d(1, 0, 1),
     Point3d(1, 1, 1), Point3d(0, 1, 1)},
    Point3d(0.85, 0.3, 0.25));
  c3->setParm("Force", "3");
  c3->setParm("Epsilon", "1e-3");
  useDerivs("Collision-3D-Derivs");
  startSolver();
  EXPECT_EQ(c3->volumeTriangles.size(), 2u);
  EXPECT_EQ(c3->volumeTriangles[s.volumes[0]].size(), 12u);

  const std::map<CCIndex, Point3d> f = forces(*c3);
  Point3d net;
  int pushed = 0;
  for(const auto& e : f) {
    net += e.second;
    pushed += norm(e.second) > 0;
  }
  EXPECT_LT(norm(net), 1e-14);
  // Each pushed corner takes 3 x 0.15 along x and the corners of its contact triangle the same
  // back: each cube as a whole is pushed by twice that, B to +x and A to -x.
  Point3d onB;
  for(unsigned i = 8; i < 16; ++i)
    onB += f.at(s.vertices[i]);
  EXPECT_LT(norm(onB - Point3d(0.9, 0, 0)), 1e-12);
  EXPECT_GE(f.at(s.vertices[8])[0], 0.45 - 1e-12);
  EXPECT_LE(f.at(s.vertices[6])[0], -0.45 + 1e-12);
  EXPECT_GE(pushed, 2);

  // Closer than epsilon to the surface counts as outside: a larger margin silences both.
  c3->epsilon = 0.2;
  for(const auto& e : forces(*c3))
    EXPECT_EQ(e.second, Point3d());
}

}
}
