#include "data/Store.h"

#include "data/Stack.h"

#include <algorithm>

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
  _data.clear();
  _data.resize(count);
}

void Store::reset()
{
  HostVector<ushort>().swap(_data);
  changed();
}

void Store::setFile(const QString& file)
{
  _file = file;
  _modified = true;
}

void Store::changed()
{
  if(_stack)
    _changedRegion |= _stack->boundingBox();
  _changed = _modified = _unsaved = _histogramStale = true;
}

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
    _histogram[size_t(v) * size_t(bins) / 65536u] += 1.0;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  _bounds = _data.empty() ? std::make_pair(0.0, 0.0) : std::make_pair(double(lo), double(hi));
  _histogramStale = false;
}

void Store::copyMetaData(const Store& other)
{
  if(&other == this)
    return;
  _file = other._file;
  _labels = other._labels;
  _visible = other._visible;
  is16Bits = other.is16Bits;
  clipVoxels = other.clipVoxels;
  clipLabels = other.clipLabels;
  shading = other.shading;
  opacity = other.opacity;
  brightness = other.brightness;
}

}
