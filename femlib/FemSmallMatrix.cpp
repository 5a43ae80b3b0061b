// Symmetric 3 x 3 eigen-decomposition and principal-value records of the volume kernels.

#include "FemSmallMatrix.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

#include <memory>

namespace vlt::fem::detail {

namespace {
// One stateless deleter serves the three GSL handle types, so symmetricEigen3 releases them on
// every way out, exceptions included.
struct GslFree {
  void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
  void operator()(gsl_vector* v) const { gsl_vector_free(v); }
  void operator()(gsl_eigen_symmv_workspace* w) const { gsl_eigen_symmv_free(w); }
};
} // namespace

void symmetricEigen3(const Matrix3d& m, Point3d& values, Matrix3d& vectors)
{
  std::unique_ptr<gsl_matrix, GslFree> a(gsl_matrix_alloc(3, 3));
  std::unique_ptr<gsl_vector, GslFree> eval(gsl_vector_alloc(3));
  std::unique_ptr<gsl_matrix, GslFree> evec(gsl_matrix_alloc(3, 3));
  std::unique_ptr<gsl_eigen_symmv_workspace, GslFree> work(gsl_eigen_symmv_alloc(3));
  for(std::size_t i = 0; i < 3; ++i)
    for(std::size_t j = 0; j < 3; ++j)
      gsl_matrix_set(a.get(), i, j, m(i, j));
  // The decomposition overwrites its input, which is why it gets the copy a and not the caller's
  // m. It leaves the values unordered, so the sort has to follow; that moves the eigenvector
  // columns along with their values.
  gsl_eigen_symmv(a.get(), eval.get(), evec.get(), work.get());
  gsl_eigen_symmv_sort(eval.get(), evec.get(), GSL_EIGEN_SORT_VAL_DESC);
  for(std::size_t i = 0; i < 3; ++i) {
    values[i] = gsl_vector_get(eval.get(), i);
    for(std::size_t j = 0; j < 3; ++j)
      vectors(i, j) = gsl_matrix_get(evec.get(), i, j);
  }
}

Matrix3d principalRecord(const Matrix3d& tensor, const Matrix3d& turn)
{
  Point3d values;
  Matrix3d q;
  symmetricEigen3(tensor, values, q);
  // The eigenvectors are columns of q, so the transpose makes qt[0] the one of the largest value.
  const Matrix3d qt = q.transpose();
  Matrix3d r;
  r[0] = turn * qt[0];
  r[1] = turn * qt[1];
  r[2] = values;
  return r;
}

Matrix3d principalRecord(const Matrix3d& tensor)
{
  Point3d values;
  Matrix3d q;
  symmetricEigen3(tensor, values, q);
  const Matrix3d qt = q.transpose();
  Matrix3d r;
  r[0] = qt[0];
  r[1] = qt[1];
  // The third direction is not stored; being orthogonal to rows 0 and 1, it follows from them up
  // to sign.
  r[2] = values;
  return r;
}

Matrix3d cauchyStress(const Matrix3d& F, const Vector<6, double>& S)
{
  // With F = diag(2, 1, 1) and only S xx = 3, F S F^T has xx = 12, and det F = 2 makes it 6.
  return (F * voigtToTensor(S) * F.transpose()) * (1.0 / det(F));
}

} // namespace vlt::fem::detail
