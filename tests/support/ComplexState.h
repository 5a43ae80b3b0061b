#pragma once

// What a complex of a mesh holds: its cells of every dimension in order, the bounds of each and
// the positions of its vertices. Tests take it before and after a refused or failed run to show
// that the run left the complex as it was.

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "geom/Vector.h"

#include <QString>

#include <ostream>
#include <set>
#include <vector>

namespace vlt::test {

struct ComplexState {
  std::vector<std::vector<CCIndex>> cells;
  std::vector<std::set<CCIndex>> bounds;
  std::vector<Vector<3, double>> positions;

  bool operator==(const ComplexState& o) const
  {
    return cells == o.cells && bounds == o.bounds && positions == o.positions;
  }
};

inline std::ostream& operator<<(std::ostream& os, const ComplexState& s)
{
  os << "cells";
  for(const auto& d : s.cells)
    os << " " << d.size();
  return os;
}

// The state of the named complex (that of an empty one when the mesh has none of that name).
inline ComplexState complexState(Mesh& mesh, const QString& name)
{
  ComplexState s;
  if(!mesh.exists(name))
    return s;
  const CCStructure& cs = mesh.ccStructure(name);
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d) {
    s.cells.push_back(cs.cellsOfDimension(d));
    for(CCIndex c : cs.cellsOfDimension(d))
      if(d > 0)
        s.bounds.push_back(cs.bounds(c));
      else
        s.positions.push_back(mesh.indexAttr()[c].pos);
  }
  return s;
}

}
