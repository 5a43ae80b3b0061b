#pragma once

// Processes of "Stack/Morphology": grey-level morphology of whole stores, morphology of label
// stores one label at a time, masks, label boundaries and the repair of edge masks and label
// stores. They follow the frame of StackProcessFrame.hpp; run() works in place on the "Store"
// store. Radii are in voxels; a typed run refuses a radius that is negative as an int.

#include "core/Process.h"

#include <cstdint>

namespace vlt {

class Stack;
class Store;

// A mask of 0 and the fill value between the first and the last edge of every z column. The
// threshold is a level of the input's voxels; on a store read from floating-point voxels one
// below 0 lets every voxel pass.
class EdgeDetect : public Process {
public:
  EdgeDetect(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& mask, float threshold, float multiplier, float adaptFactor, uint fillValue);
};

// Maximum over a box or ellipsoid.
class DilateStack : public Process {
public:
  DilateStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd);
};

// Minimum over a box or ellipsoid (label-wise when the input holds labels).
class ErodeStack : public Process {
public:
  ErodeStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd);
};

// Erosion, then dilation.
class OpeningStack : public Process {
public:
  OpeningStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd);
};

// Dilation, then erosion, on the store centred in a zero canvas enlarged by the radius on every
// side, so that the border does not close what lies against it.
class ClosingStack : public Process {
public:
  ClosingStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd);
};

// Raises the dips of the height field of an edge mask (the top voxel at or above a threshold in
// every column) to a height interpolated between higher columns within a radius along rows and
// columns, and fills the raised columns from that height down to the bottom slice.
class FillHolesProcess : public Process {
public:
  FillHolesProcess(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, int xRadius, int yRadius, int threshold, int depth, int fillValue);
};

// Opening of every label's own region; other labels and the background are never touched.
class OpenStackLabel : public Process {
public:
  OpenStackLabel(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd);
};

// Erosion of every label's own region.
class ErodeStackLabel : public Process {
public:
  ErodeStackLabel(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd);
};

// Closing of every label's own region, painted over what is there in increasing label order.
class CloseStackLabel : public Process {
public:
  CloseStackLabel(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd);
};

// Keeps the voxels whose mask value is above the threshold ("Normal"), at or below it
// ("Invert"), or writes the mask value where it is above the threshold ("Combine"); every mask
// voxel is above one below 0. Input, output and mask may be one store.
class ApplyMaskToStack : public Process {
public:
  ApplyMaskToStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, const Store& mask, const QString& mode, std::int64_t threshold);
};

// Keeps whole the labels of input that have a voxel where the mask (output on entry) is at or
// above the threshold, or with invert those that have none; the rest become 0.
class ApplyMaskLabels : public Process {
public:
  ApplyMaskLabels(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, bool invert, uint threshold);
};

// 65535 on every voxel with a face neighbour of another value, 0 elsewhere.
class BoundaryFromLabels : public Process {
public:
  BoundaryFromLabels(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output);
};

// Repairs labels that meet themselves only across an edge or a corner, and erases pairs of
// different labels that meet only so across background, in one scan.
class FixTopology : public Process {
public:
  FixTopology(const Process& parent);

  bool run() override;
  // markBad >= 0 marks both voxels of a repair with that label, in one scan; below 0 a vote of
  // the face neighbours relabels or erases one of them, scan after scan until one changes nothing,
  // and so ends with no pinched edge (see PinchedEdges.hpp), a store Mesh From Labels meshes.
  // Erases, marks with 0 and votes pinch no edge that was whole, trying other ways when the first
  // would (a pinched edge with no such repair is still repaired: a vote erases a voxel of it).
  bool run(const Store& input, Store& output, int markBad);
};

// Keeps the voxels closer than a distance to samples of the cutting surface (or, as a mask,
// paints them) and clears the others.
class TrimStackToBezier : public Process {
public:
  TrimStackToBezier(const Process& parent);

  bool run() override;
  bool run(const Stack& stack, const Store& input, Store& output, double distance, int points, bool mask,
           int fillValue, QString axes);
};

}
