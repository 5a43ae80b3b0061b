#include "algo/PointGrid.h"

#include "geom/BoundingBox.h"

#include <cmath>

namespace vlt {

PointGrid::PointGrid(std::vector<Vector<3, double>> points) : _points(std::move(points))
{
  BoundingBox<3, double> box;
  for(const Vector<3, double>& p : _points)
    box |= p;
  Vector<3, double> lo = box.pmin(), hi = box.pmax();
  if(_points.empty())
    lo = hi = Vector<3, double>();
  _lo = lo;
  // About two points a cell.
  const double volume = std::max((hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]), 1e-30);
  _cell = std::cbrt(2.0 * volume / double(std::max<std::size_t>(_points.size(), 1)));
  const double longest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  _cell = std::max(_cell, longest / 256.0);
  if(!(_cell > 0))
    _cell = 1.0;
  for(int k = 0; k < 3; ++k)
    _n[k] = std::max(1, int(std::floor((hi[k] - lo[k]) / _cell)) + 1);
  _start.assign(std::size_t(_n[0]) * _n[1] * _n[2] + 1, 0);
  std::vector<std::size_t> cellOf(_points.size());
  for(std::size_t i = 0; i < _points.size(); ++i) {
    cellOf[i] = index(cellCoord(_points[i]));
    ++_start[cellOf[i] + 1];
  }
  for(std::size_t c = 1; c < _start.size(); ++c)
    _start[c] += _start[c - 1];
  _members.resize(_points.size());
  std::vector<std::size_t> fill(_start.begin(), _start.end() - 1);
  for(std::size_t i = 0; i < _points.size(); ++i)
    _members[fill[cellOf[i]]++] = unsigned(i);
}

Vector<3, int> PointGrid::cellCoord(const Vector<3, double>& p) const
{
  Vector<3, int> c;
  for(int k = 0; k < 3; ++k) {
    const double f = std::floor((p[k] - _lo[k]) / _cell);
    c[k] = f < 0 ? 0 : (f >= _n[k] ? _n[k] - 1 : int(f));
  }
  return c;
}

} // namespace vlt
