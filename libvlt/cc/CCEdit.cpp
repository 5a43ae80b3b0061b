/*
 * Edits a complex through its common interface or, for bulk removal, through deleteCells of
 * whichever representation it holds.
 */
#include "cc/CCEdit.h"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "cc/OrientedSet.h"
#include "data/AttrMap.h"

namespace vlt {

bool deleteCells(CCStructure& cs, const std::set<CCIndex>& cells)
{
  if(ccf::CellStructure* c = cs.cellStructure())
    return c->deleteCells(cells);
  return cs.triMesh()->deleteCells(cells);
}

CCIndex addLine(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const Vector<3, double>& from,
                const Vector<3, double>& to)
{
  const CCIndex a = CCIndexFactory.getIndex(), b = CCIndexFactory.getIndex(), e = CCIndexFactory.getIndex();
  indexAttr[a].pos = from;
  indexAttr[b].pos = to;
  // The vertices go in first, because the flip table refuses an edge whose ends it does not hold.
  cs.addCell(a, ccf::OrientedSet());
  cs.addCell(b, ccf::OrientedSet());
  cs.addCell(e, ccf::OrientedSet{+a, -b});
  return e;
}

} // namespace vlt
