// Four-node tetra kernels: reference frame from edge lengths, coefficient matrices, direction
// transfer, and the strain, force, tangent, energy and principal-stress drivers.

#include "FemTetra.h"

#include "Fem.h"
#include "FemMaterial.h"
#include "FemSmallMatrix.h"

#include "base/Units.h"

#include <QString>

#include <cmath>
#include <iostream>

namespace vlt::fem {

namespace {

using Matrix3x12 = Matrix<3, 12, double>;
using Matrix6x12 = Matrix<6, 12, double>;
using Vector12 = Vector<12, double>;

// Turns P1 ... P3 by the rotation about k = u x axis (sine |k|, cosine c = u . axis) taking u onto
// the axis, or by the half-turn `flip` when u already lies on the opposite axis.
void rotateOnto(Point3d& P1, Point3d& P2, Point3d& P3, Matrix3d& R, const Point3d& k, double c, const Matrix3d& flip)
{
  const double s = k.norm();
  // Without a sine there is no axis to normalise, so k / s must not be evaluated. The sign of c
  // then tells the aligned case from the opposite one. A zero u, the form of "no direction", has c
  // = 0 and gets the identity, which leaves the nodes where they are.
  if(s <= 1e-25)
    R = c < 0 ? flip : Matrix3d::identity();
  else
    makeRotMat(s, c, k / s, R);
  P1 = R * P1;
  P2 = R * P2;
  P3 = R * P3;
}

// Deformation gradient F(r, a) = sum_i x_i[r] dNi/dXa of nodes 1 ... 3 relative to node 0.
Matrix3d deformationGradient(const Point3d (&x)[4], const Matrix3x12* const (&G)[3])
{
  // The sums start from the zeros of the default constructor. Node 0 is left out because x is
  // taken relative to it, so its term would be zero.
  Matrix3d F;
  for(std::size_t r = 0; r < 3; ++r)
    for(std::size_t a = 0; a < 3; ++a)
      for(std::size_t i = 1; i < 4; ++i)
        F(r, a) += x[i][r] * (*G[a])(0, 3 * i);
  return F;
}

// Reference frame and deformation gradient of a tetra against its lengths, for the direction
// transfers.
struct TetraFrame
{
  Point3d P[4];
  Matrix3d F;

  TetraFrame(const Point3d& q0, const Point3d& q1, const Point3d& q2, const Point3d& q3,
             const Vector<6, double>& l)
  {
    const Point3d x[4] = {Point3d(), q1 - q0, q2 - q0, q3 - q0};
    double volume = 0;
    // The frame has to exist before the gradients are taken from it. The current positions only
    // decide on which side node 3 goes; the shape comes from the lengths.
    projectBaseinXYplane(l[0], l[1], l[2], l[3], l[4], l[5], P[0], P[1], P[2], P[3], volume, x[0], x[1], x[2], x[3]);
    Matrix6x12 B;
    Matrix3x12 G1, G2, G3;
    getFEMcoeff(P[0], P[1], P[2], P[3], B, G1, G2, G3);
    const Matrix3x12* const G[3] = {&G1, &G2, &G3};
    F = deformationGradient(x, G);
  }
};

// One element prepared for the drivers: stiffness with the fibres along y, reference positions in
// the material frame, coefficient matrices, the strain E, its derivative dE and the stress S = D E.
struct TetraState
{
  Matrix<6, 6, double> D;
  Point3d X[4];
  double V = 0;
  Matrix6x12 B;
  Matrix3x12 G1, G2, G3;
  Point3d x[4]; // current positions relative to node 0
  Vector<6, double> E, S;
  Matrix6x12 dE;

  TetraState(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, double l0, double l1,
             double l2, double l3, double l4, double l5, double youngE1E3, double youngE2, double poisson,
             const Point4d& d, bool alwaysAlign)
    : x{Point3d(), p1 - p0, p2 - p0, p3 - p0}
  {
    // The stiffness is built for fibres along y, which is the axis rotateAnisotTrans turns the
    // fibre direction onto. The two choices have to change together.
    D = TransIsoMaterial(youngE1E3, youngE2, poisson, 0).stiffnessMatrix3D(QStringLiteral("y"));
    projectBaseinXYplane(l0, l1, l2, l3, l4, l5, X[0], X[1], X[2], X[3], V, p0, p1, p2, p3);
    // Only the reference turns: F = dx/dX then maps the material frame onto the global one.
    if(alwaysAlign || youngE1E3 != youngE2) {
      // This must come before getFEMcoeff, so that the gradients, and with them E and S, are in
      // the material frame. The arguments reorder d into sin phi, sin theta, cos phi, cos theta: d
      // = (1, 0, 0, 1) gives u = (1, 0, 0), and the tetra is turned until its reference +x lies on
      // +y.
      Matrix3d Ra;
      rotateAnisotTrans(X[0], X[1], X[2], X[3], Ra, d[1], d[3], d[0], d[2]);
    }
    getFEMcoeff(X[0], X[1], X[2], X[3], B, G1, G2, G3);
    Vector12 u;
    // The displacement also contains the rigid turn between the material frame and the current
    // position. It may therefore be large in an unstrained element; the quadratic part of the
    // Green strain cancels that turn, so the linear part alone would not do.
    for(std::size_t n = 0; n < 4; ++n)
      for(std::size_t k = 0; k < 3; ++k)
        u[3 * n + k] = x[n][k] - X[n][k];
    const Matrix3x12* const G[3] = {&G1, &G2, &G3};
    detail::greenStrain(E, dE, u, B, G);
    S = D * E;
  }
};

} // namespace

void projectBaseinXYplane(double l0, double l1, double l2, double l3, double l4, double l5, Point3d& P0,
                          Point3d& P1, Point3d& P2, Point3d& P3, double& volume, const Point3d& q0,
                          const Point3d& q1, const Point3d& q2, const Point3d& q3)
{
  P0 = Point3d(0.0, 0.0, 0.0);
  P1 = Point3d(l0, 0.0, 0.0);
  // Law of cosines in the triangle 0, 1, 2. Lengths l0 = 3, l1 = 5, l2 = 4 give x2 = 0 and P2 =
  // (0, -4, 0). The lengths must form a real, non-flat triangle, since l0 and P2[1] are divisors
  // below and the square roots need non-negative arguments.
  const double x2 = (l0 * l0 + l2 * l2 - l1 * l1) / (2 * l0);
  P2 = Point3d(x2, -std::sqrt(l2 * l2 - x2 * x2), 0.0);
  const double x3 = (l0 * l0 + l3 * l3 - l4 * l4) / (2 * l0);
  // Solves |P3 - P2|^2 = l5^2 for y, with |P3|^2 = l3^2 put in. Continuing the example, l3 = 1,
  // l4^2 = 10 and l5^2 = 17 give P3 = (0, 0, 1).
  const double y3 = (x2 * x2 + P2[1] * P2[1] + l3 * l3 - l5 * l5 - 2 * x2 * x3) / (2 * P2[1]);
  P3 = Point3d(x3, y3, std::sqrt(l3 * l3 - x3 * x3 - y3 * y3));
  // With node 2 on the -y side, this order of the cross product gives +z in the reference frame,
  // so the sign of the test compares the current side of node 3 with the positive root chosen
  // above.
  const Point3d n = ((q2 - q0) ^ (q1 - q0)).normalized();
  if((q3 - q0) * n < 0) {
    std::cerr << "your assumptions about orientation of tetra are wrong" << std::endl;
    // Nodes 0 to 2 have z = 0, so mirroring node 3 keeps all six lengths and changes the
    // handedness only. Otherwise F would contain a reflection.
    P3[2] = -P3[2];
  }
  // The absolute value keeps the volume positive for either handedness; the example above gives 3
  // * 4 * 1 / 6 = 2.
  volume = std::fabs(((P1 - P0) ^ (P2 - P0)) * (P3 - P0)) * 0.16666666666666666;
}

void getFEMcoeff(Point3d X0, Point3d X1, Point3d X2, Point3d X3, Matrix<6, 12, double>& B,
                 Matrix<3, 12, double>& G1, Matrix<3, 12, double>& G2, Matrix<3, 12, double>& G3)
{
  const Point3d e1 = X1 - X0, e2 = X2 - X0, e3 = X3 - X0;
  const Matrix3d A(e1[0], e1[1], e1[2], e2[0], e2[1], e2[2], e3[0], e3[1], e3[2]);
  // This is det A, six times the signed volume. It is negative for a reference frame with node 3
  // on +z, and the sign has to stay for the division to give the true inverse.
  const double delta = e1 * (e2 ^ e3);
  // Column i of A^-1 is the gradient of N(i+1); a zero determinant leaves the cofactors undivided.
  Matrix3d inv = detail::cofactors(A).transpose();
  if(delta != 0)
    inv /= delta;
  const Matrix3d columns = inv.transpose();
  // The shape functions sum to 1, so their gradients sum to zero and node 0 takes minus the sum of
  // the others. A uniform translation then gives no strain. For edges along the unit axes the
  // gradients are (-1, -1, -1), (1, 0, 0), (0, 1, 0) and (0, 0, 1).
  const Point3d grad[4] = {-(columns[0] + columns[1] + columns[2]), columns[0], columns[1], columns[2]};

  detail::fillShapeDerivatives(grad, B, G1, G2, G3);
}

void rotateAnisotTrans(Point3d& P0, Point3d& P1, Point3d& P2, Point3d& P3, Matrix3d& R, double a, double b,
                       double c, double d)
{
  (void)P0;
  const Point3d u(c * b, a * b, d);
  // The vector is u x y and u[1] is u . y; they are sine and cosine only for a unit u. The
  // fallback is the half-turn about z, which takes -y to +y.
  rotateOnto(P1, P2, P3, R, Point3d(-u[2], 0.0, u[0]), u[1],
             Matrix3d(-1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 1.0));
}

void rotateAnisotTransZ(Point3d& P0, Point3d& P1, Point3d& P2, Point3d& P3, Matrix3d& R, double a, double b,
                        double c, double d)
{
  (void)P0;
  const Point3d u(c * b, a * b, d);
  // Same scheme with u x z and u . z; the half-turn is about y, taking -z to +z.
  rotateOnto(P1, P2, P3, R, Point3d(u[1], -u[0], 0.0), u[2],
             Matrix3d(-1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, -1.0));
}

void rotateDirParall2X(Point3d dir, Matrix3d& R)
{
  // The xy part must not vanish, as it is the divisor. For dir = (3, 4, 7) the length is 5, and R
  // takes dir to (5, 0, 7).
  const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
  const double cx = dir[0] / len, cy = dir[1] / len;
  R = Matrix3d(cx, cy, 0.0, -cy, cx, 0.0, 0.0, 0.0, 1.0);
}

void mapDirToSphericalLocalAngles(Point3d dir, const Point3d& Fa, const Point3d& Fb, const Point3d& Fc,
                                  Point4d& out, double tol)
{
  const double len = dir.norm();
  // Written as a negation so that a NaN length is rejected as well.
  if(!(len > 0))
    throw QString("mapDirToSphericalLocalAngles: no direction was assigned");
  // For the reference face P0, P1, P2 this order gives n = +z, although node 2 is on the -y side,
  // and then ex = +x and ey = +y. The angles are thus measured in the reference axes.
  Point3d n = (Fc - Fa) ^ (Fb - Fa);
  n /= n.norm();
  const Point3d ex = (Fb - Fa) / (Fb - Fa).norm();
  const Point3d ey = n ^ ex;
  const Point3d d = dir / len;
  out[2] = d * n;
  // The sine is never negative: theta covers 0 to pi, and the signs of cos phi and sin phi carry
  // the rest. The direction (3, 0, 4) becomes (1, 0, 0.8, 0.6).
  out[3] = (d ^ n).norm();
  const Point3d p = d - (d * n) * n;
  const double D = p.norm();
  // Close to the normal the azimuth is undefined and p / D would amplify rounding, so only the
  // cosine stays, its sign telling the two sides apart.
  if(D <= tol) {
    out[0] = out[1] = out[3] = 0;
    return;
  }
  out[0] = (p / D) * ex;
  out[1] = (p / D) * ey;
}

Point4d tetraCurrDirToRefCosSinCos(const Point3d& q0, const Point3d& q1, const Point3d& q2, const Point3d& q3,
                                   const Vector<6, double>& lengths, const Point3d& dir, double tol)
{
  const TetraFrame frame(q0, q1, q2, q3, lengths);
  Matrix3d R;
  polarDecomp3D(frame.F, R);
  Point4d result;
  // The transpose of the rotation is its inverse. As the way out, tetraRefCosSinToCurrDir, uses
  // the full F, a round trip does not restore a direction that the stretch tilts: for F = diag(2,
  // 1, 1) the reference (1, 1, 0) goes out along (2, 1, 0) and comes back as that.
  mapDirToSphericalLocalAngles(R.transpose() * dir, frame.P[0], frame.P[1], frame.P[2], result, tol);
  return result;
}

Point3d tetraRefCosSinToCurrDir(const Point3d& q0, const Point3d& q1, const Point3d& q2, const Point3d& q3,
                                const Vector<6, double>& lengths, const Point4d& angles, double unused)
{
  (void)unused;
  const TetraFrame frame(q0, q1, q2, q3, lengths);
  // Expands the angle form to a vector before the push-forward. It has to hold a direction, since
  // all zeros leave no length to normalise by.
  const Point3d v = frame.F * Point3d(angles[0] * angles[3], angles[1] * angles[3], angles[2]);
  return v / v.norm();
}

Matrix4d nodal_coeff(const Point3d& a, const Point3d& b, const Point3d& c)
{
  // Row r is (1, x, y, z) of node r. The coefficients of Ni solve M c = (1 at node i, 0
  // elsewhere), so they are column i of the inverse and row i of its transpose.
  const Matrix4d M(1.0, 0.0, 0.0, 0.0, 1.0, a[0], a[1], a[2], 1.0, b[0], b[1], b[2], 1.0, c[0], c[1], c[2]);
  // Inverse transposed = cofactors / det.
  Matrix4d cof;
  for(std::size_t i = 0; i < 4; ++i)
    for(std::size_t j = 0; j < 4; ++j) {
      Matrix3d minor;
      for(std::size_t r = 0, mr = 0; r < 4; ++r) {
        if(r == i)
          continue;
        for(std::size_t k = 0, mk = 0; k < 4; ++k) {
          if(k == j)
            continue;
          minor(mr, mk++) = M(r, k);
        }
        // The minor's row index advances only for rows that were kept, as mk does for columns.
        ++mr;
      }
      cof(i, j) = ((i + j) % 2 ? -1.0 : 1.0) * det(minor);
    }
  // Expansion along row 0, reusing the cofactors. With a, b, c on the unit axes it is 1 and row 0
  // of the result is (1, -1, -1, -1), that is N0 = 1 - x - y - z.
  double determinant = 0;
  for(std::size_t j = 0; j < 4; ++j)
    determinant += M(0, j) * cof(0, j);
  if(determinant != 0)
    cof /= determinant;
  return cof;
}

Vector<12, double> basisGradientTetra(const Point3d& a, const Point3d& b, const Point3d& c)
{
  const Matrix4d coeff = nodal_coeff(a, b, c);
  Vector<12, double> g;
  // Column 0 is the constant term, which has no gradient, hence k + 1.
  for(std::size_t i = 0; i < 4; ++i)
    for(std::size_t k = 0; k < 3; ++k)
      g[3 * i + k] = coeff(i, k + 1);
  return g;
}

Point3d tetraGradient(const std::vector<Point3d>& positions, const std::vector<double>& values, double tol)
{
  // Reads the first four entries of both vectors, which must be there. On the unit-axes tetra the
  // values 1, 3, 1, 1 give (2, 0, 0).
  const Vector<12, double> grad =
    basisGradientTetra(positions[1] - positions[0], positions[2] - positions[0], positions[3] - positions[0]);
  Point3d g;
  for(std::size_t i = 0; i < 4; ++i)
    g += values[i] * Point3d(grad[3 * i], grad[3 * i + 1], grad[3 * i + 2]);
  return tol < g.norm() ? g : Point3d();
}

void calcGreenStrain(Vector<6, double>& E, Matrix<6, 12, double>& dE, Vector<12, double> u, Matrix<6, 12, double> B,
                     Matrix<3, 12, double> G1, Matrix<3, 12, double> G2, Matrix<3, 12, double> G3)
{
  const Matrix3x12* const G[3] = {&G1, &G2, &G3};
  detail::greenStrain(E, dE, u, B, G);
}

void calcDerivsTetra(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, double l0,
                     double l1, double l2, double l3, double l4, double l5, double youngE1E3, double youngE2,
                     double poisson, const Point4d& d, Matrix<4, 3, double>& forces)
{
  const TetraState t(p0, p1, p2, p3, l0, l1, l2, l3, l4, l5, youngE1E3, youngE2, poisson, d, true);
  // The displacements are global components over the material frame, so the forces come out in
  // global axes and need no turning back.
  const Vector12 f = detail::stressForces(t.dE, t.S, t.V);
  for(std::size_t n = 0; n < 4; ++n)
    forces[n] = Point3d(f[3 * n], f[3 * n + 1], f[3 * n + 2]);
}

void calcJacobianTetra(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, double l0,
                       double l1, double l2, double l3, double l4, double l5, double youngE1E3, double youngE2,
                       double poisson, const Point4d& d, Matrix<12, 12, double>& tangent)
{
  const TetraState t(p0, p1, p2, p3, l0, l1, l2, l3, l4, l5, youngE1E3, youngE2, poisson, d, true);
  // addTangent accumulates, so it gets a fresh zero matrix, and the caller's old content plays no
  // part. Passing dE in place of the linear B gives the tangent at the current deformation.
  Matrix<12, 12, double> K;
  detail::addTangent(t.dE, t.D, t.G1, t.G2, t.G3, t.S, t.V, true, K);
  tangent = K;
}

void calcStrainEnergyTetra(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, double l0,
                           double l1, double l2, double l3, double l4, double l5, double youngE1E3, double youngE2,
                           double poisson, const Point4d& d, double& energy, double& isotropicEnergy)
{
  const TetraState t(p0, p1, p2, p3, l0, l1, l2, l3, l4, l5, youngE1E3, youngE2, poisson, d, true);
  const Vector<6, double>& E = t.E;
  const Vector<6, double>& S = t.S;
  const double V = t.V;
  // Each shear component stands for two equal tensor entries, hence the factors 2.
  energy = 0.5 * V * (E[0] * S[0] + E[1] * S[1] + E[2] * S[2] + 2 * E[3] * S[3] + 2 * E[4] * S[4] + 2 * E[5] * S[5]);
  // Lame coefficients; modulus 2.5 with ratio 0.25 gives mu = 1 and lambda = 1. The ratio must
  // stay off 0.5 and -1, where the divisors vanish.
  const double mu = youngE1E3 / ((poisson + 1) * 2);
  const double lambda = poisson * youngE1E3 / ((1 - 2 * poisson) * (1 + poisson));
  const double trace = E[0] + E[1] + E[2];
  isotropicEnergy = V
                    * (mu
                         * (E[0] * E[0] + E[1] * E[1] + E[2] * E[2] + 2 * E[3] * E[3] + 2 * E[4] * E[4]
                            + 2 * E[5] * E[5])
                       + 0.5 * lambda * trace * trace);
}

void calcCauchyStressTetra(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, double l0,
                           double l1, double l2, double l3, double l4, double l5, double youngE1E3, double youngE2,
                           double poisson, const Point4d& d, Matrix3d& stress, Matrix3d& strain)
{
  const TetraState t(p0, p1, p2, p3, l0, l1, l2, l3, l4, l5, youngE1E3, youngE2, poisson, d, false);
  const Matrix3x12* const G[3] = {&t.G1, &t.G2, &t.G3};
  const Matrix3d F = deformationGradient(t.x, G);
  Matrix3d R;
  polarDecomp3D(F, R);
  // E lives in the reference axes, so its directions need R to reach the current frame. The Cauchy
  // stress is already there through F S F^T, so its record takes no turn.
  strain = detail::principalRecord(detail::voigtToTensor(t.E), R);
  stress = detail::principalRecord(detail::cauchyStress(F, t.S));
}

} // namespace vlt::fem
