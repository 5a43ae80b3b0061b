#pragma once

#include "geom/Vector.h"

#include <vector>

namespace vlt {

// Triangulates a simple polygon (either orientation) by ear clipping. On success triangles holds
// exactly n - 2 triples of point indices, each in the polygon's own winding, and true is returned;
// otherwise false and triangles is empty. Ears thinner than tolerance (twice the triangle's area)
// are taken only when no other ear is left; a negative tolerance lets every degenerate ear
// through that way (collinear or repeated points), a non-negative one refuses them.
bool EarClipPolygon(const std::vector<Vector<2, double>>& points, std::vector<Vector<3, unsigned>>& triangles,
                    double tolerance = -1.0);

}
