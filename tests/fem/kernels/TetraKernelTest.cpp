// Four-node tetra kernels: reference frame, coefficients, directions, strain and drivers.

#include "FemTetra.h"

#include "FemMaterial.h"
#include "FemTestUtil.h"
#include "StderrCapture.h"
#include "ThrownText.h"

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
using Vector12 = Vector<12, double>;
using M3x12 = Matrix<3, 12, double>;
using M6x12 = Matrix<6, 12, double>;
using M12 = Matrix<12, 12, double>;
using Forces = Matrix<4, 3, double>;

// The full stderr text of one warning, with its line end, so that two warnings compare as this
// string twice.
const std::string Mirrored = "your assumptions about orientation of tetra are wrong\n";

// Four nodes with the node order and orientation the kernels expect. The tests derive edge
// lengths, degrees of freedom and moved copies from it, and the order of the nodes never changes.
struct Tetra
{
  Point3d p[4];

  // Already lies in its own reference frame: node 0 at the origin, node 1 on +x, node 2 on the -y
  // side, node 3 above. Its volume is 1/6.
  static Tetra unitCorner() { return {{Point3d(), Point3d(1.0, 0.0, 0.0), Point3d(0.0, -1.0, 0.0), Point3d(0.0, 0.0, 1.0)}}; }
  // A tetra with node 3 on the side of (p2 - p0) x (p1 - p0).
  static Tetra random(vlt::test::Random& rnd)
  {
    // Draws until the shape is accepted. This rejects mirrored tetras, which would trigger the
    // orientation warning, and flat ones, whose shape gradients become very large.
    for(;;) {
      Tetra t{{rnd.point(-2, 2), rnd.point(-2, 2), rnd.point(-2, 2), rnd.point(-2, 2)}};
      // Six times the signed volume, positive for the accepted orientation. The limit of 1 keeps
      // the volume above 1/6.
      const double v = ((t.p[2] - t.p[0]) ^ (t.p[1] - t.p[0])) * (t.p[3] - t.p[0]);
      if(v > 1.0)
        return t;
    }
  }
  Tetra mapped(const std::function<Point3d(const Point3d&)>& f) const
  {
    return {{f(p[0]), f(p[1]), f(p[2]), f(p[3])}};
  }
  // The order 01, 12, 02, 03, 13, 23 is the one the drivers take their reference lengths in.
  Vector6 lengths() const
  {
    return Vector6((p[0] - p[1]).norm(), (p[1] - p[2]).norm(), (p[0] - p[2]).norm(), (p[0] - p[3]).norm(),
                   (p[1] - p[3]).norm(), (p[2] - p[3]).norm());
  }
  // Unsigned, so a mirrored tetra has the same volume.
  double volume() const { return std::fabs(((p[1] - p[0]) ^ (p[2] - p[0])) * (p[3] - p[0])) / 6; }
  Vector12 dofs() const { return vlt::test::nodeDofs(p); }
  static Tetra fromDofs(const Vector12& v)
  {
    Tetra t;
    vlt::test::nodesFromDofs(v, t.p);
    return t;
  }
  // The same shape in the reference frame its lengths give.
  Tetra inReferenceFrame(double& volume) const
  {
    // Six lengths fix a tetra only up to its mirror image. The real nodes are passed as well so
    // that the routine can tell the orientation.
    const Vector6 l = lengths();
    Tetra r;
    projectBaseinXYplane(l[0], l[1], l[2], l[3], l[4], l[5], r.p[0], r.p[1], r.p[2], r.p[3], volume, p[0], p[1], p[2],
                         p[3]);
    return r;
  }
};

// The angle form d holds cosine and sine of the azimuth, then cosine and sine of the angle from z.
// The direction is (d0 d3, d1 d3, d2), read in the reference frame of the tetra. All zeros means
// no direction, used here with equal moduli.
struct TetraLaw
{
  double e1e3, e2, nu;
  Point4d d;
};

// The driver calls of a current shape against reference lengths.
struct Element
{
  // The current nodes are complete, but the reference shape is known only by its lengths. Position
  // and rotation of the reference therefore cannot enter a result.
  Tetra x;
  Vector6 l;
  TetraLaw m;

  Forces forces() const
  {
    Forces f;
    calcDerivsTetra(x.p[0], x.p[1], x.p[2], x.p[3], l[0], l[1], l[2], l[3], l[4], l[5], m.e1e3, m.e2, m.nu, m.d, f);
    return f;
  }
  M12 tangent() const
  {
    M12 K;
    calcJacobianTetra(x.p[0], x.p[1], x.p[2], x.p[3], l[0], l[1], l[2], l[3], l[4], l[5], m.e1e3, m.e2, m.nu, m.d, K);
    return K;
  }
  // The first value is the energy of the given law, the second that of the isotropic comparison.
  // They agree when the moduli are equal.
  Point2d energies() const
  {
    Point2d e;
    calcStrainEnergyTetra(x.p[0], x.p[1], x.p[2], x.p[3], l[0], l[1], l[2], l[3], l[4], l[5], m.e1e3, m.e2, m.nu, m.d,
                          e[0], e[1]);
    return e;
  }
  // In both matrices rows 0 and 1 hold principal directions and row 2 the principal values,
  // largest stress first.
  void principal(Matrix3d& stress, Matrix3d& strain) const
  {
    calcCauchyStressTetra(x.p[0], x.p[1], x.p[2], x.p[3], l[0], l[1], l[2], l[3], l[4], l[5], m.e1e3, m.e2, m.nu,
                          m.d, stress, strain);
  }
  // Replaces the current nodes and keeps the reference lengths and the law. The difference
  // quotients and the translation check are built on this.
  Element moved(const Vector12& v) const { return {Tetra::fromDofs(v), l, m}; }
};

// The angle form of a unit direction.
Point4d angles(const Point3d& dir)
{
  const Point3d d = dir.normalized();
  const double st = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  // On the z axis the azimuth is undefined, so its pair is set to zero instead of dividing by
  // zero: (0, 0, -1) gives (0, 0, -1, 0). The direction (1, 0, 1) gives (1, 0, 0.707, 0.707).
  return st > 0 ? Point4d(d[0] / st, d[1] / st, d[2], st) : Point4d(0.0, 0.0, d[2], 0.0);
}

// An isotropic law without a direction, an oblique fibre, and a fibre on the negative z axis,
// where the azimuth vanishes. The loops over Laws thus cover each form of d.
const std::vector<TetraLaw> Laws = {
  {3, 3, 0.3, Point4d()},
  {2, 8, 0.25, angles(Point3d(0.3, -0.5, 0.8))},
  {2, 8, 0.25, angles(Point3d(0.0, 0.0, -1.0))},
};

TEST(TetraGeometry, ReferenceFrameFromLengths)
{
  const Tetra t = Tetra::unitCorner();
  const Vector6 l = t.lengths();
  Point3d P[4];
  double volume = 0;
  {
    // The block ends this capture before the next one starts. A tetra of the right orientation
    // must print nothing.
    vlt::test::StderrCapture err;
    projectBaseinXYplane(l[0], l[1], l[2], l[3], l[4], l[5], P[0], P[1], P[2], P[3], volume, t.p[0], t.p[1], t.p[2],
                         t.p[3]);
    EXPECT_EQ(err.text(), "");
  }
  for(std::size_t i = 0; i < 4; ++i)
    EXPECT_LT(maxDiff(P[i], t.p[i]), 1e-15) << i;
  EXPECT_EQ(volume, 0.16666666666666666);

  // Moving node 3 to z = -1 leaves all six lengths the same, so only the node positions reveal the
  // mirror image. The routine then warns and puts node 3 below the plane.
  vlt::test::StderrCapture err;
  projectBaseinXYplane(l[0], l[1], l[2], l[3], l[4], l[5], P[0], P[1], P[2], P[3], volume, t.p[0], t.p[1], t.p[2],
                       Point3d(0.0, 0.0, -1.0));
  EXPECT_EQ(err.text(), Mirrored);
  EXPECT_LT(maxDiff(P[3], Point3d(0.0, 0.0, -1.0)), 1e-15);

  // Any tetra: the frame is congruent to it.
  vlt::test::Random rnd(41);
  for(int n = 0; n < 20; ++n) {
    const Tetra r = Tetra::random(rnd);
    const Tetra frame = r.inReferenceFrame(volume);
    // Equal lengths alone would also accept a mirror image. The two sign checks below fix the side
    // of nodes 2 and 3.
    EXPECT_LT(maxDiff(frame.lengths(), r.lengths()), 1e-12);
    EXPECT_NEAR(volume, r.volume(), 1e-12);
    EXPECT_GT(frame.p[3][2], 0.0);
    EXPECT_LT(frame.p[2][1], 0.0);
  }
}

TEST(TetraGeometry, CoefficientsAndGradients)
{
  const Point3d unit[4] = {Point3d(), Point3d(1.0, 0.0, 0.0), Point3d(0.0, 1.0, 0.0), Point3d(0.0, 0.0, 1.0)};
  M6x12 B;
  M3x12 G1, G2, G3;
  getFEMcoeff(unit[0], unit[1], unit[2], unit[3], B, G1, G2, G3);
  // G[a] holds the derivatives along axis a: the entry (k, 3 * i + k) is dNi/dx_a. On this unit
  // tetra node 0 has -1 for each axis and node a + 1 has 1.
  const M3x12* const G[3] = {&G1, &G2, &G3};
  for(std::size_t a = 0; a < 3; ++a) {
    EXPECT_EQ((*G[a])(1, 1), -1.0);
    for(std::size_t i = 1; i < 4; ++i)
      EXPECT_EQ((*G[a])(2, 3 * i + 2), i == a + 1 ? 1.0 : 0.0);
  }

  vlt::test::Random rnd(42);
  const Tetra t = Tetra::random(rnd);
  getFEMcoeff(t.p[0], t.p[1], t.p[2], t.p[3], B, G1, G2, G3);
  // Every node moves by (0.5, 1.5, 2.5). The gradients of the four shape functions sum to zero, so
  // a translation causes no strain.
  Vector12 shift;
  for(std::size_t i = 0; i < 12; ++i)
    shift[i] = 0.5 + double(i % 3);
  EXPECT_LT(maxDiff(B * shift, Vector6()), 1e-13);

  const Point3d a = t.p[1] - t.p[0], b = t.p[2] - t.p[0], c = t.p[3] - t.p[0];
  const Matrix4d coeff = nodal_coeff(a, b, c);
  // Each row holds the constant and the three slopes of one shape function. The functions sum to 1
  // everywhere, so the slopes cancel and the constants add up to 1.
  EXPECT_LT(maxDiff(coeff[0] + coeff[1] + coeff[2] + coeff[3], Point4d(1.0, 0.0, 0.0, 0.0)), 1e-13);
  EXPECT_NEAR(coeff(0, 0), 1.0, 1e-14);
  const Vector12 grad = basisGradientTetra(a, b, c);
  const Point3d rel[4] = {Point3d(), a, b, c};
  for(std::size_t i = 0; i < 4; ++i) {
    // Ni is 1 at node i and 0 at the others.
    for(std::size_t j = 0; j < 4; ++j)
      EXPECT_NEAR(coeff(i, 0) + Point3d(coeff(i, 1), coeff(i, 2), coeff(i, 3)) * rel[j], i == j ? 1.0 : 0.0, 1e-13);
    for(std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(grad[3 * i + k], (*G[k])(0, 3 * i), 1e-13);
  }

  // Linear shape functions reproduce a linear field exactly, so the gradient must be g and the
  // offset -2 must drop out. Equal values must give exactly zero.
  const Point3d g(0.7, -0.2, 1.3);
  std::vector<double> values, constant(4, -1.5);
  for(const Point3d& p : t.p)
    values.push_back(g * p - 2);
  const std::vector<Point3d> pos(t.p, t.p + 4);
  EXPECT_LT(maxDiff(tetraGradient(pos, values, 1e-9), g), 1e-13);
  EXPECT_EQ(tetraGradient(pos, constant, 1e-9), Point3d());
}

TEST(TetraGeometry, DirectionRotationsAndAngleForms)
{
  // Angle forms passed as (d1, d3, d0, d2).
  struct Case
  {
    const char* name;
    Point4d d;
    bool towardsZ;
    Matrix3d R;
  };
  // The matrices can be checked by hand: the first takes (1, 0, 0) to (0, 1, 0), the last is a
  // half turn about y. Without a direction nothing may turn.
  const std::vector<Case> cases = {
    {"+x onto +y", Point4d(1.0, 0.0, 0.0, 1.0), false, Matrix3d(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0)},
    {"-y onto +y", Point4d(0.0, -1.0, 0.0, 1.0), false, Matrix3d(-1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 1.0)},
    {"no direction", Point4d(), false, Matrix3d::identity()},
    {"-z onto +z", Point4d(0.0, 0.0, -1.0, 0.0), true, Matrix3d(-1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, -1.0)},
  };
  for(const Case& c : cases) {
    // The nodes are turned in place together with filling R, so the test compares P[1] with the
    // turned original.
    Point3d P[4] = {Point3d(), Point3d(1.0, 2.0, 3.0), Point3d(-1.0, 0.5, 0.0), Point3d(0.0, 0.0, 2.0)};
    Matrix3d R;
    if(c.towardsZ)
      rotateAnisotTransZ(P[0], P[1], P[2], P[3], R, c.d[1], c.d[3], c.d[0], c.d[2]);
    else
      rotateAnisotTrans(P[0], P[1], P[2], P[3], R, c.d[1], c.d[3], c.d[0], c.d[2]);
    EXPECT_LT(maxDiff(R, c.R), 1e-15) << c.name;
    EXPECT_LT(maxDiff(P[1], c.R * Point3d(1.0, 2.0, 3.0)), 1e-15) << c.name;
  }
  // Any direction turns onto +y.
  const Point3d dir = Point3d(0.3, -0.5, 0.8).normalized();
  const Point4d d = angles(dir);
  Point3d P[4];
  Matrix3d R;
  rotateAnisotTrans(P[0], P[1], P[2], P[3], R, d[1], d[3], d[0], d[2]);
  EXPECT_LT(maxDiff(R * dir, Point3d(0.0, 1.0, 0.0)), 1e-15);
  // Only the part in the xy plane counts. The z value 5 is ignored, and (-1, 1, 0) of length
  // sqrt(2) lands on the x axis.
  rotateDirParall2X(Point3d(-1.0, 1.0, 5.0), R);
  EXPECT_LT(maxDiff(R * Point3d(-1.0, 1.0, 0.0), Point3d(std::sqrt(2.0), 0.0, 0.0)), 1e-15);

  // With node 1 on +x and node 2 on the -y side, the local axes of the face are the global ones,
  // so the expected angle forms can be read directly from the directions.
  const Point3d F0, F1(2.0, 0.0, 0.0), F2(0.5, -1.0, 0.0); // a reference frame face
  const double r = 1 / std::sqrt(2.0);
  struct AngleCase
  {
    Point3d dir;
    Point4d out;
  };
  // (3, 0, 3) and (1, 0, 1) give the same result because the length is removed. (0, 0, -2) lies on
  // the axis, where the azimuth pair is zero.
  const std::vector<AngleCase> angleCases = {
    {Point3d(3.0, 0.0, 3.0), Point4d(1.0, 0.0, r, r)},
    {Point3d(1.0, 0.0, 1.0), Point4d(1.0, 0.0, r, r)},
    {Point3d(7.0, 7.0, 0.0), Point4d(r, r, 0.0, 1.0)},
    {Point3d(0.0, 0.0, -2.0), Point4d(0.0, 0.0, -1.0, 0.0)},
  };
  for(const AngleCase& c : angleCases) {
    Point4d out(9.0, 9.0, 9.0, 9.0);
    mapDirToSphericalLocalAngles(c.dir, F0, F1, F2, out, 1e-9);
    EXPECT_LT(maxDiff(out, c.out), 1e-15) << c.dir;
  }
  // A zero vector has no angles. The call must throw and leave the nines in place.
  Point4d out(9.0, 9.0, 9.0, 9.0);
  EXPECT_EQ(vlt::test::thrownText([&] { mapDirToSphericalLocalAngles(Point3d(), F0, F1, F2, out, 1e-9); }),
            "mapDirToSphericalLocalAngles: no direction was assigned");
  EXPECT_EQ(out, Point4d(9.0, 9.0, 9.0, 9.0));
}

TEST(TetraGeometry, DirectionTransfer)
{
  vlt::test::Random rnd(43);
  const Tetra X = Tetra::random(rnd);
  // These lengths stay the reference for both x and s. x is a rigid motion of X and thus
  // unstrained, while s is stretched by 1.5 along x.
  const Vector6 l = X.lengths();
  const Matrix3d Q = rnd.rotation();
  const Tetra x = X.mapped([&Q](const Point3d& p) { return Q * p + Point3d(1.0, 2.0, 3.0); });
  const Point3d dir = Point3d(-0.2, 0.9, 0.4).normalized();

  // Undeformed: there and back is the identity.
  const Point4d a = tetraCurrDirToRefCosSinCos(x.p[0], x.p[1], x.p[2], x.p[3], l, dir, 1e-9);
  // Both pairs must stay normalised, since they are used directly as cosine and sine.
  EXPECT_NEAR(a[0] * a[0] + a[1] * a[1], 1.0, 1e-12);
  EXPECT_NEAR(a[2] * a[2] + a[3] * a[3], 1.0, 1e-12);
  EXPECT_LT(maxDiff(tetraRefCosSinToCurrDir(x.p[0], x.p[1], x.p[2], x.p[3], l, a, 0), dir), 1e-12);

  // Stretched: back by the rotation only, forward by the whole gradient, so the two differ.
  const Tetra s = x.mapped([](const Point3d& p) { return Point3d(1.5 * p[0], p[1], p[2]); });
  const Point4d b = tetraCurrDirToRefCosSinCos(s.p[0], s.p[1], s.p[2], s.p[3], l, dir, 1e-9);
  EXPECT_GT(maxDiff(tetraRefCosSinToCurrDir(s.p[0], s.p[1], s.p[2], s.p[3], l, b, 0), dir), 1e-3);

  EXPECT_THROW(tetraCurrDirToRefCosSinCos(x.p[0], x.p[1], x.p[2], x.p[3], l, Point3d(), 1e-9), QString);
}

TEST(TetraStrain, GreenStrainAndItsDerivative)
{
  vlt::test::Random rnd(44);
  const Tetra t = Tetra::random(rnd);
  M6x12 B;
  M3x12 G1, G2, G3;
  getFEMcoeff(t.p[0], t.p[1], t.p[2], t.p[3], B, G1, G2, G3);
  // Returns only the strain, so that centralDifference can differentiate it by the 12 nodal
  // displacements.
  auto strain = [&](const Vector12& u) {
    Vector6 E;
    M6x12 dE;
    calcGreenStrain(E, dE, u, B, G1, G2, G3);
    return E;
  };
  Vector6 E;
  M6x12 dE;
  // Without displacement the quadratic part and its derivative vanish, which leaves zero strain
  // and dE = B.
  calcGreenStrain(E, dE, Vector12(), B, G1, G2, G3);
  EXPECT_EQ(E, Vector6());
  EXPECT_EQ(dE, B);

  Vector12 u;
  for(double& v : u)
    v = rnd.uniform(-0.3, 0.3);
  // The quadratic part scales with the square.
  EXPECT_LT(maxDiff(strain(2.0 * u) - 2.0 * (B * u), 4.0 * (strain(u) - B * u)), 1e-13);
  // The strain is quadratic in u, so a central difference has no truncation error. Only rounding
  // remains, roughly 1e-16 / 1e-6 = 1e-10, below the tolerance.
  calcGreenStrain(E, dE, u, B, G1, G2, G3);
  EXPECT_LT(maxDiff(dE, vlt::test::centralDifference<6>(u, 1e-6, strain)), 1e-9);
}

TEST(TetraDrivers, ForcesTangentAndEnergyAgree)
{
  vlt::test::Random rnd(45);
  for(const TetraLaw& m : Laws) {
    // Stays active for the whole pass. The last check then shows that none of the calls, including
    // those of the difference quotients, printed a warning.
    vlt::test::StderrCapture err;
    const Tetra X = Tetra::random(rnd);
    Tetra x = X;
    for(Point3d& p : x.p)
      p += rnd.point(-0.3, 0.3);
    // The reference lengths come from X while the nodes are the shaken ones, so the element
    // carries strain.
    const Element e{x, X.lengths(), m};
    const Forces f = e.forces();

    // Forces: minus the energy gradient; tangent: the derivative of the negated forces.
    const Matrix<1, 12, double> grad = vlt::test::centralDifference<1>(
      x.dofs(), 1e-6, [&e](const Vector12& v) { return Vector<1, double>(e.moved(v).energies()[0]); });
    EXPECT_LT(maxDiff(vlt::test::forceDofs(f), -grad[0]), 1e-7 * vlt::test::maxAbs(f));
    const M12 K = e.tangent();
    // Column j is the change of all 12 force components when degree of freedom j moves. It is
    // compared with a minus sign because the tangent belongs to the negated forces.
    const M12 fd = vlt::test::centralDifference<12>(x.dofs(), 1e-6, [&e](const Vector12& v) {
      return vlt::test::forceDofs(e.moved(v).forces());
    });
    EXPECT_LT(maxDiff(K, -fd), 1e-7 * vlt::test::maxAbs(K));
    // Symmetry follows from the forces being the gradient of an energy.
    EXPECT_LT(maxDiff(K, K.transpose()), 1e-12 * vlt::test::maxAbs(K));

    // A translation does nothing to forces or tangent; the forces balance in sum and moment.
    Vector12 shift;
    for(std::size_t i = 0; i < 12; ++i)
      shift[i] = 1.0 + double(i % 3);
    EXPECT_LT(maxDiff(K * shift, Vector12()), 1e-12 * vlt::test::maxAbs(K));
    EXPECT_LT(maxDiff(e.moved(x.dofs() + shift).forces(), f), 1e-12);
    // Once the sum is zero, the moment does not depend on the point it is taken about, so the
    // origin will do.
    Point3d sum, moment;
    for(std::size_t n = 0; n < 4; ++n) {
      sum += f[n];
      moment += x.p[n] ^ f[n];
    }
    EXPECT_LT(sum.norm() + moment.norm(), 1e-12);

    // Turning the element turns the forces and keeps the energies and principal values.
    const Matrix3d Q = rnd.rotation();
    const Element turned{x.mapped([&Q](const Point3d& p) { return Q * p; }), e.l, m};
    const Forces g = turned.forces();
    for(std::size_t n = 0; n < 4; ++n)
      EXPECT_LT(maxDiff(g[n], Q * f[n]), 1e-12);
    EXPECT_LT(maxDiff(turned.energies(), e.energies()), 1e-12);
    Matrix3d stress, strain, turnedStress, turnedStrain;
    e.principal(stress, strain);
    turned.principal(turnedStress, turnedStrain);
    EXPECT_LT(maxDiff(turnedStress[2], stress[2]) + maxDiff(turnedStrain[2], strain[2]), 1e-12);
    // The sign of a principal direction is arbitrary, hence fabs. The directions are in the
    // current frame, so they turn with Q, while the values in row 2 do not change.
    EXPECT_NEAR(std::fabs(turnedStress[0] * (Q * stress[0])), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(turnedStrain[0] * (Q * strain[0])), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(turnedStrain[1] * (Q * strain[1])), 1.0, 1e-9);

    // Nothing accumulates across calls.
    EXPECT_EQ(e.forces(), f);
    // Exact equality is intended: a second call with the same input must not see anything left by
    // the first.
    EXPECT_EQ(e.tangent(), K);
    EXPECT_EQ(err.text(), "");
  }
}

TEST(TetraDrivers, UndeformedStretchedAndMirroredShapes)
{
  vlt::test::Random rnd(46);
  for(const TetraLaw& m : Laws) {
    const Tetra X = Tetra::random(rnd);
    const Matrix3d Q = rnd.rotation();
    // Turned but not stretched, so forces, energies, stress and strain must all vanish for each
    // law.
    const Element still{X.mapped([&Q](const Point3d& p) { return Q * p; }), X.lengths(), m};
    EXPECT_LT(vlt::test::maxAbs(still.forces()), 1e-12);
    EXPECT_LT(maxDiff(still.energies(), Point2d()), 1e-13);
    Matrix3d stress, strain;
    still.principal(stress, strain);
    EXPECT_LT(stress[2].norm() + strain[2].norm(), 1e-12);

    // Uniform stretch s: E = (s^2 - 1) / 2 on every axis.
    const double s = 1.1;
    // The turn is there to show that it does not enter the strain. For s = 1.1 each principal
    // strain is (1.21 - 1) / 2 = 0.105.
    const Element grown{X.mapped([&Q, s](const Point3d& p) { return s * (Q * p); }), X.lengths(), m};
    grown.principal(stress, strain);
    const double e = (s * s - 1) / 2;
    EXPECT_LT(maxDiff(strain[2], Point3d(e, e, e)), 1e-13);

    // The mirror image counts as undeformed, with one warning per call.
    const Element mirror{X.mapped([](const Point3d& p) { return Point3d(-p[0], p[1], p[2]); }), X.lengths(), m};
    // Started only now so that it holds just the warnings of the mirrored element. The two calls
    // below run one driver each, which makes two lines.
    vlt::test::StderrCapture err;
    EXPECT_LT(vlt::test::maxAbs(mirror.forces()), 1e-12);
    EXPECT_LT(maxDiff(mirror.energies(), Point2d()), 1e-13);
    EXPECT_EQ(err.text(), Mirrored + Mirrored);
  }

  // A flat current shape: the principal routine throws and keeps its outputs.
  const Tetra X = Tetra::random(rnd);
  const Element flat{X.mapped([](const Point3d& p) { return Point3d(p[0], p[1], 0.0); }), X.lengths(), Laws[0]};
  // Identity matrices serve as marks, since the throw must come before either output is touched.
  Matrix3d stress = Matrix3d::identity(), strain = Matrix3d::identity();
  EXPECT_THROW(flat.principal(stress, strain), QString);
  EXPECT_EQ(stress, Matrix3d::identity());
  EXPECT_EQ(strain, Matrix3d::identity());
}

TEST(TetraDrivers, FibresFollowTheStoredDirection)
{
  vlt::test::Random rnd(50);
  // The tetra in its own reference frame, where the angle form is read.
  double volume = 0;
  // Placing the tetra in its own frame lets a fibre be written in global coordinates and still
  // mean the direction the law stores.
  const Tetra X = Tetra::random(rnd).inReferenceFrame(volume);
  const Vector6 l = X.lengths();
  const TetraLaw law{2, 9, 0.25, Point4d()};
  // With the fibres along y, entry (1, 1) is the stiffness along the fibre. It must reappear
  // whatever direction the fibre takes.
  const Matrix<6, 6, double> Dy = TransIsoMaterial(law.e1e3, law.e2, law.nu).stiffnessMatrix3D("y");
  const double s = 1.1, e = (s * s - 1) / 2;
  for(const Point3d& fibre : {Point3d(1.0, 0.0, 0.0), Point3d(0.3, -0.5, 0.8), Point3d(0.0, 0.0, -1.0)}) {
    const Point3d t = fibre.normalized();
    // Stretched by s along t: the largest stress s D(1, 1) e along t, the energy V e D(1, 1) e / 2.
    const Element el{X.mapped([&t, s](const Point3d& p) { return p + (s - 1) * (t * p) * t; }), l,
                     {law.e1e3, law.e2, law.nu, angles(fibre)}};
    Matrix3d stress, strain;
    el.principal(stress, strain);
    // The only strain is e along t, so the second Piola-Kirchhoff stress there is D(1, 1) e. The
    // Cauchy stress multiplies it by s^2 and divides by the volume ratio, which is s here, leaving
    // a factor s.
    EXPECT_NEAR(stress(2, 0), s * Dy(1, 1) * e, 1e-12) << fibre;
    EXPECT_NEAR(std::fabs(stress[0] * t), 1.0, 1e-12) << fibre;
    EXPECT_NEAR(el.energies()[0], 0.5 * volume * e * Dy(1, 1) * e, 1e-12) << fibre;
  }
}

TEST(TetraDrivers, EqualModuliIgnoreTheDirection)
{
  vlt::test::Random rnd(47);
  const Tetra X = Tetra::random(rnd);
  Tetra x = X;
  for(Point3d& p : x.p)
    p += rnd.point(-0.3, 0.3);
  // The base case has no direction at all, and the same law is then run with several directions.
  const Element base{x, X.lengths(), {4, 4, 0.35, Point4d()}};
  Matrix3d stress, strain;
  base.principal(stress, strain);
  const Point2d energy = base.energies();
  // Isotropic: the energy is the isotropic one.
  EXPECT_NEAR(energy[0], energy[1], 1e-12 * energy[0]);
  for(const Point3d& dir : {Point3d(1.0, 0.0, 0.0), Point3d(0.2, 0.4, -0.9), Point3d(0.0, 0.0, 1.0)}) {
    const Element e{x, X.lengths(), {4, 4, 0.35, angles(dir)}};
    EXPECT_LT(maxDiff(e.forces(), base.forces()), 1e-12);
    EXPECT_LT(maxDiff(e.tangent(), base.tangent()), 1e-11);
    EXPECT_LT(maxDiff(e.energies(), energy), 1e-13);
    Matrix3d s, t;
    e.principal(s, t);
    // Compared exactly, unlike the forces: the direction may not even change the rounding of the
    // principal results.
    EXPECT_EQ(s, stress);
    EXPECT_EQ(t, strain);
  }
}

TEST(TetraDrivers, UndeformedTangentMatchesALinearTetra)
{
  vlt::test::Random rnd(48);
  // In its own reference frame with the fibres along y, and an isotropic one turned anywhere.
  const Tetra X = Tetra::random(rnd);
  const Vector6 l = X.lengths();
  double volume = 0;
  struct Case
  {
    Tetra x;
    TetraLaw m;
  };
  // Both shapes are congruent to X, so l fits them and they are undeformed. The angle form (0, 1,
  // 0, 1) is the +y direction. The volume written by the first entry is not used.
  const std::vector<Case> cases = {
    {X.inReferenceFrame(volume), {2, 7, 0.3, Point4d(0.0, 1.0, 0.0, 1.0)}},
    {X.mapped([](const Point3d& p) { return p + Point3d(0.5, 0.0, 0.0); }), {3, 3, 0.2, Point4d()}},
  };
  for(const Case& c : cases) {
    QJsonArray pos;
    for(const Point3d& p : c.x.p)
      for(std::size_t k = 0; k < 3; ++k)
        pos.append(p[k]);
    VLT_FEM_ORACLE(oracle,
                   (QJsonObject{{"mode", "tetra_k0"}, {"X", pos}, {"Ep", c.m.e1e3}, {"Ef", c.m.e2}, {"nu", c.m.nu}}));
    const M12 expected = vlt::test::fromJson<M12>(oracle.out["K"]);
    // An undeformed element has no stress, so the tangent loses its geometric part and must equal
    // the small-strain stiffness.
    const M12 K = Element{c.x, l, c.m}.tangent();
    EXPECT_LT(maxDiff(K, expected), 1e-12 * vlt::test::maxAbs(expected));
  }
}

TEST(TetraDrivers, StretchedTetraMatchesATotalLagrangianOracle)
{
  vlt::test::Random rnd(49);
  const Tetra X = Tetra::random(rnd);
  // Three different stretches and a shear, with a volume ratio of 1.2 * 0.9 * 1.05 = 1.134. This
  // reaches the nonlinear terms that an undeformed element cannot test.
  const Matrix3d stretch(1.2, 0.1, 0.0, 0.0, 0.9, 0.0, 0.0, 0.0, 1.05);
  const Tetra x = X.mapped([&stretch](const Point3d& p) { return stretch * p; });
  QJsonArray ref, cur;
  // Nodes go out one after the other with three components each, which is also the row order in
  // which the forces are read back.
  for(std::size_t i = 0; i < 4; ++i)
    for(std::size_t k = 0; k < 3; ++k) {
      ref.append(X.p[i][k]);
      cur.append(x.p[i][k]);
    }
  VLT_FEM_ORACLE(oracle, (QJsonObject{{"mode", "tl_forces"},
                                      {"shape", "tetra"},
                                      {"X", ref},
                                      {"x", cur},
                                      {"material", QJsonArray{"svk", 5.0, 0.3}}}));
  const Forces expected = vlt::test::fromJson<Forces>(oracle.out["forces"]);
  // Equal moduli of 5 and a ratio of 0.3 repeat the material of the request, so no fibre direction
  // is needed.
  const Forces f = Element{x, X.lengths(), {5, 5, 0.3, Point4d()}}.forces();
  EXPECT_LT(maxDiff(f, expected), 1e-12 * vlt::test::maxAbs(expected));
  // Makes sure that the agreement was found on an element with noticeable load.
  EXPECT_GT(vlt::test::maxAbs(expected), 0.01);
}

} // namespace
