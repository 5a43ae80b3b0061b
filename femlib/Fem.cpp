// Finite-element kernels shared by the element classes: small-matrix decompositions.

#include "Fem.h"
#include "FemSmallMatrix.h"

#include "base/Units.h"

#include <QString>

#include <cmath>

namespace vlt::fem {

int Verbose = 0;

// F and R must be different objects, since entries of F are still read after R is first written.
// Example: F = (0 -2; 2 0) has d = 4, the sum is (0 -4; 4 0), n = 4 and R = (0 -1; 1 0).
bool polarDecomposition(const Matrix2d& F, Matrix2d& R)
{
  const double d = F(0, 0) * F(1, 1) - F(0, 1) * F(1, 0);
  const double s = d > 0 ? 1.0 : -1.0;
  R(0, 0) = F(0, 0) + s * F(1, 1);
  R(0, 1) = F(0, 1) - s * F(1, 0);
  R(1, 0) = F(1, 0) - s * F(0, 1);
  R(1, 1) = F(1, 1) + s * F(0, 0);
  const double n = std::sqrt(R(0, 0) * R(0, 0) + R(1, 0) * R(1, 0));
  // The squared length is |F|^2 + 2|d|, so a zero F fails here; the negated test also catches NaN.
  if(!(n > 0))
    return false;
  R /= n;
  return true;
}

void calcEigenV(Matrix2d M, Matrix2d& eigenvectors, Point2d& eigenvalues)
{
  const double t = M(0, 0) + M(1, 1);
  const double disc = t * t * 0.25 - (M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0));
  if(disc <= -1e-12)
    throw QString("The matrix can not be diagonalized with real values");
  // The tolerance is absolute: eigenvalues less than about 2e-6 apart count as equal, whatever the
  // scale of M.
  if(std::fabs(disc) < 1e-12) {
    eigenvalues = Point2d(t * 0.5, t * 0.5);
    eigenvectors = Matrix2d::identity();
    return;
  }
  // An exactly zero off-diagonal entry is diagonal whatever the trace (a traceless diag(a, -a)
  // would otherwise divide 0 by 0 below).
  if(M(0, 1) == 0 || std::fabs(2 * M(0, 1) / t) < 1e-12) {
    eigenvalues = Point2d(M(0, 0), M(1, 1));
    eigenvectors = Matrix2d::identity();
    return;
  }
  const double h = std::sqrt(disc);
  eigenvalues = Point2d(t * 0.5 + h, t * 0.5 - h);
  // M(0, 1) is non-zero here, so len is positive. Example: (2 1; 1 2) gives values 3 and 1 with
  // rows (1, 1) and (-1, 1), each over sqrt(2).
  for(std::size_t k = 0; k < 2; ++k) {
    const double a = eigenvalues[k] - M(1, 1), b = M(0, 1);
    const double len = std::sqrt(a * a + b * b);
    eigenvectors[k] = Point2d(a / len, b / len);
  }
}

void polarDecomp3D(Matrix3d F, Matrix3d& R)
{
  const Matrix3d C = F.transpose() * F;
  Point3d lambda;
  Matrix3d Q;
  detail::symmetricEigen3(C, lambda, Q);
  for(std::size_t k = 0; k < 3; ++k)
    if(lambda[k] <= 0)
      throw QString("polarDecomp3D: the stretch in one or more directions is null or even negative. Something "
                    "went very wrong");
  // Eigenvectors are the columns of Q; dividing column k of F Q by its stretch sqrt(lambda[k])
  // gives F Q times the inverse stretches, and Q^T turns that back.
  Matrix3d FQ = F * Q;
  for(std::size_t i = 0; i < 3; ++i)
    for(std::size_t k = 0; k < 3; ++k)
      FQ(i, k) *= 1 / std::sqrt(lambda[k]);
  R = FQ * Q.transpose();
}

// Example: s = 1, c = 0 about the z axis takes x to y.
void makeRotMat(double s, double c, const Point3d& axis, Matrix3d& R)
{
  const Point3d& a = axis;
  const Matrix3d cross(0.0, -a[2], a[1], a[2], 0.0, -a[0], -a[1], a[0], 0.0);
  for(std::size_t i = 0; i < 3; ++i)
    for(std::size_t j = 0; j < 3; ++j)
      R(i, j) = (i == j ? c : 0.0) + (1 - c) * a[i] * a[j] + s * cross(i, j);
}

} // namespace vlt::fem
