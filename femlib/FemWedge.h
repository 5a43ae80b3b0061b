#pragma once

// Kernels of the six-node linear wedge in total Lagrangian form.
//
// Reference element: natural coordinates (xi, eta, zeta), the triangle xi, eta >= 0, xi + eta <= 1
// and zeta from -1 (bottom) to +1 (top). Nodes 0, 1, 2 at (0, 1, -1), (1, 0, -1), (0, 0, -1) form the
// bottom face; nodes 3, 4, 5 lie above nodes 2, 1, 0, so the through-thickness pairs are (0, 5),
// (1, 4), (2, 3). The mid-surface triangle joins the midpoints of the pairs (0, 5), (2, 3), (1, 4).
//
// Degrees of freedom are node-major (3 * node + component). Strains and stresses are Voigt
// 6-vectors (11, 22, 33, 12, 13, 23) over the reference axes with tensor shear components.
// Reference positions X1 ... X5 are given relative to node 0, which sits at the origin.
// Kernels return internal (restoring) forces and the tangent, the derivative of the negated forces.

#include "FemMaterial.h"

#include "geom/Geometry.h"

#include <vector>

namespace vlt::fem {

// The six-point integration rule in natural coordinates, constant after load. The weights (all
// the stored 1/6) sum to the reference volume 1.
extern const Point3d GaussPointsWedge[6];
extern const double GaussWeightsWedge[6];

// Coefficient matrices at one natural point: Ga(r, 3i + r) = dNi/dXa (a = 1, 2, 3), N(r, 3i + r) = Ni,
// B0 the linear strain-displacement matrix, and the signed determinant of the isoparametric
// Jacobian. A zero determinant leaves the derivative matrices zero.
void getWedgeFEMcoeff(Point3d X1, Point3d X2, Point3d X3, Point3d X4, Point3d X5, Matrix<6, 18, double>& B0,
                      Matrix<3, 18, double>& G1, Matrix<3, 18, double>& G2, Matrix<3, 18, double>& G3,
                      Matrix<3, 18, double>& N, Point3d point, double& detJ);

// Cartesian position sum Ni(point) Xi of a natural point.
void isoparm2Cartesian(const Point3d& point, Point3d& out, Point3d X1, Point3d X2, Point3d X3, Point3d X4,
                       Point3d X5);

// Rotates P1 ... P5 (relative to node 0) into the base frame: bottom face in the xy plane with its
// normal (P0 - P1) x (P2 - P1) on +z and node 1 on the -x axis.
void projectBaseinXYplaneAndAlignWedge(Point3d& P1, Point3d& P2, Point3d& P3, Point3d& P4, Point3d& P5);

// Rotates A, B (the mid-surface edges from its first point) and P1 ... P5 into the mid-surface
// frame: normal A x B on +z, A along +x. R receives the second rotation (about z) only.
void projectBaseinXYplaneAndAlignWedgeMid(Point3d& A, Point3d& B, Point3d& P1, Point3d& P2, Point3d& P3,
                                          Point3d& P4, Point3d& P5, Matrix3d& R);

// Rotates the seven vectors about z so that the direction (c, s, 0) of the pair becomes +y. A pair
// not longer than 0.999999 leaves them as they are (R = identity), with a warning above 1e-6.
void rotateAnisoTransWedgeMid(Point3d& v1, Point3d& v2, Point3d& v3, Point3d& v4, Point3d& v5, Point3d& v6,
                              Point3d& v7, Matrix3d& R, const Point2d& cosSin);

// Gradient of the linear interpolation of six nodal values at the mid-surface centroid; zero
// unless its length exceeds tol.
Point3d wedgeGradient(const std::vector<Point3d>& positions, const std::vector<double>& values, double tol);

// Rotation taking dir onto target (the identity for parallel or opposite directions). A zero dir
// prints a message and leaves R as it was.
void rotateVectorTofinalDirection(const Point3d& dir, Matrix3d& R, Point3d target);

// Green-Lagrange strain at one point from the nodal displacements u and that point's coefficient
// matrices, and its exact derivative dE / du.
void calcGreenStrainWedge(Vector<6, double>& E, Matrix<6, 18, double>& dE, const Vector<18, double>& u,
                          const Matrix<6, 18, double>& B0, const Matrix<3, 18, double>& G1,
                          const Matrix<3, 18, double>& G2, const Matrix<3, 18, double>& G3);

// Adds an 18-vector node by node: forces(i, c) += f[3i + c].
void fillForceNodMtx(const Vector<18, double>& f, Matrix<6, 3, double>& forces);

// Adds detJ * w * (B^T W D B + initial-stress term) to K, W = diag(1, 1, 1, 2, 2, 2): the tangent of
// one point for the stress S = D E of the transversely isotropic material.
void computeJacobian(const Matrix<6, 18, double>& B, const Matrix<6, 6, double>& D, const Matrix<3, 18, double>& G1,
                     const Matrix<3, 18, double>& G2, const Matrix<3, 18, double>& G3, const Vector<6, double>& S,
                     double detJ, double w, Matrix<18, 18, double>& K);
// The same with B^T D B, for a material tangent D whose shear rows and columns are already doubled.
void computeJacobianNonLinMaterial(const Matrix<6, 18, double>& B, const Matrix<6, 6, double>& D,
                                   const Matrix<3, 18, double>& G1, const Matrix<3, 18, double>& G2,
                                   const Matrix<3, 18, double>& G3, const Vector<6, double>& S, double detJ,
                                   double w, Matrix<18, 18, double>& K);

// Nodal forces (row a: node a) and, when asked, the 18 x 18 tangent of a wedge with current
// positions x0 ... x5. The anisotropy pair is the (cos, sin) of the fibre direction in the
// reference mid-surface frame, (0, 0) for none. Both outputs are overwritten.
void calcWedgeDerivsAndJacobTransIso(const Point3d& x0, const Point3d& x1, const Point3d& x2, const Point3d& x3,
                                     const Point3d& x4, const Point3d& x5, const Point3d& X1, const Point3d& X2,
                                     const Point3d& X3, const Point3d& X4, const Point3d& X5,
                                     const TransIsoMaterial& material, const Point2d& anisotropy,
                                     Matrix<6, 3, double>& forces, Matrix<18, 18, double>& tangent,
                                     bool computeTangent);
// The same for the neo-Hookean material (throws its QString for an inverted strain).
void calcWedgeDerivsAndJacobNeoHookean(const Point3d& x0, const Point3d& x1, const Point3d& x2, const Point3d& x3,
                                       const Point3d& x4, const Point3d& x5, const Point3d& X1, const Point3d& X2,
                                       const Point3d& X3, const Point3d& X4, const Point3d& X5,
                                       const NeoHookeanMaterial& material, Matrix<6, 3, double>& forces,
                                       Matrix<18, 18, double>& tangent, bool computeTangent);

// Principal-value records (rows: largest and middle direction, then the values, largest first) of
// the Cauchy stress and of the Green strain at one natural point. Strain directions are carried
// into the current configuration by the rotation factor of F. Throws the QString of polarDecomp3D
// for a singular F.
void calcCauchyStressWedgeTransIso(const Point3d& x0, const Point3d& x1, const Point3d& x2, const Point3d& x3,
                                   const Point3d& x4, const Point3d& x5, const Point3d& X1, const Point3d& X2,
                                   const Point3d& X3, const Point3d& X4, const Point3d& X5,
                                   const TransIsoMaterial& material, const Point2d& anisotropy, Matrix3d& stress,
                                   Matrix3d& strain, const Point3d& point);
void calcCauchyStressWedgeNeoHookean(const Point3d& x0, const Point3d& x1, const Point3d& x2, const Point3d& x3,
                                     const Point3d& x4, const Point3d& x5, const Point3d& X1, const Point3d& X2,
                                     const Point3d& X3, const Point3d& X4, const Point3d& X5,
                                     const NeoHookeanMaterial& material, Matrix3d& stress, Matrix3d& strain,
                                     const Point3d& point);

} // namespace vlt::fem
