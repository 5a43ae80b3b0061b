#pragma once

// Shortest paths along the edges of a cell complex.

#include "cc/CCIndex.h"

#include <map>
#include <set>
#include <unordered_map>
#include <utility>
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

// Distances over a graph of labels: from the nearest source label to every label that a path of
// neighbour pairs reaches within maxDistance. A step between neighbours a and b costs 1 with
// unitWeights (the distance is a number of walls), otherwise 1 / the wall length of the pair, a
// length below minLength counting as minLength. Only the pairs' keys among `labels` (and the
// sources among them) take part; labels not reached get no entry.
std::unordered_map<int, double> dijkstra(const std::set<int>& labels, const std::map<std::pair<int, int>, double>& neighbours,
                                         const std::set<int>& sources, bool unitWeights, double maxDistance,
                                         double minLength);

} // namespace vlt
