/*
 * Builds and walks a chain of incident cells, kept in a map from dimension to cell. The
 * constructors hand their cells to init(), which checks them, fills the gaps between them, then
 * walks down to dimension 0 and up to the maximum dimension n. The map then holds keys 0 to n,
 * which flip() and totalOrientation() rely on when they read neighbouring dimensions. The complex
 * is held by pointer and asked again on each flip, so it must outlive the tuple.
 */
#include "cc/CellTupleG.h"

#include "cc/CCStructureInterface.h"
#include "cc/FlipTowerG.h"

#include <stdexcept>
#include <string>

namespace vlt {
namespace ccf {

CellTupleG::CellTupleG(const CCStructureInterface& s, CCIndex c0) : cs(&s) { init({c0}); }
CellTupleG::CellTupleG(const CCStructureInterface& s, CCIndex c0, CCIndex c1) : cs(&s) { init({c0, c1}); }
CellTupleG::CellTupleG(const CCStructureInterface& s, CCIndex c0, CCIndex c1, CCIndex c2) : cs(&s)
{
  init({c0, c1, c2});
}
CellTupleG::CellTupleG(const CCStructureInterface& s, CCIndex c0, CCIndex c1, CCIndex c2, CCIndex c3) : cs(&s)
{
  init({c0, c1, c2, c3});
}

void CellTupleG::init(std::initializer_list<CCIndex> given)
{
  const unsigned short n = cs->maxDimension();
  for(CCIndex c : given) {
    if(!cs->hasCell(c) || c < CCIndex::INFTY)
      throw std::domain_error("CellTupleG: cell " + to_string(c) + " is not in the complex");
    const unsigned short d = cs->dimensionOf(c);
    // The map is keyed by dimension, so giving the same cell twice is refused as well.
    if(!tuple.emplace(d, c).second)
      throw std::domain_error("CellTupleG: two cells of dimension " + std::to_string(d));
  }
  // Fill between the given cells.
  for(auto it = tuple.begin(); std::next(it) != tuple.end(); ++it) {
    // Cells added below land between it and nx. Map iterators stay valid on insertion, so the loop
    // goes on through the new cells and checks their pairs too.
    const auto nx = std::next(it);
    FlipTowerG tower(*cs, it->second, nx->second);
    tower.fillCellsBetween(it->first, nx->first);
    if(tower.failed() || !cs->incident(it->second, nx->second))
      throw std::domain_error("CellTupleG: cells " + to_string(it->second) + " and " + to_string(nx->second) +
                              " are not incident");
    for(const auto& e : tower.cells())
      tuple.emplace(e.first, e.second);
  }
  // Below the lowest cell.
  for(unsigned short d = tuple.begin()->first; d > 0; --d) {
    const auto b = cs->bounds(tuple.at(d));
    if(b.empty())
      throw std::domain_error("CellTupleG: cell " + to_string(tuple.at(d)) + " has no boundary");
    tuple[d - 1] = *b.begin();
  }
  // Above the highest cell: a real coface when there is one.
  for(unsigned short d = tuple.rbegin()->first; d < n; ++d) {
    const auto up = cs->cobounds(tuple.at(d));
    if(up.empty())
      throw std::domain_error("CellTupleG: cell " + to_string(tuple.at(d)) + " has no coface");
    // The last coface is the fallback when none is a real cell; otherwise the first real one wins.
    CCIndex pick = *up.rbegin();
    for(CCIndex u : up)
      if(u.isCell()) {
        pick = u;
        break;
      }
    tuple[d + 1] = pick;
  }
}

CCIndex CellTupleG::operator[](unsigned short d) const
{
  auto it = tuple.find(d);
  return it == tuple.end() ? CCIndex::UNDEF : it->second;
}

CCIndex CellTupleG::other(unsigned short d) const
{
  const unsigned short n = cs->maxDimension();
  if(d > n)
    throw std::domain_error("CellTupleG: no dimension " + std::to_string(d));
  const CCIndex joint = d == 0 ? CCIndex::BOTTOM : (*this)[d - 1];
  const CCIndex interior = d == n ? CCIndex::TOP : (*this)[d + 1];
  // Q leaves the wanted facet open. With n = 2 and tuple (v, e, f), other(1) asks for <v , e | Q ,
  // f> and returns the facet paired with e.
  const Flip f = cs->matchFirst(Flip(joint, (*this)[d], CCIndex::Q, interior));
  if(!f.isDefined())
    throw std::domain_error("CellTupleG: no flip in dimension " + std::to_string(d) + " at " + to_string((*this)[d]));
  return f.otherFacet((*this)[d]);
}

CellTupleG& CellTupleG::flip(unsigned short d)
{
  tuple[d] = other(d);
  return *this;
}

int CellTupleG::totalOrientation() const
{
  // One factor per neighbouring pair, so n = 0 gives 1.
  RO r = POS;
  const unsigned short n = cs->maxDimension();
  for(unsigned short d = 0; d < n; ++d)
    r = r * cs->ro((*this)[d], (*this)[d + 1]);
  return r == POS ? 1 : -1;
}

} // namespace ccf
} // namespace vlt
