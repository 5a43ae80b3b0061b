#include "data/LabelColors.h"

#include "data/ColorMap.h"

#include <algorithm>
#include <limits>

namespace vlt {

std::vector<Color<float>>& labelColors()
{
  static std::vector<Color<float>> palette = ColorMap::defaultLabelColors;
  return palette;
}

Color<unsigned char> selectionColor(const std::vector<Color<float>>& palette)
{
  // Drawing asks once per selected cell, from many threads: each keeps its last answer.
  thread_local std::vector<Color<float>> lastPalette;
  thread_local Color<unsigned char> lastColor(255, 255, 255, 255);
  thread_local bool known = false;
  if(known && palette == lastPalette)
    return lastColor;

  // In order of preference; "far" is a distance of about 0.45 in the colour cube.
  static const Color<float> candidates[] = {{1, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1},
                                            {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
  constexpr float far = 0.2f;
  float farthest = -1.0f;
  Color<float> best = candidates[0];
  for(const Color<float>& c : candidates) {
    float nearest = std::numeric_limits<float>::max();
    for(const Color<float>& p : palette) {
      float d = 0.0f;
      for(size_t i = 0; i < 3; ++i)
        d += (c[i] - p[i]) * (c[i] - p[i]);
      nearest = std::min(nearest, d);
    }
    if(nearest >= far) {
      best = c;
      break;
    }
    if(nearest > farthest) {
      farthest = nearest;
      best = c;
    }
  }
  lastPalette = palette;
  lastColor = Color<unsigned char>(best);
  known = true;
  return lastColor;
}

}
