#pragma once

// Helpers of the element kernel tests: random inputs, matrix comparison, central differences and
// the numpy oracle (fem_oracle.py, run with Debian's python).

#include "PythonOracle.h"

#include "geom/Geometry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>

namespace vlt::test {

// Largest absolute entry difference of two matrices.
template <std::size_t N, std::size_t M>
double maxDiff(const Matrix<N, M, double>& a, const Matrix<N, M, double>& b)
{
  double d = 0;
  for(std::size_t i = 0; i < N; ++i)
    for(std::size_t j = 0; j < M; ++j)
      d = std::max(d, std::fabs(a(i, j) - b(i, j)));
  return d;
}
template <std::size_t N>
double maxDiff(const Vector<N, double>& a, const Vector<N, double>& b)
{
  double d = 0;
  for(std::size_t i = 0; i < N; ++i)
    d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}
template <std::size_t N, std::size_t M>
double maxAbs(const Matrix<N, M, double>& a)
{
  return maxDiff(a, Matrix<N, M, double>());
}

class Random
{
public:
  explicit Random(unsigned seed) : _gen(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(_gen); }
  Point3d point(double lo = -1, double hi = 1) { return Point3d(uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)); }
  // A rotation from a random unit quaternion.
  Matrix3d rotation()
  {
    std::normal_distribution<double> n;
    double q[4] = {n(_gen), n(_gen), n(_gen), n(_gen)};
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for(double& v : q)
      v /= l;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    return Matrix3d(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 2 * (x * y + w * z),
                    1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 2 * (x * z - w * y), 2 * (y * z + w * x),
                    1 - 2 * (x * x + y * y));
  }
  std::mt19937_64& engine() { return _gen; }

private:
  std::mt19937_64 _gen;
};

// Central difference (f(x + h e_j) - f(x - h e_j)) / 2h of a vector function, column j.
template <std::size_t N, std::size_t M, typename F>
Matrix<N, M, double> centralDifference(const Vector<M, double>& x, double h, F f)
{
  Matrix<N, M, double> J;
  for(std::size_t j = 0; j < M; ++j) {
    Vector<M, double> xp = x, xm = x;
    xp[j] += h;
    xm[j] -= h;
    const Vector<N, double> d = (f(xp) - f(xm)) / (2 * h);
    for(std::size_t i = 0; i < N; ++i)
      J(i, j) = d[i];
  }
  return J;
}

// Node positions as node-major degrees of freedom (3 * node + component), and back.
template <std::size_t N>
Vector<3 * N, double> nodeDofs(const Point3d (&p)[N])
{
  Vector<3 * N, double> v;
  for(std::size_t i = 0; i < N; ++i)
    for(std::size_t k = 0; k < 3; ++k)
      v[3 * i + k] = p[i][k];
  return v;
}
template <std::size_t N>
void nodesFromDofs(const Vector<3 * N, double>& v, Point3d (&p)[N])
{
  for(std::size_t i = 0; i < N; ++i)
    p[i] = Point3d(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
}
// Nodal force rows as degrees of freedom.
template <std::size_t N>
Vector<3 * N, double> forceDofs(const Matrix<N, 3, double>& f)
{
  Point3d rows[N];
  for(std::size_t i = 0; i < N; ++i)
    rows[i] = f[i];
  return nodeDofs(rows);
}

inline QJsonArray toJson(const double* v, std::size_t n)
{
  QJsonArray a;
  for(std::size_t i = 0; i < n; ++i)
    a.append(v[i]);
  return a;
}
template <std::size_t N>
QJsonArray toJson(const Vector<N, double>& v)
{
  return toJson(v.data(), N);
}
template <std::size_t N, std::size_t M>
QJsonArray toJson(const Matrix<N, M, double>& m)
{
  return toJson(m.data(), N * M);
}
template <typename T>
T fromJson(const QJsonValue& value)
{
  T t;
  const QJsonArray a = value.toArray();
  double* d = t.data();
  for(int i = 0; i < a.size(); ++i)
    d[i] = a[i].toDouble();
  return t;
}

struct FemOracle
{
  int code = -1;
  QJsonObject out;
  QByteArray err;
};

// Runs fem_oracle.py on a JSON request; code 77 means numpy or scipy is missing.
inline FemOracle runFemOracle(const QJsonObject& request)
{
  const OracleResult run =
      runPython("tests/fem/kernels/fem_oracle.py", {}, QJsonDocument(request).toJson(QJsonDocument::Compact));
  FemOracle r;
  r.code = run.code;
  r.out = run.json();
  r.err = run.err;
  return r;
}

} // namespace vlt::test

// Skips the test when the oracle's modules are missing, fails it on another error.
#define VLT_FEM_ORACLE(result, request)                                                                  \
  const ::vlt::test::FemOracle result = ::vlt::test::runFemOracle(request);                             \
  if(result.code == 77)                                                                                  \
    GTEST_SKIP() << result.err.toStdString();                                                            \
  ASSERT_EQ(result.code, 0) << result.err.toStdString()
