#pragma once

// A table of the neighbours of listed cells, built once and read many times by the watersheds.

#include "cc/CCIndex.h"
#include "data/AttrMap.h"

#include <set>
#include <vector>

namespace vlt {

class CCStructure;

class CellNeighbors {
public:
  // Each listed cell gets the cells of its own dimension that share a facet with it (for a vertex
  // the vertices joined by an edge, for a face the faces across its edges). With clear the table
  // is emptied first; otherwise entries of unlisted cells stay.
  void init(const CCStructure& cs, const std::vector<CCIndex>& cells, bool clear);

  // The neighbours of c in ascending index order; empty for a cell without an entry.
  const std::set<CCIndex>& operator[](CCIndex c) const { return _table[c]; }
  const AttrMap<CCIndex, std::set<CCIndex>>& table() const { return _table; }

private:
  AttrMap<CCIndex, std::set<CCIndex>> _table;
};

} // namespace vlt
