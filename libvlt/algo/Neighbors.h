#pragma once

// Neighbourhoods on a complex: the edge neighbours of a vertex in their order around it, the
// vertices within a radius, and the regions of faces joined through edges.

#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <cstdint>
#include <set>
#include <vector>

namespace vlt {

class CCStructure;
class CellNeighbors;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// The vertices within Euclidean distance `radius` of vertex v (positions of the index attribute),
// v itself included, that the surface joins to v: the search walks along edges and only through
// vertices inside the radius, so a fold of the surface that comes close through space is not
// taken. Ordered by cell index. A radius of 0 or less gives v alone.
std::set<CCIndex> neighbors(const CCStructure& cs, const CCIndexDataAttr& ia, CCIndex v, float radius);

// The same neighbourhoods over a binding of the vertices (dimension 0) and their positions in its
// order: the members as positions of the binding, in ascending index order. A walk keeps scratch
// of its own, so each thread uses one.
class RadiusWalk {
public:
  using Position = std::uint32_t; // as CellNeighbors::Position
  RadiusWalk(const CellNeighbors& vertices, const std::vector<Vector<3, double>>& positions);
  const std::vector<Position>& operator()(Position v, float radius);

private:
  bool insert(Position p);

  const CellNeighbors& _bound;
  const std::vector<Vector<3, double>>& _pos;
  std::vector<Position> _table; // open addressing, None for a free slot
  std::vector<Position> _found, _front;
};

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
