// The membrane triangle record: forces against its energy, the numeric Jacobian, refusals, the
// stress output and division.

#include "ElasticTriangle3.h"
#include "ElementTestUtil.h"
#include "FemTestUtil.h"
#include "FemTriangle.h"

#include "cc/CCStructure.h"

#include <cmath>
#include <functional>

namespace vlt::test {
namespace {

using fem::ElasticTriangle3;
using fem::TransIsoMaterial;

// The stored energy written independently of the element code: the 2-D deformation gradient
// J = [d1 d2] [D1 D2]^-1 of the reference edges, C = J^T J in the reference frame, turned into the
// fibre frame, and the plane-stress law of the membrane.
double membraneEnergy(const ElasticTriangle3& e, const TransIsoMaterial& m, const Matrix3d& X)
{
  const Point3d L = e.restLen;
  // Law of cosines for the x coordinate of the third vertex when the first edge lies on the x
  // axis. Sides 3, 5, 4 give (9 + 16 - 25) / 6 = 0, a right angle at the first vertex, and a
  // height of 4.
  const double cx = (L[0] * L[0] + L[2] * L[2] - L[1] * L[1]) / (2 * L[0]);
  const double D[2][2] = {{L[0], cx}, {0, std::sqrt(L[2] * L[2] - cx * cx)}}; // columns D1, D2
  const Point3d x0 = X[0], d1 = Point3d(X[1]) - x0, d2 = Point3d(X[2]) - x0;
  const double detD = D[0][0] * D[1][1] - D[0][1] * D[1][0];
  // Closed inverse of the 2 x 2 edge matrix. It needs a reference triangle with nonzero area, as
  // detD is twice that area.
  const double Di[2][2] = {{D[1][1] / detD, -D[0][1] / detD}, {-D[1][0] / detD, D[0][0] / detD}};
  Point3d J[2]; // columns of the 3 x 2 gradient
  for(int c = 0; c < 2; ++c)
    J[c] = d1 * Di[0][c] + d2 * Di[1][c];
  Matrix2d E;
  // Green strain: the products of the gradient's columns minus the identity, halved. Rigid motions
  // drop out because only dot products enter.
  for(int a = 0; a < 2; ++a)
    for(int b = 0; b < 2; ++b)
      E(a, b) = (J[a] * J[b] - (a == b ? 1 : 0)) / 2;
  // A pair too short to count as a fibre selects the isotropic branch. The frame chosen then does
  // not matter, so the axes (1, 0) serve.
  const bool fibre = norm(e.e2Dir) > 0.999999;
  const double c = fibre ? e.e2Dir[0] : 1, s = fibre ? e.e2Dir[1] : 0;
  // The second row is the fibre and the first its perpendicular, so index 1 of Ef is the fibre
  // direction. For the fibre (1, 0), Ef(1, 1) equals E(0, 0).
  const Matrix2d Rf(s, -c, c, s);
  const Matrix2d Ef = Rf * E * Rf.transpose();
  const double nu = m.poisson;
  // Without a fibre both in-plane moduli become the mean, 20 for the pair 10 and 30, while E3
  // keeps youngE1E3.
  const double E1 = fibre ? m.youngE1E3 : (m.youngE1E3 + m.youngE2) / 2, E2 = fibre ? m.youngE2 : E1,
               E3 = m.youngE1E3;
  // Unequal moduli rescale the ratios: for 10, 30 and 0.3, n12 is 0.1 and n13 is 0.5. With equal
  // moduli both are nu.
  const double n12 = E1 != E2 ? nu * E1 / E2 : nu, n13 = E1 != E2 ? 2 * nu - n12 : nu;
  const double dl = (1 - 2 * nu * n12 - n13 * n13 - 2 * nu * n12 * n13) / (E1 * E2 * E3);
  const double C11 = (1 - nu * n12) / (E2 * E3 * dl), C12 = nu * (1 + n13) / (E2 * E3 * dl),
               C13 = (n13 + nu * n12) / (E2 * E3 * dl), C22 = (1 - n13 * n13) / (E1 * E3 * dl),
               C23 = n12 * (1 + n13) / (E1 * E3 * dl), C33 = (1 - nu * n12) / (E1 * E2 * dl);
  // The thickness strain follows from zero normal stress: C13 e11 + C23 e22 + C33 e33 = 0, solved
  // for e33.
  const double e33 = -(C13 * Ef(0, 0) + C23 * Ef(1, 1)) / C33;
  const double S11 = C11 * Ef(0, 0) + C12 * Ef(1, 1) + C13 * e33, S22 = C12 * Ef(0, 0) + C22 * Ef(1, 1) + C23 * e33,
               S12 = E1 / (1 + nu) * Ef(0, 1);
  // The first edge is the base and D[1][1] the height above it, both from the reference, so the
  // area does not change with X.
  const double area = L[0] * D[1][1] / 2;
  // Half of stress times strain over the reference volume. The shear product counts twice because
  // the symmetric tensors hold it in two entries.
  return area * e.thickness * 0.5 * (S11 * Ef(0, 0) + S22 * Ef(1, 1) + 2 * S12 * Ef(0, 1));
}

// Row i holds the position of vertex i. The forces come back in the same layout, row i acting on
// vertex i.
Matrix3d rowsOf(const Point3d (&p)[3]) { return Matrix3d(p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2]); }

// Builds a record from side lengths alone, without a complex or a solver, for the calls that take
// positions directly. The zero default for e2 means no fibre, and a thickness other than 1 exposes
// a force that lacks this factor.
ElasticTriangle3 referenceOf(const Point3d (&p)[3], Point2d e2 = Point2d())
{
  ElasticTriangle3 e;
  for(int i = 0; i < 3; ++i)
    e.restLen[i] = norm(p[(i + 1) % 3] - p[i]);
  e.thickness = 0.7;
  e.e2Dir = e2;
  return e;
}

// A membrane bound to a solver whose values are the given positions.
struct BoundMembrane
{
  // The element keeps raw pointers into the solver's records, so it is declared last and destroyed
  // first. A copied BoundMembrane would still point into the original's solver.
  ElementMesh mesh;
  Solver<Point3d> solver;
  ElasticTriangle3 e;
  explicit BoundMembrane(const std::vector<Point3d>& ref) : mesh(triangleMesh(ref))
  {
    // The graph has to be in place before initCache, which looks up the edge records of the
    // triangle's vertex pairs in it.
    solver.graph = mesh.cs;
    EXPECT_TRUE(e.setVertices(mesh.cs, mesh.indexAttr, mesh.faces[0]));
    EXPECT_TRUE(e.setRefCfgToCurrent(mesh.indexAttr, true));
    EXPECT_TRUE(e.initCache(solver));
  }
  // Changes the solver's values only; the mesh positions and the rest lengths taken from them stay
  // as they were.
  void setValues(const std::vector<Point3d>& x)
  {
    for(int i = 0; i < 3; ++i)
      solver.vertexAttr[mesh.vertices[i]].x = x[i];
  }
  // Block of the force on vertex m by the position of vertex k, returned as a copy. Valid only
  // after initCache has filled the pointers.
  Matrix3d block(int m, int k) const { return *e.jacobian[m][k]; }
};

TEST(Membrane, NoForceAtRestAfterRigidMotionsAndReflection)
{
  Random rng(3);
  const TransIsoMaterial mat(10, 30, 0.3);
  for(int t = 0; t < 50; ++t) {
    Point3d p[3] = {rng.point(), rng.point(), rng.point()};
    ElasticTriangle3 e = referenceOf(p, Point2d(0.6, 0.8));
    const Matrix3d R = rng.rotation();
    const Point3d shift = rng.point();
    Point3d q[3], r[3];
    for(int i = 0; i < 3; ++i) {
      q[i] = R * p[i] + shift;
      // Negating x flips the sign of the x differences and leaves the products of edges identical
      // to the last bit, so the mirrored shape is held to exactly zero. The rotated one carries
      // rounding and gets a tolerance.
      r[i] = Point3d(-p[i][0], p[i][1], p[i][2]);
    }
    EXPECT_LT(maxAbs(fem::calcDerivatives(e, mat, rowsOf(q))), 1e-11);
    EXPECT_EQ(maxAbs(fem::calcDerivatives(e, mat, rowsOf(r))), 0.0);
  }
}

TEST(Membrane, ForcesAreMinusTheEnergyGradient)
{
  Random rng(5);
  struct Case
  {
    TransIsoMaterial mat;
    Point2d e2;
  };
  // The cases cover a stiffer fibre, the same moduli with no fibre, equal moduli, and a fibre
  // softer than the direction across it.
  const std::vector<Case> cases = {{TransIsoMaterial(10, 30, 0.3), Point2d(0.6, 0.8)},
                                   {TransIsoMaterial(10, 30, 0.3), Point2d()},
                                   {TransIsoMaterial(5, 5, 0.45), Point2d(1, 0)},
                                   {TransIsoMaterial(40, 8, 0.1), Point2d(-0.28, 0.96)}};
  for(const Case& c : cases)
    for(int t = 0; t < 10; ++t) {
      Point3d p[3] = {rng.point(), rng.point(), rng.point()};
      ElasticTriangle3 e = referenceOf(p, c.e2);
      Point3d q[3];
      // Moves each coordinate by up to 0.15, so the triangle is strained and also leaves its
      // reference plane.
      for(int i = 0; i < 3; ++i)
        q[i] = p[i] + rng.point(-0.15, 0.15);
      const Matrix3d f = fem::calcDerivatives(e, c.mat, rowsOf(q));
      Matrix3d X = rowsOf(q), g;
      const double h = 1e-6;
      for(int k = 0; k < 3; ++k)
        for(int i = 0; i < 3; ++i) {
          const double old = X(k, i);
          X(k, i) = old + h;
          const double ep = membraneEnergy(e, c.mat, X);
          X(k, i) = old - h;
          const double em = membraneEnergy(e, c.mat, X);
          // The coordinate is restored before the next one is varied; otherwise the shifts would
          // add up over the nine differences.
          X(k, i) = old;
          // The minus sign is part of the convention: calcDerivatives returns forces, which point
          // down the energy slope.
          g(k, i) = -(ep - em) / (2 * h);
        }
      // The tolerance is relative for forces above 1 and absolute below, so small forces are not
      // held to less than the difference error.
      EXPECT_LT(maxDiff(f, g), 1e-6 * std::max(1.0, maxAbs(f)));
    }
}

TEST(Membrane, NumericJacobianBlocksAreForceDifferencesAndSymmetric)
{
  BoundMembrane b({Point3d(0, 0, 0), Point3d(1.2, 0.1, 0), Point3d(0.3, 0.9, 0.2)});
  const std::vector<Point3d> x = {Point3d(0.05, -0.02, 0.01), Point3d(1.35, 0.1, -0.05), Point3d(0.25, 1.05, 0.3)};
  // The stored values differ from the mesh positions the reference came from, so the Jacobian is
  // taken in a strained state.
  b.setValues(x);
  b.e.e2Dir = Point2d(0.8, 0.6);
  const TransIsoMaterial mat(10, 30, 0.3);
  ASSERT_TRUE(fem::calcJac(b.e, mat, 1e-6, false));
  Matrix3d X;
  for(int i = 0; i < 3; ++i)
    for(int k = 0; k < 3; ++k)
      X(i, k) = x[i][k];
  // The largest block entry sets the tolerance. Requiring more than 0.1 keeps the comparison from
  // passing on blocks that are all close to zero.
  double scale = 0;
  for(int m = 0; m < 3; ++m)
    for(int k = 0; k < 3; ++k)
      scale = std::max(scale, maxAbs(b.block(m, k)));
  ASSERT_GT(scale, 0.1);
  for(int k = 0; k < 3; ++k)
    for(int i = 0; i < 3; ++i) {
      Matrix3d Xp = X, Xm = X;
      Xp(k, i) += 1e-5;
      Xm(k, i) -= 1e-5;
      // Differences of the direct force function with a step of 1e-5, ten times the one given to
      // calcJac, so the two results do not share a step.
      const Matrix3d d = (fem::calcDerivatives(b.e, mat, Xp) - fem::calcDerivatives(b.e, mat, Xm)) / 2e-5;
      // Row m of d is the change of the force on vertex m when coordinate i of vertex k moves,
      // which is column i of block (m, k).
      for(int m = 0; m < 3; ++m)
        for(int j = 0; j < 3; ++j)
          EXPECT_NEAR(b.block(m, k)(j, i), d(m, j), 1e-6 * scale);
    }
  // The forces derive from an energy, whose mixed second derivatives can be exchanged, so block
  // (m, k) is the transpose of block (k, m).
  for(int m = 0; m < 3; ++m)
    for(int k = 0; k < 3; ++k)
      EXPECT_LT(maxDiff(b.block(m, k), b.block(k, m).transpose()), 1e-6 * scale);
}

TEST(Membrane, TheFibreMattersOnlyForUnequalModuli)
{
  Point3d p[3] = {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0.2, 1, 0)};
  Point3d q[3];
  // A 20 % stretch along x only, so a fibre on x meets the full strain and one on y meets none of
  // it directly.
  for(int i = 0; i < 3; ++i)
    q[i] = Point3d(1.2 * p[i][0], p[i][1], 0);
  struct Case
  {
    TransIsoMaterial mat;
    bool differs;
  };
  for(const Case& c : {Case{TransIsoMaterial(10, 30, 0.3), true}, Case{TransIsoMaterial(20, 20, 0.3), false}}) {
    const Matrix3d along = fem::calcDerivatives(referenceOf(p, Point2d(1, 0)), c.mat, rowsOf(q));
    const Matrix3d across = fem::calcDerivatives(referenceOf(p, Point2d(0, 1)), c.mat, rowsOf(q));
    EXPECT_EQ(maxDiff(along, across) > 1e-3, c.differs);
  }
  // A pair of length 0.999999 counts as no fibre, one of 0.9999991 is used.
  const TransIsoMaterial uneven(10, 30, 0.3);
  const Matrix3d none = fem::calcDerivatives(referenceOf(p), uneven, rowsOf(q));
  // The comparison is strict, so a length exactly at the limit still takes the branch without a
  // fibre, and the forces agree bit for bit.
  EXPECT_EQ(fem::calcDerivatives(referenceOf(p, Point2d(0.999999, 0)), uneven, rowsOf(q)), none);
  EXPECT_NE(fem::calcDerivatives(referenceOf(p, Point2d(0.9999991, 0)), uneven, rowsOf(q)), none);
}

TEST(Membrane, RefusalsAndUnboundCachesAddNothing)
{
  // The values stretch the first edge by 10 %, so a call that went through would leave nonzero
  // forces behind.
  BoundMembrane b({Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0)});
  b.setValues({Point3d(0, 0, 0), Point3d(1.1, 0, 0), Point3d(0, 1, 0)});
  // The third material shows that nearly equal moduli are refused too, here with a difference of
  // 1e-7.
  const TransIsoMaterial aniso(10, 30, 0.3), iso(10, 10, 0.3), nearly(1, 1.0000001, 0.3);
  // The copies share the pointers to b's records. Whatever they wrote would therefore show up in
  // the zero checks on b below.
  ElasticTriangle3 unbound = b.e;
  for(auto& p : unbound.vertexData)
    p = nullptr;
  ElasticTriangle3 noDerivs = b.e;
  // Only the last slot is cleared. That nothing reaches vertices 0 and 1 either shows that the
  // slots are tested before the first force is added.
  noDerivs.derivatives[2] = nullptr;
  struct Case
  {
    const char* name;
    std::function<bool()> call;
    std::string text;
  };
  const std::vector<Case> cases = {
    {"analytic", [&] { return fem::calcJac(b.e, aniso, 1e-6, true); },
     "calcJac(ElasticTriangle3) Triangle membranes cannot have analytic Jacobian\n"},
    {"biot anisotropic", [&] { return fem::calcDerivsBiotStrain(b.e, nearly); },
     "calcDerivsBiotStrain Biot strain requires isotropic material\n"},
    {"biot analytic", [&] { return fem::calcJacBiotStrain(b.e, iso, 1e-6, true); },
     "calcJacBiotStrain Triangle membranes cannot have analytic Jacobian\n"},
    {"biot jacobian anisotropic", [&] { return fem::calcJacBiotStrain(b.e, aniso, 1e-6, false); },
     "calcJacBiotStrain Biot strain requires isotropic material\n"},
    {"unbound forces", [&] { return fem::calcDerivs(unbound, aniso); },
     "calcDerivatives(ElasticTriangle3) X value cache not set\n"},
    {"unbound jacobian", [&] { return fem::calcJac(unbound, aniso, 1e-6, false); },
     "calcJac(ElasticTriangle3) X value cache not set\n"},
    {"unbound derivative", [&] { return fem::calcDerivs(noDerivs, aniso); },
     "calcDerivatives(ElasticTriangle3) dX value cache not set\n"},
  };
  for(const Case& c : cases) {
    StderrCapture err;
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(err.text(), c.text) << c.name;
  }
  // None of the seven refused calls may have added a force or a block, not even a partial one.
  for(int i = 0; i < 3; ++i) {
    EXPECT_EQ(*b.e.derivatives[i], Point3d()) << i;
    for(int k = 0; k < 3; ++k)
      EXPECT_EQ(b.block(i, k), Matrix3d()) << i << k;
  }
  // The Biot forces of an isotropic material are added.
  EXPECT_TRUE(fem::calcDerivsBiotStrain(b.e, iso));
  EXPECT_GT(norm(*b.e.derivatives[1]), 0);
}

TEST(Membrane, UniaxialStretchGivesTheHandComputedCauchyStress)
{
  ElementMesh m = triangleMesh({Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0)});
  ElasticTriangle3 e;
  ASSERT_TRUE(e.setVertices(m.cs, m.indexAttr, m.faces[0]));
  ASSERT_TRUE(e.setRefCfgToCurrent(m.indexAttr, true));
  e.e2Dir = Point2d(1, 0);
  const TransIsoMaterial mat(1, 1, 0.3);
  // At rest: zero outputs, the current fibre untouched.
  e.e2DirCurrent = Point3d(7, 7, 7);
  // The value 7 acts as a marker: at rest the call succeeds and clears the stress but does not
  // write the current fibre.
  ASSERT_TRUE(fem::calcStressStrain(m.indexAttr, e, mat, false));
  EXPECT_EQ(e.stress, SymmetricTensor());
  EXPECT_EQ(e.e2DirCurrent, Point3d(7, 7, 7));
  m.place({Point3d(0, 0, 0), Point3d(1.1, 0, 0), Point3d(0, 1, 0)});
  ASSERT_TRUE(fem::calcStressStrain(m.indexAttr, e, mat, false));
  // E11 = 0.105; plane stress S11 = E11 / (1 - nu^2), S22 = nu S11; thickness strain
  // -nu / (1 - nu) E11, stretch sqrt(1 + 2 e33); sigma = F S F^T / (det F * stretch).
  const double E11 = 0.105, S11 = E11 / 0.91, S22 = 0.3 * S11, e33 = -0.3 / 0.7 * E11, l3 = std::sqrt(1 + 2 * e33);
  EXPECT_NEAR(e.stress.evals()[0], 1.1 * 1.1 * S11 / (1.1 * l3), 1e-12);
  EXPECT_NEAR(e.stress.evals()[1], S22 / (1.1 * l3), 1e-12);
  // An eigenvector may come out with either sign, so only the size of its x component is checked.
  EXPECT_NEAR(std::fabs(e.stress.ev1()[0]), 1.0, 1e-12);
  EXPECT_NEAR(e.strain.evals()[0], E11, 1e-12);
  // The thickness strain is stored as the third eigenvalue, after the two in-plane ones.
  EXPECT_NEAR(e.strain.evals()[2], e33, 1e-12);
  // The fibre along the stretch is carried with its stretch.
  EXPECT_NEAR(norm(e.e2DirCurrent), 1.1, 1e-12);
  // A fibre on y lies across the stretch and keeps length 1. The two moduli are equal, so turning
  // it affects only the carried direction.
  e.e2Dir = Point2d(0, 1);
  ASSERT_TRUE(fem::calcStressStrain(m.indexAttr, e, mat, false));
  EXPECT_NEAR(norm(e.e2DirCurrent), 1.0, 1e-12);
}

TEST(Membrane, DivisionAlongTheMedianKeepsHalfLengthsAndThickness)
{
  // The 3-4-5 triangle split from its right angle s to the midpoint m of the hypotenuse.
  ElementMesh m;
  m.cs = CCStructure(2);
  m.vertices = freshIndices(4); // s, a, b, m
  m.faces = freshIndices(2);
  // The complex is built already divided: the hook receives the daughters as faces that exist,
  // while the parent is only a key in the element map.
  ASSERT_TRUE(ccFromFaces(m.cs, m.vertices, m.faces, {{0, 1, 3}, {0, 3, 2}}));
  m.place({Point3d(0, 0, 0), Point3d(3, 0, 0), Point3d(0, 4, 0), Point3d(1.5, 2, 0)});
  AttrMap<CCIndex, ElasticTriangle3> elements;
  const CCIndex parent = CCIndexFactory.getIndex();
  // The reference is good only until splitCellUpdate, which removes the parent's record; it must
  // not be used after that.
  ElasticTriangle3& P = elements[parent];
  P.vertices[0] = m.vertices[0];
  P.vertices[1] = m.vertices[1];
  P.vertices[2] = m.vertices[2];
  P.restLen = Point3d(3, 5, 4);
  P.thickness = 0.25;
  P.e2Dir = Point2d(0.6, 0.8);
  ElasticTriangle3::Subdivide hook;
  hook.indexAttr = &m.indexAttr;
  hook.elementAttr = &elements;
  // Names the parent, the dividing edge from s to m and the two daughter faces.
  const ccf::SplitStructG<CCIndex> ss(parent, edgeBetween(m.cs, m.vertices[0], m.vertices[3]), m.faces[0],
                                      m.faces[1]);
  hook.splitCellUpdate(2, m.cs, ss);
  EXPECT_EQ(elements.count(parent), 0u);
  ASSERT_EQ(elements.count(m.faces[0]), 1u);
  const ElasticTriangle3 &withA = elements[m.faces[0]], &withB = elements[m.faces[1]];
  // In a right triangle the midpoint of the hypotenuse is equally far from the three corners, so
  // the new edge has length 5 / 2 = 2.5, the same as each half.
  EXPECT_LT(maxDiff(withA.restLen, Point3d(3, 2.5, 2.5)), 1e-12);
  EXPECT_LT(maxDiff(withB.restLen, Point3d(2.5, 2.5, 4)), 1e-12);
  // The new vertex takes the slot of the corner the daughter lost: b in slot 2 for the first, a in
  // slot 1 for the second. The vertex s stays in slot 0 in this case.
  EXPECT_EQ(withA.vertices[2], m.vertices[3]);
  EXPECT_EQ(withB.vertices[1], m.vertices[3]);
  EXPECT_EQ(withA.thickness, 0.25);
  EXPECT_EQ(withB.thickness, 0.25);
  // The fibre keeps its direction in space.
  Point3d pa[3], pb[3];
  for(int i = 0; i < 3; ++i) {
    pa[i] = m.pos(withA.vertices[i]);
    pb[i] = m.pos(withB.vertices[i]);
  }
  const Point3d dir(0.6, 0.8, 0);
  // The stored pairs may differ although the direction does not. In the second daughter the first
  // edge runs from s to m along (0.6, 0.8), so the same fibre is (1, 0) in its frame. Mapping back
  // to space makes the two comparable.
  EXPECT_LT(norm(fem::triRefCosSinToCurrDir(pa[0], pa[1], pa[2], withA.restLen, withA.e2Dir, 1e-9) - dir), 1e-9);
  EXPECT_LT(norm(fem::triRefCosSinToCurrDir(pb[0], pb[1], pb[2], withB.restLen, withB.e2Dir, 1e-9) - dir), 1e-9);
  // A second split of a face without record changes nothing.
  hook.splitCellUpdate(2, m.cs, ss);
  // Looking up the missing parent must not create an empty record for it either.
  EXPECT_EQ(elements.size(), 2u);
}

} // namespace
} // namespace vlt::test

namespace vlt::test {
namespace {

TEST(Membrane, BiotEnergyIndenterAndFrameHelpers)
{
  Point3d p[3] = {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0.3, 0.8, 0)};
  fem::ElasticTriangle3 e = referenceOf(p);
  // The moduli are equal because the Biot strain functions refuse anything else.
  const fem::TransIsoMaterial iso(3, 3, 0.25);
  Random rng(8);
  const Matrix3d R = rng.rotation();
  Point3d q[3];
  for(int i = 0; i < 3; ++i)
    q[i] = R * p[i] + Point3d(1, 2, 3);
  // The forces are numerical differences with a step of 1e-6, so the bound is wider than the 1e-11
  // used for the direct formula.
  EXPECT_LT(maxAbs(fem::calcDerivsBiotNumerically(e, iso, rowsOf(q), 1e-6)), 1e-8);
  // Indenter: with the centroid's in-plane offset d at the radius the constraint vanishes and
  // each row of M is lambda A0 det F (2 / 3) d.
  BoundMembrane b({p[0], p[1], p[2]});
  b.setValues({p[0], p[1], p[2]});
  // The centre lies 0.5 from the centroid along x, exactly the radius passed below, so the contact
  // is on the point of closing.
  const Point3d cc = (p[0] + p[1] + p[2]) / 3.0, centre = cc - Point3d(0.5, 0, 0);
  Matrix3d M;
  Point3d g;
  ASSERT_TRUE(fem::calcLagrangeIndentationDerivatives(b.e, centre, 0.5, 2.0, M, g));
  EXPECT_NEAR(g[0], 0, 1e-15);
  // Base 1 times height 0.8, halved. The values equal the reference positions, so det F is 1.
  const double area = 0.4;
  // Moving one vertex shifts the centroid by a third of the step, so d * d changes by (2 / 3) d.
  // Each row is 2 * 0.4 * (2 / 3) * 0.5, about 0.267, along x.
  for(int i = 0; i < 3; ++i)
    EXPECT_LT(norm(Point3d(M[i]) - Point3d(2.0 * area * (2.0 / 3) * 0.5, 0, 0)), 1e-12) << i;
  // Equal source and target axes need no turning, and the result is the identity without rounding.
  EXPECT_EQ(fem::rotateXZ(Point3d(1, 0, 0), Point3d(0, 0, 1), Point3d(1, 0, 0), Point3d(0, 0, 1)),
            Matrix3d::identity());
  EXPECT_EQ(fem::sgn(-0.5), -1.0);
  EXPECT_EQ(fem::sgn(0.0), 0.0);
  // The second growth entry point gives an element without KPar the grown y axis as its KPar.
  ElementMesh m = triangleMesh({p[0], p[1], p[2]});
  fem::ElasticTriangle3 v2;
  ASSERT_TRUE(v2.setVertices(m.cs, m.indexAttr, m.faces[0]));
  ASSERT_TRUE(v2.setRefCfgToCurrent(m.indexAttr, true));
  fem::Growth grow;
  // Only the isotropic rate is set, so with a step of 1 the first edge grows from 1 to 1.2.
  grow.kIso = 0.2;
  StderrCapture err;
  ASSERT_TRUE(fem::growElementV2(v2, grow, m.indexAttr, 1, 1e-6));
  EXPECT_NEAR(norm(v2.kParDir), 1, 1e-12);
  EXPECT_EQ(v2.e2Dir, Point2d());
  // The call succeeds and still prints this line: the element has no E2 direction to update, and
  // e2Dir stays zero.
  EXPECT_EQ(err.text(), "Problem with updating direction\n");
  EXPECT_NEAR(v2.restLen[0], 1.2, 1e-12);
}

} // namespace
} // namespace vlt::test
