#include "data/ComplexRecord.h"

#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <tuple>

namespace vlt {

ComplexRecord::ComplexRecord(const QMap<QString, Mesh*>& meshes)
{
  for(Mesh* mesh : meshes)
    if(mesh)
      _before[mesh] = {mesh->ccNames(), mesh->ccName()};
}

void ComplexRecord::makeNewCurrent(const QMap<QString, Mesh*>& meshes) const
{
  for(Mesh* mesh : meshes) {
    if(!mesh)
      continue;
    const auto it = _before.find(mesh);
    const Complexes before = it == _before.end() ? Complexes() : it->second;
    const QString current = mesh->ccName();
    const bool hasCurrent = !current.isEmpty() && mesh->exists(current);
    if(current != before.current && hasCurrent)
      continue;
    // The best made complex by (top dimension, cell count).
    QString best;
    std::tuple<int, unsigned> bestRank(-1, 0u);
    for(const auto& entry : mesh->ccStructures()) {
      if(before.names.contains(entry.first) || !entry.second)
        continue;
      const CCStructure& cs = *entry.second;
      int top = -1;
      for(int d = cs.maxDimension(); d >= 0 && top < 0; --d)
        if(!cs.cellsOfDimension(d).empty())
          top = d;
      if(top < 0 || (top < 2 && hasCurrent))
        continue;
      const std::tuple<int, unsigned> rank(top, cs.cellCount());
      if(rank > bestRank) {
        bestRank = rank;
        best = entry.first;
      }
    }
    if(!best.isEmpty())
      mesh->setCCName(best);
  }
}

}
