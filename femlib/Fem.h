#pragma once

// Small-matrix decompositions of the element kernels (closed forms for 2 x 2, an eigen-decomposition
// for 3 x 3) and the library's verbosity level.

#include "geom/Geometry.h"

namespace vlt::fem {

// Verbosity of the element code: 0 at load; above 0 the direction setters, growth and division
// hooks print their fallback warnings, above 1 the membrane stress output its constants.
extern int Verbose;

// Rotation factor R of F = R * U for a 2 x 2 deformation gradient: R = F + s * cof(F), s the sign
// of det F (-1 for a zero or NaN determinant), divided by the length of its first column. Returns
// false, leaving the undivided sum in R, when that length is not positive. For det F <= 0 the
// result is the reflection built from F - cof(F).
bool polarDecomposition(const Matrix2d& F, Matrix2d& R);

// Eigenvalues and unit eigenvectors (rows of `eigenvectors`, row k for value k) of a symmetric
// 2 x 2 matrix. A double eigenvalue or a diagonal matrix gives the identity basis and the diagonal
// unsorted; otherwise the larger value comes first. Throws a QString for complex eigenvalues.
void calcEigenV(Matrix2d M, Matrix2d& eigenvectors, Point2d& eigenvalues);

// Rotation factor R = F U^-1 of a 3 x 3 deformation gradient, U the square root of F^T F. Throws
// a QString, leaving R untouched, when an eigenvalue of F^T F is not positive. An F with negative
// determinant gives an R with determinant -1.
void polarDecomp3D(Matrix3d F, Matrix3d& R);

// R = c I + (1 - c) a a^T + s [a]x: the right-handed rotation about the unit axis a by the angle
// of sine s and cosine c (neither normalised nor checked). Rotations act on column vectors.
void makeRotMat(double s, double c, const Point3d& axis, Matrix3d& R);

} // namespace vlt::fem
