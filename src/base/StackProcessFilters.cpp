/*
 * Rewrites the 16-bit voxels of one store into another store, or into the same one. The run()
 * without arguments reads a filter's parameters, turns thresholds into voxel levels and calls the
 * full run with the parameter store as both input and output, so the full versions must work in
 * place. Those first check the two stores, then compute voxels in a host loop or through a kernel
 * call whose non-zero result ends the run with an error. Arithmetic on values goes through
 * ValueVoxels, whose data can be on another scale than the store's levels. A finished run normally
 * marks the output changed and copies metadata, with NewValues when the levels no longer stand for
 * the input file's values and InputValues when they still do.
 */
#include "StackProcessFilters.hpp"

#include "StackProcessFrame.hpp"

#include "algo/VoxelKernels.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/Registration.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "data/TransferFunction.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vlt {

// ---- AutoScaleStack ---------------------------------------------------------------------------

AutoScaleStack::AutoScaleStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Autoscale Stack");
  setDesc("Scale the stack intensity to fill exactly the whole range.");
  setIcon(QIcon(":/images/Palette.png"));
  // Adds the parameters that parmStack() and parmStore() rely on in run().
  addStackStoreParms(*this);
}

bool AutoScaleStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store);
}

// Finds the lowest and highest voxel and maps that interval linearly to 0..65535, truncating. With
// lo 1000 and hi 3000, a voxel of 2000 becomes 1000 * 65535 / 2000 = 32767. An empty store skips
// the search, since lo and hi would keep their start values.
bool AutoScaleStack::run(const Store& input, Store& output)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  if(n > 0) {
    const HostVector<ushort>& in = input.data();
    // The start values lie outside or at the end of the voxel range, so the first voxel replaces
    // lo; 65536 is why these are uint and not ushort.
    uint lo = 65536, hi = 0;
    for(const ushort v : in) {
      lo = std::min<uint>(lo, v);
      hi = std::max<uint>(hi, v);
    }
    const uint range = hi - lo;
    // Nothing to stretch: a constant store, or one that spans the whole range already.
    if(range == 0 || range == 65535) {
      // In place nothing has to be written, so the store is not even marked as changed.
      if(&input == &output)
        return true;
      output.data() = in;
      output.changed();
      return true;
    }
    HostVector<ushort>& out = output.data();
    // The product fits in 32 bits: at most 65535 * 65535 = 4294836225, just below 2^32.
    // Multiplying before dividing keeps the precision that an integer quotient would lose.
    for(size_t i = 0; i < n; ++i)
      out[i] = ushort((uint(in[i]) - lo) * 65535u / range);
  }
  output.copyMetaData(input, Store::NewValues);  // Stretched values: no values of the input's file.
  output.changed();
  return true;
}

// ---- ApplyTransferFunction --------------------------------------------------------------------

ApplyTransferFunction::ApplyTransferFunction(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Apply Transfer Function");
  setDesc("Apply the transfer function to the stack (modifies voxel values).");
  setIcon(QIcon(":/images/Palette.png"));
  addStackStoreParms(*this);
  // With these defaults the result is the alpha of the colour map alone. The weights are relative,
  // since run divides them by their sum.
  addParm("Red", "Red", "0");
  addParm("Green", "Green", "0");
  addParm("Blue", "Blue", "0");
  addParm("Alpha", "Alpha", "1");
}

bool ApplyTransferFunction::run()
{
  Store& store = parmStore(parmStack());
  const float alpha = parmFloat("Alpha");
  const float blue = parmFloat("Blue");
  const float green = parmFloat("Green");
  const float red = parmFloat("Red");
  return run(store, store, red, green, blue, alpha);
}

// Replaces each voxel by a weighted mean of the colour components that the input's transfer
// function gives its value. It then gives the output a new ramp between the colours found at the
// lowest and the highest result.
bool ApplyTransferFunction::run(Store& input, Store& output, float red, float green, float blue, float alpha)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  // The finite test also catches a weight that is infinite or not a number, as either carries
  // through the sum. Negative weights are accepted as long as they do not cancel out: 1 and -1
  // alone are refused.
  const float sum = red + green + blue + alpha;
  if(sum == 0.0f || !std::isfinite(sum))
    return setErrorMessage(
      QString("%1::run The weights Red, Green, Blue and Alpha need a finite sum other than 0").arg(name()));
  // Weights of 1, 1, 0 and 2 become 0.25, 0.25, 0 and 0.5, so a grey colour with equal alpha keeps
  // its brightness whatever the scale of the weights.
  const float wr = red / sum, wg = green / sum, wb = blue / sum, wa = alpha / sum;

  // A voxel's result depends on its value alone: evaluate the colour map once per value.
  const TransferFunction fct = input.transferFct();
  // One entry per possible ushort, so a voxel can index both tables without a range check.
  std::vector<Color<float>> colour(65536);
  std::vector<float> result(65536);
  for(uint v = 0; v < 65536; ++v) {
    // Dividing by 65535 and not 65536 makes the highest level land exactly on 1, the end of the
    // colour map.
    const Color<float> c = fct.rgba(double(float(v) / 65535.0f));
    colour[v] = c;
    result[v] = wr * c.r() + wg * c.g() + wb * c.b() + wa * c.a();
  }

  // Starting from the infinities makes the first voxel with a finite result set both extremes.
  // With no voxels the two colours stay at zero.
  float lowest = std::numeric_limits<float>::infinity(), highest = -std::numeric_limits<float>::infinity();
  Color<float> lowColour(0, 0, 0, 0), highColour(0, 0, 0, 0);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
  // The voxel is read before its slot is written, so input and output may share a buffer. The
  // extremes are taken from values that occur in the store, not from the whole table; on a tie the
  // first voxel's colour stays.
  for(size_t i = 0; i < n; ++i) {
    const ushort v = in[i];
    const float x = result[v];
    if(x < lowest) {
      lowest = x;
      lowColour = colour[v];
    }
    if(x > highest) {
      highest = x;
      highColour = colour[v];
    }
    out[i] = roundToVoxel(65535.0f * x);
  }

  // All colours were looked up from the input's function beforehand, so replacing the function
  // here cannot affect them even when both stores are the same.
  TransferFunction ramp(TransferFunction::RGB);
  ramp.add_rgba_point(0.0, lowColour);
  ramp.add_rgba_point(1.0, highColour);
  output.setTransferFct(ramp);
  output.changed();
  output.copyMetaData(input, Store::NewValues);  // Colours: no values of the input's file.
  return true;
}

// ---- StackSwapBytes ---------------------------------------------------------------------------

StackSwapBytes::StackSwapBytes(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Swap Bytes");
  setDesc("Swap the bytes of the values in the stack.");
  setIcon(QIcon(":/images/SwapBytes.png"));
  addStackStoreParms(*this);
}

bool StackSwapBytes::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store);
}

// Exchanges the high and low byte: 0x1234 becomes 0x3412, and 256 becomes 1. The shift is done in
// int and the cast drops the bits above 16. Running it twice gives the first values back.
bool StackSwapBytes::run(const Store& input, Store& output)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
  for(size_t i = 0; i < n; ++i)
    out[i] = ushort((in[i] >> 8) | (in[i] << 8));
  output.copyMetaData(input, Store::NewValues);  // Exchanged bytes: no values of the input's file.
  output.changed();
  return true;
}

// ---- BinarizeStack ----------------------------------------------------------------------------

BinarizeStack::BinarizeStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Binarize");
  setDesc("Transform the stack to binary (65535 or 0).\n"
          "All voxels with an intensity greater than the threshold to 65535, while to others are set to 0.");
  setIcon(QIcon(":/images/Brightness.png"));
  addStackStoreParms(*this);
  addParm("Threshold", "Voxels above this threshold will be assigned 1.", "5000");
}

bool BinarizeStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store,
             int(parmExceedsLevel<ushort>(*this, store, "Threshold", AboveValues::Refused)));
}

// The test is strict: with a threshold of 5000, a voxel of 5000 becomes 0 and one of 5001 becomes
// 65535. The threshold is signed and compared as int, so -1 lets even the level 0 pass.
bool BinarizeStack::run(const Store& input, Store& output, int threshold)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  // Called before the first write, while an in-place store still holds its own values.
  requireVoxelPasses(*this, input, threshold, ThresholdTest::Exceeds);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
  progressStart("Binarize stack", 100, true);
  for(size_t i = 0; i < n; ++i) {
    out[i] = int(in[i]) > threshold ? ushort(65535) : ushort(0);
    // Progress is reported once per 100 voxels to keep the loop cheap. The count is limited while
    // still a size_t, because a very large store could exceed what an int holds.
    if(i % 100 == 0 && !progressAdvance(int(std::min<size_t>(i / 100, INT_MAX)), 1000))
      userCancel();
  }
  output.changed();
  output.copyMetaData(input, Store::NewValues);  // A mask: no values of the input's file.
  return true;
}

// ---- BrightenStack ----------------------------------------------------------------------------

BrightenStack::BrightenStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Brighten Darken");
  setDesc("Brighten or Darken stack.\n"
          "A value > 1 will brighten the stack, < 1 will darken it.\n"
          "To convert from a 12bit to a 16bit stack, use 16.\n"
          "To convert from a 8bit to a 16bit stack, use 256.\n");
  setIcon(QIcon(":/images/Brightness.png"));
  addStackStoreParms(*this);
  addParm("Amount", "Amount to multiply voxels", "16.0");
}

bool BrightenStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store, parmDouble("Amount"));
}

// Multiplies and clamps to the voxel range. With an amount of 16, 4095 becomes 65520 and 5000,
// which would give 80000, becomes 65535; with 0.5, a 3 becomes 1. A negative amount turns every
// voxel into 0.
bool BrightenStack::run(const Store& input, Store& output, double amount)
{
  requireStoreVoxels(*this, input, output);
  const ValueVoxels values(*this, input);
  // The loop below works on the output's own voxels, so they must first hold the input on the
  // scale the product is meant for. The copy is skipped only if the output already holds exactly
  // that.
  if(&input != &output || values.rescaled())
    output.data() = values.data();
  // Both limits are tested before the cast, because converting a float outside the ushort range is
  // undefined.
  for(ushort& v : output.data()) {
    const float f = float(double(v) * amount);
    // Truncated toward zero; a product that is not a number gives 0.
    v = !(f >= 0.0f) ? ushort(0) : f > 65535.0f ? ushort(65535) : ushort(f);
    if(!progressAdvance(0, 1000))
      userCancel();
  }
  output.changed();
  output.copyMetaData(input, Store::NewValues);  // Scaled values: no values of the input's file.
  return true;
}

// ---- FilterStack ------------------------------------------------------------------------------

namespace {

// "High Threshold" 0 leaves the values unlimited on every store. On a store read from floats any
// other value is one of the file's and the voxels above it take it, as numpy's min(v, t) does: at
// the level that holds it, or else at the level after the ones kept, which `values` then records
// as holding it (and the levels above as empty). One that would clip every voxel to the level 0,
// or below every voxel's value, is refused rather than read as unlimited.
uint highThreshold(const Process& process, const Store& store, FloatMapping& values, bool& newValue)
{
  // Set first, so that the early return for "no limit" also reports that no level took a new
  // value.
  newValue = false;
  const char* name = "High Threshold";
  // On a mapped store the value 0 can sit at some level in the middle of the range. Converting it
  // would give a real limit there, so the "unlimited" meaning is decided on the parameter itself.
  if(store.floatMapping().mapped && process.parmDouble(name) == 0.0)
    return 0;
  // Below every voxel's value (the level -1) it is refused as the level 0 is: the level it would
  // take lies above the kept level 0, against the values.
  const std::int64_t level = parmExceedsLevel<uint>(process, store, name);
  // The level is signed because -1 is a possible answer. Cast directly to uint it would become
  // 4294967295, a limit that clips nothing; clamped to 0 it can be recognised and refused below.
  uint high = uint(std::max<std::int64_t>(level, 0));
  const auto clipsAll = [&] {
    return QString("%1::run High Threshold %2 would clip every voxel to the lowest value; %3")
      .arg(process.name())
      .arg(process.parmDouble(name))
      .arg(storeValuesText(store));
  };
  // Kept whole numbers clipped to a number between two of them take levels that record values;
  // below them no level is left for it.
  const FloatMapping& kept = store.floatMapping();
  const bool keptNumbers = !kept.mapped && kept.wholeNumbers;
  const double t = process.parmDouble(name);
  // A level below 0 means that no kept number is as low as t. The value 0 is exempt, since it
  // stands for no limit.
  if(keptNumbers && t != 0.0 && kept.exceedsLevel(t) < 0)
    throw clipsAll();
  // The level for exceeding t and the level for reaching it coincide where a kept number equals t.
  // They differ where t lies between two numbers, and only then does the store need a mapping that
  // can record t.
  const bool between = keptNumbers && kept.exceedsLevel(t) != kept.reachesLevel(t);
  if(between)
    values = mappedWholeNumbers(store);
  // A copy on purpose: `values` may be changed below, while the test for a level holding t has to
  // see the mapping as it was.
  const FloatMapping mapping = between ? values : store.floatMapping();
  // The limit of 65535 is left out because nothing lies above it to clip and there would be no
  // next level to take. A negative level is left out because its clamped 0 is not a level at or
  // below t.
  if(mapping.mapped && mapping.levels && level >= 0 && high < 65535) {
    const HostVector<ushort>& v = store.data();
    // The emptiness test must come first, as max_element of an empty range has nothing to
    // dereference. If no voxel lies above the limit, the mapping stays untouched.
    const bool clips = !v.empty() && *std::max_element(v.begin(), v.end()) > high;
    // Say level 7 holds 2.0, level 8 holds 3.0 and t is 2.5. The limit comes in as 7, which does
    // not hold t, so it moves to 8 and level 8 now records 2.5. Voxels at 8 keep their level but
    // change their value, and those above 8 are moved down to it.
    if(clips && mapping.heldLevel(t) != int(high)) {
      ++high;
      values.setLevel(int(high), t);
      newValue = true;
    }
    if(clips)
      values.emptyLevels(int(high) + 1, 65535);
  }
  // FilterStack::run reads a high limit of 0 as no limit, so a real limit at level 0 cannot be
  // passed on and has to be refused here. Without a mapping, 0 goes through as unlimited.
  if(high == 0 && mapping.mapped)
    throw clipsAll();
  return high;
}

}

FilterStack::FilterStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Trim high-low values");
  setDesc("Clip the voxel intensities to the interval [Low Threshold, High Threshold].");
  setIcon(QIcon(":/images/Filter.png"));
  addStackStoreParms(*this);
  addParm("Low Threshold", "Lower bound on voxel value", "1000");
  // The default of 0 means no upper limit.
  addParm("High Threshold", "Upper bound on voxel value", "0");
}

bool FilterStack::run()
{
  Store& store = parmStore(parmStack());
  // A working copy that highThreshold may alter. The store keeps its own mapping until the full
  // run sets this one at the end, so a refused threshold leaves the store unchanged.
  FloatMapping values = store.floatMapping();
  bool newValue = false;
  const uint high = highThreshold(*this, store, values, newValue);
  const uint low = parmVoxelLevel<uint>(*this, store, "Low Threshold", ThresholdTest::Reaches, AboveValues::Refused);
  return run(store, store, low, high, newValue, &values);
}

// Works in two passes: first over the 65536 levels, to learn which stay in use and whether any is
// cleared, then over the voxels. With limits 1000 and 5000, 999 goes to the level for zero, 1000
// and 5000 stay, and 6000 becomes 5000. A null `values` means that the input's mapping applies
// unchanged.
bool FilterStack::run(const Store& input, Store& output, uint lowThreshold, uint highThreshold, bool highTakesNewValue,
                      const FloatMapping* values)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  // Limits beyond the voxel range are cut to its end, which also keeps `high` a valid index into
  // `kept`.
  const uint low = std::min(lowThreshold, 65535u), high = std::min(highThreshold, 65535u);
  const HostVector<ushort>& in = input.data();
  // The voxels cleared below the low limit take the level of the value 0; the others keep their
  // levels, those above the high limit that limit's.
  std::vector<bool> kept = heldLevels(in);
  // NaN passes no comparison (numpy's where(v < low, 0, v)): its voxels stay as they are.
  const FloatMapping& mapping = values ? *values : input.floatMapping();
  const int nan = mapping.nanLevel;
  bool clears = false;
  // Predicts for each level what the voxel loop below does to it, so the two must use the same
  // tests in the same order. Changing one without the other would make `kept` disagree with the
  // voxels written.
  for(uint l = 0; l < 65536; ++l) {
    if(int(l) == nan)
      continue;
    const bool clipped = high != 0 && l > high;
    // Where low is above high, a level can fail both limits. Clipping wins, as in the voxel loop,
    // so such a level does not count as cleared.
    if(kept[l] && (l < low || clipped)) {
      kept[l] = false;
      clears = clears || !clipped;
      // The loop has already passed `high` when it meets a level above it, so this mark survives
      // even if `high` itself lies below the low limit. The clipped voxels do end up there.
      if(clipped)
        kept[high] = true;
    }
  }
  // Takes over `kept`, which must not be used afterwards. It is built before any voxel is written,
  // while an in-place input still has its own levels.
  const ClearedLevel cleared(*this, input, mapping, std::move(kept));
  // If no held level is cleared, the low branch below is never entered and the 0 is never written,
  // so no level has to be asked for.
  const ushort zero = clears ? cleared.level() : 0;
  HostVector<ushort>& out = output.data();
  size_t lows = 0, highs = 0;
  for(size_t i = 0; i < n; ++i) {
    const ushort v = in[i];
    // A high limit of 0 means no upper limit.
    if(high != 0 && v > high) {
      out[i] = ushort(high);
      ++highs;
    } else if(v < low && int(v) != nan) {
      out[i] = zero;
      ++lows;
    } else {
      out[i] = v;
      // A voxel already at the limit is written back unchanged, but if that level has just been
      // given a new value its meaning was clipped too, and it is counted as high.
      highs += highTakesNewValue && high != 0 && v == high;
    }
  }
  setStatus(QString("Filtered out %1 low pixels, and %2 high pixels").arg(lows).arg(highs), true);
  output.changed();
  output.copyMetaData(input, Store::InputValues);
  // The order matters: the altered mapping is set after the metadata copy so that the copy cannot
  // replace it, and the cleared level is applied last, on top of the mapping that stays.
  if(values)
    output.setFloatMapping(*values);
  cleared.apply(output);
  return true;
}

// ---- InvertStack ------------------------------------------------------------------------------

InvertStack::InvertStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Invert");
  setDesc("Invert the stack");
  setIcon(QIcon(":/images/Invert.png"));
  addStackStoreParms(*this);
}

bool InvertStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store);
}

// Mirrors the range: 0 becomes 65535 and 1000 becomes 64535. A second run restores the levels,
// though not the metadata, which no longer refers to the file's values.
bool InvertStack::run(const Store& input, Store& output)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
  for(size_t i = 0; i < n; ++i)
    out[i] = ushort(65535 - in[i]);
  output.changed();
  output.copyMetaData(input, Store::NewValues);  // Inverted values: no values of the input's file.
  return true;
}

// ---- Parameters the neighbourhood filters share -----------------------------------------------

namespace {

// Adds the names that radiusParms reads; the two have to be changed together.
void addRadiusParms(Process& process)
{
  process.addParm("X Radius", "Radius in X axis", "1");
  process.addParm("Y Radius", "Radius in Y axis", "1");
  process.addParm("Z Radius", "Radius in Z axis", "1");
}

Vector<3, int> radiusParms(const Process& process)
{
  return Vector<3, int>(process.parmInt("X Radius"), process.parmInt("Y Radius"),
                        process.parmInt("Z Radius"));
}

// The three floats of the parameters "<prefix>X<suffix>", "...Y...", "...Z...".
Vector<3, float> axisParms(const Process& process, const QString& prefix, const QString& suffix)
{
  // An empty prefix with the suffix "1 Sigma" reads "X1 Sigma", "Y1 Sigma" and "Z1 Sigma". The
  // suffix carries its own space.
  return Vector<3, float>(process.parmFloat(prefix + "X" + suffix), process.parmFloat(prefix + "Y" + suffix),
                          process.parmFloat(prefix + "Z" + suffix));
}

}

// ---- AverageStack -----------------------------------------------------------------------------

AverageStack::AverageStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Average");
  setDesc("Average stack data with a square filter.");
  setIcon(QIcon(":/images/AvgPix.png"));
  addStackStoreParms(*this);
  addRadiusParms(*this);
  addParm("Steps", "Number of times to average", "1");
}

bool AverageStack::run()
{
  Store& store = parmStore(parmStack());
  const uint steps = parmUInt("Steps");
  return run(store, store, radiusParms(*this), steps);
}

// Averages repeatedly: the first pass goes from the input's values to the output, and the later
// ones from the output to itself. Steps of 3 thus make one call before the loop and two in it.
bool AverageStack::run(const Store& input, Store& output, Vector<3, int> radius, uint steps)
{
  if(steps == 0)
    throw QString("Average voxels, steps must be > 0");
  const VoxelGrid grid = requireStoreGrid(*this, input, output);
  progressStart("Averaging pixel", 100, true);
  const ValueVoxels values(*this, input);
  if(averageGPU(grid.size, radius, values.data(), output.data()) != 0)
    return voxelKernelFailed(*this);
  for(uint pass = 1; pass < steps; ++pass) {
    if(!progressAdvance(1, 1000))
      userCancel();
    // Source and target are the same buffer here, so the kernel has to cope with that for more
    // than one step to work.
    if(averageGPU(grid.size, radius, output.data(), output.data()) != 0)
      return voxelKernelFailed(*this);
  }
  output.changed();
  output.copyMetaData(input, Store::InputValues);
  // The averages are on the scale of `values`, which need not be the input's. Its mapping is set
  // after the metadata copy so that the copy cannot put the input's back over it.
  values.setMapping(output);
  return true;
}

// ---- MedianStack ------------------------------------------------------------------------------

MedianStack::MedianStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Median");
  setDesc("Median of stack data.");
  setIcon(QIcon(":/images/AvgPix.png"));
  addStackStoreParms(*this);
  addRadiusParms(*this);
}

bool MedianStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store, radiusParms(*this));
}

// Passes the stored levels straight to the kernel, without ValueVoxels: a median picks by rank and
// needs only the order of the levels, not sums of their values.
bool MedianStack::run(const Store& input, Store& output, Vector<3, int> radius)
{
  const VoxelGrid grid = requireStoreGrid(*this, input, output);
  progressStart("Finding median for pixels", 100, true);
  if(medianGPU(grid.size, radius, input.data(), output.data()) != 0)
    return voxelKernelFailed(*this);
  output.changed();
  output.copyMetaData(input, Store::InputValues);
  return true;
}

// ---- MedianOfMediansStack ---------------------------------------------------------------------

MedianOfMediansStack::MedianOfMediansStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Median-of-Medians");
  setDesc("Median-of-medians of stack data.");
  setIcon(QIcon(":/images/AvgPix.png"));
  addStackStoreParms(*this);
  addRadiusParms(*this);
}

bool MedianOfMediansStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store, radiusParms(*this));
}

// Differs from MedianStack only in the kernel; it too works on the stored levels.
bool MedianOfMediansStack::run(const Store& input, Store& output, Vector<3, int> radius)
{
  const VoxelGrid grid = requireStoreGrid(*this, input, output);
  progressStart("Finding median-of-median", 100, true);
  if(medianOfMediansGPU(grid.size, radius, input.data(), output.data()) != 0)
    return voxelKernelFailed(*this);
  output.changed();
  output.copyMetaData(input, Store::InputValues);
  return true;
}

// ---- ColorGradient ----------------------------------------------------------------------------

ColorGradient::ColorGradient(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Color Gradient");
  setDesc("Compute color gradient in Z direction");
  setIcon(QIcon(":/images/ColorGrad.png"));
  addStackStoreParms(*this);
  addParm("Z Divisor", "Factor by which the gradient is divided by.", "5.0");
}

bool ColorGradient::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store, parmFloat("Z Divisor"));
}

bool ColorGradient::run(const Store& input, Store& output, float divisor)
{
  const VoxelGrid grid = requireStoreGrid(*this, input, output);
  // The temporary ValueVoxels lives until the whole call has returned, so the reference from
  // data() stays valid while the kernel reads it.
  if(colorGradGPU(grid.size, divisor, ValueVoxels(*this, input).data(), output.data()) != 0)
    return voxelKernelFailed(*this);
  output.changed();
  output.copyMetaData(input, Store::NewValues);  // Gradients: no values of the input's file.
  return true;
}

// ---- GaussianBlurStack ------------------------------------------------------------------------

GaussianBlurStack::GaussianBlurStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Gaussian Blur Stack");
  setDesc("Blur the stack, radius = 3 x Sigma");
  setIcon(QIcon(":/images/Gaussian.png"));
  addStackStoreParms(*this);
  addParm("X Sigma", "Sigma in X axis", "0.3");
  addParm("Y Sigma", "Sigma in Y axis", "0.3");
  addParm("Z Sigma", "Sigma in Z axis", "0.3");
}

bool GaussianBlurStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store, axisParms(*this, "", " Sigma"));
}

// The blurred voxels are on the scale of `values`, so the output needs that mapping after the
// metadata copy.
bool GaussianBlurStack::run(const Store& input, Store& output, Vector<3, float> sigma)
{
  const VoxelGrid grid = requireStoreGrid(*this, input, output);
  const ValueVoxels values(*this, input);
  if(gaussianBlurGPU(grid.size, grid.step, sigma, values.data(), output.data()) != 0)
    return voxelKernelFailed(*this);
  output.copyMetaData(input, Store::InputValues);
  values.setMapping(output);
  output.changed();
  return true;
}

// ---- DiffGaussians ----------------------------------------------------------------------------

DiffGaussians::DiffGaussians(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Diff Gaussians");
  setDesc("Difference of Gaussians, first - second");
  setIcon(QIcon(":/images/DiffGaussians.png"));
  addStackStoreParms(*this);
  addParm("X1 Sigma", "First sigma in X axis", "0.3");
  addParm("Y1 Sigma", "First sigma in Y axis", "0.3");
  addParm("Z1 Sigma", "First sigma in Z axis", "0.3");
  addParm("X2 Sigma", "Second sigma in X axis", "10.0");
  addParm("Y2 Sigma", "Second sigma in Y axis", "10.0");
  addParm("Z2 Sigma", "Second sigma in Z axis", "10.0");
}

bool DiffGaussians::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store, axisParms(*this, "", "1 Sigma"), axisParms(*this, "", "2 Sigma"));
}

// Blurs the same values twice and stores the first result minus the second. The output is not
// touched until both blurs have succeeded.
bool DiffGaussians::run(const Store& input, Store& output, Vector<3, float> first, Vector<3, float> second)
{
  const VoxelGrid grid = requireStoreGrid(*this, input, output);
  const ValueVoxels values(*this, input);
  // Both start as unblurred copies, so a sigma of zero on all three axes means "no blur". A first
  // sigma of zero then subtracts the second blur from the plain values.
  HostVector<ushort> a = values.data(), b = values.data();
  if(norm(first) > 0.0f && gaussianBlurGPU(grid.size, grid.step, first, values.data(), a) != 0)
    return voxelKernelFailed(*this);
  if(norm(second) > 0.0f && gaussianBlurGPU(grid.size, grid.step, second, values.data(), b) != 0)
    return voxelKernelFailed(*this);

  HostVector<ushort>& out = output.data();
  // A signed count for the parallel loop; the thread count in its directive must be positive,
  // hence the lower bound of 1.
  const ptrdiff_t n = ptrdiff_t(out.size());
#pragma omp parallel for schedule(static) num_threads(std::max(1, vltOmpNumThreads))
  // Compared before subtracting, since a negative difference cast to ushort would wrap: 100 - 300
  // would give 65336 instead of 0.
  for(ptrdiff_t i = 0; i < n; ++i)
    out[size_t(i)] = a[size_t(i)] > b[size_t(i)] ? ushort(a[size_t(i)] - b[size_t(i)]) : ushort(0);
  output.copyMetaData(input, Store::NewValues);  // Differences: no values of the input's file.
  output.changed();
  return true;
}

// ---- SharpenStack -----------------------------------------------------------------------------

SharpenStack::SharpenStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Sharpen Stack");
  setDesc("Sharpen the stack, radius = 3 x Sigma");
  setIcon(QIcon(":/images/Sharpen.png"));
  addStackStoreParms(*this);
  addParm("X Sigma", "Sigma in X axis", "0.2");
  addParm("Y Sigma", "Sigma in Y axis", "0.2");
  addParm("Z Sigma", "Sigma in Z axis", "1.0");
  addParm("Amount", "Amount to sharpen", "1.0");
  addParm("Passes", "Number of passes to make", "1");
}

bool SharpenStack::run()
{
  Store& store = parmStore(parmStack());
  const int passes = parmInt("Passes");
  const float amount = parmFloat("Amount");
  return run(store, store, axisParms(*this, "", " Sigma"), amount, passes);
}

// Alternates between two buffers: each pass reads a, writes b and swaps them, so a always holds
// the latest result. With zero or negative passes the output simply receives the input's values.
bool SharpenStack::run(const Store& input, Store& output, const Vector<3, float>& sigma, float amount, int passes)
{
  const VoxelGrid grid = requireStoreGrid(*this, input, output);
  const ValueVoxels values(*this, input);
  HostVector<ushort> a = values.data(), b(a.size());
  progressStart("Sharpening Stack", std::max(passes, 0), true);
  for(int pass = 0; pass < passes; ++pass) {
    if(sharpenGPU(grid.size, grid.step, sigma, amount, a, b) != 0)
      return voxelKernelFailed(*this);
    a.swap(b);
    if(!progressAdvance(pass + 1, 1000))
      userCancel();
  }
  // The output's voxels change only here, so a kernel failure in an earlier pass leaves them as
  // they were. Swapping hands over the buffer without another copy.
  output.data().swap(a);
  output.copyMetaData(input, Store::InputValues);
  values.setMapping(output);
  output.changed();
  return true;
}

// ---- ApplyKernelStack -------------------------------------------------------------------------

ApplyKernelStack::ApplyKernelStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Apply Separable Kernel");
  setDesc("Kernel must have odd number of values");
  setIcon(QIcon(":/images/Kernel.png"));
  addStackStoreParms(*this);
  addParm("X Kernel", "Kernel in X axis", "-.1 1.2 -.11");
  addParm("Y Kernel", "Kernel in Y axis", "-.1 1.2 -.11");
  addParm("Z Kernel", "Kernel in Z axis", "-.1 1.2 -.11");
}

bool ApplyKernelStack::run()
{
  Store& store = parmStore(parmStack());
  HostVector<float> kernels[3];
  const char* names[3] = {"X Kernel", "Y Kernel", "Z Kernel"};
  for(int k = 0; k < 3; ++k) {
    // Repeated spaces produce no entries, and a blank parameter gives an empty kernel, which the
    // full run accepts.
    const QStringList parts = parm(names[k]).trimmed().split(' ', Qt::SkipEmptyParts);
    for(int i = 0; i < parts.size(); ++i) {
      bool ok = false;
      const float w = parts[i].toFloat(&ok);
      // The position in the message counts from 0: in "0.5 x 0.5" the bad entry is value 1.
      if(!ok)
        return setErrorMessage(QString("Value %1 of %2 not a valid number.").arg(i).arg(names[k]));
      kernels[k].push_back(w);
    }
  }
  return run(store, store, kernels[0], kernels[1], kernels[2]);
}

// Accepts per axis an empty kernel or an odd number of at least three weights, so that there is a
// middle one. All three are checked before the output is written.
bool ApplyKernelStack::run(const Store& input, Store& output, const HostVector<float>& x, const HostVector<float>& y,
                           const HostVector<float>& z)
{
  const VoxelGrid grid = requireStoreGrid(*this, input, output);
  const HostVector<float>* kernels[3] = {&x, &y, &z};
  for(const HostVector<float>* k : kernels)
    if(k->size() == 1 || k->size() == 2)
      return setErrorMessage("Kernel must be empty or at least 3 numbers long");
  // Sizes 1 and 2 were refused above with their own message, so this catches even sizes from 4 on.
  for(const HostVector<float>* k : kernels)
    if(k->size() % 2 == 0 && !k->empty())
      return setErrorMessage("Kernel size must be odd");
  if(applyKernelGPU(grid.size, x, y, z, ValueVoxels(*this, input).data(), output.data()) != 0)
    return voxelKernelFailed(*this);
  output.copyMetaData(input, Store::NewValues);  // Sums of any kernel: no values of the input's file.
  output.changed();
  return true;
}

// ---- NormalizeStack ---------------------------------------------------------------------------

NormalizeStack::NormalizeStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Normalize Stack");
  setDesc("Normalize the stack");
  setIcon(QIcon(":/images/Normalize.png"));
  addStackStoreParms(*this);
  addParm("X Sigma", "Sigma in X axis for pre-blur", "5.0");
  addParm("Y Sigma", "Sigma in Y axis for pre-blur", "5.0");
  addParm("Z Sigma", "Sigma in Z axis for pre-blur", "5.0");
  addParm("X Radius", "Radius in X axis for nomalization", "0.5");
  addParm("Y Radius", "Radius in Y axis for nomalization", "0.5");
  addParm("Z Radius", "Radius in Z axis for nomalization", "0.5");
  addParm("Threshold", "Threshold under which pixels are cleared considered as background", "10000");
  addParm("Blur Factor", "Relative contribution of blurred vs unblurred dilation", "0.7");
}

bool NormalizeStack::run()
{
  Store& store = parmStore(parmStack());
  const Vector<3, float> radius = axisParms(*this, "", " Radius");
  const Vector<3, float> sigma = axisParms(*this, "", " Sigma");
  const float blurFactor = parmFloat("Blur Factor");
  const std::int64_t threshold = parmExceedsLevel<uint>(*this, store, "Threshold", AboveValues::Refused);
  return run(store, store, radius, sigma, threshold, blurFactor);
}

bool NormalizeStack::run(const Store& input, Store& output, Vector<3, float> radius, Vector<3, float> sigma,
                         std::int64_t threshold, float blurFactor)
{
  // Written as a negated range test so that a factor that is not a number is refused as well.
  if(!(blurFactor >= 0.0f && blurFactor <= 1.0f))
    throw QString("Blur Factor must be between 0 and 1");
  // Only the upper end is checked. A negative threshold is accepted and clears nothing, since no
  // maximum is below 0.
  if(threshold > 65535)
    throw QString("Threshold must be between 0 and 65535");
  if(radius[0] < 0.0f || radius[1] < 0.0f || radius[2] < 0.0f)
    throw QString("Radii for blurring must all be >= 0");
  const VoxelGrid grid = requireStoreGrid(*this, input, output);
  const Vector<3, int> r = voxelRadius(radius, grid.step);
  // The threshold on the scale the voxels are read on: the level above which they hold the values
  // above that of its level.
  const ValueVoxels values(*this, input);
  // From here on two forms are in use: `level` is compared with the dilated maxima, which are on
  // the scale of `values`, while `threshold` stays in the input's own levels for
  // requireVoxelPasses.
  const std::int64_t level = values.rescaled() && threshold >= 0
                               ? values.mapping().exceedsLevel(input.floatMapping().value(double(threshold)))
                               : threshold;

  // d: the neighbourhood maximum of the input; b: that of the blurred input.
  const HostVector<ushort>& in = values.data();
  HostVector<ushort> dilated(in.size()), blurred(in.size());
  if(dilateGPU(grid.size, r, false, in, dilated) != 0)
    return voxelKernelFailed(*this);
  float f = blurFactor;
  if(norm(sigma) != 0.0f) {
    // The order is fixed by the short circuit: the dilation runs in place on the blurred voxels,
    // and only if the blur succeeded.
    if(gaussianBlurGPU(grid.size, grid.step, sigma, in, blurred) != 0
       || dilateGPU(grid.size, r, false, blurred, blurred) != 0)
      return voxelKernelFailed(*this);
  } else {
    // Without a pre-blur there is no second maximum to mix in. Setting f to 0 makes t zero for
    // every voxel, which leaves the plain ratio v / d.
    blurred = dilated;
    f = 0.0f;
  }
  // Every voxel whose neighbourhood stays at or below the threshold is cleared.
  requireVoxelPasses(*this, input, double(threshold), ThresholdTest::Exceeds);

  HostVector<ushort>& out = output.data();
  for(size_t i = 0; i < out.size(); ++i) {
    // All three are read before out[i] is written, because `in` can be the output's own buffer.
    const ushort v = in[i], d = dilated[i], b = blurred[i];
    if(std::int64_t(d) <= level) {
      out[i] = 0;
      continue;
    }
    // q is infinite where b is 0 and v is not, and not a number where both are 0.
    const float q = float(v) / float(b);
    // The blurred maximum can be smaller than the voxel, so the ratio is capped at 1 and t at f.
    // An infinite q takes the cap, and one that is not a number fails both tests and gives 0.
    const float t = q >= 1.0f ? f : q > 0.0f ? q * f : 0.0f;
    const double value = ((1.0 - double(f)) * v / d + double(t)) * 65535.0;
    // With a negative threshold v and d can both be 0, which makes the value not a number; the
    // negated test turns that into 0 before the cast. The upper test keeps a value at or rounded
    // past 65535 out of the cast too.
    out[i] = !(value > 0.0) ? ushort(0) : value >= 65535.0 ? ushort(65535) : ushort(value);
  }
  output.copyMetaData(input, Store::NewValues);  // Ratios: no values of the input's file.
  output.changed();
  return true;
}

// ---- TopHatStack ------------------------------------------------------------------------------

TopHatStack::TopHatStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Top-hat");
  setDesc("Perform Top-hat transformation on stack, used for background subtraction");
  setIcon(QIcon(":/images/TopHat.png"));
  addStackStoreParms(*this);
  addNhbdParms(*this, "10");
}

bool TopHatStack::run()
{
  Store& store = parmStore(parmStack());
  const NhbdParms n = readNhbdParms(*this);
  return run(store, store, n.xRadius, n.yRadius, n.zRadius, n.round);
}

// Subtracts the opening, an erosion followed by a dilation with the same neighbourhood. The
// opening removes bright details too small to hold the neighbourhood, so the difference keeps
// those details and drops the wider background.
bool TopHatStack::run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd)
{
  const Vector<3, int> radius = requireRadii(*this, xRadius, yRadius, zRadius);
  const Vector<3, int> size = requireStoreGrid(*this, input, output).size;
  // The opening goes to a buffer of its own: the output is written only once it is complete.
  const ValueVoxels values(*this, input);
  const HostVector<ushort>& in = values.data();
  HostVector<ushort> opened;
  // The buffer's contents are unspecified until the erosion fills it, so nothing may read it
  // before that.
  opened.resizeForOverwrite(in.size());
  // The dilation must come second and work on the eroded voxels; the reverse order would be a
  // closing, which fills dark gaps instead.
  if(erodeGPU(size, radius, input.labels(), roundNhbd, in, opened) != 0 ||
     dilateGPU(size, radius, roundNhbd, opened, opened) != 0)
    return voxelKernelFailed(*this);
  HostVector<ushort>& out = output.data();
  const ptrdiff_t count = ptrdiff_t(out.size());
#pragma omp parallel for schedule(static) num_threads(std::max(1, vltOmpNumThreads))
  // A voxel of 500 over an opening of 420 leaves 80. The subtraction is done in int and cut at 0,
  // so it cannot wrap.
  for(ptrdiff_t i = 0; i < count; ++i)
    out[size_t(i)] = ushort(std::max(0, int(in[size_t(i)]) - int(opened[size_t(i)])));
  output.changed();
  output.copyMetaData(input, Store::NewValues);  // Differences: no values of the input's file.
  return true;
}

// In the menu's order.
VLT_REGISTER_PROCESS(AutoScaleStack);
VLT_REGISTER_PROCESS(ApplyTransferFunction);
VLT_REGISTER_PROCESS(StackSwapBytes);
VLT_REGISTER_PROCESS(AverageStack);
VLT_REGISTER_PROCESS(MedianStack);
VLT_REGISTER_PROCESS(MedianOfMediansStack);
VLT_REGISTER_PROCESS(BinarizeStack);
VLT_REGISTER_PROCESS(BrightenStack);
VLT_REGISTER_PROCESS(ColorGradient);
VLT_REGISTER_PROCESS(FilterStack);
VLT_REGISTER_PROCESS(InvertStack);
VLT_REGISTER_PROCESS(GaussianBlurStack);
VLT_REGISTER_PROCESS(DiffGaussians);
VLT_REGISTER_PROCESS(SharpenStack);
VLT_REGISTER_PROCESS(ApplyKernelStack);
VLT_REGISTER_PROCESS(NormalizeStack);
VLT_REGISTER_PROCESS(TopHatStack);

}
