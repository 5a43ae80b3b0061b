// Screen-space maths of the tools without a display: the lasso against scikit-image, the mesh
// projection against the camera's own, the clip slabs as drawn, the rectangle's pixel rule and the
// inverse-map lookup of the selection pass.
#include "LassoSelect.h"
#include "PythonOracle.h"
#include "ScreenSelect.h"
#include "StderrCapture.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/Clip.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <QGLViewer/camera.h>
#include <QGLViewer/frame.h>

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

using vlt::LassoSelect;
using V3 = vlt::Vector<3, double>;

namespace {

QString number(double v) { return QString::number(v, 'g', 17); }

}

TEST(Lasso, ContainmentAgreesWithScikitImageExceptOnTheRightAndBottomBounds)
{
  std::mt19937 rng(19);
  std::uniform_real_distribution<double> coord(0.0, 400.0);
  std::uniform_int_distribution<int> corners(3, 24);
  constexpr int Polygons = 10, Points = 10000;
  std::vector<LassoSelect> lassos(Polygons);
  std::vector<std::vector<V3>> points(Polygons);

  QTemporaryDir dir;
  QFile file(dir.filePath("cases.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
  QTextStream out(&file);
  for(int k = 0; k < Polygons; ++k) {
    // Star-shaped polygons and tangled ones (random order, crossing edges).
    const int n = corners(rng);
    const double cx = coord(rng), cy = coord(rng);
    for(int i = 0; i < n; ++i) {
      if(k % 2 == 0) {
        const double a = 2 * M_PI * i / n, r = 20 + coord(rng) / 2;
        lassos[k].addPoint(V3(cx + r * std::cos(a), cy + r * std::sin(a), 0));
      } else
        lassos[k].addPoint(V3(coord(rng), coord(rng), 0));
    }
    const LassoSelect& l = lassos[k];
    out << l.points.size();
    for(const V3& p : l.points)
      out << ' ' << number(p[0]) << ' ' << number(p[1]);
    out << '\n';
    std::uniform_real_distribution<double> inX(l.minX - 5, l.maxX + 5), inY(l.minY - 5, l.maxY + 5);
    for(int i = 0; i < Points; ++i)
      points[k].push_back(V3(inX(rng), inY(rng), 0));
    // Points on the right and bottom bounds of the box, within the other bound.
    for(int i = 0; i < 50; ++i) {
      std::uniform_real_distribution<double> along(0.0, 1.0);
      points[k].push_back(V3(l.maxX, l.minY + along(rng) * (l.maxY - l.minY), 0));
      points[k].push_back(V3(l.minX + along(rng) * (l.maxX - l.minX), l.maxY, 0));
    }
    out << points[k].size();
    for(const V3& p : points[k])
      out << ' ' << number(p[0]) << ' ' << number(p[1]);
    out << '\n';
  }
  out.flush();
  file.close();

  const vlt::test::OracleResult py = vlt::test::runPython("tests/app/tools/points_in_poly.py", {file.fileName()});
  VLT_PYTHON_OR_SKIP(py);
  const QStringList lines = QString::fromUtf8(py.out).trimmed().split('\n');
  ASSERT_EQ(lines.size(), Polygons);

  int inside = 0, disagreements = 0;
  for(int k = 0; k < Polygons; ++k) {
    const LassoSelect& l = lassos[k];
    ASSERT_EQ(lines[k].size(), int(points[k].size()));
    for(std::size_t i = 0; i < points[k].size(); ++i) {
      const V3& p = points[k][i];
      const bool ours = l.lassoContains(p);
      if(p[0] == l.maxX || p[1] == l.maxY) {
        EXPECT_FALSE(ours) << "polygon " << k << " point " << i << " on the box's bound";
        continue;
      }
      inside += ours;
      disagreements += ours != (lines[k][int(i)] == '1');
    }
  }
  EXPECT_EQ(disagreements, 0);
  EXPECT_GT(inside, Polygons * Points / 20) << "the cases hold inside points";
}

TEST(Lasso, BoundsFollowThePointsAndClearEmptiesIt)
{
  LassoSelect l;
  EXPECT_FALSE(l.lassoContains(V3(0, 0, 0)));
  l.addPoint(V3(5, 7, 0));
  EXPECT_EQ(l.minX, 5.0);
  EXPECT_EQ(l.maxX, 5.0);
  EXPECT_EQ(l.minY, 7.0);
  EXPECT_EQ(l.maxY, 7.0);
  l.addPoint(V3(15, 7, 0));
  l.addPoint(V3(15, 17, 0));
  l.addPoint(V3(5, 17, 0));
  EXPECT_TRUE(l.lassoContains(V3(5.1, 7.1, 0)));
  EXPECT_TRUE(l.lassoContains(V3(14.9, 16.9, 0)));
  EXPECT_FALSE(l.lassoContains(V3(15, 10, 0)));
  EXPECT_FALSE(l.lassoContains(V3(10, 17, 0)));
  l.clear();
  EXPECT_TRUE(l.points.empty());
  EXPECT_EQ(l.minX, std::numeric_limits<double>::max());
  EXPECT_EQ(l.maxY, -std::numeric_limits<double>::max());
}

TEST(ScreenProjection, MatchesTheCamerasProjectionThroughFrameAndScale)
{
  qglviewer::Camera camera;
  camera.setScreenWidthAndHeight(640, 480);
  camera.setSceneRadius(200);
  camera.setPosition(qglviewer::Vec(30, -40, 250));
  camera.lookAt(qglviewer::Vec(0, 0, 0));
  qglviewer::Frame frame(qglviewer::Vec(10, 5, -3), qglviewer::Quaternion(qglviewer::Vec(1, 2, 3), 0.7));
  const V3 scale(1.5, 0.5, 2.0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> c(-60, 60);
  for(const auto type : {qglviewer::Camera::PERSPECTIVE, qglviewer::Camera::ORTHOGRAPHIC}) {
    camera.setType(type);
    const vlt::ScreenProjection proj = vlt::ScreenProjection::of(camera, frame, scale);
    for(int i = 0; i < 100; ++i) {
      const V3 p(c(rng), c(rng), c(rng));
      const qglviewer::Vec want =
        camera.projectedCoordinatesOf(qglviewer::Vec(p[0] * scale[0], p[1] * scale[1], p[2] * scale[2]), &frame);
      const V3 got = proj.project(p);
      EXPECT_NEAR(got[0], want.x, 1e-6);
      EXPECT_NEAR(got[1], want.y, 1e-6);
      EXPECT_NEAR(got[2], want.z, 1e-9);
    }
  }
}

TEST(ClipSlabs, KeepWhatTheDrawnSlabKeeps)
{
  // A clip of width 10 across y, and a mesh frame that moves and scales the mesh.
  vlt::Clip clip(0);
  clip.enabled = true;
  clip.width = 10.f;
  clip.normal = {{0.f, 0.5f, 0.f}};  // not of unit length
  clip.frame.setPosition(qglviewer::Vec(3, 0, 0));
  vlt::Matrix4 mesh{};
  mesh[0] = 2.0, mesh[5] = 1.0, mesh[10] = 1.0, mesh[15] = 1.0;
  mesh[13] = 1.0;  // world = (2 x, y + 1, z)
  vlt::ClipSlabs clips;
  clips.add(clip, mesh);
  const struct {
    V3 p;
    bool kept;
  } straight[] = {
    {V3(0, -1, 0), true},    {V3(50, 3.9, 7), true},  {V3(0, 4, 0), true},  // the plane itself is kept
    {V3(0, 4.01, 0), false}, {V3(0, -6, 0), true},    {V3(0, -6.01, 0), false},
    {V3(0, 8, 0), false},  // |n.(w - o)| < width over the stored normal, but outside the drawn slab
  };
  for(const auto& c : straight)
    EXPECT_EQ(clips.keeps(c.p), c.kept) << c.p[0] << " " << c.p[1] << " " << c.p[2];

  // Turned a quarter about z, an x normal runs across y again.
  clip.normal = {{0.5f, 0.f, 0.f}};
  clip.frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), M_PI / 2));
  vlt::ClipSlabs turned;
  turned.add(clip, mesh);
  EXPECT_TRUE(turned.keeps(V3(0, 3.9, 0)));
  EXPECT_FALSE(turned.keeps(V3(0, 4.1, 0)));
  EXPECT_TRUE(turned.keeps(V3(100, -5.9, 0)));
  EXPECT_FALSE(turned.keeps(V3(0, -6.1, 0)));

  vlt::ClipSlabs off;
  clip.enabled = false;
  off.add(clip, mesh);
  EXPECT_TRUE(off.empty());
  EXPECT_TRUE(off.keeps(V3(0, 100, 0)));
}

TEST(SelectShape, TheRectangleTakesTheNearestPixelWithItsEdges)
{
  vlt::SelectShape rect;
  rect.rect = QRect(QPoint(10, 20), QPoint(30, 40));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double x, y;
    bool in;
  } cases[] = {
    {10, 20, true},     {30, 40, true},      {9.5, 19.5, true},  {9.49, 20, false}, {30.49, 40.49, true},
    {30.5, 40, false},  {nan, 30, false},    {20, 1e300, false}, {-1e300, 30, false},
  };
  for(const auto& c : cases)
    EXPECT_EQ(rect.contains(V3(c.x, c.y, 0)), c.in) << c.x << ", " << c.y;

  LassoSelect l;
  for(const V3& p : {V3(0, 0, 0), V3(10, 0, 0), V3(10, 10, 0), V3(0, 10, 0)})
    l.addPoint(p);
  const vlt::SelectShape lasso{true, QRect(), &l};
  EXPECT_TRUE(lasso.contains(V3(9.9, 9.9, 0)));
  EXPECT_FALSE(lasso.contains(V3(10.2, 5, 0))) << "the lasso takes the point itself, not its pixel";
}

TEST(SelectPass, EntriesFindTheirCellsPastTheEdgeSlotsAndBadRecordsAreSkipped)
{
  // A triangle: vertex slots 0 .. 2, one edge (two slots) and the face's corners 5 .. 7, which
  // the vertex array holds at 3 .. 5 (it has no edge slots).
  std::vector<vlt::CCIndex> v(3), f(1);
  for(auto& c : v)
    c = vlt::CCIndexFactory.getIndex();
  f[0] = vlt::CCIndexFactory.getIndex();
  vlt::CCStructure cs(2);
  ASSERT_TRUE(vlt::ccFromFaces(cs, v, f, {{0, 1, 2}}));
  vlt::CCDrawParms dp;
  dp.vertexCount = 3;
  dp.edgeCount = 1;
  dp.positionMap = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
  const vlt::CCDrawParms::VertexArray va = {vlt::Vector<3, float>(0, 0, 0), vlt::Vector<3, float>(1, 0, 0),
                                            vlt::Vector<3, float>(0, 1, 0), vlt::Vector<3, float>(0, 0, 0),
                                            vlt::Vector<3, float>(1, 0, 0), vlt::Vector<3, float>(0, 1, 0),
                                            vlt::Vector<3, float>(0.5, 0.5, 0)};
  vlt::AttrMap<vlt::CCIndex, vlt::CCIndexData> ia;
  // Identity matrices: a mesh point (x, y) lies at pixel (50 (x + 1), 50 (1 - y)).
  vlt::Matrix4 id{};
  id[0] = id[5] = id[10] = id[15] = 1.0;
  const vlt::ScreenProjection proj(id, id, 100, 100);
  vlt::SelectShape all;
  all.rect = QRect(QPoint(0, 0), QPoint(100, 100));
  const vlt::ClipSlabs noClips;

  // Face entries map past the edge slots to the face, each face listed once.
  const std::vector<unsigned> faceEA = {3, 4, 5};
  vlt::selectDrawnEntries({&faceEA, &va, 2}, vlt::SelectKind::Faces, cs, ia, dp, proj, noClips, all, false, 4);
  EXPECT_TRUE(ia[f[0]].selected);
  EXPECT_EQ(dp.changedFaces.size(), 1u);
  // Vertex entries below the split are the vertices themselves; corners name theirs by record.
  const std::vector<unsigned> cornerEA = {4};
  vlt::selectDrawnEntries({&cornerEA, &va, 2}, vlt::SelectKind::Vertices, cs, ia, dp, proj, noClips, all, false, 1);
  EXPECT_TRUE(ia[v[1]].selected);
  EXPECT_FALSE(ia[v[0]].selected);

  // Entry 6 points past the inverse map: reported and skipped; entries outside the array too.
  const std::vector<unsigned> badEA = {6, 9, 0};
  vlt::test::StderrText err;
  vlt::selectDrawnEntries({&badEA, &va, 0}, vlt::SelectKind::Vertices, cs, ia, dp, proj, noClips, all, false, 2);
  EXPECT_EQ(err.text().toStdString(), "meshSelect: Bad index:8 >= vaInverseMap size:8\n");
  EXPECT_TRUE(ia[v[0]].selected);
  EXPECT_EQ(dp.changedVertices.size(), 2u);

  // The corner nearest to the pixel: (1, 0) sits at pixel (100, 50).
  EXPECT_EQ(vlt::nearestFaceVertex({&faceEA, &va, 2}, cs, dp, proj, f[0], 95, 52), v[1]);
  EXPECT_EQ(vlt::nearestFaceVertex({&faceEA, &va, 2}, cs, dp, proj, v[0], 95, 52), vlt::CCIndex::UNDEF);
}
