#include "StackProcessFilters.hpp"

#include "StackProcessFrame.hpp"

#include "algo/VoxelKernels.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/Registration.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "data/TransferFunction.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace vlt {

// ---- AutoScaleStack ---------------------------------------------------------------------------

AutoScaleStack::AutoScaleStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Autoscale Stack");
  setDesc("Scale the stack intensity to fill exactly the whole range.");
  setIcon(QIcon(":/images/Palette.png"));
  addStackStoreParms(*this);
}

bool AutoScaleStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store);
}

bool AutoScaleStack::run(const Store& input, Store& output)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  if(n > 0) {
    const HostVector<ushort>& in = input.data();
    uint lo = 65536, hi = 0;
    for(const ushort v : in) {
      lo = std::min<uint>(lo, v);
      hi = std::max<uint>(hi, v);
    }
    const uint range = hi - lo;
    // Nothing to stretch: a constant store, or one that spans the whole range already.
    if(range == 0 || range == 65535) {
      if(&input == &output)
        return true;
      output.data() = in;
      output.changed();
      return true;
    }
    HostVector<ushort>& out = output.data();
    for(size_t i = 0; i < n; ++i)
      out[i] = ushort((uint(in[i]) - lo) * 65535u / range);
  }
  output.copyMetaData(input);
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
  addParm("Red", "Red", "0");
  addParm("Green", "Green", "0");
  addParm("Blue", "Blue", "0");
  addParm("Alpha", "Alpha", "1");
}

bool ApplyTransferFunction::run()
{
  Store& store = parmStore(parmStack());
  const float alpha = parm("Alpha").toFloat();
  const float blue = parm("Blue").toFloat();
  const float green = parm("Green").toFloat();
  const float red = parm("Red").toFloat();
  return run(store, store, red, green, blue, alpha);
}

bool ApplyTransferFunction::run(Store& input, Store& output, float red, float green, float blue, float alpha)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  const float sum = red + green + blue + alpha;
  if(sum == 0.0f || !std::isfinite(sum))
    return setErrorMessage(
      QString("%1::run The weights Red, Green, Blue and Alpha need a finite sum other than 0").arg(name()));
  const float wr = red / sum, wg = green / sum, wb = blue / sum, wa = alpha / sum;

  // A voxel's result depends on its value alone: evaluate the colour map once per value.
  const TransferFunction fct = input.transferFct();
  std::vector<Color<float>> colour(65536);
  std::vector<float> result(65536);
  for(uint v = 0; v < 65536; ++v) {
    const Color<float> c = fct.rgba(double(float(v) / 65535.0f));
    colour[v] = c;
    result[v] = wr * c.r() + wg * c.g() + wb * c.b() + wa * c.a();
  }

  float lowest = std::numeric_limits<float>::infinity(), highest = -std::numeric_limits<float>::infinity();
  Color<float> lowColour(0, 0, 0, 0), highColour(0, 0, 0, 0);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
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

  TransferFunction ramp(TransferFunction::RGB);
  ramp.add_rgba_point(0.0, lowColour);
  ramp.add_rgba_point(1.0, highColour);
  output.setTransferFct(ramp);
  output.changed();
  output.copyMetaData(input);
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

bool StackSwapBytes::run(const Store& input, Store& output)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
  for(size_t i = 0; i < n; ++i)
    out[i] = ushort((in[i] >> 8) | (in[i] << 8));
  output.copyMetaData(input);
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
  return run(store, store, parm("Threshold").toUShort());
}

bool BinarizeStack::run(const Store& input, Store& output, ushort threshold)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
  progressStart("Binarize stack", 100, true);
  for(size_t i = 0; i < n; ++i) {
    out[i] = in[i] > threshold ? ushort(65535) : ushort(0);
    if(i % 100 == 0 && !progressAdvance(int(std::min<size_t>(i / 100, INT_MAX)), 1000))
      userCancel();
  }
  output.changed();
  output.copyMetaData(input);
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
  return run(store, store, parm("Amount").toDouble());
}

bool BrightenStack::run(const Store& input, Store& output, double amount)
{
  requireStoreVoxels(*this, input, output);
  if(&input != &output)
    output.data() = input.data();
  for(ushort& v : output.data()) {
    const float f = float(double(v) * amount);
    // Truncated toward zero; a product that is not a number gives 0.
    v = !(f >= 0.0f) ? ushort(0) : f > 65535.0f ? ushort(65535) : ushort(f);
    if(!progressAdvance(0, 1000))
      userCancel();
  }
  output.changed();
  output.copyMetaData(input);
  return true;
}

// ---- FilterStack ------------------------------------------------------------------------------

FilterStack::FilterStack(const Process& parent) : Process(parent)
{
  setName("Stack/Filters/Trim high-low values");
  setDesc("Clip the voxel intensities to the interval [Low Threshold, High Threshold].");
  setIcon(QIcon(":/images/Filter.png"));
  addStackStoreParms(*this);
  addParm("Low Threshold", "Lower bound on voxel value", "1000");
  addParm("High Threshold", "Upper bound on voxel value", "0");
}

bool FilterStack::run()
{
  Store& store = parmStore(parmStack());
  const uint high = parm("High Threshold").toUInt();
  const uint low = parm("Low Threshold").toUInt();
  return run(store, store, low, high);
}

bool FilterStack::run(const Store& input, Store& output, uint lowThreshold, uint highThreshold)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  const uint low = std::min(lowThreshold, 65535u), high = std::min(highThreshold, 65535u);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
  size_t lows = 0, highs = 0;
  for(size_t i = 0; i < n; ++i) {
    const ushort v = in[i];
    // A high limit of 0 means no upper limit.
    if(high != 0 && v > high) {
      out[i] = ushort(high);
      ++highs;
    } else if(v < low) {
      out[i] = 0;
      ++lows;
    } else
      out[i] = v;
  }
  setStatus(QString("Filtered out %1 low pixels, and %2 high pixels").arg(lows).arg(highs), true);
  output.changed();
  output.copyMetaData(input);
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

bool InvertStack::run(const Store& input, Store& output)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
  for(size_t i = 0; i < n; ++i)
    out[i] = ushort(65535 - in[i]);
  output.changed();
  output.copyMetaData(input);
  return true;
}

// In the menu's order; the filters of the neighbourhood family register between these.
VLT_REGISTER_PROCESS(AutoScaleStack);
VLT_REGISTER_PROCESS(ApplyTransferFunction);
VLT_REGISTER_PROCESS(StackSwapBytes);
VLT_REGISTER_PROCESS(BinarizeStack);
VLT_REGISTER_PROCESS(BrightenStack);
VLT_REGISTER_PROCESS(FilterStack);
VLT_REGISTER_PROCESS(InvertStack);

}
