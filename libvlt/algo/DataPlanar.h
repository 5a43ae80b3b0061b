#pragma once

#include "geom/Vector.h"

#include <vector>

namespace vlt {

// True when the points span no volume: fewer than four points, all on one point, one line or one
// plane, up to a relative tolerance of 1e-9 of the set's extent (so rounding of coordinates that lie
// on a plane does not count as thickness). Non-finite coordinates count as planar.
bool isDataPlanar(const std::vector<Vector<3, double>>& points);

}
