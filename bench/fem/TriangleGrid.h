#pragma once

// The unit square cut into n x n squares of two triangles each, built as a mesh's complex with
// its positions (the membrane and morphogen benchmarks' 10^6-triangle sheet); or a rectangle of
// nx x ny such squares of side 1 / nx.

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "geom/Geometry.h"

#include <vector>

namespace vlt::bench {

struct TriangleGrid {
  std::vector<CCIndex> vertices, faces;
};

inline TriangleGrid triangleGrid(Mesh& mesh, const QString& cc, unsigned nx, unsigned ny)
{
  TriangleGrid g;
  g.vertices.resize((nx + 1) * (ny + 1));
  g.faces.resize(2 * nx * ny);
  for(CCIndex& c : g.vertices)
    c = CCIndexFactory.getIndex();
  for(CCIndex& c : g.faces)
    c = CCIndexFactory.getIndex();
  std::vector<std::vector<unsigned>> triangles;
  auto at = [nx](unsigned i, unsigned j) { return j * (nx + 1) + i; };
  for(unsigned j = 0; j < ny; ++j)
    for(unsigned i = 0; i < nx; ++i) {
      triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  ccFromTriangles(mesh.ccStructure(cc), g.vertices, g.faces, triangles);
  auto& ia = mesh.indexAttr();
  for(unsigned j = 0; j <= ny; ++j)
    for(unsigned i = 0; i <= nx; ++i)
      ia[g.vertices[at(i, j)]].pos = Point3d(i, j, 0) / double(nx);
  return g;
}

inline TriangleGrid triangleGrid(Mesh& mesh, const QString& cc, unsigned n) { return triangleGrid(mesh, cc, n, n); }

}
