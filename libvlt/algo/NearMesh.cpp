#include "algo/NearMesh.h"

#include "base/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vlt {

namespace {

// The points bucketed into a uniform grid of cubic cells over their bounding box, searched ring
// by ring for the nearest one.
class PointGrid {
public:
  explicit PointGrid(const HostVector<Vector<3, float>>& points) : _points(points)
  {
    const double big = std::numeric_limits<double>::max();
    Vector<3, double> lo(big, big, big), hi(-big, -big, -big);
    for(const Vector<3, float>& p : points)
      for(int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], double(p[k]));
        hi[k] = std::max(hi[k], double(p[k]));
      }
    _lo = lo;
    // About two points a cell.
    const double volume = std::max((hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]), 1e-30);
    _cell = std::cbrt(2.0 * volume / double(points.size()));
    const double longest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    _cell = std::max(_cell, longest / 256.0);
    if(!(_cell > 0))
      _cell = 1.0;
    for(int k = 0; k < 3; ++k)
      _n[k] = std::max(1, int(std::floor((hi[k] - lo[k]) / _cell)) + 1);
    _start.assign(std::size_t(_n[0]) * _n[1] * _n[2] + 1, 0);
    std::vector<std::size_t> cellOf(points.size());
    for(std::size_t i = 0; i < points.size(); ++i) {
      cellOf[i] = index(cellCoord(Vector<3, double>(points[i])));
      ++_start[cellOf[i] + 1];
    }
    for(std::size_t c = 1; c < _start.size(); ++c)
      _start[c] += _start[c - 1];
    _members.resize(points.size());
    std::vector<std::size_t> fill(_start.begin(), _start.end() - 1);
    for(std::size_t i = 0; i < points.size(); ++i)
      _members[fill[cellOf[i]]++] = unsigned(i);
  }

  // The index of the point nearest to c; the lowest index among equally near ones.
  std::size_t nearest(const Vector<3, double>& c) const
  {
    const Vector<3, int> home = cellCoord(c);
    double best = std::numeric_limits<double>::max();
    std::size_t bestIndex = 0;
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
              const unsigned i = _members[m];
              const double d = normsq(Vector<3, double>(_points[i]) - c);
              if(d < best || (d == best && i < bestIndex)) {
                best = d;
                bestIndex = i;
              }
            }
          }
        }
      }
      // Points of the rings beyond lie at least `ring` cells away.
      const double reach = double(ring) * _cell;
      if(best < std::numeric_limits<double>::max() && best < reach * reach)
        break;
    }
    return bestIndex;
  }

private:
  Vector<3, int> cellCoord(const Vector<3, double>& p) const
  {
    Vector<3, int> c;
    for(int k = 0; k < 3; ++k) {
      const double f = std::floor((p[k] - _lo[k]) / _cell);
      c[k] = f < 0 ? 0 : (f >= _n[k] ? _n[k] - 1 : int(f));
    }
    return c;
  }
  std::size_t index(const Vector<3, int>& c) const { return (std::size_t(c[2]) * _n[1] + c[1]) * _n[0] + c[0]; }

  const HostVector<Vector<3, float>>& _points;
  Vector<3, double> _lo;
  double _cell = 1.0;
  Vector<3, int> _n;
  std::vector<std::size_t> _start;
  std::vector<unsigned> _members;
};

} // namespace

int nearMeshGPU(const Vector<3, int>& base, const Vector<3, int>& size, const Vector<3, float>& step,
                const Vector<3, float>& origin, const HostVector<Vector<3, float>>& points,
                const HostVector<Vector<3, float>>& normals, float minDist, float maxDist,
                HostVector<std::uint16_t>& mask)
{
  if(points.size() != normals.size())
    return 1;
  const std::int64_t sx = std::max(0, size[0]), sy = std::max(0, size[1]), sz = std::max(0, size[2]);
  mask.assign(std::size_t(sx * sy * sz), 0);
  if(mask.empty() || points.empty())
    return 0;
  std::vector<Vector<3, double>> unit(normals.size());
  for(std::size_t i = 0; i < normals.size(); ++i) {
    const Vector<3, double> n(normals[i]);
    const double len = norm(n);
    unit[i] = len > 0 ? n / len : n;
  }
  const PointGrid grid(points);
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(dynamic)
  for(std::int64_t z = 0; z < sz; ++z)
    for(std::int64_t y = 0; y < sy; ++y)
      for(std::int64_t x = 0; x < sx; ++x) {
        const Vector<3, double> c(double(origin[0]) + (double(base[0] + x) + 0.5) * double(step[0]),
                                  double(origin[1]) + (double(base[1] + y) + 0.5) * double(step[1]),
                                  double(origin[2]) + (double(base[2] + z) + 0.5) * double(step[2]));
        const std::size_t i = grid.nearest(c);
        const Vector<3, double> toPoint = Vector<3, double>(points[i]) - c;
        const double d = normsq(unit[i]) > 0 ? unit[i] * toPoint : norm(toPoint);
        if(d >= double(minDist) && d <= double(maxDist))
          mask[std::size_t((z * sy + y) * sx + x)] = 1;
      }
  return 0;
}

} // namespace vlt
