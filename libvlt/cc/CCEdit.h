#pragma once

// Edits of whole sets of cells, for either kind of complex.

#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <set>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// Removes the listed cells, higher dimensions first, and remakes the border around the holes.
// Pseudo-cells in the set (INFTY) are ignored. In a triangle mesh the edges that lose their last
// face go with it. True when every listed cell is gone; a cell that a cell outside the set still
// holds stays, and the result is false.
bool deleteCells(CCStructure& cs, const std::set<CCIndex>& cells);

// Adds a line segment from `from` to `to`: two new vertices (positions in the index attribute,
// never merged with others) and the edge between them, which is returned.
CCIndex addLine(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const Vector<3, double>& from,
                const Vector<3, double>& to);

} // namespace vlt
