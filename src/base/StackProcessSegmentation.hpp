#pragma once

// Processes of "Stack/Segmentation" that turn a signal store into a labelling: seeds at the local
// maxima, a seeded watershed over the signal, and the merging of over-segmented regions by the
// signal on their boundaries. They follow the frame of StackProcessFrame.hpp; the label store is a
// second store of the stack, named by the parameter "Labels", and is rewritten in place.
// The clean-up of label stores (delete labels by size, replace a label, erase the labels cut by
// the border, renumber) works in place on the "Store" store; the voxel values are taken as labels
// whatever the store's labels flag says, 0 being the background.

#include "core/Process.h"
#include "geom/Vector.h"

namespace vlt {

class Stack;
class Store;

// Grows the non-zero labels of the label store through its zero voxels, darkest signal first, so
// that regions meet on the bright ridges; 6-connected (4 in one slice). Labels keep their values.
class WatershedStack : public Process {
public:
  WatershedStack(const Process& parent);

  bool run() override;
  bool run(const Store& signal, Store& labels);
};

// Merges a region into the smallest larger neighbour whose common boundary has more than
// minVoxels face sightings (two per face) and a mean voxel intensity below threshold; repeats
// until a pass merges nothing.
class ConsolidateRegions : public Process {
public:
  ConsolidateRegions(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& labels, uint threshold, uint minVoxels);
};

// Merges two neighbouring regions when the signal on their common boundary, less the first
// region's interior signal, stays below `tolerance` times the signal on the other boundaries of
// each region; repeats until a pass merges nothing. Throws when there are no two labels that
// touch, or no light on their boundaries.
class ConsolidateRegionsNormalized : public Process {
public:
  ConsolidateRegionsNormalized(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& labels, float tolerance);
};

// Marks the voxels that equal the maximum of their neighbourhood (radius in micrometres) and are
// at least minColor: numbered in storage order from startLabel (at most 65534), or with
// startLabel 0 all marked 65423. Every other voxel of the label store becomes 0. A numbering
// that reaches label 65534 throws "Too many local maxima to label" and leaves the label store
// as it was.
class LocalMaximaStack : public Process {
public:
  LocalMaximaStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& labels, Vector<3, float> radius, uint startLabel, uint minColor);
};

// Deletes every label with fewer than minVoxels voxels or, when maxVoxels is not 0, more than
// maxVoxels (both bounds inclusive: a label of exactly that many voxels stays).
class ThresholdLabelDelete : public Process {
public:
  ThresholdLabelDelete(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint minVoxels, uint maxVoxels);
};

// Replaces one label by another value.
class FillLabelStack : public Process {
public:
  FillLabelStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, ushort filledLabel, ushort newLabel);
};

// Sets to 0 every voxel of a label that occurs on one of the six faces of the volume.
class EraseAtBorderStack : public Process {
public:
  EraseAtBorderStack(const Process& parent);

  bool run() override;
  // False, writing nothing, when the output belongs to no stack.
  bool run(const Store& input, Store& output);
};

// Renumbers the labels from startLabel in steps of step, shuffled when asked, and records the
// highest label on the stack.
class StackRelabel : public Process {
public:
  StackRelabel(const Process& parent);

  bool run() override;
  bool run(Stack& stack, const Store& input, Store& output, int startLabel, int step, bool random);
};

}
