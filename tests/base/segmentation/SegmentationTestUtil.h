#pragma once

// Helpers of the label tests: complexes from the cell-complex test soups built into a mesh, and a
// snapshot of everything a label process may change.

#include "CCTestMeshes.h"
#include "SignalTestUtil.h"

#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <map>
#include <vector>

namespace segtest {

using vlt::CCIndex;

// A strip of n triangles, turned alike: triangle i has the corners i, i + 1 and i + 2.
inline cctest::Soup strip(unsigned n)
{
  cctest::FaceList triangles;
  for(unsigned i = 0; i < n; ++i)
    triangles.push_back(i % 2 ? std::vector<unsigned>{i, i + 1, i + 2} : std::vector<unsigned>{i, i + 2, i + 1});
  return cctest::surface(n + 2, triangles, 1, int(n + 2));
}

// A row of n unit cubes along x, each wall between two of them shared. Volume i is cube i.
inline cctest::Soup cubeRow(unsigned n)
{
  cctest::Soup s;
  // Vertex (i, j, k) with i in 0..n, j, k in 0..1.
  auto v = [n](unsigned i, unsigned j, unsigned k) { return i + (n + 1) * (j + 2 * k); };
  s.vertices = cctest::newIndices(4 * (n + 1));
  s.volumeFaces.resize(n);
  auto add = [&](std::vector<unsigned> f, unsigned cube, bool reversed) {
    s.faceVertices.push_back(f);
    s.volumeFaces[cube].push_back(reversed ? -int(s.faceVertices.size()) : int(s.faceVertices.size()));
  };
  // The walls x = i, listed outward of the cube on their right: the first cube's left side, then
  // each wall shared with the cube on its left (reversed there), the last cube's right side.
  for(unsigned i = 0; i <= n; ++i) {
    s.faceVertices.push_back({v(i, 0, 0), v(i, 0, 1), v(i, 1, 1), v(i, 1, 0)});
    const int f = int(s.faceVertices.size());
    if(i < n)
      s.volumeFaces[i].push_back(f);
    if(i > 0)
      s.volumeFaces[i - 1].push_back(-f);
  }
  for(unsigned i = 0; i < n; ++i) {
    add({v(i, 0, 0), v(i, 1, 0), v(i + 1, 1, 0), v(i + 1, 0, 0)}, i, false); // bottom
    add({v(i, 0, 1), v(i + 1, 0, 1), v(i + 1, 1, 1), v(i, 1, 1)}, i, false); // top
    add({v(i, 0, 0), v(i + 1, 0, 0), v(i + 1, 0, 1), v(i, 0, 1)}, i, false); // front
    add({v(i, 1, 0), v(i, 1, 1), v(i + 1, 1, 1), v(i + 1, 1, 0)}, i, false); // back
  }
  s.faces = cctest::newIndices(s.faceVertices.size());
  s.volumes = cctest::newIndices(n);
  return s;
}

// Builds the soup as the complex cc of the mesh and makes it current.
inline void addComplex(vlt::Mesh& mesh, const QString& cc, const cctest::Soup& s)
{
  ASSERT_TRUE(cctest::build(mesh.ccStructure(cc), s));
  mesh.setCCName(cc);
}

// The labels of the cells, in list order.
inline std::vector<int> labels(vlt::Mesh& mesh, const std::vector<CCIndex>& cells)
{
  const vlt::AttrMap<CCIndex, vlt::CCIndexData>& ia = mesh.indexAttr();
  std::vector<int> out;
  for(CCIndex c : cells)
    out.push_back(ia[c].label);
  return out;
}

inline void setLabels(vlt::Mesh& mesh, const std::vector<CCIndex>& cells, const std::vector<int>& values)
{
  for(std::size_t i = 0; i < cells.size(); ++i)
    mesh.indexAttr()[cells[i]].label = values[i];
}

// Labels of every index record, every labeling and the label counter.
struct LabelState {
  std::map<CCIndex, int> labels;
  std::map<QString, std::map<int, int>> labelings;
  int counter = 0;

  explicit LabelState(vlt::Mesh& mesh) : counter(mesh.labelCounter)
  {
    for(const auto& e : mesh.indexAttr())
      labels[e.first] = e.second.label;
    for(const QString& name : mesh.labelingAttrList())
      for(const auto& e : *mesh.labelMap(name, false))
        labelings[name][e.first] = e.second;
  }
  bool operator==(const LabelState& o) const
  {
    return labels == o.labels && labelings == o.labelings && counter == o.counter;
  }
};

} // namespace segtest
