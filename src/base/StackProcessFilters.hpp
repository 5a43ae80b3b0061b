#pragma once

// Processes of "Stack/Filters" that rewrite the voxels of one store: the point operations (each
// voxel's new value depends on that voxel alone, and on the store's range or colour map) and the
// neighbourhood filters over the voxel kernels. They follow the frame of StackProcessFrame.hpp;
// the typed runs take stores of the same voxel count and may be given one store as input and
// output. A kernel that refuses its arguments fails the run with the frame's kernel message, and
// the output is then neither marked changed nor given the input's settings.

#include "base/HostVector.h"
#include "core/Process.h"
#include "geom/Vector.h"

#include <cstdint>

namespace vlt {

struct FloatMapping;
class Store;

// Stretches the values linearly so that the smallest becomes 0 and the largest 65535.
class AutoScaleStack : public Process {
public:
  AutoScaleStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output);
};

// Bakes the store's colour map into its values: each voxel becomes the weighted mean of the red,
// green, blue and alpha of its colour, and the map becomes a ramp between the colours that gave
// the smallest and the largest value.
class ApplyTransferFunction : public Process {
public:
  ApplyTransferFunction(const Process& parent);

  bool run() override;
  // input is not const: its colour map is read. Fails when the weights sum to 0.
  bool run(Store& input, Store& output, float red, float green, float blue, float alpha);
};

// Exchanges the two bytes of every voxel. The stack reader uses it on label stores of files that
// were written with the bytes exchanged.
class StackSwapBytes : public Process {
public:
  StackSwapBytes(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output);
};

// 65535 above the threshold (everywhere for one below 0), 0 elsewhere; can be cancelled.
class BinarizeStack : public Process {
public:
  BinarizeStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, int threshold);
};

// Multiplies the values, clamped to 0..65535 and truncated; can be cancelled.
class BrightenStack : public Process {
public:
  BrightenStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, double amount);
};

// Values above high (when high is not 0) become high, values below low become 0. The status
// counts the high voxels clipped, with those at high itself when they take a new value there
// (highTakesNewValue: a float store's threshold recorded at that level).
class FilterStack : public Process {
public:
  FilterStack(const Process& parent);

  bool run() override;
  // `values`: the mapping the output takes, where the high limit writes a value the input's holds
  // at no level (the input's when null).
  bool run(const Store& input, Store& output, uint lowThreshold, uint highThreshold, bool highTakesNewValue = false,
           const FloatMapping* values = nullptr);
};

// 65535 - v.
class InvertStack : public Process {
public:
  InvertStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output);
};

// ---- Neighbourhood filters: radii in voxels, sigmas in micrometres ------------------------------

// Box mean, `steps` times over; cancel is polled between the passes. Steps of 0 throw.
class AverageStack : public Process {
public:
  AverageStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, Vector<3, int> radius, uint steps);
};

// Box median.
class MedianStack : public Process {
public:
  MedianStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, Vector<3, int> radius);
};

// Median along x, then y, then z: a cheap stand-in for the box median.
class MedianOfMediansStack : public Process {
public:
  MedianOfMediansStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, Vector<3, int> radius);
};

// Magnitude of the gradient along z, divided by `divisor`.
class ColorGradient : public Process {
public:
  ColorGradient(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, float divisor);
};

class GaussianBlurStack : public Process {
public:
  GaussianBlurStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, Vector<3, float> sigma);
};

// The blur with `first` less the blur with `second`, floored at 0; a sigma vector of length 0
// stands for the unblurred input.
class DiffGaussians : public Process {
public:
  DiffGaussians(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, Vector<3, float> first, Vector<3, float> second);
};

// `passes` unsharp-mask passes; the output is written only after the last one, so a cancel
// leaves it untouched.
class SharpenStack : public Process {
public:
  SharpenStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, const Vector<3, float>& sigma, float amount, int passes);
};

// Separable convolution with one odd-length kernel per axis (empty: the axis is left alone).
class ApplyKernelStack : public Process {
public:
  ApplyKernelStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, const HostVector<float>& x, const HostVector<float>& y,
           const HostVector<float>& z);
};

// Local normalisation: each voxel divided by the maximum of its neighbourhood (radius in
// micrometres), blended with weight blurFactor with the same ratio taken after a Gaussian
// pre-blur; voxels whose neighbourhood maximum is at or below the threshold become 0 (none for
// one below 0). Bad arguments throw.
class NormalizeStack : public Process {
public:
  NormalizeStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, Vector<3, float> radius, Vector<3, float> sigma,
           std::int64_t threshold, float blurFactor);
};

// The input minus its opening (0 where the opening is higher): what is smaller than the
// neighbourhood stands out of the background.
class TopHatStack : public Process {
public:
  TopHatStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd);
};

}
