// The contour surface (evaluation, blend, growth integrals, inversion) and its mesh: ring sizes,
// seams, bands and caps, moving without a rebuild, growth signals, and the saved attributes read
// back by the mesh and decoded by an independent reader.

#include "SurfaceTestUtil.h"

#include "ComplexState.h"
#include "PythonOracle.h"
#include "StderrCapture.h"

#include "ContourSurface.hpp"
#include "ContourSurfaceGeometry.hpp"
#include "SurfaceMaker.hpp"

#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace vlt;
using namespace vlt::test;

namespace {

// Builds a contour in memory, for shapes whose points can be worked out by hand, such as a line at
// constant y.
Contour contour(const std::vector<P3>& points, bool closed)
{
  Contour c;
  c.setClosed(closed);
  c.setControlPoints(points);
  return c;
}

// The default contours, written to the working folder and read back, so the cases work on what a
// file gives. Surfaces made from them keep pointers to xy and yz, so a Defaults object has to
// outlive them.
struct Defaults {
  Contour xy, yz;
  Defaults()
  {
    StackMesh world;
    MakeContourFiles(world.setup).run("xy.con", "yz.con");
    xy.readFromFile("xy.con");
    yz.readFromFile("yz.con");
  }
};

// Stores the addresses of the two contours and copies neither, so both have to outlive the
// returned surface. The second pair and the growth function stay as the constructor left them.
ContourSurface surfaceOf(const Contour& xy, const Contour& yz)
{
  ContourSurface s;
  s.xy = &xy;
  s.yz = &yz;
  return s;
}

// Writes a growth function as text. The file is closed when f goes out of scope, so the text is on
// disk before the caller loads it. The assertion leaves only this helper on failure, and the
// caller goes on.
void writeFunction(const QString& name, const std::vector<std::pair<double, double>>& points)
{
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QByteArray text = "fver 1 1\nname: growth\nsamples: 100\nflip: off\npoints: " + QByteArray::number(int(points.size())) + "\n";
  for(const auto& p : points)
    text += QByteArray::number(p.first) + " " + QByteArray::number(p.second) + "\n";
  f.write(text);
}

// Vertices, edges and faces of the complex: V - E + F.
int euler(const CCStructure& cs)
{
  // The sizes are unsigned, so they are converted before subtracting. A disc gives 1, a closed
  // sphere 2 and a tube open at both ends 0.
  return int(cs.cellsOfDimension(0).size()) - int(cs.cellsOfDimension(1).size()) + int(cs.cellsOfDimension(2).size());
}

} // namespace

TEST(ContourSurface, EvaluationWrapsAroundAndScalesTheCrossSection)
{
  const Defaults d;
  const ContourSurface s = surfaceOf(d.xy, d.yz);
  for(double u : {0.0, 0.3, 1.0}) {
    EXPECT_EQ(s.getPoint(u, 1.0), s.getPoint(u, 0.0));
    EXPECT_TRUE(near(s.getPoint(u, -0.25), s.getPoint(u, 0.75), 1e-12));
    // A blend of 0 has to work without a second pair, as none is set here.
    EXPECT_EQ(s.getPoint(u, 0.4, 0.0), s.getPoint(u, 0.4));
  }
  // The axial position is the profile's x; the cross-section is scaled by the profile's y / 200.
  const P3 p = ContourSurface::uniformPoint(d.xy, 0.3), q = ContourSurface::uniformPoint(d.yz, 0.6);
  EXPECT_TRUE(near(s.getPoint(0.3, 0.6), P3(p.x(), q.y() * p.y() / 200, q.z() * p.y() / 200), 1e-9));

  // A straight profile at distance 200 puts every ring on the cross-section at its drawn size.
  const Contour straight = contour({P3(0, 200, 0), P3(1000, 200, 0)}, false);
  // The scale is 200 / 200 = 1, so y and z equal the cross-section's own. Points are spread evenly
  // by length, which puts u = 0.25 at x = 250.
  const ContourSurface tube = surfaceOf(straight, d.yz);
  for(double u : {0.0, 0.25, 1.0})
    for(double v : {0.0, 0.1, 0.5, 0.93}) {
      const P3 c = ContourSurface::uniformPoint(d.yz, v);
      EXPECT_TRUE(near(tube.getPoint(u, v), P3(1000 * u, c.y(), c.z()), 1e-9)) << u << " " << v;
    }

  // A profile turned out of its plane turns the cross-section with it about the axis.
  const Contour turned = contour({P3(0, 0, 200), P3(1000, 0, 200)}, false);
  // The profile lies along z, a quarter turn from y, so a cross-section point (y, z) lands at (-z,
  // y). Its distance of 200 leaves the size unchanged.
  const P3 t = surfaceOf(turned, d.yz).getPoint(0.5, 0.1), c = ContourSurface::uniformPoint(d.yz, 0.1);
  EXPECT_TRUE(near(t, P3(500, -c.z(), c.y()), 1e-9));
}

TEST(ContourSurface, GrowthIntegralsAndBlend)
{
  const Defaults d;
  ContourSurface s = surfaceOf(d.xy, d.yz);
  writeFunction("g.func", {{0, 1}, {1, 3}});
  s.growth.setFile("g.func");
  ASSERT_FALSE(s.growth.error());
  // The uniform form divides by the whole integral, so it ends at exactly 1 whatever the
  // function's height.
  EXPECT_EQ(s.integrateUniformGrowth(1, 0.001), 1.0);
  double total = 0;
  // The sum takes 1001 samples, both ends included. This is why the integral at 0 is not 0: one
  // sample, growth(0) * 0.001 = 0.001, is already in it.
  for(int i = 0; i <= 1000; ++i)
    total += s.growth(i * 0.001) * 0.001;
  EXPECT_DOUBLE_EQ(s.integrateUniformGrowth(0, 0.001), 1 * 0.001 / total);
  EXPECT_DOUBLE_EQ(s.integrateGrowth(1, 0.001), total);
  // Growth runs from 1 to 3, so its mean over the first half is 1.5 and the area 0.75. The added
  // 0.001 allows for the extra end sample.
  EXPECT_NEAR(s.integrateGrowth(0.5, 0.001), 0.5 * 1.5 + 0.001, 2e-3);

  // The blend: the second pair at u redistributed by the growth function.
  const Contour straight = contour({P3(0, 200, 0), P3(1000, 200, 0)}, false);
  s.xy2 = &straight;
  s.yz2 = &d.yz;
  // Only the second pair is read at the redistributed position; the first stays at u = 0.4. A
  // blend of 0.5 is then the plain mean of the two points.
  const double u2 = s.integrateUniformGrowth(0.4, 0.001);
  const P3 mid = (s.getPoint(0.4, 0.2) + s.getPoint2(u2, 0.2)) * 0.5;
  EXPECT_TRUE(near(s.getPoint(0.4, 0.2, 0.5), mid, 1e-12));
  // Without a growth function u passes through unchanged, and a blend of 1 leaves nothing of the
  // first pair, so the result is the second surface at the same u.
  s.growth = Function();
  EXPECT_TRUE(near(s.getPoint(0.4, 0.2, 1.0), s.getPoint2(0.4, 0.2), 1e-12));
}

TEST(ContourSurface, InversionRecoversSurfaceCoordinates)
{
  const Defaults d;
  const ContourSurface s = surfaceOf(d.xy, d.yz);
  // The samples keep away from the seam, where v = 0 and v = 1 name the same point and the
  // inversion would have two right answers.
  for(double u : {0.23, 0.55, 0.81})
    for(double v : {0.17, 0.42, 0.66}) {
      const ContourSurface::UV uv = s.contourCoordinatesOf(s.getPoint(u, v), 1e-20, 50, 1e-5, 10);
      EXPECT_NEAR(uv.x(), u, 1e-6) << u << " " << v;
      EXPECT_NEAR(uv.y(), v, 1e-6) << u << " " << v;
    }
  const ContourSurface::UV guess(0.4, 0.4);
  const P3 far = s.getPoint(0.7, 0.1);
  // With no iterations allowed the starting guess comes back as it is. The same happens with a
  // tolerance of 1e300, which the starting distance already meets.
  EXPECT_EQ(s.contourCoordinatesOf(guess, far, 1e-20, 0, 1e-5), guess);
  EXPECT_EQ(s.contourCoordinatesOf(guess, far, 1e300, 10, 1e-5), guess);
  EXPECT_TRUE(s.derivativeAt(guess, 1e-5).x() > 0 && s.derivativeAt(guess, 1e-5).y() > 0);
}

TEST(ContourSurfaceGeometry, RingsBandsSeamAndCaps)
{
  const Defaults d;
  const Contour straight = contour({P3(0, 200, 0), P3(1000, 200, 0)}, false);
  StackMesh world;
  ContourSurfaceGeometry g(&world.mesh, straight, d.yz, 200, "Tube", 20, true, false, 20);
  ASSERT_TRUE(g.initSurface());
  EXPECT_EQ(world.mesh.ccName(), "Tube");
  const int rings = g.resAt(0);
  const double ratio = ContourSurface::totalLength(d.yz) / 1000;
  // Rings get enough vertices to keep the spacing around them below the 1000 / 20 = 50 along the
  // profile. A circumference of 1020, for example, would give int(20.4) + 1 = 21 vertices, about
  // 48.6 apart.
  EXPECT_EQ(rings, int(20 * ratio) + 1);
  const CCStructure& cs = world.mesh.ccStructure("Tube");
  auto& bands = ContourSurfaceGeometry::bandsMap(world.mesh, "Tube");
  auto& coords = ContourSurfaceGeometry::surfaceCoordinates(world.mesh, "Tube");
  const auto& ia = world.mesh.indexAttr();
  // Twenty bands need 21 rings, and the seam vertex of each ring counts once.
  EXPECT_EQ(cs.cellsOfDimension(0).size(), std::size_t(21 * rings));
  for(int i = 0; i <= 20; ++i) {
    EXPECT_EQ(g.resAt(i), rings);
    // Each ring is entered under one position more than it has vertices: positions 0 and rings
    // lead to the same vertex, so a walk can use k + 1 without wrapping. That vertex stores v = 1,
    // not 0.
    const CCIndex seam = bands[ContourSurfaceGeometry::Ring(i, 0)];
    EXPECT_EQ(seam, bands[ContourSurfaceGeometry::Ring(i, rings)]);
    EXPECT_EQ(coords[seam], ContourSurface::UV(i / 20.0, 1.0));
  }
  // Equal rings give quadrilaterals (i, k), (i, k + 1), (i + 1, k + 1), (i + 1, k); the top cap
  // closes u = 1 only, so the tube is a disc: V - E + F = 1.
  const std::size_t quads = std::size_t(20 * rings);
  ASSERT_EQ(cs.cellsOfDimension(2).size(), quads + 1);
  std::size_t fours = 0;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const auto corners = cs.incidentCells(f, 0);
    if(corners.size() == 4) {
      ++fours;
      std::set<int> ringsOf;
      for(CCIndex v : corners)
        ringsOf.insert(int(std::lround(coords[v].x() * 20)));
      EXPECT_EQ(ringsOf.size(), 2u);
    } else {
      // The only face that is not a quadrilateral is the cap, a single polygon through the whole
      // last ring.
      EXPECT_EQ(corners.size(), std::size_t(rings));
      for(CCIndex v : corners)
        EXPECT_EQ(ia[v].pos.x(), 1000);
    }
  }
  EXPECT_EQ(fours, quads);
  EXPECT_EQ(euler(cs), 1);
  for(CCIndex v : cs.cellsOfDimension(0)) {
    if(ia[v].pos.x() == 0) {
      // The start at u = 0 has no cap, so its ring has to be the border of the surface.
      EXPECT_TRUE(cs.onBorder(v));
    }
  }

  // A profile that ends on the axis ends in a ring of one vertex, reached by fans: a disc again,
  // whether the top is closed or not.
  const Contour cone = contour({P3(0, 200, 0), P3(1000, 0, 0)}, false);
  for(bool top : {false, true}) {
    ContourSurfaceGeometry c(&world.mesh, cone, d.yz, 20, "Cone", 20, top, true, 20);
    ASSERT_TRUE(c.initSurface());
    EXPECT_EQ(c.resAt(20), 1);
    const CCStructure& ccs = world.mesh.ccStructure("Cone");
    // The start is capped here and the tip closes the other end, so the surface is closed like a
    // sphere and the sum is 2. A cap on the one-vertex ring must add nothing, so the result is the
    // same for both values of top.
    EXPECT_EQ(euler(ccs), 2);
    for(CCIndex f : ccs.cellsOfDimension(2))
      EXPECT_GE(ccs.incidentCells(f, 0).size(), 3u);
  }
}

TEST(ContourSurfaceGeometry, UpdateMovesVerticesAndKeepsRingSizes)
{
  const Defaults d;
  // A copy, because the case reshapes the profile. The geometry follows later changes to this
  // object, so it has to outlive s.
  Contour xy = d.xy;
  StackMesh world;
  world.mesh.setCCName("S");
  ContourSurfaceGeometry s(&world.mesh, xy, d.yz, 200, "", 30, true, false, 20);
  // An empty name makes the geometry take the mesh's current complex.
  EXPECT_EQ(s.name(), "S");
  ASSERT_TRUE(s.initSurface());
  const CCStructure& cs = world.mesh.ccStructure("S");
  const std::size_t vertices = cs.cellsOfDimension(0).size();
  std::vector<int> sizes;
  for(int i = 0; i <= 30; ++i)
    sizes.push_back(s.resAt(i));

  std::vector<P3> wider = xy.getControlPoints();
  for(P3& p : wider)
    p.y() *= 1.5;
  xy.setControlPoints(wider);
  // An update evaluates the surface again at each vertex's stored coordinates. It adds no
  // vertices, so the rings, now 1.5 times as wide, keep their old counts and their spacing grows.
  ASSERT_TRUE(s.updateSurface());
  EXPECT_EQ(cs.cellsOfDimension(0).size(), vertices);
  auto& coords = ContourSurfaceGeometry::surfaceCoordinates(world.mesh, "S");
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const ContourSurface::UV uv = coords[v];
    EXPECT_EQ(world.mesh.indexAttr()[v].pos, s.surface().getPoint(uv.x(), uv.y()));
  }
  // Only a rebuild chooses the ring sizes anew, so the wider rings get more vertices.
  ASSERT_TRUE(s.initSurface());
  EXPECT_GT(cs.cellsOfDimension(0).size(), vertices);
  EXPECT_GT(s.resAt(15), sizes[15]);
  // The 31 extra entries are the second key of each ring's seam vertex. A larger surplus would
  // mean that entries of the earlier build were left behind.
  EXPECT_EQ(ContourSurfaceGeometry::bandsMap(world.mesh, "S").size(), cs.cellsOfDimension(0).size() + 31);
}

TEST(ContourSurfaceGeometry, ARebuildThatFailsKeepsTheSurface)
{
  const Defaults d;
  Contour xy = contour({P3(0, 200, 0), P3(1000, 200, 0)}, false);
  StackMesh world;
  ContourSurfaceGeometry g(&world.mesh, xy, d.yz, 200, "Tube", 10, true, true, 20);
  ASSERT_TRUE(g.initSurface());
  // Copies both maps into plain vectors, so the first result keeps the old values even if the maps
  // change afterwards.
  const auto saved = [&] {
    std::vector<std::pair<CCIndex, ContourSurface::UV>> coords;
    for(const auto& e : ContourSurfaceGeometry::surfaceCoordinates(world.mesh, "Tube"))
      coords.push_back(e);
    std::vector<std::pair<ContourSurfaceGeometry::Ring, CCIndex>> bands;
    for(const auto& e : ContourSurfaceGeometry::bandsMap(world.mesh, "Tube"))
      bands.push_back(e);
    return std::make_pair(coords, bands);
  };
  const ComplexState tube = complexState(world.mesh, "Tube");
  const auto attributes = saved();
  // If the maps were empty, the comparison at the end would hold without showing anything.
  ASSERT_FALSE(attributes.first.empty());

  // A profile that returns to its start: its end rings are one, whose edges would bound the two
  // end bands and both caps.
  xy.setControlPoints({P3(0, 200, 0), P3(1000, 200, 0), P3(1000, 400, 0), P3(0, 400, 0), P3(0, 200, 0)});
  StderrCapture err;
  EXPECT_FALSE(g.initSurface());
  EXPECT_NE(ccBuildFailure().find(" faces"), std::string::npos) << ccBuildFailure();
  // The complex and its maps belong together: both may be replaced only after the new build has
  // succeeded, or the old vertices would be left with coordinates and bands of another surface.
  EXPECT_EQ(complexState(world.mesh, "Tube"), tube);
  EXPECT_EQ(saved(), attributes);
}

TEST(ContourSurfaceGeometry, GrowthSignalsOverTheBlend)
{
  const Defaults d;
  // With both pairs scaled by 200, the first surface has rings of drawn size and the second has
  // rings 1.5 times as large. Both profiles run over the same x, so the blend changes only the
  // rings.
  const Contour wide = contour({P3(0, 200, 0), P3(1000, 200, 0)}, false);
  const Contour wider = contour({P3(0, 300, 0), P3(1000, 300, 0)}, false);
  StackMesh world;
  // Both caps are off, so every face lies in a band and has vertices above and below it. The last
  // argument, 4, makes step 4 the end of the blend, t = 1.
  ContourSurfaceGeometry g(&world.mesh, wide, d.yz, 200, "G", 10, false, false, 4);
  g.surface().xy2 = &wider;
  g.surface().yz2 = &d.yz;
  g.surface().scale2 = 200;
  ASSERT_TRUE(g.initSurface());
  // The signals measure against the face areas held at their set-up, so the surface has to be
  // built before they are set.
  g.setAbsGrowth("abs");
  g.setRelativeGrowth("rel");
  g.setLongitudindalGrowth("long");
  const CCStructure& cs = world.mesh.ccStructure("G");
  const CCIndex f0 = cs.cellsOfDimension(2).front();
  const VertexPair tb = g.topVrtxOf(f0);
  // The pair is ordered: first the vertex farther along the axis, then the one nearer the start.
  EXPECT_GT(world.mesh.indexAttr()[tb.first].pos.x(), world.mesh.indexAttr()[tb.second].pos.x());
  EXPECT_EQ(ContourSurfaceGeometry::longitudinalVertices(world.mesh, "G")[f0], tb);

  // A face without area at the set-up gets 0, not inf or NaN, and one line says so.
  world.mesh.attributes.attrMap<CCIndex, double>("Current face area of G")[f0] = 0;
  ASSERT_TRUE(g.updateSurface(0));
  EXPECT_EQ(world.mesh.signalAttr<double>("abs")[f0], 0.0);
  // Capturing starts after the update at step 0, so the count covers the messages of one update
  // only.
  StderrCapture err;
  ASSERT_TRUE(g.updateSurface(4));
  const std::string said = err.text();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  auto& abs = world.mesh.signalAttr<double>("abs");
  auto& rel = world.mesh.signalAttr<double>("rel");
  EXPECT_EQ(abs[f0], 0.0);
  EXPECT_EQ(rel[f0], 0.0);
  const CCIndex f1 = cs.cellsOfDimension(2)[5];
  // Despite its name the map still holds the area from the set-up, although two updates have run.
  // The next check relies on this: 1.5 * before - before = 0.5 * before.
  const double before = world.mesh.attributes.attrMap<CCIndex, double>("Current face area of G")[f1];
  // The rings grow by 1.5 and the spacing along the axis stays: areas grow by 1.5 at t = 1.
  EXPECT_NEAR(abs[f1], 0.5 * before, 1e-6 * before);
  // Relative growth is the logarithm of the area ratio, log(1.5) or about 0.405, not the ratio or
  // the percentage.
  EXPECT_NEAR(rel[f1], std::log(1.5), 1e-6);
  EXPECT_TRUE(std::isfinite(world.mesh.signalAttr<double>("long")[f1]));
}

TEST(ContourSurfaceGeometry, SavedAttributesReadBackAndDecode)
{
  const Defaults d;
  StackMesh world;
  ContourSurfaceGeometry g(&world.mesh, d.xy, d.yz, 200, "Contour Surface", 12, true, true, 20);
  ASSERT_TRUE(g.initSurface());
  g.setLongitudindalGrowth("long");
  auto& bands = ContourSurfaceGeometry::bandsMap(world.mesh, "Contour Surface");
  auto& coords = ContourSurfaceGeometry::surfaceCoordinates(world.mesh, "Contour Surface");
  auto& longV = ContourSurfaceGeometry::longitudinalVertices(world.mesh, "Contour Surface");

  QBuffer file;
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(world.mesh.write(file, false));
  // Writing leaves the buffer's position at its end, so it is rewound before the second mesh reads
  // it.
  file.seek(0);
  Mesh back;
  ASSERT_TRUE(back.read(file, false));
  auto& bands2 = ContourSurfaceGeometry::bandsMap(back, "Contour Surface");
  auto& coords2 = ContourSurfaceGeometry::surfaceCoordinates(back, "Contour Surface");
  ASSERT_EQ(bands2.size(), bands.size());
  // The sizes are compared first, so a match for each key here leaves no room for extra entries in
  // the mesh read back.
  for(const auto& e : bands)
    EXPECT_EQ((static_cast<const AttrMap<ContourSurfaceGeometry::Ring, CCIndex>&>(bands2)[e.first]), e.second);
  ASSERT_EQ(coords2.size(), coords.size());
  for(const auto& e : coords)
    EXPECT_EQ((static_cast<const AttrMap<CCIndex, ContourSurface::UV>&>(coords2)[e.first]), e.second);
  EXPECT_EQ(ContourSurfaceGeometry::longitudinalVertices(back, "Contour Surface").size(), longV.size());

  // The payload bytes by an independent reader.
  QByteArray bytes;
  ASSERT_TRUE(world.mesh.attributes.savePayload("Bands Map of Contour Surface", bytes));
  QFile b("bands.bin");
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  b.write(bytes);
  // Closed explicitly, as another process reads the file next and bytes still buffered here would
  // be missing from it.
  b.close();
  ASSERT_TRUE(world.mesh.attributes.savePayload("Longitudinal vertices of Contour Surface", bytes));
  QFile l("long.bin");
  ASSERT_TRUE(l.open(QIODevice::WriteOnly));
  l.write(bytes);
  l.close();
  const OracleResult r = runPython("tests/cellmaker/surface/surface_payloads.py", {},
                                   R"({"bands": "bands.bin", "longitudinal": "long.bin"})");
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject out = r.json();
  const QJsonArray be = out["bands"].toObject()["entries"].toArray();
  ASSERT_EQ(std::size_t(be.size()), bands.size());
  for(const QJsonValue& e : be) {
    const QJsonArray a = e.toArray();
    // An entry holds the ring, the position in it and the vertex id. JSON numbers arrive as
    // doubles, which hold ids exactly up to 2^53.
    EXPECT_EQ(bands[ContourSurfaceGeometry::Ring(a[0].toInt(), a[1].toInt())].value, quint64(a[2].toDouble()));
  }
  // The payload also carries the map's default value: one null id here, and two for the vertex
  // pairs below.
  EXPECT_EQ(out["bands"].toObject()["default"].toArray(), QJsonArray{0});
  const QJsonArray le = out["longitudinal"].toObject()["entries"].toArray();
  ASSERT_EQ(std::size_t(le.size()), longV.size());
  for(const QJsonValue& e : le) {
    const QJsonArray a = e.toArray();
    // An entry holds the face id, then the pair in its stored order, so swapped top and bottom
    // vertices would show up here.
    const VertexPair p = longV[CCIndex(quint64(a[0].toDouble()))];
    EXPECT_EQ(p.first.value, quint64(a[1].toDouble()));
    EXPECT_EQ(p.second.value, quint64(a[2].toDouble()));
  }
  EXPECT_EQ(out["longitudinal"].toObject()["default"].toArray(), (QJsonArray{0, 0}));
}
