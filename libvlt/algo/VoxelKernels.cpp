#include "algo/VoxelKernels.h"

#include "base/Environment.h"
#include "base/Progress.h"
#include "base/Random.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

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

// Threads for a volume of that many voxels: each gets at least 16384, so that a small volume
// does not wait for a whole team to start.
int threadsFor(size_t voxels) { return int(std::min<size_t>(size_t(threads()), std::max<size_t>(1, voxels / 16384))); }

// Codes of the kernels' refusals.
enum Refusal { BadSize = 1, BadBuffer = 2, BadArgument = 3, NoMemory = 4 };

// A checked volume size.
struct Grid {
  size_t X = 0, Y = 0, Z = 0, N = 0;
  size_t slice() const { return X * Y; }
  size_t row(size_t y, size_t z) const { return X * (y + Y * z); }
  size_t length(int axis) const { return axis == 0 ? X : axis == 1 ? Y : Z; }
};

int checkVolume(const Vector<3, int>& size, const HostVector<ushort>& in, const HostVector<ushort>& out, Grid& g)
{
  if(!voxelCount(size, g.N))
    return BadSize;
  if(in.size() != g.N || out.size() != g.N)
    return BadBuffer;
  g.X = size_t(size[0]);
  g.Y = size_t(size[1]);
  g.Z = size_t(size[2]);
  return 0;
}

// Radii of at least 0 whose box of (2 r + 1) voxels per axis holds at most 2^32 voxels.
struct Box {
  size_t r[3] = {0, 0, 0};
  uint64_t window = 1;
};

int checkRadius(const Vector<3, int>& radius, Box& box)
{
  uint64_t w = 1;
  for(size_t k = 0; k < 3; ++k) {
    if(radius[k] < 0)
      return BadArgument;
    box.r[k] = size_t(radius[k]);
    const uint64_t side = 2 * uint64_t(radius[k]) + 1;
    if(side > (uint64_t(1) << 32) / w)
      return BadArgument;
    w *= side;
  }
  box.window = w;
  return 0;
}

// Runs a kernel body; work buffers that cannot be had give NoMemory instead of an exception.
template <typename F> int guarded(F body)
{
  try {
    return body();
  } catch(const std::bad_alloc&) {
    return NoMemory;
  } catch(const std::length_error&) {
    return NoMemory;
  }
}

// The stop request as the loops of one kernel see it. Each thread asks at the start of a slice,
// row or plane and skips it once the user has cancelled; nothing is thrown inside a parallel
// region, the kernel looks at cancelled() after the loop.
class Poll {
public:
  bool stop()
  {
    if(_cancelled.load(std::memory_order_relaxed))
      return true;
    if(!progressCanceled())
      return false;
    _cancelled.store(true, std::memory_order_relaxed);
    return true;
  }
  bool cancelled() const { return _cancelled.load(std::memory_order_relaxed); }

private:
  std::atomic<bool> _cancelled{false};
};

// The frame of a kernel: checks the volume, then takes the refusal of its other arguments
// (non-zero), and runs body(grid, poll) on a volume that holds voxels.
template <typename Body>
int runKernel(const Vector<3, int>& size, const HostVector<ushort>& in, const HostVector<ushort>& out, int refusal,
              Body body)
{
  Grid g;
  if(const int bad = checkVolume(size, in, out, g))
    return bad;
  if(refusal != 0)
    return refusal;
  if(g.N == 0)
    return 0;
  Poll poll;
  return guarded([&] {
    body(g, poll);
    return poll.cancelled() ? kernelCancelled : 0;
  });
}

// An uninitialised work buffer.
template <typename T> std::unique_ptr<T[]> buffer(size_t n) { return std::unique_ptr<T[]>(new T[std::max<size_t>(n, 1)]); }

// Where a kernel writes its result: out itself, or, when out is the input, a buffer aside that
// becomes out's voxels once the result is complete. So the input can be read throughout and is
// unchanged after a cancel.
class Target {
public:
  Target(const HostVector<ushort>& in, HostVector<ushort>& out) : _out(out), _data(out.data())
  {
    if(in.data() == out.data()) {
      _aside.resizeForOverwrite(out.size());
      _data = _aside.data();
    }
  }
  ushort* data() const { return _data; }
  // Hands a complete result to out; after a cancel out keeps its voxels.
  void commit(const Poll& poll)
  {
    if(!poll.cancelled() && _data != _out.data())
      _out.swap(_aside);
  }

private:
  HostVector<ushort>& _out;
  HostVector<ushort> _aside;
  ushort* _data;
};

size_t clampIndex(long i, size_t n) { return i < 0 ? 0 : size_t(i) >= n ? n - 1 : size_t(i); }

// ---- Separable convolution in floating point --------------------------------------------------

// Correlation weights along one axis: the value at i is the sum over k of taps[k] v[i + k - c],
// c = taps.size() / 2, border voxels replicated. Empty: the axis is left alone.
using Taps = std::vector<float>;

// Convolves in along x, y and z into a float volume and hands every voxel's result to
// finish(index, value) in the last pass; in is read only in the first pass. Once poll is
// cancelled, part of the voxels are not finished.
template <typename Finish> void convolve(const Grid& g, const Taps taps[3], const ushort* in, Poll& poll, Finish finish)
{
  const int nt = threadsFor(g.N);
  const size_t X = g.X, Y = g.Y;
  const long Z = long(g.Z);
  std::unique_ptr<float[]> volume = buffer<float>(g.N);
  float* F = volume.get();

  const size_t cx = taps[0].size() / 2;
  const size_t padLength = X + 2 * cx;
  std::unique_ptr<float[]> pads = buffer<float>(size_t(nt) * padLength);
#pragma omp parallel for schedule(static) num_threads(nt)
  for(long z = 0; z < Z; ++z) {
    if(poll.stop())
      continue;
    float* pad = pads.get() + size_t(omp_get_thread_num()) * padLength;
    for(size_t y = 0; y < Y; ++y) {
      const ushort* src = in + g.row(y, size_t(z));
      float* dst = F + g.row(y, size_t(z));
      if(taps[0].empty()) {
        for(size_t x = 0; x < X; ++x)
          dst[x] = src[x];
        continue;
      }
      for(size_t j = 0; j < padLength; ++j)
        pad[j] = src[clampIndex(long(j) - long(cx), X)];
      std::fill(dst, dst + X, 0.0f);
      for(size_t k = 0; k < taps[0].size(); ++k) {
        const float w = taps[0][k];
        const float* p = pad + k;
#pragma omp simd
        for(size_t x = 0; x < X; ++x)
          dst[x] += w * p[x];
      }
    }
  }

  if(poll.cancelled())
    return;

  if(!taps[1].empty()) {
    const long cy = long(taps[1].size() / 2);
    std::unique_ptr<float[]> slices = buffer<float>(size_t(nt) * g.slice());
#pragma omp parallel for schedule(static) num_threads(nt)
    for(long z = 0; z < Z; ++z) {
      if(poll.stop())
        continue;
      float* S = slices.get() + size_t(omp_get_thread_num()) * g.slice();
      const float* slice = F + g.slice() * size_t(z);
      for(size_t y = 0; y < Y; ++y) {
        float* acc = S + X * y;
        std::fill(acc, acc + X, 0.0f);
        for(size_t k = 0; k < taps[1].size(); ++k) {
          const float w = taps[1][k];
          const float* src = slice + X * clampIndex(long(y) + long(k) - cy, Y);
#pragma omp simd
          for(size_t x = 0; x < X; ++x)
            acc[x] += w * src[x];
        }
      }
      std::memcpy(F + g.slice() * size_t(z), S, g.slice() * sizeof(float));
    }
    if(poll.cancelled())
      return;
  }

  const long cz = long(taps[2].size() / 2);
  std::unique_ptr<float[]> rows = buffer<float>(size_t(nt) * X);
#pragma omp parallel for schedule(static) num_threads(nt)
  for(long z = 0; z < Z; ++z) {
    if(poll.stop())
      continue;
    float* acc = rows.get() + size_t(omp_get_thread_num()) * X;
    for(size_t y = 0; y < Y; ++y) {
      const size_t row = g.row(y, size_t(z));
      if(taps[2].empty()) {
        for(size_t x = 0; x < X; ++x)
          finish(row + x, F[row + x]);
        continue;
      }
      std::fill(acc, acc + X, 0.0f);
      for(size_t k = 0; k < taps[2].size(); ++k) {
        const float w = taps[2][k];
        const float* src = F + g.row(y, clampIndex(z + long(k) - cz, g.Z));
#pragma omp simd
        for(size_t x = 0; x < X; ++x)
          acc[x] += w * src[x];
      }
      for(size_t x = 0; x < X; ++x)
        finish(row + x, acc[x]);
    }
  }
}

// Gaussian weights for sigma / step voxels; false for the refusals of gaussianBlurGPU.
bool gaussianTaps(float sigma, float step, Taps& taps)
{
  taps.clear();
  if(!(sigma >= 0.0f) || !std::isfinite(sigma))
    return false;
  if(sigma == 0.0f)
    return true;
  if(!(step > 0.0f) || !std::isfinite(step))
    return false;
  const double s = double(sigma) / double(step);
  const double cut = std::floor(3.0 * s + 0.5);
  if(!(cut <= double(1 << 24)))
    return false;
  const long r = long(cut);
  taps.resize(size_t(2 * r + 1));
  double sum = 0.0;
  std::vector<double> w(taps.size());
  for(long j = -r; j <= r; ++j)
    sum += w[size_t(j + r)] = std::exp(-0.5 * double(j) * double(j) / (s * s));
  for(size_t k = 0; k < taps.size(); ++k)
    taps[k] = float(w[k] / sum);
  return true;
}

int gaussianSetup(const Vector<3, float>& step, const Vector<3, float>& sigma, Taps taps[3])
{
  for(size_t k = 0; k < 3; ++k)
    if(!gaussianTaps(sigma[k], step[k], taps[k]))
      return BadArgument;
  return 0;
}

// ---- Box sums ---------------------------------------------------------------------------------

// Sums of count values v(0), v(stride), ... over windows of r each way, the ends replicated:
// calls put(i, sum) for every i. Each window is the last one moved by one, so a sum costs O(1).
template <typename Acc, typename Get, typename Put> void windowSums(size_t count, size_t r, Get v, Put put)
{
  // Window of 0: r + 1 copies of v(0) (positions -r .. 0), then v(1) .. v(r).
  Acc s = Acc(r + 1) * Acc(v(0));
  for(size_t d = 1; d <= r; ++d) {
    if(d >= count) {
      s += Acc(r - d + 1) * Acc(v(count - 1));
      break;
    }
    s += Acc(v(d));
  }
  for(size_t i = 0;; ++i) {
    put(i, s);
    if(i + 1 == count)
      break;
    s += Acc(v(std::min(i + 1 + r, count - 1)));
    s -= Acc(v(i >= r ? i - r : 0));
  }
}

template <typename Acc>
void boxMean(const Grid& g, const size_t r[3], uint64_t window, const ushort* in, ushort* out, Poll& poll)
{
  const int nt = threadsFor(g.N);
  const size_t X = g.X, Y = g.Y;
  const long Z = long(g.Z);
  std::unique_ptr<Acc[]> sums = buffer<Acc>(g.N);
  Acc* T = sums.get();
#pragma omp parallel for schedule(static) num_threads(nt)
  for(long z = 0; z < Z; ++z) {
    if(poll.stop())
      continue;
    for(size_t y = 0; y < Y; ++y) {
      const ushort* src = in + g.row(y, size_t(z));
      Acc* dst = T + g.row(y, size_t(z));
      windowSums<Acc>(X, r[0], [&](size_t i) { return src[i]; }, [&](size_t i, Acc s) { dst[i] = s; });
    }
  }
  if(poll.cancelled())
    return;

  // Along y and z whole rows move at once; acc holds the row of window sums.
  std::unique_ptr<Acc[]> scratch = buffer<Acc>(size_t(nt) * (g.slice() + X));
  const auto slideRows = [X](size_t count, size_t radius, Acc* acc, auto rowAt, auto put) {
    std::fill(acc, acc + X, Acc(0));
    const auto add = [&](const Acc* row, Acc times) {
#pragma omp simd
      for(size_t x = 0; x < X; ++x)
        acc[x] += times * row[x];
    };
    add(rowAt(0), Acc(radius + 1));
    for(size_t d = 1; d <= radius; ++d) {
      if(d >= count) {
        add(rowAt(count - 1), Acc(radius - d + 1));
        break;
      }
      add(rowAt(d), 1);
    }
    for(size_t i = 0;; ++i) {
      put(i, acc);
      if(i + 1 == count)
        break;
      // Unsigned sums may wrap in between; the window sum itself always fits.
      const Acc* entering = rowAt(std::min(i + 1 + radius, count - 1));
      const Acc* leaving = rowAt(i >= radius ? i - radius : 0);
#pragma omp simd
      for(size_t x = 0; x < X; ++x)
        acc[x] = acc[x] + entering[x] - leaving[x];
    }
  };

#pragma omp parallel for schedule(static) num_threads(nt)
  for(long z = 0; z < Z; ++z) {
    if(poll.stop())
      continue;
    Acc* S = scratch.get() + size_t(omp_get_thread_num()) * (g.slice() + X);
    Acc* acc = S + g.slice();
    Acc* slice = T + g.slice() * size_t(z);
    slideRows(Y, r[1], acc, [&](size_t y) { return slice + X * y; },
              [&](size_t y, const Acc* a) { std::copy(a, a + X, S + X * y); });
    std::copy(S, S + g.slice(), slice);
  }
  if(poll.cancelled())
    return;

  const Acc half = Acc(window / 2), w = Acc(window);
  const long Yl = long(Y);
#pragma omp parallel for schedule(static) num_threads(nt)
  for(long y = 0; y < Yl; ++y) {
    if(poll.stop())
      continue;
    Acc* acc = scratch.get() + size_t(omp_get_thread_num()) * (g.slice() + X);
    slideRows(g.Z, r[2], acc, [&](size_t z) { return T + g.row(size_t(y), z); },
              [&](size_t z, const Acc* a) {
                ushort* dst = out + g.row(size_t(y), z);
                for(size_t x = 0; x < X; ++x)
                  dst[x] = ushort((a[x] + half) / w);
              });
  }
}

// ---- Medians ----------------------------------------------------------------------------------

// The positions lo .. hi along an axis that the window of r around i reads, and how many more
// times the replicated ends lo and hi are read.
struct AxisWindow {
  size_t lo, hi, extraLo, extraHi;
  AxisWindow(size_t i, size_t r, size_t n)
    : lo(i >= r ? i - r : 0), hi(std::min(i + r, n - 1)), extraLo(r > i ? r - i : 0),
      extraHi(i + r > n - 1 ? i + r - (n - 1) : 0)
  {
  }
  uint64_t weight(size_t p) const { return 1 + (p == lo ? extraLo : 0) + (p == hi ? extraHi : 0); }
  bool plain() const { return extraLo == 0 && extraHi == 0; }
};

// Windows up to this many voxels take the median by forgetful selection across a block of x at
// once (min and max over arrays, which vectorise); larger ones select voxel by voxel.
constexpr uint64_t forgetfulWindow = 125;
constexpr size_t medianBlock = 64;

// Forgetful selection of the median of n (odd) lanes for `count` voxels at once: lane k of voxel
// x is lanes[k][x]. A buffer of n / 2 + 2 lanes loses its smallest and largest entry each time
// the next lane comes in; what is left of the last three is the median. buffer holds
// (n / 2 + 2) x medianBlock values.
void forgetfulMedian(const ushort* const* lanes, size_t n, size_t count, ushort* buffer, ushort* dst)
{
  const size_t held = n / 2 + 2 > n ? n : n / 2 + 2;
  ushort* rows[forgetfulWindow / 2 + 2];
  for(size_t x0 = 0; x0 < count; x0 += medianBlock) {
    const size_t m = std::min(medianBlock, count - x0);
    for(size_t k = 0; k < held; ++k) {
      rows[k] = buffer + k * medianBlock;
      std::copy(lanes[k] + x0, lanes[k] + x0 + m, rows[k]);
    }
    size_t size = held;
    for(size_t next = held;; ++next) {
      // Smallest to rows[0], then largest to rows[size - 1].
      ushort* lo = rows[0];
      for(size_t k = 1; k < size; ++k) {
        ushort* b = rows[k];
#pragma omp simd
        for(size_t x = 0; x < m; ++x) {
          const ushort a = lo[x], c = b[x];
          lo[x] = a < c ? a : c;
          b[x] = a < c ? c : a;
        }
      }
      ushort* hi = rows[size - 1];
      for(size_t k = 1; k + 1 < size; ++k) {
        ushort* b = rows[k];
#pragma omp simd
        for(size_t x = 0; x < m; ++x) {
          const ushort a = b[x], c = hi[x];
          b[x] = a < c ? a : c;
          hi[x] = a < c ? c : a;
        }
      }
      if(next == n)
        break;
      // Both extremes leave; the next lane takes the smallest one's place.
      std::copy(lanes[next] + x0, lanes[next] + x0 + m, rows[0]);
      --size;
    }
    // Of the last three (or the one of a window of 1) the middle is left.
    const ushort* median = rows[size / 2];
    std::copy(median, median + m, dst + x0);
  }
}

// Box median from src into dst (separate buffers), small windows: every output row reads padded
// copies of its source rows, so replicated border voxels are plain duplicates. A median row may
// take long, so the poll is per row.
void forgetfulBoxMedian(const Grid& g, const size_t r[3], uint64_t window, const ushort* src, ushort* dst, Poll& poll)
{
  const int nt = threadsFor(g.N);
  const size_t X = g.X, padded = X + 2 * r[0];
  const size_t pairs = (2 * r[1] + 1) * (2 * r[2] + 1);
  const size_t held = size_t(window / 2 + 2);
  std::unique_ptr<ushort[]> pads = buffer<ushort>(size_t(nt) * pairs * padded);
  std::unique_ptr<ushort[]> buffers = buffer<ushort>(size_t(nt) * held * medianBlock);
  const long Z = long(g.Z);
#pragma omp parallel for schedule(static) num_threads(nt)
  for(long z = 0; z < Z; ++z) {
    ushort* pad = pads.get() + size_t(omp_get_thread_num()) * pairs * padded;
    ushort* work = buffers.get() + size_t(omp_get_thread_num()) * held * medianBlock;
    const ushort* lanes[forgetfulWindow];
    for(size_t y = 0; y < g.Y && !poll.stop(); ++y) {
      size_t j = 0, k = 0;
      for(long dz = -long(r[2]); dz <= long(r[2]); ++dz)
        for(long dy = -long(r[1]); dy <= long(r[1]); ++dy, ++j) {
          const ushort* row = src + g.row(clampIndex(long(y) + dy, g.Y), clampIndex(z + dz, g.Z));
          ushort* p = pad + j * padded;
          std::fill(p, p + r[0], row[0]);
          std::copy(row, row + X, p + r[0]);
          std::fill(p + r[0] + X, p + padded, row[X - 1]);
          for(size_t dx = 0; dx <= 2 * r[0]; ++dx)
            lanes[k++] = p + dx;
        }
      forgetfulMedian(lanes, size_t(window), X, work, dst + g.row(y, size_t(z)));
    }
  }
}

// Box median from src into dst (separate buffers), polled per row.
void boxMedian(const Grid& g, const size_t r[3], uint64_t window, const ushort* src, ushort* dst, Poll& poll)
{
  if(window <= forgetfulWindow) {
    forgetfulBoxMedian(g, r, window, src, dst, poll);
    return;
  }
  const int nt = threadsFor(g.N);
  size_t distinct = 1;
  for(int k = 0; k < 3; ++k)
    distinct *= std::min(2 * r[k] + 1, g.length(k));
  std::unique_ptr<ushort[]> values = buffer<ushort>(size_t(nt) * distinct);
  std::unique_ptr<std::pair<ushort, uint64_t>[]> weighted =
    buffer<std::pair<ushort, uint64_t>>(size_t(nt) * distinct);
  const long Z = long(g.Z);
  const uint64_t middle = window / 2;
#pragma omp parallel for schedule(static) num_threads(nt)
  for(long z = 0; z < Z; ++z) {
    ushort* v = values.get() + size_t(omp_get_thread_num()) * distinct;
    std::pair<ushort, uint64_t>* vw = weighted.get() + size_t(omp_get_thread_num()) * distinct;
    const AxisWindow wz(size_t(z), r[2], g.Z);
    for(size_t y = 0; y < g.Y && !poll.stop(); ++y) {
      const AxisWindow wy(y, r[1], g.Y);
      for(size_t x = 0; x < g.X; ++x) {
        const AxisWindow wx(x, r[0], g.X);
        size_t n = 0;
        if(wx.plain() && wy.plain() && wz.plain()) {
          for(size_t zz = wz.lo; zz <= wz.hi; ++zz)
            for(size_t yy = wy.lo; yy <= wy.hi; ++yy) {
              const ushort* row = src + g.row(yy, zz);
              for(size_t xx = wx.lo; xx <= wx.hi; ++xx)
                v[n++] = row[xx];
            }
          std::nth_element(v, v + middle, v + n);
          dst[g.row(y, size_t(z)) + x] = v[middle];
          continue;
        }
        // Near the border the replicated voxels count once per position they fill.
        for(size_t zz = wz.lo; zz <= wz.hi; ++zz)
          for(size_t yy = wy.lo; yy <= wy.hi; ++yy) {
            const ushort* row = src + g.row(yy, zz);
            const uint64_t w = wz.weight(zz) * wy.weight(yy);
            for(size_t xx = wx.lo; xx <= wx.hi; ++xx)
              vw[n++] = {row[xx], w * wx.weight(xx)};
          }
        std::sort(vw, vw + n, [](const auto& a, const auto& b) { return a.first < b.first; });
        uint64_t seen = 0;
        size_t i = 0;
        while(seen + vw[i].second <= middle)
          seen += vw[i++].second;
        dst[g.row(y, size_t(z)) + x] = vw[i].first;
      }
    }
  }
}

// ---- Maxima and minima ------------------------------------------------------------------------

struct Max {
  static constexpr ushort identity = 0;
  static ushort apply(ushort a, ushort b) { return a < b ? b : a; }
};
struct Min {
  static constexpr ushort identity = 65535;
  static ushort apply(ushort a, ushort b) { return b < a ? b : a; }
};

// acc[x] = op(acc[x], src[x + d]) for every x whose x + d lies in 0 .. n - 1, for d in -w .. w.
template <typename Op> void rowWindow(ushort* acc, const ushort* src, size_t n, size_t w)
{
#pragma omp simd
  for(size_t x = 0; x < n; ++x)
    acc[x] = Op::apply(acc[x], src[x]);
  for(size_t d = 1; d <= std::min(w, n - 1); ++d) {
#pragma omp simd
    for(size_t x = 0; x < n - d; ++x)
      acc[x] = Op::apply(acc[x], src[x + d]);
#pragma omp simd
    for(size_t x = d; x < n; ++x)
      acc[x] = Op::apply(acc[x], src[x - d]);
  }
}

// Box maximum or minimum as three passes; src is read only in the first, so dst may be src.
template <typename Op> void boxExtremum(const Grid& g, const size_t r[3], const ushort* src, ushort* dst, Poll& poll)
{
  const int nt = threadsFor(g.N);
  const size_t X = g.X, Y = g.Y;
  const long Z = long(g.Z);
  std::unique_ptr<ushort[]> volume = buffer<ushort>(g.N);
  ushort* T = volume.get();
#pragma omp parallel for schedule(static) num_threads(nt)
  for(long z = 0; z < Z; ++z) {
    if(poll.stop())
      continue;
    for(size_t y = 0; y < Y; ++y) {
      const size_t row = g.row(y, size_t(z));
      std::copy(src + row, src + row + X, T + row);
      rowWindow<Op>(T + row, src + row, X, r[0]);
    }
  }
  if(poll.cancelled())
    return;

  // Along y and z whole rows (slices) combine at once.
  std::unique_ptr<ushort[]> slices = buffer<ushort>(size_t(nt) * g.slice());
#pragma omp parallel for schedule(static) num_threads(nt)
  for(long z = 0; z < Z; ++z) {
    if(poll.stop())
      continue;
    ushort* S = slices.get() + size_t(omp_get_thread_num()) * g.slice();
    ushort* slice = T + g.slice() * size_t(z);
    std::copy(slice, slice + g.slice(), S);
    for(size_t d = 1; d <= std::min(r[1], Y - 1); ++d)
      for(size_t y = 0; y < Y; ++y) {
        ushort* acc = S + X * y;
        if(y + d < Y) {
          const ushort* s = slice + X * (y + d);
#pragma omp simd
          for(size_t x = 0; x < X; ++x)
            acc[x] = Op::apply(acc[x], s[x]);
        }
        if(y >= d) {
          const ushort* s = slice + X * (y - d);
#pragma omp simd
          for(size_t x = 0; x < X; ++x)
            acc[x] = Op::apply(acc[x], s[x]);
        }
      }
    std::copy(S, S + g.slice(), slice);
  }
  if(poll.cancelled())
    return;

  const size_t n = g.slice();
#pragma omp parallel for schedule(static) num_threads(nt)
  for(long z = 0; z < Z; ++z) {
    if(poll.stop())
      continue;
    ushort* acc = dst + n * size_t(z);
    std::copy(T + n * size_t(z), T + n * size_t(z + 1), acc);
    for(size_t d = 1; d <= std::min(r[2], g.Z - 1); ++d) {
      if(size_t(z) + d < g.Z) {
        const ushort* s = T + n * (size_t(z) + d);
#pragma omp simd
        for(size_t i = 0; i < n; ++i)
          acc[i] = Op::apply(acc[i], s[i]);
      }
      if(size_t(z) >= d) {
        const ushort* s = T + n * (size_t(z) - d);
#pragma omp simd
        for(size_t i = 0; i < n; ++i)
          acc[i] = Op::apply(acc[i], s[i]);
      }
    }
  }
}

// The rows of the ellipsoid: for each offset (dy, dz) the half-width w of its x run, where
// (dx / rx)^2 + (dy / ry)^2 + (dz / rz)^2 <= 1, tested exactly in integers.
struct EllipsoidRow {
  long dy, dz;
  size_t w;
};

std::vector<EllipsoidRow> ellipsoidRows(const size_t r[3])
{
  using Wide = __int128;
  // Scale every term by the product of the squared non-zero radii.
  Wide scale[3], total = 1;
  for(int k = 0; k < 3; ++k)
    if(r[k] > 0)
      total *= Wide(r[k]) * Wide(r[k]);
  for(int k = 0; k < 3; ++k)
    scale[k] = r[k] > 0 ? total / (Wide(r[k]) * Wide(r[k])) : 0;
  std::vector<EllipsoidRow> rows;
  for(long dz = -long(r[2]); dz <= long(r[2]); ++dz)
    for(long dy = -long(r[1]); dy <= long(r[1]); ++dy) {
      const Wide used = scale[1] * Wide(dy) * Wide(dy) + scale[2] * Wide(dz) * Wide(dz);
      if(used > total)
        continue;
      size_t w = 0;
      if(r[0] > 0) {
        // The largest w with scale[0] w^2 <= total - used.
        const Wide room = total - used;
        w = size_t(std::sqrt(double(room / scale[0])));
        while(w > 0 && scale[0] * Wide(w) * Wide(w) > room)
          --w;
        while(scale[0] * Wide(w + 1) * Wide(w + 1) <= room)
          ++w;
      }
      rows.push_back({dy, dz, w});
    }
  return rows;
}

// Ellipsoid maximum or minimum from src into dst (separate buffers), polled per row.
template <typename Op> void roundExtremum(const Grid& g, const size_t r[3], const ushort* src, ushort* dst, Poll& poll)
{
  const std::vector<EllipsoidRow> rows = ellipsoidRows(r);
  const long Z = long(g.Z);
#pragma omp parallel for schedule(static) num_threads(threadsFor(g.N))
  for(long z = 0; z < Z; ++z)
    for(size_t y = 0; y < g.Y && !poll.stop(); ++y) {
      ushort* acc = dst + g.row(y, size_t(z));
      std::fill(acc, acc + g.X, Op::identity);
      for(const EllipsoidRow& e : rows) {
        const long yy = long(y) + e.dy, zz = z + e.dz;
        if(yy < 0 || zz < 0 || yy >= long(g.Y) || zz >= Z)
          continue;
        rowWindow<Op>(acc, src + g.row(size_t(yy), size_t(zz)), g.X, e.w);
      }
    }
}

// Maximum or minimum over the box or the ellipsoid, from src into dst (separate buffers).
template <typename Op> void extremum(const Grid& g, const size_t r[3], bool round, const ushort* src, ushort* dst, Poll& poll)
{
  if(round)
    roundExtremum<Op>(g, r, src, dst, poll);
  else
    boxExtremum<Op>(g, r, src, dst, poll);
}

}

int clipStackGPU(const Vector<3, int>& size, const Vector<3, float>& step, const Vector<3, float>& origin,
                 const Vector<3, unsigned>& use, const ClipPlanes& planes, const HostVector<ushort>& in,
                 HostVector<ushort>& out, ushort cleared)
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
        dst[row + x] = slabs.inside(slabs.centre(0, x), py, pz) ? src[row + x] : cleared;
    }
  }
  return 0;
}

HostVector<ushort> resize(const HostVector<ushort>& in, const Vector<3, int>& oldSize, const Vector<3, int>& newSize,
                          bool center, ushort fill)
{
  size_t oldCount = 0, newCount = 0;
  if(!voxelCount(oldSize, oldCount) || !voxelCount(newSize, newCount))
    throw std::invalid_argument("resize: negative size or a voxel count that does not fit");
  if(in.size() != oldCount)
    throw std::invalid_argument("resize: the volume does not hold its size's voxel count");

  HostVector<ushort> out(newCount, fill);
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

int gaussianBlurGPU(const Vector<3, int>& size, const Vector<3, float>& step, const Vector<3, float>& sigma,
                    const HostVector<ushort>& in, HostVector<ushort>& out)
{
  Taps taps[3];
  return runKernel(size, in, out, guarded([&] { return gaussianSetup(step, sigma, taps); }),
                   [&](const Grid& g, Poll& poll) {
                     Target target(in, out);
                     ushort* dst = target.data();
                     convolve(g, taps, in.data(), poll, [dst](size_t i, float v) { dst[i] = roundToVoxel(v); });
                     target.commit(poll);
                   });
}

int averageGPU(const Vector<3, int>& size, const Vector<3, int>& radius, const HostVector<ushort>& in,
               HostVector<ushort>& out)
{
  Box box;
  return runKernel(size, in, out, checkRadius(radius, box), [&](const Grid& g, Poll& poll) {
    Target target(in, out);
    // 32-bit sums hold a window of up to 65535 voxels of 65535 and half a window for rounding.
    if(box.window <= 65535)
      boxMean<uint32_t>(g, box.r, box.window, in.data(), target.data(), poll);
    else
      boxMean<uint64_t>(g, box.r, box.window, in.data(), target.data(), poll);
    target.commit(poll);
  });
}

int medianGPU(const Vector<3, int>& size, const Vector<3, int>& radius, const HostVector<ushort>& in,
              HostVector<ushort>& out)
{
  Box box;
  return runKernel(size, in, out, checkRadius(radius, box), [&](const Grid& g, Poll& poll) {
    Target target(in, out);
    boxMedian(g, box.r, box.window, in.data(), target.data(), poll);
    target.commit(poll);
  });
}

int medianOfMediansGPU(const Vector<3, int>& size, const Vector<3, int>& radius, const HostVector<ushort>& in,
                       HostVector<ushort>& out)
{
  Box box;
  return runKernel(size, in, out, checkRadius(radius, box), [&](const Grid& g, Poll& poll) {
    std::unique_ptr<ushort[]> a = buffer<ushort>(g.N), b = buffer<ushort>(g.N);
    std::memcpy(a.get(), in.data(), g.N * sizeof(ushort));
    for(int k = 0; k < 3 && !poll.cancelled(); ++k) {
      if(box.r[k] == 0)
        continue;
      size_t along[3] = {0, 0, 0};
      along[k] = box.r[k];
      boxMedian(g, along, 2 * uint64_t(box.r[k]) + 1, a.get(), b.get(), poll);
      std::swap(a, b);
    }
    if(!poll.cancelled())
      std::memcpy(out.data(), a.get(), g.N * sizeof(ushort));
  });
}

int sharpenGPU(const Vector<3, int>& size, const Vector<3, float>& step, const Vector<3, float>& sigma, float amount,
               const HostVector<ushort>& in, HostVector<ushort>& out)
{
  Taps taps[3];
  return runKernel(size, in, out, guarded([&] { return gaussianSetup(step, sigma, taps); }),
                   [&](const Grid& g, Poll& poll) {
                     Target target(in, out);
                     const ushort* src = in.data();
                     ushort* dst = target.data();
                     const double a = amount;
                     convolve(g, taps, src, poll, [src, dst, a](size_t i, float blur) {
                       const double v = src[i];
                       dst[i] = roundToVoxel(v + a * (v - double(blur)));
                     });
                     target.commit(poll);
                   });
}

int applyKernelGPU(const Vector<3, int>& size, const HostVector<float>& xKernel, const HostVector<float>& yKernel,
                   const HostVector<float>& zKernel, const HostVector<ushort>& in, HostVector<ushort>& out)
{
  const HostVector<float>* kernels[3] = {&xKernel, &yKernel, &zKernel};
  int refusal = 0;
  for(const HostVector<float>* k : kernels)
    if(!k->empty() && (k->size() < 3 || k->size() % 2 == 0))
      refusal = BadArgument;
  return runKernel(size, in, out, refusal, [&](const Grid& g, Poll& poll) {
    // A convolution is a correlation with the kernel reversed.
    Taps taps[3];
    for(int k = 0; k < 3; ++k)
      taps[k].assign(kernels[k]->data(), kernels[k]->data() + kernels[k]->size());
    for(Taps& t : taps)
      std::reverse(t.begin(), t.end());
    Target target(in, out);
    ushort* dst = target.data();
    convolve(g, taps, in.data(), poll, [dst](size_t i, float v) { dst[i] = roundToVoxel(v); });
    target.commit(poll);
  });
}

int colorGradGPU(const Vector<3, int>& size, float divisor, const HostVector<ushort>& in, HostVector<ushort>& out)
{
  const int refusal = divisor > 0.0f && std::isfinite(divisor) ? 0 : BadArgument;
  return runKernel(size, in, out, refusal, [&](const Grid& g, Poll& poll) {
    Target target(in, out);
    const ushort* src = in.data();
    ushort* dst = target.data();
    const size_t n = g.slice();
    const double scale = 0.5 / double(divisor);
    const long Z = long(g.Z);
#pragma omp parallel for schedule(static) num_threads(threadsFor(g.N))
    for(long z = 0; z < Z; ++z) {
      if(poll.stop())
        continue;
      const ushort* up = src + n * clampIndex(z + 1, g.Z);
      const ushort* down = src + n * clampIndex(z - 1, g.Z);
      ushort* o = dst + n * size_t(z);
      for(size_t i = 0; i < n; ++i)
        o[i] = roundToVoxel(std::abs(int(up[i]) - int(down[i])) * scale);
    }
    target.commit(poll);
  });
}

int dilateGPU(const Vector<3, int>& size, const Vector<3, int>& radius, bool round, const HostVector<ushort>& in,
              HostVector<ushort>& out)
{
  Box box;
  return runKernel(size, in, out, checkRadius(radius, box), [&](const Grid& g, Poll& poll) {
    Target target(in, out);
    extremum<Max>(g, box.r, round, in.data(), target.data(), poll);
    target.commit(poll);
  });
}

int erodeGPU(const Vector<3, int>& size, const Vector<3, int>& radius, bool labels, bool round,
             const HostVector<ushort>& in, HostVector<ushort>& out)
{
  Box box;
  return runKernel(size, in, out, checkRadius(radius, box), [&](const Grid& g, Poll& poll) {
    Target target(in, out);
    ushort* o = target.data();
    if(!labels) {
      extremum<Min>(g, box.r, round, in.data(), o, poll);
      target.commit(poll);
      return;
    }
    // A label stays where the neighbourhood's minimum and maximum are both that label.
    HostVector<ushort> highest(g.N);
    extremum<Max>(g, box.r, round, in.data(), highest.data(), poll);
    if(poll.cancelled())
      return;
    extremum<Min>(g, box.r, round, in.data(), o, poll);
    if(poll.cancelled())
      return;
    const ushort* h = highest.data();
    const long N = long(g.N);
#pragma omp parallel for schedule(static) num_threads(threadsFor(g.N))
    for(long i = 0; i < N; ++i)
      if(o[i] != h[i])
        o[i] = 0;
    target.commit(poll);
  });
}

int edgeDetectGPU(const Vector<3, int>& size, int adaptedThreshold, int threshold, float multiplier, ushort fill,
                  const HostVector<ushort>& in, HostVector<ushort>& out)
{
  const int refusal = multiplier > 0.0f && std::isfinite(multiplier) ? 0 : BadArgument;
  return runKernel(size, in, out, refusal, [&](const Grid& g, Poll& poll) {
    Target target(in, out);
    const int nt = threadsFor(g.N);
    const size_t X = g.X;
    // Per thread and x: the column's threshold, then its first and last voxel above it.
    std::unique_ptr<double[]> limits = buffer<double>(size_t(nt) * X);
    std::unique_ptr<size_t[]> ends = buffer<size_t>(size_t(nt) * 2 * X);
    const ushort* src = in.data();
    ushort* dst = target.data();
    const double t = threshold, m = multiplier, a = adaptedThreshold;
    const long Y = long(g.Y);
#pragma omp parallel for schedule(static) num_threads(nt)
    for(long y = 0; y < Y; ++y) {
      if(poll.stop())
        continue;
      double* limit = limits.get() + size_t(omp_get_thread_num()) * X;
      size_t* first = ends.get() + size_t(omp_get_thread_num()) * 2 * X;
      size_t* last = first + X;
      std::fill(limit, limit + X, 0.0);
      for(size_t z = 0; z < g.Z; ++z) {
        const ushort* row = src + g.row(size_t(y), z);
        for(size_t x = 0; x < X; ++x)
          limit[x] = std::max(limit[x], double(row[x]));
      }
      for(size_t x = 0; x < X; ++x) {
        const double peak = limit[x];
        limit[x] = peak < t * m ? std::max(a, peak / m) : t;
        first[x] = g.Z;
        last[x] = 0;
      }
      for(size_t z = 0; z < g.Z; ++z) {
        const ushort* row = src + g.row(size_t(y), z);
        for(size_t x = 0; x < X; ++x)
          if(double(row[x]) > limit[x]) {
            first[x] = std::min(first[x], z);
            last[x] = z;
          }
      }
      for(size_t z = 0; z < g.Z; ++z) {
        ushort* row = dst + g.row(size_t(y), z);
        for(size_t x = 0; x < X; ++x)
          row[x] = first[x] <= z && z <= last[x] ? fill : ushort(0);
      }
    }
    target.commit(poll);
  });
}

int relabelImage(const HostVector<ushort>& in, HostVector<ushort>& out, int start, int step, bool random,
                 std::size_t* labelCount)
{
  if(out.size() != in.size() || start < 1 || step < 1)
    return 0;
  // The highest label is the result, so running out of memory gives 0 like every failure.
  try {
    const int nt = threadsFor(in.size());
    const long N = long(in.size());
    const ushort* src = in.data();
    // Which labels occur: one table per thread, merged after.
    std::vector<unsigned char> seen(size_t(nt) * 65536, 0);
#pragma omp parallel num_threads(nt)
    {
      unsigned char* mine = seen.data() + size_t(omp_get_thread_num()) * 65536;
#pragma omp for schedule(static)
      for(long i = 0; i < N; ++i)
        mine[src[i]] = 1;
    }
    std::vector<ushort> present;
    for(size_t label = 1; label < 65536; ++label)
      for(int t = 0; t < nt; ++t)
        if(seen[size_t(t) * 65536 + label]) {
          present.push_back(ushort(label));
          break;
        }
    if(labelCount)
      *labelCount = present.size();
    if(present.empty())
      return 0;
    const long long highest = start + (long long)(present.size() - 1) * step;
    if(highest > 65535)
      return 0;

    std::vector<size_t> order(present.size());
    for(size_t k = 0; k < order.size(); ++k)
      order[k] = k;
    if(random)
      for(size_t k = order.size() - 1; k > 0; --k)
        std::swap(order[k], order[std::min(k, size_t(ran(double(k + 1))))]);
    std::vector<ushort> map(65536, 0);
    for(size_t k = 0; k < present.size(); ++k)
      map[present[k]] = ushort(start + (long long)order[k] * step);

    ushort* dst = out.data();
#pragma omp parallel for schedule(static) num_threads(nt)
    for(long i = 0; i < N; ++i)
      dst[i] = map[src[i]];
    return int(highest);
  } catch(const std::bad_alloc&) {
    return 0;
  }
}

}
