#pragma once

// Small solver graphs for the tests, built cell by cell.

#include "cc/CCIndex.h"
#include "cc/CCStructure.h"

#include <utility>
#include <vector>

namespace vlt::test {

// A flip-table complex of vertices and edges only, as a solver's graph holds them: `vertexCount`
// new vertices and one edge from the first to the second vertex of each pair, in that order.
struct Graph {
  CCStructure cs{1};
  std::vector<CCIndex> vertices;
  std::vector<CCIndex> edges;

  Graph(std::size_t vertexCount, const std::vector<std::pair<unsigned, unsigned>>& edgeEnds)
  {
    ccf::CellStructure& cells = *cs.cellStructure();
    for(std::size_t i = 0; i < vertexCount; ++i) {
      vertices.push_back(CCIndexFactory.getIndex());
      cells.dimensionMap().insert(vertices.back(), 0);
    }
    for(const auto& ends : edgeEnds) {
      edges.push_back(CCIndexFactory.getIndex());
      cells.dimensionMap().insert(edges.back(), 1);
      cells.flipTable().insert(ccf::Flip(CCIndex::BOTTOM, vertices[ends.first], vertices[ends.second], edges.back()));
    }
  }
};

// The chain v0 - v1 - ... - v(n-1).
inline Graph chainGraph(unsigned n)
{
  std::vector<std::pair<unsigned, unsigned>> ends;
  for(unsigned i = 0; i + 1 < n; ++i)
    ends.emplace_back(i, i + 1);
  return Graph(n, ends);
}

}
