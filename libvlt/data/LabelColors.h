#pragma once

#include "geom/Color.h"

#include <vector>

namespace vlt {

// The shared label palette (red, green, blue, alpha in 0..1) that labels are drawn with. It
// starts as the built-in palette; whoever edits it keeps at least one colour.
std::vector<Color<float>>& labelColors();

}
