#include "algo/Neighbors.h"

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
    const std::size_t i = std::size_t(at - fv.begin()), n = fv.size();
    const CCIndex a = fv[(i + 1) % n], b = fv[(i + n - 1) % n];
    if(follow.emplace(a, b).second)
      followed.insert(b);
  }
  std::set<CCIndex> left = cs.neighbors(v);
  list.reserve(left.size());
  auto walk = [&](CCIndex c) {
    while(left.erase(c)) {
      list.push_back(c);
      const auto next = follow.find(c);
      if(next == follow.end())
        break;
      c = next->second;
    }
  };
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
    for(CCIndex g : cs.neighbors(f))
      if(cs.dimensionOf(g) == 2 && faces.insert(g).second)
        open.push_back(g);
  }
}

} // namespace vlt
