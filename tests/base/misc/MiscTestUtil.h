#pragma once

// The fixture of the maintenance tests: a mesh whose current complex "T" is built from a test
// complex, each vertex placed where the complex's own layout puts it.

#include "CCTestMeshes.h"
#include "WithMesh.h"

#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <vector>

namespace misctest {

using P3 = vlt::Vector<3, double>;

class WithComplex : public vlt::test::WithMesh {
protected:
  // Builds s as complex `name` and makes it current; vertex k at positions[k] when given, else at
  // (k, k², 0) so that every vertex has a distinct finite position.
  cctest::Soup make(cctest::Soup s, const std::vector<P3>& positions = {}, const QString& name = "T")
  {
    vlt::CCStructure& cs = mesh->ccStructure(name);
    cs = vlt::CCStructure(s.volumes.empty() ? 2 : 3);
    EXPECT_TRUE(cctest::build(cs, s));
    auto& ia = mesh->indexAttr();
    for(std::size_t k = 0; k < s.vertices.size(); ++k)
      ia[s.vertices[k]].pos = k < positions.size() ? positions[k] : P3(double(k), double(k * k), 0);
    mesh->setCCName(name);
    return s;
  }

  vlt::CCStructure& cs(const QString& name = "T") { return mesh->ccStructure(name); }
};

// The unit cube as one volume, its faces turned outwards.
inline cctest::Soup cubeVolume()
{
  cctest::Soup s = cctest::cube();
  s.volumes = cctest::newIndices(1);
  s.volumeFaces = {{1, 2, 3, 4, 5, 6}};
  return s;
}

// n unit cubes as volumes that share no cell.
inline cctest::Soup separateCubes(unsigned n)
{
  cctest::Soup cubes;
  for(unsigned k = 0; k < n; ++k) {
    const cctest::Soup one = cubeVolume();
    const unsigned first = unsigned(cubes.vertices.size()), firstFace = unsigned(cubes.faces.size());
    cubes.vertices.insert(cubes.vertices.end(), one.vertices.begin(), one.vertices.end());
    cubes.faces.insert(cubes.faces.end(), one.faces.begin(), one.faces.end());
    for(std::vector<unsigned> f : one.faceVertices) {
      for(unsigned& v : f)
        v += first;
      cubes.faceVertices.push_back(f);
    }
    cubes.volumes.push_back(one.volumes[0]);
    std::vector<int> refs;
    for(int r : one.volumeFaces[0])
      refs.push_back(r + int(firstFace));
    cubes.volumeFaces.push_back(refs);
  }
  return cubes;
}

inline std::vector<P3> cubeCorners()
{
  // The order of cctest::cube(): bottom 0..3 counter-clockwise seen from above, top 4..7 above them.
  return {P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0), P3(0, 0, 1), P3(1, 0, 1), P3(1, 1, 1), P3(0, 1, 1)};
}

}
