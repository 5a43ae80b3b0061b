#pragma once

// The assembly steps that the triangle and tetra diffusion kernels share: adding an element's
// matrices, scaled by the model's constants, into the solver entries its cached pointers name.
// Several threads add into the entries of shared vertices and edges, so every addition is a
// lock-free compare-and-swap; the attributes are only read.

#include "MorphogenData.h"

#include "base/AtomicDouble.h"

#include <QString>

#include <cstddef>

namespace vlt::fem::diffusion {

inline void require(const void* attr, const char* message)
{
  if(!attr)
    throw QString(message);
}

template <typename Element> void addDeriv(const Element& e, std::size_t i, double v)
{
  atomicAdd((*e.derivatives[i])[0], v);
}

template <typename Element> void addJac(const Element& e, std::size_t r, std::size_t c, double v)
{
  atomicAdd((*e.jacobian[r][c])(0, 0), v);
}

// J(r, c) += -D K(r, c) - decay M(r, c) for every node pair (M null: diffusion alone).
template <typename Element, typename Mat>
void addJacobian(const Element& e, const Mat& K, double D, const Mat* M, double decay)
{
  constexpr std::size_t n = Element::nodeCount;
  for(std::size_t r = 0; r < n; ++r)
    for(std::size_t c = 0; c < n; ++c)
      addJac(e, r, c, M ? -(K(r, c) * D) - (*M)(r, c) * decay : -(K(r, c) * D));
}

// dx_i += sum over j != i of (c_j - c_i) (-D) K(i, j): -D (K c)_i, as rows of K sum to zero, and
// exactly zero for a uniform field; with M and F also - decay (M c)_i + P F_i. One shared
// addition per node; value(i) is the concentration of node i.
template <typename Element, typename Mat, typename Vec, typename Value>
void addTimeDerivative(const Element& e, const Mat& K, const Mat* M, const Vec* F, Value&& value, double D, double P,
                       double decay)
{
  constexpr std::size_t n = Element::nodeCount;
  double c[n];
  for(std::size_t i = 0; i < n; ++i)
    c[i] = value(i);
  for(std::size_t i = 0; i < n; ++i) {
    double sum = 0;
    for(std::size_t j = 0; j < n; ++j)
      if(j != i)
        sum += (c[j] - c[i]) * (-D) * K(i, j);
    if(M)
      for(std::size_t j = 0; j < n; ++j)
        sum -= decay * (*M)(i, j) * c[j];
    if(F)
      sum += P * (*F)[i];
    addDeriv(e, i, sum);
  }
}

// The steady state's right-hand side at the free nodes: the fixed values moved across,
// -(D K(i, j) + decay M(i, j)) g_j for each fixed j, then P F_i. Fixed nodes get nothing.
template <typename Element, typename Mat, typename Vec>
void addDirect(const Element& e, const Mat& K, const Mat* M, const Vec* F, const MorphogenDirichletAttr& dirichlet,
               double D, double P, double decay)
{
  constexpr std::size_t n = Element::nodeCount;
  for(std::size_t i = 0; i < n; ++i) {
    if(dirichlet[e.vertices[i]].dirichlet != 0)
      continue;
    for(std::size_t j = 0; j < n; ++j) {
      const MorphogenDirichlet& dj = dirichlet[e.vertices[j]];
      if(j == i || dj.dirichlet == 0)
        continue;
      const double a = M ? D * K(i, j) + decay * (*M)(i, j) : D * K(i, j);
      addDeriv(e, i, a * (-dj.value));
    }
    if(F)
      addDeriv(e, i, P * (*F)[i]);
  }
}

// The five kernels over an element's terms: Terms(element, indexAttr) gives closedK(), gaussK(),
// mass() and load() of the element at its current positions, and Terms::gaussJacobian says which
// stiffness the diffusion-only Jacobian takes. The attribute tests come before any addition.
template <typename Terms, typename Element>
bool jacobian(const Element& e, const IndexAttr* indexAttr, const MorphogenAttr* morphogenAttr, double D)
{
  require(morphogenAttr, "calcDiffusionJacobian Morphogen attribute empty");
  const Terms x(e, *indexAttr);
  const auto K = Terms::gaussJacobian ? x.gaussK() : x.closedK();
  addJacobian(e, K, D, static_cast<decltype(K)*>(nullptr), 0);
  return true;
}

template <typename Terms, typename Element>
bool prodDecayJacobian(const Element& e, const IndexAttr* indexAttr, const MorphogenAttr* morphogenAttr, double D,
                       double decay)
{
  require(morphogenAttr, "calcDiffusionJacobian Morphogen attribute empty");
  const Terms x(e, *indexAttr);
  const auto K = x.closedK(), M = x.mass();
  addJacobian(e, K, D, &M, decay);
  return true;
}

// The time derivative with production and decay, the mass and load only when they count.
template <typename Terms, typename Element, typename Value>
void timeDerivative(const Element& e, const IndexAttr& indexAttr, Value&& value, double D, double P, double decay)
{
  const Terms x(e, indexAttr);
  if(P == 0 && decay == 0) {
    const auto K = x.closedK();
    addTimeDerivative(e, K, static_cast<decltype(K)*>(nullptr), static_cast<decltype(x.load())*>(nullptr), value, D,
                      0, 0);
    return;
  }
  const auto K = x.closedK(), M = x.mass();
  const auto F = x.load();
  addTimeDerivative(e, K, &M, &F, value, D, P, decay);
}

template <typename Terms, typename Element>
bool prodDecayDerivatives(const Element& e, const IndexAttr* indexAttr, const MorphogenAttr* morphogenAttr, double D,
                          double P, double decay)
{
  require(morphogenAttr, "calcDiffusionDerivatives Morphogen attribute empty");
  const MorphogenAttr& morphogen = *morphogenAttr;
  timeDerivative<Terms>(e, *indexAttr, [&](std::size_t i) { return morphogen[e.vertices[i]].value; }, D, P, decay);
  return true;
}

template <typename Terms, typename Element>
bool derivatives(const Element& e, const IndexAttr* indexAttr, const MorphogenAttr* morphogenAttr, double D)
{
  return prodDecayDerivatives<Terms>(e, indexAttr, morphogenAttr, D, 0, 0);
}

// prodDecayDerivatives with the nodes' concentration records bound: values[i] is node i's.
template <typename Terms, typename Element>
bool prodDecayDerivatives(const Element& e, const IndexAttr& indexAttr, const MorphogenData* const* values, double D,
                          double P, double decay)
{
  timeDerivative<Terms>(e, indexAttr, [&](std::size_t i) { return values[i]->value; }, D, P, decay);
  return true;
}

// With production and decay: the Gauss-rule stiffness, mass and load; without: the closed form.
template <typename Terms, typename Element>
bool direct(const Element& e, const IndexAttr* indexAttr, const MorphogenAttr* morphogenAttr,
            const MorphogenDirichletAttr* dirichletAttr, double D, const double* P, double decay)
{
  require(morphogenAttr, "calcDiffusionDerivativesDirect Morphogen attribute empty");
  require(dirichletAttr, "calcDiffusionDerivativesDirect Dirichlet attribute empty");
  const Terms x(e, *indexAttr);
  if(P) {
    const auto K = x.gaussK(), M = x.mass();
    const auto F = x.load();
    addDirect(e, K, &M, &F, *dirichletAttr, D, *P, decay);
  } else {
    const auto K = x.closedK();
    addDirect(e, K, static_cast<decltype(K)*>(nullptr), static_cast<decltype(x.load())*>(nullptr), *dirichletAttr,
              D, 0, 0);
  }
  return true;
}

} // namespace vlt::fem::diffusion
