#pragma once

// Radius neighbourhoods of vertices on a complex.

#include "cc/CCIndex.h"

#include <set>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// The vertices within Euclidean distance `radius` of vertex v (positions of the index attribute),
// v itself included, that the surface joins to v: the search walks along edges and only through
// vertices inside the radius, so a fold of the surface that comes close through space is not
// taken. Ordered by cell index. A radius of 0 or less gives v alone.
std::set<CCIndex> neighbors(const CCStructure& cs, const CCIndexDataAttr& ia, CCIndex v, float radius);

} // namespace vlt
