/*
 * Answers some queries of a complex using nothing but its other virtual queries, so that
 * representations can share them. Flip patterns with Q as a wildcard find shared facets, and walks
 * over bounds and cobounds find face cycles and edges.
 */
#include "cc/CCStructureInterface.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace vlt {

bool CCStructureInterface::adjacent(CCIndex a, CCIndex b) const
{
  return matchFirst(Flip(CCIndex::Q, a, b, CCIndex::Q)).isDefined();
}

CCStructureInterface::CellSet CCStructureInterface::coincidentCells(CCIndex a, CCIndex b, unsigned short d) const
{
  const CellSet sa = incidentCells(a, d), sb = incidentCells(b, d);
  CellSet result;
  std::set_intersection(sa.begin(), sa.end(), sb.begin(), sb.end(), std::inserter(result, result.end()));
  return result;
}

CCStructureInterface::OrientedObject CCStructureInterface::orientedFacet(CCIndex a, CCIndex b) const
{
  if(a == b)
    return OrientedObject(CCIndex::UNDEF, ccf::POS);
  const Flip f = matchFirst(Flip(CCIndex::Q, a, b, CCIndex::Q));
  // A joint that is not a real cell, such as BOTTOM between two vertices, is reported as UNDEF.
  if(!f.isDefined() || !f.joint.isCell())
    return OrientedObject(CCIndex::UNDEF, ccf::POS);
  return OrientedObject(f.joint, ro(f.joint, a));
}

std::vector<CCIndex> CCStructureInterface::faceVertices(CCIndex face) const
{
  std::vector<CCIndex> result;
  if(!hasCell(face) || dimensionOf(face) != 2)
    return result;
  // Each boundary edge, taken in the face's orientation, leads from one vertex to the next.
  std::unordered_map<CCIndex, CCIndex> next;
  CCIndex start = CCIndex::UNDEF;
  for(CCIndex e : bounds(face)) {
    std::pair<CCIndex, CCIndex> ab = edgeBounds(e);
    if(ro(e, face) == ccf::NEG)
      std::swap(ab.first, ab.second);
    next[ab.first] = ab.second;
    if(start == CCIndex::UNDEF || ab.first < start)
      start = ab.first;
  }
  if(start == CCIndex::UNDEF)
    return result;
  // With edges 5 to 7, 9 to 7 (taken backwards) and 9 to 5, the walk gives 5, 7, 9. The size test
  // ends a walk that never comes back to its start.
  CCIndex v = start;
  do {
    result.push_back(v);
    auto it = next.find(v);
    if(it == next.end())
      break;
    v = it->second;
  } while(v != start && result.size() <= next.size());
  return result;
}

CCIndex CCStructureInterface::edgeBetween(CCIndex a, CCIndex b) const
{
  if(a == b || !hasCell(a) || !hasCell(b) || a.isPseudocell() || b.isPseudocell())
    return CCIndex::UNDEF;
  if(dimensionOf(a) != 0 || dimensionOf(b) != 0)
    return CCIndex::UNDEF;
  for(CCIndex e : cobounds(a)) {
    if(e.isPseudocell())
      continue;
    // Either end may be b, so the edge's direction does not matter.
    const auto ab = edgeBounds(e);
    if(ab.first == b || ab.second == b)
      return e;
  }
  return CCIndex::UNDEF;
}

} // namespace vlt
