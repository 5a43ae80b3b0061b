/*
 * Manages one store's 16-bit voxels and what is derived from them: histogram, display range,
 * transfer function and label table. Code that writes voxels reports it through changed(), which
 * grows the changed region and marks the derived data stale; updateHistogram and fitTransferFct
 * then compute it anew and clear their marks. The grid comes from the owning stack, and a store
 * without a stack counts as having size zero.
 */
#include "data/Store.h"

#include "data/Stack.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

namespace vlt {

Store::Store(const QString& name, Stack* stack) : _name(name), _stack(stack) {}

Vector<3, unsigned> Store::stackSize() const
{
  if(_stack)
    return _stack->size();
  Vector<3, unsigned> zero;
  for(size_t k = 0; k < 3; ++k)
    zero[k] = 0;
  return zero;
}

Vector<3, double> Store::stackStep() const
{
  if(_stack)
    return _stack->step();
  Vector<3, double> zero;
  for(size_t k = 0; k < 3; ++k)
    zero[k] = 0.0;
  return zero;
}

bool Store::matchesStack() const { return _stack && _data.size() == _stack->storeSize(); }

void Store::allocate()
{
  const size_t count = _stack ? _stack->storeSize() : 0;
  if(_data.size() == count)
    return;
  // Start from a clean buffer rather than keeping a prefix of voxels laid out for another size.
  // Zeros hold nothing to lose: whatever was unsaved is gone with the old buffer.
  _data.clear();
  _data.resize(count);
  _unsaved = false;
}

void Store::reset()
{
  // Swapping with an empty vector releases the memory, which clear() need not do.
  HostVector<ushort>().swap(_data);
  _floatMapping = FloatMapping();
  _file.clear();
  changed();
}

void Store::setFile(const QString& file)
{
  _file = file;
  // Only the file name changed, so _unsaved, which speaks of the voxels, is left alone.
  _modified = true;
}

void Store::changed()
{
  if(_stack)
    _changedRegion |= _stack->boundingBox();
  _changed = _modified = _unsaved = _histogramStale = _fitStale = true;
}

// Unlike the whole-store form, this leaves _fitStale as it is, and an empty box marks nothing.
void Store::changed(const BoundingBox<3, int>& box)
{
  if(box.empty())
    return;
  _changedRegion |= box;
  _changed = true;
  _modified = true;
  _unsaved = true;
  _histogramStale = true;
}

void Store::updateHistogram(int bins)
{
  bins = std::max(1, bins);
  _histogram.assign(size_t(bins), 0.0);
  ushort lo = 65535, hi = 0;
  for(const ushort v : _data) {
    // Scales the value to a bin index below bins: with 256 bins, 256 falls in bin 1 and 65535 in
    // bin 255.
    _histogram[size_t(v) * size_t(bins) / 65536u] += 1.0;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  _bounds = _data.empty() ? std::make_pair(0.0, 0.0) : std::make_pair(double(lo), double(hi));
  _histogramStale = false;
}

std::pair<ushort, ushort> Store::displayRange(double lowFraction, double highFraction) const
{
  if(_data.empty())
    return {0, 0};
  std::vector<size_t> counts(65536, 0);
  for(const ushort v : _data)
    ++counts[v];
  const auto valueAt = [&](double fraction) {
    // The rank counts from zero in sorted order and is capped at the last voxel: of 10 voxels,
    // fraction 0.5 picks the sixth smallest and 1.0 the largest.
    const size_t rank = std::min(_data.size() - 1, size_t(std::max(0.0, fraction) * double(_data.size())));
    size_t seen = 0;
    for(size_t v = 0; v < counts.size(); ++v) {
      seen += counts[v];
      if(seen > rank)
        return ushort(v);
    }
    return ushort(65535);
  };
  const ushort lo = valueAt(lowFraction), hi = valueAt(highFraction);
  if(lo < hi)
    return {lo, hi};
  // When nearly all voxels share one value both fractions can land on it, so the full range is
  // used. With 999 zeros and one 500, fractions 0.01 and 0.99 both give 0, and the answer becomes
  // 0 to 500.
  return {valueAt(0.0), valueAt(1.0)};
}

namespace {

// Transparent black at lo to opaque white at hi; the whole grey ramp when they meet.
TransferFunction rampOver(const std::pair<ushort, ushort>& range)
{
  if(range.first >= range.second)
    return TransferFunction::greyscale();
  TransferFunction f;
  f.add_rgba_point(range.first / 65535.0, Color<float>(0.0f, 0.0f, 0.0f, 0.0f));
  f.add_rgba_point(range.second / 65535.0, Color<float>(1.0f, 1.0f, 1.0f, 1.0f));
  return f;
}

}

TransferFunction Store::rangeTransferFct() const { return rampOver(displayRange()); }

void Store::fitTransferFct()
{
  if(!_fitTransferFct)
    return;
  const std::pair<ushort, ushort> range = displayRange();
  _transferFct = rampOver(range);
  // A store whose voxels hold no range of values is fitted again once they change.
  _fitStale = range.first >= range.second;
}

void Store::copyMetaData(const Store& other, Values values)
{
  // Done before the self test, so a store that is its own input also drops its old mapping.
  if(values == NewValues)
    _floatMapping = FloatMapping();
  if(&other == this)
    return;
  _labels = other._labels;
  if(values == InputValues)
    _floatMapping = other._floatMapping;
  _visible = other._visible;
  is16Bits = other.is16Bits;
  clipVoxels = other.clipVoxels;
  clipLabels = other.clipLabels;
  shading = other.shading;
  opacity = other.opacity;
  brightness = other.brightness;
}

// A table from voxel level to label. It stays the identity unless every level present above 0
// stands for one whole number from 1 to INT_MAX. If level 3 holds 70000, entry 3 becomes 70000; if
// another present level holds 2.5, the whole table falls back to the identity.
std::vector<int> Store::cellLabels() const
{
  std::vector<int> labels(65536);
  std::iota(labels.begin(), labels.end(), 0);
  if(!_floatMapping.mapped)
    return labels;
  std::vector<bool> present(65536, false);
  for(const ushort v : _data)
    present[v] = true;
  const LevelValues* held = _floatMapping.levels.get();
  if(!held)
    return labels;
  std::vector<int> file = labels;
  for(std::size_t level = 1; level < 65536; ++level) {
    if(!present[level])
      continue;
    // Only a level that holds one value names a label; a whole number a label holds.
    const double value = held->value[level];
    if(held->held[level] != LevelValues::One || value != std::floor(value) || value < 1 || value > INT_MAX)
      return labels;
    file[level] = int(value);
  }
  return file;
}

}
