#pragma once

// Points bucketed once into a uniform grid of cubic cells over their bounding box (about two
// points a cell, at most 256 cells along the longest side), searched ring by ring for the nearest
// point to a query. A point with a coordinate that is not finite has no cell: it is left out, and
// a query at such a position finds nothing.

#include "geom/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace vlt {

class PointGrid {
public:
  static constexpr std::size_t None = std::size_t(-1);

  explicit PointGrid(std::vector<Vector<3, double>> points);

  std::size_t size() const { return _points.size(); }
  const Vector<3, double>& point(std::size_t i) const { return _points[i]; }
  // The number of points left out for a coordinate that is not finite.
  std::size_t leftOut() const { return _points.size() - _members.size(); }
  // Whether p has a cell: every coordinate finite.
  static bool finite(const Vector<3, double>& p)
  {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
  }

  // The index of the point nearest to c, the lowest index among equally near ones.
  std::size_t nearest(const Vector<3, double>& c) const
  {
    return nearest(c, [](std::size_t) { return true; }, std::numeric_limits<double>::infinity());
  }

  // The same among the points for which allowed(i) holds and that lie at most reach from c; None
  // when there is none.
  template <typename Allowed>
  std::size_t nearest(const Vector<3, double>& c, const Allowed& allowed, double reach) const
  {
    if(_members.empty() || !finite(c))
      return None;
    const Vector<3, int> home = cellCoord(c);
    double best = std::numeric_limits<double>::max();
    std::size_t bestIndex = None;
    const int maxRing = std::max({_n[0], _n[1], _n[2]});
    for(int ring = 0; ring <= maxRing; ++ring) {
      for(int z = home[2] - ring; z <= home[2] + ring; ++z) {
        if(z < 0 || z >= _n[2])
          continue;
        for(int y = home[1] - ring; y <= home[1] + ring; ++y) {
          if(y < 0 || y >= _n[1])
            continue;
          const bool shell = z == home[2] - ring || z == home[2] + ring || y == home[1] - ring || y == home[1] + ring;
          const int dx = shell ? 1 : 2 * ring;
          for(int x = home[0] - ring; x <= home[0] + ring; x += (dx > 0 ? dx : 1)) {
            if(x < 0 || x >= _n[0])
              continue;
            const std::size_t cell = index(Vector<3, int>(x, y, z));
            for(std::size_t m = _start[cell]; m < _start[cell + 1]; ++m) {
              const std::size_t i = _members[m];
              const double d = normsq(_points[i] - c);
              if((d < best || (d == best && i < bestIndex)) && allowed(i)) {
                best = d;
                bestIndex = i;
              }
            }
          }
        }
      }
      // Points of the rings beyond lie at least `ring` cells away.
      const double next = double(ring) * _cell;
      if((bestIndex != None && best < next * next) || next > reach)
        break;
    }
    return bestIndex != None && best <= reach * reach ? bestIndex : None;
  }

private:
  Vector<3, int> cellCoord(const Vector<3, double>& p) const;
  std::size_t index(const Vector<3, int>& c) const { return (std::size_t(c[2]) * _n[1] + c[1]) * _n[0] + c[0]; }

  std::vector<Vector<3, double>> _points;
  Vector<3, double> _lo;
  double _cell = 1.0;
  Vector<3, int> _n;
  std::vector<std::size_t> _start;
  std::vector<unsigned> _members;
};

} // namespace vlt
