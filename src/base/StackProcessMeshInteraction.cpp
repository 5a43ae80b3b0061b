#include "StackProcessMeshInteraction.hpp"

#include "algo/CellSets.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <QString>

#include <unordered_map>
#include <vector>

namespace vlt {

void getTriangleListVolume(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, int label,
                           HostVector<Vector<3, float>>& vertices, HostVector<Vector<3, unsigned>>& triangles,
                           HostVector<Vector<3, float>>& normals)
{
  triangles.clear();
  normals.clear();
  std::unordered_map<CCIndex, unsigned> number;
  std::vector<CCIndex> order;
  auto numberOf = [&](CCIndex v) {
    const auto found = number.emplace(v, unsigned(order.size()));
    if(found.second)
      order.push_back(v);
    return found.first->second;
  };
  for(CCIndex volume : activeVolumes(cs, indexAttr)) {
    if(indexAttr[volume].label != label)
      continue;
    for(CCIndex face : cs.bounds(volume)) {
      const std::vector<CCIndex> corners = cs.faceVertices(face);
      if(corners.size() != 3)
        throw QString("Mesh has non-triangle face");
      const unsigned a = numberOf(corners[0]), b = numberOf(corners[1]), c = numberOf(corners[2]);
      const Vector<3, float> normal(indexAttr[face].nrml);
      if(cs.ro(volume, face) == ccf::POS) {
        triangles.push_back(Vector<3, unsigned>(b, a, c));
        normals.push_back(-normal);
      } else {
        triangles.push_back(Vector<3, unsigned>(a, b, c));
        normals.push_back(normal);
      }
    }
  }
  if(triangles.empty())
    return;
  vertices.resize(order.size());
  for(std::size_t n = 0; n < order.size(); ++n)
    vertices[n] = Vector<3, float>(indexAttr[order[n]].pos);
}

} // namespace vlt
