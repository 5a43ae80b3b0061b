#pragma once

// The distance of faces from the nearest border between labels, and the label across it.

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"

#include <vector>

namespace vlt {

class CCStructure;

class BorderDistance {
public:
  // A wall is an edge between a listed face and a face of another label (any label, 0 too). Each
  // listed face gets the Euclidean distance from its centre to the midpoint of the nearest wall of
  // its own label region, found by growing from the walls through edge-neighbouring listed faces
  // of the same label, and the label across that wall. A face whose region has no wall gets no
  // entry. With fromScratch every entry is dropped first; otherwise only the listed faces' entries
  // are recomputed and the others kept, which gives the from-scratch values when the listed faces
  // are whole label regions.
  void init(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, const std::vector<CCIndex>& faces,
            bool fromScratch);

  AttrMap<CCIndex, double> distance;     // default 0
  AttrMap<CCIndex, CCIndex> nearestWall; // the wall edge the distance is measured to
  AttrMap<CCIndex, int> acrossLabel;     // default 0
};

} // namespace vlt
