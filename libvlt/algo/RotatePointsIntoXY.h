#pragma once

#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <vector>

namespace vlt {

// Rotates the points so that the normal becomes the z axis, keeping a polygon that turns
// counter-clockwise around the normal counter-clockwise in x and y. rotation receives the
// matrix used. A zero or non-finite normal is replaced by the polygon's own normal (Newell); when
// that is zero too the points stay and rotation is the identity, and the result is false.
bool rotatePointsIntoXY(const Vector<3, double>& normal, std::vector<Vector<3, double>>& points,
                        Matrix<3, 3, double>& rotation);

}
