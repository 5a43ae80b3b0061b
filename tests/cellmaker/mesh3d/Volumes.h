#pragma once

// What the 3-D cell tests measure of a complex: volumes by label, their closure and orientation,
// and their enclosed volume.

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "geom/Vector.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vlt::test {

using IndexAttr = AttrMap<CCIndex, CCIndexData>;

// The corners of a face as the volume sees it: reversed where the face is negative in it.
inline std::vector<CCIndex> cornersIn(const CCStructure& cs, CCIndex volume, CCIndex face)
{
  std::vector<CCIndex> v = cs.faceVertices(face);
  if(cs.ro(volume, face) != ccf::POS)
    std::reverse(v.begin(), v.end());
  return v;
}

// Closed and consistently oriented: every side of its faces is walked once each way.
inline bool closedVolume(const CCStructure& cs, CCIndex volume)
{
  std::map<std::pair<CCIndex, CCIndex>, int> sides;
  for(CCIndex f : cs.bounds(volume)) {
    const std::vector<CCIndex> v = cornersIn(cs, volume, f);
    for(std::size_t i = 0; i < v.size(); ++i)
      ++sides[{v[i], v[(i + 1) % v.size()]}];
  }
  for(const auto& s : sides)
    if(s.second != 1 || sides.count({s.first.second, s.first.first}) == 0)
      return false;
  return !sides.empty();
}

// The enclosed volume by the divergence theorem (positive for outward faces).
inline double enclosedVolume(const CCStructure& cs, const IndexAttr& ia, CCIndex volume)
{
  double sum = 0;
  for(CCIndex f : cs.bounds(volume)) {
    const std::vector<CCIndex> v = cornersIn(cs, volume, f);
    const Vector<3, double> a = ia[v[0]].pos;
    for(std::size_t i = 1; i + 1 < v.size(); ++i)
      sum += a * (ia[v[i]].pos ^ ia[v[i + 1]].pos);
  }
  return sum / 6;
}

// The volumes of the complex by label.
inline std::map<int, CCIndex> volumesByLabel(const CCStructure& cs, const IndexAttr& ia)
{
  std::map<int, CCIndex> m;
  for(CCIndex v : cs.cellsOfDimension(3))
    m[ia[v].label] = v;
  return m;
}

// The positions of the vertices of a volume.
inline std::vector<Vector<3, double>> volumePositions(const CCStructure& cs, const IndexAttr& ia, CCIndex volume)
{
  std::set<CCIndex> vertices;
  for(CCIndex f : cs.bounds(volume))
    for(CCIndex v : cs.faceVertices(f))
      vertices.insert(v);
  std::vector<Vector<3, double>> p;
  for(CCIndex v : vertices)
    p.push_back(ia[v].pos);
  return p;
}

}
