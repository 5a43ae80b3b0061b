#pragma once

// Processes that cut a stack down to what matters and change its canvas: clipping to the clip
// slabs, trimming to content, shifting, resampling, padding or cropping, the voxel size and the
// direction of the axes. Those that change the canvas prepare the new voxels of every store before
// the stack's size changes, so a failure leaves the stack as it was.

#include "core/Process.h"
#include "geom/Vector.h"

namespace vlt {

class Stack;
class Store;

// Erases the voxels outside the slabs of the clipping planes that are enabled or show their grid,
// or, for a label store, every label with a voxel outside.
class ClipStack : public Process {
public:
  ClipStack(const Process& parent);

  bool run() override;
  // input and output may be the same store; input must hold the voxels of output's stack.
  bool run(const Store& input, Store& output, bool labels);
};

// Crops every store of the stack to the box of the given store's voxels above the threshold and
// moves the origin so that the kept voxels stay in place.
class AutoTrim : public Process {
public:
  AutoTrim(const Process& parent);

  bool run() override;
  bool run(Stack& stack, Store& store, int threshold);
};

// Moves the voxels of every store inside the canvas, zeros moving in; or moves the origin.
class ShiftStack : public Process {
public:
  ShiftStack(const Process& parent);

  bool run() override;
  bool run(Stack& stack, bool origin, Vector<3, int> shift);
};

// Resamples every store to a new voxel count (nearest neighbour for labels, else cubic) and sets
// the voxel size so that the stack keeps its extent.
class ScaleStack : public Process {
public:
  ScaleStack(const Process& parent);

  bool run() override;
  // scale: per axis a percentage or a new size; 0 or less keeps the axis.
  bool run(Stack& stack, Vector<3, double> scale, bool percent);
};

// Pads or crops every store, around the canvas centre or from voxel 0 (see vlt::resize).
class ResizeCanvas : public Process {
public:
  ResizeCanvas(const Process& parent);

  bool run() override;
  bool run(Stack& stack, bool relative, bool center, Vector<3, int> size);
};

// Sets the voxel size and scales the origin with it; the voxels stay.
class ChangeVoxelSize : public Process {
public:
  ChangeVoxelSize(const Process& parent);

  bool run() override;
  bool run(Stack& stack, Vector<3, double> step);
};

// Reverses the chosen axes of one store.
class ReverseStack : public Process {
public:
  ReverseStack(const Process& parent);

  bool run() override;
  // output and input may be the same store; input must hold the voxels of output's stack.
  bool run(Store& output, const Store& input, bool x, bool y, bool z);
};

}
