#pragma once

// Sampling a stack store along a cell's normal, as the projections onto meshes do it: the voxel
// of a world point, and the evenly spaced samples of a segment below the surface.

#include "data/Stack.h"
#include "data/Store.h"
#include "geom/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vlt {

// Whether the store holds voxels to sample: those of its stack, and at least one (the stack of a
// mesh opened alone has none).
inline bool holdsVoxels(const Store* store) { return store && store->size() > 0 && store->matchesStack(); }

// Voxel lookup of one store that holds its stack's voxels: the index rule of world points and
// the bounds test.
class VoxelSampler {
public:
  explicit VoxelSampler(const Store& store)
    : _voxels(store.data().data()), _size(store.stack()->size()), _step(store.stack()->step()),
      _origin(store.stack()->origin())
  {
    for(std::size_t k = 0; k < 3; ++k)
      _inverse[k] = 1.0 / _step[k];
  }

  // trunc((w - origin) / step - 0.5) per axis, as Stack::worldToImage<int>, kept as doubles so
  // that far points cannot overflow. The division is the costly part of sampling: multiply by the
  // inverse step instead, which differs from the quotient only in the last bits, and divide where
  // that could matter, within a hair of a voxel border.
  Vector<3, double> index(const Vector<3, double>& w) const
  {
    Vector<3, double> i;
    for(std::size_t k = 0; k < 3; ++k) {
      const double v = (w[k] - _origin[k]) * _inverse[k] - 0.5;
      const double t = std::trunc(v), f = std::abs(v - t), margin = 1e-12 * (1.0 + std::abs(v));
      i[k] = f > margin && f < 1.0 - margin ? t : std::trunc((w[k] - _origin[k]) / _step[k] - 0.5);
    }
    return i;
  }

  // Whether the voxel index lies in the stack.
  bool holds(const Vector<3, double>& i) const
  {
    for(std::size_t k = 0; k < 3; ++k)
      if(!(i[k] >= 0.0 && i[k] < double(_size[k])))
        return false;
    return true;
  }

  // The voxel at the world point, or false when it lies outside the stack.
  bool sample(const Vector<3, double>& w, ushort& value) const
  {
    const Vector<3, double> i = index(w);
    if(!holds(i))
      return false;
    value = _voxels[std::size_t(i[0]) + std::size_t(_size[0]) * (std::size_t(i[1]) + std::size_t(_size[1]) * std::size_t(i[2]))];
    return true;
  }

  // How far the world point lies from the stack's origin, in voxels along the farthest axis.
  double reach(const Vector<3, double>& w) const
  {
    double r = 0.0;
    for(std::size_t k = 0; k < 3; ++k)
      r = std::max(r, std::abs((w[k] - _origin[k]) * _inverse[k]));
    return r;
  }

  // Narrows [lo, hi] to the part for which from + along s may lie in the stack: the box of its
  // voxels grown by one voxel on every side, so that rounding never cuts off a sample inside.
  // False when no part does (also for a point or direction that is not finite).
  bool clip(const Vector<3, double>& from, const Vector<3, double>& along, double& lo, double& hi) const
  {
    for(std::size_t k = 0; k < 3; ++k) {
      // The index coordinate before truncation is a + b s; a sample is inside for -1 < a + b s < size.
      const double a = (from[k] - _origin[k]) * _inverse[k] - 0.5, b = along[k] * _inverse[k];
      const double low = -2.0, high = double(_size[k]) + 1.0;
      if(!std::isfinite(a) || !std::isfinite(b))
        return false;
      if(b == 0.0) {
        if(a < low || a > high)
          return false;
        continue;
      }
      const double s1 = (low - a) / b, s2 = (high - a) / b;
      lo = std::max(lo, std::min(s1, s2));
      hi = std::min(hi, std::max(s1, s2));
    }
    return lo <= hi;
  }

private:
  const ushort* _voxels;
  Vector<3, unsigned> _size;
  Vector<3, double> _step;
  Vector<3, double> _origin;
  Vector<3, double> _inverse;
};

// The length of a difference of voxel indices; one so long that its squares overflow is scaled
// down first, so that only a difference that is not finite has no length.
inline double indexSpan(const Vector<3, double>& d)
{
  const double plain = norm(d);
  if(!std::isinf(plain))
    return plain;
  const double largest = std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
  return std::isfinite(largest) ? largest * norm(d / largest) : plain;
}

// The samples of sampleSegment below when both ends lie so far off that neither places a sample
// within a voxel: the line p - n t is clipped to the stack around p, where its points are exact,
// and the samples inside are visited a count-th of the segment apart from where the line enters
// the stack. Their phase along the line is that of the far end to within its rounding.
template <typename Op>
double sampleFarSegment(const VoxelSampler& voxels, const Vector<3, double>& p, const Vector<3, double>& n,
                        double minDist, double maxDist, double count, Op& op)
{
  // The samples run from t = maxDist towards t = minDist, spaced step apart.
  const double step = std::isfinite(maxDist - minDist) ? std::abs(maxDist - minDist) / count
                                                       : std::abs(maxDist / count - minDist / count);
  const double toward = minDist < maxDist ? -1.0 : 1.0;
  double lo = std::min(minDist, maxDist), hi = std::max(minDist, maxDist);
  if(!(step > 0.0) || !voxels.clip(p, -n, lo, hi))
    return count + 1.0;
  const double entry = toward < 0.0 ? hi : lo, exit = toward < 0.0 ? lo : hi;
  // The last sample at or before the entry.
  const double first = entry - toward * std::fmod(std::abs(entry - maxDist), step);
  // The box bounds the samples in it, so their number is small and converts safely.
  const double visits = std::min(count + 1.0, std::floor(std::abs(exit - first) / step) + 1.0);
  if(!std::isfinite(first) || !(visits >= 1.0))
    return count + 1.0;
  for(std::size_t m = 0, visited = std::size_t(visits); m < visited; ++m) {
    ushort v;
    if(voxels.sample(p - n * (first + toward * step * double(m)), v))
      op(v);
  }
  return count + 1.0;
}

// The samples of the segment from p - maxDist n (the far end) to p - minDist n (the near end):
// N + 1 evenly spaced points, N = 2 trunc(|voxel index difference of the two ends|) + 3, sample
// j at far + (near - far) j / N. Calls op(voxel) for each sample inside the stack and returns
// N + 1, the number of samples, as a double: a far end can make it larger than any integer.
//
// Only the samples within the stack's box are visited, so a span far beyond the stack costs what
// its part inside does.
template <typename Op>
double sampleSegment(const VoxelSampler& voxels, const Vector<3, double>& p, const Vector<3, double>& n,
                     double minDist, double maxDist, Op&& op)
{
  const Vector<3, double> far = p - n * maxDist, near = p - n * minDist;
  const Vector<3, double> depth = n * (maxDist - minDist);
  const Vector<3, double> farIndex = voxels.index(far), nearIndex = voxels.index(near);
  const double span = indexSpan(farIndex - nearIndex);
  // A span that is not finite (a position or normal that is not) takes the fewest samples.
  const double count = std::isfinite(span) ? 2.0 * std::trunc(span) + 3.0 : 3.0;
  // Both ends in the stack, as usual: so is every sample between them, and all are visited.
  if(voxels.holds(farIndex) && voxels.holds(nearIndex)) {
    for(std::size_t j = 0, last = std::size_t(count); j <= last; ++j) {
      ushort v;
      if(voxels.sample(far + depth * (double(j) / count), v))
        op(v);
    }
    return count + 1.0;
  }
  // A far end so far off that its coordinates no longer place a sample within a voxel: the same
  // points counted from the near end, where it is the nearer one.
  const bool fromNear = voxels.reach(far) > 0x1p26 && voxels.reach(near) < voxels.reach(far);
  const Vector<3, double> from = fromNear ? near : far, along = fromNear ? -depth : depth;
  if(voxels.reach(from) > 0x1p26)
    return sampleFarSegment(voxels, p, n, minDist, maxDist, count, op);
  double lo = 0.0, hi = 1.0;
  if(!voxels.clip(from, along, lo, hi))
    return count + 1.0;
  const double first = std::max(0.0, std::floor(lo * count) - 1.0);
  // The box bounds the samples in it, so their number is small and converts safely.
  const double visits = std::min(count - first + 1.0, std::ceil((hi - lo) * count) + 5.0);
  if(!(visits >= 1.0 && visits <= count + 1.0))
    return count + 1.0;
  for(std::size_t m = 0, visited = std::size_t(visits); m < visited; ++m) {
    ushort v;
    if(voxels.sample(from + along * ((first + double(m)) / count), v))
      op(v);
  }
  return count + 1.0;
}

} // namespace vlt
