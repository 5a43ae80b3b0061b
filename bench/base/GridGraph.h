#pragma once

// The graph of the grid benchmarks: side x side vertices row by row, with edges to the right, down
// and down-right, as a flip-table complex of vertices and edges.

#include "cc/CCStructure.h"

#include <vector>

namespace vlt::bench {

// Adds the grid's vertices (returned in row order) and edges to cs.
inline std::vector<CCIndex> gridGraph(CCStructure& cs, std::size_t side)
{
  ccf::CellStructure& cells = *cs.cellStructure();
  std::vector<CCIndex> v(side * side);
  for(CCIndex& c : v) {
    c = CCIndexFactory.getIndex();
    cells.dimensionMap().insert(c, 0);
  }
  auto edge = [&](std::size_t a, std::size_t b) {
    const CCIndex e = CCIndexFactory.getIndex();
    cells.dimensionMap().insert(e, 1);
    cells.flipTable().insert(ccf::Flip(CCIndex::BOTTOM, v[a], v[b], e));
  };
  for(std::size_t r = 0; r < side; ++r)
    for(std::size_t c = 0; c < side; ++c) {
      const std::size_t i = r * side + c;
      if(c + 1 < side)
        edge(i, i + 1);
      if(r + 1 < side)
        edge(i, i + side);
      if(c + 1 < side && r + 1 < side)
        edge(i, i + side + 1);
    }
  return v;
}

}
