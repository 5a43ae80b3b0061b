#pragma once

// Krylov solvers for A x = b on block-sparse systems over a distributed neighbourhood: conjugate
// gradient (CG), CG with a block Jacobi preconditioner (CGPreCond), stabilised bi-conjugate
// gradient (BiCGStab) and its right-preconditioned form (BiCGStabPreCond).
//
// x holds the initial guess on entry and the approximation on return, both on the device. The
// tolerance is absolute and compared with the solver's residual measure (r.r for CG, r.z for
// CGPreCond, |r| for both BiCGStab forms); iterations continue only while that measure stays below
// `bound`. Each returns its iteration count and, through `measure` when given, the residual measure
// it ended at: the solve converged exactly when that is at or below the tolerance. Verbosity 1
// prints a summary line to standard error, 2 also a line per iteration. Every iteration polls Stop:
// a stopped solve throws UserCancelException with x partly updated, so that a caller takes nothing
// from it.
//
// Work vectors live on the device for the duration of one call only.

#include "algo/VectorOps.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "solver/DistAlgebra.hpp"

#include <cmath>
#include <iostream>

namespace vlt {

namespace detail {

// A large system takes thousands of iterations and many seconds: each one polls Stop.
inline void stopIfCancelled()
{
  if(!progressAdvance(0))
    userCancel();
}

// A device-only vector of the solver's neighbourhood, with its view.
template <typename Nhbd, typename M, typename V, typename S> struct KrylovVector {
  DistVertex<Nhbd, V> values;
  DVector<Nhbd, M, V, S> vec;
  explicit KrylovVector(Nhbd* nhbd) : values(nhbd), vec(nhbd, &values) {}
};

// The block Jacobi preconditioner of A: the inverses of A's diagonal blocks, zero off-diagonal
// blocks. Applied as an ordinary block-sparse product.
template <typename Nhbd, typename M, typename V, typename S> struct JacobiPreconditioner {
  DistVertex<Nhbd, M> diagonal;
  DistEdge<Nhbd, M> offDiagonal;
  DMatrix<Nhbd, M, V, S> matrix;

  explicit JacobiPreconditioner(DMatrix<Nhbd, M, V, S>& a)
    : diagonal(a.nhbd), offDiagonal(a.nhbd), matrix(a.nhbd, &diagonal, &offDiagonal)
  {
    diagonal.alloc();
    offDiagonal.alloc();
    a.diagonal->alloc();
    fillGPU(0, diagonal.deviceData.get());
    fillGPU(0, offDiagonal.deviceData.get());
    jacobiPreCondGPU(diagonal.deviceData.get(), a.diagonal->deviceData.get());
  }
};

// result = s a + b
template <typename Nhbd, typename M, typename V, typename S>
void axpy(DVector<Nhbd, M, V, S>& a, S s, DVector<Nhbd, M, V, S>& b, DVector<Nhbd, M, V, S>& result)
{
  saxpyGPU(a.device(), b.device(), double(s), result.device());
}
// result = s a
template <typename Nhbd, typename M, typename V, typename S>
void scale(DVector<Nhbd, M, V, S>& a, S s, DVector<Nhbd, M, V, S>& result)
{
  multGPU(a.device(), double(s), result.device());
}
// result = a + b
template <typename Nhbd, typename M, typename V, typename S>
void add(DVector<Nhbd, M, V, S>& a, DVector<Nhbd, M, V, S>& b, DVector<Nhbd, M, V, S>& result)
{
  addGPU(a.device(), b.device(), result.device());
}
// to = from
template <typename Nhbd, typename M, typename V, typename S>
void copy(DVector<Nhbd, M, V, S>& from, DVector<Nhbd, M, V, S>& to)
{
  copyGPU(from.device(), to.device());
}

// r = b - A x
template <typename Nhbd, typename M, typename V, typename S>
void residual(DMatrix<Nhbd, M, V, S>& A, DVector<Nhbd, M, V, S>& x, DVector<Nhbd, M, V, S>& b,
              DVector<Nhbd, M, V, S>& r)
{
  r = A * x;
  r = b - r;
}

// Both BiCGStab forms; without a preconditioner y = p and z = s.
template <typename Nhbd, typename M, typename V, typename S>
int biCGStab(DMatrix<Nhbd, M, V, S>& A, DVector<Nhbd, M, V, S>& x, DVector<Nhbd, M, V, S>& b, double tolerance,
             unsigned int maxIter, double bound, int verbosity, DMatrix<Nhbd, M, V, S>* precond, double* measure)
{
  using Vec = KrylovVector<Nhbd, M, V, S>;
  Nhbd* nhbd = x.nhbd;
  Vec r0(nhbd), r(nhbd), p(nhbd), v(nhbd), s(nhbd), t(nhbd), rNext(nhbd), w(nhbd), y(nhbd), z(nhbd);
  auto finish = [&](int k, S norm) {
    if(measure)
      *measure = double(norm);
    if(verbosity >= 1)
      std::cerr << "BICGSTAB iterations:" << k << " norm:" << norm << std::endl;
    return k;
  };

  residual(A, x, b, r0.vec);
  S norm = std::sqrt(r0.vec * r0.vec);
  copy(r0.vec, p.vec);
  copy(r0.vec, r.vec);
  if(!(norm > tolerance) || maxIter == 0)
    return finish(0, norm);

  int k = 0;
  DVector<Nhbd, M, V, S>& yv = precond ? y.vec : p.vec;
  DVector<Nhbd, M, V, S>& zv = precond ? z.vec : s.vec;
  while(norm < bound) {
    stopIfCancelled();
    if(precond)
      y.vec = *precond * p.vec;
    v.vec = A * yv;
    const S rho = r.vec * r0.vec;
    const S vr0 = v.vec * r0.vec;
    const S alpha = vr0 == 0 ? S(0) : rho / vr0;
    scale(v.vec, alpha, w.vec);
    s.vec = r.vec - w.vec;
    if(precond)
      z.vec = *precond * s.vec;
    t.vec = A * zv;
    const S tt = t.vec * t.vec;
    const S omega = tt == 0 ? S(0) : (t.vec * s.vec) / tt;
    scale(yv, alpha, w.vec);
    add(x, w.vec, x);
    scale(zv, omega, w.vec);
    add(x, w.vec, x);
    scale(t.vec, omega, w.vec);
    rNext.vec = s.vec - w.vec;
    const S rhoNext = rNext.vec * r0.vec;
    const S rhoPrev = r.vec * r0.vec;
    const S beta = (omega == 0 || rhoPrev == 0) ? S(0) : (alpha * rhoNext) / (rhoPrev * omega);
    scale(v.vec, omega, w.vec);
    w.vec = p.vec - w.vec;
    scale(w.vec, beta, w.vec);
    add(rNext.vec, w.vec, p.vec);
    copy(rNext.vec, r.vec);
    norm = std::sqrt(r.vec * r.vec);
    ++k;
    if(verbosity >= 2)
      std::cerr << k << " iterations: " << " norm of residual: " << norm << std::endl;
    if(k >= int(maxIter) || !(norm > tolerance))
      break;
  }
  return finish(k, norm);
}

} // namespace detail

// Conjugate gradient; measure r.r. It may run maxIter + 1 iterations. A direction with p.Ap = 0
// (a singular or indefinite system) ends the solve before x is updated, so x stays finite.
template <typename Nhbd, typename M, typename V, typename S>
int CG(DMatrix<Nhbd, M, V, S>& A, DVector<Nhbd, M, V, S>& x, DVector<Nhbd, M, V, S>& b, double tolerance,
       unsigned int maxIter, double bound, int verbosity, double* measure = nullptr)
{
  using Vec = detail::KrylovVector<Nhbd, M, V, S>;
  Nhbd* nhbd = x.nhbd;
  Vec r(nhbd), p(nhbd), q(nhbd);
  detail::residual(A, x, b, r.vec);
  detail::copy(r.vec, p.vec);
  S rho = r.vec * r.vec;
  S last = rho;
  unsigned int k = 0;
  if(rho > tolerance) {
    while(rho < bound) {
      detail::stopIfCancelled();
      q.vec = A * p.vec;
      const S pq = p.vec * q.vec;
      if(pq == 0)
        break;
      const S alpha = rho / pq;
      detail::axpy(p.vec, alpha, x, x);
      detail::axpy(q.vec, -alpha, r.vec, r.vec);
      const S rhoNext = r.vec * r.vec;
      last = rhoNext;
      detail::axpy(p.vec, rhoNext / rho, r.vec, p.vec);
      if(verbosity >= 2)
        std::cerr << k << " iterations: " << " norm of residual: " << rhoNext << std::endl;
      ++k;
      if(k > maxIter || !(rhoNext > tolerance))
        break;
      rho = rhoNext;
    }
  }
  if(measure)
    *measure = double(last);
  if(verbosity >= 1)
    std::cerr << "CG iterations:" << k << " norm:" << last << std::endl;
  return int(k);
}

// Conjugate gradient with the block Jacobi preconditioner M; measure r.z with z = M r.
template <typename Nhbd, typename M, typename V, typename S>
int CGPreCond(DMatrix<Nhbd, M, V, S>& A, DVector<Nhbd, M, V, S>& x, DVector<Nhbd, M, V, S>& b, double tolerance,
              unsigned int maxIter, double bound, int verbosity, double* measure = nullptr)
{
  using Vec = detail::KrylovVector<Nhbd, M, V, S>;
  Nhbd* nhbd = x.nhbd;
  detail::JacobiPreconditioner<Nhbd, M, V, S> precond(A);
  Vec r(nhbd), z(nhbd), p(nhbd), q(nhbd);
  detail::residual(A, x, b, r.vec);
  z.vec = precond.matrix * r.vec;
  detail::copy(z.vec, p.vec);
  S rho = r.vec * z.vec;
  unsigned int k = 0;
  if(std::abs(rho) > tolerance && maxIter != 0) {
    while(rho < bound) {
      detail::stopIfCancelled();
      q.vec = A * p.vec;
      const S alpha = rho / (p.vec * q.vec);
      detail::axpy(p.vec, alpha, x, x);
      detail::axpy(q.vec, -alpha, r.vec, r.vec);
      z.vec = precond.matrix * r.vec;
      const S rhoNext = r.vec * z.vec;
      detail::axpy(p.vec, rhoNext / rho, z.vec, p.vec);
      ++k;
      rho = rhoNext;
      if(!(std::abs(rhoNext) > tolerance && k < maxIter))
        break;
    }
  }
  if(measure)
    *measure = std::abs(double(rho));
  if(verbosity >= 1)
    std::cerr << "CG iterations:" << k << " norm:" << rho << std::endl;
  return int(k);
}

// Stabilised bi-conjugate gradient; measure |r|. Breakdowns (v.r0, t.t, omega or the previous rho
// being 0) set the step factor concerned to 0.
template <typename Nhbd, typename M, typename V, typename S>
int BiCGStab(DMatrix<Nhbd, M, V, S>& A, DVector<Nhbd, M, V, S>& x, DVector<Nhbd, M, V, S>& b, double tolerance,
             unsigned int maxIter, double bound, int verbosity, double* measure = nullptr)
{
  return detail::biCGStab(A, x, b, tolerance, maxIter, bound, verbosity, static_cast<DMatrix<Nhbd, M, V, S>*>(nullptr),
                          measure);
}

// BiCGStab right-preconditioned with the block Jacobi M; the stopping norm is that of the true
// residual.
template <typename Nhbd, typename M, typename V, typename S>
int BiCGStabPreCond(DMatrix<Nhbd, M, V, S>& A, DVector<Nhbd, M, V, S>& x, DVector<Nhbd, M, V, S>& b,
                    double tolerance, unsigned int maxIter, double bound, int verbosity, double* measure = nullptr)
{
  detail::JacobiPreconditioner<Nhbd, M, V, S> precond(A);
  return detail::biCGStab(A, x, b, tolerance, maxIter, bound, verbosity, &precond.matrix, measure);
}

}
