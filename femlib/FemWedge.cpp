// Six-node wedge kernels: shape functions and integration rule, local frames, Green strain,
// tangent contributions, element drivers and principal stresses and strains.

#include "FemWedge.h"

#include "Fem.h"
#include "FemSmallMatrix.h"

#include "base/Units.h"

#include <QString>

#include <cmath>
#include <iostream>

namespace vlt::fem {

// 2/3, 1/6 and 1/sqrt(3) as stored: the 1/6 two units in the last place above the nearest double,
// the 1/sqrt(3) one unit below.
const Point3d GaussPointsWedge[6] = {
  Point3d(0.6666666666666666, 0.1666666666666667, -0.5773502691896257),
  Point3d(0.1666666666666667, 0.6666666666666666, -0.5773502691896257),
  Point3d(0.1666666666666667, 0.1666666666666667, -0.5773502691896257),
  Point3d(0.6666666666666666, 0.1666666666666667, 0.5773502691896257),
  Point3d(0.1666666666666667, 0.6666666666666666, 0.5773502691896257),
  Point3d(0.1666666666666667, 0.1666666666666667, 0.5773502691896257),
};
// The weights sum to 1, the volume of the natural wedge (triangle area 1/2 times height 2). The
// sum of detJ * weight is therefore the reference volume: a right prism with base area 0.5 and
// height 3 has |detJ| = 1.5 at each point and sums to 1.5.
const double GaussWeightsWedge[6] = {0.1666666666666667, 0.1666666666666667, 0.1666666666666667,
                                     0.1666666666666667, 0.1666666666666667, 0.1666666666666667};

namespace {

using Matrix3x18 = Matrix<3, 18, double>;
using Matrix6x18 = Matrix<6, 18, double>;
using Vector18 = Vector<18, double>;

// Half-turns stand in for makeRotMat when a vector is opposite to its target and the cross product
// gives no axis. Both have determinant +1, so handedness is kept.
const Matrix3d HalfTurnX(1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, -1.0);
const Matrix3d HalfTurnZ(-1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 1.0);

// Turns the vectors in place through their pointers; K is deduced from the array, so the five-node
// and seven-vector callers share it.
template <std::size_t K>
void rotateAll(const Matrix3d& R, Point3d* const (&v)[K])
{
  for(Point3d* p : v)
    *p = R * *p;
}

// Rotation taking the unit normal n onto +z: about n x z, or the half-turn about x when n lies on
// -z already.
Matrix3d normalOntoZ(const Point3d& n)
{
  // k is n x z written out; its length is the sine and n[2] the cosine of the angle.
  const Point3d k(n[1], -n[0], 0.0);
  const double s = k.norm();
  if(s <= 1e-25)
    return n[2] > 0 ? Matrix3d::identity() : HalfTurnX;
  Matrix3d R;
  makeRotMat(s, n[2], k / s, R);
  return R;
}

// A wedge ready for integration: current positions relative to node 0 and the working copies of
// the reference positions, turned into the material frame when asked.
struct WedgeConfig
{
  // Entry a belongs to node a + 1 in both arrays, since node 0 is the origin. The constructor
  // subtracts x0 from the current positions but takes X1 to X5 as they are, so these must already
  // be relative to reference node 0.
  Point3d c[5];
  Point3d X[5];

  WedgeConfig(const Point3d& x0, const Point3d& x1, const Point3d& x2, const Point3d& x3, const Point3d& x4,
              const Point3d& x5, const Point3d& X1, const Point3d& X2, const Point3d& X3, const Point3d& X4,
              const Point3d& X5)
    : c{x1 - x0, x2 - x0, x3 - x0, x4 - x0, x5 - x0}, X{X1, X2, X3, X4, X5}
  {
  }

  // Mid-surface in the xy plane, then the fibre direction of the pair onto +y. Only the reference
  // copies turn: F = dx/dX' then maps the material frame onto the global one.
  void alignToFibres(const Point2d& anisotropy)
  {
    // Nodes 0 and 5, 1 and 4, 2 and 3 face each other through the thickness. X[4] is node 5, so m
    // is the midpoint of the first pair, and A and B run from it to the midpoints of pairs 2-3 and
    // 1-4.
    const Point3d m = X[4] * 0.5;
    Point3d A = (X[1] + X[2]) * 0.5 - m;
    Point3d B = (X[0] + X[3]) * 0.5 - m;
    Matrix3d R0, R1;
    // This must come first: the next call turns about z by an angle measured from +x, which is
    // right only once the mid-surface lies in xy with A on +x.
    projectBaseinXYplaneAndAlignWedgeMid(A, B, X[0], X[1], X[2], X[3], X[4], R0);
    rotateAnisoTransWedgeMid(X[0], X[1], X[2], X[3], X[4], A, B, R1, anisotropy);
  }

  // The entries of node 0 stay zero because it is the origin in both configurations, so rigid
  // translation drops out. After alignToFibres the difference also holds the turn between the two
  // frames, which is why a finite strain measure is needed.
  Vector18 displacement() const
  {
    Vector18 d;
    for(std::size_t a = 0; a < 5; ++a)
      for(std::size_t k = 0; k < 3; ++k)
        d[3 * (a + 1) + k] = c[a][k] - X[a][k];
    return d;
  }

  // Same layout as displacement, but with positions, so that multiplying by the shape derivatives
  // gives F itself rather than the displacement gradient.
  Vector18 currentRelative() const
  {
    Vector18 xr;
    for(std::size_t a = 0; a < 5; ++a)
      for(std::size_t k = 0; k < 3; ++k)
        xr[3 * (a + 1) + k] = c[a][k];
    return xr;
  }
};

// Shape coefficients of one point.
struct PointCoeff
{
  Matrix6x18 B0;
  Matrix3x18 G1, G2, G3, N;
  double detJ = 0;

  PointCoeff(const WedgeConfig& w, const Point3d& point)
  {
    // The derivatives are taken with respect to w.X, so any alignment must be done before a point
    // is built.
    getWedgeFEMcoeff(w.X[0], w.X[1], w.X[2], w.X[3], w.X[4], B0, G1, G2, G3, N, point, detJ);
  }
};

// Stiffness of the transversely isotropic material for a wedge: fibres along y when the element
// has a direction, along z (the mid-surface normal) otherwise.
Matrix<6, 6, double> wedgeStiffness(const TransIsoMaterial& material, const Point2d& anisotropy)
{
  // The y case matches rotateAnisoTransWedgeMid, which turns a unit pair onto +y. The material
  // axis and that rotation have to change together.
  const double n = std::sqrt(anisotropy[0] * anisotropy[0] + anisotropy[1] * anisotropy[1]);
  return material.stiffnessMatrix3D(n <= 1e-6 ? QStringLiteral("z") : QStringLiteral("y"));
}

// The working configuration of a transversely isotropic wedge; the frame only matters when the
// moduli differ.
WedgeConfig transIsoConfig(const WedgeConfig& base, const TransIsoMaterial& material, const Point2d& anisotropy)
{
  // Alignment rewrites the reference positions, so it works on a copy and leaves base as it was.
  WedgeConfig w = base;
  if(material.youngE1E3 != material.youngE2)
    w.alignToFibres(anisotropy);
  return w;
}

// Integrates forces and tangent over the six points. `stressAt(E, S, D)` gives the stress and
// the material matrix of a strain, `addPointTangent` is the matching tangent kernel.
template <typename StressAt, typename AddPointTangent>
void integrateWedge(const WedgeConfig& w, StressAt stressAt, AddPointTangent addPointTangent,
                    Matrix<6, 3, double>& forces, Matrix<18, 18, double>& tangent, bool computeTangent)
{
  // The outputs are overwritten, not added to what the caller had. They must be cleared because
  // the kernels below accumulate over the points.
  forces = Matrix<6, 3, double>();
  tangent = Matrix<18, 18, double>();
  // Nodal displacements do not depend on the integration point, so they are formed once, outside
  // the loop.
  const Vector18 d = w.displacement();
  for(std::size_t g = 0; g < 6; ++g) {
    const PointCoeff p(w, GaussPointsWedge[g]);
    const double weight = GaussWeightsWedge[g];
    Vector<6, double> E, S;
    Matrix6x18 dE;
    calcGreenStrainWedge(E, dE, d, p.B0, p.G1, p.G2, p.G3);
    Matrix<6, 6, double> D;
    // The callback must fill both S and D: the forces use S, the tangent uses both.
    stressAt(E, S, D);
    fillForceNodMtx(detail::stressForces(dE, S, p.detJ * weight), forces);
    // Without computeTangent the tangent comes back as all zeros.
    if(computeTangent)
      addPointTangent(dE, D, p.G1, p.G2, p.G3, S, p.detJ, weight, tangent);
  }
}

// Principal strain and Cauchy stress at one natural point. `stressOf(E)` gives the stress.
template <typename StressOf>
void wedgePrincipal(const WedgeConfig& w, StressOf stressOf, Matrix3d& stress, Matrix3d& strain,
                    const Point3d& point)
{
  const PointCoeff p(w, point);
  const Vector18 xr = w.currentRelative();
  const Matrix3x18* const G[3] = {&p.G1, &p.G2, &p.G3};
  Matrix3d F;
  // G[j] holds derivatives along axis j, and its row i picks component i of every node, so each
  // entry is dx_i / dX_j.
  for(std::size_t i = 0; i < 3; ++i)
    for(std::size_t j = 0; j < 3; ++j)
      F(i, j) = (*G[j])[i] * xr;
  Matrix3d R;
  polarDecomp3D(F, R);
  Vector<6, double> E;
  Matrix6x18 dE;
  calcGreenStrainWedge(E, dE, w.displacement(), p.B0, p.G1, p.G2, p.G3);
  // The Green strain is expressed in the reference frame, hence the rotation R of F passed with
  // it. The Cauchy stress already refers to the current axes and needs none. After alignToFibres,
  // R also contains the turn from the material frame to the global one.
  strain = detail::principalRecord(detail::voigtToTensor(E), R);
  stress = detail::principalRecord(detail::cauchyStress(F, stressOf(E)));
}

} // namespace

void getWedgeFEMcoeff(Point3d X1, Point3d X2, Point3d X3, Point3d X4, Point3d X5, Matrix<6, 18, double>& B0,
                      Matrix<3, 18, double>& G1, Matrix<3, 18, double>& G2, Matrix<3, 18, double>& G3,
                      Matrix<3, 18, double>& N, Point3d point, double& detJ)
{
  // Ez fades out the face of nodes 0, 1, 2 towards zeta = 1, and Dz that of nodes 3, 4, 5 towards
  // zeta = -1. Since xi + eta + Fz = 1 and Ez + Dz = 2, the shape functions sum to 1; at (1/3,
  // 1/3, 0) each is 1/6.
  const double xi = point[0], eta = point[1], zeta = point[2];
  const double Dz = 1 + zeta, Ez = 1 - zeta, Fz = 1 - xi - eta;
  const double shape[6] = {Ez * eta * 0.5, Ez * xi * 0.5, Ez * Fz * 0.5, Dz * Fz * 0.5, Dz * xi * 0.5, Dz * eta * 0.5};
  // Natural derivatives, rows over (xi, eta, zeta), columns over the nodes.
  const double dNat[3][6] = {{0.0, Ez * 0.5, -Ez * 0.5, -Dz * 0.5, Dz * 0.5, 0.0},
                             {Ez * 0.5, 0.0, -Ez * 0.5, -Dz * 0.5, 0.0, Dz * 0.5},
                             {-eta * 0.5, -xi * 0.5, -Fz * 0.5, Fz * 0.5, xi * 0.5, eta * 0.5}};
  const Point3d X[6] = {Point3d(), X1, X2, X3, X4, X5};
  Matrix3d J;
  // J(j, k) is dX_k / dnat_j. The node loop starts at 1 because node 0 is the origin and adds
  // nothing.
  for(std::size_t j = 0; j < 3; ++j)
    for(std::size_t k = 0; k < 3; ++k)
      for(std::size_t i = 1; i < 6; ++i)
        J(j, k) += dNat[j][i] * X[i][k];
  // detJ is returned with its sign, which depends on the node order. A zero value gives a zero
  // inverse, and so zero gradients, instead of a division by zero.
  detJ = det(J);
  const Matrix3d Jinv = detJ != 0 ? detail::cofactors(J).transpose() / detJ : Matrix3d();

  // Chain rule: Jinv(a, j) is dnat_j / dX_a, so the inner sum runs over the natural coordinates.
  Point3d grad[6];
  for(std::size_t i = 0; i < 6; ++i)
    for(std::size_t a = 0; a < 3; ++a)
      for(std::size_t j = 0; j < 3; ++j)
        grad[i][a] += Jinv(a, j) * dNat[j][i];
  detail::fillShapeDerivatives(grad, B0, G1, G2, G3);
  // N interpolates a nodal vector: component r of node i sits in column 3 * i + r, the same order
  // as the displacement vector.
  N = Matrix<3, 18, double>();
  for(std::size_t i = 0; i < 6; ++i)
    for(std::size_t r = 0; r < 3; ++r)
      N(r, 3 * i + r) = shape[i];
}

// The result is relative to node 0, whose zero position is skipped in the sum. The natural point
// (1, 0, 1) makes only the shape function of node 4 equal to 1, so out is X4.
void isoparm2Cartesian(const Point3d& point, Point3d& out, Point3d X1, Point3d X2, Point3d X3, Point3d X4,
                       Point3d X5)
{
  Matrix6x18 B0;
  Matrix3x18 G1, G2, G3, N;
  double detJ = 0;
  getWedgeFEMcoeff(X1, X2, X3, X4, X5, B0, G1, G2, G3, N, point, detJ);
  const Point3d X[5] = {X1, X2, X3, X4, X5};
  out = Point3d();
  for(std::size_t i = 1; i < 6; ++i)
    out += N(0, 3 * i) * X[i - 1];
}

void projectBaseinXYplaneAndAlignWedge(Point3d& P1, Point3d& P2, Point3d& P3, Point3d& P4, Point3d& P5)
{
  Point3d* const all[5] = {&P1, &P2, &P3, &P4, &P5};
  // With node 0 at the origin this is the edge from node 1 to node 0 crossed with the edge from
  // node 1 to node 2, so the three must not be collinear.
  Point3d n = (-P1) ^ (P2 - P1);
  n /= n.norm();
  rotateAll(normalOntoZ(n), all);

  // Node 1 onto -x, about z.
  const Point3d a = P1 / P1.norm();
  // k is a x (-x) written out. As node 1 already lies in the xy plane, the axis is along z and the
  // base stays in that plane.
  const Point3d k(0.0, -a[2], a[1]);
  const double s = k.norm();
  Matrix3d R2 = Matrix3d::identity();
  // Node 1 is on the x axis here: on -x nothing is left to do, on +x the half-turn about z moves
  // it across without tilting the base.
  if(s <= 1e-25) {
    if(P1[0] > 0)
      R2 = HalfTurnZ;
  } else
    makeRotMat(s, -a[0], k / s, R2);
  rotateAll(R2, all);
}

void projectBaseinXYplaneAndAlignWedgeMid(Point3d& A, Point3d& B, Point3d& P1, Point3d& P2, Point3d& P3,
                                          Point3d& P4, Point3d& P5, Matrix3d& R)
{
  // A and B turn along with the nodes; the second step reads the turned A, and the caller goes on
  // using both.
  Point3d* const all[7] = {&P1, &P2, &P3, &P4, &P5, &A, &B};
  Point3d n = A ^ B;
  n /= n.norm();
  rotateAll(normalOntoZ(n), all);

  // A onto +x, about z.
  const Point3d a = A / A.norm();
  // k is a x (+x) written out, the counterpart of projectBaseinXYplaneAndAlignWedge with the
  // opposite target, hence the opposite signs here and in the half-turn test.
  const Point3d k(0.0, a[2], -a[1]);
  const double s = k.norm();
  Matrix3d R2 = Matrix3d::identity();
  if(s <= 1e-25) {
    if(A[0] < 0)
      R2 = HalfTurnZ;
  } else
    makeRotMat(s, a[0], k / s, R2);
  rotateAll(R2, all);
  R = R2;
}

void rotateAnisoTransWedgeMid(Point3d& v1, Point3d& v2, Point3d& v3, Point3d& v4, Point3d& v5, Point3d& v6,
                              Point3d& v7, Matrix3d& R, const Point2d& cosSin)
{
  const double c = cosSin[0], s = cosSin[1];
  const double L = std::sqrt(c * c + s * s);
  // The matrix below is a rotation only for a unit pair. A pair shorter than 1e-6 means no
  // in-plane direction and quietly leaves all vectors as they are; lengths in between also change
  // nothing but print a message.
  if(L <= 0.999999) {
    R = Matrix3d::identity();
    if(L >= 1e-6)
      std::cerr << "the norm of cos Sin for anisotropy is less than 1-tol and more than 0.0 (so they are not "
                   "orthogonal to the wedge), this should not happen"
                << std::endl;
    return;
  }
  // Takes (c, s) to (s * c - c * s, c * c + s * s) = (0, 1). The pair (1, 0), a fibre along x,
  // gives a quarter turn onto +y.
  R = Matrix3d(s, -c, 0.0, c, s, 0.0, 0.0, 0.0, 1.0);
  Point3d* const all[7] = {&v1, &v2, &v3, &v4, &v5, &v6, &v7};
  rotateAll(R, all);
}

// Both vectors need six entries in wedge node order. The gradient varies inside a wedge, so it is
// evaluated at the natural centre.
Point3d wedgeGradient(const std::vector<Point3d>& positions, const std::vector<double>& values, double tol)
{
  Point3d X[5];
  for(std::size_t i = 1; i < 6; ++i)
    X[i - 1] = positions[i] - positions[0];
  Matrix6x18 B0;
  Matrix3x18 G1, G2, G3, N;
  double detJ = 0;
  getWedgeFEMcoeff(X[0], X[1], X[2], X[3], X[4], B0, G1, G2, G3, N,
                   Point3d(0.3333333333333333, 0.3333333333333333, 0.0), detJ);
  Point3d g;
  // Columns 3 * i of row 0 hold the plain derivatives of shape function i along x, y and z.
  for(std::size_t i = 0; i < 6; ++i)
    g += values[i] * Point3d(G1(0, 3 * i), G2(0, 3 * i), G3(0, 3 * i));
  // A NaN length fails this comparison too and gives the zero vector.
  return tol < g.norm() ? g : Point3d();
}

void rotateVectorTofinalDirection(const Point3d& dir, Matrix3d& R, Point3d target)
{
  const double len = dir.norm();
  // R is not written on this path, so the caller should pass one that already holds a usable
  // value.
  if(len <= 1e-25) {
    std::cerr << "the direction in rotateVectorTofinalDirection is not properly assigned or not normalized"
              << std::endl;
    return;
  }
  const Point3d d = dir / len, t = target / target.norm();
  const Point3d k = d ^ t;
  const double s = k.norm();
  if(s <= 1e-25)
    R = Matrix3d::identity();
  else
    makeRotMat(s, d * t, k / s, R);
}

void calcGreenStrainWedge(Vector<6, double>& E, Matrix<6, 18, double>& dE, const Vector<18, double>& u,
                          const Matrix<6, 18, double>& B0, const Matrix<3, 18, double>& G1,
                          const Matrix<3, 18, double>& G2, const Matrix<3, 18, double>& G3)
{
  const Matrix3x18* const G[3] = {&G1, &G2, &G3};
  detail::greenStrain(E, dE, u, B0, G);
}

void fillForceNodMtx(const Vector<18, double>& f, Matrix<6, 3, double>& forces)
{
  // Adds to the matrix instead of assigning, which lets integrateWedge sum its six points; a
  // caller wanting a single contribution has to clear it first.
  for(std::size_t i = 0; i < 6; ++i)
    for(std::size_t c = 0; c < 3; ++c)
      forces(i, c) += f[3 * i + c];
}

// Has the same parameter list as computeJacobianNonLinMaterial so that integrateWedge can take
// either one; the two differ only in the flag handed to detail::addTangent.
void computeJacobian(const Matrix<6, 18, double>& B, const Matrix<6, 6, double>& D, const Matrix<3, 18, double>& G1,
                     const Matrix<3, 18, double>& G2, const Matrix<3, 18, double>& G3, const Vector<6, double>& S,
                     double detJ, double w, Matrix<18, 18, double>& K)
{
  detail::addTangent(B, D, G1, G2, G3, S, detJ * w, true, K);
}

void computeJacobianNonLinMaterial(const Matrix<6, 18, double>& B, const Matrix<6, 6, double>& D,
                                   const Matrix<3, 18, double>& G1, const Matrix<3, 18, double>& G2,
                                   const Matrix<3, 18, double>& G3, const Vector<6, double>& S, double detJ,
                                   double w, Matrix<18, 18, double>& K)
{
  detail::addTangent(B, D, G1, G2, G3, S, detJ * w, false, K);
}

void calcWedgeDerivsAndJacobTransIso(const Point3d& x0, const Point3d& x1, const Point3d& x2, const Point3d& x3,
                                     const Point3d& x4, const Point3d& x5, const Point3d& X1, const Point3d& X2,
                                     const Point3d& X3, const Point3d& X4, const Point3d& X5,
                                     const TransIsoMaterial& material, const Point2d& anisotropy,
                                     Matrix<6, 3, double>& forces, Matrix<18, 18, double>& tangent,
                                     bool computeTangent)
{
  // D is constant over the element, so it is built once. Its axis choice and the alignment of w
  // must come from the same anisotropy pair, or stiffness and strain would refer to different
  // axes.
  const Matrix<6, 6, double> D = wedgeStiffness(material, anisotropy);
  const WedgeConfig w =
    transIsoConfig(WedgeConfig(x0, x1, x2, x3, x4, x5, X1, X2, X3, X4, X5), material, anisotropy);
  // Linear law between Green strain and second Piola-Kirchhoff stress. The captured D outlives the
  // lambda's use, as integrateWedge finishes before this function returns.
  auto stressAt = [&D](const Vector<6, double>& E, Vector<6, double>& S, Matrix<6, 6, double>& Dm) {
    S = D * E;
    Dm = D;
  };
  integrateWedge(w, stressAt, computeJacobian, forces, tangent, computeTangent);
}

void calcWedgeDerivsAndJacobNeoHookean(const Point3d& x0, const Point3d& x1, const Point3d& x2, const Point3d& x3,
                                       const Point3d& x4, const Point3d& x5, const Point3d& X1, const Point3d& X2,
                                       const Point3d& X3, const Point3d& X4, const Point3d& X5,
                                       const NeoHookeanMaterial& material, Matrix<6, 3, double>& forces,
                                       Matrix<18, 18, double>& tangent, bool computeTangent)
{
  // No alignment here: the material takes no direction, so the reference positions are used as
  // given.
  const WedgeConfig w(x0, x1, x2, x3, x4, x5, X1, X2, X3, X4, X5);
  // Stress and material matrix both depend on the strain, so they are evaluated anew at each
  // integration point, unlike the constant D of the transversely isotropic driver.
  auto stressAt = [&material](const Vector<6, double>& E, Vector<6, double>& S, Matrix<6, 6, double>& Dn) {
    getSecondPKStressTensAndStiffMatrixNeoHookean(material, E, S, Dn);
  };
  integrateWedge(w, stressAt, computeJacobianNonLinMaterial, forces, tangent, computeTangent);
}

void calcCauchyStressWedgeTransIso(const Point3d& x0, const Point3d& x1, const Point3d& x2, const Point3d& x3,
                                   const Point3d& x4, const Point3d& x5, const Point3d& X1, const Point3d& X2,
                                   const Point3d& X3, const Point3d& X4, const Point3d& X5,
                                   const TransIsoMaterial& material, const Point2d& anisotropy, Matrix3d& stress,
                                   Matrix3d& strain, const Point3d& point)
{
  // Stiffness and configuration are set up exactly as in calcWedgeDerivsAndJacobTransIso, so the
  // reported stress belongs to the same material frame as the forces. The point is given in
  // natural coordinates (xi, eta, zeta), not as a position.
  const Matrix<6, 6, double> D = wedgeStiffness(material, anisotropy);
  const WedgeConfig w =
    transIsoConfig(WedgeConfig(x0, x1, x2, x3, x4, x5, X1, X2, X3, X4, X5), material, anisotropy);
  wedgePrincipal(w, [&D](const Vector<6, double>& E) { return D * E; }, stress, strain, point);
}

void calcCauchyStressWedgeNeoHookean(const Point3d& x0, const Point3d& x1, const Point3d& x2, const Point3d& x3,
                                     const Point3d& x4, const Point3d& x5, const Point3d& X1, const Point3d& X2,
                                     const Point3d& X3, const Point3d& X4, const Point3d& X5,
                                     const NeoHookeanMaterial& material, Matrix3d& stress, Matrix3d& strain,
                                     const Point3d& point)
{
  const WedgeConfig w(x0, x1, x2, x3, x4, x5, X1, X2, X3, X4, X5);
  // The material routine gives stress and matrix together; only the stress is kept, because no
  // tangent is assembled here.
  auto stressOf = [&material](const Vector<6, double>& E) {
    Vector<6, double> S;
    Matrix<6, 6, double> Dn;
    getSecondPKStressTensAndStiffMatrixNeoHookean(material, E, S, Dn);
    return S;
  };
  wedgePrincipal(w, stressOf, stress, strain, point);
}

} // namespace vlt::fem
