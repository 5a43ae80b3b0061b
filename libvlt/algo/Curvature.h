#pragma once

// Principal curvatures of a surface at a point, from the positions and normals of nearby points.

#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <vector>

namespace vlt {

// points[0] and normals[0] are the centre; the others its neighbours (normals need not be unit
// length). Fits a cubic height function over the tangent plane of the centre to the neighbours'
// positions and normals by least squares; the second-order part is the 2 x 2 shape matrix, whose
// eigenvalues are the curvatures (k1 >= k2, in inverse units of the positions) and whose
// eigenvectors, carried back into space, are the rows of `directions` (unit, tangent to the
// centre). The sign follows the centre's normal: a surface that bends away from its normal (a
// sphere with outward normals) has positive curvature. With fewer than three constraints for the
// cubic the fit drops to the quadratic part alone; when even that is undetermined (no usable
// neighbour, a zero normal) the curvatures are 0, the directions any tangent pair (zero without a
// normal), and the result is false.
//
// Accuracy: the cubic cannot follow the fourth-order part of a curved surface, so the curvatures
// come out too large by about (r k)^2 / 4 relative (r the neighbourhood radius, k the curvature):
// 1 % at r = R / 5 on a sphere of radius R. Errors of the normals (estimated from faces on an
// irregular mesh) add to it, the more the smaller the neighbourhood.
bool calcCurvature(const std::vector<Vector<3, double>>& points, const std::vector<Vector<3, double>>& normals,
                   Matrix<2, 3, double>& directions, Vector<2, double>& curvatures);

} // namespace vlt
