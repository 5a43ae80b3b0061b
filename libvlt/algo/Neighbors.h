#pragma once

// Neighbourhoods on a complex: the edge neighbours of a vertex in their order around it, the
// vertices within a radius, and the regions of faces joined through edges.

#include "cc/CCIndex.h"

#include <set>
#include <vector>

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

// The vertices joined to v by an edge, each once, in their order around v: where a face holds
// the neighbours a and b of v, a coming after v in the face's own order, b follows a in the list,
// so the triangles (v, N[j], N[j + 1]) are the faces of a fan. Fans are listed one after another:
// those with a border first, each from its first vertex; then closed fans and neighbours on no
// face, each from its lowest remaining vertex (a closed fan about an inner vertex starts at its
// lowest neighbour). A cell that is not a vertex of cs has no neighbours.
std::vector<CCIndex> vertexNeighbors(const CCStructure& cs, CCIndex v);

// Grows the set in place to the whole regions of its faces: every face reached from one of them
// through faces that share an edge (the complex's adjacency of faces). Cells of the set that are
// not faces of cs stay in it and reach nothing; faces that touch at a vertex only stay apart.
void getConnectedFaces(const CCStructure& cs, std::set<CCIndex>& faces);

} // namespace vlt
