#include "algo/DataPlanar.h"

#include <cmath>
#include <cstddef>

namespace vlt {

bool isDataPlanar(const std::vector<Vector<3, double>>& points)
{
  using Point = Vector<3, double>;
  if(points.size() < 4)
    return true;
  for(const Point& p : points)
    if(!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
      return true;

  // A wide base triangle: the point farthest from the first, then the point farthest from that
  // line. The thickness is then measured against the triangle's plane.
  const Point& a = points[0];
  std::size_t ib = 0;
  double far = 0;
  for(std::size_t i = 1; i < points.size(); ++i) {
    const double d = normsq(points[i] - a);
    if(d > far) {
      far = d;
      ib = i;
    }
  }
  if(far == 0)
    return true;
  const double extent = std::sqrt(far);
  const double tolerance = 1e-9 * extent;
  const Point ab = (points[ib] - a) / extent;
  std::size_t ic = 0;
  double lineDist = 0;
  for(std::size_t i = 1; i < points.size(); ++i) {
    const double d = norm((points[i] - a) ^ ab);
    if(d > lineDist) {
      lineDist = d;
      ic = i;
    }
  }
  if(lineDist <= tolerance)
    return true;
  const Point n = ((points[ib] - a) ^ (points[ic] - a)).normalized();
  for(const Point& p : points)
    if(std::abs((p - a) * n) > tolerance)
      return false;
  return true;
}

}
