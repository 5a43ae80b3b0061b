#pragma once

// Kernels over the 16-bit volumes of stores: voxel (x, y, z) of an X x Y x Z volume sits at
// x + X * (y + Y * z). They run on the processor, in parallel over z slices with
// vltOmpNumThreads threads ("GPU" in a name is only the name). Unless stated otherwise they
// return 0 on success and a non-zero code on bad arguments, leaving the output untouched; the
// caller sizes the output, which may be the input itself.

#include "base/HostVector.h"
#include "geom/Vector.h"

#include <QtGlobal>

#include <cstddef>

namespace vlt {

// Six plane equations (a, b, c, d) in stack coordinates, in the order plane 1 positive side,
// plane 1 negative side, plane 2 positive, plane 2 negative, plane 3 positive, plane 3 negative.
using ClipPlanes = HostVector<Vector<4, float>>;

// The voxel test of the clipping slabs. The centre of voxel (x, y, z) is origin + (i + 0.5) step,
// computed in double and rounded to float per axis; it is inside when a x + b y + c z + d,
// computed in single precision in that order, is at least 0 for both equations of every plane
// that takes part (use[i] != 0). With no plane taking part every voxel is inside.
class ClipSlabs {
public:
  // planes must hold six equations.
  ClipSlabs(const Vector<3, float>& step, const Vector<3, float>& origin, const Vector<3, unsigned>& use,
            const ClipPlanes& planes)
  {
    for(size_t k = 0; k < 3; ++k) {
      _step[k] = step[k];
      _origin[k] = origin[k];
    }
    for(size_t i = 0; i < 3; ++i)
      if(use[i] != 0) {
        _eq[_count++] = planes[2 * i];
        _eq[_count++] = planes[2 * i + 1];
      }
  }

  float centre(size_t axis, size_t i) const { return float(_origin[axis] + (double(i) + 0.5) * _step[axis]); }

  bool inside(float x, float y, float z) const
  {
    for(int e = 0; e < _count; ++e) {
      const Vector<4, float>& q = _eq[e];
      const float value = q[0] * x + q[1] * y + q[2] * z + q[3];
      if(value < 0.0f)
        return false;
    }
    return true;
  }
  bool inside(size_t x, size_t y, size_t z) const { return inside(centre(0, x), centre(1, y), centre(2, z)); }

private:
  double _step[3] = {};
  double _origin[3] = {};
  Vector<4, float> _eq[6];
  int _count = 0;
};

// out receives in where the voxel passes ClipSlabs, 0 elsewhere. Fails (non-zero) on a negative
// size, planes without six equations, or in or out not holding the size's voxel count.
int clipStackGPU(const Vector<3, int>& size, const Vector<3, float>& step, const Vector<3, float>& origin,
                 const Vector<3, unsigned>& use, const ClipPlanes& planes, const HostVector<ushort>& in,
                 HostVector<ushort>& out);

// The volume on a canvas of newSize. Each old voxel keeps its place relative to voxel (0, 0, 0),
// or with `center` relative to the canvas centre: old voxel i lands at i + (newSize - oldSize) / 2
// per axis, the division truncated toward zero, so when the sizes differ by an odd number the
// extra voxel is added or removed at the high end of the axis, and resizing back to the old size
// restores every voxel that was kept. Voxels no old voxel covers are 0. A size of 0 on an axis is
// allowed (no voxel). Throws std::invalid_argument on a negative size, a voxel count that does not
// fit in memory, or when in does not hold oldSize's voxel count.
HostVector<ushort> resize(const HostVector<ushort>& in, const Vector<3, int>& oldSize, const Vector<3, int>& newSize,
                          bool center);

}
