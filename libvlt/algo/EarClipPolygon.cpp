/*
 * Cuts a polygon into triangles by removing one corner at a time from a ring of point indices,
 * held as prev and next links, until three remain. The orientation found from the total area is
 * multiplied into every later test, so both windings run through the same code. The points
 * themselves are not moved or reordered.
 */
#include "algo/EarClipPolygon.h"

#include <algorithm>
#include <cmath>

namespace vlt {

namespace {

using P = Vector<2, double>;

// Twice the signed area of abc, positive when counter-clockwise: (0,0), (2,0), (0,2) gives 4.
double orient(const P& a, const P& b, const P& c)
{
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// p lies in the closed triangle abc (counter-clockwise once signs are applied).
bool inTriangle(const P& p, const P& a, const P& b, const P& c, double sign, double eps)
{
  // The slack of eps makes points on the border count as inside, which blocks the ear.
  return sign * orient(a, b, p) >= -eps && sign * orient(b, c, p) >= -eps && sign * orient(c, a, p) >= -eps;
}

} // namespace

bool EarClipPolygon(const std::vector<P>& points, std::vector<Vector<3, unsigned>>& triangles, double tolerance)
{
  triangles.clear();
  const std::size_t n = points.size();
  if(n < 3)
    return false;

  double area2 = 0.0;
  double extent = 0.0;
  for(std::size_t i = 0; i < n; ++i) {
    const P& a = points[i];
    const P& b = points[(i + 1) % n];
    if(!std::isfinite(a[0]) || !std::isfinite(a[1]))
      return false;
    area2 += a[0] * b[1] - b[0] * a[1];
    extent = std::max(extent, std::max(std::fabs(a[0] - points[0][0]), std::fabs(a[1] - points[0][1])));
  }
  if(!(std::fabs(area2) > 0.0) || !std::isfinite(area2))
    return false;
  const double sign = area2 > 0.0 ? 1.0 : -1.0;
  // Rounding scale of twice a triangle's area.
  const double eps = 1e-12 * extent * extent;
  // A negative tolerance leaves eps as the limit between proper and thin ears.
  const double thin = std::max(eps, tolerance);

  std::vector<std::size_t> prev(n), next(n);
  for(std::size_t i = 0; i < n; ++i) {
    prev[i] = (i + n - 1) % n;
    next[i] = (i + 1) % n;
  }

  // No other remaining point may lie in the ear, except copies of its own corners.
  const auto isEmpty = [&](std::size_t a, std::size_t b, std::size_t c) {
    // Walks the links from behind c round to a, so corners already clipped are not tested.
    for(std::size_t r = next[c]; r != a; r = next[r]) {
      const P& p = points[r];
      if(p == points[a] || p == points[b] || p == points[c])
        continue;
      if(inTriangle(p, points[a], points[b], points[c], sign, eps))
        return false;
    }
    return true;
  };

  std::size_t left = n;
  std::size_t start = 0;
  while(left > 3) {
    std::size_t ear = n;
    // Proper ears first; thin ones only when nothing else is left.
    for(int pass = 0; pass < 2 && ear == n; ++pass) {
      // With a non-negative tolerance there is no second pass, and the search fails below.
      if(pass == 1 && tolerance >= 0.0)
        break;
      std::size_t i = start;
      for(std::size_t k = 0; k < left; ++k, i = next[i]) {
        const double o = sign * orient(points[prev[i]], points[i], points[next[i]]);
        if(pass == 0 ? (o > thin && isEmpty(prev[i], i, next[i])) : (std::fabs(o) <= thin)) {
          ear = i;
          break;
        }
      }
    }
    if(ear == n) {
      triangles.clear();
      return false;
    }
    triangles.push_back(Vector<3, unsigned>(unsigned(prev[ear]), unsigned(ear), unsigned(next[ear])));
    next[prev[ear]] = next[ear];
    prev[next[ear]] = prev[ear];
    // The clipped corner is out of the ring, so the next search must start from one still linked.
    start = next[ear];
    --left;
  }
  triangles.push_back(Vector<3, unsigned>(unsigned(prev[start]), unsigned(start), unsigned(next[start])));
  return true;
}

}
