#pragma once

// The unit square cut into n x n squares of two triangles each, built as a mesh's complex with
// its positions (the membrane and morphogen benchmarks' 10^6-triangle sheet).

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "geom/Geometry.h"

#include <vector>

namespace vlt::bench {

struct TriangleGrid {
  std::vector<CCIndex> vertices, faces;
};

inline TriangleGrid triangleGrid(Mesh& mesh, const QString& cc, unsigned n)
{
  TriangleGrid g;
  g.vertices.resize((n + 1) * (n + 1));
  g.faces.resize(2 * n * n);
  for(CCIndex& c : g.vertices)
    c = CCIndexFactory.getIndex();
  for(CCIndex& c : g.faces)
    c = CCIndexFactory.getIndex();
  std::vector<std::vector<unsigned>> triangles;
  auto at = [n](unsigned i, unsigned j) { return j * (n + 1) + i; };
  for(unsigned j = 0; j < n; ++j)
    for(unsigned i = 0; i < n; ++i) {
      triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  ccFromTriangles(mesh.ccStructure(cc), g.vertices, g.faces, triangles);
  auto& ia = mesh.indexAttr();
  for(unsigned j = 0; j <= n; ++j)
    for(unsigned i = 0; i <= n; ++i)
      ia[g.vertices[at(i, j)]].pos = Point3d(i, j, 0) / double(n);
  return g;
}

}
