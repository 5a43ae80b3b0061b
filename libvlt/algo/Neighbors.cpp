/*
 * Searches outward from cells of a complex along their adjacency. The two radius searches grow
 * from a vertex with a stack and test each candidate's straight distance from the start, not the
 * length of the path; one works on cells with a std::set, the other on bound positions with a hash
 * table it reuses between calls. The ring search links the two neighbours of a vertex within each
 * face, then follows those links. The face search uses its own result set as the record of what it
 * has visited.
 */
#include "algo/Neighbors.h"

#include "algo/CellNeighbors.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <algorithm>
#include <map>
#include <vector>

namespace vlt {

std::set<CCIndex> neighbors(const CCStructure& cs, const CCIndexDataAttr& ia, CCIndex v, float radius)
{
  std::set<CCIndex> found{v};
  // Written as a negation so that a NaN radius also gives v alone.
  if(!(radius > 0.0f))
    return found;
  const Vector<3, double> centre = ia[v].pos;
  const double r2 = double(radius) * double(radius);
  std::vector<CCIndex> front{v};
  while(!front.empty()) {
    const CCIndex u = front.back();
    front.pop_back();
    for(CCIndex w : cs.neighbors(u))
      if(!found.count(w) && normsq(ia[w].pos - centre) <= r2) {
        found.insert(w);
        front.push_back(w);
      }
  }
  return found;
}

RadiusWalk::RadiusWalk(const CellNeighbors& vertices, const std::vector<Vector<3, double>>& positions)
  : _bound(vertices), _pos(positions), _table(64, CellNeighbors::None)
{
}

// Adds p to the result unless it is there already, probing linearly from a multiplicative hash.
// The mask works because the table starts at 64 slots and only doubles; the probe ends because at
// least half of the slots are free between calls. p must not be None, the mark of a free slot.
bool RadiusWalk::insert(Position p)
{
  const std::size_t mask = _table.size() - 1;
  for(std::size_t k = (std::size_t(p) * 0x9E3779B1u) & mask;; k = (k + 1) & mask) {
    if(_table[k] == p)
      return false;
    if(_table[k] == CellNeighbors::None) {
      _table[k] = p;
      break;
    }
  }
  _found.push_back(p);
  // The 33rd entry gives 66 > 64 and doubles the table to 128. The rebuild reads _found, so p must
  // be appended before it.
  if(2 * _found.size() > _table.size()) {
    _table.assign(2 * _table.size(), CellNeighbors::None);
    const std::size_t wider = _table.size() - 1;
    for(Position q : _found) {
      std::size_t k = (std::size_t(q) * 0x9E3779B1u) & wider;
      while(_table[k] != CellNeighbors::None)
        k = (k + 1) & wider;
      _table[k] = q;
    }
  }
  return true;
}

// The returned list belongs to the walk and is overwritten by its next call.
const std::vector<RadiusWalk::Position>& RadiusWalk::operator()(Position v, float radius)
{
  _found.clear();
  std::fill(_table.begin(), _table.end(), CellNeighbors::None);
  insert(v);
  if(!(radius > 0.0f))
    return _found;
  const Vector<3, double> centre = _pos[v];
  const double r2 = double(radius) * double(radius);
  _front.assign(1, v);
  while(!_front.empty()) {
    const Position u = _front.back();
    _front.pop_back();
    for(Position w : _bound.neighbors(u))
      if(normsq(_pos[w] - centre) <= r2 && insert(w))
        _front.push_back(w);
  }
  if(_bound.ascending())
    std::sort(_found.begin(), _found.end());
  else
    std::sort(_found.begin(), _found.end(), [&](Position a, Position b) { return _bound.cell(a) < _bound.cell(b); });
  return _found;
}

std::vector<CCIndex> vertexNeighbors(const CCStructure& cs, CCIndex v)
{
  std::vector<CCIndex> list;
  if(!cs.hasCell(v) || cs.dimensionOf(v) != 0)
    return list;
  // follow[a] = b for each face ..., b, v, a, ...: turning about v along the face's orientation,
  // b comes after a. A second face starting at the same a (a pinch, or a face turned against its
  // neighbours) is left out of the chain; its vertices are still listed.
  std::map<CCIndex, CCIndex> follow;
  std::set<CCIndex> followed;
  for(CCIndex f : cs.incidentCells(v, 2)) {
    const std::vector<CCIndex> fv = cs.faceVertices(f);
    const auto at = std::find(fv.begin(), fv.end(), v);
    if(fv.size() < 3 || at == fv.end())
      continue;
    // In a face (v, a, b), i is 0 and n is 3, so a is fv[1] and b is fv[2]. Adding n before
    // subtracting keeps the unsigned index from wrapping.
    const std::size_t i = std::size_t(at - fv.begin()), n = fv.size();
    const CCIndex a = fv[(i + 1) % n], b = fv[(i + n - 1) % n];
    if(follow.emplace(a, b).second)
      followed.insert(b);
  }
  std::set<CCIndex> left = cs.neighbors(v);
  list.reserve(left.size());
  // c is a copy, since the erase would destroy a set element passed by reference. A closed fan
  // ends when its first vertex is found already erased.
  auto walk = [&](CCIndex c) {
    while(left.erase(c)) {
      list.push_back(c);
      const auto next = follow.find(c);
      if(next == follow.end())
        break;
      c = next->second;
    }
  };
  // A link's start that no link leads to opens a fan with a border. These go first, or the loop
  // below could enter such a fan in its middle and split it.
  for(const auto& link : follow)
    if(!followed.count(link.first))
      walk(link.first);
  while(!left.empty())
    walk(*left.begin());
  return list;
}

void getConnectedFaces(const CCStructure& cs, std::set<CCIndex>& faces)
{
  std::vector<CCIndex> open;
  for(CCIndex f : faces)
    if(cs.hasCell(f) && cs.dimensionOf(f) == 2)
      open.push_back(f);
  while(!open.empty()) {
    const CCIndex f = open.back();
    open.pop_back();
    // A successful insert marks g as visited, so a face is opened only once.
    for(CCIndex g : cs.neighbors(f))
      if(cs.dimensionOf(g) == 2 && faces.insert(g).second)
        open.push_back(g);
  }
}

} // namespace vlt
