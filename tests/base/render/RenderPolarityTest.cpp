// Polarity bands: a band along each edge inside each face, coloured by the value of that side of
// the wall.

#include "RenderTestUtil.h"

#include "StderrCapture.h"

#include <cmath>

using namespace vlt;
using namespace vlt::test;

namespace {

using P3f = Vector<3, float>;
using Side = ccf::OrientedObject<CCIndex>;

struct PolarityWorld : RenderWorld {
  Render r{setup};
  Cells cells;
  PolarityWorld(const std::vector<P3>& pos, const std::vector<std::vector<unsigned>>& faces, double width,
                bool round)
  {
    cells = buildSurface(mesh, "Mesh", pos, faces);
    r.mesh = &mesh;
    r.ccName = "Mesh";
    r.processParms();
    mesh.polaritySignalAttr<Colorb>("PIN");
    setBands("PIN", width, round);
  }
  void setBands(const QString& signal, double width, bool round)
  {
    dp().drawParm("Mesh", "Polarity", signal, "Polarity Width", "0.5") = QString::number(width);
    dp().drawParm("Mesh", "Polarity", signal, "Polarity Round Corners", "Yes") = round ? "Yes" : "No";
  }
  void draw()
  {
    r.defaultDrawChoices(mesh, "Mesh");
    ASSERT_TRUE(r.polaritySignalChanged(mesh, "Mesh"));
  }
  const DrawChoice& choice(const QString& signal = "PIN") { return dp().drawChoice("Polarity", signal); }
  const std::vector<P3f>& points(const QString& signal = "PIN") { return dp().vertexVA(choice(signal).vertexVA); }
  const std::vector<Colorb>& colors() { return dp().colorVA(choice().colorVA); }
  // The corners of one face before any push.
  std::map<CCIndex, CornerInfo> corners(CCIndex f, double width)
  {
    std::map<CCIndex, CornerInfo> out;
    for(CCIndex e : cs().bounds(f))
      findCornerPoints(cs(), &mesh.indexAttr(), f, e, width, out);
    return out;
  }
};

double bandArea(const std::vector<P3f>& pts)
{
  double area = 0;
  for(std::size_t i = 0; i + 2 < pts.size(); i += 3)
    area += 0.5 * double(((pts[i + 1] - pts[i]) ^ (pts[i + 2] - pts[i])).norm());
  return area;
}

std::vector<P3> regularPolygon(int n, double inradius)
{
  const double circum = inradius / std::cos(M_PI / n);
  std::vector<P3> pos;
  for(int k = 0; k < n; ++k)
    pos.push_back(P3(circum * std::cos(2 * M_PI * k / n), circum * std::sin(2 * M_PI * k / n), 0));
  return pos;
}

std::vector<unsigned> loop(std::size_t n)
{
  std::vector<unsigned> ids(n);
  for(std::size_t i = 0; i < n; ++i)
    ids[i] = unsigned(i);
  return ids;
}

} // namespace

TEST(Polarity, UnitSquareCornersTrianglesAndColours)
{
  const std::vector<P3> square = {P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0)};
  PolarityWorld w(square, {loop(4)}, 0.1, true);
  const CCIndex f = w.cells.faces[0];

  // The corner points lie one width inside both edges of their corner.
  std::vector<P3f> inner;
  for(const auto& entry : w.corners(f, 0.1)) {
    EXPECT_TRUE(entry.second.inward);
    inner.push_back(entry.second.point);
  }
  ASSERT_EQ(inner.size(), 4u);
  for(const P3f& corner : {P3f(0.1f, 0.1f, 0), P3f(0.9f, 0.1f, 0), P3f(0.9f, 0.9f, 0), P3f(0.1f, 0.9f, 0)}) {
    const auto near = [&corner](const P3f& p) { return (p - corner).norm() < 1e-6f; };
    EXPECT_EQ(std::count_if(inner.begin(), inner.end(), near), 1) << corner[0] << " " << corner[1];
  }

  // One side of one wall has a value; the other sides are drawn clear.
  const Side valued = *w.cs().boundary(+f).begin();
  w.mesh.polaritySignalAttr<Colorb>("PIN")[valued] = Colorb(201, 99, 51, 255);
  w.draw();
  ASSERT_EQ(w.points().size(), 60u) << "5 triangles for each of the 4 edges";
  EXPECT_EQ(w.dp().normalVA(w.choice().normalVA), std::vector<P3f>(60, P3f(0, 0, 1)));
  ASSERT_EQ(w.colors().size(), 60u);
  EXPECT_EQ(std::count(w.colors().begin(), w.colors().end(), Colorb(201, 99, 51, 255)), 15);
  EXPECT_EQ(std::count(w.colors().begin(), w.colors().end(), Colorb(0, 0, 0, 0)), 45);
  const std::vector<unsigned>& ea = w.dp().elementEA(w.choice().elementEA);
  EXPECT_EQ(ea, loop(60));
  // The band covers the square minus the inner square, rounding triangles aside.
  for(unsigned id : {w.dp().vertexVAid(w.choice().vertexVA), w.dp().normalVAid(w.choice().normalVA),
                     w.dp().colorVAid(w.choice().colorVA)}) {
    ASSERT_NE(id, 0u);
    EXPECT_EQ(w.gl.uploads(id).size(), 1u);
  }

  // Unrounded: 3 triangles an edge.
  w.setBands("PIN", 0.1, false);
  w.draw();
  ASSERT_EQ(w.points().size(), 36u);
  EXPECT_NEAR(bandArea(w.points()), 1.0 - 0.8 * 0.8, 1e-5);

  // A selected face shows the selection's colour with the bands' alpha, or none with Hide Selection.
  w.mesh.indexAttr()[f].selected = true;
  w.draw();
  EXPECT_EQ(std::count(w.colors().begin(), w.colors().end(), Colorb(255, 255, 255, 255)), 9);
  EXPECT_EQ(std::count(w.colors().begin(), w.colors().end(), Colorb(255, 255, 255, 0)), 27);
  w.r.hideSelection = true;
  w.draw();
  for(const Colorb& c : w.colors())
    EXPECT_EQ(c[3], 0);
}

TEST(Polarity, RegularPolygonBandsHaveTheOffsetArea)
{
  for(int n = 3; n <= 12; ++n) {
    const double r = 1.0, width = 0.3;
    PolarityWorld w(regularPolygon(n, r), {loop(std::size_t(n))}, width, false);
    w.draw();
    ASSERT_EQ(w.points().size(), std::size_t(9 * n)) << n;
    const double area = n * r * r * std::tan(M_PI / n);
    const double expected = area * (1 - std::pow((r - width) / r, 2));
    EXPECT_NEAR(bandArea(w.points()), expected, 1e-5 * area) << n << "-gon";
  }
}

TEST(Polarity, ReflexStraightAndNarrowCorners)
{
  // A notch at the top: (2, 1.8) is a reflex corner, the face centre lies below it.
  const std::vector<P3> notched = {P3(0, 0, 0), P3(4, 0, 0),   P3(4, 2, 0), P3(2.5, 2, 0),
                                   P3(2, 1.8, 0), P3(1.5, 2, 0), P3(0, 2, 0)};
  PolarityWorld w(notched, {loop(7)}, 0.05, true);
  const CCIndex f = w.cells.faces[0];
  const std::map<CCIndex, CornerInfo> corners = w.corners(f, 0.05);
  const CornerInfo& reflex = corners.at(w.cells.vertices[4]);
  EXPECT_FALSE(reflex.inward);
  EXPECT_NEAR(reflex.point[0], 2.0f, 1e-6f);
  EXPECT_LT(reflex.point[1], 1.8f) << "the reversed bisector leads into the face";
  for(const auto& entry : corners) {
    if(entry.first != w.cells.vertices[4]) {
      EXPECT_TRUE(entry.second.inward);
    }
  }
  // 3 triangles an edge and one rounding triangle at each end of an edge, but at the reflex corner.
  w.draw();
  EXPECT_EQ(w.points().size(), 3u * (3 * 7 + 2 * 6));

  // Three vertices in a line: the middle corner lies one width straight inside.
  const std::vector<P3> straight = {P3(0, 0, 0), P3(0.5, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0)};
  PolarityWorld s(straight, {loop(5)}, 0.1, false);
  const P3f middle = s.corners(s.cells.faces[0], 0.1).at(s.cells.vertices[1]).point;
  EXPECT_NEAR((middle - P3f(0.5f, 0.1f, 0)).norm(), 0, 1e-6);

  // A face narrower than two widths: points too close to an edge go to one width from it, into
  // the face.
  const std::vector<P3> thin = {P3(0, 0, 0), P3(1, 0, 0), P3(1, 0.15, 0), P3(0, 0.15, 0)};
  PolarityWorld t(thin, {loop(4)}, 0.1, false);
  const CCIndex tf = t.cells.faces[0];
  std::map<CCIndex, CornerInfo> c = t.corners(tf, 0.1);
  const CCIndex top = t.cs().edgeBetween(t.cells.vertices[2], t.cells.vertices[3]);
  pushClosePoints(t.cs(), &t.mesh.indexAttr(), tf, top, 0.1, c);
  for(const auto& entry : c)
    EXPECT_NEAR(entry.second.point[1], 0.05f, 1e-6f);
}

TEST(Polarity, FacesWithoutANormalAreSkipped)
{
  PolarityWorld w(QuadStrip(2).pos, QuadStrip(2).faces, 0.1, false);
  w.mesh.polaritySignalAttr<double>("Auxin");
  w.setBands("Auxin", 0.1, false);
  w.mesh.indexAttr()[w.cells.faces[0]].nrml = P3(0, 0, 0);
  StderrText err;
  w.draw();
  EXPECT_EQ(err.text(), "Render::polaritySignalChanged: face normal not set\n"
                        "Render::polaritySignalChanged: face normal not set\n");
  EXPECT_EQ(w.points().size(), 36u) << "the other face is drawn";
  EXPECT_EQ(w.points("Auxin").size(), 36u);
  // Nothing to draw without polarity signals.
  w.mesh.attributes.erase("#Polarity#Colorb#PIN");
  w.mesh.attributes.erase("#Polarity#Double#Auxin");
  w.gl.clearLog();
  ASSERT_TRUE(w.r.polaritySignalChanged(w.mesh, "Mesh"));
  EXPECT_TRUE(w.gl.log.empty());
}
