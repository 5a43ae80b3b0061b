#pragma once

// The vector and matrix operations of the block-sparse solvers, on DeviceVector buffers whose
// elements are N-vectors (Vector<N,double>), N x N blocks (Matrix<N,N,double>) or the unsigned
// words of a neighbourhood. Every loop is an OpenMP loop with a static split over at most
// vltOmpNumThreads threads, each of which gets at least parallelGrain elements of the result (on
// contended cores contendedGrain scalars): a loop of fewer than two grains is done by the calling
// thread alone, without a team, since waking one for it costs more than the loop (a linear solve
// runs thousands of such loops). The "GPU" names are those the solvers call; each returns 0, and a failure (sizes that do not fit, memory) is thrown as a
// standard exception.
//
// A null operand counts as an empty vector. A result may be one of the operands, except in the
// matrix-vector product.

#include "algo/DeviceVector.h"
#include "base/Environment.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace vlt {

namespace detail {

// A loop of a few thousand elements repays a team of threads on an idle machine. Where the cores
// are contended every thread of a team first waits for one at the end of the loop, which costs a
// linear solve of thousands of short loops hundreds of times its work: there each thread gets
// some 32768 scalars.
constexpr std::size_t parallelGrain = 4096;
constexpr std::size_t contendedGrain = 32768;

// The scalars of an element: its doubles, or one.
template <typename E> constexpr std::size_t scalarsOf() { return std::max<std::size_t>(1, sizeof(E) / sizeof(double)); }

// The threads of a loop over n elements of type E.
template <typename E> int opThreads(std::size_t n)
{
  if(n < 2 * parallelGrain)
    return 1;
  return coresContended() ? loopThreads(n * scalarsOf<E>(), contendedGrain) : loopThreads(n, parallelGrain);
}

template <typename B> std::size_t elemCount(const B* v) { return v ? v->size() : 0; }

template <typename E> void requireSize(const DeviceVector<E>* v, std::size_t n, const char* op)
{
  if(elemCount(v) != n)
    throw std::length_error(std::string(op) + ": operand sizes differ");
}

template <std::size_t N, typename T> void fillElem(Vector<N, T>& e, double s)
{
  for(auto& c : e)
    c = T(s);
}
template <std::size_t N, std::size_t M, typename T> void fillElem(Matrix<N, M, T>& e, double s)
{
  for(std::size_t i = 0; i < N; ++i)
    for(std::size_t j = 0; j < M; ++j)
      e(i, j) = T(s);
}
inline void fillElem(unsigned& e, double s) { e = unsigned(s); }

// result[i] = f(i) for every element of result.
template <typename E, typename F> void forEachElem(DeviceVector<E>* result, F&& f)
{
  const auto n = std::ptrdiff_t(elemCount(result));
  E* r = n > 0 ? result->data() : nullptr;
  const int threads = opThreads<E>(std::size_t(n));
#pragma omp parallel for num_threads(threads) schedule(static) if(threads > 1)
  for(std::ptrdiff_t i = 0; i < n; ++i)
    r[i] = f(i);
}

// acc += m v, component by component, without forming m v first.
template <std::size_t N, typename T>
inline void addProduct(Vector<N, T>& acc, const Matrix<N, N, T>& m, const Vector<N, T>& v)
{
  for(std::size_t i = 0; i < N; ++i)
    for(std::size_t j = 0; j < N; ++j)
      acc[i] += m(i, j) * v[j];
}

// result[i] = f(a[i], b[i]) for operands of the result's length.
template <typename E, typename F>
void zipElems(const DeviceVector<E>* a, const DeviceVector<E>* b, DeviceVector<E>* result, const char* op, F&& f)
{
  const std::size_t n = elemCount(result);
  requireSize(a, n, op);
  requireSize(b, n, op);
  const E* pa = n ? a->data() : nullptr;
  const E* pb = n ? b->data() : nullptr;
  forEachElem(result, [&](std::ptrdiff_t i) { return f(pa[i], pb[i]); });
}

} // namespace detail

// n > 0: afterwards v holds exactly n elements. It is made (zero-filled) when null and left as it
// is, contents included, when it already has n elements; another size is replaced by n zeros.
// n = 0 frees it.
template <typename E> int allocGPU(std::unique_ptr<DeviceVector<E>>& v, std::size_t n)
{
  if(n == 0)
    v.reset();
  else if(!v)
    v = std::make_unique<DeviceVector<E>>(n);
  else
    v->resize(n);
  return 0;
}

// Copies every element between host and device buffers of one length (in any direction).
template <typename Src, typename Dst> int copyGPU(const Src* from, Dst* to)
{
  static_assert(std::is_same<typename Src::value_type, typename Dst::value_type>::value,
                "copyGPU needs buffers of one element type");
  const std::size_t n = detail::elemCount(from);
  if(n != detail::elemCount(to))
    throw std::length_error("copyGPU: operand sizes differ");
  if(n > 0)
    std::copy(from->data(), from->data() + n, to->data());
  return 0;
}

// Every scalar of every element = value.
template <typename E> int fillGPU(double value, DeviceVector<E>* v)
{
  E e;
  detail::fillElem(e, value);
  detail::forEachElem(v, [&](std::ptrdiff_t) { return e; });
  return 0;
}

// result = a + b, element by element.
template <typename E> int addGPU(const DeviceVector<E>* a, const DeviceVector<E>* b, DeviceVector<E>* result)
{
  detail::zipElems(a, b, result, "addGPU", [](const E& x, const E& y) { return x + y; });
  return 0;
}

// result = a - b, element by element.
template <typename E> int subtractGPU(const DeviceVector<E>* a, const DeviceVector<E>* b, DeviceVector<E>* result)
{
  detail::zipElems(a, b, result, "subtractGPU", [](const E& x, const E& y) { return x - y; });
  return 0;
}

// result = s a + b, element by element.
template <typename E>
int saxpyGPU(const DeviceVector<E>* a, const DeviceVector<E>* b, double s, DeviceVector<E>* result)
{
  detail::zipElems(a, b, result, "saxpyGPU", [s](const E& x, const E& y) { return x * s + y; });
  return 0;
}

// r = the sum over all elements and components of a times b: the inner product of the stacked
// vectors.
template <std::size_t N, typename T>
int multGPU(const DeviceVector<Vector<N, T>>* a, const DeviceVector<Vector<N, T>>* b, double& r)
{
  const auto n = std::ptrdiff_t(detail::elemCount(a));
  detail::requireSize(b, std::size_t(n), "multGPU");
  const Vector<N, T>* pa = n ? a->data() : nullptr;
  const Vector<N, T>* pb = n ? b->data() : nullptr;
  // Sums over fixed blocks, added in order: the same result whatever team the load leaves.
  const auto block = std::ptrdiff_t(detail::parallelGrain);
  const std::ptrdiff_t blocks = (n + block - 1) / block;
  std::vector<double> partial(std::size_t(blocks), 0.0);
  const int threads = detail::opThreads<Vector<N, T>>(std::size_t(n));
#pragma omp parallel for num_threads(threads) schedule(static) if(threads > 1)
  for(std::ptrdiff_t k = 0; k < blocks; ++k) {
    double sum = 0;
    for(std::ptrdiff_t i = k * block, end = std::min(n, i + block); i < end; ++i)
      sum += double(pa[i] * pb[i]);
    partial[std::size_t(k)] = sum;
  }
  r = std::accumulate(partial.begin(), partial.end(), 0.0);
  return 0;
}

// result = s a, for vectors and for blocks.
template <typename E> int multGPU(const DeviceVector<E>* a, double s, DeviceVector<E>* result)
{
  const std::size_t n = detail::elemCount(result);
  detail::requireSize(a, n, "multGPU");
  const E* pa = n ? a->data() : nullptr;
  detail::forEachElem(result, [&](std::ptrdiff_t i) { return pa[i] * s; });
  return 0;
}

// The block-sparse product y = A x. For every row r: y[r] = diagonal[r] x[r] plus, for each pair
// (column c, entry k) of row r in the neighbourhood, offDiagonal[k] x[c]. The neighbourhood starts
// with rows + 1 offsets (counted from its first word) to the pairs of each row; pairs are two
// words. y must not be x.
template <typename M, typename V>
int multGPU(const DeviceVector<unsigned>* nhbd, const DeviceVector<M>* diagonal, const DeviceVector<M>* offDiagonal,
            const DeviceVector<V>* x, DeviceVector<V>* y)
{
  const std::size_t rows = detail::elemCount(y);
  if(rows == 0)
    return 0;
  if(detail::elemCount(nhbd) < rows + 1)
    throw std::length_error("multGPU: neighbourhood shorter than the vector");
  const unsigned* nb = nhbd->data();
  detail::requireSize(diagonal, rows, "multGPU");
  detail::requireSize(x, rows, "multGPU");
  if(nb[rows] < rows + 1 || detail::elemCount(nhbd) < nb[rows])
    throw std::length_error("multGPU: neighbourhood does not fit the vector");
  detail::requireSize(offDiagonal, (nb[rows] - (rows + 1)) / 2, "multGPU");
  const M* d = diagonal->data();
  const M* o = offDiagonal ? offDiagonal->data() : nullptr;
  const V* xv = x->data();
  V* yv = y->data();
  const auto n = std::ptrdiff_t(rows);
  const int threads = detail::opThreads<V>(rows);
#pragma omp parallel for num_threads(threads) schedule(static) if(threads > 1)
  for(std::ptrdiff_t r = 0; r < n; ++r) {
    V acc = d[r] * xv[r];
    for(unsigned p = nb[r], end = nb[r + 1]; p < end; p += 2)
      detail::addProduct(acc, o[nb[p + 1]], xv[nb[p]]);
    yv[r] = acc;
  }
  return 0;
}

// m[r] = the inverse of the block a[r] (block Jacobi preconditioner); a singular block gives the
// identity, so that its rows pass unscaled.
template <std::size_t N, typename T>
int jacobiPreCondGPU(DeviceVector<Matrix<N, N, T>>* m, const DeviceVector<Matrix<N, N, T>>* a)
{
  const std::size_t n = detail::elemCount(m);
  detail::requireSize(a, n, "jacobiPreCondGPU");
  const Matrix<N, N, T>* pa = n ? a->data() : nullptr;
  detail::forEachElem(m, [&](std::ptrdiff_t i) {
    Matrix<N, N, T> inv;
    return inverse(pa[i], inv) ? inv : Matrix<N, N, T>::identity();
  });
  return 0;
}

// Adds s times the identity to every block.
template <std::size_t N, typename T> int addToDiagGPU(double s, DeviceVector<Matrix<N, N, T>>* diagonal)
{
  const Matrix<N, N, T>* pd = diagonal ? diagonal->data() : nullptr;
  detail::forEachElem(diagonal, [&](std::ptrdiff_t i) {
    Matrix<N, N, T> b = pd[i];
    for(std::size_t k = 0; k < N; ++k)
      b(k, k) += T(s);
    return b;
  });
  return 0;
}

}
