/*
 * Builds a partial map from dimension to cell out of two given cells and completes it through the
 * incidence queries of the cell structure. Filling climbs from the lower cell to collect
 * candidates, then descends from the upper cell to choose one per dimension. The finished entries
 * give patterns for looking up flips, and two neighbouring entries give a relative orientation. A
 * failure recorded on the way stays set, and ro refuses to work after it.
 */
#include "cc/FlipTowerG.h"

#include "cc/CCStructureInterface.h"

#include <set>
#include <stdexcept>
#include <string>

namespace vlt {
namespace ccf {

FlipTowerG::FlipTowerG(const CCStructureInterface& structure, CCIndex a, CCIndex b) : cs(&structure)
{
  const unsigned short da = cs->dimensionOf(a), db = cs->dimensionOf(b);
  // Two different cells of one dimension cannot lie in one chain; equal cells pass and leave a
  // single entry.
  if(da == db && a != b) {
    failure = true;
    return;
  }
  chain[da] = a;
  chain[db] = b;
}

void FlipTowerG::fillCellsBetween(unsigned short first, unsigned short last)
{
  if(first > last)
    std::swap(first, last);
  auto lo = chain.find(first), hi = chain.find(last);
  if(lo == chain.end())
    throw std::invalid_argument("FlipTower: trying to fill below unset cell of dimension " + std::to_string(first));
  if(hi == chain.end())
    throw std::invalid_argument("FlipTower: trying to fill below unset cell of dimension " + std::to_string(last));
  // Neighbouring dimensions leave nothing to fill, and whether the two cells touch is not tested
  // here.
  if(last - first < 2)
    return;
  // The cells of each dimension in between that contain the lower cell.
  std::map<unsigned short, std::set<CCIndex>> above;
  std::set<CCIndex> level{lo->second};
  for(unsigned short d = first + 1; d < last; ++d) {
    std::set<CCIndex> next;
    for(CCIndex c : level)
      for(CCIndex u : cs->cobounds(c))
        if(u.isCell())
          next.insert(u);
    above[d] = next;
    level.swap(next);
  }
  // Go down from the upper cell, always to a cell that contains the lower one. The candidates are
  // few; the upper cell (INFTY, say) may have a long boundary, so it is asked per candidate.
  CCIndex upper = hi->second;
  for(unsigned short d = last - 1; d > first; --d) {
    CCIndex pick = CCIndex::UNDEF;
    for(CCIndex c : above[d])
      if(cs->matchFirst(Flip(CCIndex::Q, c, CCIndex::Q, upper)).isDefined()) {
        pick = c;
        break;
      }
    if(pick == CCIndex::UNDEF) {
      failure = true;
      return;
    }
    chain[d] = pick;
    upper = pick;
  }
}

Flip FlipTowerG::pattern(unsigned short dim) const
{
  // With maximum dimension 2 and chain {0: v, 1: e}, pattern(0) is (BOTTOM, v, Q, e) and
  // pattern(1) is (v, e, Q, Q).
  auto at = [this](int d, CCIndex none) {
    if(d < 0)
      return CCIndex::BOTTOM;
    if(d > int(cs->maxDimension()))
      return CCIndex::TOP;
    auto it = chain.find((unsigned short)d);
    return it == chain.end() ? none : it->second;
  };
  return Flip(at(int(dim) - 1, CCIndex::Q), at(dim, CCIndex::Q), CCIndex::Q, at(int(dim) + 1, CCIndex::Q));
}

void FlipTowerG::fillDeterminedFlips()
{
  // Earlier results are dropped here, whereas fillFlip appends to the list.
  flips.clear();
  for(const auto& entry : chain) {
    const Flip p = pattern(entry.first);
    if(p.joint == CCIndex::Q || p.interior == CCIndex::Q)
      continue;
    const Flip f = cs->matchFirst(p);
    if(!f.isDefined()) {
      failure = true;
      return;
    }
    flips.push_back(f);
  }
}

bool FlipTowerG::fillFlip(unsigned short dim)
{
  if(chain.find(dim) == chain.end())
    return false;
  const Flip f = cs->matchFirst(pattern(dim));
  if(!f.isDefined())
    return false;
  flips.push_back(f);
  return true;
}

RO FlipTowerG::ro(unsigned short dim)
{
  if(failure)
    throw std::runtime_error("Call to ro in invalid cell tower");
  const auto lo = chain.find(dim);
  if(lo == chain.end())
    throw std::invalid_argument("FlipTower: trying to fill below unset cell of dimension " + std::to_string(dim));
  if(dim >= cs->maxDimension())
    return cs->ro(lo->second, CCIndex::TOP);
  if(chain.find(dim + 1) == chain.end()) {
    // The next set entry above dim is the upper end of the gap, so a chain {0, 2} asked for 0
    // fills 1.
    const auto hi = chain.upper_bound(dim);
    if(hi == chain.end())
      throw std::invalid_argument("FlipTower: trying to fill below unset cell of dimension " +
                                  std::to_string(dim + 1));
    fillCellsBetween(dim, hi->first);
    if(failure)
      throw std::runtime_error("Call to ro in invalid cell tower");
  }
  return cs->ro(lo->second, chain.at(dim + 1));
}

} // namespace ccf
} // namespace vlt
