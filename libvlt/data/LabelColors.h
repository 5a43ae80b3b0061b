#pragma once

#include "geom/Color.h"

#include <vector>

namespace vlt {

// The shared label palette (red, green, blue, alpha in 0..1) that labels are drawn with. It
// starts as the built-in palette; whoever edits it keeps at least one colour.
std::vector<Color<float>>& labelColors();

// The colour selected cells are drawn in (opaque), so that a selected cell never looks like a
// labelled one: white, or when the palette holds a colour near white the first of the six full
// hues that is as far from every palette colour, else the farthest of them.
Color<unsigned char> selectionColor(const std::vector<Color<float>>& palette);

}
