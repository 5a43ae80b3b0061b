#pragma once

// Fixed-size N x M matrix: N rows of M components, stored row after row, element (i, j) at
// i * M + j. Trivially copyable with no other member, so it copies as raw bytes.

#include "geom/Vector.h"

#include <cmath>
#include <cstddef>
#include <istream>
#include <ostream>
#include <type_traits>
#include <utility>

namespace vlt {

template <std::size_t N, std::size_t M, typename T>
class Matrix
{
  static_assert(N > 0 && M > 0, "a matrix has at least one row and one column");

  template <typename... Args>
  using AllConvertible = std::conjunction<std::is_convertible<Args, T>...>;

public:
  using value_type = T;
  using Row = Vector<M, T>;

  // All elements zero.
  constexpr Matrix() noexcept : _rows{} {}

  // N * M values, row after row.
  template <typename... Args,
            std::enable_if_t<sizeof...(Args) == N * M && (N * M > 1) && AllConvertible<Args...>::value, int> = 0>
  constexpr Matrix(const Args&... args) noexcept : _rows{}
  {
    const T values[] = {static_cast<T>(args)...};
    for(std::size_t k = 0; k < N * M; ++k)
      _rows[k / M][k % M] = values[k];
  }

  template <typename U, std::enable_if_t<!std::is_same<U, T>::value, int> = 0>
  constexpr explicit Matrix(const Matrix<N, M, U>& other) noexcept : _rows{}
  {
    for(std::size_t i = 0; i < N; ++i)
      _rows[i] = Row(other[i]);
  }

  static constexpr Matrix identity() noexcept
  {
    static_assert(N == M, "identity needs a square matrix");
    Matrix r;
    for(std::size_t i = 0; i < N; ++i)
      r._rows[i][i] = T(1);
    return r;
  }

  static constexpr std::size_t nbRows() noexcept { return N; }
  static constexpr std::size_t nbColumns() noexcept { return M; }

  constexpr Row& operator[](std::size_t i) noexcept { return _rows[i]; }
  constexpr const Row& operator[](std::size_t i) const noexcept { return _rows[i]; }
  constexpr T& operator()(std::size_t i, std::size_t j) noexcept { return _rows[i][j]; }
  constexpr const T& operator()(std::size_t i, std::size_t j) const noexcept { return _rows[i][j]; }

  // The N * M elements, row after row.
  T* data() noexcept { return _rows[0].data(); }
  const T* data() const noexcept { return _rows[0].data(); }

  constexpr Matrix<M, N, T> transpose() const noexcept
  {
    Matrix<M, N, T> r;
    for(std::size_t i = 0; i < N; ++i)
      for(std::size_t j = 0; j < M; ++j)
        r(j, i) = _rows[i][j];
    return r;
  }

  constexpr Matrix& operator+=(const Matrix& o) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      _rows[i] += o._rows[i];
    return *this;
  }
  constexpr Matrix& operator-=(const Matrix& o) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      _rows[i] -= o._rows[i];
    return *this;
  }
  constexpr Matrix& operator*=(const T& s) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      _rows[i] *= s;
    return *this;
  }
  constexpr Matrix& operator/=(const T& s) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      _rows[i] /= s;
    return *this;
  }

  friend constexpr Matrix operator+(Matrix a, const Matrix& b) noexcept { return a += b; }
  friend constexpr Matrix operator-(Matrix a, const Matrix& b) noexcept { return a -= b; }
  friend constexpr Matrix operator-(const Matrix& a) noexcept
  {
    Matrix r;
    for(std::size_t i = 0; i < N; ++i)
      r._rows[i] = -a._rows[i];
    return r;
  }
  friend constexpr Matrix operator*(Matrix a, const T& s) noexcept { return a *= s; }
  friend constexpr Matrix operator*(const T& s, Matrix a) noexcept { return a *= s; }
  friend constexpr Matrix operator/(Matrix a, const T& s) noexcept { return a /= s; }

  // Matrix times column vector.
  friend constexpr Vector<N, T> operator*(const Matrix& m, const Vector<M, T>& v) noexcept
  {
    Vector<N, T> r;
    for(std::size_t i = 0; i < N; ++i)
      r[i] = m._rows[i] * v;
    return r;
  }

  friend constexpr bool operator==(const Matrix& a, const Matrix& b) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      if(a._rows[i] != b._rows[i])
        return false;
    return true;
  }
  friend constexpr bool operator!=(const Matrix& a, const Matrix& b) noexcept { return !(a == b); }

private:
  Row _rows[N];
};

// Product of an N x M and an M x K matrix.
template <std::size_t N, std::size_t M, std::size_t K, typename T>
constexpr Matrix<N, K, T> operator*(const Matrix<N, M, T>& a, const Matrix<M, K, T>& b) noexcept
{
  Matrix<N, K, T> r;
  for(std::size_t i = 0; i < N; ++i)
    for(std::size_t k = 0; k < K; ++k) {
      T s = T();
      for(std::size_t j = 0; j < M; ++j)
        s += a(i, j) * b(j, k);
      r(i, k) = s;
    }
  return r;
}

template <std::size_t N, std::size_t M, typename T>
constexpr Matrix<M, N, T> transpose(const Matrix<N, M, T>& m) noexcept
{
  return m.transpose();
}

// Determinant: closed forms up to 3 x 3, elimination with partial pivoting above.
template <std::size_t N, typename T>
T det(const Matrix<N, N, T>& m) noexcept
{
  if constexpr(N == 1)
    return m(0, 0);
  else if constexpr(N == 2)
    return m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
  else if constexpr(N == 3)
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0))
           + m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
  else {
    static_assert(std::is_floating_point<T>::value, "det above 3 x 3 needs floating-point elements");
    Matrix<N, N, T> a = m;
    T d = T(1);
    for(std::size_t c = 0; c < N; ++c) {
      std::size_t p = c;
      for(std::size_t r = c + 1; r < N; ++r)
        if(std::fabs(a(r, c)) > std::fabs(a(p, c)))
          p = r;
      if(a(p, c) == T(0))
        return T(0);
      if(p != c) {
        std::swap(a[p], a[c]);
        d = -d;
      }
      d *= a(c, c);
      for(std::size_t r = c + 1; r < N; ++r) {
        const T f = a(r, c) / a(c, c);
        for(std::size_t k = c; k < N; ++k)
          a(r, k) -= f * a(c, k);
      }
    }
    return d;
  }
}

// Inverse by Gauss-Jordan elimination with partial pivoting. Returns false, leaving `inv`
// untouched, when the matrix is singular or the result is not finite.
template <std::size_t N, typename T>
bool inverse(const Matrix<N, N, T>& m, Matrix<N, N, T>& inv) noexcept
{
  static_assert(std::is_floating_point<T>::value, "inverse needs floating-point elements");
  Matrix<N, N, T> a = m;
  Matrix<N, N, T> r = Matrix<N, N, T>::identity();
  for(std::size_t c = 0; c < N; ++c) {
    std::size_t p = c;
    for(std::size_t k = c + 1; k < N; ++k)
      if(std::fabs(a(k, c)) > std::fabs(a(p, c)))
        p = k;
    if(!(a(p, c) != T(0)))
      return false;
    std::swap(a[p], a[c]);
    std::swap(r[p], r[c]);
    const T pivot = a(c, c);
    a[c] /= pivot;
    r[c] /= pivot;
    for(std::size_t k = 0; k < N; ++k) {
      if(k == c || a(k, c) == T(0))
        continue;
      const T f = a(k, c);
      a[k] -= a[c] * f;
      r[k] -= r[c] * f;
    }
  }
  for(std::size_t i = 0; i < N; ++i)
    for(std::size_t j = 0; j < N; ++j)
      if(!std::isfinite(r(i, j)))
        return false;
  inv = r;
  return true;
}

// Maps a point through a homogeneous 4 x 4 matrix: the first three components of M (p, 1),
// divided by the fourth. A fourth component of zero (a point at infinity) leaves them undivided.
template <typename T>
constexpr Vector<3, T> multiplyPoint(const Matrix<4, 4, T>& m, const Vector<3, T>& p) noexcept
{
  const Vector<4, T> h = m * Vector<4, T>(p[0], p[1], p[2], T(1));
  const Vector<3, T> r(h[0], h[1], h[2]);
  return h[3] == T(0) ? r : r / h[3];
}

// Elements row after row, separated by single blanks.
template <std::size_t N, std::size_t M, typename T>
std::ostream& operator<<(std::ostream& os, const Matrix<N, M, T>& m)
{
  for(std::size_t i = 0; i < N; ++i) {
    if(i > 0)
      os << ' ';
    os << m[i];
  }
  return os;
}

// N * M whitespace-separated numbers, row after row; on failure the matrix is unchanged.
template <std::size_t N, std::size_t M, typename T>
std::istream& operator>>(std::istream& is, Matrix<N, M, T>& m)
{
  Matrix<N, M, T> r;
  for(std::size_t i = 0; i < N; ++i)
    if(!(is >> r[i]))
      return is;
  m = r;
  return is;
}

static_assert(std::is_trivially_copyable<Matrix<4, 4, double>>::value, "Matrix must copy as bytes");
static_assert(std::is_standard_layout<Matrix<4, 4, double>>::value, "Matrix must have standard layout");
static_assert(sizeof(Matrix<4, 4, double>) == 16 * sizeof(double), "Matrix<4,4,double> is 16 doubles");
static_assert(sizeof(Matrix<2, 3, double>) == 6 * sizeof(double), "Matrix<2,3,double> is 6 doubles");

} // namespace vlt
