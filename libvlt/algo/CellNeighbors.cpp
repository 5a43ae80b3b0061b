#include "algo/CellNeighbors.h"

#include "cc/CCStructure.h"

namespace vlt {

void CellNeighbors::init(const CCStructure& cs, const std::vector<CCIndex>& cells, bool clear)
{
  if(clear)
    _table.clear();
  for(CCIndex c : cells)
    if(cs.hasCell(c))
      _table[c] = cs.neighbors(c);
}

} // namespace vlt
