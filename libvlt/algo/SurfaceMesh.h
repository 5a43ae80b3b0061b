#pragma once

// The outer surface of a 3-D complex as a 2-D complex of the same cells.

namespace vlt {

class CCStructure;

// Replaces out by a 2-D complex of the faces of in that bound a single volume, each turned the
// way that volume holds it (outward for outward volumes), with their vertices and edges: the same
// cell indices, so positions and labels in the mesh's index attribute are shared. False, with out
// emptied, when in has no volumes or the faces do not make a complex.
bool createSurfaceMesh(const CCStructure& in, CCStructure& out);

}
