#pragma once

// Helpers of the mesh-creation tests: the fixture with one stack and its mesh, and the triangles
// of a complex as position triples.

#include "WithMesh.h"

#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace creationtest {

using P3 = vlt::Vector<3, double>;
using Triple = std::array<P3, 3>;

inline bool lexLess(const P3& a, const P3& b) { return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()); }

// Each face as the positions of its vertices in order, started at its smallest position (which keeps
// the orientation); sorted, so that two complexes compare whatever their cell numbering.
inline std::vector<Triple> positionTriples(vlt::Mesh& mesh, const vlt::CCStructure& cs)
{
  std::vector<Triple> out;
  const auto& ia = mesh.indexAttr();
  for(vlt::CCIndex f : cs.cellsOfDimension(2)) {
    const std::vector<vlt::CCIndex> vs = cs.faceVertices(f);
    EXPECT_EQ(vs.size(), 3u);
    Triple t;
    for(std::size_t k = 0; k < 3 && k < vs.size(); ++k)
      t[k] = ia[vs[k]].pos;
    std::rotate(t.begin(), std::min_element(t.begin(), t.end(), lexLess), t.end());
    out.push_back(t);
  }
  std::sort(out.begin(), out.end(), [](const Triple& a, const Triple& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lexLess);
  });
  return out;
}

}
