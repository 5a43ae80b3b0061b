#include "algo/Labels.h"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <set>

namespace vlt {

int getLabel(int label, const AttrMap<int, int>* map) { return map ? (*map)[label] : label; }

void neighborhood2D(Mesh& mesh, const CCStructure& cs, const CCIndexDataAttr& ia,
                    std::map<std::pair<int, int>, double>& pairs)
{
  pairs.clear();
  if(cs.maxDimension() != 2)
    return;
  const AttrMap<int, int>* map = mesh.labelMap(mesh.labeling(), false);
  for(CCIndex e : cs.cellsOfDimension(1)) {
    std::set<int> labels;
    for(CCIndex f : cs.cobounds(e)) {
      const int label = getLabel(ia[f].label, map);
      if(label > 0)
        labels.insert(label);
    }
    if(labels.size() < 2)
      continue;
    const std::pair<CCIndex, CCIndex> ends = cs.edgeBounds(e);
    const double length = norm(ia[ends.first].pos - ia[ends.second].pos);
    for(int a : labels)
      for(int b : labels)
        if(a != b)
          pairs[{a, b}] += length;
  }
}

} // namespace vlt
