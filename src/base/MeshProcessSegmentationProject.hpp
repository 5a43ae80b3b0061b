#pragma once

// "Mesh/Segmentation/Project Labels": a 3D segmentation carried onto a surface. Registers in
// MeshProcessSegmentation.cpp.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"

namespace vlt {

class CCStructure;
class Store;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// Each active face takes the label its samples of a label store meet most often.
class MeshProjectLabels : public SignalProcess {
  Q_OBJECT
public:
  MeshProjectLabels(const Process& parent);
  ~MeshProjectLabels() override;

  // The mesh of "Stack", projected from the current stack's current store whichever stack that is;
  // the label counter then lies at or above every label the complex holds.
  bool run() override;
  // For each active face with position p and normal n: the samples of Project Signal's segment
  // from p - maxDist n to p - minDist n; each sample inside the stack with a voxel other than 0
  // votes for that label. The label with the most votes wins; among equal counts the first in a
  // label table's order (ascending by the label's bits read from the lowest up: 4 before 1, 2
  // before 6). A face without a vote keeps its label. Throws "No current stack or store" unless
  // the store holds its stack's voxels, at least one. A cancel leaves every label.
  bool run(const Store* store, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double minDist,
           double maxDist);
};

} // namespace vlt
