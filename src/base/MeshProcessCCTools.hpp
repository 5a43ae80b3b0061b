#pragma once

// Processes that manage whole cell complexes of meshes: merge two complexes into one, copy a
// complex into the other stack's mesh, and move the current complex to a new name.

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"

namespace vlt {

class CCStructure;

// "Mesh/CC Tools/Merge Cell Complexes".
class MergeCCs : public Process {
public:
  MergeCCs(const Process& parent);
  ~MergeCCs() override;
  bool run() override;
  // Rebuilds the union of cc1 and cc2 into out through the mesh builder: vertices closer than
  // 1e-10 become one, every cell gets a new index, labels travel with faces (2-D) or volumes (3-D).
  // out is replaced only when the build succeeds (it may be cc1 or cc2); the builder's refusals
  // throw a QString and leave it as it was.
  bool run(const CCStructure& cc1, const CCStructure& cc2, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

// "Mesh/CC Tools/Copy Cell Complex".
class CopyCC : public Process {
public:
  CopyCC(const Process& parent);
  ~CopyCC() override;
  bool run() override;
  // Rebuilds src, with positions and labels of srcIndexAttr, into dst, whose new vertices get their
  // records in dstIndexAttr. dst is replaced only when the build succeeds.
  bool run(const CCStructure& src, CCStructure& dst, const AttrMap<CCIndex, CCIndexData>& srcIndexAttr,
           AttrMap<CCIndex, CCIndexData>& dstIndexAttr);
};

// "Mesh/CC Tools/Rename Cell Complex": moves the current complex, cells and indices kept, to a
// new name, replacing a complex of that name.
class RenameCC : public Process {
public:
  RenameCC(const Process& parent);
  ~RenameCC() override;
  bool run() override;
};

}
