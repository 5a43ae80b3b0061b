/*
 * Answers neighbourhood queries by asking the structure for flips, facets and cobounds, and keeps
 * no state of its own.
 */
#include "cc/CCAdjacency.h"

#include "cc/CCStructureInterface.h"

namespace vlt {

std::vector<ccf::Flip> neighborVertexFlips(const CCStructureInterface& cs, CCIndex v)
{
  return cs.matchV(ccf::Flip(CCIndex::BOTTOM, v, CCIndex::Q, CCIndex::Q));
}

ccf::OrientedObject<CCIndex> orientedMembrane(const CCStructureInterface& cs, CCIndex a, CCIndex b)
{
  // Reserved indices and cells absent from the complex give UNDEF without asking for a facet.
  if(!a.isCell() || !b.isCell() || !cs.hasCell(a) || !cs.hasCell(b))
    return ccf::OrientedObject<CCIndex>(CCIndex::UNDEF, ccf::POS);
  return cs.orientedFacet(a, b);
}

std::vector<CCIndex> realCobounds(const CCStructureInterface& cs, CCIndex c)
{
  std::vector<CCIndex> up;
  for(CCIndex u : cs.cobounds(c))
    if(u.isCell())
      up.push_back(u);
  return up;
}

} // namespace vlt
