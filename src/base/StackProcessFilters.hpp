#pragma once

// Processes of "Stack/Filters" that rewrite the voxels of one store (the point operations so far:
// each voxel's new value depends on that voxel alone, and on the store's range or colour map).
// They follow the frame of StackProcessFrame.hpp; the typed runs take stores of the same voxel
// count and may be given one store as input and output.

#include "core/Process.h"

namespace vlt {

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

// 65535 above the threshold, 0 elsewhere; can be cancelled.
class BinarizeStack : public Process {
public:
  BinarizeStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, ushort threshold);
};

// Multiplies the values, clamped to 0..65535 and truncated; can be cancelled.
class BrightenStack : public Process {
public:
  BrightenStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, double amount);
};

// Values above high (when high is not 0) become high, values below low become 0.
class FilterStack : public Process {
public:
  FilterStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint lowThreshold, uint highThreshold);
};

// 65535 - v.
class InvertStack : public Process {
public:
  InvertStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output);
};

}
