#include "cc/CCEdit.h"

#include "cc/CCStructure.h"

namespace vlt {

bool deleteCells(CCStructure& cs, const std::set<CCIndex>& cells)
{
  if(ccf::CellStructure* c = cs.cellStructure())
    return c->deleteCells(cells);
  return cs.triMesh()->deleteCells(cells);
}

} // namespace vlt
