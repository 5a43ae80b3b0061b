#pragma once

// Building cell complexes from index lists (as readers and the mesh builder collect them).
//
// Every builder takes the cell indices made beforehand and adds exactly these cells (plus new
// edges where none are given) to the complex, with the flips between them and, where the cells
// are of top dimension, the border flips. The lists come from files, so every vertex, edge and
// face reference is range-checked: on bad input a builder writes a one-line reason to standard
// error, returns false and leaves the complex as it was. A complex that already holds cells gets
// the new cells added beside them (they must not share an index).

#include "cc/CCIndex.h"

#include <string>
#include <utility>
#include <vector>

namespace vlt {

class CCStructure;
namespace ccf {
class CellStructure;
}

// Faces given by their vertex numbers (positions in `vertices`) in the order of their boundary
// cycle; one new edge per vertex pair. The complex must be a flip-table complex of maximum
// dimension 2 or more (an empty one of either kind becomes a flip-table complex of dimension 2);
// faces are top cells only in dimension 2.
bool ccFromFaces(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& faces,
                 const std::vector<std::vector<unsigned>>& faceVertices);

// Faces as for ccFromFaces and volumes given by signed face references: +(f+1) face f as given,
// -(f+1) face f reversed. Volumes must be closed. The result has maximum dimension 3.
bool ccFromFacesAndVolumes(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& faces,
                           const std::vector<std::vector<unsigned>>& faceVertices,
                           const std::vector<CCIndex>& volumes, const std::vector<std::vector<int>>& volumeFaces);

// The same with explicit edges: each edge's two vertex numbers (first to second vertex) and, per
// face, the edge number of each side (side k joins corners k and k+1).
bool ccFromFacesAndVolumes(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& edges,
                           const std::vector<std::pair<unsigned, unsigned>>& edgeVertexPairs,
                           const std::vector<CCIndex>& faces, const std::vector<std::vector<unsigned>>& faceVertices,
                           const std::vector<std::vector<unsigned>>& faceEdges, const std::vector<CCIndex>& volumes,
                           const std::vector<std::vector<int>>& volumeFaces);

// Faces as for ccFromFaces with explicit edges as for the long form of ccFromFacesAndVolumes
// (conversions use it to keep the edges of a complex).
bool ccFromFacesAndEdges(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& edges,
                         const std::vector<std::pair<unsigned, unsigned>>& edgeVertexPairs,
                         const std::vector<CCIndex>& faces, const std::vector<std::vector<unsigned>>& faceVertices,
                         const std::vector<std::vector<unsigned>>& faceEdges);

// Triangles with given face indices. A triangle-mesh complex stays one; a flip-table complex gets
// the faces as ccFromFaces would.
bool ccFromTriangles(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& faces,
                     const std::vector<std::vector<unsigned>>& faceVertices);

// Triangles whose face indices are drawn from the global counter.
bool ccFromTriangles(CCStructure& cs, const std::vector<CCIndex>& vertices,
                     const std::vector<std::vector<unsigned>>& triangles);

// The reason the calling thread's last failed build wrote to standard error (without the
// builder's name), for callers that report it; empty before the first failure.
const std::string& ccBuildFailure();

// (Re)makes the border flips of a flip-table complex; true for a triangle mesh, whose border is
// always known.
bool createBorderFlips(ccf::CellStructure& cs);
bool createBorderFlips(CCStructure& cs);

} // namespace vlt
