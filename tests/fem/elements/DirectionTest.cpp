// Direction setters of the three element types, their refusals, and the current-configuration
// and tensor projections.

#include "ElasticTetra4.h"
#include "ElasticTriangle3.h"
#include "ElasticWedge6.h"
#include "ElementTestUtil.h"
#include "Fem.h"
#include "FemTestUtil.h"

#include <functional>

namespace vlt::test {
namespace {

using Field = AttrMap<CCIndex, double>;

struct VerboseLevel
{
  explicit VerboseLevel(int v) : old(fem::Verbose) { fem::Verbose = v; }
  ~VerboseLevel() { fem::Verbose = old; }
  int old;
};

TEST(Directions, MembraneSettersAndProjections)
{
  ElementMesh m = triangleMesh({Point3d(0, 0, 0), Point3d(2, 0, 0), Point3d(0, 1, 0)});
  fem::ElasticTriangle3 e;
  StderrCapture unsetErr;
  EXPECT_FALSE(e.setE2Dir(m.indexAttr, Point3d(1, 0, 0), 0, 1e-6));
  EXPECT_EQ(unsetErr.text(), "FemTriangle::Element::setE2Dir Vertices not set");
  ASSERT_TRUE(e.setVertices(m.cs, m.indexAttr, m.faces[0]));
  ASSERT_TRUE(e.setRefCfgToCurrent(m.indexAttr, false));
  EXPECT_EQ(e.restLen, Point3d(2, std::sqrt(5.0), 1));
  EXPECT_EQ(e.origLen, Point3d());
  // Mode 0 along the first edge; mode 1 the in-plane perpendicular; the normal gives nothing.
  EXPECT_TRUE(e.setE2Dir(m.indexAttr, Point3d(1, 0, 0), 0, 1e-6));
  EXPECT_LT(norm(e.e2Dir - Point2d(1, 0)), 1e-12);
  EXPECT_TRUE(e.setKParDir(m.indexAttr, Point3d(1, 0, 0), 1, 1e-6));
  EXPECT_NEAR(std::fabs(e.kParDir[1]), 1, 1e-12);
  EXPECT_TRUE(e.setKParDir(m.indexAttr, Point3d(), 2, 1e-6)); // mode 2 only tests
  {
    VerboseLevel v(1);
    StderrCapture err;
    EXPECT_FALSE(e.setE2Dir(m.indexAttr, Point3d(0, 0, 1), 0, 1e-6));
    EXPECT_EQ(e.e2Dir, Point2d());
    EXPECT_EQ(err.text(), "ElasticTriangle3::setE2Dir  It was not possible to assign the anisotropy angle for E2, "
                          "assigning isotropic properties\n");
  }
  // Morphogens: the gradient of x is along the first edge; three null maps give none.
  Field f;
  for(int i = 0; i < 3; ++i)
    f[m.vertices[i]] = m.pos(m.vertices[i])[0];
  EXPECT_TRUE(e.setE2DirMorphogens(m.indexAttr, &f, nullptr, nullptr, 0, 1e-6));
  EXPECT_LT(norm(e.e2Dir - Point2d(1, 0)), 1e-12);
  EXPECT_FALSE(e.setE2DirMorphogens(m.indexAttr, nullptr, nullptr, nullptr, 0, 1e-6));
  StderrCapture perErr;
  EXPECT_FALSE(e.setKPerDir(m.indexAttr, Point3d(1, 0, 0), 0, 1e-6));
  EXPECT_EQ(perErr.text(), "Set KPer direction does not work on membrane elements\n");
  fem::ElasticTriangle3 fresh;
  fresh.vertices[0] = e.vertices[0], fresh.vertices[1] = e.vertices[1], fresh.vertices[2] = e.vertices[2];
  EXPECT_THROW(fresh.setKParDirMorphogens(m.indexAttr, &f, nullptr, nullptr, 0, 1e-6), QString);
  // Current directions: none counts a failure, a set one is pushed forward.
  int failures = 0;
  e.e2Dir = Point2d();
  EXPECT_TRUE(fem::computeE2OnCurrent(e, m.indexAttr, failures, 1e-6));
  EXPECT_EQ(e.e2DirCurrent, Point3d());
  EXPECT_EQ(failures, 1);
  // A tensor with a negative normal component along the gradient: positive magnitude, axis reversed.
  SymmetricTensor t(Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(-3, 1, 1)), out;
  double magnitude = 0;
  EXPECT_TRUE(fem::findProjTensor2FieldGrad(e, m.indexAttr, t, f, out, magnitude, 1e-6));
  EXPECT_DOUBLE_EQ(magnitude, 3);
  EXPECT_LT(norm(out.ev1() - Point3d(-1, 0, 0)), 1e-12);
}

TEST(Directions, WedgeSettersAndProjections)
{
  ElementMesh m = prismMesh(unitPrism());
  fem::ElasticWedge6 w;
  ASSERT_TRUE(w.setVertices(m.cs, m.indexAttr, m.volumes[0]));
  {
    StderrCapture err;
    EXPECT_FALSE(w.setKParDir(m.indexAttr, Point3d(1, 0, 0), 0, 1e-6));
    EXPECT_EQ(err.text(), "ElasticWedge6::setKParDir The reference configuration has not been set, please "
                          "SetRefConfiguration before proceeding\n");
    EXPECT_THROW(w.setKParDirMorphogens(m.indexAttr, nullptr, nullptr, nullptr, 0, 1e-6), QString);
  }
  ASSERT_TRUE(w.setRefCfgToCurrent(m.indexAttr, true));
  // A direction along the normal cannot be placed: false at every verbosity.
  for(int verbose : {0, 1}) {
    VerboseLevel v(verbose);
    StderrCapture err;
    EXPECT_FALSE(w.setKParDir(m.indexAttr, Point3d(0, 0, 1), 0, 1e-6)) << verbose;
    EXPECT_FALSE(w.setE2Dir(m.indexAttr, Point3d(0, 0, 1), 1, 1e-6)) << verbose;
    EXPECT_EQ(w.e2Dir, Point2d());
    EXPECT_EQ(err.text().empty(), verbose == 0);
  }
  EXPECT_TRUE(w.setE2Dir(m.indexAttr, Point3d(1, 1, 0), 0, 1e-6));
  const Point2d kept = w.e2Dir;
  EXPECT_TRUE(w.setE2Dir(m.indexAttr, Point3d(), 2, 1e-6));
  EXPECT_EQ(w.e2Dir, kept);
  {
    StderrCapture err;
    EXPECT_TRUE(w.setKPerDir(m.indexAttr, Point3d(1, 0, 0), 0, 1e-6));
    EXPECT_EQ(err.text(), "Set KPer direction does not work on wedge elements\n");
  }
  // Without E2 the current direction is the mid-surface normal and no failure is counted;
  // without KPar a zero vector is stored and counted.
  int e2Fail = 0, kParFail = 0;
  w.e2Dir = w.kParDir = Point2d();
  EXPECT_TRUE(fem::computeE2OnCurrent(w, m.indexAttr, e2Fail, 1e-6));
  EXPECT_TRUE(fem::computeKParOnCurrent(w, m.indexAttr, kParFail, 1e-6));
  EXPECT_LT(std::fabs(std::fabs(w.e2DirCurrent[2]) - 1), 1e-12);
  EXPECT_EQ(w.kParDirCurrent, Point3d());
  EXPECT_EQ(e2Fail, 0);
  EXPECT_EQ(kParFail, 1);
  // Identity tensor and a field with a gradient: magnitude 1 along the unit gradient.
  Field f, constant;
  for(int i = 0; i < 6; ++i) {
    f[m.vertices[i]] = 2 * m.pos(m.vertices[i])[1];
    constant[m.vertices[i]] = 4;
  }
  SymmetricTensor id(Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(1, 1, 1)), out;
  double magnitude = 0;
  EXPECT_TRUE(fem::findProjTensor2FieldGrad(w, m.indexAttr, id, f, out, magnitude, 1e-6));
  EXPECT_NEAR(magnitude, 1, 1e-12);
  EXPECT_LT(norm(out.ev1() - Point3d(0, 1, 0)), 1e-12);
  EXPECT_FALSE(fem::findProjTensor2FieldGrad(w, m.indexAttr, id, constant, out, magnitude, 1e-6));
  EXPECT_EQ(out, SymmetricTensor());
}

TEST(Directions, TetraKPerNeedsKParAndMustNotBeParallel)
{
  const std::vector<Point3d> pos = {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(0, 0, 1)};
  ElementMesh m = tetraMesh(pos);
  fem::ElasticTetra4 t;
  ASSERT_TRUE(t.setVertices(m.cs, m.indexAttr, m.volumes[0]));
  ASSERT_TRUE(t.setRefCfgToCurrent(m.indexAttr, true));
  EXPECT_EQ(t.origLen, t.restLen);
  try {
    t.setKPerDir(m.indexAttr, Point3d(0, 1, 0), 0, 1e-6);
    ADD_FAILURE() << "no exception";
  } catch(const QString& e) {
    EXPECT_EQ(e, "ElasticTetra4::setKPerDir: KPar Direction needs to be assigned first, please do so");
  }
  EXPECT_GT(norm(t.kPerDir), 1); // stored before the test
  ASSERT_TRUE(t.setKParDir(m.indexAttr, Point3d(1, 0, 0), 0, 1e-6));
  EXPECT_THROW(t.setKPerDir(m.indexAttr, Point3d(-1, 0, 0), 0, 1e-6), QString);
  EXPECT_TRUE(t.setKPerDir(m.indexAttr, Point3d(1, 1, 0), 0, 1e-6)); // 45 degrees: kept as given
  // A morphogen gradient along KPar gives no KPer, without an exception.
  Field f;
  for(int i = 0; i < 4; ++i)
    f[m.vertices[i]] = m.pos(m.vertices[i])[0];
  EXPECT_FALSE(t.setKPerDirMorphogens(m.indexAttr, &f, nullptr, nullptr, 0, 1e-6));
  EXPECT_EQ(t.kPerDir, Point4d());
  EXPECT_TRUE(t.setE2DirMorphogens(m.indexAttr, &f, &f, nullptr, 0, 1e-6));
  // Current directions: the stored one pushed forward, none gives (0, 0, 0).
  int failures = 0;
  EXPECT_TRUE(fem::computeE2OnCurrent(t, m.indexAttr, failures, 1e-6));
  EXPECT_LT(norm(t.e2DirCurrent - Point3d(1, 0, 0)), 1e-9);
  t.kParDir = Point4d();
  EXPECT_TRUE(fem::computeKParOnCurrent(t, m.indexAttr, failures, 1e-6));
  EXPECT_EQ(t.kParDirCurrent, Point3d());
  fem::ElasticTetra4 unset;
  EXPECT_THROW(fem::computeE2OnCurrent(unset, m.indexAttr, failures, 1e-6), QString);
}

} // namespace
} // namespace vlt::test
