#include "data/CuttingSurface.h"

#include <algorithm>
#include <cmath>

namespace vlt {

void CuttingSurface::getSurfPoints(const qglviewer::Frame& target, std::vector<Vector<3, double>>& points,
                                   int& rows, int& cols) const
{
  points.clear();
  rows = cols = 0;
  const double sx = size[0], sy = size[1];
  if(mode == BezierSurface || !(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy))
    return;
  const double longer = std::max(sx, sy);
  const int steps = std::max(1, gridIntervals);
  auto intervals = [&](double side) { return std::max(1, int(std::lround(steps * side / longer))); };
  rows = intervals(sx) + 1;
  cols = intervals(sy) + 1;
  points.reserve(std::size_t(rows) * std::size_t(cols));
  for(int r = 0; r < rows; ++r)
    for(int c = 0; c < cols; ++c) {
      const qglviewer::Vec local(-sx + 2 * sx * r / (rows - 1), -sy + 2 * sy * c / (cols - 1), 0);
      const qglviewer::Vec p = target.coordinatesOf(frame.inverseCoordinatesOf(local));
      points.emplace_back(p.x, p.y, p.z);
    }
}

}
