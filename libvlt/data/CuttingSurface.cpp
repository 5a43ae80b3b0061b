/*
 * Evaluates the surface at parameters in its own frame, and samples it as a row-by-row point grid
 * by calling that evaluation at evenly spaced parameters and carrying each point over to the
 * target frame. Points and both counts are reset first, so every early return leaves an empty
 * result.
 */
#include "data/CuttingSurface.h"

#include <algorithm>
#include <cmath>

namespace vlt {

Vector<3, double> CuttingSurface::evalCoord(double u, double v) const
{
  if(mode == BezierSurface)
    return bezier.evalCoord(u, v);
  return Vector<3, double>(-size[0] + 2 * size[0] * u, -size[1] + 2 * size[1] * v, 0.0);
}

void CuttingSurface::getSurfPoints(const qglviewer::Frame& target, std::vector<Vector<3, double>>& points,
                                   int& rows, int& cols) const
{
  points.clear();
  rows = cols = 0;
  const auto extent = [](double sx, double sy) {
    return sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy);
  };
  // The sides the grid's steps follow: the plane's half sizes; for the Bezier its size, or equal
  // steps when it has none, as its control points alone give its shape.
  double sx = size[0], sy = size[1];
  if(mode == BezierSurface) {
    if(bezier.ctrlX < 2 || bezier.ctrlY < 2 || bezier.ctrlPoints.size() < std::size_t(bezier.ctrlX) * bezier.ctrlY)
      return;
    const bool sized = extent(bezier.sizeX, bezier.sizeY);
    sx = sized ? bezier.sizeX : 1.0;
    sy = sized ? bezier.sizeY : 1.0;
  }
  if(!extent(sx, sy))
    return;
  const double longer = std::max(sx, sy);
  const int steps = std::max(1, gridIntervals);
  // With 100 steps and sides of 250 and 100 this gives 100 and 40 intervals, so 101 x 41 points.
  // The lower bound of 1 keeps two points across a very thin side and the divisions by rows - 1
  // and cols - 1 defined.
  auto intervals = [&](double side) { return std::max(1, int(std::lround(steps * side / longer))); };
  rows = intervals(sx) + 1;
  cols = intervals(sy) + 1;
  points.reserve(std::size_t(rows) * std::size_t(cols));
  for(int r = 0; r < rows; ++r)
    for(int c = 0; c < cols; ++c) {
      const Vector<3, double> at = evalCoord(double(r) / (rows - 1), double(c) / (cols - 1));
      const qglviewer::Vec local(at[0], at[1], at[2]);
      const qglviewer::Vec p = target.coordinatesOf(frame.inverseCoordinatesOf(local));
      points.emplace_back(p.x, p.y, p.z);
    }
}

}
