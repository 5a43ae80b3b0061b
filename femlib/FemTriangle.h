#pragma once

// Kernels of the constant-strain membrane triangle in 3D space.
//
// Conventions: edge k joins node k and node (k + 1) mod 3, so lengths come as L0 = |p0 p1|,
// L1 = |p1 p2|, L2 = |p2 p0|. The current plane frame is the rotation R that turns the normal
// (p1 - p0) x (p2 - p0) onto +z, with node 0 at the origin; the reference plane frame puts node 0 at
// the origin, node 1 on +x and node 2 on the side y >= 0. A direction is stored as a unit pair
// (cos, sin) in the reference plane frame, angle 0 along edge 0; (0, 0) means no direction.
// Plane strains are (xx, yy, xy) with the tensor shear component. Principal-strain matrices hold
// the two directions in columns 0 and 1 and the strains (e0, e1, 0) in column 2.

#include "geom/Geometry.h"

#include <vector>

namespace vlt::fem {

// Reference plane positions of a triangle with edge lengths L0, L1, L2. Always true.
bool triLenToRef(double L0, double L1, double L2, Point2d& r0, Point2d& r1, Point2d& r2);

// Rotation taking the normal q1 x q2 of the triangle with edge vectors q1, q2 (from node 0) onto
// the unit target normal. A zero target or a degenerate triangle prints a message and gives the
// identity.
Matrix3d rotateTriangleInPlane(const Point3d& q1, const Point3d& q2, Point3d normal);

// Linear shape functions of the plane triangle (0, 0), q1, q2: row i holds (constant, dNi/dx,
// dNi/dy). Zero for a triangle of zero area.
Matrix3d basisGradient(const Point2d& q1, const Point2d& q2);

// Shape-function gradients (row i: dNi/dx, dNi/dy) in the plane frame R of the triangle with edge
// vectors q1, q2; R is written to the out-argument.
Matrix<3, 2, double> basisGradientInPlane(const Point3d& q1, const Point3d& q2, Matrix3d& R);

// 3D gradient of a linear field given by three nodal values; zero when its length does not exceed
// the threshold.
Point3d triangleGradient(const std::vector<Point3d>& pos, const std::vector<double>& values, double& threshold);

// Current plane coordinates c of p0, p1, p2 and their rotation R; unless currentOnly, also the
// reference coordinates r from the lengths and the reference area. Always true.
bool triPlaneCoordRefCurr(const Point3d& p0, const Point3d& p1, const Point3d& p2, double L0, double L1, double L2,
                          Point2d& c0, Point2d& c1, Point2d& c2, Point2d& r0, Point2d& r1, Point2d& r2,
                          Matrix3d& R, double& area, bool currentOnly);

// Deformation gradient F (reference to current plane coordinates), the linear strain matrix B
// (rows xx, yy, xy over the dofs (u0x, u0y, u1x, u1y, u2x, u2y)) and the derivatives Bx, By of F's
// first and second columns with respect to the nodal coordinates. Always true.
bool triDeformationGradient(const Point2d& c0, const Point2d& c1, const Point2d& c2, const Point2d& r0,
                            const Point2d& r1, const Point2d& r2, Matrix2d& F, Matrix<3, 6, double>& B,
                            Matrix<2, 6, double>& Bx, Matrix<2, 6, double>& By);

// F and the principal Green strains with their reference-frame directions. Always true.
bool triGreenStrain(const Point2d& c0, const Point2d& c1, const Point2d& c2, const Point2d& r0, const Point2d& r1,
                    const Point2d& r2, Matrix2d& F, Matrix3d& S);

// Principal Green strains of the current triangle against the reference lengths, the directions in
// the current 3D orientation.
Matrix3d triGreenStrainCurr(const Point3d& p0, const Point3d& p1, const Point3d& p2, const double& L0,
                            const double& L1, const double& L2);

// Principal growth strains from the pre-growth lengths O to the reference lengths L, shown in the
// current 3D orientation.
Matrix3d triGrowthStrainCurr(const Point3d& p0, const Point3d& p1, const Point3d& p2, const double& L0,
                             const double& L1, const double& L2, const double& O0, const double& O1,
                             const double& O2);

// A current 3D direction as a reference (cos, sin) pair, pulled back with F^T; (0, 0) when the
// direction leaves no in-plane part longer than tol.
Point2d triCurrDirToRefCosSin(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& lengths,
                              const Point3d& direction, double tol);

// A reference (cos, sin) pair as a current unit 3D direction, pushed forward with F; zero when the
// pair is shorter than 1 - tol or its image not longer than tol.
Point3d triRefCosSinToCurrDir(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& lengths,
                              const Point2d& cosSin, double tol);

// A 3D direction as the (cos, sin) pair of the triangle given by its 3D reference positions. False,
// with cs = (0, 0), for a direction within tol of the normal or without in-plane part.
bool getCosSinRef3Positions(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& direction,
                            Point2d& cs, double tol);
// The same, but a direction shorter than tol is "no direction": true, cs unchanged.
bool getCosSinRef3PositionsV2(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& direction,
                              Point2d& cs, double tol);

// Nodal forces (row k: node k) of an in-plane pressure on the three edges, along their outward
// normals. Throws a QString when an edge is almost parallel to the line from the centroid to its
// midpoint.
Matrix3d computeEdgePressureForce(const Point3d& p0, const Point3d& p1, const Point3d& p2, double pressure);

} // namespace vlt::fem
