#include "io/FloatVoxels.h"

#include "base/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vlt {

namespace {

// Voxel steps per unit of value. The span is taken in long double: high - low of two large
// doubles of opposite sign overflows.
long double voxelScale(double low, double high)
{
  const long double span = (long double)high - (long double)low;
  return span > 0 ? 65535.0L / span : 0.0L;
}

template <typename F> FloatMapping mapVoxels(const F* values, std::size_t count, ushort* out)
{
  const std::int64_t n = std::int64_t(count);
  double low = std::numeric_limits<double>::infinity(), high = -low;
  std::size_t nonFinite = 0;
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) reduction(min : low) reduction(max : high) \
  reduction(+ : nonFinite) if(n > 65536)
  for(std::int64_t i = 0; i < n; ++i) {
    const double v = double(values[i]);
    if(std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    } else
      ++nonFinite;
  }
  FloatMapping mapping;
  mapping.mapped = true;
  mapping.nonFinite = nonFinite;
  if(!(low <= high))
    low = high = 0.0;
  mapping.low = low;
  mapping.high = high;
  const long double scale = voxelScale(low, high);
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) if(n > 65536)
  for(std::int64_t i = 0; i < n; ++i) {
    const double v = double(values[i]);
    if(std::isnan(v))
      out[i] = 0;
    else if(std::isinf(v))
      out[i] = v > 0 ? 65535 : 0;
    else {
      const long double scaled = ((long double)v - low) * scale;
      out[i] = ushort(std::min(65535.0L, std::max(0.0L, std::round(scaled))));
    }
  }
  return mapping;
}

}

QString FloatMapping::text() const
{
  QString text = QString("float voxels %1 to %2 mapped onto 0 to 65535").arg(low, 0, 'g', 7).arg(high, 0, 'g', 7);
  if(nonFinite > 0)
    text += QString(" (%1 not finite)").arg(qulonglong(nonFinite));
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
