#pragma once

// Conversions between the two representations of a cell complex. Vertex, edge and face indices
// (and edge directions and face cycles) are kept.

namespace vlt {

class CCStructure;
class TriMeshStructure;
namespace ccf {
class CellStructure;
}

// True when the complex is in flip-table form.
bool confirmCCF(const CCStructure& cs);

// The flip-table form of cs, converting it in place when it holds a triangle mesh.
ccf::CellStructure& ensureCCF(CCStructure& cs);

// The triangle-mesh form of cs, converting it in place when it holds a flip table. Throws
// std::domain_error when it cannot be converted (see ccToTriMesh).
TriMeshStructure& ensureTriMesh(CCStructure& cs);

// dst becomes the flip-table form of src. The two flags are accepted for callers that pass them
// and change nothing. dst may be src.
bool ccToCCF(const CCStructure& src, CCStructure& dst, bool byLabel = false, double epsilon = 0.0);

// dst becomes the triangle-mesh form of src; false (dst unchanged, reason on standard error) when
// src is not two-dimensional or has a face that is not a triangle. dst may be src.
bool ccToTriMesh(const CCStructure& src, CCStructure& dst);

} // namespace vlt
