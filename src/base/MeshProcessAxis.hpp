#pragma once

// Surface gradients and axes of mesh signals.

#include "geom/Vector.h"

namespace vlt {

// The gradient of the linear interpolant of the values s0, s1, s2 at the corners p0, p1, p2 of a
// triangle: with n = (p1 - p0) x (p2 - p0) and r = |n| (twice the area),
// (n / r) x (s0 (p2 - p1) + s1 (p0 - p2) + s2 (p1 - p0)) / r. It lies in the triangle's plane and
// does not depend on the order of the corners; a triangle without area gives the zero vector.
template <typename T>
Vector<3, T> triangleGradient(const Vector<3, T>& p0, const Vector<3, T>& p1, const Vector<3, T>& p2, T s0, T s1,
                              T s2)
{
  const Vector<3, T> n = (p1 - p0) ^ (p2 - p0);
  const T r = norm(n);
  if(r == T(0))
    return Vector<3, T>();
  return ((n / r) ^ (s0 * (p2 - p1) + s1 * (p0 - p2) + s2 * (p1 - p0))) / r;
}

} // namespace vlt
