#pragma once

// Sampling a stack store along a cell's normal, as the projections onto meshes do it: the voxel
// of a world point, and the evenly spaced samples of a segment below the surface.

#include "data/Stack.h"
#include "data/Store.h"
#include "geom/Vector.h"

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

  // The voxel at the world point, or false when it lies outside the stack.
  bool sample(const Vector<3, double>& w, ushort& value) const
  {
    const Vector<3, double> i = index(w);
    for(std::size_t k = 0; k < 3; ++k)
      if(!(i[k] >= 0.0 && i[k] < double(_size[k])))
        return false;
    value = _voxels[std::size_t(i[0]) + std::size_t(_size[0]) * (std::size_t(i[1]) + std::size_t(_size[1]) * std::size_t(i[2]))];
    return true;
  }

private:
  const ushort* _voxels;
  Vector<3, unsigned> _size;
  Vector<3, double> _step;
  Vector<3, double> _origin;
  Vector<3, double> _inverse;
};

// The samples of the segment from p - maxDist n (the far end) to p - minDist n: N + 1 evenly
// spaced points, N = 2 trunc(|voxel index difference of the two ends|) + 3. Calls op(voxel) for
// each sample inside the stack, far end first, and returns N + 1, the number of samples.
template <typename Op>
std::size_t sampleSegment(const VoxelSampler& voxels, const Vector<3, double>& p, const Vector<3, double>& n,
                          double minDist, double maxDist, Op&& op)
{
  const Vector<3, double> far = p - n * maxDist;
  const Vector<3, double> depth = n * (maxDist - minDist);
  const double span = norm(voxels.index(far) - voxels.index(p - n * minDist));
  // A span that is not finite (a position or normal that is not) takes the fewest samples.
  const std::size_t count = std::isfinite(span) ? 2 * std::size_t(span) + 3 : 3;
  for(std::size_t j = 0; j <= count; ++j) {
    ushort v;
    if(voxels.sample(far + depth * (double(j) / double(count)), v))
      op(v);
  }
  return count + 1;
}

} // namespace vlt
