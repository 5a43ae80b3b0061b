#pragma once

// Light views for the Krylov solvers: a block vector (DVector) and a block-sparse matrix (DMatrix)
// over distributed objects, with the two expressions that a DVector assignment evaluates on the
// device, A * x (MVMultOp) and b - r (VVSubOp). The views own nothing.

#include "algo/VectorOps.h"
#include "solver/DistEdge.hpp"
#include "solver/DistVertex.hpp"

namespace vlt {

template <typename Nhbd, typename M, typename V, typename S> class DVector;
template <typename Nhbd, typename M, typename V, typename S> class DMatrix;

template <typename Nhbd, typename M, typename V, typename S> struct MVMultOp {
  DMatrix<Nhbd, M, V, S>& matrix;
  DVector<Nhbd, M, V, S>& operand;
};

template <typename Nhbd, typename M, typename V, typename S> struct VVSubOp {
  DVector<Nhbd, M, V, S>& left;
  DVector<Nhbd, M, V, S>& right;
};

template <typename Nhbd, typename M, typename V, typename S> class DVector {
public:
  DVector(Nhbd* neighbourhood, DistVertex<Nhbd, V>* values) : nhbd(neighbourhood), vector(values) {}
  DVector(const DVector&) = default;
  // Assigning a view would silently rebind it; values are copied with copyGPU instead.
  DVector& operator=(const DVector&) = delete;

  // this = A x. This vector must not be x.
  DVector& operator=(const MVMultOp<Nhbd, M, V, S>& op)
  {
    vector->alloc();
    op.operand.vector->alloc();
    op.matrix.offDiagonal->alloc();
    op.matrix.diagonal->alloc();
    multGPU(nhbd->deviceNhbd.get(), op.matrix.diagonal->deviceData.get(), op.matrix.offDiagonal->deviceData.get(),
            op.operand.vector->deviceData.get(), vector->deviceData.get());
    return *this;
  }

  // this = left - right; this may be right.
  DVector& operator=(const VVSubOp<Nhbd, M, V, S>& op)
  {
    vector->alloc();
    op.right.vector->alloc();
    op.left.vector->alloc();
    subtractGPU(op.left.vector->deviceData.get(), op.right.vector->deviceData.get(), vector->deviceData.get());
    return *this;
  }

  // The inner product of the stacked vectors.
  S operator*(DVector& other)
  {
    vector->alloc();
    other.vector->alloc();
    double r = 0;
    multGPU(vector->deviceData.get(), other.vector->deviceData.get(), r);
    return S(r);
  }

  // The device data, sized first.
  DeviceVector<V>* device()
  {
    vector->alloc();
    return vector->deviceData.get();
  }

  Nhbd* nhbd;
  DistVertex<Nhbd, V>* vector;
};

// For row r: diagonal[r] x[r] plus offDiagonal[k] x[c] for every pair (c, k) of row r.
template <typename Nhbd, typename M, typename V, typename S> class DMatrix {
public:
  DMatrix(Nhbd* neighbourhood, DistVertex<Nhbd, M>* diag, DistEdge<Nhbd, M>* offDiag)
    : nhbd(neighbourhood), diagonal(diag), offDiagonal(offDiag)
  {
  }

  Nhbd* nhbd;
  DistVertex<Nhbd, M>* diagonal;
  DistEdge<Nhbd, M>* offDiagonal;
};

template <typename Nhbd, typename M, typename V, typename S>
MVMultOp<Nhbd, M, V, S> operator*(DMatrix<Nhbd, M, V, S>& a, DVector<Nhbd, M, V, S>& x)
{
  return {a, x};
}

template <typename Nhbd, typename M, typename V, typename S>
VVSubOp<Nhbd, M, V, S> operator-(DVector<Nhbd, M, V, S>& left, DVector<Nhbd, M, V, S>& right)
{
  return {left, right};
}

}
