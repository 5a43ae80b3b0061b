/*
 * Stores a complex as a list of flips, each with a joint, two facets and an interior, beside a map
 * from real cells to their dimensions. Queries read the flips around a cell and derive incidence
 * and orientation from the places that cells take in them. Adding, splitting and merging plan the
 * new flips first and refuse before the tables change; then flips and map are updated and
 * updateBorder repairs the flips whose interior is TOP or INFTY. The border state is shared by the
 * edits and has to be asked for before the tables change.
 */
#include "cc/CellStructure.h"

#include "cc/FlipTowerG.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>

namespace vlt {
namespace ccf {

const QString CellStructure::csTypeName = QStringLiteral("CCF");

namespace {

using DimIndex = CCStructureInterface::DimIndex;

// The record handed out for a cell that is not stored: dimension = number of cell lists. Records
// live for the whole run, so references to them stay valid.
const DimIndex& notFoundRecord(std::size_t lists)
{
  static const std::array<DimIndex, 256> small = [] {
    std::array<DimIndex, 256> a{};
    for(std::size_t i = 0; i < a.size(); ++i)
      a[i] = DimIndex((unsigned short)i, 0);
    return a;
  }();
  if(lists < small.size())
    return small[lists];
  // Nodes of a std::map do not move when others are added, so the returned reference stays good
  // after the lock is released. A repeated count finds the record made for it the first time.
  static std::mutex m;
  static std::map<std::size_t, DimIndex> large;
  std::lock_guard<std::mutex> lock(m);
  return large.emplace(lists, DimIndex((unsigned short)lists, 0)).first->second;
}

const std::vector<CCIndex>& emptyVector()
{
  static const std::vector<CCIndex> EmptyVector;
  return EmptyVector;
}

inline RO sign(bool negative) { return negative ? NEG : POS; }

} // namespace

CellStructure::CellStructure(unsigned short maxDimension) : dimMap(maxDimension), maxDim(maxDimension) {}

// Calls f for the flips that mention c in whatever place, so the callbacks test which place it is.
// f must not edit the table, because the position list and the flip list are being walked by
// reference.
template <typename F>
void CellStructure::forFlipsOf(CCIndex c, F&& f) const
{
  const FlipTable::FlipArray* a = flips.flipArray(c);
  if(!a)
    return;
  const std::vector<Flip>& list = flips.flipList();
  for(FlipTable::Position p : a->positions)
    f(list[p]);
}

// ---------------------------------------------------------------------------------------------
// Queries of the data model

QString CellStructure::csType() const { return csTypeName; }

unsigned short CellStructure::maxDimension() const { return maxDim; }

unsigned int CellStructure::cellCount() const { return (unsigned int)dimMap.size(); }

unsigned int CellStructure::cellCount(unsigned short d) const
{
  if(d > maxDimension())
    return 0;
  return (unsigned int)dimMap.lists()[d].size();
}

const std::vector<CCIndex>& CellStructure::cellsOfDimension(unsigned short d) const
{
  if(d >= dimMap.numLists())
    return emptyVector();
  return dimMap.lists()[d];
}

const CellStructure::DimIndex& CellStructure::cellDimensionIndex(CCIndex c) const
{
  const DimIndex* di = dimMap.find(c);
  return di ? *di : notFoundRecord(dimMap.numLists());
}

// Real cells are looked up in the dimension map, since a lone vertex is a cell although no flip
// names it. A pseudo-cell exists only as long as some flip mentions it; for INFTY that means the
// complex has border flips.
bool CellStructure::hasCell(CCIndex c) const
{
  if(c > CCIndex::INFTY)
    return dimMap.contains(c);
  return flips.hasFlipsOf(c);
}

unsigned short CellStructure::dimensionOf(CCIndex c) const
{
  if(c == CCIndex::INFTY)
    return maxDimension();
  if(c < CCIndex::INFTY)
    throw std::domain_error("Called dimensionOf on pseudocell " + to_string(c));
  const DimIndex* di = dimMap.find(c);
  if(!di)
    throw std::domain_error("Called dimensionOf on nonexistent cell " + to_string(c));
  return di->first;
}

// Extends the dimensions by one at both ends so that BOTTOM and TOP fit into the chain: with
// maximum dimension 2 it runs from -1 to 3. INFTY counts as a top cell, and UNDEF and Q make
// dimensionOf throw.
int CellStructure::dimOrPseudo(CCIndex c) const
{
  if(c == CCIndex::BOTTOM)
    return -1;
  if(c == CCIndex::TOP)
    return int(maxDimension()) + 1;
  return dimensionOf(c);
}

Flip CellStructure::matchFirst(const Flip& pattern) const { return flips.matchFirst(pattern); }

std::vector<Flip> CellStructure::matchV(const Flip& pattern) const { return flips.matchV(pattern); }

bool CellStructure::onBorder(CCIndex c) const
{
  if(!hasCell(c))
    throw std::domain_error("Called onBorder for nonexistent cell " + to_string(c));
  if(!hasCell(CCIndex::INFTY))
    return false;
  if(c == CCIndex::TOP || c == CCIndex::BOTTOM || c == CCIndex::INFTY)
    return true;
  // INFTY has the maximum dimension, so lower cells can be incident to it, while a top cell can
  // only be its neighbour across a shared facet.
  if(dimensionOf(c) < maxDimension())
    return incident(c, CCIndex::INFTY);
  return adjacent(c, CCIndex::INFTY);
}

std::pair<CCIndex, CCIndex> CellStructure::edgeBounds(CCIndex e) const
{
  if(!hasCell(e))
    throw std::domain_error("In CellStructure::edgeBounds: cell " + to_string(e) + " is not in complex");
  if(dimensionOf(e) != 1)
    throw std::domain_error("In CellStructure::edgeBounds: cell " + to_string(e) + " is not an edge");
  const Flip f = matchFirst(Flip(CCIndex::BOTTOM, CCIndex::Q, CCIndex::Q, e));
  if(!f.isDefined())
    throw std::runtime_error("In CellStructure::edgeBounds: edge " + to_string(e) + " has no 0-flips");
  // The first facet of an edge's flip is its negative end and the second its positive end, so the
  // pair runs from tail to head.
  return std::make_pair(f.facet[0], f.facet[1]);
}

bool CellStructure::incident(CCIndex a, CCIndex b) const
{
  if(!hasCell(a))
    throw std::domain_error("Called incident on nonexistent cell " + to_string(a));
  if(!hasCell(b))
    throw std::domain_error("Called incident on nonexistent cell " + to_string(b));
  // BOTTOM and TOP are settled before dimensionOf is reached, because it throws for them.
  if(a == b || a == CCIndex::TOP)
    return true;
  if(a == CCIndex::BOTTOM || b == CCIndex::TOP || b == CCIndex::BOTTOM)
    return true;
  // Distinct cells of one dimension are not incident. This includes a top cell and INFTY, which is
  // why onBorder uses adjacent for top cells.
  if(dimensionOf(a) == dimensionOf(b))
    return false;
  FlipTowerG tower(*this, a, b);
  if(tower.failed())
    return false;
  if(tower.cells().size() <= 1)
    return true;
  tower.fillCellsBetween(tower.cells().begin()->first, tower.cells().rbegin()->first);
  tower.fillDeterminedFlips();
  if(tower.failed())
    return false;
  if(tower.cells().size() != 2)
    return true;
  const unsigned short lower = tower.cells().begin()->first;
  if(lower == 0)
    return true;
  return tower.fillFlip(lower);
}

OrientedSet CellStructure::boundary(OrientedObject oc) const
{
  OrientedSet result;
  for(CCIndex b : bounds(oc.cell)) {
    const RO r = ro(b, oc.cell);
    // This is the product of the two signs: equal ones give POS, so a negative cell in the
    // boundary of a negatively taken cell comes out positive.
    result.insert(OrientedObject(b, sign(r != oc.orientation)));
  }
  return result;
}

OrientedSet CellStructure::coboundary(OrientedObject oc) const
{
  OrientedSet result;
  for(CCIndex k : cobounds(oc.cell)) {
    const RO r = ro(oc.cell, k);
    result.insert(OrientedObject(k, sign(r != oc.orientation)));
  }
  return result;
}

void CellStructure::clear()
{
  flips.clear();
  dimMap.clear();
  border = BorderState::Unknown;
}

// ---------------------------------------------------------------------------------------------
// Incidence and orientation

RO CellStructure::roDown(CCIndex f, CCIndex i) const
{
  // The recursion goes down one dimension per step and ends here, at a vertex over BOTTOM, which
  // is positive by convention. A top cell under TOP is negative by convention, and updateBorder
  // orders its flips to match.
  if(f == CCIndex::BOTTOM)
    return POS;
  if(i == CCIndex::TOP)
    return NEG;
  // Any flip with f as facet and i as interior gives ro(j,f)*ro(f,i); recurse for ro(j,f).
  const Flip fl = matchFirst(Flip(CCIndex::Q, f, CCIndex::Q, i));
  if(!fl.isDefined())
    throw std::domain_error("ro: cell " + to_string(f) + " is not in the boundary of " + to_string(i));
  // The place in the flip encodes the product: facet 0 means NEG, facet 1 means POS. For an edge 9
  // with the flip (BOTTOM, 5, 6, 9), vertex 5 gives NEG * POS = NEG and vertex 6 gives POS.
  const RO product = fl.facet[0] == f ? NEG : POS;
  return product * roDown(fl.joint, f);
}

RO CellStructure::ro(CCIndex a, CCIndex b) const
{
  if(!hasCell(a))
    throw std::domain_error("Called ro on nonexistent cell " + to_string(a));
  if(!hasCell(b))
    throw std::domain_error("Called ro on nonexistent cell " + to_string(b));
  const int da = dimOrPseudo(a), db = dimOrPseudo(b);
  if(da + 1 == db)
    return roDown(a, b);
  if(db + 1 == da)
    return roDown(b, a);
  throw std::domain_error("ro: cells " + to_string(a) + " and " + to_string(b) +
                          " are not of consecutive dimensions");
}

CellStructure::CellSet CellStructure::bounds(CCIndex c) const
{
  CellSet result;
  if(!hasCell(c))
    throw std::domain_error("Called bounds on nonexistent cell " + to_string(c));
  forFlipsOf(c, [&](const Flip& f) {
    if(f.interior == c) {
      result.insert(f.facet[0]);
      result.insert(f.facet[1]);
    }
  });
  return result;
}

CellStructure::CellSet CellStructure::cobounds(CCIndex c) const
{
  CellSet result;
  if(!hasCell(c))
    throw std::domain_error("Called cobounds on nonexistent cell " + to_string(c));
  // TOP is left out but INFTY is not, so a border cell reports the outside as a coface. Callers
  // that want real cells must test isCell.
  forFlipsOf(c, [&](const Flip& f) {
    if((f.facet[0] == c || f.facet[1] == c) && f.interior != CCIndex::TOP)
      result.insert(f.interior);
  });
  return result;
}

CellStructure::CellSet CellStructure::neighbors(CCIndex c) const
{
  CellSet result;
  if(!hasCell(c))
    throw std::domain_error("Called neighbors on nonexistent cell " + to_string(c));
  // The other facet of a flip has the same dimension as c. Two vertices are neighbours through an
  // edge, two edges through a face they share at a common vertex, and two top cells through the
  // facet between them.
  forFlipsOf(c, [&](const Flip& f) {
    if(f.facet[0] == c && f.facet[1].isCell())
      result.insert(f.facet[1]);
    else if(f.facet[1] == c && f.facet[0].isCell())
      result.insert(f.facet[0]);
  });
  return result;
}

CellStructure::CellSet CellStructure::incidentCells(CCIndex c, unsigned short d) const
{
  const int dc = dimOrPseudo(c);
  CellSet result;
  if(int(d) == dc) {
    if(c.isCell())
      result.insert(c);
    return result;
  }
  if(d > maxDimension())
    return result;
  // A flip spans two dimensions between joint and interior, so cells two levels away can be read
  // off directly, for instance the vertices of a face. The case two levels up below works the same
  // way.
  if(int(d) == dc - 2) {
    forFlipsOf(c, [&](const Flip& f) {
      if(f.interior == c && f.joint.isCell())
        result.insert(f.joint);
    });
    return result;
  }
  if(int(d) == dc + 2) {
    forFlipsOf(c, [&](const Flip& f) {
      if(f.joint == c && f.interior.isCell())
        result.insert(f.interior);
    });
    return result;
  }
  // Walk level by level.
  CellSet level;
  // Other distances go through bounds or cobounds one dimension at a time. Pseudo-cells are
  // dropped at each level, so the walk does not pass through the outside. An empty level stays
  // empty, and the loop still ends because dl moves each time.
  level.insert(c);
  int dl = dc;
  while(dl != int(d)) {
    CellSet next;
    for(CCIndex x : level)
      for(CCIndex y : (int(d) < dl ? bounds(x) : cobounds(x)))
        if(y.isCell())
          next.insert(y);
    level.swap(next);
    dl += int(d) < dl ? -1 : 1;
  }
  return level;
}

CCIndex CellStructure::meet(CCIndex a, CCIndex b) const
{
  if(a == b)
    return a;
  const int da = dimOrPseudo(a), db = dimOrPseudo(b);
  const int top = std::min(da, db);
  // Starts at the lower of the two dimensions, so if one cell lies on the other it is itself the
  // answer. Among several common cells of the same dimension the one with the lowest index is
  // taken.
  for(int d = top; d >= 0; --d) {
    const CellSet common = coincidentCells(a, b, (unsigned short)d);
    if(!common.empty())
      return *common.begin();
  }
  return CCIndex::BOTTOM;
}

CCIndex CellStructure::join(CCIndex a, CCIndex b) const
{
  if(a == b)
    return a;
  const int da = dimOrPseudo(a), db = dimOrPseudo(b);
  // Two vertices joined by an edge are answered by one flip lookup. Without an edge the search
  // below goes on upwards: opposite corners of a square face have that face as their join.
  if(da == 0 && db == 0) {
    const Flip f = matchFirst(Flip(CCIndex::BOTTOM, a, b, CCIndex::Q));
    if(f.isDefined())
      return f.interior;
  }
  for(int d = std::max(da, db); d <= int(maxDimension()); ++d) {
    const CellSet common = coincidentCells(a, b, (unsigned short)d);
    if(!common.empty())
      return *common.begin();
  }
  return CCIndex::TOP;
}

CellStructure::OrientedObject CellStructure::orientedEdge(CCIndex a, CCIndex b) const
{
  const Flip f = matchFirst(Flip(CCIndex::BOTTOM, a, b, CCIndex::Q));
  if(!f.isDefined() || !f.interior.isCell())
    return OrientedObject(CCIndex::UNDEF, POS);
  // The sign tells whether the edge runs from a to b: POS when a is its tail, NEG when it is its
  // head.
  return OrientedObject(f.interior, f.facet[0] == a ? POS : NEG);
}

// ---------------------------------------------------------------------------------------------
// Edits

std::vector<CCIndex> CellStructure::topCofaces(CCIndex b) const
{
  // Collects the real cells that have b as a facet. One coface shows up in several flips, for
  // instance once for each end of an edge b, so duplicates are skipped. For a cell one below the
  // maximum dimension, one coface means border and two mean interior.
  std::vector<CCIndex> result;
  forFlipsOf(b, [&](const Flip& f) {
    if((f.facet[0] == b || f.facet[1] == b) && f.interior.isCell() &&
       std::find(result.begin(), result.end(), f.interior) == result.end())
      result.push_back(f.interior);
  });
  std::sort(result.begin(), result.end());
  return result;
}

CellStructure::CellSet CellStructure::boundsOf(CCIndex c, const Overrides& ov) const
{
  // A cell in ov is planned but not yet in the tables, so its boundary comes from the given set.
  // Any other cell is read from its flips. roIn makes the same choice for orientations.
  auto it = ov.find(c);
  if(it == ov.end())
    return bounds(c);
  CellSet result;
  for(const auto& o : *it->second)
    result.insert(o.cell);
  return result;
}

RO CellStructure::roIn(CCIndex j, CCIndex f, const Overrides& ov) const
{
  auto it = ov.find(f);
  if(it == ov.end())
    return roDown(j, f);
  auto o = it->second->find(j);
  if(o == it->second->end())
    throw std::domain_error("ro: cell " + to_string(j) + " is not in the boundary of " + to_string(f));
  return o->orientation;
}

// Works out the flips that have c as interior from its oriented boundary, appending them to out
// and leaving the tables alone. On failure why holds the reason and out may already contain some
// flips, so the caller must drop it.
bool CellStructure::planFlips(CCIndex c, int d, const OrientedSet& bd, const Overrides& ov, std::vector<Flip>& out,
                              std::string& why) const
{
  if(d == 0) {
    if(!bd.empty()) {
      why = "a vertex has no boundary";
      return false;
    }
    return true;
  }
  for(const auto& o : bd) {
    const bool known = ov.count(o.cell) > 0;
    if(!known && (!o.cell.isCell() || !hasCell(o.cell))) {
      why = "boundary cell " + to_string(o.cell) + " is not in the complex";
      return false;
    }
    if(!known && int(dimensionOf(o.cell)) != d - 1) {
      why = "boundary cell " + to_string(o.cell) + " is not of dimension " + std::to_string(d - 1);
      return false;
    }
  }
  if(d == 1) {
    if(bd.size() != 2 || bd.begin()->orientation == std::next(bd.begin())->orientation) {
      why = "an edge needs one negative and one positive vertex";
      return false;
    }
    // The order of the set says nothing about direction; the negative vertex is the tail and goes
    // into facet 0.
    const auto first = bd.begin(), second = std::next(first);
    const CCIndex tail = first->orientation == NEG ? first->cell : second->cell;
    const CCIndex head = first->orientation == NEG ? second->cell : first->cell;
    out.emplace_back(CCIndex::BOTTOM, tail, head, c);
    return true;
  }
  if(bd.size() < 2) {
    why = "the boundary is not closed";
    return false;
  }
  // Each joint must lie in exactly two boundary cells, with opposite products of orientations.
  std::map<CCIndex, std::vector<std::pair<CCIndex, RO>>> atJoint;
  for(const auto& o : bd)
    for(CCIndex j : boundsOf(o.cell, ov))
      atJoint[j].emplace_back(o.cell, roIn(j, o.cell, ov) * o.orientation);
  for(const auto& entry : atJoint) {
    const auto& list = entry.second;
    if(list.size() != 2) {
      why = "the boundary is not closed at " + to_string(entry.first);
      return false;
    }
    if(list[0].second == list[1].second) {
      why = "the boundary is not consistently oriented at " + to_string(entry.first);
      return false;
    }
    // The facet with the negative product goes first, as roDown expects. If edges a from 5 to 6
    // and b from 6 to 7 both lie positively in face c, vertex 6 is positive in a and negative in
    // b, and the flip is (6, b, a, c).
    const bool firstNeg = list[0].second == NEG;
    out.emplace_back(entry.first, firstNeg ? list[0].first : list[1].first, firstNeg ? list[1].first : list[0].first,
                     c);
  }
  return true;
}

void CellStructure::insertFlips(const std::vector<Flip>& fl)
{
  for(const Flip& f : fl)
    flips.append(f);
}

// Files a cell for border repair by its dimension, n-1 into b and n-2 into j, and ignores others.
// Cells missing from the dimension map are skipped, so new cells must be entered there before they
// are noted.
void CellStructure::noteForBorder(CCIndex c, BorderWork& w) const
{
  if(!c.isCell() || !dimMap.contains(c))
    return;
  const int d = dimensionOf(c);
  if(d == int(maxDim) - 1)
    w.b.insert(c);
  else if(d == int(maxDim) - 2)
    w.j.insert(c);
}

void CellStructure::removeFlipsOf(CCIndex c, BorderWork& w)
{
  const FlipTable::FlipArray* a = flips.flipArray(c);
  if(!a)
    return;
  // The positions are copied because erase changes the list they come from. They are erased from
  // the highest down so that the ones still to come keep pointing at the same flips.
  std::vector<FlipTable::Position> pos(a->positions.begin(), a->positions.end());
  std::sort(pos.begin(), pos.end(), std::greater<FlipTable::Position>());
  for(FlipTable::Position p : pos) {
    const Flip f = flips.flipList()[p];
    // The other cells of a TOP or INFTY flip lose a pairing along with c, so they are noted for
    // repair. Removing one of two faces at an edge notes that edge, which is about to become a
    // border edge.
    if(f.interior == CCIndex::TOP || f.interior == CCIndex::INFTY)
      for(CCIndex x : {f.joint, f.facet[0], f.facet[1]})
        if(x != c)
          noteForBorder(x, w);
    flips.erase(p);
  }
}

// Drops only the flips inside c. Flips in which c is a facet or joint stay, so it keeps its place
// under the cells above it until its own boundary is planned again.
void CellStructure::removeInteriorFlips(CCIndex c)
{
  const FlipTable::FlipArray* a = flips.flipArray(c);
  if(!a)
    return;
  std::vector<FlipTable::Position> pos;
  for(FlipTable::Position p : a->positions)
    if(flips.flipList()[p].interior == c)
      pos.push_back(p);
  std::sort(pos.begin(), pos.end(), std::greater<FlipTable::Position>());
  for(FlipTable::Position p : pos)
    flips.erase(p);
}

// Rebuilds the TOP flips of the cells in w.b and then, when a border is kept, the INFTY flips
// around the cells in w.j. The first pass also adds to w.j, so the order of the passes matters.
// Old flips are removed before new ones are made, so repeating the call adds no duplicates.
void CellStructure::updateBorder(BorderWork& w, bool borderMode)
{
  const int n = maxDim;
  // Top flips of the cells of dimension n-1.
  for(CCIndex b : w.b) {
    if(!dimMap.contains(b) || int(dimensionOf(b)) != n - 1)
      continue;
    std::vector<FlipTable::Position> pos;
    if(const FlipTable::FlipArray* a = flips.flipArray(b))
      for(FlipTable::Position p : a->positions) {
        const Flip& f = flips.flipList()[p];
        if((f.joint == b && f.interior == CCIndex::TOP) ||
           (f.interior == CCIndex::INFTY && (f.facet[0] == b || f.facet[1] == b))) {
          pos.push_back(p);
          if(f.interior == CCIndex::INFTY)
            noteForBorder(f.joint, w);
        }
      }
    std::sort(pos.begin(), pos.end(), std::greater<FlipTable::Position>());
    for(FlipTable::Position p : pos)
      flips.erase(p);
    const std::vector<CCIndex> t = topCofaces(b);
    if(t.size() == 2) {
      // A top cell counts as negative under TOP, so the one holding b positively must be facet 0.
      // If both hold b with the same sign, t[0] stays first.
      const bool firstPos = roDown(b, t[0]) == POS || roDown(b, t[1]) != POS;
      flips.append(Flip(b, firstPos ? t[0] : t[1], firstPos ? t[1] : t[0], CCIndex::TOP));
    } else if(t.size() == 1 && borderMode) {
      // INFTY takes the place of the missing second cell, on the side that the orientation of the
      // real one leaves free.
      if(roDown(b, t[0]) == POS)
        flips.append(Flip(b, t[0], CCIndex::INFTY, CCIndex::TOP));
      else
        flips.append(Flip(b, CCIndex::INFTY, t[0], CCIndex::TOP));
    }
    // Whether b counts as a border cell may have changed, so the pairing at its own boundary cells
    // has to be redone.
    if(borderMode && n >= 2)
      for(CCIndex j : bounds(b))
        w.j.insert(j);
  }
  if(!borderMode || n < 2)
    return;
  // Flips of INFTY around the cells of dimension n-2: pair the border cells at each.
  for(CCIndex j : w.j) {
    if(!dimMap.contains(j) || int(dimensionOf(j)) != n - 2)
      continue;
    std::vector<FlipTable::Position> pos;
    std::vector<CCIndex> up;
    if(const FlipTable::FlipArray* a = flips.flipArray(j))
      for(FlipTable::Position p : a->positions) {
        const Flip& f = flips.flipList()[p];
        if(f.joint == j && f.interior == CCIndex::INFTY)
          pos.push_back(p);
        else if((f.facet[0] == j || f.facet[1] == j) && f.interior.isCell() &&
                std::find(up.begin(), up.end(), f.interior) == up.end())
          up.push_back(f.interior);
      }
    std::sort(pos.begin(), pos.end(), std::greater<FlipTable::Position>());
    for(FlipTable::Position p : pos)
      flips.erase(p);
    std::sort(up.begin(), up.end());
    // Border cells at j are divided by the product of their orientation over j and under INFTY,
    // the same product that the facet order of a flip encodes. Each flip then takes one from
    // either side, the negative one first.
    std::vector<CCIndex> neg, posi;
    for(CCIndex b : up) {
      const std::vector<CCIndex> t = topCofaces(b);
      if(t.size() != 1)
        continue;
      // ro(b, INFTY) is the opposite of ro(b, t).
      const RO s = roDown(j, b) * -roDown(b, t[0]);
      (s == NEG ? neg : posi).push_back(b);
    }
    std::size_t i = 0;
    for(; i < neg.size() && i < posi.size(); ++i)
      flips.append(Flip(j, neg[i], posi[i], CCIndex::INFTY));
    // Inconsistent orientations: pair what is left among itself.
    std::vector<CCIndex> rest(neg.begin() + i, neg.end());
    rest.insert(rest.end(), posi.begin() + i, posi.end());
    // With three negative and one positive cell, one proper pair is made above and the two left
    // over are joined here. An odd last cell gets no flip.
    for(std::size_t k = 0; k + 1 < rest.size(); k += 2)
      flips.append(Flip(j, rest[k], rest[k + 1], CCIndex::INFTY));
  }
}

// Lists the real cells above the given ones, without the given ones themselves, in rising
// dimension and without duplicates. splitCell and mergeCells depend on that order when they plan
// these cells again.
std::vector<CCIndex> CellStructure::upStar(const std::vector<CCIndex>& cells, int d) const
{
  std::vector<CCIndex> result;
  CellSet level(cells.begin(), cells.end());
  for(int k = d + 1; k <= int(maxDim) && !level.empty(); ++k) {
    CellSet next;
    for(CCIndex c : level)
      for(CCIndex u : cobounds(c))
        if(u.isCell())
          next.insert(u);
    result.insert(result.end(), next.begin(), next.end());
    level.swap(next);
  }
  return result;
}

// Tells whether an edit has to maintain INFTY flips. A complex without them is scanned once: a
// single facet with just one top cell means that they are not kept, while a closed or empty
// complex counts as keeping them. Ask before the edit, because removing a face from a closed
// surface would make the scan say no.
bool CellStructure::keepsBorder()
{
  if(hasBorder())
    return true;
  if(border == BorderState::Unknown) {
    bool closed = true;
    if(maxDim > 0)
      for(CCIndex b : cellsOfDimension((unsigned short)(maxDim - 1)))
        if(topCofaces(b).size() == 1) {
          closed = false;
          break;
        }
    border = closed ? BorderState::Kept : BorderState::Missing;
  }
  return border == BorderState::Kept;
}

// The dimension is one above that of the first boundary cell, and an empty boundary makes a
// vertex. All checks and the planning come before the first write, so a refused cell leaves the
// flips and the map as they were.
bool CellStructure::addCell(CCIndex c, OrientedSet bd, RO orientation)
{
  auto refuse = [&](const std::string& why) {
    std::cerr << "CellStructure::addCell Cannot add cell " << to_string(c) << ": " << why << std::endl;
    return false;
  };
  if(!c.isCell())
    return refuse("not a cell index");
  if(hasCell(c))
    return refuse("already in the complex");
  bd = bd * orientation;
  int d = 0;
  if(!bd.empty()) {
    const CCIndex first = bd.begin()->cell;
    if(!first.isCell() || !hasCell(first))
      return refuse("boundary cell " + to_string(first) + " is not in the complex");
    d = dimensionOf(first) + 1;
  }
  if(d > int(maxDim))
    return refuse("dimension above the maximum dimension");
  // A facet can separate at most two top cells, since its TOP flip has just two facet places. A
  // third is refused here.
  if(d == int(maxDim) && d > 0)
    for(const auto& o : bd)
      if(o.cell.isCell() && hasCell(o.cell) && topCofaces(o.cell).size() >= 2)
        return refuse("boundary cell " + to_string(o.cell) + " already lies between two cells");
  std::vector<Flip> planned;
  std::string why;
  if(!planFlips(c, d, bd, Overrides(), planned, why))
    return refuse(why);
  // The first top cell starts a border even if an earlier scan found that none was kept. Both
  // conditions must be read before the cell is entered.
  const bool borderMode = keepsBorder() || (d == int(maxDim) && d > 0 && cellCount(maxDim) == 0);
  dimMap.insert(c, (unsigned short)d);
  insertFlips(planned);
  // Only a new top cell changes which facets are on the border. The planned flips are already in,
  // because updateBorder counts cofaces from them.
  if(d == int(maxDim) && d > 0) {
    BorderWork w;
    for(const auto& o : bd)
      w.b.insert(o.cell);
    updateBorder(w, borderMode);
  }
  return true;
}

bool CellStructure::deleteCell(CCIndex c)
{
  if(!c.isCell() || !dimMap.contains(c)) {
    std::cerr << "CellStructure::deleteCell Cell " << to_string(c) << " is not in the complex" << std::endl;
    return false;
  }
  // A cell still used by a real cell above it cannot go, since the upper cell's boundary would be
  // left open. The outside does not count as a user.
  for(CCIndex u : cobounds(c))
    if(u.isCell()) {
      std::cerr << "CellStructure::deleteCell Cell " << to_string(c) << " still bounds " << to_string(u) << std::endl;
      return false;
    }
  const bool borderMode = keepsBorder();
  BorderWork w;
  removeFlipsOf(c, w);
  dimMap.erase(c);
  updateBorder(w, borderMode);
  return true;
}

bool CellStructure::deleteCells(const std::set<CCIndex>& cells)
{
  std::vector<CCIndex> order;
  bool ok = true;
  for(CCIndex c : cells) {
    if(!c.isCell())
      continue;
    if(!dimMap.contains(c)) {
      std::cerr << "deleteCells Cell " << to_string(c) << " is not in the complex" << std::endl;
      ok = false;
      continue;
    }
    order.push_back(c);
  }
  // Higher dimensions go first: once a face has lost its flips, cobounds no longer reports it, so
  // its edges in the same set are free when their turn comes.
  std::stable_sort(order.begin(), order.end(),
                   [this](CCIndex a, CCIndex b) { return dimensionOf(a) > dimensionOf(b); });
  const bool borderMode = keepsBorder();
  BorderWork w;
  std::set<CCIndex> removed;
  for(CCIndex c : order) {
    bool held = false;
    for(CCIndex u : cobounds(c))
      if(u.isCell()) {
        std::cerr << "deleteCells Cell " << to_string(c) << " still bounds " << to_string(u) << std::endl;
        held = true;
        break;
      }
    // A held cell stays while the loop goes on with the rest, so a false result can come with part
    // of the set deleted.
    if(held) {
      ok = false;
      continue;
    }
    removeFlipsOf(c, w);
    removed.insert(c);
  }
  // Cells of the holes' rims that are themselves gone need no repair.
  for(CCIndex c : removed) {
    w.b.erase(c);
    w.j.erase(c);
  }
  // Until here the map still knew the removed cells, so one removal could note another removed
  // cell for repair. From here on updateBorder sees only what remains.
  dimMap.erase(removed);
  updateBorder(w, borderMode);
  return ok;
}

void CellStructure::reverseOrientation(CCIndex c)
{
  // A vertex lies positively on BOTTOM by definition: nothing to reverse.
  if(!c.isCell() || !dimMap.contains(c) || dimensionOf(c) == 0)
    return;
  const FlipTable::FlipArray* a = flips.flipArray(c);
  if(!a)
    return;
  // Flips with c as interior or joint contain its sign once and must be turned round. With c as a
  // facet, the signs below and above it both change and the product stays, so those flips are left
  // alone.
  const std::vector<FlipTable::Position> pos(a->positions.begin(), a->positions.end());
  for(FlipTable::Position p : pos) {
    const Flip f = flips.flipList()[p];
    if(f.interior == c || f.joint == c)
      flips.set(p, NEG * f);
  }
  // The orientation of the outside along a reversed top cell follows it.
  if(dimensionOf(c) == maxDim) {
    // A top cell's sign under TOP is fixed, so the change below it is not balanced there. The TOP
    // and INFTY flips along its boundary are therefore rebuilt.
    BorderWork w;
    for(CCIndex b : bounds(c))
      w.b.insert(b);
    updateBorder(w, keepsBorder());
  }
}

// Replaces the parent by two children with the membrane between them, positive in childP and
// negative in childN. Boundaries are sorted and the new flips planned before the tables change, so
// a refusal up to that point leaves them untouched.
bool CellStructure::splitCell(const SplitStruct& ss, OrientedSet mb)
{
  const CCIndex P = ss.parent, M = ss.membrane, CP = ss.childP, CN = ss.childN;
  auto refuse = [&](const std::string& why) {
    std::cerr << "CellStructure::splitCell Cannot split cell " << to_string(P) << ": " << why << std::endl;
    return false;
  };
  if(!P.isCell() || !dimMap.contains(P))
    return refuse("not in the complex");
  for(CCIndex x : {M, CP, CN})
    if(!x.isCell() || dimMap.contains(x) || x == P)
      return refuse("cell " + to_string(x) + " of the split record is not a new cell index");
  if(M == CP || M == CN || CP == CN)
    return refuse("the split record names a cell twice");
  const int d = dimensionOf(P);
  if(d == 0)
    return refuse("a vertex cannot be split");

  OrientedSet bP, bN;
  std::vector<Flip> planned;
  std::string why;
  Overrides ov;
  if(d == 1) {
    if(!mb.empty())
      return refuse("an edge split takes no membrane boundary");
    // The first child keeps the tail and the second the head. Splitting an edge from 5 to 6 at the
    // new vertex 20 gives childP from 5 to 20 and childN from 20 to 6.
    const auto ab = edgeBounds(P);
    bP = OrientedSet{OrientedObject(ab.first, NEG), OrientedObject(M, POS)};
    bN = OrientedSet{OrientedObject(M, NEG), OrientedObject(ab.second, POS)};
    ov[M] = &mb;
  } else {
    if(mb.empty())
      return refuse("the membrane needs a boundary");
    if(!planFlips(M, d - 1, mb, Overrides(), planned, why))
      return refuse("membrane: " + why);
    // The membrane is not in the tables yet, so planning the children has to find its boundary
    // through ov.
    ov[M] = &mb;
    // Sort the parent's boundary cells to the two sides of the membrane.
    const OrientedSet bd = boundary(OrientedObject(P, POS));
    std::map<CCIndex, RO> orient;
    for(const auto& o : bd)
      orient[o.cell] = o.orientation;
    std::map<CCIndex, int> side; // +1: childP, -1: childN
    std::set<CCIndex> rim;
    std::map<CCIndex, std::vector<CCIndex>> atJoint; // (d-2)-cell -> parent boundary cells holding it
    for(const auto& o : bd)
      for(CCIndex j : bounds(o.cell))
        atJoint[j].push_back(o.cell);
    std::vector<CCIndex> queue;
    for(const auto& t : mb) {
      rim.insert(t.cell);
      auto it = atJoint.find(t.cell);
      if(it == atJoint.end())
        return refuse("membrane boundary cell " + to_string(t.cell) + " is not on the parent's boundary");
      for(CCIndex F : it->second) {
        // Two cells meeting at t must have opposite products there. The membrane is positive in
        // childP, so F belongs to that side when its own product differs from t's orientation.
        // With a membrane from 5 to 7, a positive parent edge from 7 to 8 goes to childP and one
        // from 6 to 7 to childN.
        const RO q = roDown(t.cell, F) * orient[F];
        const int s = q != t.orientation ? 1 : -1;
        auto ins = side.emplace(F, s);
        if(!ins.second && ins.first->second != s)
          return refuse("the membrane does not separate the parent");
        if(ins.second)
          queue.push_back(F);
      }
    }
    // Spreads the sides over the rest of the parent's boundary, from cell to cell across shared
    // joints but not across the membrane's rim. Reaching a cell from both sides means that the rim
    // does not cut the boundary in two.
    while(!queue.empty()) {
      const CCIndex F = queue.back();
      queue.pop_back();
      const int s = side[F];
      for(CCIndex j : bounds(F)) {
        if(rim.count(j))
          continue;
        for(CCIndex G : atJoint[j]) {
          auto ins = side.emplace(G, s);
          if(!ins.second && ins.first->second != s)
            return refuse("the membrane does not separate the parent");
          if(ins.second)
            queue.push_back(G);
        }
      }
    }
    if(side.size() != bd.size())
      return refuse("the membrane does not reach every part of the parent's boundary");
    bP.insert(OrientedObject(M, POS));
    bN.insert(OrientedObject(M, NEG));
    for(const auto& o : bd)
      (side[o.cell] > 0 ? bP : bN).insert(o);
    if(bP.size() < 2 || bN.size() < 2)
      return refuse("the membrane leaves one side empty");
  }
  if(!planFlips(CP, d, bP, ov, planned, why))
    return refuse("first child: " + why);
  if(!planFlips(CN, d, bN, ov, planned, why))
    return refuse("second child: " + why);

  // The cells above the parent get the children in its place.
  const std::vector<CCIndex> star = upStar({P}, d);
  // These boundaries are read now because they come from flips that are removed below. A cell two
  // dimensions above the parent does not list it as a boundary cell but has it as a joint, so it
  // is planned again too.
  std::vector<std::pair<CCIndex, OrientedSet>> replan;
  for(CCIndex V : star) {
    OrientedSet bv = boundary(OrientedObject(V, POS));
    auto it = bv.find(P);
    if(it != bv.end()) {
      const RO s = it->orientation;
      bv.erase(P);
      bv.insert(OrientedObject(CP, s));
      bv.insert(OrientedObject(CN, s));
    }
    replan.emplace_back(V, bv);
  }

  const bool borderMode = keepsBorder();
  BorderWork w;
  removeFlipsOf(P, w);
  for(const auto& r : replan)
    removeInteriorFlips(r.first);
  dimMap.replace(P, CP);
  dimMap.insert(CN, (unsigned short)d);
  dimMap.insert(M, (unsigned short)(d - 1));
  insertFlips(planned);
  // Runs in rising dimension: planning a cell reads the flips of its boundary cells, which must be
  // back in the table by then.
  for(const auto& r : replan) {
    std::vector<Flip> fl;
    if(planFlips(r.first, dimensionOf(r.first), r.second, Overrides(), fl, why))
      insertFlips(fl);
    else
      std::cerr << "CellStructure::splitCell Cell " << to_string(r.first) << " lost its flips: " << why << std::endl;
  }
  // This has to follow the map updates, since noteForBorder skips cells that the map does not
  // know.
  for(CCIndex x : {M, CP, CN})
    noteForBorder(x, w);
  for(CCIndex x : star)
    noteForBorder(x, w);
  if(d == int(maxDim))
    for(const auto& o : bP)
      noteForBorder(o.cell, w);
  updateBorder(w, borderMode);
  return true;
}

// Joins two cells across the one cell that separates them, the reverse of splitCell. An UNDEF
// parent is replaced in ss by a fresh index, which stays there even when the merge is refused.
bool CellStructure::mergeCells(SplitStruct& ss)
{
  if(ss.parent == CCIndex::UNDEF)
    ss.parent = CCIndexFactory.getIndex();
  const CCIndex P = ss.parent, M = ss.membrane, CP = ss.childP, CN = ss.childN;
  auto refuse = [&](const std::string& why) {
    std::cerr << "CellStructure::mergeCells Cannot merge " << to_string(CP) << " and " << to_string(CN) << ": " << why
              << std::endl;
    return false;
  };
  if(!P.isCell() || dimMap.contains(P))
    return refuse("the new cell " + to_string(P) + " is not a new cell index");
  for(CCIndex x : {M, CP, CN})
    if(!x.isCell() || !dimMap.contains(x))
      return refuse("cell " + to_string(x) + " is not in the complex");
  if(CP == CN)
    return refuse("the two cells are the same");
  const int d = dimensionOf(CP);
  if(int(dimensionOf(CN)) != d || int(dimensionOf(M)) != d - 1)
    return refuse("the dimensions do not fit");
  std::set<CCIndex> mUp;
  for(CCIndex u : cobounds(M))
    if(u.isCell())
      mUp.insert(u);
  // The outside is not in mUp, so a border facet with a single top cell fails this comparison as
  // well as one shared by other cells.
  if(mUp != std::set<CCIndex>{CP, CN})
    return refuse("the separating cell " + to_string(M) + " must lie between exactly these two cells");
  const OrientedSet bp = boundary(OrientedObject(CP, POS));
  const OrientedSet bn = boundary(OrientedObject(CN, POS));
  // The separating cell drops out only if the two cells hold it with opposite signs. If the signs
  // agree, the second boundary is taken reversed, and the merged cell follows the orientation of
  // childP.
  const RO sigma = bp.find(M)->orientation == bn.find(M)->orientation ? NEG : POS;
  OrientedSet merged = bp;
  for(const auto& o : bn * sigma)
    merged.insert(o);
  // Only the separating cell may vanish, once from each boundary: two triangles with one common
  // edge give 3 + 3 - 2 = 4 edges. Any further shared cell breaks the sum.
  if(merged.contains(M) || merged.size() + 2 != bp.size() + bn.size())
    return refuse("the two cells share more than the separating cell");
  std::vector<Flip> planned;
  std::string why;
  if(!planFlips(P, d, merged, Overrides(), planned, why))
    return refuse(why);

  const std::vector<CCIndex> star = upStar({CP, CN}, d);
  std::vector<std::pair<CCIndex, OrientedSet>> replan;
  for(CCIndex V : star) {
    OrientedSet bv = boundary(OrientedObject(V, POS));
    // A cell above must hold both parts or neither, and with signs that match sigma. Otherwise no
    // single orientation of the merged cell could replace them, as with a face that uses just one
    // of two edges being joined.
    auto ip = bv.find(CP), in = bv.find(CN);
    if((ip == bv.end()) != (in == bv.end()))
      return refuse("cell " + to_string(V) + " holds only one of the two cells");
    if(ip != bv.end()) {
      const RO s = ip->orientation;
      if(in->orientation != s * sigma)
        return refuse("cell " + to_string(V) + " holds the two cells with opposite orientations");
      bv.erase(CP);
      bv.erase(CN);
      bv.insert(OrientedObject(P, s));
    }
    replan.emplace_back(V, bv);
  }

  // Read before the flips of M are removed, as bounds would find nothing afterwards. These cells
  // lose M from the set around them, so their border pairing is checked again.
  const CellSet mBounds = bounds(M);
  const bool borderMode = keepsBorder();
  BorderWork w;
  for(CCIndex x : {CP, CN, M})
    removeFlipsOf(x, w);
  for(const auto& r : replan)
    removeInteriorFlips(r.first);
  dimMap.replace(CP, P);
  dimMap.erase(CN);
  dimMap.erase(M);
  // While flips were being removed, the three old cells were still in the map and could note one
  // another, so they are taken out of the work lists.
  for(CCIndex x : {CP, CN, M}) {
    w.b.erase(x);
    w.j.erase(x);
  }
  insertFlips(planned);
  for(const auto& r : replan) {
    std::vector<Flip> fl;
    if(planFlips(r.first, dimensionOf(r.first), r.second, Overrides(), fl, why))
      insertFlips(fl);
    else
      std::cerr << "CellStructure::mergeCells Cell " << to_string(r.first) << " lost its flips: " << why << std::endl;
  }
  noteForBorder(P, w);
  for(CCIndex x : star)
    noteForBorder(x, w);
  for(const auto& o : merged)
    noteForBorder(o.cell, w);
  for(CCIndex j : mBounds)
    noteForBorder(j, w);
  updateBorder(w, borderMode);
  return true;
}

// Builds the border flips of the whole complex by handing every cell of dimension n-1 to
// updateBorder. Setting the state to Kept makes later edits maintain them.
bool CellStructure::createBorderFlips()
{
  if(maxDim == 0)
    return true;
  BorderWork w;
  for(CCIndex b : cellsOfDimension((unsigned short)(maxDim - 1)))
    w.b.insert(b);
  updateBorder(w, true);
  border = BorderState::Kept;
  // Check that every border cell got its two flips of INFTY.
  bool ok = true;
  if(maxDim >= 2)
    for(CCIndex b : cellsOfDimension((unsigned short)(maxDim - 1))) {
      if(topCofaces(b).size() != 1)
        continue;
      std::size_t n = 0;
      forFlipsOf(b, [&](const Flip& f) {
        if(f.interior == CCIndex::INFTY && (f.facet[0] == b || f.facet[1] == b))
          ++n;
      });
      // A border cell needs one INFTY flip for each of its own boundary cells. A border edge has
      // two ends and so needs two; fewer means that it stayed without a partner at an end.
      if(n != bounds(b).size()) {
        std::cerr << "createBorderFlips Border cell " << to_string(b) << " could not be closed" << std::endl;
        ok = false;
      }
    }
  return ok;
}

// Copies all cells and flips of the other complex under their own indices. The maximum dimensions
// must agree and no cell may occur in both; this is checked completely before the first insertion,
// so a false result means that nothing was added.
bool CellStructure::appendDisjoint(const CellStructure& other)
{
  if(other.maxDim != maxDim)
    return false;
  for(const auto& list : other.dimMap.lists())
    for(CCIndex c : list)
      if(dimMap.contains(c))
        return false;
  for(std::size_t d = 0; d < other.dimMap.lists().size(); ++d) {
    const auto& list = other.dimMap.lists()[d];
    dimMap.reserve((unsigned short)d, dimMap.lists()[d].size() + list.size());
    for(CCIndex c : list)
      dimMap.insert(c, (unsigned short)d);
  }
  flips.reserve(flips.size() + other.flips.size());
  for(const Flip& f : other.flips.flipList())
    flips.append(f);
  // What was known about the border applied to this complex before the addition, so the next edit
  // has to find it out again.
  border = BorderState::Unknown;
  return true;
}

} // namespace ccf
} // namespace vlt
