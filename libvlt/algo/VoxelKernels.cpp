#include "algo/VoxelKernels.h"

#include "base/Environment.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vlt {

namespace {

// X * Y * Z, false for a negative size or a count no buffer can hold.
bool voxelCount(const Vector<3, int>& size, size_t& count)
{
  size_t n = 1;
  for(size_t k = 0; k < 3; ++k)
    if(size[k] < 0 || __builtin_mul_overflow(n, size_t(size[k]), &n))
      return false;
  if(n > HostVector<ushort>::max_size())
    return false;
  count = n;
  return true;
}

int threads() { return std::max(1, vltOmpNumThreads); }

}

int clipStackGPU(const Vector<3, int>& size, const Vector<3, float>& step, const Vector<3, float>& origin,
                 const Vector<3, unsigned>& use, const ClipPlanes& planes, const HostVector<ushort>& in,
                 HostVector<ushort>& out)
{
  size_t count = 0;
  if(!voxelCount(size, count))
    return 1;
  if(planes.size() != 6)
    return 2;
  if(in.size() != count || out.size() != count)
    return 3;

  const ClipSlabs slabs(step, origin, use, planes);
  const size_t X = size_t(size[0]), Y = size_t(size[1]);
  const ushort* src = in.data();
  ushort* dst = out.data();
  const long Z = size[2];
#pragma omp parallel for schedule(static) num_threads(threads())
  for(long z = 0; z < Z; ++z) {
    const float pz = slabs.centre(2, size_t(z));
    for(size_t y = 0; y < Y; ++y) {
      const float py = slabs.centre(1, y);
      const size_t row = X * (y + Y * size_t(z));
      for(size_t x = 0; x < X; ++x)
        dst[row + x] = slabs.inside(slabs.centre(0, x), py, pz) ? src[row + x] : ushort(0);
    }
  }
  return 0;
}

HostVector<ushort> resize(const HostVector<ushort>& in, const Vector<3, int>& oldSize, const Vector<3, int>& newSize,
                          bool center)
{
  size_t oldCount = 0, newCount = 0;
  if(!voxelCount(oldSize, oldCount) || !voxelCount(newSize, newCount))
    throw std::invalid_argument("resize: negative size or a voxel count that does not fit");
  if(in.size() != oldCount)
    throw std::invalid_argument("resize: the volume does not hold its size's voxel count");

  HostVector<ushort> out(newCount);
  // Old voxel i lands at i + shift[k].
  long shift[3], from[3], to[3];
  for(size_t k = 0; k < 3; ++k) {
    shift[k] = center ? (long(newSize[k]) - long(oldSize[k])) / 2 : 0;
    // The new indices that an old voxel covers: [from, to).
    from[k] = std::max(0L, shift[k]);
    to[k] = std::min(long(newSize[k]), long(oldSize[k]) + shift[k]);
    if(from[k] >= to[k])
      return out;
  }
  const size_t oldX = size_t(oldSize[0]), oldY = size_t(oldSize[1]);
  const size_t newX = size_t(newSize[0]), newY = size_t(newSize[1]);
  const size_t run = size_t(to[0] - from[0]) * sizeof(ushort);
  const ushort* src = in.data();
  ushort* dst = out.data();
#pragma omp parallel for schedule(static) num_threads(threads())
  for(long z = from[2]; z < to[2]; ++z)
    for(long y = from[1]; y < to[1]; ++y) {
      const size_t s = size_t(from[0] - shift[0]) + oldX * (size_t(y - shift[1]) + oldY * size_t(z - shift[2]));
      const size_t d = size_t(from[0]) + newX * (size_t(y) + newY * size_t(z));
      std::memcpy(dst + d, src + s, run);
    }
  return out;
}

}
