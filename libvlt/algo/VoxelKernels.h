#pragma once

// Kernels over the 16-bit volumes of stores: voxel (x, y, z) of an X x Y x Z volume sits at
// x + X * (y + Y * z). They run on the processor with up to vltOmpNumThreads threads (fewer on a
// small volume), each thread a contiguous block of slices or rows ("GPU" in a name is only the
// name); every output voxel is computed the same way whatever the thread count, so results do not
// depend on it.
//
// Contract of the kernels that return an int:
// - 0 on success; a non-zero code for bad input, with the output untouched: a negative size or a
//   voxel count that does not fit in memory, in or out not holding exactly the size's voxel
//   count, a negative radius or one whose box (2 r + 1 per axis) exceeds 2^32 voxels, a bad
//   sigma, step or kernel as each kernel states, or too little memory for the work buffers.
// - The caller sizes the output; in and out may be one buffer.
// - Neighbourhoods reaching past the border read the nearest voxel inside (the border voxels
//   replicate outwards). For maxima and minima this is the same as leaving the outside out.
// - Radii count voxels each way from the centre, so a radius of 0 on an axis means no
//   neighbourhood along it. Sigmas and steps are in micrometres.
// - Results computed in floating point are rounded to the nearest integer (halves away from 0)
//   and clamped to 0..65535 before they are stored; a result that is not a number stores 0.
// - Stop (all but clipStackGPU, a single light pass): every thread polls
//   vlt::progressCanceled() at each slice, row or plane it starts and skips the rest once the
//   user has cancelled; the kernel then returns kernelCancelled. A cancelled kernel leaves in as
//   it was: run in place, it leaves the volume unchanged, because its result replaces the voxels
//   only once it is complete. A separate out may hold part of the result.

#include "base/HostVector.h"
#include "geom/Vector.h"

#include <QtGlobal>

#include <cmath>
#include <cstddef>

namespace vlt {

// The result of a kernel that the user cancelled before it finished.
constexpr int kernelCancelled = 5;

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

// out receives in where the voxel passes ClipSlabs, `cleared` elsewhere. Fails (non-zero) on a
// negative size, planes without six equations, or in or out not holding the size's voxel count.
int clipStackGPU(const Vector<3, int>& size, const Vector<3, float>& step, const Vector<3, float>& origin,
                 const Vector<3, unsigned>& use, const ClipPlanes& planes, const HostVector<ushort>& in,
                 HostVector<ushort>& out, ushort cleared = 0);

// A floating-point result as a voxel value: rounded to the nearest integer (halves away from 0)
// and clamped to 0..65535; not a number gives 0.
inline ushort roundToVoxel(double v)
{
  if(!(v > 0.0))
    return 0;
  if(v >= 65535.0)
    return 65535;
  return ushort(std::lround(v));
}

// Gaussian blur with a standard deviation of sigma[k] / step[k] voxels along axis k, as three
// one-dimensional passes whose weights (normalised to sum 1) are cut at
// r = floor(3 sigma / step + 0.5) voxels each way. A sigma of 0 leaves its axis alone. Refused: a
// negative or infinite sigma, a step that is not above 0 on an axis with a sigma above 0, and a
// cut above 2^24 voxels.
int gaussianBlurGPU(const Vector<3, int>& size, const Vector<3, float>& step, const Vector<3, float>& sigma,
                    const HostVector<ushort>& in, HostVector<ushort>& out);

// Mean over the box reaching radius[k] voxels each way, summed exactly in integers.
int averageGPU(const Vector<3, int>& size, const Vector<3, int>& radius, const HostVector<ushort>& in,
               HostVector<ushort>& out);

// Median over the box reaching radius[k] voxels each way. The box holds an odd number of voxels,
// so the median is one of them; replicated border voxels count once per position they fill.
int medianGPU(const Vector<3, int>& size, const Vector<3, int>& radius, const HostVector<ushort>& in,
              HostVector<ushort>& out);

// Separable median: the median along x over radius[0] voxels each way, then of that result along
// y over radius[1], then along z over radius[2]; a much cheaper stand-in for the full box median.
int medianOfMediansGPU(const Vector<3, int>& size, const Vector<3, int>& radius, const HostVector<ushort>& in,
                       HostVector<ushort>& out);

// One unsharp-mask pass: out = in + amount (in - g), g the Gaussian blur of in with sigma (as
// gaussianBlurGPU, whose refusals apply, and with g kept in floating point).
int sharpenGPU(const Vector<3, int>& size, const Vector<3, float>& step, const Vector<3, float>& sigma, float amount,
               const HostVector<ushort>& in, HostVector<ushort>& out);

// Separable convolution with one kernel per axis (not normalised): along an axis with kernel w of
// length n, out[i] = sum over j of w[j] in[i + n / 2 - j]. An empty kernel leaves its axis alone;
// a kernel of 1 or an even number of values is refused. Sums are kept in floating point between
// the axes.
int applyKernelGPU(const Vector<3, int>& size, const HostVector<float>& xKernel, const HostVector<float>& yKernel,
                   const HostVector<float>& zKernel, const HostVector<ushort>& in, HostVector<ushort>& out);

// Magnitude of the gradient along z divided by divisor: |in(z + 1) - in(z - 1)| / (2 divisor),
// the border slices replicated (a single slice gives 0). A divisor that is not above 0 or is not
// finite is refused.
int colorGradGPU(const Vector<3, int>& size, float divisor, const HostVector<ushort>& in, HostVector<ushort>& out);

// Maximum over the box reaching radius[k] voxels each way, or with `round` over the ellipsoid of
// those half-axes: the offsets d with sum over k of (d[k] / radius[k])^2 <= 1, an axis of radius 0
// taking the offset 0 only.
int dilateGPU(const Vector<3, int>& size, const Vector<3, int>& radius, bool round, const HostVector<ushort>& in,
              HostVector<ushort>& out);

// Minimum over the same neighbourhood as dilateGPU. With `labels` the voxels are labels instead
// of intensities: a voxel keeps its label where the whole neighbourhood holds that label and
// becomes 0 elsewhere, so labels shrink away from each other and from the background instead of
// the lower label growing into the higher. On a volume of 0 and one value both give the same.
int erodeGPU(const Vector<3, int>& size, const Vector<3, int>& radius, bool labels, bool round,
             const HostVector<ushort>& in, HostVector<ushort>& out);

// A mask of what lies between the first and the last edge along z. In each column (x, y) the
// threshold is `threshold`, adapted in a dim column: lowered to peak / multiplier when the
// column's brightest voxel (peak) is below threshold x multiplier, but never below
// adaptedThreshold. The voxels from the first to the last one above that threshold become
// `fill`, the rest of the column 0 (all of it when no voxel is above); every voxel is above a
// threshold below 0. A multiplier that is not above 0 or not finite is refused.
int edgeDetectGPU(const Vector<3, int>& size, int adaptedThreshold, int threshold, float multiplier, ushort fill,
                  const HostVector<ushort>& in, HostVector<ushort>& out);

// Renumbers the labels of in into out: the labels present (0, the background, stays 0) taken in
// increasing order get start, start + step, start + 2 step, ...; with `random` the new numbers are
// dealt out in an order shuffled with the layer's generator (vlt::ran). Returns the highest label
// written, or 0 with out untouched when in holds no label, out does not hold as many voxels as in,
// start or step is below 1, or the highest label would pass 65535. labelCount, when given, gets the
// number of labels in holds once they are counted (it is left as it was before that).
int relabelImage(const HostVector<ushort>& in, HostVector<ushort>& out, int start, int step, bool random,
                 std::size_t* labelCount = nullptr);

// The volume on a canvas of newSize. Each old voxel keeps its place relative to voxel (0, 0, 0),
// or with `center` relative to the canvas centre: old voxel i lands at i + (newSize - oldSize) / 2
// per axis, the division truncated toward zero, so when the sizes differ by an odd number the
// extra voxel is added or removed at the high end of the axis, and resizing back to the old size
// restores every voxel that was kept. Voxels no old voxel covers are `fill`. A size of 0 on an axis is
// allowed (no voxel). Throws std::invalid_argument on a negative size, a voxel count that does not
// fit in memory, or when in does not hold oldSize's voxel count.
HostVector<ushort> resize(const HostVector<ushort>& in, const Vector<3, int>& oldSize, const Vector<3, int>& newSize,
                          bool center, ushort fill = 0);

}
