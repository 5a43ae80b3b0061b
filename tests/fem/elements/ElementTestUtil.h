#pragma once

// Small complexes with positions for the element tests: a triangle, a prism and a tetrahedron,
// built through the complex builders with their vertices' positions in an index attribute.

#include "FemElement.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vlt::test {

inline std::vector<CCIndex> freshIndices(std::size_t n)
{
  std::vector<CCIndex> v(n);
  for(CCIndex& c : v)
    c = CCIndexFactory.getIndex();
  return v;
}

struct ElementMesh
{
  CCStructure cs{3};
  fem::IndexAttr indexAttr;
  std::vector<CCIndex> vertices, faces, volumes;

  void place(const std::vector<Point3d>& pos)
  {
    for(std::size_t i = 0; i < pos.size(); ++i)
      indexAttr[vertices[i]].pos = pos[i];
  }
  Point3d pos(CCIndex v) const { return indexAttr[v].pos; }
};

// One triangle (0, 1, 2) in a 2-D complex.
inline ElementMesh triangleMesh(const std::vector<Point3d>& pos)
{
  ElementMesh m;
  m.cs = CCStructure(2);
  m.vertices = freshIndices(3);
  m.faces = freshIndices(1);
  EXPECT_TRUE(ccFromFaces(m.cs, m.vertices, m.faces, {{0, 1, 2}}));
  m.place(pos);
  return m;
}

// A prism: bottom 0, 1, 2 and the vertex i + 3 above vertex i. faceOrder permutes which face gets
// which (ascending) index, rotate shifts each face's first corner.
inline ElementMesh prismMesh(const std::vector<Point3d>& pos, const std::vector<unsigned>& faceOrder = {0, 1, 2, 3, 4},
                             unsigned rotate = 0)
{
  const std::vector<std::vector<unsigned>> all = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}};
  std::vector<std::vector<unsigned>> fv;
  for(unsigned f : faceOrder) {
    std::vector<unsigned> c = all[f];
    std::rotate(c.begin(), c.begin() + (rotate % c.size()), c.end());
    fv.push_back(c);
  }
  ElementMesh m;
  m.vertices = freshIndices(6);
  m.faces = freshIndices(5);
  m.volumes = freshIndices(1);
  EXPECT_TRUE(ccFromFacesAndVolumes(m.cs, m.vertices, m.faces, fv, m.volumes, {{1, 2, 3, 4, 5}}));
  m.place(pos);
  return m;
}

// A tetrahedron whose vertex i is the vertexOrder[i]-th of the fresh indices.
inline ElementMesh tetraMesh(const std::vector<Point3d>& pos, const std::vector<unsigned>& vertexOrder = {0, 1, 2, 3})
{
  ElementMesh m;
  const std::vector<CCIndex> fresh = freshIndices(4);
  for(unsigned k : vertexOrder)
    m.vertices.push_back(fresh[k]);
  m.faces = freshIndices(4);
  m.volumes = freshIndices(1);
  // Outward faces of the tetra 0, 1, 2, 3 when 3 lies above the counter-clockwise face 0, 1, 2.
  const bool up = ((pos[1] - pos[0]) ^ (pos[2] - pos[0])) * (pos[3] - pos[0]) > 0;
  std::vector<std::vector<unsigned>> fv = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
  if(!up)
    for(auto& f : fv)
      std::swap(f[1], f[2]);
  EXPECT_TRUE(ccFromFacesAndVolumes(m.cs, m.vertices, m.faces, fv, m.volumes, {{1, 2, 3, 4}}));
  m.place(pos);
  return m;
}

inline const std::vector<Point3d>& unitPrism()
{
  static const std::vector<Point3d> p = {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0),
                                         Point3d(0, 0, 1), Point3d(1, 0, 1), Point3d(0, 1, 1)};
  return p;
}

} // namespace vlt::test
