// Stiffness of the transversely isotropic material and the neo-Hookean stress and tangent.

#include "FemMaterial.h"

#include "FemSmallMatrix.h"

#include "base/QStringStream.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vlt::fem {

Matrix<6, 6, double> TransIsoMaterial::stiffnessMatrix3D(QString axisFibers) const
{
  Matrix<6, 6, double> D;
  const bool alongY = axisFibers == QLatin1String("y");
  if(!alongY && axisFibers != QLatin1String("z")) {
    std::cerr << "TransIsoMaterial::stiffnessMatrix3D: internal error, bad value for axisFibers " << axisFibers
              << std::endl;
    return D;
  }
  const double Ep = youngE1E3, Ef = youngE2, nu = poisson;
  // Poisson ratios of the fibre-plane coupling and of the isotropy plane.
  double nuPf = nu, nuP = nu;
  if(Ep != Ef) {
    nuPf = nu / (Ef / Ep);
    nuP = 1 - (1 - 2 * nu) - nuPf;
  }
  const double delta = (1 + nuP) * (1 - nuP - 2 * nuPf * nu);
  const double a = Ep * (1 - nuPf * nu) / delta;
  const double b = Ef * (1 - nuP * nuP) / delta;
  const double p = Ep * (nuP + nuPf * nu) / delta;
  const double q = Ep * nu * (1 + nuP) / delta;
  const double g = Ep / (1 + nu);  // twice the shear modulus of the planes holding the fibres
  const double h = Ep / (1 + nuP); // twice the shear modulus of the isotropy plane
  auto set = [&D](std::size_t i, std::size_t j, double v) { D(i, j) = D(j, i) = v; };
  if(alongY) {
    set(0, 0, a), set(1, 1, b), set(2, 2, a);
    set(0, 1, q), set(0, 2, p), set(1, 2, q);
    set(3, 3, g), set(4, 4, h), set(5, 5, g);
  } else {
    set(0, 0, a), set(1, 1, a), set(2, 2, b);
    set(0, 1, p), set(0, 2, q), set(1, 2, q);
    set(3, 3, h), set(4, 4, g), set(5, 5, g);
  }
  return D;
}

std::pair<double, double> poissonBounds(double youngE1E3, double youngE2)
{
  // With r = E1E3 / E2 the stiffness of stiffnessMatrix3D is positive definite when
  // -1 < nu, -1/r < nu < 1/2 and |nu (2 - r)| < 1 (the in-plane ratio 2 nu - nu r).
  const double r = youngE1E3 / youngE2, k = std::fabs(2 - r);
  double lo = std::max(-1.0, -1 / r), hi = 0.5;
  if(k > 0) {
    lo = std::max(lo, -1 / k);
    hi = std::min(hi, 1 / k);
  }
  return {lo, hi};
}

namespace {
QString modulusProblem(const char* what, double value)
{
  if(std::isfinite(value) && value > 0)
    return QString();
  return QString("%1 must be a finite number above 0, got %2").arg(what).arg(value);
}
} // namespace

QString unsolvable(const TransIsoMaterial& m)
{
  for(const QString& problem : {modulusProblem("Young's modulus E1E3", m.youngE1E3),
                                modulusProblem("Young's modulus E2", m.youngE2)})
    if(!problem.isEmpty())
      return problem;
  const auto [lo, hi] = poissonBounds(m.youngE1E3, m.youngE2);
  if(m.poisson > lo && m.poisson < hi)
    return QString();
  if(m.youngE1E3 == m.youngE2)
    return QString("Poisson's ratio must lie between -1 and 0.5, got %1").arg(m.poisson);
  return QString("Poisson's ratio must lie between %1 and %2 with E1E3 %3 and E2 %4, got %5")
      .arg(lo)
      .arg(hi)
      .arg(m.youngE1E3)
      .arg(m.youngE2)
      .arg(m.poisson);
}

QString unsolvable(const NeoHookeanMaterial& m)
{
  const QString problem = modulusProblem("C1", m.c1);
  if(!problem.isEmpty())
    return problem;
  if(std::isfinite(m.c2) && m.c1 + 3 * m.c2 > 0)
    return QString();
  return QString("C1 + 3 C2 (the bulk modulus) must be above 0, got C1 %1 and C2 %2").arg(m.c1).arg(m.c2);
}

namespace {
// Voigt index of the tensor index pair (i, j), in either order.
constexpr std::size_t voigt(std::size_t i, std::size_t j)
{
  constexpr std::size_t table[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
  return table[i][j];
}
} // namespace

void getSecondPKStressTensAndStiffMatrixNeoHookean(const NeoHookeanMaterial& material, const Vector<6, double>& E,
                                                   Vector<6, double>& S, Matrix<6, 6, double>& T)
{
  const double c1 = material.c1, c2 = material.c2;
  const Matrix3d C(1 + 2 * E[0], 2 * E[3], 2 * E[4], 2 * E[3], 1 + 2 * E[1], 2 * E[5], 2 * E[4], 2 * E[5],
                   1 + 2 * E[2]);
  const double detC = C(0, 0) * C(1, 1) * C(2, 2) + C(0, 1) * C(1, 2) * C(2, 0) + C(0, 2) * C(1, 0) * C(2, 1)
                      - C(0, 2) * C(1, 1) * C(2, 0) - C(0, 0) * C(1, 2) * C(2, 1) - C(0, 1) * C(1, 0) * C(2, 2);
  // A zero or negative det C has no logarithm: the element is flat or inverted.
  if(detC <= 0)
    throw QString("getSecondPK-StressTensNeoHookean: the cauchy strain tensor is singular");
  const Matrix3d Ci = detail::cofactors(C).transpose() / detC;
  const double L = std::log(detC);

  for(std::size_t i = 0; i < 3; ++i)
    S[i] = 2 * (c1 - c1 * Ci(i, i) + L * c2 * Ci(i, i));
  S[3] = 2 * (L * c2 * Ci(0, 1) - Ci(0, 1) * c1);
  S[4] = 2 * (L * c2 * Ci(0, 2) - Ci(0, 2) * c1);
  S[5] = 2 * (L * c2 * Ci(1, 2) - Ci(1, 2) * c1);

  Matrix<6, 6, double> D;
  for(std::size_t a = 0; a < 3; ++a)
    for(std::size_t b = 0; b < 3; ++b)
      for(std::size_t c = 0; c < 3; ++c)
        for(std::size_t d = 0; d < 3; ++d)
          D(voigt(a, b), voigt(c, d)) = 2
                                        * ((Ci(a, c) * Ci(b, d) + Ci(a, d) * Ci(b, c)) * (c1 - 0.5 * c2 * L)
                                           + c2 * Ci(a, b) * Ci(c, d));
  for(std::size_t I = 0; I < 6; ++I)
    for(std::size_t J = 0; J < 6; ++J)
      T(I, J) = (I < 3 ? 1.0 : 2.0) * (J < 3 ? 1.0 : 2.0) * D(I, J);
}

} // namespace vlt::fem
