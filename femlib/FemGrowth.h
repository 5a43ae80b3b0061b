#pragma once

// Per-cell growth parameters of the finite elements: rates per unit time and thresholds as
// engineering strains (stretch minus one).

#include "geom/Matrix.h"

#include <cstddef>

namespace vlt::fem {

struct Growth
{
  double kPar = 0;       // along the growth direction KPar
  double kPer = 0;       // across it
  double kIso = 0;       // isotropic
  double kParStrain = 0; // strain-driven rates
  double kPerStrain = 0;
  double kIsoStrain = 0;
  double kIsoStrainThresh = 0; // thresholds of the strain-driven rates (the isotropic one first)
  double kParStrainThresh = 0;
  double kPerStrainThresh = 0;
  int label = 0;
};

// Volume elements: a third growth axis orthogonal to KPar and KPer. Begins with the fields of
// Growth, so its leading part serves wherever a Growth is expected.
struct GrowthExt : Growth
{
  double kOrt = 0;
  double kOrtStrain = 0;
  double kOrtStrainThresh = 0;
};

// Equal when every rate, threshold and the label are (doubles by ==, so a NaN never is).
inline bool operator==(const Growth& a, const Growth& b)
{
  return a.kPar == b.kPar && a.kPer == b.kPer && a.kIso == b.kIso && a.kParStrain == b.kParStrain
         && a.kPerStrain == b.kPerStrain && a.kIsoStrain == b.kIsoStrain && a.kIsoStrainThresh == b.kIsoStrainThresh
         && a.kParStrainThresh == b.kParStrainThresh && a.kPerStrainThresh == b.kPerStrainThresh && a.label == b.label;
}
inline bool operator==(const GrowthExt& a, const GrowthExt& b)
{
  return static_cast<const Growth&>(a) == static_cast<const Growth&>(b) && a.kOrt == b.kOrt
         && a.kOrtStrain == b.kOrtStrain && a.kOrtStrainThresh == b.kOrtStrainThresh;
}

// Whether the growth tensor G = I + dt K of a step (symmetric) stretches every direction by more
// than zero: every pivot of its elimination, a ratio of its leading minors, is positive. A stretch
// of zero or less would make the rest shape flat or turn it inside out; a NaN is refused too.
template <std::size_t N> bool stretchesEveryDirection(const Matrix<N, N, double>& G)
{
  Matrix<N, N, double> a = G;
  for(std::size_t c = 0; c < N; ++c) {
    if(!(a(c, c) > 0))
      return false;
    for(std::size_t r = c + 1; r < N; ++r) {
      const double f = a(r, c) / a(c, c);
      for(std::size_t k = c; k < N; ++k)
        a(r, k) -= f * a(c, k);
    }
  }
  return true;
}

} // namespace vlt::fem
