#pragma once

// The two hyperelastic materials of the elastic elements. Strains, stresses and stiffnesses are
// in Voigt order (xx, yy, zz, xy, xz, yz) with tensor shear components (E_xy, not 2 E_xy).

#include "geom/Geometry.h"

#include <QString>

#include <utility>

namespace vlt::fem {

// Polymorphic base of the material records.
class Material
{
public:
  virtual ~Material() = default;
};

// Transversely isotropic St. Venant-Kirchhoff material: S = D E with a constant stiffness D.
class TransIsoMaterial : public Material
{
public:
  TransIsoMaterial() = default;
  TransIsoMaterial(double youngE1E3, double youngE2, double poisson, int label = 0)
    : youngE1E3(youngE1E3), youngE2(youngE2), poisson(poisson), label(label)
  {
  }

  // 6 x 6 stiffness (row: stress component, column: strain component) with the fibres along the
  // local axis "y" or "z". Any other axis text prints a message and gives the zero matrix.
  Matrix<6, 6, double> stiffnessMatrix3D(QString axisFibers) const;

  // The defaults are those of a new material map (MPa).
  double youngE1E3 = 100; // Young's modulus across the fibres (isotropy plane)
  double youngE2 = 100;   // Young's modulus along the fibres
  double poisson = 0.3;
  int label = 0; // tag carried with the record, not read by the mechanics
};

// Compressible neo-Hookean material, psi = c1 (tr C - 3 - ln det C) + c2 / 2 (ln det C)^2.
class NeoHookeanMaterial : public Material
{
public:
  NeoHookeanMaterial() = default;
  NeoHookeanMaterial(double c1, double c2, int label = 0) : c1(c1), c2(c2), label(label) {}

  double c1 = 100; // mu / 2 at small strain
  double c2 = 100; // weight of the volume term
  int label = 0;
};

// The open interval of Poisson ratios that give a positive definite stiffness with these two
// moduli (both above 0): (-1, 0.5) when they are equal.
std::pair<double, double> poissonBounds(double youngE1E3, double youngE2);

// Why a material cannot be solved, or an empty text when it can: moduli finite and above 0 and
// the Poisson ratio within poissonBounds; for the neo-Hookean material c1 finite and above 0 and
// a bulk modulus above 0 (c1 + 3 c2 > 0).
QString unsolvable(const TransIsoMaterial& material);
QString unsolvable(const NeoHookeanMaterial& material);

// Equal when every number is (doubles by ==, so a NaN never is).
inline bool operator==(const TransIsoMaterial& a, const TransIsoMaterial& b)
{
  return a.youngE1E3 == b.youngE1E3 && a.youngE2 == b.youngE2 && a.poisson == b.poisson
         && a.label == b.label;
}
inline bool operator==(const NeoHookeanMaterial& a, const NeoHookeanMaterial& b)
{
  return a.c1 == b.c1 && a.c2 == b.c2 && a.label == b.label;
}

// Second Piola-Kirchhoff stress S of the Green strain E and the 6 x 6 tangent T of the wedge's
// analytic Jacobian, its shear rows and columns doubled. T is the material's linearised tangent,
// not the exact derivative of S (equal to it for c2 = 0). Throws a QString when det(I + 2E) <= 0.
void getSecondPKStressTensAndStiffMatrixNeoHookean(const NeoHookeanMaterial& material, const Vector<6, double>& E,
                                                   Vector<6, double>& S, Matrix<6, 6, double>& T);

} // namespace vlt::fem
