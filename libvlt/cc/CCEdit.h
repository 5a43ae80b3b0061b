#pragma once

// Edits of whole sets of cells, for either kind of complex.

#include "cc/CCIndex.h"

#include <set>

namespace vlt {

class CCStructure;

// Removes the listed cells, higher dimensions first, and remakes the border around the holes.
// Pseudo-cells in the set (INFTY) are ignored. In a triangle mesh the edges that lose their last
// face go with it. True when every listed cell is gone; a cell that a cell outside the set still
// holds stays, and the result is false.
bool deleteCells(CCStructure& cs, const std::set<CCIndex>& cells);

} // namespace vlt
