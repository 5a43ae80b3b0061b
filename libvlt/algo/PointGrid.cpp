/*
 * Builds the grid by a counting sort: size the cells from the box of the finite points, count the
 * points per cell, turn the counts into start offsets, then place the point indices. Cell c then
 * owns the members from _start[c] up to _start[c + 1]. Building and querying share cellCoord, so
 * both agree on the cell of a position.
 */
#include "algo/PointGrid.h"

#include "geom/BoundingBox.h"

#include <cmath>

namespace vlt {

PointGrid::PointGrid(std::vector<Vector<3, double>> points) : _points(std::move(points))
{
  BoundingBox<3, double> box;
  std::size_t kept = 0;
  for(const Vector<3, double>& p : _points)
    if(finite(p)) {
      box |= p;
      ++kept;
    }
  Vector<3, double> lo = box.pmin(), hi = box.pmax();
  if(kept == 0)
    lo = hi = Vector<3, double>();
  _lo = lo;
  // About two points a cell.
  const double volume = std::max((hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]), 1e-30);
  _cell = std::cbrt(2.0 * volume / double(std::max<std::size_t>(kept, 1)));
  const double longest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  _cell = std::max(_cell, longest / 256.0);
  if(!(_cell > 0))
    _cell = 1.0;
  // A box too wide for a double (its extent overflows) is one cell along that axis.
  for(int k = 0; k < 3; ++k) {
    // The extra cell takes points on the upper side: an extent of 3 with cells of 1 gives 4 cells,
    // and the point at 3 falls into the last.
    const double cells = std::floor((hi[k] - lo[k]) / _cell);
    _n[k] = cells >= 1 ? int(std::min(cells, 256.0)) + 1 : 1;
  }
  _start.assign(std::size_t(_n[0]) * _n[1] * _n[2] + 1, 0);
  std::vector<std::size_t> cellOf(_points.size(), None);
  for(std::size_t i = 0; i < _points.size(); ++i)
    if(finite(_points[i])) {
      cellOf[i] = index(cellCoord(_points[i]));
      // Counted one slot up, so the running sum leaves each cell's start in its own slot: counts
      // 2, 0, 1 become 0, 2, 2, 3.
      ++_start[cellOf[i] + 1];
    }
  for(std::size_t c = 1; c < _start.size(); ++c)
    _start[c] += _start[c - 1];
  _members.resize(kept);
  std::vector<std::size_t> fill(_start.begin(), _start.end() - 1);
  for(std::size_t i = 0; i < _points.size(); ++i)
    if(cellOf[i] != None)
      _members[fill[cellOf[i]]++] = unsigned(i);
}

// Positions outside the box are clamped to the border cells, so a query from there still has a
// home cell.
Vector<3, int> PointGrid::cellCoord(const Vector<3, double>& p) const
{
  Vector<3, int> c;
  for(int k = 0; k < 3; ++k) {
    // Not above 0 takes NaN too (an overflowing extent over an infinite cell).
    const double f = std::floor((p[k] - _lo[k]) / _cell);
    c[k] = !(f > 0) ? 0 : (f >= _n[k] ? _n[k] - 1 : int(f));
  }
  return c;
}

} // namespace vlt
