// Growth of the three element types: isotropic, directional and strain-driven rates.

#include "ElasticTetra4.h"
#include "ElasticTriangle3.h"
#include "ElasticWedge6.h"
#include "ElementTestUtil.h"
#include "FemTestUtil.h"

#include <cmath>

namespace vlt::test {
namespace {

using fem::Growth;
using fem::GrowthExt;

// Sets four rates by position and leaves the other members of Growth at their defaults.
Growth growth(double kIso, double kPar, double kIsoStrain, double kIsoStrainThresh)
{
  Growth g;
  g.kIso = kIso;
  g.kPar = kPar;
  g.kIsoStrain = kIsoStrain;
  g.kIsoStrainThresh = kIsoStrainThresh;
  return g;
}

// Scales about the origin along the coordinate axes. The tests use it both for the deformed shape
// and for the grown reference they expect.
std::vector<Point3d> scaled(const std::vector<Point3d>& p, const Point3d& s)
{
  std::vector<Point3d> out;
  for(const Point3d& q : p)
    out.push_back(Point3d(q[0] * s[0], q[1] * s[1], q[2] * s[2]));
  return out;
}

// Each constant switches on one mechanism, so a wrong length points to that rate. The last one
// grows only by strain beyond 0.05.
const Growth isoOnly = growth(0.1, 0, 0, 0), parOnly = growth(0, 0.1, 0, 0), strainOnly = growth(0, 0, 1, 0.05);

TEST(Growth, MembraneRates)
{
  const std::vector<Point3d> ref = {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0)};
  struct Case
  {
    const char* name;
    Growth g;
    Point3d stretch;  // current shape = reference scaled
    Point3d expected; // grown reference scale along x, y
  };
  // With a stretch of 1.2 the excess 0.2 is reduced by the threshold 0.05 and multiplied by the
  // rate 1, giving 0.15 and the factor 1.15. Across it the stretch is 1, nothing exceeds the
  // threshold, and the factor stays 1.
  const std::vector<Case> cases = {{"kIso", isoOnly, Point3d(1, 1, 1), Point3d(1.1, 1.1, 1)},
                                   {"kPar along x", parOnly, Point3d(1, 1, 1), Point3d(1.1, 1, 1)},
                                   {"stretch 1.2", strainOnly, Point3d(1.2, 1, 1), Point3d(1.15, 1, 1)}};
  for(const Case& c : cases) {
    ElementMesh m = triangleMesh(ref);
    fem::ElasticTriangle3 e;
    ASSERT_TRUE(e.setVertices(m.cs, m.indexAttr, m.faces[0]));
    // The reference has to be taken before place() moves the vertices. In the other order the
    // stretched shape would become the reference and no strain would be left to drive growth.
    ASSERT_TRUE(e.setRefCfgToCurrent(m.indexAttr, true));
    // The pair is given in the element's reference frame, whose first axis is the first edge, here
    // the x axis.
    e.kParDir = Point2d(1, 0);
    e.e2Dir = Point2d(0.6, 0.8);
    m.place(scaled(ref, c.stretch));
    int e2Failures = 0, kParFailures = 0;
    StderrCapture err;
    // The time step is 1, so a rate of 0.1 lengthens by 10 % in this one call.
    ASSERT_TRUE(fem::growElement(e, c.g, m.indexAttr, 1, e2Failures, kParFailures, 1e-6));
    const std::vector<Point3d> grown = scaled(ref, c.expected);
    // restLen[i] runs from node i to node i + 1, with the last edge closing the triangle. In the
    // stretch case edge 1 becomes sqrt(1.15^2 + 1), about 1.524.
    for(int i = 0; i < 3; ++i)
      EXPECT_NEAR(e.restLen[i], norm(grown[(i + 1) % 3] - grown[i]), 1e-12) << c.name << i;
    EXPECT_LT(norm(e.kParDir - Point2d(1, 0)), 1e-12) << c.name;
    EXPECT_EQ(e2Failures + kParFailures, 0) << c.name;
    EXPECT_EQ(err.text(), "") << c.name;
  }
  // A kIso rate alone keeps both directions bit for bit.
  ElementMesh m = triangleMesh(ref);
  fem::ElasticTriangle3 e;
  ASSERT_TRUE(e.setVertices(m.cs, m.indexAttr, m.faces[0]));
  ASSERT_TRUE(e.setRefCfgToCurrent(m.indexAttr, true));
  e.kParDir = e.e2Dir = Point2d(0.28, 0.96);
  int f1 = 0, f2 = 0;
  ASSERT_TRUE(fem::growElement(e, isoOnly, m.indexAttr, 1, f1, f2, 1e-6));
  // Exact equality is meant: turning or normalizing the pair again could change its last bits.
  EXPECT_EQ(e.kParDir, Point2d(0.28, 0.96));
  EXPECT_EQ(e.e2Dir, Point2d(0.28, 0.96));
}

// All pairwise distances of a wedge's reference nodes.
std::vector<double> distances(const Point3d (&p)[6])
{
  std::vector<double> d;
  for(int i = 0; i < 6; ++i)
    for(int j = i + 1; j < 6; ++j)
      d.push_back(norm(p[i] - p[j]));
  return d;
}

TEST(Growth, WedgeRatesActWithinTheMidSurface)
{
  struct Case
  {
    const char* name;
    Growth g;
    Point3d stretch, expected;
  };
  // The unit prism's mid-surface lies in z = 0.5; its first edge M0 -> M1 is one of its legs.
  const std::vector<Case> cases = {{"kIso", isoOnly, Point3d(1, 1, 1), Point3d(1.1, 1.1, 1)},
                                   {"stretch 1.2", strainOnly, Point3d(1.2, 1, 1), Point3d(1.15, 1, 1)}};
  for(const Case& c : cases) {
    ElementMesh m = prismMesh(unitPrism());
    fem::ElasticWedge6 w;
    ASSERT_TRUE(w.setVertices(m.cs, m.indexAttr, m.volumes[0]));
    // As for the membrane, the reference is fixed first and the current shape is stretched
    // afterwards.
    ASSERT_TRUE(w.setRefCfgToCurrent(m.indexAttr, true));
    w.e2Dir = w.kParDir = Point2d(0.6, 0.8);
    m.place(scaled(unitPrism(), c.stretch));
    int f1 = 0, f2 = 0;
    // Copied before growth, because the grown nodes are laid out again from node 0, which has to
    // stay exactly where it was.
    const Point3d first = w.restPos[0];
    ASSERT_TRUE(fem::growElement(w, c.g, m.indexAttr, 1, f1, f2, 1e-6));
    Point3d expected[6];
    for(int i = 0; i < 6; ++i) {
      const Point3d p = m.pos(w.vertices[i]);
      // Dividing by the stretch recovers the reference coordinate, which is then scaled by the
      // expected factor: 1.2 / 1.2 * 1.15 = 1.15. The z coordinate is left alone, as growth does
      // not act through the thickness.
      expected[i] = Point3d(p[0] / c.stretch[0] * c.expected[0], p[1] / c.stretch[1] * c.expected[1], p[2]);
    }
    // The 15 pairwise distances do not depend on the frame in which restPos is kept, so the two
    // shapes can be compared without aligning them.
    const std::vector<double> got = distances(w.restPos), want = distances(expected);
    for(std::size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], want[k], 1e-12) << c.name << k;
    EXPECT_EQ(w.restPos[0], first) << c.name;
  }
  // kPar along M0 -> M1 lengthens that mid-surface edge by 10 % and keeps the triangle's height.
  ElementMesh m = prismMesh(unitPrism());
  fem::ElasticWedge6 w;
  ASSERT_TRUE(w.setVertices(m.cs, m.indexAttr, m.volumes[0]));
  ASSERT_TRUE(w.setRefCfgToCurrent(m.indexAttr, true));
  w.kParDir = Point2d(1, 0);
  // Partner nodes sum to 5, so the midpoints of (0, 5), (2, 3) and (1, 4) span the mid-surface.
  // The lambda reads restPos through a reference and returns the values at the time of the call.
  auto mid = [&w](int a, int b) { return (w.restPos[a] + w.restPos[b]) / 2.0; };
  const Point3d a0 = mid(2, 3) - mid(0, 5), b0 = mid(1, 4) - mid(0, 5);
  int f1 = 0, f2 = 0;
  ASSERT_TRUE(fem::growElement(w, parOnly, m.indexAttr, 1, f1, f2, 1e-6));
  const Point3d a1 = mid(2, 3) - mid(0, 5), b1 = mid(1, 4) - mid(0, 5);
  EXPECT_NEAR(norm(a1), 1.1 * norm(a0), 1e-12);
  // The cross product divided by the base length is the height of the third midpoint above the
  // growing edge. It is unaffected if that midpoint slides along the edge.
  EXPECT_NEAR(norm(a1 ^ b1) / norm(a1), norm(a0 ^ b0) / norm(a0), 1e-12);
  // Partner nodes stay one unit apart, so the thickness has not grown.
  for(int i : {0, 1, 2})
    EXPECT_NEAR(norm(w.restPos[i] - w.restPos[5 - i]), 1.0, 1e-12) << i;
  EXPECT_LT(norm(w.kParDir - Point2d(1, 0)), 1e-12);
}

const std::vector<Point3d> unitTetra = {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(0, 0, 1)};

// Scales the current positions, not the reference, so a caller with a stretched mesh has to divide
// the stretch out first.
Vector<6, double> lengthsOf(const fem::ElasticTetra4& t, const ElementMesh& m, const Point3d& scale)
{
  Point3d p[4];
  for(int i = 0; i < 4; ++i) {
    const Point3d q = m.pos(t.vertices[i]);
    p[i] = Point3d(q[0] * scale[0], q[1] * scale[1], q[2] * scale[2]);
  }
  // The edge order 01, 12, 20, 03, 13, 23 has to match that of restLen, with which the result is
  // compared.
  return Vector<6, double>(norm(p[0] - p[1]), norm(p[1] - p[2]), norm(p[2] - p[0]), norm(p[0] - p[3]),
                           norm(p[1] - p[3]), norm(p[2] - p[3]));
}

TEST(Growth, TetraModesFollowTheStoredAxes)
{
  GrowthExt directional;
  directional.kPar = 0.1;
  directional.kPer = 0.3;
  directional.kOrt = 0.1;
  GrowthExt iso, strain;
  // Assigns only the Growth part; the members that GrowthExt adds keep their defaults.
  static_cast<Growth&>(iso) = isoOnly;
  static_cast<Growth&>(strain) = strainOnly;
  struct Case
  {
    const char* name;
    GrowthExt g;
    bool kPar, kPer;
    Point3d stretch, expected;
  };
  // KPar along x, KPer along y: across KPar the KPar-only mode averages kPer and kOrt.
  const std::vector<Case> cases = {
    {"kIso", iso, false, false, Point3d(1, 1, 1), Point3d(1.1, 1.1, 1.1)},
    {"stretch 1.2", strain, false, false, Point3d(1.2, 1, 1), Point3d(1.15, 1, 1)},
    {"KPar only", directional, true, false, Point3d(1, 1, 1), Point3d(1.1, 1.2, 1.2)},
    {"KPar and KPer", directional, true, true, Point3d(1, 1, 1), Point3d(1.1, 1.3, 1.1)},
  };
  for(const Case& c : cases) {
    ElementMesh m = tetraMesh(unitTetra);
    fem::ElasticTetra4 t;
    ASSERT_TRUE(t.setVertices(m.cs, m.indexAttr, m.volumes[0]));
    ASSERT_TRUE(t.setRefCfgToCurrent(m.indexAttr, true));
    // KPar goes first, because setKPerDir throws while no KPar is stored.
    if(c.kPar) {
      ASSERT_TRUE(t.setKParDir(m.indexAttr, Point3d(1, 0, 0), 0, 1e-6));
    }
    if(c.kPer) {
      ASSERT_TRUE(t.setKPerDir(m.indexAttr, Point3d(0, 1, 0), 0, 1e-6));
    }
    m.place(scaled(unitTetra, c.stretch));
    int f1 = 0, f2 = 0;
    ASSERT_TRUE(fem::growElement(t, c.g, m.indexAttr, 1, f1, f2, 1e-6));
    // The mesh is already stretched, so the ratio is used: an x of 1.2 times 1.15 / 1.2 gives the
    // wanted 1.15.
    const Vector<6, double> want = lengthsOf(t, m, Point3d(c.expected[0] / c.stretch[0], c.expected[1] / c.stretch[1],
                                                           c.expected[2] / c.stretch[2]));
    EXPECT_LT(maxDiff(t.restLen, want), 1e-12) << c.name;
    EXPECT_EQ(norm(t.kPerDir) > 0, c.kPar) << c.name; // the KPar-only mode stores a KPer axis
    // Modes that run without stored axes must not be counted as direction failures.
    EXPECT_EQ(f1 + f2, 0) << c.name;
  }
}

} // namespace
} // namespace vlt::test
