#pragma once

// The cell makers' exact plane test and 3-D hull. The geometry library stays inside CGALUtils.cpp.

#include "geom/Vector.h"

#include <vector>

namespace vlt {

// True when (p.x, p.y) lies strictly inside the closed polygon of the points' x and y (z ignored):
// false on the border and outside, and for fewer than three points. Either turning sense; a
// self-crossing polygon follows the even-odd rule. Exact on the doubles given.
bool pointInPolygon(Vector<3, double> p, std::vector<Vector<3, double>>& polygon);

// The convex hull of the points: its vertices (rounded to single precision) appended to `vertices`
// in the order the facet walk first meets them, numbered from 0, and its triangles, each hull edge
// used once in each direction. False, leaving both lists as they are, for points in one plane.
bool calcConvexHull(std::vector<Vector<3, double>>& points, std::vector<Vector<3, double>>& vertices,
                    std::vector<Vector<3, int>>& triangles);

}
