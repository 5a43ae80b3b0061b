#include "LassoSelect.h"

namespace vlt {

void LassoSelect::clear()
{
  points.clear();
  minX = minY = std::numeric_limits<double>::max();
  maxX = maxY = -std::numeric_limits<double>::max();
}

void LassoSelect::addPoint(const Vector<3, double>& p)
{
  points.push_back(p);
  // Four independent tests: the first point sets all four bounds.
  if(p[0] < minX)
    minX = p[0];
  if(p[0] > maxX)
    maxX = p[0];
  if(p[1] < minY)
    minY = p[1];
  if(p[1] > maxY)
    maxY = p[1];
}

bool LassoSelect::lassoContains(const Vector<3, double>& p) const
{
  const double x = p[0], y = p[1];
  if(points.empty() || !(minX <= x && x < maxX && minY <= y && y < maxY))
    return false;
  const std::size_t n = points.size();
  bool inside = false;
  for(std::size_t j = 0; j < n; ++j) {
    const Vector<3, double>& a = points[j];
    const Vector<3, double>& b = points[(j + 1) % n];
    // Only edges that the horizontal through the point crosses strictly between their ends.
    if((y - b[1]) * (y - a[1]) >= 0)
      continue;
    bool crosses = false;
    if(x > a[0] && x > b[0])
      crosses = true;
    else if((x - b[0]) * (x - a[0]) < 0) {
      // Which side of the edge the point lies on, with the edge taken upward.
      double c = (b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1]);
      if(b[1] - a[1] > 0)
        c = -c;
      crosses = c > 0;
    }
    if(crosses)
      inside = !inside;
  }
  return inside;
}

}
