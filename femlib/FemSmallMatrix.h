#pragma once

// Internal helpers of the volume kernels (wedge and tetra): Voigt conversion, the Green strain and
// the tangent contribution over N degrees of freedom, the symmetric eigen-decomposition (GSL, kept
// out of the public headers), principal-value records and the Cauchy stress.

#include "geom/Geometry.h"

#include <cmath>
#include <cstddef>

namespace vlt::fem::detail {

// The symmetric tensor of a Voigt 6-vector (xx, yy, zz, xy, xz, yz) with tensor shear entries.
inline Matrix3d voigtToTensor(const Vector<6, double>& v)
{
  return Matrix3d(v[0], v[3], v[4], v[3], v[1], v[5], v[4], v[5], v[2]);
}

// Reference-axis pairs (a, b) of the six Voigt components.
constexpr std::size_t VoigtPairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};

// The derivative matrices Ga(r, 3i + r) = dNi/dXa of the node gradients grad[i] (zero elsewhere)
// and the linear strain-displacement matrix B built from them: row k of pair (a, b) is row a of Ga
// for a normal component, (row a of Gb + row b of Ga) / 2 for a shear one.
template <std::size_t Nodes>
void fillShapeDerivatives(const Point3d (&grad)[Nodes], Matrix<6, 3 * Nodes, double>& B,
                          Matrix<3, 3 * Nodes, double>& G1, Matrix<3, 3 * Nodes, double>& G2,
                          Matrix<3, 3 * Nodes, double>& G3)
{
  B = Matrix<6, 3 * Nodes, double>();
  G1 = G2 = G3 = Matrix<3, 3 * Nodes, double>();
  Matrix<3, 3 * Nodes, double>* const G[3] = {&G1, &G2, &G3};
  for(std::size_t i = 0; i < Nodes; ++i)
    for(std::size_t a = 0; a < 3; ++a)
      for(std::size_t r = 0; r < 3; ++r)
        (*G[a])(r, 3 * i + r) = grad[i][a];
  for(std::size_t k = 0; k < 6; ++k) {
    const std::size_t a = VoigtPairs[k][0], b = VoigtPairs[k][1];
    if(a == b)
      B[k] = (*G[a])[a];
    else
      B[k] = ((*G[b])[a] + (*G[a])[b]) / 2.0;
  }
}

// Green-Lagrange strain E = B u + (g_a . g_b) / 2 with g_k = G_k u, and its exact derivative dE / du.
// The formulas hold for any B and G; nothing of their zero pattern is assumed.
template <std::size_t N>
void greenStrain(Vector<6, double>& E, Matrix<6, N, double>& dE, const Vector<N, double>& u,
                 const Matrix<6, N, double>& B, const Matrix<3, N, double>* const G[3])
{
  const Point3d g[3] = {*G[0] * u, *G[1] * u, *G[2] * u};
  const Vector<6, double> linear = B * u;
  // P[a][b][j] = sum over r of g_a[r] Gb(r, j), r ascending.
  double P[3][3][N];
  for(std::size_t a = 0; a < 3; ++a)
    for(std::size_t b = 0; b < 3; ++b) {
      double* p = P[a][b];
      for(std::size_t j = 0; j < N; ++j)
        p[j] = 0;
      for(std::size_t r = 0; r < 3; ++r) {
        const double ga = g[a][r];
        const Vector<N, double>& row = (*G[b])[r];
        for(std::size_t j = 0; j < N; ++j)
          p[j] += ga * row[j];
      }
    }
  for(std::size_t k = 0; k < 6; ++k) {
    const std::size_t a = VoigtPairs[k][0], b = VoigtPairs[k][1];
    E[k] = linear[k] + (g[a] * g[b]) / 2;
    for(std::size_t j = 0; j < N; ++j)
      dE(k, j) = B(k, j) + (P[a][b][j] + P[b][a][j]) / 2;
  }
}

// Product of two matrices, each entry summed over the inner index in ascending order from 0 (the
// order of the generic product), arranged so that the innermost loop runs along a row.
template <std::size_t N, std::size_t M, std::size_t K>
Matrix<N, K, double> product(const Matrix<N, M, double>& a, const Matrix<M, K, double>& b)
{
  Matrix<N, K, double> r;
  for(std::size_t i = 0; i < N; ++i) {
    Vector<K, double>& out = r[i];
    for(std::size_t j = 0; j < M; ++j) {
      const double x = a(i, j);
      const Vector<K, double>& row = b[j];
      for(std::size_t k = 0; k < K; ++k)
        out[k] += x * row[k];
    }
  }
  return r;
}

// The value g[n] when G(r, 3n + c) is g[n] for r = c and 0 otherwise, all finite: the layout of
// the shape-function derivative matrices. False for any other matrix.
template <std::size_t N>
bool nodeDiagonal(const Matrix<3, N, double>& G, double (&g)[N / 3])
{
  for(std::size_t n = 0; n < N / 3; ++n) {
    const double v = G(0, 3 * n);
    if(!std::isfinite(v))
      return false;
    for(std::size_t r = 0; r < 3; ++r)
      for(std::size_t c = 0; c < 3; ++c)
        if(G(r, 3 * n + c) != (r == c ? v : 0.0))
          return false;
    g[n] = v;
  }
  return true;
}

// Adds factor * T to K, T = B^T W D B + sum_k S_k Gamma_k (material and initial-stress terms). W is
// the shear-doubling diag(1, 1, 1, 2, 2, 2), applied as a full product when `doubleShear` is set.
// The evaluation order is fixed: the products of the material term in turn, then per entry the
// material term plus the six stress terms in the order S0 ... S5, each mixed pair summed with the
// lower reference axis first, the sum scaled by the factor and added to K. For derivative
// matrices of the usual layout the initial-stress sums skip their zero products, which leaves
// every nonzero value as it is.
template <std::size_t N>
void addTangent(const Matrix<6, N, double>& B, const Matrix<6, 6, double>& D, const Matrix<3, N, double>& G1,
                const Matrix<3, N, double>& G2, const Matrix<3, N, double>& G3, const Vector<6, double>& S,
                double factor, bool doubleShear, Matrix<N, N, double>& K)
{
  Matrix<N, 6, double> Bt = B.transpose();
  if(doubleShear) {
    Matrix<6, 6, double> W = Matrix<6, 6, double>::identity();
    W(3, 3) = W(4, 4) = W(5, 5) = 2;
    Bt = product(Bt, W);
  }
  const Matrix<N, N, double> material = product(product(Bt, D), B);

  constexpr std::size_t Nodes = N / 3;
  double g[3][Nodes];
  if(nodeDiagonal(G1, g[0]) && nodeDiagonal(G2, g[1]) && nodeDiagonal(G3, g[2])) {
    for(std::size_t n = 0; n < Nodes; ++n)
      for(std::size_t m = 0; m < Nodes; ++m) {
        auto gg = [&g, n, m](std::size_t a, std::size_t b) { return g[a][n] * g[b][m]; };
        const double t0 = gg(0, 0) * S[0], t1 = gg(1, 1) * S[1], t2 = gg(2, 2) * S[2];
        const double t3 = (gg(0, 1) + gg(1, 0)) * S[3], t4 = (gg(0, 2) + gg(2, 0)) * S[4];
        const double t5 = (gg(1, 2) + gg(2, 1)) * S[5];
        for(std::size_t c = 0; c < 3; ++c)
          for(std::size_t d = 0; d < 3; ++d) {
            const std::size_t i = 3 * n + c, j = 3 * m + d;
            double t = material(i, j);
            if(c == d) {
              t += t0;
              t += t1;
              t += t2;
              t += t3;
              t += t4;
              t += t5;
            }
            K(i, j) += t * factor;
          }
      }
    return;
  }

  const Matrix<3, N, double>* const G[3] = {&G1, &G2, &G3};
  for(std::size_t i = 0; i < N; ++i)
    for(std::size_t j = 0; j < N; ++j) {
      // (Ga^T Gb)(i, j)
      auto gg = [&G, i, j](std::size_t a, std::size_t b) {
        double s = 0;
        for(std::size_t r = 0; r < 3; ++r)
          s += (*G[a])(r, i) * (*G[b])(r, j);
        return s;
      };
      double t = material(i, j);
      t += gg(0, 0) * S[0];
      t += gg(1, 1) * S[1];
      t += gg(2, 2) * S[2];
      t += (gg(0, 1) + gg(1, 0)) * S[3];
      t += (gg(0, 2) + gg(2, 0)) * S[4];
      t += (gg(1, 2) + gg(2, 1)) * S[5];
      K(i, j) += t * factor;
    }
}

// Internal nodal forces -factor * dE^T W S of a stress S against a strain derivative dE.
template <std::size_t N>
Vector<N, double> stressForces(const Matrix<6, N, double>& dE, const Vector<6, double>& S, double factor)
{
  const Vector<6, double> Sw(S[0], S[1], S[2], 2 * S[3], 2 * S[4], 2 * S[5]);
  Vector<N, double> f;
  for(std::size_t j = 0; j < N; ++j) {
    double s = 0;
    for(std::size_t i = 0; i < 6; ++i)
      s += dE(i, j) * Sw[i];
    f[j] = -factor * s;
  }
  return f;
}

// Cofactor matrix of a 3 x 3 matrix (the adjugate transposed).
inline Matrix3d cofactors(const Matrix3d& m)
{
  return Matrix3d(m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1), m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2),
                  m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0), m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2),
                  m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0), m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1),
                  m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1), m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2),
                  m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0));
}

// Eigenvalues of a symmetric 3 x 3 matrix, largest first, and their unit eigenvectors as the
// columns of `vectors`. The GSL objects live for this call only.
void symmetricEigen3(const Matrix3d& m, Point3d& values, Matrix3d& vectors);

// Principal-value record of a symmetric tensor: row 0 the direction of the largest value, row 1
// that of the middle one (each turned by `turn`), row 2 the three values, largest first.
Matrix3d principalRecord(const Matrix3d& tensor, const Matrix3d& turn);
// The same with the directions as the decomposition gives them.
Matrix3d principalRecord(const Matrix3d& tensor);

// Cauchy stress (1 / det F) F S F^T of a second Piola-Kirchhoff stress in Voigt order.
Matrix3d cauchyStress(const Matrix3d& F, const Vector<6, double>& S);

} // namespace vlt::fem::detail
