#pragma once

// Per-face values from the values of the faces' vertices.

#include "cc/CCIndex.h"

#include <vector>

namespace vlt {

class CCStructure;
class Mesh;
template <typename K, typename V> class AttrMap;

// Each listed face gets the mean of its vertices' values (a vertex without a value counts with
// the map's default). Cells that are not faces of cs are skipped; the result is then false.
bool faceAttrFromVertices(const CCStructure& cs, AttrMap<CCIndex, double>& attr, const std::vector<CCIndex>& faces);

// The same for every signal of the mesh that holds doubles.
bool faceAttrFromVertices(Mesh& mesh, const CCStructure& cs, const std::vector<CCIndex>& faces);

} // namespace vlt
