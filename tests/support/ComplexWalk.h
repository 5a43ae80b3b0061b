#pragma once

// The queries a drawing pass or an export makes of every cell of a complex. On a damaged table
// one of them throws, so a complex that a reader let through must pass the walk.

#include "cc/CCStructureInterface.h"

namespace vlt::test {

inline void walkEveryCell(const CCStructureInterface& cs)
{
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
    for(CCIndex c : cs.cellsOfDimension(d)) {
      if(d >= 1)
        for(const auto& o : cs.boundary(ccf::OrientedObject<CCIndex>(c, ccf::POS)))
          cs.ro(o.cell, c);
      if(d == 1)
        cs.edgeBounds(c);
      if(d == 2)
        cs.faceVertices(c);
      if(d + 1 == cs.maxDimension())
        cs.onBorder(c);
    }
}

}
