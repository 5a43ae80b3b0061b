#pragma once

// Per-cell growth parameters of the finite elements: rates per unit time and thresholds as
// engineering strains (stretch minus one).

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

} // namespace vlt::fem
