// Six-node wedge kernels: shape functions and rule, frames, strain, tangents, drivers and
// principal values.

#include "Fem.h"
#include "FemWedge.h"

#include "FemTestUtil.h"
#include "StderrCapture.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace vlt;
using namespace vlt::fem;
using vlt::test::maxDiff;

namespace {

using Vector6 = Vector<6, double>;
using Vector18 = Vector<18, double>;
using M3x18 = Matrix<3, 18, double>;
using M6x18 = Matrix<6, 18, double>;
using M18 = Matrix<18, 18, double>;
using Forces = Matrix<6, 3, double>;

// The natural wedge with node 0 moved to the origin: its Jacobian is the identity.
const Point3d Natural[6] = {Point3d(0.0, 0.0, 0.0),  Point3d(1.0, -1.0, 0.0), Point3d(0.0, -1.0, 0.0),
                            Point3d(0.0, -1.0, 2.0), Point3d(1.0, -1.0, 2.0), Point3d(0.0, 0.0, 2.0)};
// Natural coordinates (xi, eta, zeta) of the nodes, in the order of Natural, which is this table
// shifted by (0, -1, 1). Nodes 3, 4 and 5 lie above 2, 1 and 0, so the mid-surface joins the pairs
// (0, 5), (1, 4) and (2, 3).
const Point3d NaturalPosition[6] = {Point3d(0.0, 1.0, -1.0), Point3d(1.0, 0.0, -1.0), Point3d(0.0, 0.0, -1.0),
                                    Point3d(0.0, 0.0, 1.0),  Point3d(1.0, 0.0, 1.0),  Point3d(0.0, 1.0, 1.0)};

// Six node positions, used for the reference and for the current shape alike. The builders return
// new wedges, so a test can derive many current shapes from one untouched reference.
struct Wedge
{
  Point3d p[6];

  static Wedge natural()
  {
    Wedge w;
    for(std::size_t i = 0; i < 6; ++i)
      w.p[i] = Natural[i];
    return w;
  }
  // The natural wedge shaken, scaled and turned, with node 0 anywhere.
  static Wedge random(vlt::test::Random& rnd)
  {
    const Matrix3d Q = rnd.rotation();
    const Point3d t = rnd.point(-5, 5);
    Wedge w;
    for(std::size_t i = 0; i < 6; ++i)
      w.p[i] = Q * (1.7 * (Natural[i] + rnd.point(-0.15, 0.15))) + t;
    return w;
  }
  Wedge mapped(const std::function<Point3d(const Point3d&)>& f) const
  {
    Wedge w;
    for(std::size_t i = 0; i < 6; ++i)
      w.p[i] = f(p[i]);
    return w;
  }
  // The kernels take the reference as five vectors from node 0, so the place of the reference
  // wedge in space never enters.
  Point3d rel(std::size_t i) const { return p[i] - p[0]; }
  Vector18 dofs() const { return vlt::test::nodeDofs(p); }
  static Wedge fromDofs(const Vector18& v)
  {
    Wedge w;
    vlt::test::nodesFromDofs(v, w.p);
    return w;
  }
};

// Shape function data of a reference wedge at one natural point, filled by a single kernel call.
// In N, G1, G2 and G3 column 3 k + i belongs to node k and component i.
struct Coeff
{
  M6x18 B0;
  M3x18 G1, G2, G3, N;
  double detJ = 0;
  Coeff(const Wedge& ref, const Point3d& point)
  {
    getWedgeFEMcoeff(ref.rel(1), ref.rel(2), ref.rel(3), ref.rel(4), ref.rel(5), B0, G1, G2, G3, N, point, detJ);
  }
};

// One driver call on a current and a reference wedge.
struct WedgeLaw
{
  const char* name;
  // Picks the kernel family: when true only neo is read, otherwise only transIso and anisotropy.
  // The members are filled by position in brace lists, so their order matters.
  bool neoHookean;
  TransIsoMaterial transIso;
  Point2d anisotropy;
  NeoHookeanMaterial neo;
};

// The current nodes go in as absolute positions, the reference as vectors from node 0. f and K are
// outputs; with tangent false K comes back zero.
void derivs(const WedgeLaw& m, const Wedge& x, const Wedge& X, Forces& f, M18& K, bool tangent)
{
  if(m.neoHookean)
    calcWedgeDerivsAndJacobNeoHookean(x.p[0], x.p[1], x.p[2], x.p[3], x.p[4], x.p[5], X.rel(1), X.rel(2), X.rel(3),
                                      X.rel(4), X.rel(5), m.neo, f, K, tangent);
  else
    calcWedgeDerivsAndJacobTransIso(x.p[0], x.p[1], x.p[2], x.p[3], x.p[4], x.p[5], X.rel(1), X.rel(2), X.rel(3),
                                    X.rel(4), X.rel(5), m.transIso, m.anisotropy, f, K, tangent);
}

// In stress and strain, row 2 holds the principal values and row 0 the direction of the first of
// them, as the tests below read them. point is in natural coordinates.
void principal(const WedgeLaw& m, const Wedge& x, const Wedge& X, Matrix3d& stress, Matrix3d& strain,
               const Point3d& point)
{
  if(m.neoHookean)
    calcCauchyStressWedgeNeoHookean(x.p[0], x.p[1], x.p[2], x.p[3], x.p[4], x.p[5], X.rel(1), X.rel(2), X.rel(3),
                                    X.rel(4), X.rel(5), m.neo, stress, strain, point);
  else
    calcCauchyStressWedgeTransIso(x.p[0], x.p[1], x.p[2], x.p[3], x.p[4], x.p[5], X.rel(1), X.rel(2), X.rel(3),
                                  X.rel(4), X.rel(5), m.transIso, m.anisotropy, stress, strain, point);
}

// Cosine and sine of one angle make a unit pair however the angle is rounded. Both must stay above
// Laws, which reads them during initialisation.
const double C30 = std::cos(0.5236), S30 = std::sin(0.5236);
// Tests pick entries by index and one test drops the last entry, so the order is fixed: isotropic
// first, fibres along a direction second, neo-Hookean last.
const std::vector<WedgeLaw> Laws = {
  {"isotropic", false, TransIsoMaterial(3, 3, 0.3), Point2d(C30, S30), {}},
  {"fibres along a direction", false, TransIsoMaterial(2, 9, 0.25), Point2d(C30, S30), {}},
  {"fibres along the normal", false, TransIsoMaterial(2, 9, 0.25), Point2d(), {}},
  {"neo-Hookean", true, {}, Point2d(), NeoHookeanMaterial(1.2, 0.8)},
};

TEST(WedgeGeometry, NaturalWedgeShapeFunctionsAndRule)
{
  const Wedge w = Wedge::natural();
  double volume = 0;
  for(std::size_t g = 0; g < 6; ++g) {
    const Coeff c(w, GaussPointsWedge[g]);
    EXPECT_EQ(c.detJ, 1.0);
    // The natural wedge has base area 1/2 and height 2, so volume 1. The sum expected below is one
    // double step higher, because a weight of 0.1666666666666667 lies slightly above 1/6; the
    // exact comparison pins the stored digits.
    volume += GaussWeightsWedge[g] * c.detJ;
    // J = I: the Cartesian derivatives are the natural ones.
    const double xi = GaussPointsWedge[g][0], eta = GaussPointsWedge[g][1], zeta = GaussPointsWedge[g][2];
    // Shape function 1 is xi (1 - zeta) / 2, so its xi derivative is (1 - zeta) / 2. The columns
    // follow 3 * node + component: 3 is node 1 in x, 16 is node 5 in y, 8 is node 2 in z.
    EXPECT_DOUBLE_EQ(c.G1(0, 3), (1 - zeta) / 2);
    EXPECT_DOUBLE_EQ(c.G2(1, 3 * 5 + 1), (1 + zeta) / 2);
    EXPECT_DOUBLE_EQ(c.G3(2, 3 * 2 + 2), -(1 - xi - eta) / 2);
  }
  EXPECT_EQ(volume, 1.0000000000000002);
  EXPECT_EQ(GaussWeightsWedge[0], 0.1666666666666667);
  EXPECT_EQ(GaussPointsWedge[5], Point3d(0.1666666666666667, 0.1666666666666667, 0.5773502691896257));

  vlt::test::Random rnd(2);
  const Wedge r = Wedge::random(rnd);
  for(std::size_t i = 0; i < 6; ++i) {
    const Coeff c(r, NaturalPosition[i]);
    // Each shape function is 1 at its own node and 0 at the others. isoparm2Cartesian must
    // therefore return the node itself, measured from node 0.
    for(std::size_t k = 0; k < 6; ++k)
      EXPECT_DOUBLE_EQ(c.N(1, 3 * k + 1), k == i ? 1.0 : 0.0);
    Point3d at;
    isoparm2Cartesian(NaturalPosition[i], at, r.rel(1), r.rel(2), r.rel(3), r.rel(4), r.rel(5));
    EXPECT_LT(maxDiff(at, r.rel(i)), 1e-14);
  }

  // B0 u: zero for a translation, the strain of a uniform stretch along x.
  const Coeff c(r, Point3d(0.2, 0.3, 0.4));
  Vector18 shift, stretch;
  for(std::size_t i = 0; i < 6; ++i)
    for(std::size_t k = 0; k < 3; ++k) {
      // The shift differs per component, (0.3, 1.3, 2.3), so mixed-up components would show. The
      // stretch grows with x; B0 is linear, so it gives 1e-3 without the quadratic term 5e-7 of
      // the Green strain.
      shift[3 * i + k] = 0.3 + k;
      stretch[3 * i + k] = k == 0 ? 1e-3 * r.rel(i)[0] : 0;
    }
  EXPECT_LT(maxDiff(c.B0 * shift, Vector6()), 1e-14);
  EXPECT_LT(maxDiff(c.B0 * stretch, Vector6(1e-3, 0, 0, 0, 0, 0)), 1e-15);

  // Top face on the bottom face: zero determinant, zero derivatives, shape functions filled.
  const Coeff flat(Wedge::natural().mapped([](const Point3d& p) { return Point3d(p[0], p[1], 0.0); }),
                   GaussPointsWedge[0]);
  // A zero determinant has no inverse Jacobian, so the derivatives come back as zero matrices. N
  // needs no inverse and is still filled.
  EXPECT_EQ(flat.detJ, 0.0);
  EXPECT_EQ(flat.G1, M3x18());
  EXPECT_EQ(flat.B0, M6x18());
  EXPECT_GT(flat.N(0, 0), 0.0);
}

TEST(WedgeGeometry, FramesAndRotations)
{
  vlt::test::Random rnd(12);
  for(int n = 0; n < 20; ++n) {
    Point3d v[7] = {rnd.point(), rnd.point(), rnd.point(), rnd.point(), rnd.point(), rnd.point(), rnd.point()};
    const Point3d before[7] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    Matrix3d R;
    // The rotation puts v[0] on +x and v[1] into the xy plane with positive y, so v[0] x v[1]
    // points to +z. Unchanged distances show that all seven vectors turned rigidly together.
    projectBaseinXYplaneAndAlignWedgeMid(v[0], v[1], v[2], v[3], v[4], v[5], v[6], R);
    EXPECT_LT(maxDiff(v[0], Point3d(before[0].norm(), 0.0, 0.0)), 1e-14);
    EXPECT_LT(std::fabs(v[1][2]), 1e-14);
    EXPECT_GT(v[1][1], 0.0);
    for(std::size_t i = 0; i < 7; ++i)
      for(std::size_t j = 0; j < 7; ++j)
        EXPECT_NEAR((v[i] - v[j]).norm(), (before[i] - before[j]).norm(), 1e-13);

    Point3d P[5] = {before[0], before[1], before[2], before[3], before[4]};
    projectBaseinXYplaneAndAlignWedge(P[0], P[1], P[2], P[3], P[4]);
    EXPECT_LT(maxDiff(P[0], Point3d(-before[0].norm(), 0.0, 0.0)), 1e-14);
    EXPECT_LT(std::fabs(P[1][2]), 1e-14);
    EXPECT_GT(((-P[0]) ^ (P[1] - P[0]))[2], 0.0);
    for(std::size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(P[i].norm(), before[i].norm(), 1e-13);
      for(std::size_t j = 0; j < 5; ++j)
        EXPECT_NEAR((P[i] - P[j]).norm(), (before[i] - before[j]).norm(), 1e-13);
    }
  }

  // The fibre pair turns onto +y; a pair that is no unit direction turns nothing.
  const std::string warning = "the norm of cos Sin for anisotropy is less than 1-tol and more than 0.0 (so they are "
                              "not orthogonal to the wedge), this should not happen\n";
  struct Case
  {
    Point2d pair;
    Matrix3d R;
    std::string message;
  };
  // The pair (1, 0) needs a quarter turn about z, so (1, 2, 3) becomes (-2, 1, 3). Shorter pairs
  // turn nothing: 1e-5 still warns, while 1e-7 counts as no pair at all and stays silent, so the
  // cut lies between them.
  const std::vector<Case> cases = {
    {Point2d(1.0, 0.0), Matrix3d(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0), ""},
    {Point2d(0.0, 1.0), Matrix3d::identity(), ""},
    {Point2d(0.5, 0.0), Matrix3d::identity(), warning},
    {Point2d(1e-5, 0.0), Matrix3d::identity(), warning},
    {Point2d(1e-7, 0.0), Matrix3d::identity(), ""},
  };
  for(const Case& c : cases) {
    Point3d v[7];
    for(Point3d& p : v)
      p = Point3d(1.0, 2.0, 3.0);
    Matrix3d R;
    vlt::test::StderrCapture err;
    rotateAnisoTransWedgeMid(v[0], v[1], v[2], v[3], v[4], v[5], v[6], R, c.pair);
    EXPECT_EQ(R, c.R) << c.pair;
    EXPECT_EQ(v[6], c.R * Point3d(1.0, 2.0, 3.0)) << c.pair;
    EXPECT_EQ(err.text(), c.message) << c.pair;
  }

  Matrix3d R;
  const Point3d d(0.3, -0.4, 1.2), t(-2.0, 1.0, 0.5);
  rotateVectorTofinalDirection(d, R, t);
  EXPECT_LT(maxDiff(R * d.normalized(), t.normalized()), 1e-15);
  // Exactly opposite directions give the identity, not a half turn. A zero direction, further
  // down, is reported and leaves R as it was, which the preset of 2 on the diagonal makes visible.
  rotateVectorTofinalDirection(d, R, -d);
  EXPECT_EQ(R, Matrix3d::identity());
  vlt::test::StderrCapture err;
  R = Matrix3d(2.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 2.0);
  rotateVectorTofinalDirection(Point3d(), R, t);
  EXPECT_EQ(R, Matrix3d(2.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 2.0));
  EXPECT_EQ(err.text(), "the direction in rotateVectorTofinalDirection is not properly assigned or not normalized\n");

  // The gradient of a linear field.
  const Wedge w = Wedge::random(rnd);
  const Point3d g(0.4, -1.1, 0.7);
  std::vector<double> values, constant(6, 2.5);
  for(const Point3d& p : w.p)
    values.push_back(g * p + 3);
  const std::vector<Point3d> pos(w.p, w.p + 6);
  EXPECT_LT(maxDiff(wedgeGradient(pos, values, 1e-9), g), 1e-13);
  EXPECT_EQ(wedgeGradient(pos, constant, 1e-9), Point3d());
}

TEST(WedgeStrain, GreenStrainAndItsDerivative)
{
  vlt::test::Random rnd(13);
  const Wedge X = Wedge::random(rnd);
  const Coeff c(X, GaussPointsWedge[3]);
  auto displacement = [&X](const std::function<Point3d(const Point3d&)>& map) {
    Vector18 u;
    for(std::size_t i = 0; i < 6; ++i)
      for(std::size_t k = 0; k < 3; ++k)
        u[3 * i + k] = map(X.rel(i))[k] - X.rel(i)[k];
    return u;
  };
  auto strain = [&c](const Vector18& u) {
    Vector6 E;
    M6x18 dE;
    calcGreenStrainWedge(E, dE, u, c.B0, c.G1, c.G2, c.G3);
    return E;
  };
  Vector6 E;
  M6x18 dE;
  calcGreenStrainWedge(E, dE, Vector18(), c.B0, c.G1, c.G2, c.G3);
  EXPECT_EQ(E, Vector6());
  EXPECT_EQ(dE, c.B0);

  // Expressed along the reference axes of the (turned) wedge.
  const Matrix3d Q = rnd.rotation();
  struct Case
  {
    const char* name;
    std::function<Point3d(const Point3d&)> map;
    Vector6 E;
  };
  const double gamma = 0.3;
  // Entries run xx, yy, zz, xy, xz, yz, with tensor shears. The stretch gives (1.21 - 1) / 2 =
  // 0.105, the shear yy = 0.045 and xy = 0.15. The rigid rotation gives zero only if the quadratic
  // terms are included.
  const std::vector<Case> cases = {
    {"rigid rotation", [&Q](const Point3d& p) { return Q * p; }, Vector6()},
    {"stretch 1.1", [](const Point3d& p) { return Point3d(1.1 * p[0], p[1], p[2]); }, Vector6(0.105, 0, 0, 0, 0, 0)},
    {"simple shear", [gamma](const Point3d& p) { return Point3d(p[0] + gamma * p[1], p[1], p[2]); },
     Vector6(0, gamma * gamma / 2, 0, gamma / 2, 0, 0)},
  };
  for(const Case& k : cases)
    EXPECT_LT(maxDiff(strain(displacement(k.map)), k.E), 1e-14) << k.name;

  Vector18 u;
  for(double& v : u)
    v = rnd.uniform(-0.3, 0.3);
  calcGreenStrainWedge(E, dE, u, c.B0, c.G1, c.G2, c.G3);
  // The strain is quadratic in u, so a central difference has no truncation error, and the bound
  // only has to cover rounding, amplified by the step of 1e-6.
  EXPECT_LT(maxDiff(dE, vlt::test::centralDifference<6>(u, 1e-6, strain)), 1e-9);

  Forces f;
  Vector18 ramp;
  for(std::size_t j = 0; j < 18; ++j)
    ramp[j] = double(j + 1);
  // The 18 entries are read node by node, and the call adds to f: node 2 holds 7, 8, 9 after the
  // first call, and node 5 holds twice 16, 17, 18 after the second. A caller must start from zero.
  fillForceNodMtx(ramp, f);
  EXPECT_EQ(f[2], Point3d(7.0, 8.0, 9.0));
  fillForceNodMtx(ramp, f);
  EXPECT_EQ(f[5], Point3d(32.0, 34.0, 36.0));
}

TEST(WedgeTangent, PointContributionsAccumulate)
{
  vlt::test::Random rnd(14);
  const Wedge X = Wedge::random(rnd);
  const Coeff c(X, GaussPointsWedge[1]);
  const Matrix<6, 6, double> D = TransIsoMaterial(2, 5, 0.3).stiffnessMatrix3D("y");
  const Vector6 S(0.1, -0.2, 0.3, 0.05, -0.04, 0.02);

  M18 once, twice, back;
  // Each call adds its contribution, scaled by determinant 2.0 and weight 0.25, to the matrix
  // passed in. A determinant of -2.0 subtracts the same amount, so its sign is kept, and 0.0 adds
  // nothing.
  computeJacobian(c.B0, D, c.G1, c.G2, c.G3, S, 2.0, 0.25, once);
  computeJacobian(c.B0, D, c.G1, c.G2, c.G3, S, 2.0, 0.25, twice);
  computeJacobian(c.B0, D, c.G1, c.G2, c.G3, S, 2.0, 0.25, twice);
  EXPECT_LT(maxDiff(twice, 2.0 * once), 1e-13);
  back = twice;
  computeJacobian(c.B0, D, c.G1, c.G2, c.G3, S, -2.0, 0.25, back);
  EXPECT_LT(maxDiff(back, once), 1e-13);
  back = once;
  computeJacobian(c.B0, D, c.G1, c.G2, c.G3, S, 0.0, 0.25, back);
  EXPECT_EQ(back, once);

  // Undeformed: only detJ w B0^T W D B0, the same as the neo-Hookean form with W D.
  Matrix<6, 6, double> WD = D;
  // B0 yields tensor shears, which occur twice in the strain energy, so the shear rows are
  // doubled. computeJacobian takes plain D and applies this factor itself;
  // computeJacobianNonLinMaterial expects it in the matrix passed.
  for(std::size_t k = 3; k < 6; ++k)
    WD[k] *= 2.0;
  M18 material, nonLinear;
  computeJacobian(c.B0, D, c.G1, c.G2, c.G3, Vector6(), c.detJ, 0.5, material);
  computeJacobianNonLinMaterial(c.B0, WD, c.G1, c.G2, c.G3, Vector6(), c.detJ, 0.5, nonLinear);
  const M18 expected = (c.B0.transpose() * WD * c.B0) * (c.detJ * 0.5);
  EXPECT_LT(maxDiff(material, expected), 1e-12 * vlt::test::maxAbs(expected));
  EXPECT_LT(maxDiff(nonLinear, expected), 1e-12 * vlt::test::maxAbs(expected));

  // Any derivative matrices, not only those of the shape functions: B^T W D B + sum S_k Gamma_k.
  M3x18 H[3];
  M6x18 Bd;
  for(M3x18& h : H)
    for(std::size_t r = 0; r < 3; ++r)
      for(double& v : h[r])
        v = rnd.uniform(-1, 1);
  for(std::size_t k = 0; k < 6; ++k)
    for(double& v : Bd[k])
      v = rnd.uniform(-1, 1);
  auto gamma = [&H](std::size_t a, std::size_t b) { return H[a].transpose() * H[b]; };
  // A normal stress weights one product of derivative matrices, a shear stress both mixed ones,
  // which keeps the stress part symmetric. The factor 0.75 is determinant 1.5 times weight 0.5.
  const M18 dense = (Bd.transpose() * WD * Bd + S[0] * gamma(0, 0) + S[1] * gamma(1, 1) + S[2] * gamma(2, 2)
                     + S[3] * (gamma(0, 1) + gamma(1, 0)) + S[4] * (gamma(0, 2) + gamma(2, 0))
                     + S[5] * (gamma(1, 2) + gamma(2, 1)))
                    * 0.75;
  M18 general;
  computeJacobian(Bd, D, H[0], H[1], H[2], S, 1.5, 0.5, general);
  EXPECT_LT(maxDiff(general, dense), 1e-12 * vlt::test::maxAbs(dense));

  // The initial-stress term alone is symmetric.
  M18 geometric;
  // A zero material matrix leaves the stress term only. The check for a non-zero entry is needed
  // because a zero matrix would pass as symmetric.
  computeJacobianNonLinMaterial(c.B0, Matrix<6, 6, double>(), c.G1, c.G2, c.G3, S, 1.0, 1.0, geometric);
  EXPECT_LT(maxDiff(geometric, geometric.transpose()), 1e-15);
  EXPECT_GT(vlt::test::maxAbs(geometric), 0.0);
}

TEST(WedgeDrivers, ForcesFollowTheElement)
{
  vlt::test::Random rnd(15);
  for(const WedgeLaw& m : Laws) {
    vlt::test::StderrCapture err;
    for(int n = 0; n < 5; ++n) {
      const Wedge X = Wedge::random(rnd);
      Forces f, g;
      M18 K, L;

      // Undeformed but turned and moved: no force, the tangent only its material part.
      const Matrix3d Q = rnd.rotation();
      const Point3d t = rnd.point(-3, 3);
      derivs(m, X.mapped([&](const Point3d& p) { return Q * p + t; }), X, f, K, true);
      EXPECT_LT(vlt::test::maxAbs(f), 1e-12) << m.name;
      EXPECT_LT(maxDiff(K, K.transpose()), 1e-12 * vlt::test::maxAbs(K)) << m.name;

      // Deformed: the forces sum to zero, move with the element and turn with it.
      Wedge x = X;
      for(Point3d& p : x.p)
        p += rnd.point(-0.2, 0.2);
      // K still holds the tangent of the call before, so a zero result shows that the driver
      // clears it even when no tangent is asked for.
      derivs(m, x, X, f, K, false);
      EXPECT_EQ(K, M18()) << m.name;
      EXPECT_LT((f[0] + f[1] + f[2] + f[3] + f[4] + f[5]).norm(), 1e-12) << m.name;
      derivs(m, x.mapped([&t](const Point3d& p) { return p + t; }), X, g, L, true);
      EXPECT_LT(maxDiff(f, g), 1e-12) << m.name;
      derivs(m, x.mapped([&Q](const Point3d& p) { return Q * p; }), X, g, L, true);
      for(std::size_t i = 0; i < 6; ++i)
        EXPECT_LT(maxDiff(g[i], Q * f[i]), 1e-12) << m.name;

      // Nothing accumulates across calls.
      derivs(m, x, X, g, L, true);
      // f came from a call without the tangent, g from the second of two with it. Exact equality
      // shows that the forces start afresh on each call and that the flag does not change them.
      derivs(m, x, X, g, L, true);
      EXPECT_EQ(f, g) << m.name;
    }
    EXPECT_EQ(err.text(), "") << m.name;
  }
}

TEST(WedgeDrivers, TangentIsTheDerivativeOfTheNegatedForces)
{
  vlt::test::Random rnd(16);
  std::vector<WedgeLaw> exact(Laws.begin(), Laws.end() - 1);
  // The neo-Hookean tangent is exact without its volume term.
  exact.push_back({"neo-Hookean, c2 = 0", true, {}, Point2d(), NeoHookeanMaterial(1.2, 0.0)});
  for(const WedgeLaw& m : exact) {
    const Wedge X = Wedge::random(rnd);
    Wedge x = X;
    for(Point3d& p : x.p)
      p += rnd.point(-0.25, 0.25);
    Forces f;
    M18 K;
    derivs(m, x, X, f, K, true);
    // Only the current positions are perturbed; X stays fixed. K is minus the derivative of the
    // forces, so the difference quotient is compared with its sign flipped.
    const M18 fd = vlt::test::centralDifference<18>(x.dofs(), 1e-6, [&](const Vector18& v) {
      Forces h;
      M18 unused;
      derivs(m, Wedge::fromDofs(v), X, h, unused, false);
      return vlt::test::forceDofs(h);
    });
    EXPECT_LT(maxDiff(K, -fd), 1e-7 * vlt::test::maxAbs(K)) << m.name;
  }
}

TEST(WedgeDrivers, AnisotropyPairChoosesTheFrame)
{
  vlt::test::Random rnd(17);
  const Wedge X = Wedge::random(rnd);
  Wedge x = X;
  for(Point3d& p : x.p)
    p += rnd.point(-0.2, 0.2);
  Forces f, g;
  M18 K;

  // Equal moduli: whatever the pair, the same forces.
  WedgeLaw iso = Laws[0];
  derivs(iso, x, X, f, K, false);
  for(const Point2d& pair : {Point2d(), Point2d(1.0, 0.0), Point2d(0.6, 0.8)}) {
    iso.anisotropy = pair;
    derivs(iso, x, X, g, K, false);
    EXPECT_LT(maxDiff(f, g), 1e-13) << pair;
  }

  // Differing moduli: a pair of length 0.5 warns and leaves the frame unturned, its fibres on y.
  WedgeLaw aniso = Laws[1];
  aniso.anisotropy = Point2d(0.0, 1.0); // the mid-surface frame's y, no turn
  derivs(aniso, x, X, f, K, false);
  aniso.anisotropy = Point2d(0.0, 0.5);
  vlt::test::StderrCapture err;
  derivs(aniso, x, X, g, K, false);
  EXPECT_LT(maxDiff(f, g), 1e-13);
  // The text appears once for the whole call, not once per integration point.
  EXPECT_EQ(err.text(), "the norm of cos Sin for anisotropy is less than 1-tol and more than 0.0 (so they are not "
                        "orthogonal to the wedge), this should not happen\n");
}

TEST(WedgeDrivers, FibresFollowTheStoredDirection)
{
  // The mid-surface frame: x from the midpoint of the pair (0, 5) to that of (2, 3), z the normal
  // towards the midpoint of (1, 4), y = z x x. A pair (c, s) is the fibre c x + s y; none: along z.
  vlt::test::Random rnd(20);
  const TransIsoMaterial m(2, 9, 0.25);
  const Matrix<6, 6, double> Dy = m.stiffnessMatrix3D("y");
  // At l = 1.1 the Green strain is e = 0.105, and the Cauchy stress along the stretch is F S F^T /
  // det F = l^2 S / l = l S. In Dy the fibres lie on y, so entry (1, 1) is the stiffness along
  // them and (0, 0) the one across.
  const double l = 1.1, e = (l * l - 1) / 2, along = l * Dy(1, 1) * e, across = l * Dy(0, 0) * e;
  for(int n = 0; n < 3; ++n) {
    const Wedge X = Wedge::random(rnd);
    const Point3d p0 = (X.p[0] + X.p[5]) / 2.0, p1 = (X.p[2] + X.p[3]) / 2.0, p2 = (X.p[1] + X.p[4]) / 2.0;
    const Point3d ex = (p1 - p0).normalized(), ez = ((p1 - p0) ^ (p2 - p0)).normalized(), ey = ez ^ ex;
    const double c = std::cos(0.4 + n), s = std::sin(0.4 + n);
    struct Case
    {
      const char* name;
      Point2d pair;
      Point3d stretch;
      double largest;
    };
    const std::vector<Case> cases = {
      {"stretched along the fibres", Point2d(c, s), c * ex + s * ey, along},
      {"stretched across the fibres", Point2d(c, s), -s * ex + c * ey, across},
      {"no direction: fibres along the normal", Point2d(), ez, along},
      {"no direction, stretched in the surface", Point2d(), ex, across},
    };
    for(const Case& k : cases) {
      const Point3d t = k.stretch;
      const Wedge x = X.mapped([&t, l](const Point3d& p) { return p + (l - 1) * (t * p) * t; });
      Matrix3d stress, strain;
      principal({k.name, false, m, k.pair, {}}, x, X, stress, strain, GaussPointsWedge[0]);
      // The principal values come largest first, and row 0 is the matching axis. The sign of an
      // axis is arbitrary, hence the absolute value below.
      EXPECT_NEAR(stress(2, 0), k.largest, 1e-12) << k.name;
      EXPECT_NEAR(std::fabs(stress[0] * t), 1.0, 1e-12) << k.name;
    }
  }
}

TEST(WedgeDrivers, PrincipalStressAndStrain)
{
  vlt::test::Random rnd(18);
  const Point3d centre(0.3333333333333333, 0.3333333333333333, 0.0);
  const double l = 1.2;
  const Wedge X = Wedge::natural();
  const Wedge x = X.mapped([l](const Point3d& p) { return Point3d(l * p[0], p[1], p[2]); });
  for(const WedgeLaw& m : Laws) {
    Matrix3d stress, strain;
    principal(m, x, X, stress, strain, centre);
    const double sign = strain(0, 0) < 0 ? -1.0 : 1.0;
    EXPECT_LT(maxDiff(sign * strain[0], Point3d(1.0, 0.0, 0.0)), 1e-13) << m.name;
    EXPECT_LT(maxDiff(strain[2], Point3d((l * l - 1) / 2, 0.0, 0.0)), 1e-13) << m.name;

    // The undeformed element, turned: no stress, no strain.
    const Matrix3d Q = rnd.rotation();
    principal(m, X.mapped([&Q](const Point3d& p) { return Q * p; }), X, stress, strain, GaussPointsWedge[2]);
    EXPECT_LT(maxDiff(stress[2], Point3d()) + maxDiff(strain[2], Point3d()), 1e-12) << m.name;

    // A collapsed element: the polar decomposition throws, the outputs stay.
    const Wedge collapsed = X.mapped([](const Point3d&) { return Point3d(1.0, 1.0, 1.0); });
    // With all nodes on one point the deformation gradient is zero and has no unique polar
    // decomposition. The identity preset would reveal any write made before the throw.
    stress = strain = Matrix3d::identity();
    EXPECT_THROW(principal(m, collapsed, X, stress, strain, centre), QString) << m.name;
    EXPECT_EQ(stress, Matrix3d::identity());
    EXPECT_EQ(strain, Matrix3d::identity());
  }

  // Isotropic, unturned reference: sigma = diag(l S0, S1 / l, S2 / l) with S = D E.
  const Matrix<6, 6, double> D = Laws[0].transIso.stiffnessMatrix3D("z");
  const Vector6 S = D * Vector6((l * l - 1) / 2, 0, 0, 0, 0, 0);
  Matrix3d stress, strain;
  principal(Laws[0], x, X, stress, strain, centre);
  // det F = 1.2, so the stretched axis gets 1.44 S0 / 1.2 = 1.2 S0, and the two unstretched axes
  // get S1 / 1.2 and S2 / 1.2.
  EXPECT_LT(maxDiff(stress[2], Point3d(l * S[0], S[1] / l, S[2] / l)), 1e-13);
}

TEST(WedgeDrivers, StretchedWedgeMatchesATotalLagrangianOracle)
{
  vlt::test::Random rnd(19);
  const Wedge X = Wedge::random(rnd);
  const Matrix3d stretch(1.15, 0.0, 0.0, 0.0, 0.95, 0.0, 0.0, 0.0, 1.05);
  const Wedge x = X.mapped([&stretch](const Point3d& p) { return stretch * p; });
  struct Case
  {
    WedgeLaw m;
    QJsonArray law;
  };
  // The numbers handed to the oracle repeat those of Laws[0] and Laws[3]; changing one side alone
  // breaks the comparison.
  const std::vector<Case> cases = {
    {Laws[0], QJsonArray{"svk", 3.0, 0.3}},
    {Laws[3], QJsonArray{"neohooke", 1.2, 0.8}},
  };
  for(const Case& c : cases) {
    QJsonArray ref, cur;
    for(std::size_t i = 0; i < 6; ++i)
      for(std::size_t k = 0; k < 3; ++k) {
        ref.append(X.p[i][k]);
        cur.append(x.p[i][k]);
      }
    // The macro introduces oracle, which is read below. The extra parentheses around the JSON
    // object are needed because the preprocessor would otherwise split the argument at the commas
    // inside the braces.
    VLT_FEM_ORACLE(oracle,
                   (QJsonObject{{"mode", "tl_forces"}, {"shape", "wedge"}, {"X", ref}, {"x", cur}, {"material", c.law}}));
    Forces f;
    M18 K;
    derivs(c.m, x, X, f, K, false);
    const Forces expected = vlt::test::fromJson<Forces>(oracle.out["forces"]);
    EXPECT_LT(maxDiff(f, expected), 1e-12 * vlt::test::maxAbs(expected)) << c.m.name;
    // The bound above scales with the largest expected force, so this makes sure that force is not
    // negligible.
    EXPECT_GT(vlt::test::maxAbs(expected), 0.01);
  }
}

} // namespace
