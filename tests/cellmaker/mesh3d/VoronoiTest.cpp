// The 3-D Voronoi engine, its cages and the Voronoi tissues built from it.

#include "Volumes.h"

#include "PythonOracle.h"
#include "StackMesh.h"
#include "StderrCapture.h"
#include "Surfaces.h"
#include "ThrownText.h"

#include "CGALVoronoi3D.hpp"
#include "CellMakerMesh3D.hpp"
#include "CellMakerUtils.hpp"

#include "data/Mesh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace vlt;
using namespace vlt::test;

namespace {

using P3 = Vector<3, double>;

// Input order is kept, because the "cells" list sent beside these points names centres by their
// index in this array.
QJsonArray jsonPoints(const std::vector<P3>& points)
{
  QJsonArray a;
  for(const P3& p : points)
    a.append(QJsonArray{p.x(), p.y(), p.z()});
  return a;
}

// Every volume closed, outward, labelled 1 .. n.
void expectTissue(const CCStructure& cs, const IndexAttr& ia, std::size_t n)
{
  const std::map<int, CCIndex> volumes = volumesByLabel(cs, ia);
  // ASSERT_EQ leaves only this helper, so a calling test runs on after a wrong count.
  ASSERT_EQ(volumes.size(), n);
  int label = 0;
  for(const auto& v : volumes) {
    // The map yields its keys in ascending order, so a running counter finds gaps: labels 1, 2, 4
    // pass the size check for n = 3 and fail here at the third volume.
    EXPECT_EQ(v.first, ++label);
    EXPECT_TRUE(closedVolume(cs, v.second)) << v.first;
    EXPECT_GT(enclosedVolume(cs, ia, v.second), 0) << v.first;
  }
}

// The cells of the process's run after srand(seed) with the defaults of the test below (box 80,
// 40 centres 12 apart, box cage at 8) whose faces all bound two cells: their volumes equal scipy's
// Voronoi regions of the same centres and cage, drawn again here in the process's order.
void expectInnerCellsMatchTheOutsideVoronoi(const CCStructure& cs, const IndexAttr& ia, unsigned seed)
{
  // The replay works only if random numbers are drawn in the same sequence as in the run: first an
  // offset for each cage point, then the centres. Swapping the two steps would give other centres
  // and make the comparison meaningless.
  std::srand(seed);
  std::vector<P3> centres;
  CGALVoronoi3D::addRegularBorder(centres, 8, P3(0, 0, 0), P3(80, 80, 80), "Cube");
  for(P3& p : centres)
    p += randP3d(0, 0, 10000);
  // Taken after the cage points and before the random centres are appended, so indices from here
  // up are exactly the centres that can own a cell.
  const int cage = int(centres.size());
  generateRandPoints(40, 80, 80, 80, 12, centres, 0);
  QJsonArray cells;
  for(int i = cage; i < int(centres.size()); ++i)
    cells.append(i);
  const OracleResult r = runPython(
    "tests/cellmaker/mesh3d/mesh3d_oracle.py", {"voronoi"},
    QJsonDocument(QJsonObject{{"points", jsonPoints(centres)}, {"cells", cells}}).toJson(QJsonDocument::Compact));
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray theirs = r.json()["volumes"].toArray();
  // One outside volume per cell is required before the loop uses label - 1 as an index into the
  // array.
  ASSERT_EQ(std::size_t(theirs.size()), cs.cellsOfDimension(3).size());
  int inner = 0;
  for(const auto& v : volumesByLabel(cs, ia)) {
    // A cell at the rim of the tissue has a face with one volume only. Such cells are left out and
    // just those enclosed by neighbours on all faces are compared.
    bool shared = true;
    for(CCIndex f : cs.bounds(v.second))
      shared = shared && cs.incidentCells(f, 3).size() == 2;
    if(!shared)
      continue;
    ++inner;
    const double expected = theirs[v.first - 1].toDouble();
    // The tolerance is relative: a cell of volume 1000 may differ by 0.001.
    EXPECT_NEAR(enclosedVolume(cs, ia, v.second), expected, 1e-6 * expected) << v.first;
  }
  // Without this the test would pass with nothing compared if each cell had an outer face.
  EXPECT_GT(inner, 0);
}

} // namespace

TEST(CGALVoronoi3D, CircumcentresGoToCornersAndEdges)
{
  // Every centre below has length sqrt(3 * a * a) = 1, and the four form a regular tetrahedron.
  // Its circumcentre is therefore the origin.
  const double a = 1 / std::sqrt(3.0);
  CGALVoronoi3D v;
  v.setVoronoiCenters({P3(a, a, a), P3(-a, -a, a), P3(-a, a, -a), P3(a, -a, -a)});
  EXPECT_TRUE(v.calculateVoronoi());
  std::map<P3, std::vector<P3>> vertices;
  v.getVoronoiVertices(vertices);
  // The map goes from a centre to the circumcentres around it. One tetrahedron gives its single
  // circumcentre to each of its four corners.
  ASSERT_EQ(vertices.size(), 4u);
  for(const auto& entry : vertices) {
    ASSERT_EQ(entry.second.size(), 1u);
    EXPECT_LT(norm(entry.second[0]), 1e-15);
  }
  // Four corners make 4 * 3 / 2 = 6 edges, each with one circumcentre because just one tetrahedron
  // touches it.
  ASSERT_EQ(v.voronoiFaces.size(), 6u);
  for(const auto& entry : v.voronoiFaces) {
    // Keys are ordered pairs with the smaller member first, so an edge cannot appear a second time
    // the other way round.
    EXPECT_LT(entry.first.first, entry.first.second);
    EXPECT_EQ(entry.second.size(), 1u);
  }

  // Flat, too few and repeated centres.
  for(const std::vector<P3>& centres :
      {std::vector<P3>{P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(1, 1, 0), P3(2, 3, 0)},
       std::vector<P3>{P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)}}) {
    // Points that all have z = 0 span no tetrahedron, and neither do three points. The calculation
    // still reports success and leaves both results empty, so callers must check for emptiness and
    // not rely on the return value.
    CGALVoronoi3D flat;
    flat.setVoronoiCenters(centres);
    EXPECT_TRUE(flat.calculateVoronoi());
    EXPECT_TRUE(flat.voronoiFaces.empty());
    EXPECT_TRUE(flat.voronoiVertices.empty());
  }
  CGALVoronoi3D twice;
  // The last centre repeats the second one, so only four distinct centres remain and the result
  // must not gain a fifth entry.
  twice.setVoronoiCenters({P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(0, 0, 1), P3(1, 0, 0)});
  twice.calculateVoronoi();
  EXPECT_EQ(twice.voronoiVertices.size(), 4u);
}

TEST(CGALVoronoi3D, Cages)
{
  const P3 lo(0, 0, 0), hi(200, 200, 200);
  std::vector<P3> cube, ellipsoid, cylinder, lowerCase;
  EXPECT_TRUE(CGALVoronoi3D::addRegularBorder(cube, 8, lo, hi, "Cube"));
  EXPECT_EQ(cube.size(), 3848u);
  for(const P3& p : cube) {
    int onSide = 0;
    for(int a = 0; a < 3; ++a)
      onSide += std::fabs(p[a]) < 1e-12 || std::fabs(p[a] - 200) < 1e-12;
    // A point on an edge of the box lies on two sides and a corner on three, hence at least one
    // and not exactly one.
    EXPECT_GE(onSide, 1);
  }
  EXPECT_TRUE(CGALVoronoi3D::addRegularBorder(ellipsoid, 8, lo, hi, "Ellipsoid"));
  EXPECT_EQ(ellipsoid.size(), 2600u);
  // The box is 200 wide on each axis, so the ellipsoid is a sphere of radius 100 about its middle.
  // Dividing the squared distance by 100 * 100 = 1e4 gives 1 on its surface.
  for(const P3& p : ellipsoid)
    EXPECT_NEAR(normsq(p - P3(100, 100, 100)) / 1e4, 1, 1e-6);
  EXPECT_TRUE(CGALVoronoi3D::addRegularBorder(cylinder, 8, lo, hi, "Cylinder"));
  EXPECT_TRUE(CGALVoronoi3D::addRegularBorder(lowerCase, 8, lo, hi, "cube"));
  // The type name is matched with its case: "cube" is not taken for "Cube" and gives the
  // cylinder's points in the same order.
  EXPECT_EQ(lowerCase, cylinder);
  // 14 ring pairs of 50 points, then the end discs strictly inside the circle.
  ASSERT_GT(cylinder.size(), 1400u);
  for(std::size_t i = 0; i < cylinder.size(); ++i) {
    const double r = std::hypot(cylinder[i].x() - 100, cylinder[i].y() - 100);
    if(i < 1400)
      EXPECT_NEAR(r, 100, 1e-4);
    else
      EXPECT_TRUE(r < 100 && (cylinder[i].z() == 0 || cylinder[i].z() == 200));
  }

  // Less than a spacing along an axis, or no spacing: nothing, for every cage.
  for(const char* type : {"Cube", "Ellipsoid", "Cylinder"}) {
    std::vector<P3> none;
    // The box is 1 high, less than the spacing of 8. The call returns false and must append
    // nothing, which is why one vector can serve both refused calls.
    EXPECT_FALSE(CGALVoronoi3D::addRegularBorder(none, 8, lo, P3(200, 200, 1), type));
    EXPECT_FALSE(CGALVoronoi3D::addRegularBorder(none, 0, lo, hi, type));
    EXPECT_TRUE(none.empty());
  }
}

TEST(VoronoiCells, CellVolumesEqualTheOutsideVoronoi)
{
  // Jittered grid centres inside a box cage.
  std::vector<P3> centres;
  CGALVoronoi3D::addRegularBorder(centres, 10, P3(0, 0, 0), P3(60, 60, 60), "Cube");
  std::map<P3, int> labels;
  // Label 0 marks a centre that only bounds the tissue: the cage takes part in the Voronoi
  // calculation but gets no volume, so 27 volumes are expected from the whole set.
  for(const P3& p : centres)
    labels[p] = 0;
  const std::size_t cage = centres.size();
  std::srand(3);
  for(int i = 0; i < 3; ++i)
    for(int j = 0; j < 3; ++j)
      for(int k = 0; k < 3; ++k) {
        // Each offset is a whole number from -3 to 3 on a grid 15 apart, so coordinates run from
        // 12 to 48, inside the box of 60, and no two centres coincide. C++ leaves the order of the
        // three rand() calls open, so offsets may swap axes between compilers; the comparison
        // holds anyway, as both sides get the same centres.
        const P3 p = P3(15 + 15 * i, 15 + 15 * j, 15 + 15 * k) + P3(std::rand() % 7, std::rand() % 7, std::rand() % 7) - P3(3, 3, 3);
        centres.push_back(p);
        // Read after push_back, so the first centre gets label 1 and the last 27.
        labels[p] = int(centres.size() - cage);
      }
  CGALVoronoi3D voronoi;
  voronoi.setVoronoiCenters(centres);
  voronoi.calculateVoronoi();
  StackMesh world;
  auto& ia = world.mesh.indexAttr();
  CCStructure cs(3);
  generateVoronoiMeshCC(cs, ia, labels, voronoi.voronoiFaces, true);
  expectTissue(cs, ia, 27);

  QJsonArray cells;
  // The cells are listed in label order, which puts the outside volume for a label at index label
  // - 1.
  for(std::size_t i = cage; i < centres.size(); ++i)
    cells.append(int(i));
  const OracleResult r = runPython(
    "tests/cellmaker/mesh3d/mesh3d_oracle.py", {"voronoi"},
    QJsonDocument(QJsonObject{{"points", jsonPoints(centres)}, {"cells", cells}}).toJson(QJsonDocument::Compact));
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray theirs = r.json()["volumes"].toArray();
  const std::map<int, CCIndex> volumes = volumesByLabel(cs, ia);
  for(int label = 1; label <= 27; ++label) {
    const double expected = theirs[label - 1].toDouble();
    EXPECT_NEAR(enclosedVolume(cs, ia, volumes.at(label)), expected, 1e-6 * expected) << label;
  }

  // Centres of one label fuse into one cell; without the skip their common faces stay.
  std::map<P3, int> fused = labels;
  // This centre had label 2 and is the neighbour of centre 1 along z. Giving it label 1 leaves the
  // labels 1 and 3 to 27, which are 26 volumes.
  fused[centres[cage + 1]] = 1;
  // The fused tissue is built in a structure of its own from the same faces; only the labels
  // differ from the first build.
  CCStructure one(3);
  generateVoronoiMeshCC(one, ia, fused, voronoi.voronoiFaces, true);
  const std::map<int, CCIndex> fusedVolumes = volumesByLabel(one, ia);
  EXPECT_EQ(fusedVolumes.size(), 26u);
  EXPECT_TRUE(closedVolume(one, fusedVolumes.at(1)));
  // The common face is gone, so the fused cell must hold the sum of the two separate regions.
  EXPECT_NEAR(enclosedVolume(one, ia, fusedVolumes.at(1)), theirs[0].toDouble() + theirs[1].toDouble(), 1e-5);
}

TEST(VoronoiCells, CreateVoronoiCellsFillsTheCage)
{
  StackMesh world;
  auto& ia = world.mesh.indexAttr();
  Voronoi3D voronoi(world.setup);
  for(const char* axis : {"X Size", "Y Size", "Z Size"})
    voronoi.setParm(axis, "80");
  voronoi.setParm("Points", "40");
  voronoi.setParm("Min Distance", "12");
  // The reference is taken once and read after every run, so it relies on run() refilling this
  // complex in place.
  const CCStructure& cs = world.mesh.ccStructure("Voronoi 3D");
  for(const char* type : {"Cube", "Ellipsoid"}) {
    voronoi.setParm("Type", type);
    // Seeding again for each type makes each run repeatable, and the replay for the cube below
    // needs the same seed of 11.
    std::srand(11);
    ASSERT_TRUE(voronoi.run()) << type;
    // The number of cells is read from the result and not assumed to be the 40 points asked for;
    // 10 is a lower limit that keeps the checks after it meaningful.
    const std::size_t n = cs.cellsOfDimension(3).size();
    EXPECT_GE(n, 10u) << type;
    expectTissue(cs, ia, n);
    EXPECT_GE(world.mesh.labelCounter, int(n)) << "new labels go above the cells";
    double total = 0;
    for(CCIndex v : cs.cellsOfDimension(3))
      total += enclosedVolume(cs, ia, v);
    EXPECT_LT(total, 80.0 * 80 * 80) << type;
    // The outer faces lie between the outermost centres and the cage, well inside the shape.
    EXPECT_GT(total, std::string(type) == "Cube" ? 0.3 * 80 * 80 * 80 : 0.3 * 4.18879 * 40 * 40 * 40) << type;
    EXPECT_EQ(world.mesh.ccName(), "Voronoi 3D");
    // The replay draws a "Cube" cage, so it can only be compared with that type.
    if(std::string(type) == "Cube")
      expectInnerCellsMatchTheOutsideVoronoi(cs, ia, 11);
  }

  // A cage that does not fit refuses the run and keeps the tissue.
  const std::vector<CCIndex> before = cs.cellsOfDimension(3);
  // A spacing of 100 is more than the size of 80, so no cage can be built.
  voronoi.setParm("Border Distance", "100");
  EXPECT_EQ(thrownText([&] { voronoi.run(); }),
            (voronoi.name() + "::run The regular border needs \"Border Distance\" above 0 and X, Y and Z Size of at "
                              "least it")
              .toStdString());
  EXPECT_EQ(world.mesh.ccStructure("Voronoi 3D").cellsOfDimension(3), before);
  voronoi.setParm("Border Distance", "8");
  // No points is a valid request, unlike a bad cage: the run succeeds and replaces the old tissue
  // with an empty one. The border distance has to be valid again first, or the run would be
  // refused.
  voronoi.setParm("Points", "0");
  ASSERT_TRUE(voronoi.run());
  EXPECT_TRUE(world.mesh.ccStructure("Voronoi 3D").cellsOfDimension(3).empty());
}

TEST(VoronoiCells, FromAPointCloudInsideASurface)
{
  StackMesh world;
  auto& ia = world.mesh.indexAttr();
  addSurface(world.mesh, "Surface", sphere(50, 3));
  CCStructure& cloud = world.mesh.ccStructure("Point Cloud");
  // Assigning a structure of dimension 0 makes a complex that holds vertices only.
  cloud = CCStructure(0);
  // Two centres share label 2 and fuse into one cell. The point with label 0 is left out with a
  // warning, and so is the last one, which repeats the position of the second under label 7. That
  // leaves the cells 1, 2 and 3.
  const std::pair<P3, int> points[] = {{P3(-20, 0, 0), 1}, {P3(20, 0, 0), 2}, {P3(0, 20, 0), 2},
                                       {P3(0, -20, 0), 3}, {P3(0, 0, 20), 0}, {P3(20, 0, 0), 7}};
  for(const auto& p : points) {
    const CCIndex v = CCIndexFactory.getIndex();
    cloud.addCell(v, {});
    ia[v].pos = p.first;
    ia[v].label = p.second;
  }
  // The run takes the current complex as the surface, so this must come after the cloud is built.
  world.mesh.setCCName("Surface");
  VoronoiFromPointCloud3D voronoi(world.setup);
  voronoi.setParm("Cage Points", "1500");
  voronoi.setParm("Min Distance Cage Points", "3");
  const QString name = voronoi.name();
  std::srand(2);
  std::string warnings;
  {
    // The text is read while the capture still lives, and the block ends it before the checks
    // below print anything of their own.
    StderrCapture capture;
    ASSERT_TRUE(voronoi.run());
    warnings = capture.text();
  }
  // The warning about label 0 carries no line end, so the next one, starting with the process
  // name, follows directly on the same line.
  EXPECT_NE(warnings.find((name + "::run Point cloud vertex has bad label: 0" + name).toStdString()), std::string::npos)
    << warnings;
  EXPECT_NE(warnings.find((name + "::run Point cloud vertex duplicate: 7\n").toStdString()), std::string::npos)
    << warnings;
  const CCStructure& cs = world.mesh.ccStructure("Voronoi Mesh");
  expectTissue(cs, ia, 3);
  EXPECT_EQ(world.mesh.ccName(), "Voronoi Mesh");

  // Refused runs keep the tissue: the output as the surface, a surface without faces.
  const std::vector<CCIndex> before = cs.cellsOfDimension(3);
  // The successful run made its own output current, so simply running again is already the refused
  // case.
  EXPECT_EQ(thrownText([&] { voronoi.run(); }),
            (name + "::run The current cell complex is the output \"Voronoi Mesh\": make the surface current")
              .toStdString());
  world.mesh.setCCName("Point Cloud");
  // The cloud has vertices only, so it cannot serve as a surface.
  EXPECT_EQ(thrownText([&] { voronoi.run(); }), (name + "::run Surface has no faces").toStdString());
  world.mesh.setCCName("Surface");
  voronoi.setParm("Point Cloud", "Missing");
  EXPECT_EQ(thrownText([&] { voronoi.run(); }), (name + "::run Point cloud has no vertices").toStdString());
  // Looking up a cloud by a wrong name must not leave an empty complex of that name in the mesh.
  EXPECT_FALSE(world.mesh.exists("Missing"));
  EXPECT_EQ(world.mesh.ccStructure("Voronoi Mesh").cellsOfDimension(3), before);
}
