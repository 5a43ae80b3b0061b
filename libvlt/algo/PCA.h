#pragma once

// Principal components of a symmetric 3 x 3 matrix (a covariance or a structure tensor), solved
// with GSL's symmetric eigen-solver. One object per matrix: it owns the solver's buffers.

#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

#include <cmath>

namespace vlt {

struct PCA {
  // The unit principal directions and their eigenvalues, largest eigenvalue first.
  Vector<3, double> p1, p2, p3, ev;

  PCA()
    : m(gsl_matrix_alloc(3, 3)), eval(gsl_vector_alloc(3)), evec(gsl_matrix_alloc(3, 3)),
      w(gsl_eigen_symmv_alloc(3))
  {
  }
  PCA(const PCA&) = delete;
  PCA& operator=(const PCA&) = delete;
  ~PCA()
  {
    gsl_eigen_symmv_free(w);
    gsl_vector_free(eval);
    gsl_matrix_free(evec);
    gsl_matrix_free(m);
  }

  // False when a buffer could not be made, the matrix holds a value that is not a finite number,
  // or the solver fails; p1, p2, p3 and ev are then left as they were.
  bool operator()(const Matrix<3, 3, double>& a)
  {
    if(!m || !eval || !evec || !w)
      return false;
    for(std::size_t i = 0; i < 3; ++i)
      for(std::size_t j = 0; j < 3; ++j) {
        if(!std::isfinite(a(i, j)))
          return false;
        // The solver reads the lower triangle; symmetrise so either triangle counts alike.
        gsl_matrix_set(m, i, j, 0.5 * (a(i, j) + a(j, i)));
      }
    if(gsl_eigen_symmv(m, eval, evec, w) != 0 || gsl_eigen_symmv_sort(eval, evec, GSL_EIGEN_SORT_VAL_DESC) != 0)
      return false;
    Vector<3, double>* p[3] = {&p1, &p2, &p3};
    for(std::size_t k = 0; k < 3; ++k) {
      ev[k] = gsl_vector_get(eval, k);
      for(std::size_t i = 0; i < 3; ++i)
        (*p[k])[i] = gsl_matrix_get(evec, i, k);
    }
    return true;
  }

private:
  gsl_matrix* m;
  gsl_vector* eval;
  gsl_matrix* evec;
  gsl_eigen_symmv_workspace* w;
};

} // namespace vlt
