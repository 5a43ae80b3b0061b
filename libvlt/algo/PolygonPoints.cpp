/*
 * Finds the plane and the cyclic order of loose points by working relative to their mean. The
 * normal comes from the largest cross product with the farthest point; the order comes from
 * sorting angles in a frame built across a given normal. The two are separate steps: the sort
 * accepts a normal of any positive length and scales it itself.
 */
#include "PolygonPoints.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vlt {

namespace {

using P3 = Vector<3, double>;

// Needs at least one point, as it divides by their number; both callers check first.
P3 meanOf(const std::vector<P3>& points)
{
  P3 c(0, 0, 0);
  for(const P3& p : points)
    c += p;
  return c / double(points.size());
}

}

P3 getPolygonNrml(const std::vector<P3>& points)
{
  if(points.size() < 3)
    return P3(0, 0, 0);
  const P3 c = meanOf(points);
  std::size_t far = 0;
  double farNorm = -1;
  for(std::size_t i = 0; i < points.size(); ++i) {
    const double d = normsq(points[i] - c);
    if(d > farNorm) {
      farNorm = d;
      far = i;
    }
  }
  const P3 a = points[far] - c;
  P3 best(0, 0, 0);
  double bestNorm = 0;
  for(const P3& p : points) {
    const P3 n = a ^ (p - c);
    const double d = normsq(n);
    if(d > bestNorm) {
      bestNorm = d;
      best = n;
    }
  }
  // |a x b|^2 against |a|^4: the sine of the angle the two spread over, squared.
  if(!(bestNorm > 1e-12 * farNorm * farNorm))
    return P3(0, 0, 0);
  return best / std::sqrt(bestNorm);
}

void sortPolygonPoints(const std::vector<P3>& points, const P3& normal, std::vector<int>& order)
{
  order.clear();
  const double len = norm(normal);
  if(points.empty() || !(len > 0))
    return;
  const P3 n = normal / len;
  // Any vector across n starts the angles; u, v, n is right-handed.
  const P3 helper = std::fabs(n.x()) < 0.9 ? P3(1, 0, 0) : P3(0, 1, 0);
  P3 u = n ^ helper;
  u /= norm(u);
  const P3 v = n ^ u;
  const P3 c = meanOf(points);
  // For n = (0, 0, 1), u is (0, 1, 0) and v is (-1, 0, 0). Offsets (-1, 0, 0), (0, 1, 0) and (1,
  // 0, 0) get the angles -pi/2, 0 and pi/2, which is clockwise seen from +z.
  std::vector<double> angle(points.size());
  for(std::size_t i = 0; i < points.size(); ++i) {
    const P3 d = points[i] - c;
    // Negated: the angle grows clockwise about n.
    angle[i] = -std::atan2(d * v, d * u);
  }
  order.resize(points.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return angle[std::size_t(i)] < angle[std::size_t(j)]; });
}

}
