#pragma once

// A mesh on a stack in a shared data record, the complexes the render tests draw, and the GL
// recorder in place of the viewer's context.

#include "GLRecorder.h"
#include "MeshProcessSystemRender.hpp"
#include "StackMesh.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vlt::test {

using P3 = Vector<3, double>;
using Colorb = Color<unsigned char>;

struct RenderWorld : StackMesh {
  QWidget window;
  GLRecorder gl;

  CCDrawParms& dp(const QString& cc = "Mesh") { return mesh.drawParms(cc); }
  CCStructure& cs(const QString& cc = "Mesh") { return mesh.ccStructure(cc); }
};

// The cells of a built complex, in the order they were given.
struct Cells {
  std::vector<CCIndex> vertices, faces, volumes;
};

inline P3 centroid(const std::vector<P3>& pos, const std::vector<unsigned>& ids)
{
  P3 c;
  for(unsigned i : ids)
    c += pos[i];
  return ids.empty() ? c : c / double(ids.size());
}

inline P3 newellNormal(const std::vector<P3>& pos, const std::vector<unsigned>& ids)
{
  P3 n;
  for(std::size_t k = 0; k < ids.size(); ++k)
    n += pos[ids[k]] ^ pos[ids[(k + 1) % ids.size()]];
  return n.normalized();
}

// Index data: positions, normals (faces: their own; vertices: the mean of their faces'), centres.
inline void fillGeometry(Mesh& mesh, const Cells& c, const std::vector<P3>& pos,
                         const std::vector<std::vector<unsigned>>& faces,
                         const std::vector<std::vector<int>>& volumes = {})
{
  AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  std::vector<P3> vn(pos.size());
  for(std::size_t f = 0; f < faces.size(); ++f) {
    CCIndexData& d = ia[c.faces[f]];
    d.pos = centroid(pos, faces[f]);
    d.nrml = newellNormal(pos, faces[f]);
    for(unsigned v : faces[f])
      vn[v] += d.nrml;
  }
  for(std::size_t v = 0; v < pos.size(); ++v) {
    ia[c.vertices[v]].pos = pos[v];
    ia[c.vertices[v]].nrml = vn[v].normalized();
  }
  for(std::size_t k = 0; k < volumes.size(); ++k) {
    std::set<unsigned> ids;
    for(int ref : volumes[k])
      for(unsigned v : faces[std::size_t(std::abs(ref) - 1)])
        ids.insert(v);
    ia[c.volumes[k]].pos = centroid(pos, std::vector<unsigned>(ids.begin(), ids.end()));
  }
}

inline Cells makeIndices(std::size_t nv, std::size_t nf, std::size_t nvol = 0)
{
  Cells c;
  for(std::size_t i = 0; i < nv; ++i)
    c.vertices.push_back(CCIndexFactory.getIndex());
  for(std::size_t i = 0; i < nf; ++i)
    c.faces.push_back(CCIndexFactory.getIndex());
  for(std::size_t i = 0; i < nvol; ++i)
    c.volumes.push_back(CCIndexFactory.getIndex());
  return c;
}

// A flip-table surface.
inline Cells buildSurface(Mesh& mesh, const QString& cc, const std::vector<P3>& pos,
                          const std::vector<std::vector<unsigned>>& faces)
{
  Cells c = makeIndices(pos.size(), faces.size());
  CCStructure& cs = mesh.ccStructure(cc);
  cs = CCStructure(2);
  EXPECT_TRUE(ccFromFaces(cs, c.vertices, c.faces, faces));
  fillGeometry(mesh, c, pos, faces);
  mesh.setCCName(cc);
  return c;
}

// A flip-table complex with volumes (signed 1-based face references).
inline Cells buildVolumes(Mesh& mesh, const QString& cc, const std::vector<P3>& pos,
                          const std::vector<std::vector<unsigned>>& faces, const std::vector<std::vector<int>>& volumes)
{
  Cells c = makeIndices(pos.size(), faces.size(), volumes.size());
  CCStructure& cs = mesh.ccStructure(cc);
  cs = CCStructure(3);
  EXPECT_TRUE(ccFromFacesAndVolumes(cs, c.vertices, c.faces, faces, c.volumes, volumes));
  fillGeometry(mesh, c, pos, faces, volumes);
  mesh.setCCName(cc);
  return c;
}

// A triangle-mesh surface.
inline Cells buildTriMesh(Mesh& mesh, const QString& cc, const std::vector<P3>& pos,
                          const std::vector<std::vector<unsigned>>& tris)
{
  Cells c = makeIndices(pos.size(), tris.size());
  CCStructure& cs = mesh.ccStructure(cc);
  cs = CCStructure(TriMeshStructure());
  EXPECT_TRUE(ccFromTriangles(cs, c.vertices, c.faces, tris));
  fillGeometry(mesh, c, pos, tris);
  mesh.setCCName(cc);
  return c;
}

// Two unit cubes side by side along x, sharing the face x = 1 (face 5). Faces point out of
// the first cube; the second cube takes the shared face reversed.
struct TwoCubes {
  std::vector<P3> pos;
  std::vector<std::vector<unsigned>> faces;
  std::vector<std::vector<int>> volumes;
  TwoCubes()
  {
    for(int x = 0; x < 3; ++x)
      for(int y = 0; y < 2; ++y)
        for(int z = 0; z < 2; ++z)
          pos.push_back(P3(x, y, z));
    const auto v = [](int x, int y, int z) { return unsigned(4 * x + 2 * y + z); };
    // First cube: x 0..1.
    faces.push_back({v(0, 0, 0), v(0, 1, 0), v(1, 1, 0), v(1, 0, 0)});  // z = 0 (down)
    faces.push_back({v(0, 0, 1), v(1, 0, 1), v(1, 1, 1), v(0, 1, 1)});  // z = 1 (up)
    faces.push_back({v(0, 0, 0), v(1, 0, 0), v(1, 0, 1), v(0, 0, 1)});  // y = 0
    faces.push_back({v(0, 1, 0), v(0, 1, 1), v(1, 1, 1), v(1, 1, 0)});  // y = 1
    faces.push_back({v(0, 0, 0), v(0, 0, 1), v(0, 1, 1), v(0, 1, 0)});  // x = 0
    faces.push_back({v(1, 0, 0), v(1, 1, 0), v(1, 1, 1), v(1, 0, 1)});  // x = 1 (shared)
    // Second cube: x 1..2.
    faces.push_back({v(1, 0, 0), v(1, 1, 0), v(2, 1, 0), v(2, 0, 0)});  // z = 0
    faces.push_back({v(1, 0, 1), v(2, 0, 1), v(2, 1, 1), v(1, 1, 1)});  // z = 1
    faces.push_back({v(1, 0, 0), v(2, 0, 0), v(2, 0, 1), v(1, 0, 1)});  // y = 0
    faces.push_back({v(1, 1, 0), v(1, 1, 1), v(2, 1, 1), v(2, 1, 0)});  // y = 1
    faces.push_back({v(2, 0, 0), v(2, 1, 0), v(2, 1, 1), v(2, 0, 1)});  // x = 2
    volumes.push_back({1, 2, 3, 4, 5, 6});
    volumes.push_back({7, 8, 9, 10, 11, -6});
  }
};

// A strip of n unit quads along x (labels set by the caller).
struct QuadStrip {
  std::vector<P3> pos;
  std::vector<std::vector<unsigned>> faces;
  explicit QuadStrip(int n)
  {
    for(int x = 0; x <= n; ++x) {
      pos.push_back(P3(x, 0, 0));
      pos.push_back(P3(x, 1, 0));
    }
    for(int x = 0; x < n; ++x)
      faces.push_back({unsigned(2 * x), unsigned(2 * x + 2), unsigned(2 * x + 3), unsigned(2 * x + 1)});
  }
};

// An n x n grid of unit squares split into triangles.
struct TriGrid {
  std::vector<P3> pos;
  std::vector<std::vector<unsigned>> tris;
  explicit TriGrid(int n)
  {
    for(int y = 0; y <= n; ++y)
      for(int x = 0; x <= n; ++x)
        pos.push_back(P3(x, y, 0));
    const auto v = [n](int x, int y) { return unsigned(y * (n + 1) + x); };
    for(int y = 0; y < n; ++y)
      for(int x = 0; x < n; ++x) {
        tris.push_back({v(x, y), v(x + 1, y), v(x + 1, y + 1)});
        tris.push_back({v(x, y), v(x + 1, y + 1), v(x, y + 1)});
      }
  }
};

}
