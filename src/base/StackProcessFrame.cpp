/*
 * Carries the common work of processes on 16-bit voxel stores whose levels may stand for
 * floating-point values: checking sizes, reading parameters, rescaling and naming values in
 * messages. Parameters typed as values are turned into voxel levels through the store's
 * FloatMapping, while stores without one read them as plain numbers. ValueVoxels and SharedScale
 * supply voxels on a linear scale, and their setMapping() gives that scale to the output.
 * ClearedLevel picks the level a written 0 takes, and ClearingWrite holds back the voxels until
 * commit() has that level. Failures are thrown as QString texts that start with the process name.
 */
#include "StackProcessFrame.hpp"

#include "base/Environment.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "core/Process.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace vlt {

// Keeps a pointer to the store's own voxels, so the store must outlive this object and its voxel
// vector must not be replaced while it is read.
ValueVoxels::ValueVoxels(const Process& process, const Store& input)
  : ValueVoxels(process, input.name(), input.data(), input.floatMapping())
{
}

ValueVoxels::ValueVoxels(const Process& process, const QString& store, const HostVector<ushort>& voxels,
                         const FloatMapping& mapping)
  : _input(&voxels), _mapping(mapping)
{
  // Levels of a ranked mapping give only the order of the values, so arithmetic on them would mean
  // nothing. Other mappings are used in place, without a copy.
  if(!_mapping.ranked)
    return;
  // A table from old level to new level; _mapping, so far a copy of the ranked mapping, becomes
  // the linear scale these levels belong to.
  const std::vector<ushort> to = linearLevels(mapping, _mapping);
  const HostVector<ushort>& in = voxels;
  _voxels.resizeForOverwrite(in.size());
  // The count is signed for the OpenMP loop, and small stores stay on one thread. The loop writes
  // each element, which resizeForOverwrite() requires.
  const ptrdiff_t n = ptrdiff_t(in.size());
#pragma omp parallel for schedule(static) num_threads(std::max(1, vltOmpNumThreads)) if(n > 65536)
  for(ptrdiff_t i = 0; i < n; ++i)
    _voxels[size_t(i)] = to[in[size_t(i)]];
  _rescaled = true;
  // The levels' values stay as they were: only their spacing changes.
  process.setStatus(QString("%1 computes with the voxels' values: store %2, a level for each of its %3 values, put "
                            "on a linear scale of them, %4")
                      .arg(process.name(), store)
                      .arg(qulonglong(mapping.valueCount))
                      .arg(_mapping.text()));
}

void ValueVoxels::setMapping(Store& output) const
{
  // Without a rescale the output keeps the mapping it already has, so calling this is harmless for
  // stores that were linear from the start.
  if(_rescaled)
    output.setFloatMapping(_mapping);
}

namespace {

// Whether the voxels of two mappings stand for the same values level by level.
bool oneScale(const FloatMapping& a, const FloatMapping& b, bool byOrder)
{
  // Two plain stores agree because their levels are the numbers themselves; a plain and a mapped
  // one do not, whatever their ranges.
  if(!a.mapped || !b.mapped)
    return !a.mapped && !b.mapped;
  // Ranked levels can be compared by order but not computed with, hence byOrder. The records are
  // compared as pointers: two separate records with equal contents count as different scales and
  // lead to a rescale.
  if(a.ranked || b.ranked)
    return byOrder && a.ranked && b.ranked && a.levels == b.levels && a.lowLevel == b.lowLevel;
  // The comparison is exact, so ranges that differ in the last bit are put on a new common scale.
  return a.low == b.low && a.high == b.high && a.lowLevel == b.lowLevel;
}

// A level below the mapping's lowest value's that holds no value of its own (no number, or the
// background of labels).
bool holdsNoValue(const FloatMapping& mapping, std::size_t level)
{
  // With lowLevel 1 and no record, level 0 holds no value and level 1 does. A record that marks
  // level 0 as One makes it a value again, even though it lies below lowLevel.
  const LevelValues* record = mapping.levels.get();
  return mapping.mapped && int(level) < mapping.lowLevel && !(record && record->held[level] == LevelValues::One);
}

}

// Puts both stores on one scale that spans the values found in either. Stores that already share a
// scale are read in place through _inputs, so they must outlive this object.
SharedScale::SharedScale(const Process& process, const Store& first, const Store& second, bool byOrder)
  : _inputs{&first.data(), &second.data()}
{
  const FloatMapping* mappings[2] = {&first.floatMapping(), &second.floatMapping()};
  if(oneScale(*mappings[0], *mappings[1], byOrder))
    return;
  // Only levels that a voxel really has count toward the range, so unused ends of a mapping do not
  // waste levels of the new scale.
  std::vector<bool> held[2] = {heldLevels(first.data()), heldLevels(second.data())};
  // The bounds start inverted, so the first value sets both and low stays above high when no value
  // is found. Values of 0 to 10 in one store and -5 to 20 in the other give -5 to 20.
  double low = HUGE_VAL, high = -HUGE_VAL;
  bool background = true;
  for(int k = 0; k < 2; ++k) {
    // Stays true only while each mapped store keeps a level free below its lowest value; a plain
    // store has no say.
    background = background && (!mappings[k]->mapped || mappings[k]->lowLevel > 0);
    for(std::size_t l = 0; l < 65536; ++l)
      if(held[k][l] && !holdsNoValue(*mappings[k], l)) {
        const double v = mappings[k]->value(double(l));
        low = std::min(low, v);
        high = std::max(high, v);
      }
  }
  if(!(low <= high))
    return;  // no voxel holds a value

  // The second store's record of its file, on a linear scale of both ranges.
  _mapping = mappings[1]->mapped ? *mappings[1] : *mappings[0];
  // At least one store is mapped here, since oneScale() accepts two plain ones. The fields that
  // describe the old spacing are cleared or replaced, the rest is kept.
  _mapping.mapped = true;
  _mapping.wholeNumbers = _mapping.ranked = false;
  _mapping.valueCount = _mapping.sharedLevels = 0;
  _mapping.low = low;
  _mapping.high = high;
  // With a background and a lowest value of 2.5, 2.5 goes to level 1 and level 0 stays for voxels
  // without a value. With a lowest value of 0 or less, that value takes level 0 itself.
  _mapping.lowLevel = background && low > 0 ? 1 : 0;
  _mapping.levels.reset();
  FloatMapping scale = _mapping;  // by its range alone, to place the values
  auto levels = std::make_shared<LevelValues>();
  for(int k = 0; k < 2; ++k) {
    const FloatMapping& from = *mappings[k];
    const LevelValues* record = from.levels.get();
    // Built anew for each store, since the same level can stand for different values in the two.
    std::vector<ushort> to(65536);
    for(std::size_t l = 0; l < 65536; ++l) {
      if(holdsNoValue(from, l))
        continue;  // stays at level 0
      const double v = from.value(double(l));
      const double place = std::round(scale.voxelPosition(v));
      // The table also covers levels no voxel has, whose values may lie outside the new range. The
      // clamp keeps their conversion to ushort defined.
      to[l] = ushort(std::min(std::max(place, 0.0), 65535.0));
      // The values the levels hold one each, for a run that writes the voxels' own; a level that
      // meets a value not known exactly holds several.
      if(!byOrder || !held[k][l])
        continue;
      // A new level goes from None to One to Several as values land on it. If both stores bring
      // exactly 1.5 it stays One; if 1.5 and 1.50001 round to the same level it becomes Several
      // and is no longer one known value.
      LevelValues::Held& h = levels->held[to[l]];
      // A mapped level without a One entry has a value worked out from the scale, not a recorded
      // one, so it must not be recorded as exact. A plain store's level is its own exact value.
      if(from.mapped && !(record && record->held[l] == LevelValues::One))
        h = LevelValues::Several;
      else if(h == LevelValues::None) {
        h = LevelValues::One;
        levels->value[to[l]] = v;
      } else if(h == LevelValues::One && levels->value[to[l]] != v)
        h = LevelValues::Several;
    }
    const HostVector<ushort>& in = *_inputs[k];
    HostVector<ushort>& out = _voxels[k];
    out.resizeForOverwrite(in.size());
    const ptrdiff_t n = ptrdiff_t(in.size());
#pragma omp parallel for schedule(static) num_threads(std::max(1, vltOmpNumThreads)) if(n > 65536)
    for(ptrdiff_t i = 0; i < n; ++i)
      out[size_t(i)] = to[in[size_t(i)]];
  }
  if(byOrder) {
    // Counted only after both stores have been placed, because the second can still turn a One
    // into Several.
    _mapping.sharedLevels = std::size_t(std::count(levels->held.begin(), levels->held.end(), LevelValues::Several));
    levels->findEnds();
    _mapping.levels = levels;
  }
  _rescaled = true;
  process.setStatus(QString("%1 %2 the voxels' values: stores %3 and %4, on two scales, put on a linear scale of them, %5")
                      .arg(process.name(), byOrder ? "compares" : "computes with", first.name(), second.name(),
                           _mapping.text()));
}

void SharedScale::setMapping(Store& output) const
{
  // Nothing is set when the scales already agreed or when no voxel held a value.
  if(_rescaled)
    output.setFloatMapping(_mapping);
}

void addStackStoreParms(Process& process)
{
  process.addParm("Stack", "Stack name, empty for current", "");
  process.addParm("Store", "Store name, empty for current", "");
}

size_t requireStoreVoxels(const Process& process, const Store& input, const Store& output)
{
  // The output's stack decides first, then the input's. With neither, the input's own size is the
  // measure and only the output can mismatch.
  const Stack* stack = output.stack() ? output.stack() : input.stack();
  const size_t count = stack ? stack->storeSize() : input.size();
  if(input.size() != count || output.size() != count)
    throw QString("%1::run Input/output store size mismatch").arg(process.name());
  return count;
}

VoxelGrid requireStoreGrid(const Process& process, const Store& input, const Store& output)
{
  requireStoreVoxels(process, input, output);
  VoxelGrid grid;
  // Without a stack the grid keeps its initial size and step.
  if(const Stack* stack = output.stack() ? output.stack() : input.stack())
    for(size_t k = 0; k < 3; ++k) {
      grid.size[k] = int(stack->size()[k]);
      grid.step[k] = float(stack->step()[k]);
    }
  return grid;
}

Vector<3, int> voxelRadius(const Vector<3, float>& radius, const Vector<3, float>& step)
{
  Vector<3, int> voxels;
  // An axis whose radius or step is 0 or less is skipped and keeps the vector's initial entry;
  // this also avoids the division by 0.
  for(size_t k = 0; k < 3; ++k)
    if(radius[k] > 0.0f && step[k] > 0.0f) {
      // Rounded up so that the neighbourhood covers the whole radius: 1.2 at a step of 0.5 is 2.4,
      // so 3 voxels. Quotients too large for an int, infinity among them, end at INT_MAX.
      const float r = std::ceil(radius[k] / step[k]);
      voxels[k] = r < float(INT_MAX) ? int(r) : INT_MAX;
    }
  return voxels;
}

const Stack& requireStackVoxels(const Process& process, const Store& input, const Store& output)
{
  // Stricter than requireStoreVoxels(): the input itself must belong to a stack, and the reference
  // returned is to that stack.
  const Stack* stack = input.stack();
  if(!stack)
    throw QString("%1::run No stack").arg(process.name());
  if(input.size() != stack->storeSize() || output.size() != stack->storeSize())
    throw QString("%1::run Input/output store size mismatch").arg(process.name());
  return *stack;
}

namespace {

// The digits a value of the store is named with: the 7 of its float mapping (FloatMapping::text) on
// a store read from floating-point voxels, else the 6 of a plain number.
int storeDigits(const Store& store) { return store.floatMapping().mapped ? 7 : 6; }

QString valueText(double value, int digits) { return QString::number(value, 'g', digits); }

// The lowest and the highest voxel of the store in its own values; false without voxels.
bool storeRange(const Store& store, double& low, double& high)
{
  const HostVector<ushort>& v = store.data();
  if(v.empty())
    return false;
  // The extremes are sought among the levels, so they are the extremes of the values only as far
  // as value() rises with the level.
  const auto range = std::minmax_element(v.begin(), v.end());
  low = store.floatMapping().value(*range.first);
  high = store.floatMapping().value(*range.second);
  return true;
}

QString rangeText(const QString& low, const QString& high)
{
  return QString("the stack's values are %1 to %2").arg(low, high);
}

}

QString storeValuesText(const Store& store)
{
  double low = 0, high = 0;
  if(!storeRange(store, low, high))
    return "the stack holds no voxels";
  const int digits = storeDigits(store);
  return rangeText(valueText(low, digits), valueText(high, digits));
}

namespace {

// The threshold is named beside the stack's values: where its text would equal that of a bound of
// another value, both take the fewest further digits that tell them apart.
QString missedText(const Process& process, const Store& store, double value, ThresholdTest test)
{
  // The text keeps the markers %2 and %3 apart from the %1 put in front, so the arguments can be
  // filled in together.
  const QString missed =
    test == ThresholdTest::Reaches ? "No voxel reaches the threshold %2" : "No voxel is above the threshold %2";
  const int digits = storeDigits(store);
  double low = 0, high = 0;
  if(!storeRange(store, low, high))
    return QString("%1::run " + missed + "; %3").arg(process.name(), valueText(value, digits), storeValuesText(store));
  // A bound equal to the value is not alike: no number of digits could tell them apart, and the
  // loop below would run to its end for nothing.
  auto alike = [&](double bound, int d) { return bound != value && valueText(bound, d) == valueText(value, d); };
  int apart = digits;
  // A threshold of 1.00000001 above a highest value of 1 reads as 1 until 9 digits are used. 17
  // digits are enough to tell any two doubles apart, so the search stops there.
  while(apart < 17 && (alike(low, apart) || alike(high, apart)))
    ++apart;
  // Only a bound that was confusable gets the longer text; the other one keeps its usual digits.
  auto boundText = [&](double bound) { return valueText(bound, alike(bound, digits) ? apart : digits); };
  return QString("%1::run " + missed + "; %3")
    .arg(process.name(), valueText(value, apart), rangeText(boundText(low), boundText(high)));
}

bool voxelPasses(const Store& store, double threshold, ThresholdTest test)
{
  const HostVector<ushort>& v = store.data();
  // An empty store counts as passing, so a run on it is not refused for its threshold.
  if(v.empty())
    return true;
  // The highest level decides for the whole store. With a top of 100, a threshold of 100 passes
  // for Reaches and fails for Exceeds.
  const double top = *std::max_element(v.begin(), v.end());
  return test == ThresholdTest::Reaches ? top >= threshold : top > threshold;
}

// The voxel level of a value of a store read from floating-point voxels, within 0..65536; -1 for
// Exceeds below the value of level 0, which every voxel is above.
double floatVoxelLevel(const FloatMapping& values, double value, ThresholdTest test)
{
  return test == ThresholdTest::Reaches ? values.reachesLevel(value) : values.exceedsLevel(value);
}

// Only declared, so a type without a specialization below cannot be used by mistake.
template <typename T> T readVoxelValue(const Process& process, const QString& name);
template <> int readVoxelValue<int>(const Process& process, const QString& name) { return process.parmInt(name); }
template <> uint readVoxelValue<uint>(const Process& process, const QString& name) { return process.parmUInt(name); }
template <> ushort readVoxelValue<ushort>(const Process& process, const QString& name)
{
  return process.parmUShort(name);
}
template <> float readVoxelValue<float>(const Process& process, const QString& name)
{
  return process.parmFloat(name);
}

}

QString thresholdMissedText(const Process& process, const Store& store, double threshold, ThresholdTest test)
{
  // The threshold arrives as a voxel level here, while missedText() takes a value;
  // mappedVoxelLevel() has the typed value and calls missedText() directly.
  return missedText(process, store, store.floatMapping().value(threshold), test);
}

void requireVoxelPasses(const Process& process, const Store& store, double threshold, ThresholdTest test)
{
  if(!voxelPasses(store, threshold, test))
    throw thresholdMissedText(process, store, threshold, test);
}

namespace {

// The level of the parameter on a store read from floating-point voxels (floatVoxelLevel), refused
// as asked when no voxel passes it.
double mappedVoxelLevel(const Process& process, const Store& store, const QString& name, ThresholdTest test,
                        AboveValues above)
{
  const double value = process.parmDouble(name);
  const double level = floatVoxelLevel(store.floatMapping(), value, test);
  // Tested on the level before it is clamped to the caller's type, and reported with the value as
  // typed, not with the level it became.
  if(above == AboveValues::Refused && !voxelPasses(store, level, test))
    throw missedText(process, store, value, test);
  return level;
}

}

bool holdsFileNumbers(const Store& store)
{
  const FloatMapping& mapping = store.floatMapping();
  return mapping.mapped || mapping.wholeNumbers;
}

FloatMapping mappedWholeNumbers(const Store& store)
{
  FloatMapping mapping = store.floatMapping();
  // A store that is mapped already, or holds no whole numbers of a file, gets its mapping back
  // unchanged.
  if(mapping.mapped || !mapping.wholeNumbers)
    return mapping;
  mapping.mapped = true;
  mapping.wholeNumbers = false;
  mapping.lowLevel = 0;
  mapping.levels.reset();
  // Only levels some voxel has are recorded, each with its own number as value: voxels of 3 and 7
  // record 3 at level 3 and 7 at level 7.
  const std::vector<bool> present = heldLevels(store.data());
  // The levels of NaN and the infinities keep them.
  for(int level = 0; level < 65536; ++level)
    if(present[std::size_t(level)] && !mapping.nonFiniteLevel(level))
      mapping.setLevel(level, level);
  return mapping;
}

template <typename T>
T parmVoxelLevel(const Process& process, const Store& store, const QString& name, ThresholdTest test,
                 AboveValues above)
{
  // On a plain store the parameter is the level already; it is returned unchecked, and test and
  // above play no part.
  if(!holdsFileNumbers(store))
    return readVoxelValue<T>(process, name);
  const double level = mappedVoxelLevel(process, store, name, test, above);
  // Clamped before the cast, since converting a double outside the range of T is undefined. A
  // level of -1 stays -1 for int and becomes 0 for uint.
  return T(std::min(std::max(level, double(std::numeric_limits<T>::lowest())), double(std::numeric_limits<T>::max())));
}

template int parmVoxelLevel<int>(const Process&, const Store&, const QString&, ThresholdTest, AboveValues);
template uint parmVoxelLevel<uint>(const Process&, const Store&, const QString&, ThresholdTest, AboveValues);
template float parmVoxelLevel<float>(const Process&, const Store&, const QString&, ThresholdTest, AboveValues);

// Returns a 64-bit signed level so that -1, which every voxel is above, survives although T is
// unsigned. T only chooses how a plain store's parameter is read and the upper limit.
template <typename T>
std::int64_t parmExceedsLevel(const Process& process, const Store& store, const QString& name, AboveValues above)
{
  if(!holdsFileNumbers(store))
    return readVoxelValue<T>(process, name);
  const double level = mappedVoxelLevel(process, store, name, ThresholdTest::Exceeds, above);
  // A level of 65536 becomes 65535 for ushort, and still no voxel exceeds it.
  return std::int64_t(std::min(level, double(std::numeric_limits<T>::max())));
}

template std::int64_t parmExceedsLevel<uint>(const Process&, const Store&, const QString&, AboveValues);
template std::int64_t parmExceedsLevel<ushort>(const Process&, const Store&, const QString&, AboveValues);

template <typename T> T parmHeldLevel(const Process& process, const Store& store, const QString& name)
{
  // Goes by mapped alone, so a store of whole numbers reads its parameter as a level directly.
  if(!store.floatMapping().mapped)
    return readVoxelValue<T>(process, name);
  const double value = process.parmDouble(name);
  const int level = store.floatMapping().heldLevel(value);
  // A value that has merged with others on one level gets its own message, because choosing that
  // level would pick the others too.
  if(level < 0)
    throw QString(store.floatMapping().sharesLevel(value)
                    ? "%1::run %2 %3 shares its voxel level with other values of the stack, which it cannot be told "
                      "from; %4"
                    : "%1::run %2 %3 is no value of the stack; %4")
      .arg(process.name(), name, valueText(value, storeDigits(store)), storeValuesText(store));
  return T(level);
}

template ushort parmHeldLevel<ushort>(const Process&, const Store&, const QString&);
template int parmHeldLevel<int>(const Process&, const Store&, const QString&);

template <typename T>
T parmWrittenLevel(const Process& process, const Store& store, const QString& name, FloatMapping& values, int freed)
{
  if(!store.floatMapping().mapped)
    return readVoxelValue<T>(process, name);
  const double value = process.parmDouble(name);
  const FloatMapping& mapping = store.floatMapping();
  const int held = mapping.heldLevel(value);
  // A value the stack already has keeps its level, and the caller's mapping is left alone.
  if(held >= 0)
    return T(held);
  const int level = mapping.freeLevel(value, freed);
  if(level < 0)
    throw QString("%1::run %2 %3 is no value of the stack and has no level of its own: the levels of the values "
                  "around it are next to each other; %4")
      .arg(process.name(), name, valueText(value, storeDigits(store)), storeValuesText(store));
  // Recorded in the caller's mapping only, not in the store's. The output must be given that
  // mapping, or the new level would read as another value.
  values.setLevel(level, value);
  return T(level);
}

template ushort parmWrittenLevel<ushort>(const Process&, const Store&, const QString&, FloatMapping&, int);
template int parmWrittenLevel<int>(const Process&, const Store&, const QString&, FloatMapping&, int);

std::vector<bool> heldLevels(const HostVector<ushort>& voxels)
{
  // One entry for each possible ushort, so no voxel can index outside it.
  std::vector<bool> held(65536, false);
  for(const ushort v : voxels)
    held[v] = true;
  return held;
}

ClearedLevel::ClearedLevel(const Process& process, const Store& input)
  : ClearedLevel(process, input, input.floatMapping(),
                 input.floatMapping().mapped ? heldLevels(input.data()) : std::vector<bool>())
{
}

// Finds the level for a written 0 among those the remaining voxels do not need. For a mapped store
// kept must have 65536 entries; an unmapped one needs no search.
ClearedLevel::ClearedLevel(const Process& process, const Store& input, const FloatMapping& mapping,
                           std::vector<bool> kept)
  : _kept(std::move(kept))
{
  if(!mapping.mapped)
    return;
  _record = true;
  const int held = mapping.heldLevel(0.0);
  if(held >= 0) {
    _level = ushort(held);
    return;
  }
  // The kept levels nearest 0 from below and from above; a kept level that reads as 0 is 0's.
  // The levels of NaN and -inf lie below every finite value's, that of +inf above.
  int below = -1, above = 65536;
  for(int l = 0; l < 65536; ++l) {
    if(!_kept[std::size_t(l)])
      continue;
    if(mapping.nonFiniteLevel(l)) {
      if(l != mapping.highInfLevel)
        below = l;
      else if(above == 65536)
        above = l;
      continue;
    }
    const double v = mapping.value(l);
    // The level reads as 0 already, so voxels can be written there and apply() has nothing to
    // record.
    if(v == 0.0) {
      _level = ushort(l);
      _record = false;
      return;
    }
    if(v < 0.0)
      below = l;
    else if(above == 65536)
      above = l;
  }
  const double place = mapping.voxelPosition(0.0);
  // There is a gap between the neighbours, and 0 goes to its natural place within it. With -1 kept
  // at level 10 and 3 at level 14 on a linear scale, 0 falls on level 11. Without a finite
  // position it takes the first level of the gap.
  if(below + 1 < above) {
    const double nearest = std::round(std::isfinite(place) ? place : below + 1);
    _level = ushort(std::min(std::max(nearest, double(below + 1)), double(above - 1)));
    return;
  }
  // No level between them: the nearest free one, the levels up to it moved by one toward it.
  int free = -1;
  // Searches outward from both neighbours, trying the upper side first at equal distance. With 7
  // and 8 kept around 0 and 9 not kept, 9 is the free level.
  for(int d = 1; free < 0 && (below - d + 1 >= 0 || above + d - 1 < 65536); ++d)
    for(const int l : {above + d - 1, below - d + 1})
      if(free < 0 && l >= 0 && l < 65536 && !_kept[std::size_t(l)] && !mapping.nonFiniteLevel(l))
        free = l;
  const LevelValues* record = mapping.levels.get();
  // The levels from the neighbour of 0 up to the free one have to shift: upward when the free
  // level lies above, downward otherwise.
  const int first = free > above ? above : free + 1, last = free > above ? free - 1 : below;
  // Only recorded values can move. A level read from the scale would change its value with its
  // position, so each kept level in the range must hold exactly one finite, recorded value.
  bool single = free >= 0 && record;
  for(int l = first; single && l <= last; ++l)
    single = !_kept[std::size_t(l)] || (record->held[std::size_t(l)] == LevelValues::One && !mapping.nonFiniteLevel(l));
  if(!single) {
    // Kept as text instead of thrown here, so that a run that ends up writing no 0 still succeeds;
    // level() throws it.
    _refusal = QString("%1::run No voxel level is left for the value 0 it writes; %2")
                 .arg(process.name(), storeValuesText(input));
    return;
  }
  // The run writes 0 at the free level for now; apply() brings it to its place in the order
  // afterwards.
  _level = ushort(free);
  _moved.resize(65536);
  for(int l = 0; l < 65536; ++l)
    _moved[std::size_t(l)] = ushort(l);
  for(int l = first; l <= last; ++l)
    _moved[std::size_t(l)] = ushort(free > above ? l + 1 : l - 1);
  // Completes the table as a one-to-one exchange. In the example with 9 free, 8 goes to 9 and 9
  // goes to 8, which leaves 0 between the old neighbours.
  _moved[std::size_t(free)] = ushort(free > above ? above : below);
}

ushort ClearedLevel::level() const
{
  if(!_refusal.isEmpty())
    throw _refusal;
  return _level;
}

void ClearedLevel::apply(Store& output) const
{
  const HostVector<ushort>& written = output.data();
  // Searches the output's voxels, so they must be written before this call. If none has the level,
  // no 0 is recorded and nothing moves.
  if(!_record || !_refusal.isEmpty() || std::find(written.begin(), written.end(), _level) == written.end())
    return;
  // Taken from the output, so the input's settings must have been copied to it first.
  FloatMapping mapping = output.floatMapping();
  // The levels the output keeps no voxel at hold no values, so that the values of the levels
  // stay in their order around 0's.
  auto levels = mapping.levels ? std::make_shared<LevelValues>(*mapping.levels) : std::make_shared<LevelValues>();
  if(mapping.levels) {
    const LevelValues& was = *mapping.levels;
    for(int l = 0; l < 65536; ++l) {
      const std::size_t to = _moved.empty() ? std::size_t(l) : _moved[std::size_t(l)];
      // The record moves by the same table as the voxels, so each kept value stays with its
      // voxels. Levels that are no longer kept lose their value.
      levels->held[to] = _kept[std::size_t(l)] ? was.held[std::size_t(l)] : LevelValues::None;
      levels->value[to] = was.value[std::size_t(l)];
    }
  }
  levels->findEnds();
  mapping.levels = levels;
  if(!_moved.empty())
    for(ushort& v : output.data())
      v = _moved[v];
  // After the exchange 0 sits at the moved level, not at the one level() returned.
  const ushort zero = _moved.empty() ? _level : _moved[_level];
  mapping.setLevel(zero, 0.0);
  // The range a ranked store names; a linear scale keeps its ends, which place its levels.
  if(mapping.ranked) {
    // A ranked range of 2 to 9 becomes 0 to 9.
    mapping.low = std::min(mapping.low, 0.0);
    mapping.high = std::max(mapping.high, 0.0);
  }
  output.setFloatMapping(mapping);
}

ClearingWrite::ClearingWrite(const Store& input, const Store& output) : _voxels(output.data())
{
  // One flag per voxel, needed only where 0 may have no fixed level. Without flags the voxels are
  // written as they are.
  if(input.floatMapping().mapped)
    _cleared.assign(_voxels.size(), 0);
}

void ClearingWrite::commit(const Process& process, const Store& input, Store& output)
{
  // Also taken by a mapped store without voxels, whose list of flags is empty as well.
  if(_cleared.empty()) {
    output.data() = std::move(_voxels);
    output.copyMetaData(input, Store::InputValues);
    return;
  }
  std::vector<bool> kept(65536, false);
  bool clears = false;
  // Levels found only on voxels to be cleared are not kept, so 0 may take one of them.
  for(std::size_t i = 0; i < _voxels.size(); ++i)
    if(_cleared[i])
      clears = true;
    else
      kept[_voxels[i]] = true;
  // Built before the output is overwritten, because input and output can be one store and the
  // refusal text reads the input's voxels.
  const ClearedLevel zero(process, input, input.floatMapping(), std::move(kept));
  if(clears) {
    // Can throw when no level is left; the output is still untouched at this point.
    const ushort level = zero.level();
    for(std::size_t i = 0; i < _voxels.size(); ++i)
      if(_cleared[i])
        _voxels[i] = level;
  }
  output.data() = std::move(_voxels);
  output.copyMetaData(input, Store::InputValues);
  // Must come last: it reads the voxels and the mapping that the two lines before put into the
  // output.
  zero.apply(output);
}

bool voxelKernelFailed(Process& process)
{
  // A kernel also stops on a cancel, so that case goes to userCancel() before the failure is
  // reported as a kernel error.
  if(progressCanceled())
    userCancel();
  return process.setErrorMessage("Error while running voxel kernel");
}

void addNhbdParms(Process& process, const QString& radius)
{
  // readNhbdParms() looks the parameters up by these exact names, so both must change together.
  process.addParm("X Radius", "Radius in X axis", radius);
  process.addParm("Y Radius", "Radius in Y axis", radius);
  process.addParm("Z Radius", "Radius in Z axis", radius);
  process.addParm("Round Nhbd", "Use a round (Ellipsoidal) neighborhood", "No", ProcessParms::booleanChoice());
}

NhbdParms readNhbdParms(const Process& process)
{
  NhbdParms p;
  p.round = stringToBool(process.parm("Round Nhbd"));
  // A negative radius wraps to a large unsigned number, -1 to 4294967295, and is left for
  // requireRadii() to refuse.
  p.zRadius = uint(process.parmInt("Z Radius"));
  p.yRadius = uint(process.parmInt("Y Radius"));
  p.xRadius = uint(process.parmInt("X Radius"));
  return p;
}

Vector<3, int> requireRadii(const Process& process, uint xRadius, uint yRadius, uint zRadius)
{
  // Anything above INT_MAX is a wrapped negative or would not fit the int vector, so after this
  // test the casts keep the values.
  if(xRadius > uint(INT_MAX) || yRadius > uint(INT_MAX) || zRadius > uint(INT_MAX))
    throw QString("%1::run Radii must be >= 0").arg(process.name());
  return Vector<3, int>(int(xRadius), int(yRadius), int(zRadius));
}

}
