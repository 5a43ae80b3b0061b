// Membrane triangle kernels: plane frames, shape functions, deformation gradient, principal
// strains, direction transfer and edge pressure.

#include "FemTriangle.h"

#include "Fem.h"

#include <QString>

#include <cmath>
#include <iostream>

namespace vlt::fem {

namespace {

// Turns a 3D triangle into the xy plane, works out linear shape gradients there and lifts vector
// results back with the transposed rotation. rotateTriangleInPlane supplies the frame,
// basisGradient the gradients, and triDeformationGradient joins reference gradients with current
// coordinates into F. The strain functions and the two conversions between reference pairs and
// current directions start from that F; the edge pressure needs only the current frame, and the
// getCosSinRef3 functions build their axes directly in 3D. No state is kept between calls, so
// results travel only through return values and out-arguments.
Point2d planePart(const Point3d& v) { return Point2d(v[0], v[1]); }

// A plane vector of the frame R back in 3D: R^T (q, 0).
Point3d liftFromPlane(const Matrix3d& R, const Point2d& q) { return R.transpose() * Point3d(q[0], q[1], 0.0); }

// Twice the signed area of the plane triangle (0, 0), a, b.
double doubleArea(const Point2d& a, const Point2d& b) { return a[0] * b[1] - a[1] * b[0]; }

// Principal-strain matrix (directions in columns 0 and 1, strains in column 2) of a symmetric
// Cauchy-Green tensor.
Matrix3d principalStrains(const Matrix2d& cauchyGreen)
{
  // Row k of u becomes column k of the result. An eigenvalue is a squared stretch, so the Green
  // strain is (lambda - 1) / 2: a stretch of 1.2 gives lambda 1.44 and strain 0.22.
  Matrix2d u;
  Point2d lambda;
  calcEigenV(cauchyGreen, u, lambda);
  return Matrix3d(u(0, 0), u(1, 0), (lambda[0] - 1) * 0.5, u(0, 1), u(1, 1), (lambda[1] - 1) * 0.5, 0.0, 0.0, 0.0);
}

// Current plane rotation and deformation gradient of a triangle against its reference lengths.
void currentDeformation(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& lengths,
                        Matrix3d& R, Matrix2d& F)
{
  Point2d c0, c1, c2, r0, r1, r2;
  double area = 0;
  triPlaneCoordRefCurr(p0, p1, p2, lengths[0], lengths[1], lengths[2], c0, c1, c2, r0, r1, r2, R, area, false);
  // B, Bx and By are needed only to call the shared kernel; callers of this helper get just R and
  // F.
  Matrix<3, 6, double> B;
  Matrix<2, 6, double> Bx, By;
  triDeformationGradient(c0, c1, c2, r0, r1, r2, F, B, Bx, By);
}

// In-plane (cos, sin) of a unit direction in the frame ex, ey, n of a triangle; false when the
// direction is within tol of the normal or has no in-plane part.
bool cosSinInFrame(const Point3d& ex, const Point3d& ey, const Point3d& n, const Point3d& d, Point2d& cs, double tol)
{
  // The inner fabs treats both senses of the normal alike. The measure is 1 - |cos|, not an angle:
  // 5 degrees off the normal gives about 0.0038, which a tol of 0.01 still rejects. NaN compares
  // false with everything, hence the separate isnan test.
  const double along = std::fabs(std::fabs(n * d) - 1);
  if(along < tol || std::isnan(along)) {
    cs = Point2d();
    return false;
  }
  const Point3d s = (d * ex) * ex + (d * ey) * ey;
  const double len = s.norm();
  // Reached with tol = 0 and a direction exactly along the normal: the first test lets it pass,
  // but its projection has no length to divide by.
  if(len == 0 || std::isnan(len)) {
    cs = Point2d();
    return false;
  }
  const Point3d sh = s / len;
  cs = Point2d(ex * sh, ey * sh);
  return true;
}

bool cosSinRef3(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& direction, Point2d& cs,
                double tol)
{
  // Gram-Schmidt on the two edges from node 0: ex follows edge 0 and ey points to the side of node
  // 2, so the pair is measured in the same axes that triLenToRef lays out.
  const Point3d ex = (p1 - p0) / (p1 - p0).norm();
  const Point3d f = (p2 - p0) / (p2 - p0).norm();
  Point3d ey = f - (f * ex) * ex;
  ey /= ey.norm();
  Point3d n = ex ^ ey;
  n /= n.norm();
  return cosSinInFrame(ex, ey, n, direction / direction.norm(), cs, tol);
}

} // namespace

bool triLenToRef(double L0, double L1, double L2, Point2d& r0, Point2d& r1, Point2d& r2)
{
  // Law of cosines: a is the projection of edge 2 on edge 0. Lengths 6, 5, 5 give a = (36 + 25 -
  // 25) / 12 = 3 and r2 = (3, 4). L0 must be positive and the lengths must obey the triangle
  // inequality, or the root below has a negative argument.
  const double a = (L0 * L0 + L2 * L2 - L1 * L1) / (2 * L0);
  r0 = Point2d(0.0, 0.0);
  r1 = Point2d(L0, 0.0);
  r2 = Point2d(a, std::sqrt(L2 * L2 - a * a));
  return true;
}

Matrix3d rotateTriangleInPlane(const Point3d& q1, const Point3d& q2, Point3d normal)
{
  Matrix3d R = Matrix3d::identity();
  const double nl = normal.norm();
  if(nl < 1e-25) {
    std::cerr << "triangleIntoPlaneRotation Invalid normal" << std::endl;
    return R;
  }
  const Point3d n = normal / nl;
  Point3d m = q1 ^ q2;
  const double ml = m.norm();
  if(ml < 1e-25) {
    std::cerr << "triangleIntoPlaneRotation Bad triangle" << std::endl
              << "p2 is: " << q1 << " p3 is: " << q2 << std::endl;
    return R;
  }
  m /= ml;
  // The axis m x n has the sine of the angle as its length, and m * n is the cosine, so no angle
  // is ever computed.
  const Point3d k = m ^ n;
  const double s = k.norm(), c = m * n;
  // Parallel normals leave no axis to divide by. Aligned ones need no turn; opposite ones take the
  // half-turn about x, which suits a target on the z axis such as the +z passed by the callers
  // here.
  if(s <= 1e-25)
    return c >= 0 ? R : Matrix3d(1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, -1.0);
  makeRotMat(s, c, k / s, R);
  // This check only reports a mismatch; R is returned either way.
  const Point3d rm = R * m;
  if(std::fabs(n * rm - 1) > 1e-10)
    std::cerr << "rotateTriangleInPlane Rotated triangle normal (" << rm << ") does not match plane normal (" << n
              << ")" << std::endl;
  return R;
}

Matrix3d basisGradient(const Point2d& q1, const Point2d& q2)
{
  // Keeping the sign of e makes the gradients right for either node order. For q1 = (2, 0), q2 =
  // (0, 4), e is 8 and the gradients are (-0.5, -0.25), (0.5, 0) and (0, 0.25); they sum to zero,
  // so a constant field has no gradient.
  const double e = doubleArea(q1, q2);
  if(e == 0)
    return Matrix3d();
  return Matrix3d(1.0, (q1[1] - q2[1]) / e, (q2[0] - q1[0]) / e, 0.0, q2[1] / e, -q2[0] / e, 0.0, -q1[1] / e,
                  q1[0] / e);
}

Matrix<3, 2, double> basisGradientInPlane(const Point3d& q1, const Point3d& q2, Matrix3d& R)
{
  R = rotateTriangleInPlane(q1, q2, Point3d(0.0, 0.0, 1.0));
  const Matrix3d M = basisGradient(planePart(R * q1), planePart(R * q2));
  Matrix<3, 2, double> G;
  for(std::size_t i = 0; i < 3; ++i)
    G[i] = Point2d(M(i, 1), M(i, 2));
  return G;
}

// Both vectors need at least three entries in the same node order. The threshold is only read,
// although it is passed by non-const reference.
Point3d triangleGradient(const std::vector<Point3d>& pos, const std::vector<double>& values, double& threshold)
{
  Matrix3d R;
  const Matrix<3, 2, double> G = basisGradientInPlane(pos[1] - pos[0], pos[2] - pos[0], R);
  Point2d g;
  for(std::size_t i = 0; i < 3; ++i)
    g += values[i] * G[i];
  // Written as a negated comparison so that a NaN gradient also ends as the zero vector.
  if(!(g.norm() > threshold))
    return Point3d();
  return liftFromPlane(R, g);
}

bool triPlaneCoordRefCurr(const Point3d& p0, const Point3d& p1, const Point3d& p2, double L0, double L1, double L2,
                          Point2d& c0, Point2d& c1, Point2d& c2, Point2d& r0, Point2d& r1, Point2d& r2,
                          Matrix3d& R, double& area, bool currentOnly)
{
  R = rotateTriangleInPlane(p1 - p0, p2 - p0, Point3d(0.0, 0.0, 1.0));
  c0 = Point2d(0.0, 0.0);
  c1 = planePart(R * (p1 - p0));
  c2 = planePart(R * (p2 - p0));
  // With currentOnly the lengths are not read, and r0, r1, r2 and area keep whatever the caller
  // put there.
  if(currentOnly)
    return true;
  triLenToRef(L0, L1, L2, r0, r1, r2);
  // This is the area of the reference triangle, not of the current one.
  area = 0.5 * std::fabs(doubleArea(r1 - r0, r2 - r0));
  const double current = doubleArea(c1 - c0, c2 - c0), reference = doubleArea(r1 - r0, r2 - r0);
  if((current < 0 && reference > 0) || (current > 0 && reference < 0))
    std::cout << "triPlaneCoordRefCurr::Normal mismatch between deformed and ref triangle, inverted?" << std::endl;
  return true;
}

bool triDeformationGradient(const Point2d& c0, const Point2d& c1, const Point2d& c2, const Point2d& r0,
                            const Point2d& r1, const Point2d& r2, Matrix2d& F, Matrix<3, 6, double>& B,
                            Matrix<2, 6, double>& Bx, Matrix<2, 6, double>& By)
{
  // The gradients are taken on the reference triangle, so F is the sum of c[i] times the gradient
  // of Ni. They sum to zero, which makes F independent of where the current triangle lies.
  // Stretching (2, 0) to (3, 0) with gradient (0.5, 0) gives F(0, 0) = 1.5.
  const Matrix3d M = basisGradient(r1 - r0, r2 - r0);
  const Point2d c[3] = {c0, c1, c2};
  F = Matrix2d();
  B = Matrix<3, 6, double>();
  Bx = Matrix<2, 6, double>();
  By = Matrix<2, 6, double>();
  for(std::size_t i = 0; i < 3; ++i) {
    const double b = M(i, 1), g = M(i, 2);
    for(std::size_t a = 0; a < 2; ++a) {
      F(a, 0) += c[i][a] * b;
      F(a, 1) += c[i][a] * g;
    }
    B(0, 2 * i) = b;
    B(1, 2 * i + 1) = g;
    // The halves give the tensor shear; without them the third row would yield the engineering
    // shear, twice as large.
    B(2, 2 * i) = 0.5 * g;
    B(2, 2 * i + 1) = 0.5 * b;
    Bx(0, 2 * i) = b;
    Bx(1, 2 * i + 1) = b;
    By(0, 2 * i) = g;
    By(1, 2 * i + 1) = g;
  }
  return true;
}

bool triGreenStrain(const Point2d& c0, const Point2d& c1, const Point2d& c2, const Point2d& r0, const Point2d& r1,
                    const Point2d& r2, Matrix2d& F, Matrix3d& S)
{
  Matrix<3, 6, double> B;
  Matrix<2, 6, double> Bx, By;
  triDeformationGradient(c0, c1, c2, r0, r1, r2, F, B, Bx, By);
  // F^T F lives in the reference frame, so its eigenvectors are reference directions.
  S = principalStrains(F.transpose() * F);
  return true;
}

Matrix3d triGreenStrainCurr(const Point3d& p0, const Point3d& p1, const Point3d& p2, const double& L0,
                            const double& L1, const double& L2)
{
  Matrix3d R;
  Matrix2d F;
  // F F^T has the same eigenvalues as F^T F, but its eigenvectors lie in the current plane frame,
  // which is why R^T can carry the directions to 3D.
  currentDeformation(p0, p1, p2, Point3d(L0, L1, L2), R, F);
  return R.transpose() * principalStrains(F * F.transpose());
}

Matrix3d triGrowthStrainCurr(const Point3d& p0, const Point3d& p1, const Point3d& p2, const double& L0,
                             const double& L1, const double& L2, const double& O0, const double& O1,
                             const double& O2)
{
  Point2d c0, c1, c2, r[3];
  Matrix3d R;
  double area = 0;
  triPlaneCoordRefCurr(p0, p1, p2, L0, L1, L2, c0, c1, c2, r[0], r[1], r[2], R, area, false);
  Matrix2d F, Rp;
  Matrix<3, 6, double> B;
  Matrix<2, 6, double> Bx, By;
  triDeformationGradient(c0, c1, c2, r[0], r[1], r[2], F, B, Bx, By);
  // Only the rotation part of F is wanted: a rigid turn keeps the lengths L, so the elastic
  // stretch of the current triangle does not enter the growth strain.
  polarDecomposition(F, Rp);
  // The reference triangle in the current orientation, measured against the pre-growth lengths.
  Point3d q[3];
  // q[0] stays at the origin, matching r[0]. Growing all lengths from 1 to 1.1 then gives both
  // strains as (1.21 - 1) / 2 = 0.105.
  for(std::size_t k = 1; k < 3; ++k)
    q[k] = liftFromPlane(R, Rp * r[k]);
  return triGreenStrainCurr(q[0], q[1], q[2], O0, O1, O2);
}

Point2d triCurrDirToRefCosSin(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& lengths,
                              const Point3d& direction, double tol)
{
  Matrix3d R;
  Matrix2d F;
  currentDeformation(p0, p1, p2, lengths, R, F);
  const Point3d w = R * direction.normalized();
  const double wl = w.norm();
  if(wl < tol)
    return Point2d();
  // The pull-back uses F^T, not F^-1: a round trip keeps the direction only for a rigid F.
  const Point2d q = F.transpose() * (planePart(w) / wl);
  // planePart has dropped the normal component, so a direction along the normal is caught here;
  // the test on wl cannot see it because R keeps lengths.
  const double ql = q.norm();
  if(ql < tol)
    return Point2d();
  return q / ql;
}

Point3d triRefCosSinToCurrDir(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& lengths,
                              const Point2d& cosSin, double tol)
{
  // A stored pair is either of unit length or (0, 0), so anything clearly shorter than 1 counts as
  // no direction.
  if(cosSin.norm() <= 1 - tol)
    return Point3d();
  Matrix3d R;
  Matrix2d F;
  currentDeformation(Point3d(), p1 - p0, p2 - p0, lengths, R, F);
  // Stretch changes the angle, so the result must be normalized again: F = diag(1.5, 1) takes
  // (0.7071, 0.7071) to (1.0607, 0.7071), which becomes about (0.832, 0.555).
  const Point2d q = F * cosSin;
  const double ql = q.norm();
  if(ql <= tol)
    return Point3d();
  return liftFromPlane(R, q / ql);
}

bool getCosSinRef3Positions(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& direction,
                            Point2d& cs, double tol)
{
  return cosSinRef3(p0, p1, p2, direction, cs, tol);
}

bool getCosSinRef3PositionsV2(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& direction,
                              Point2d& cs, double tol)
{
  // cs is left alone here, so the caller must set it beforehand if it reads it after a true
  // result.
  if(direction.norm() < tol)
    return true;
  return cosSinRef3(p0, p1, p2, direction, cs, tol);
}

Matrix3d computeEdgePressureForce(const Point3d& p0, const Point3d& p1, const Point3d& p2, double pressure)
{
  const Matrix3d R = rotateTriangleInPlane(p1 - p0, p2 - p0, Point3d(0.0, 0.0, 1.0));
  const Point2d c[3] = {Point2d(0.0, 0.0), planePart(R * (p1 - p0)), planePart(R * (p2 - p0))};
  const Point2d centroid = (c[0] + c[1] + c[2]) * 0.3333333333333333;
  Point2d edgeForce[3];
  for(std::size_t e = 0; e < 3; ++e) {
    const Point2d& a = c[e];
    const Point2d& b = c[(e + 1) % 3];
    const Point2d v = b - a;
    // m is as long as the edge, so pressure times m is already the force on the whole edge, and
    // the pressure acts as force per unit length.
    const Point2d m(v[1], -v[0]); // the edge vector turned by -90 degrees
    const Point2d out = (a + b) * 0.5 - centroid;
    // The sign of this cosine tells whether m points away from the centroid, so either node order
    // gives outward forces.
    const double kappa = (m * out) / (m.norm() * out.norm());
    if(std::fabs(kappa) <= 1e-15)
      throw QString("computeEdgePressureForce:: the triangle is too deformed to have the edge pressure computed, "
                    "sides are almost parallel to the line connecting to centroid");
    // Half the edge force goes to each end node. For (0, 0), (2, 0), (0, 2) and pressure 3, edge 0
    // has m = (0, -2) and each end gets (0, -3), in total 3 times the length 2.
    edgeForce[e] = (pressure * 0.5) * (kappa > 0 ? 1.0 : -1.0) * m;
  }
  Matrix3d forces;
  // Node k is the start of edge k and the end of edge (k + 2) % 3.
  for(std::size_t k = 0; k < 3; ++k)
    forces[k] = liftFromPlane(R, edgeForce[k] + edgeForce[(k + 2) % 3]);
  return forces;
}

} // namespace vlt::fem
