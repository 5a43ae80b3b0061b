#pragma once

// Per-cell values carried between faces and vertices.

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

// Each listed vertex gets the mean of the values of the faces around it (a face without a value
// counts with the map's default); a vertex on no face keeps its value. Cells that are not vertices
// of cs are skipped; the result is then false.
bool faceAttrToVertices(const CCStructure& cs, AttrMap<CCIndex, double>& attr, const std::vector<CCIndex>& vertices);

// The same for every signal of the mesh that holds doubles.
bool faceAttrToVertices(Mesh& mesh, const CCStructure& cs, const std::vector<CCIndex>& vertices);

} // namespace vlt
