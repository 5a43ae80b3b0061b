#include "io/FloatVoxels.h"

#include "base/Environment.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace vlt {

namespace {

const std::size_t levelCount = 65536;

// Voxel steps per unit of value from the level of low to 65535. The span is taken in long double:
// high - low of two large doubles of opposite sign overflows.
long double voxelScale(double low, double high, ushort lowLevel)
{
  const long double span = (long double)high - (long double)low;
  return span > 0 ? (65535.0L - lowLevel) / span : 0.0L;
}

// The level of a finite value of low..high: its place on the scale, rounded in long double. Double
// finds the same level several times faster but for places within a hair of a rounding tie, where
// the two may round apart; those take long double, and so do all values of spans beyond double's
// range or so narrow that their differences lose precision.
class LevelScale {
public:
  LevelScale(double low, double high, ushort lowLevel)
    : _low(low), _scale(voxelScale(low, high, lowLevel)), _offset(lowLevel), _fastScale(double(_scale)),
      _fastOffset(lowLevel + 0.5)
  {
    const double span = high - low;
    _fast = std::isfinite(span) && std::isfinite(_fastScale) && (span == 0.0 || span > 1e-280);
  }

  ushort operator()(double v) const
  {
    if(!_fast)
      return exact(v);
    // v >= low: t >= 0.5, so the cast is the floor.
    const double t = _fastOffset + (v - _low) * _fastScale;
    const double whole = double(std::int64_t(t));
    const double past = t - whole;
    if(past < 1e-9 || past > 1.0 - 1e-9)
      return exact(v);
    return ushort(std::min(whole, 65535.0));
  }

private:
  ushort exact(double v) const
  {
    const long double scaled = _offset + ((long double)v - _low) * _scale;
    return ushort(std::min(65535.0L, std::max(0.0L, std::round(scaled))));
  }

  double _low;
  long double _scale, _offset;
  double _fastScale, _fastOffset;
  bool _fast = false;
};

// The bits of a finite value, 0 and -0 alike, to tell values apart per level.
template <typename F> struct ValueBits;
template <> struct ValueBits<float> {
  using Type = std::uint32_t;
};
template <> struct ValueBits<double> {
  using Type = std::uint64_t;
};
template <typename F> typename ValueBits<F>::Type bitsOf(F v)
{
  typename ValueBits<F>::Type bits;
  const F value = v == F(0) ? F(0) : v;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Per level the first value met, or one of two NaN patterns (no finite value has them): no value
// yet, or more than one. It does not grow with the voxels.
template <typename F> struct LevelValues {
  using Bits = typename ValueBits<F>::Type;
  static constexpr Bits none = ~Bits(0), several = ~Bits(1);
  std::vector<Bits> first = std::vector<Bits>(levelCount, none);

  void add(ushort level, F v)
  {
    Bits& seen = first[level];
    const Bits bits = bitsOf(v);
    if(seen != bits)
      seen = seen == none ? bits : several;
  }
};

// The levels that hold more than one value, over the records of all chunks.
template <typename F> std::size_t sharedLevels(const std::vector<LevelValues<F>>& chunks)
{
  using Bits = typename LevelValues<F>::Bits;
  std::size_t shared = 0;
  for(std::size_t l = 0; l < levelCount; ++l) {
    Bits seen = LevelValues<F>::none;
    for(const LevelValues<F>& chunk : chunks) {
      const Bits bits = chunk.first[l];
      if(bits == LevelValues<F>::none)
        continue;
      if(seen == LevelValues<F>::none)
        seen = bits;
      if(bits != seen || bits == LevelValues<F>::several) {
        seen = LevelValues<F>::several;
        break;
      }
    }
    shared += seen == LevelValues<F>::several;
  }
  return shared;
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
  // -0 as 0, whichever of the two the threads met first.
  low += 0.0;
  high += 0.0;
  mapping.low = low;
  mapping.high = high;
  // Whole numbers that voxels hold (labels, counts) are kept as they are.
  mapping.wholeNumbers = fractional == 0 && low >= 0.0 && high <= 65535.0;
  mapping.mapped = !mapping.wholeNumbers;
  // Mapped labels without a background of 0 start at level 1: at 0 the lowest would read as one.
  if(mapping.mapped && fractional == 0 && low > 0.0)
    mapping.lowLevel = 1;
  const LevelScale levelOf(low, high, mapping.lowLevel);

  // Each chunk maps its voxels and, when mapped, notes per level which values it met.
  const int chunks = loopThreads(count, levelCount);
  std::vector<LevelValues<F>> levelValues(mapping.mapped ? std::size_t(chunks) : 0);
#pragma omp parallel for num_threads(chunks) schedule(static, 1)
  for(int c = 0; c < chunks; ++c) {
    const std::int64_t end = std::int64_t(c + 1) * n / chunks;
    LevelValues<F>* record = mapping.mapped ? &levelValues[std::size_t(c)] : nullptr;
    for(std::int64_t i = std::int64_t(c) * n / chunks; i < end; ++i) {
      const F f = values[i];
      const double v = double(f);
      if(std::isnan(v))
        out[i] = 0;
      else if(std::isinf(v))
        out[i] = v > 0 ? 65535 : 0;
      else if(!record)  // whole numbers
        out[i] = ushort(v);
      else {
        const ushort level = levelOf(v);
        out[i] = level;
        record->add(level, f);
      }
    }
  }
  if(mapping.mapped)
    mapping.sharedLevels = sharedLevels(levelValues);
  return mapping;
}

}

QString FloatMapping::text() const
{
  const auto number = [](double v) { return QString::number(v, 'g', 7); };
  QString text;
  QStringList notes;
  if(mapped) {
    text = QString("float voxels %1 to %2 mapped onto %3 to 65535").arg(number(low), number(high)).arg(lowLevel);
    if(sharedLevels == 1)
      notes << "1 level that holds more than one value";
    else if(sharedLevels > 1)
      notes << QString("%1 levels that hold more than one value").arg(qulonglong(sharedLevels));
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
  const long double scale = voxelScale(low, high, lowLevel);
  if(scale == 0.0L)
    return value == low ? double(lowLevel) : value < low ? -HUGE_VAL : HUGE_VAL;
  return double(lowLevel + ((long double)value - low) * scale);
}

double FloatMapping::value(double voxel) const
{
  if(!mapped)
    return voxel;
  // The ends exactly, whatever the rounding in between.
  if(voxel <= lowLevel)
    return low;
  if(voxel >= 65535)
    return high;
  return double((long double)low
                + ((long double)voxel - lowLevel) * ((long double)high - (long double)low) / (65535.0L - lowLevel));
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
