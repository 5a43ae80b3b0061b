#pragma once

// Kernels of the four-node linear tetrahedron in total Lagrangian form, with the transversely
// isotropic material.
//
// A tetra keeps its reference shape as six edge lengths, in the order 0-1, 1-2, 0-2, 0-3, 1-3, 2-3.
// They fix the reference frame: node 0 at the origin, node 1 on +x, node 2 in the xy plane on the
// -y side and node 3 on the +z side (or the other side, following the current shape). Directions
// are kept as the angle form (cos phi, sin phi, cos theta, sin theta) in that frame, theta from +z
// and phi the azimuth from +x towards +y; all zeros means no direction.
//
// Degrees of freedom are node-major (3 * node + component); strains and stresses Voigt 6-vectors
// (xx, yy, zz, xy, xz, yz) with tensor shear components. Kernels return internal (restoring)
// forces and the tangent, the derivative of the negated forces.

#include "geom/Geometry.h"

#include <vector>

namespace vlt::fem {

// The reference frame of six edge lengths, oriented like the current positions q0 ... q3 (a warning
// when it has to be mirrored), and the reference volume.
void projectBaseinXYplane(double l0, double l1, double l2, double l3, double l4, double l5, Point3d& P0,
                          Point3d& P1, Point3d& P2, Point3d& P3, double& volume, const Point3d& q0,
                          const Point3d& q1, const Point3d& q2, const Point3d& q3);

// Coefficient matrices of the linear tetra X0 ... X3: Ga(r, 3i + r) = dNi/dXa and the linear
// strain-displacement matrix B. A zero determinant skips the division (the entries are then
// cofactors, not gradients).
void getFEMcoeff(Point3d X0, Point3d X1, Point3d X2, Point3d X3, Matrix<6, 12, double>& B,
                 Matrix<3, 12, double>& G1, Matrix<3, 12, double>& G2, Matrix<3, 12, double>& G3);

// Rotate P1 ... P3 (P0 is the origin) by the rotation R that takes u = (c b, a b, d) onto +y (resp.
// +z); callers pass an angle form d as (d1, d3, d0, d2).
void rotateAnisotTrans(Point3d& P0, Point3d& P1, Point3d& P2, Point3d& P3, Matrix3d& R, double a, double b,
                       double c, double d);
void rotateAnisotTransZ(Point3d& P0, Point3d& P1, Point3d& P2, Point3d& P3, Matrix3d& R, double a, double b,
                        double c, double d);

// Rotation about z taking the xy part of dir onto +x.
void rotateDirParall2X(Point3d dir, Matrix3d& R);

// The angle form of dir in the frame of the face Fa, Fb, Fc (normal (Fc - Fa) x (Fb - Fa), x along
// Fb - Fa). A direction within tol of the normal keeps only cos theta. Throws a QString for a zero
// direction.
void mapDirToSphericalLocalAngles(Point3d dir, const Point3d& Fa, const Point3d& Fb, const Point3d& Fc,
                                  Point4d& out, double tol);

// A current direction as a reference angle form, carried back by the rotation factor of F only.
// Throws a QString for a zero direction or a singular F.
Point4d tetraCurrDirToRefCosSinCos(const Point3d& q0, const Point3d& q1, const Point3d& q2, const Point3d& q3,
                                   const Vector<6, double>& lengths, const Point3d& dir, double tol);

// A reference angle form as a current unit direction, pushed forward by F (stretch included).
Point3d tetraRefCosSinToCurrDir(const Point3d& q0, const Point3d& q1, const Point3d& q2, const Point3d& q3,
                                const Vector<6, double>& lengths, const Point4d& angles, double unused);

// Linear coefficients (row i: alpha, beta, gamma, delta of Ni = alpha + beta x + gamma y + delta z)
// of the tetra with node 0 at the origin and nodes 1, 2, 3 at a, b, c.
Matrix4d nodal_coeff(const Point3d& a, const Point3d& b, const Point3d& c);

// The gradients of N0 ... N3 in turn (gradient i at 3i ... 3i + 2).
Vector<12, double> basisGradientTetra(const Point3d& a, const Point3d& b, const Point3d& c);

// Gradient of the linear interpolation of four nodal values; zero unless its length exceeds tol.
Point3d tetraGradient(const std::vector<Point3d>& positions, const std::vector<double>& values, double tol);

// Green-Lagrange strain E = B u + (g_a . g_b) / 2 (g_k = G_k u) and its exact derivative dE / du.
void calcGreenStrain(Vector<6, double>& E, Matrix<6, 12, double>& dE, Vector<12, double> u, Matrix<6, 12, double> B,
                     Matrix<3, 12, double> G1, Matrix<3, 12, double> G2, Matrix<3, 12, double> G3);

// Drivers of one element: current positions p0 ... p3, the six reference lengths, the moduli and
// Poisson ratio of the material, and its fibre direction d as an angle form in the reference frame.
// Every output is overwritten.

// Nodal forces (row n: node n), minus the gradient of the elastic energy.
void calcDerivsTetra(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, double l0,
                     double l1, double l2, double l3, double l4, double l5, double youngE1E3, double youngE2,
                     double poisson, const Point4d& d, Matrix<4, 3, double>& forces);
// The 12 x 12 tangent, the second derivative of the elastic energy.
void calcJacobianTetra(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, double l0,
                       double l1, double l2, double l3, double l4, double l5, double youngE1E3, double youngE2,
                       double poisson, const Point4d& d, Matrix<12, 12, double>& tangent);
// The elastic energy, and the energy an isotropic material of modulus youngE1E3 would store at the
// same strain.
void calcStrainEnergyTetra(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, double l0,
                           double l1, double l2, double l3, double l4, double l5, double youngE1E3, double youngE2,
                           double poisson, const Point4d& d, double& energy, double& isotropicEnergy);
// Principal-value records (rows: largest and middle direction, then the values, largest first) of
// the Cauchy stress and of the Green strain, strain directions turned into the current frame.
// Throws the QString of polarDecomp3D for a singular F.
void calcCauchyStressTetra(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, double l0,
                           double l1, double l2, double l3, double l4, double l5, double youngE1E3, double youngE2,
                           double poisson, const Point4d& d, Matrix3d& stress, Matrix3d& strain);

} // namespace vlt::fem
