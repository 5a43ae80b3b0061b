#pragma once

// Planar point sets without an order: their plane's normal and their order around it.

#include "geom/Vector.h"

#include <vector>

namespace vlt {

// A unit normal of the plane of the points, taken through their mean: the cross product of the
// point farthest from the mean with the one that spans the largest triangle with it, so the order
// of the points does not matter. The zero vector for fewer than three points or when they all lie
// on one line (or one point), within 1e-12 of the set's squared extent.
Vector<3, double> getPolygonNrml(const std::vector<Vector<3, double>>& points);

// Fills order with the indices of the points in their order around their mean, turning clockwise
// seen from the side the normal points to: the polygon taken in that order has the right-hand
// normal -normal, so with a normal towards a cell's inside it faces out of the cell. Points at equal
// angles keep their list order. Leaves order empty for a zero normal and for no points.
void sortPolygonPoints(const std::vector<Vector<3, double>>& points, const Vector<3, double>& normal,
                       std::vector<int>& order);

}
