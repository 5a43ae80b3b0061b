/*
 * Builds a right-handed orthonormal frame around the normal and turns the points into it in place,
 * about the origin.
 */
#include "algo/RotatePointsIntoXY.h"

#include <cmath>

namespace vlt {

bool rotatePointsIntoXY(const Vector<3, double>& normal, std::vector<Vector<3, double>>& points,
                        Matrix<3, 3, double>& rotation)
{
  using V = Vector<3, double>;
  V z = normal;
  if(!(std::isfinite(z.normsq()) && z.normsq() > 0.0)) {
    z = V();
    for(std::size_t i = 0; i < points.size(); ++i)
      z += points[i] ^ points[(i + 1) % points.size()];
  }
  z = z.normalized();
  // A unit vector has squared length 1, so 0.5 separates it from zero; the negated test also
  // catches NaN.
  if(!(z.normsq() > 0.5) || !std::isfinite(z.normsq())) {
    rotation = Matrix<3, 3, double>::identity();
    return false;
  }
  // x along the world axis least aligned with z, y completing a right-handed frame.
  V a(1.0, 0.0, 0.0);
  // For normal (0, 0, 1) neither test holds, so a stays x and the rotation is the identity.
  if(std::fabs(z[1]) < std::fabs(z[0]) && std::fabs(z[1]) <= std::fabs(z[2]))
    a = V(0.0, 1.0, 0.0);
  else if(std::fabs(z[2]) < std::fabs(z[0]))
    a = V(0.0, 0.0, 1.0);
  const V x = (a - z * (a * z)).normalized();
  const V y = z ^ x;
  rotation = Matrix<3, 3, double>(x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]);
  for(V& p : points)
    p = rotation * p;
  return true;
}

}
