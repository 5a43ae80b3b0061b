#include "LabelWalk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace vlt {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// Below this length the ray is taken to have left the segment.
constexpr double MinLength = 0.001;

}

int firstLabelOnRay(const std::uint16_t* voxels, const Vector<3, unsigned>& size, const Vector<3, double>& start,
                    const Vector<3, double>& direction, const std::vector<std::array<double, 4>>& planes,
                    std::ostream* trace)
{
  if(!voxels || size[0] == 0 || size[1] == 0 || size[2] == 0)
    return 0;
  const double length = direction.norm();
  if(!(length > 0.0) || !std::isfinite(length))
    return 0;
  for(std::size_t a = 0; a < 3; ++a)
    if(!std::isfinite(start[a]))
      return 0;
  const Vector<3, double> dir = direction / length;

  // The part of the ray in front of its start inside the box and the planes: [t0, t1].
  double t0 = 0.0, t1 = Infinity;
  for(std::size_t a = 0; a < 3; ++a) {
    if(dir[a] == 0.0) {
      if(!(start[a] >= 0.0 && start[a] <= double(size[a])))
        return 0;
      continue;
    }
    double ta = -start[a] / dir[a], tb = (double(size[a]) - start[a]) / dir[a];
    if(ta > tb)
      std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  for(const std::array<double, 4>& e : planes) {
    const double fs = e[0] * start[0] + e[1] * start[1] + e[2] * start[2] + e[3];
    const double fd = e[0] * dir[0] + e[1] * dir[1] + e[2] * dir[2];
    if(fd == 0.0) {
      if(!(fs >= 0.0))
        return 0;
    } else if(fd > 0.0)
      t0 = std::max(t0, -fs / fd);
    else
      t1 = std::min(t1, -fs / fd);
  }
  if(trace)
    *trace << "findLabel() - stack coordinates\n"
           << "Start = " << (start + t0 * dir) << " - End = " << (start + t1 * dir) << " - dir = " << dir << "\n";
  if(!(t1 - t0 > MinLength))
    return 0;

  // The first cell: on a cell face the ray enters the cell on the side it runs to.
  long cell[3], step[3];
  double next[3];
  const Vector<3, double> p = start + t0 * dir;
  for(std::size_t a = 0; a < 3; ++a) {
    const double c = dir[a] < 0.0 ? std::ceil(p[a]) - 1.0 : std::floor(p[a]);
    cell[a] = long(std::min(std::max(c, 0.0), double(size[a]) - 1.0));
    step[a] = dir[a] > 0.0 ? 1 : -1;
  }
  // The ray's parameter at the cell's next face per axis, from the start each time so that long
  // walks gather no rounding.
  const auto nextFace = [&](std::size_t a) {
    return dir[a] == 0.0 ? Infinity : (double(cell[a] + (dir[a] > 0.0 ? 1 : 0)) - start[a]) / dir[a];
  };
  for(std::size_t a = 0; a < 3; ++a)
    next[a] = nextFace(a);
  if(trace)
    *trace << "********* Start computeLine ***************\n"
           << "dir = " << dir << "\n"
           << "start = " << p << " => " << cell[0] << " " << cell[1] << " " << cell[2] << "\n\n";

  const long limit = long(size[0]) + long(size[1]) + long(size[2]);
  double t = t0;
  long n = 0;
  for(; t1 - t > MinLength && n < limit; ++n) {
    const std::size_t offset =
      (std::size_t(cell[2]) * size[1] + std::size_t(cell[1])) * size[0] + std::size_t(cell[0]);
    if(const std::uint16_t value = voxels[offset]) {
      if(trace)
        *trace << "Found label: " << value << "\n";
      return value;
    }
    const double tm = std::min({next[0], next[1], next[2]});
    if(!(tm < Infinity))
      break;
    if(trace)
      *trace << "l = " << cell[0] << " " << cell[1] << " " << cell[2] << "\n"
             << "r = " << next[0] << " " << next[1] << " " << next[2] << "\n";
    // Faces met at the same point (an edge or a corner) are all crossed in this step.
    const double tied = 1e-9 * std::max(1.0, std::abs(tm));
    bool inside = true;
    for(std::size_t a = 0; a < 3; ++a)
      if(next[a] - tm <= tied) {
        cell[a] += step[a];
        inside = inside && cell[a] >= 0 && cell[a] < long(size[a]);
        next[a] = nextFace(a);
      }
    t = tm;
    if(trace)
      *trace << "New start point = " << (start + t * dir) << " => " << cell[0] << " " << cell[1] << " " << cell[2]
             << "\n";
    if(!inside)
      break;
  }
  if(trace) {
    if(n >= limit)
      *trace << "Error, too many loop count\n";
    *trace << "######### End computeLine ###############" << std::endl;
  }
  return 0;
}

}
