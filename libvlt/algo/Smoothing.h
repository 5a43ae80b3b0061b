#pragma once

// Smoothing of vertex positions by their neighbours in the complex.

#include "cc/CCIndex.h"

#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// One smoothing step of the listed vertices: each moves to the mean of its own position and those
// of its neighbours (the vertices it shares an edge with), every point weighted once. With
// onlySelected only selected neighbours count; a vertex with no neighbour that counts keeps its
// place. All new positions are computed from the old ones before any is written, so the result
// does not depend on the order of the list or on the thread count. Positions live in indexAttr.
void smoothVertices(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                    const std::vector<CCIndex>& vertices, bool onlySelected);

}
