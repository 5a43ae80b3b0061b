#include "io/FloatVoxels.h"

#include "base/Environment.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vlt {

namespace {

const std::size_t levelCount = 65536;

// Voxel steps per unit of value. The span is taken in long double: high - low of two large
// doubles of opposite sign overflows.
long double voxelScale(double low, double high)
{
  const long double span = (long double)high - (long double)low;
  return span > 0 ? 65535.0L / span : 0.0L;
}

// The distinct finite values that share their level with another. Each of a few chunks of the
// volume keeps the first value it met per level and whether another one followed; only the
// values of the levels found holding two are then gathered, by level, and sorted.
template <typename F> std::size_t countSharedValues(const F* values, const ushort* levels, std::int64_t n)
{
  const int chunks = loopThreads(std::size_t(n), levelCount);
  const auto begin = [&](int c) { return std::int64_t(c) * n / chunks; };
  enum : char { Unseen, One, Two };
  const std::size_t chunkCount = std::size_t(chunks);
  std::vector<std::vector<F>> firsts(chunkCount, std::vector<F>(levelCount));
  std::vector<std::vector<char>> states(chunkCount, std::vector<char>(levelCount, Unseen));
  std::vector<std::vector<std::size_t>> counts(chunkCount, std::vector<std::size_t>(levelCount, 0));
#pragma omp parallel for num_threads(chunks) schedule(static, 1)
  for(int c = 0; c < chunks; ++c) {
    F* first = firsts[size_t(c)].data();
    char* state = states[size_t(c)].data();
    std::size_t* count = counts[size_t(c)].data();
    for(std::int64_t i = begin(c); i < begin(c + 1); ++i) {
      const F v = values[i];
      if(!std::isfinite(v))
        continue;
      const ushort l = levels[i];
      ++count[l];
      if(state[l] == Unseen) {
        first[l] = v;
        state[l] = One;
      } else if(state[l] == One && first[l] != v)
        state[l] = Two;
    }
  }
  std::vector<char> shared(levelCount, 0);
  bool any = false;
  for(std::size_t l = 0; l < levelCount; ++l) {
    const F* seen = nullptr;
    for(int c = 0; c < chunks && !shared[l]; ++c) {
      const char state = states[size_t(c)][l];
      if(state == Two || (state == One && seen && *seen != firsts[size_t(c)][l]))
        shared[l] = 1;
      else if(state == One)
        seen = &firsts[size_t(c)][l];
    }
    any = any || shared[l];
  }
  firsts.clear();
  states.clear();
  if(!any)
    return 0;

  // Each chunk's place per shared level in one buffer grouped by level.
  std::vector<std::size_t> start(levelCount + 1, 0);
  for(std::size_t l = 0; l < levelCount; ++l) {
    std::size_t at = start[l];
    for(int c = 0; c < chunks; ++c) {
      const std::size_t k = shared[l] ? counts[size_t(c)][l] : 0;
      counts[size_t(c)][l] = at;
      at += k;
    }
    start[l + 1] = at;
  }
  std::vector<F> gathered(start[levelCount]);
#pragma omp parallel for num_threads(chunks) schedule(static, 1)
  for(int c = 0; c < chunks; ++c) {
    std::size_t* at = counts[size_t(c)].data();
    for(std::int64_t i = begin(c); i < begin(c + 1); ++i)
      if(std::isfinite(values[i]) && shared[levels[i]])
        gathered[at[levels[i]]++] = values[i];
  }
  std::size_t distinct = 0;
  const std::int64_t levelsTotal = std::int64_t(levelCount);
#pragma omp parallel for num_threads(chunks) schedule(dynamic, 256) reduction(+ : distinct)
  for(std::int64_t l = 0; l < levelsTotal; ++l) {
    if(!shared[size_t(l)])
      continue;
    const auto first = gathered.begin() + std::ptrdiff_t(start[size_t(l)]);
    const auto last = gathered.begin() + std::ptrdiff_t(start[size_t(l) + 1]);
    std::sort(first, last);
    distinct += std::size_t(std::unique(first, last) - first);
  }
  return distinct;
}

template <typename F> FloatMapping mapVoxels(const F* values, std::size_t count, ushort* out)
{
  const std::int64_t n = std::int64_t(count);
  double low = std::numeric_limits<double>::infinity(), high = -low;
  std::size_t nonFinite = 0, fractional = 0;
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) reduction(min : low) reduction(max : high) \
  reduction(+ : nonFinite, fractional) if(n > 65536)
  for(std::int64_t i = 0; i < n; ++i) {
    const double v = double(values[i]);
    if(std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
      fractional += v != std::floor(v);
    } else
      ++nonFinite;
  }
  FloatMapping mapping;
  mapping.nonFinite = nonFinite;
  if(!(low <= high))
    low = high = 0.0;
  mapping.low = low;
  mapping.high = high;
  // Whole numbers that voxels hold (labels, counts) are kept as they are.
  mapping.wholeNumbers = fractional == 0 && low >= 0.0 && high <= 65535.0;
  mapping.mapped = !mapping.wholeNumbers;
  const long double scale = voxelScale(low, high);
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) if(n > 65536)
  for(std::int64_t i = 0; i < n; ++i) {
    const double v = double(values[i]);
    if(std::isnan(v))
      out[i] = 0;
    else if(std::isinf(v))
      out[i] = v > 0 ? 65535 : 0;
    else if(mapping.wholeNumbers)
      out[i] = ushort(v);
    else {
      const long double scaled = ((long double)v - low) * scale;
      out[i] = ushort(std::min(65535.0L, std::max(0.0L, std::round(scaled))));
    }
  }
  if(mapping.mapped)
    mapping.sharedValues = countSharedValues(values, out, n);
  return mapping;
}

}

QString FloatMapping::text() const
{
  const auto number = [](double v) { return QString::number(v, 'g', 7); };
  QString text;
  QStringList notes;
  if(mapped) {
    text = QString("float voxels %1 to %2 mapped onto 0 to 65535").arg(number(low), number(high));
    if(sharedValues > 0)
      notes << QString("%1 distinct values share a level with another").arg(qulonglong(sharedValues));
  } else if(wholeNumbers)
    text = QString("float voxels of whole numbers %1 to %2 kept as they are").arg(number(low), number(high));
  else
    return text;
  if(nonFinite > 0)
    notes << QString("%1 not finite").arg(qulonglong(nonFinite));
  if(!notes.isEmpty())
    text += " (" + notes.join(", ") + ")";
  return text;
}

double FloatMapping::voxelPosition(double value) const
{
  if(!mapped)
    return value;
  const long double scale = voxelScale(low, high);
  if(scale == 0.0L)
    return value == low ? 0.0 : value < low ? -HUGE_VAL : HUGE_VAL;
  return double(((long double)value - low) * scale);
}

double FloatMapping::value(double voxel) const
{
  if(!mapped)
    return voxel;
  // The ends exactly, whatever the rounding in between.
  if(voxel <= 0)
    return low;
  if(voxel >= 65535)
    return high;
  return double((long double)low + (long double)voxel * ((long double)high - (long double)low) / 65535.0L);
}

FloatMapping mapFloatVoxels(const float* values, std::size_t count, ushort* out)
{
  return mapVoxels(values, count, out);
}

FloatMapping mapFloatVoxels(const double* values, std::size_t count, ushort* out)
{
  return mapVoxels(values, count, out);
}

}
