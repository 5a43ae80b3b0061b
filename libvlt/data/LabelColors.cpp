#include "data/LabelColors.h"

#include "data/ColorMap.h"

namespace vlt {

std::vector<Color<float>>& labelColors()
{
  static std::vector<Color<float>> palette = ColorMap::defaultLabelColors;
  return palette;
}

}
