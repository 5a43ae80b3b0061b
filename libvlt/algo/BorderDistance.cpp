/*
 * Spreads distances inward from label borders with a priority queue. Seeds are pushed for each
 * listed face beside another label, then faces settle in order of distance and offer their wall to
 * neighbours. The three result maps are filled together.
 */
#include "algo/BorderDistance.h"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"

#include <functional>
#include <queue>
#include <unordered_set>
#include <utility>

namespace vlt {

void BorderDistance::init(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                          const std::vector<CCIndex>& faces, bool fromScratch)
{
  if(fromScratch) {
    distance.clear();
    nearestWall.clear();
    acrossLabel.clear();
  }
  using Point = Vector<3, double>;
  std::unordered_set<CCIndex> listed;
  for(CCIndex f : faces)
    if(cs.hasCell(f) && cs.dimensionOf(f) == 2 && listed.insert(f).second) {
      // Old entries must go first, because the growth below reads an entry in distance as a
      // settled face.
      distance.erase(f);
      nearestWall.erase(f);
      acrossLabel.erase(f);
    }
  auto midpoint = [&](CCIndex edge) {
    const auto ends = cs.edgeBounds(edge);
    return (indexAttr[ends.first].pos + indexAttr[ends.second].pos) * 0.5;
  };

  // A growth from all walls at once, nearest first: a face settles with the wall that reached it
  // first and passes that wall on to its unsettled neighbours of the same label.
  struct Entry {
    double dist;
    CCIndex face, wall;
    int across;
    // Ties go to the smaller face index, so the order of faces does not depend on the order of
    // pushing.
    bool operator>(const Entry& o) const { return dist > o.dist || (dist == o.dist && face > o.face); }
  };
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  for(CCIndex f : faces) {
    if(!listed.count(f))
      continue;
    const int label = indexAttr[f].label;
    const Point& centre = indexAttr[f].pos;
    // The neighbour across a wall need not be listed itself.
    for(CCIndex g : cs.neighbors(f)) {
      if(indexAttr[g].label == label)
        continue;
      const CCIndex wall = cs.meet(f, g);
      if(!wall.isCell())
        continue;
      queue.push(Entry{norm(centre - midpoint(wall)), f, wall, indexAttr[g].label});
    }
  }
  while(!queue.empty()) {
    const Entry e = queue.top();
    queue.pop();
    // A face can be queued several times; only its first, nearest entry counts.
    if(distance.count(e.face))
      continue;
    distance[e.face] = e.dist;
    nearestWall[e.face] = e.wall;
    acrossLabel[e.face] = e.across;
    const int label = indexAttr[e.face].label;
    const Point wallPoint = midpoint(e.wall);
    for(CCIndex h : cs.neighbors(e.face))
      if(listed.count(h) && !distance.count(h) && indexAttr[h].label == label)
        queue.push(Entry{norm(indexAttr[h].pos - wallPoint), h, e.wall, e.across});
  }
}

} // namespace vlt
