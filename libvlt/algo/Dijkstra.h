#pragma once

// Shortest paths along the edges of a cell complex.

#include "cc/CCIndex.h"

#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// The length of the shortest path along edges from the sources to every vertex of the complex, an
// edge being as long as the distance between the positions of its ends (index attribute). Each
// source starts at its weight (weights empty: at 0; otherwise one weight per source, a vertex
// listed twice starting at the smaller one); sources that are not vertices of cs are passed over.
// Every vertex of cs gets an entry: its distance, or the largest finite double when no source
// reaches it. Throws std::invalid_argument when weights is neither empty nor of the sources' length.
AttrMap<CCIndex, double> dijkstra(const CCStructure& cs, const CCIndexDataAttr& ia, const std::vector<CCIndex>& sources,
                                  const std::vector<double>& weights);

} // namespace vlt
