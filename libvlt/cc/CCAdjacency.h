#pragma once

// Neighbourhood queries that graph-like uses of a complex (a tissue's dual graph, say) build on.

#include "cc/CCIndex.h"
#include "cc/Flip.h"
#include "cc/OrientedObject.h"

#include <vector>

namespace vlt {

class CCStructureInterface;

// One flip per edge at vertex v: the joint BOTTOM, the facets the edge's two ends (tail first, as
// the complex stores them) and the interior the edge. Walking a graph, otherFacet(v) of each is a
// neighbour and the interior the edge leading to it.
std::vector<ccf::Flip> neighborVertexFlips(const CCStructureInterface& cs, CCIndex v);

// The wall shared by two cells of one dimension, oriented as it lies in the boundary of a; its
// index is UNDEF when they share none (or a is b). With several shared walls one of them.
ccf::OrientedObject<CCIndex> orientedMembrane(const CCStructureInterface& cs, CCIndex a, CCIndex b);

// The cells of the next dimension that hold c, by ascending index, without the outside cell that
// the cobounds of a border cell also name.
std::vector<CCIndex> realCobounds(const CCStructureInterface& cs, CCIndex c);

} // namespace vlt
