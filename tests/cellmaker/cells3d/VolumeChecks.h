#pragma once

// Checks of the volumes of a 3-D complex: every volume closed and consistently oriented (each
// directed edge of its oriented walls met once the other way), its enclosed volume, and the
// counts of its cells.

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "geom/Vector.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace vlt::test {

// The walls of a volume as position lists, each turned the way the volume holds it.
inline std::vector<std::vector<Vector<3, double>>> orientedWalls(const CCStructure& cs,
                                                                 const AttrMap<CCIndex, CCIndexData>& ia, CCIndex w)
{
  std::vector<std::vector<Vector<3, double>>> walls;
  for(CCIndex f : cs.bounds(w)) {
    std::vector<Vector<3, double>> p;
    for(CCIndex v : cs.faceVertices(f))
      p.push_back(ia[v].pos);
    if(cs.ro(w, f) != ccf::POS)
      std::reverse(p.begin(), p.end());
    walls.push_back(p);
  }
  return walls;
}

// The signed volume the oriented walls enclose (positive when they face outward).
inline double enclosedVolume(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia, CCIndex w)
{
  double sum = 0;
  for(const auto& p : orientedWalls(cs, ia, w))
    for(std::size_t i = 1; i + 1 < p.size(); ++i)
      sum += p[0] * (p[i] ^ p[i + 1]);
  return sum / 6.0;
}

// True when every directed edge of the volume's oriented walls is met exactly once reversed.
inline bool closedAndConsistent(const CCStructure& cs, CCIndex w)
{
  std::map<std::pair<CCIndex, CCIndex>, int> directed;
  for(CCIndex f : cs.bounds(w)) {
    std::vector<CCIndex> v = cs.faceVertices(f);
    if(cs.ro(w, f) != ccf::POS)
      std::reverse(v.begin(), v.end());
    for(std::size_t i = 0; i < v.size(); ++i)
      ++directed[{v[i], v[(i + 1) % v.size()]}];
  }
  for(const auto& [edge, count] : directed) {
    auto back = directed.find({edge.second, edge.first});
    if(count != 1 || back == directed.end() || back->second != 1)
      return false;
  }
  return !directed.empty();
}

// Every volume closed, consistent and facing outward; returns the volumes' sum.
inline double expectClosedOutwardVolumes(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia)
{
  double total = 0;
  for(CCIndex w : cs.cellsOfDimension(3)) {
    EXPECT_TRUE(closedAndConsistent(cs, w)) << "volume label " << ia[w].label;
    const double v = enclosedVolume(cs, ia, w);
    EXPECT_GT(v, 0.0) << "volume label " << ia[w].label;
    total += v;
  }
  return total;
}

struct CellCounts {
  std::size_t volumes, faces, vertices;
  bool operator==(const CellCounts& o) const
  {
    return volumes == o.volumes && faces == o.faces && vertices == o.vertices;
  }
};
inline std::ostream& operator<<(std::ostream& os, const CellCounts& c)
{
  return os << c.volumes << "/" << c.faces << "/" << c.vertices;
}
inline CellCounts countsOf(const CCStructure& cs)
{
  return {cs.cellsOfDimension(3).size(), cs.cellsOfDimension(2).size(), cs.cellsOfDimension(0).size()};
}

}
