#include "algo/Neighbors.h"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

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

} // namespace vlt
