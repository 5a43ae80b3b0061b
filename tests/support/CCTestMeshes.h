#pragma once

// Small complexes for the cell-complex tests, as index lists, and a checker of the invariants
// every complex must keep.

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cctest {

using vlt::CCIndex;
using FaceList = std::vector<std::vector<unsigned>>;

struct Soup
{
  std::vector<CCIndex> vertices, faces, volumes;
  FaceList faceVertices;
  std::vector<std::vector<int>> volumeFaces;
  // Expected Euler characteristic (V - E + F - W) and number of border edges (2-D) or faces (3-D).
  int euler = 0;
  int borderCells = 0;
};

inline std::vector<CCIndex> newIndices(std::size_t n)
{
  std::vector<CCIndex> v(n);
  for(CCIndex& c : v)
    c = vlt::CCIndexFactory.getIndex();
  return v;
}

inline Soup surface(unsigned nv, FaceList fv, int euler, int border)
{
  Soup s;
  s.vertices = newIndices(nv);
  s.faces = newIndices(fv.size());
  s.faceVertices = std::move(fv);
  s.euler = euler;
  s.borderCells = border;
  return s;
}

inline Soup tetrahedron() { return surface(4, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}, 2, 0); }

inline Soup cube()
{
  return surface(8, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}, 2, 0);
}

// The icosahedron with every triangle cut in four.
inline Soup subdividedIcosahedron()
{
  FaceList ico = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                  {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                  {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  unsigned next = 12;
  std::map<std::pair<unsigned, unsigned>, unsigned> mid;
  auto midpoint = [&](unsigned a, unsigned b) {
    auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = mid.find(key);
    if(it != mid.end())
      return it->second;
    mid[key] = next;
    return next++;
  };
  FaceList fv;
  for(const auto& t : ico) {
    const unsigned a = midpoint(t[0], t[1]), b = midpoint(t[1], t[2]), c = midpoint(t[2], t[0]);
    fv.push_back({t[0], a, c});
    fv.push_back({t[1], b, a});
    fv.push_back({t[2], c, b});
    fv.push_back({a, b, c});
  }
  return surface(next, fv, 2, 0);
}

// An open sheet of nx by ny squares, each cut into two triangles.
inline Soup sheet(unsigned nx, unsigned ny)
{
  FaceList fv;
  auto at = [nx](unsigned i, unsigned j) { return j * (nx + 1) + i; };
  for(unsigned j = 0; j < ny; ++j)
    for(unsigned i = 0; i < nx; ++i) {
      fv.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      fv.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return surface((nx + 1) * (ny + 1), fv, 1, int(2 * (nx + ny)));
}

// Two unit cubes side by side, sharing the face x = 1.
inline Soup twoCubes()
{
  Soup s;
  s.vertices = newIndices(12);
  // Vertex (i, j, k) with i in 0..2, j, k in 0..1 has number i + 3 j + 6 k.
  auto v = [](unsigned i, unsigned j, unsigned k) { return i + 3 * j + 6 * k; };
  FaceList fv;
  std::vector<int> cubeA, cubeB;
  // Faces listed with outward normals of cube A (x from 0 to 1) or cube B (1 to 2).
  auto add = [&](std::vector<unsigned> f, std::vector<int>& owner) {
    fv.push_back(f);
    owner.push_back(int(fv.size()));
  };
  for(unsigned i = 0; i < 2; ++i) {
    std::vector<int>& c = i == 0 ? cubeA : cubeB;
    add({v(i, 0, 0), v(i, 1, 0), v(i + 1, 1, 0), v(i + 1, 0, 0)}, c); // bottom (z = 0)
    add({v(i, 0, 1), v(i + 1, 0, 1), v(i + 1, 1, 1), v(i, 1, 1)}, c); // top
    add({v(i, 0, 0), v(i + 1, 0, 0), v(i + 1, 0, 1), v(i, 0, 1)}, c); // front (y = 0)
    add({v(i, 1, 0), v(i, 1, 1), v(i + 1, 1, 1), v(i + 1, 1, 0)}, c); // back
  }
  add({v(0, 0, 0), v(0, 0, 1), v(0, 1, 1), v(0, 1, 0)}, cubeA); // x = 0
  add({v(2, 0, 0), v(2, 1, 0), v(2, 1, 1), v(2, 0, 1)}, cubeB); // x = 2
  add({v(1, 0, 0), v(1, 1, 0), v(1, 1, 1), v(1, 0, 1)}, cubeA); // shared wall, outward of A
  cubeB.push_back(-int(fv.size()));                              // and reversed for B
  s.faceVertices = fv;
  s.faces = newIndices(fv.size());
  s.volumes = newIndices(2);
  s.volumeFaces = {cubeA, cubeB};
  s.euler = 1; // 12 - 20 + 11 - 2
  s.borderCells = 10;
  return s;
}

inline bool build(vlt::CCStructure& cs, const Soup& s)
{
  if(s.volumes.empty())
    return vlt::ccFromFaces(cs, s.vertices, s.faces, s.faceVertices);
  return vlt::ccFromFacesAndVolumes(cs, s.vertices, s.faces, s.faceVertices, s.volumes, s.volumeFaces);
}

// True when b is a rotation of a.
inline bool sameCycle(const std::vector<CCIndex>& a, const std::vector<CCIndex>& b)
{
  if(a.size() != b.size())
    return false;
  if(a.empty())
    return true;
  auto it = std::find(b.begin(), b.end(), a[0]);
  if(it == b.end())
    return false;
  std::vector<CCIndex> r(it, b.end());
  r.insert(r.end(), b.begin(), it);
  return r == a;
}

inline int eulerCharacteristic(const vlt::CCStructureInterface& cs)
{
  int chi = 0;
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
    chi += (d % 2 ? -1 : 1) * int(cs.cellCount(d));
  return chi;
}

// The invariants every complex keeps; `name` tells the failing complex apart.
inline void checkInvariants(const vlt::CCStructureInterface& cs, const std::string& name)
{
  using namespace vlt;
  SCOPED_TRACE(name);
  const unsigned short n = cs.maxDimension();
  for(unsigned short d = 0; d <= n; ++d)
    for(CCIndex c : cs.cellsOfDimension(d)) {
      ASSERT_TRUE(cs.hasCell(c));
      ASSERT_EQ(cs.dimensionOf(c), d);
      ASSERT_EQ(cs.cellDimensionIndex(c).first, d);
      ASSERT_EQ(cs.cellsOfDimension(d)[cs.cellDimensionIndex(c).second], c);
      // bounds and cobounds mirror each other; ro does not depend on the argument order.
      for(CCIndex b : cs.bounds(c)) {
        ASSERT_EQ(cs.dimensionOf(b), d - 1) << to_string(c);
        ASSERT_TRUE(cs.cobounds(b).count(c)) << to_string(b) << " in " << to_string(c);
        ASSERT_EQ(cs.ro(b, c), cs.ro(c, b));
        ASSERT_TRUE(cs.incident(b, c));
      }
      for(CCIndex u : cs.cobounds(c)) {
        if(u.isCell()) {
          ASSERT_TRUE(cs.bounds(u).count(c));
        }
      }
      // The boundary of a boundary cancels.
      if(d >= 2) {
        std::map<CCIndex, int> chain;
        for(const auto& o : cs.boundary(ccf::OrientedObject<CCIndex>(c, ccf::POS)))
          for(const auto& p : cs.boundary(o))
            chain[p.cell] += p.orientation == ccf::POS ? 1 : -1;
        for(const auto& e : chain)
          ASSERT_EQ(e.second, 0) << "boundary of boundary of " << to_string(c) << " at " << to_string(e.first);
      }
    }
  // Edge convention: (BOTTOM, a | b, e), boundary {-a, +b}, oriented from a to b.
  for(CCIndex e : cs.cellsOfDimension(1)) {
    const auto ab = cs.edgeBounds(e);
    const ccf::OrientedSet expected{ccf::OrientedObject<CCIndex>(ab.first, ccf::NEG),
                                    ccf::OrientedObject<CCIndex>(ab.second, ccf::POS)};
    ASSERT_EQ(cs.boundary(ccf::OrientedObject<CCIndex>(e, ccf::POS)), expected);
    ASSERT_EQ(cs.orientedEdge(ab.first, ab.second), ccf::OrientedObject<CCIndex>(e, ccf::POS));
    ASSERT_EQ(cs.orientedEdge(ab.second, ab.first), ccf::OrientedObject<CCIndex>(e, ccf::NEG));
    ASSERT_EQ(cs.edgeBetween(ab.second, ab.first), e);
    ASSERT_EQ(cs.join(ab.first, ab.second), e);
    // Facets match in either order.
    ASSERT_EQ(cs.matchFirst(ccf::Flip(CCIndex::BOTTOM, ab.second, ab.first, CCIndex::Q)).interior, e);
  }
  // In the top dimension minus one: a cell between two top cells lies in them with opposite
  // orientations; the others are exactly the border.
  if(n >= 1)
    for(CCIndex b : cs.cellsOfDimension(n - 1)) {
      std::vector<CCIndex> tops;
      for(CCIndex u : cs.cobounds(b))
        if(u.isCell())
          tops.push_back(u);
      if(tops.size() == 2) {
        ASSERT_NE(cs.ro(b, tops[0]), cs.ro(b, tops[1])) << to_string(b);
        ASSERT_FALSE(cs.onBorder(b)) << to_string(b);
      } else if(tops.size() == 1) {
        ASSERT_TRUE(cs.onBorder(b)) << to_string(b);
        ASSERT_TRUE(cs.cobounds(b).count(CCIndex::INFTY)) << to_string(b);
        ASSERT_EQ(cs.ro(b, CCIndex::INFTY), -cs.ro(b, tops[0])) << to_string(b);
      }
    }
}

inline int borderCount(const vlt::CCStructureInterface& cs)
{
  int count = 0;
  const unsigned short n = cs.maxDimension();
  for(CCIndex b : cs.cellsOfDimension(n - 1))
    if(cs.onBorder(b))
      ++count;
  return count;
}

} // namespace cctest
