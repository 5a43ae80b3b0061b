#pragma once

// Polygon cells from a triangulated surface: one face per connected region of triangles that
// carry the same label.

#include "cc/CCIndex.h"

#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// Fills `out` (replaced by a flip-table complex of dimension 2) with one polygonal face per
// connected region (triangles joined across edges) of `faces` of the same label, the label read
// through labelMap (none: the label itself). The polygon follows the region's outer boundary
// cycle in the orientation of its triangles. maxLength < 0 keeps only the junctions, the boundary
// vertices where the region across the boundary changes (the mesh border counts as one region);
// a polygon with fewer than three junctions also keeps, of each stretch between them, the
// interior vertex of lowest index, which both sides of a shared stretch pick alike. maxLength 0
// keeps every boundary vertex. The polygon's vertices are the surface's own vertex indices (their
// records are left as they are); each new face gets a record with its region's label, its centre
// and its area. A region whose boundary does not close into a cycle of three or more vertices
// gives no face. False when no face could be made.
bool polygonizeTriangles(const CCStructure& cs, CCStructure& out, CCIndexDataAttr& indexAttr,
                         const std::vector<CCIndex>& faces, double maxLength = -1.0,
                         const AttrMap<int, int>* labelMap = nullptr);

} // namespace vlt
