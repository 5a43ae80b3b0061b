#include "data/ColorMap.h"

namespace vlt {

// Sixteen well-separated opaque hues, so neighbouring labels stay apart.
const std::vector<Color<float>> ColorMap::defaultLabelColors = {
  Color<float>(1.00f, 0.20f, 0.20f, 1.0f), Color<float>(0.20f, 0.80f, 0.20f, 1.0f),
  Color<float>(0.25f, 0.45f, 1.00f, 1.0f), Color<float>(1.00f, 0.85f, 0.15f, 1.0f),
  Color<float>(0.90f, 0.30f, 0.90f, 1.0f), Color<float>(0.15f, 0.85f, 0.85f, 1.0f),
  Color<float>(1.00f, 0.55f, 0.10f, 1.0f), Color<float>(0.55f, 0.30f, 0.95f, 1.0f),
  Color<float>(0.60f, 0.85f, 0.25f, 1.0f), Color<float>(0.95f, 0.45f, 0.60f, 1.0f),
  Color<float>(0.10f, 0.60f, 0.55f, 1.0f), Color<float>(0.75f, 0.55f, 0.30f, 1.0f),
  Color<float>(0.45f, 0.70f, 1.00f, 1.0f), Color<float>(0.85f, 0.85f, 0.55f, 1.0f),
  Color<float>(0.70f, 0.15f, 0.45f, 1.0f), Color<float>(0.40f, 0.55f, 0.20f, 1.0f),
};

}
