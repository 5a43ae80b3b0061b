#pragma once

// Per-cell loads and boundary conditions of a simulation: pressures and tractions on faces, the
// faces under the indenter, fixed displacement components of vertices. Plain values; a
// default-constructed record is the default of its map.

#include "geom/Geometry.h"

namespace vlt::fem {

// Pressure on a face, along its normal.
struct Pressure
{
  double value = 0;
  int label = 0;
};

// Edge pressure on a membrane face.
struct PressureEdge
{
  double value = 0;
  int label = 0;
};

// Traction on a face: an unnormalised direction and its magnitude.
struct Neumann
{
  Point3d direction;
  double amount = 0;
  int label = 0;
};

// Fixed displacement components of a vertex: a non-zero entry fixes that coordinate and is
// passed on unchanged as the solver's flag (the loading experiments use it as a group label).
struct Dirichlet
{
  Point3i fixed;
};

// A membrane face in the indenter's contact set when indenterFace is set.
struct Indentation
{
  int label = 0;
  bool indenterFace = false;
};

inline bool operator==(const Pressure& a, const Pressure& b) { return a.value == b.value && a.label == b.label; }
inline bool operator==(const PressureEdge& a, const PressureEdge& b)
{
  return a.value == b.value && a.label == b.label;
}
inline bool operator==(const Neumann& a, const Neumann& b)
{
  return a.direction == b.direction && a.amount == b.amount && a.label == b.label;
}
inline bool operator==(const Dirichlet& a, const Dirichlet& b) { return a.fixed == b.fixed; }
inline bool operator==(const Indentation& a, const Indentation& b)
{
  return a.label == b.label && a.indenterFace == b.indenterFace;
}

} // namespace vlt::fem
