#pragma once

// Small meshes for the selection tests (a triangle grid, two patches, a cube of tetrahedra, one
// layer of wedges, a block of cubes) built into the current stack's mesh, and reading of the
// selection back.

#include "PythonOracle.h"
#include "StderrCapture.h"
#include "ThreadCount.h"
#include "ThrownText.h"
#include "WithMesh.h"

#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "geom/Vector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace seltest {

using P3 = vlt::Vector<3, double>;
using vlt::CCIndex;
using vlt::test::StderrCapture;
using vlt::test::thrownText;
using Cycle = std::vector<unsigned>;

// Points, faces (vertex cycles) and volumes (their faces, each turning counter-clockwise seen
// from outside the volume).
struct Shape {
  std::vector<P3> points;
  std::vector<Cycle> faces;                 // a surface, when there are no volumes
  std::vector<std::vector<Cycle>> volumes;  // faces shared by two volumes appear in both
};

// The cells of a built shape, by the shape's numbering.
struct Cells {
  std::vector<CCIndex> vertices, faces, volumes;
  std::vector<CCIndex> all() const
  {
    std::vector<CCIndex> a = vertices;
    a.insert(a.end(), faces.begin(), faces.end());
    a.insert(a.end(), volumes.begin(), volumes.end());
    return a;
  }
};

inline std::vector<CCIndex> newIndices(std::size_t n)
{
  std::vector<CCIndex> v(n);
  for(CCIndex& c : v)
    c = vlt::CCIndexFactory.getIndex();
  return v;
}

// A grid of nx by ny squares of side h, each cut into two triangles, at height z, normal +z.
inline Shape grid(unsigned nx, unsigned ny, double h = 1.0, double x0 = 0.0, double z = 0.0)
{
  Shape s;
  for(unsigned j = 0; j <= ny; ++j)
    for(unsigned i = 0; i <= nx; ++i)
      s.points.push_back(P3(x0 + i * h, j * h, z));
  auto at = [nx](unsigned i, unsigned j) { return j * (nx + 1) + i; };
  for(unsigned j = 0; j < ny; ++j)
    for(unsigned i = 0; i < nx; ++i) {
      s.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      s.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return s;
}

// Two grids side by side, 2 apart, sharing nothing.
inline Shape twoPatches(unsigned n)
{
  Shape a = grid(n, n), b = grid(n, n, 1.0, n + 2.0);
  const unsigned offset = unsigned(a.points.size());
  a.points.insert(a.points.end(), b.points.begin(), b.points.end());
  for(Cycle f : b.faces) {
    for(unsigned& v : f)
      v += offset;
    a.faces.push_back(f);
  }
  return a;
}

// The outward faces of the tetrahedron (a, b, c, d) of positive volume.
inline std::vector<Cycle> tetraFaces(unsigned a, unsigned b, unsigned c, unsigned d)
{
  return {{a, c, b}, {a, b, d}, {b, c, d}, {a, d, c}};
}

// The unit cube cut into six tetrahedra around its diagonal from corner 0 to corner 7 (corner
// i + 2 j + 4 k at (i, j, k)).
inline Shape cubeOfTetrahedra()
{
  Shape s;
  for(unsigned k = 0; k < 2; ++k)
    for(unsigned j = 0; j < 2; ++j)
      for(unsigned i = 0; i < 2; ++i)
        s.points.push_back(P3(i, j, k));
  // Each tetrahedron follows one monotone path 0 -> 7 along the axes (x, y, z in some order).
  const unsigned paths[6][2] = {{1, 3}, {1, 5}, {2, 3}, {2, 6}, {4, 5}, {4, 6}};
  for(const auto& p : paths) {
    std::vector<Cycle> t = tetraFaces(0, p[0], p[1], 7);
    // Orient by the sign of the volume.
    const P3 a = s.points[0], b = s.points[p[0]], c = s.points[p[1]], d = s.points[7];
    if(((b - a) ^ (c - a)) * (d - a) < 0)
      t = tetraFaces(0, p[1], p[0], 7);
    s.volumes.push_back(t);
  }
  return s;
}

// The outward faces of the hexahedron with bottom corners b0..b3 and top corners t0..t3, the
// bottom turning counter-clockwise seen from above.
inline std::vector<Cycle> hexFaces(const unsigned b[4], const unsigned t[4])
{
  std::vector<Cycle> f = {{b[0], b[3], b[2], b[1]}, {t[0], t[1], t[2], t[3]}};
  for(unsigned k = 0; k < 4; ++k)
    f.push_back({b[k], b[(k + 1) % 4], t[(k + 1) % 4], t[k]});
  return f;
}

// A block of n x n x m unit cubes.
inline Shape blockOfCubes(unsigned n, unsigned m)
{
  Shape s;
  auto at = [n](unsigned i, unsigned j, unsigned k) { return (k * (n + 1) + j) * (n + 1) + i; };
  for(unsigned k = 0; k <= m; ++k)
    for(unsigned j = 0; j <= n; ++j)
      for(unsigned i = 0; i <= n; ++i)
        s.points.push_back(P3(i, j, k));
  for(unsigned k = 0; k < m; ++k)
    for(unsigned j = 0; j < n; ++j)
      for(unsigned i = 0; i < n; ++i) {
        const unsigned b[4] = {at(i, j, k), at(i + 1, j, k), at(i + 1, j + 1, k), at(i, j + 1, k)};
        const unsigned t[4] = {at(i, j, k + 1), at(i + 1, j, k + 1), at(i + 1, j + 1, k + 1), at(i, j + 1, k + 1)};
        s.volumes.push_back(hexFaces(b, t));
      }
  return s;
}

// One layer of wedges: every triangle of grid(nx, ny) raised by 1.
inline Shape wedgeLayer(unsigned nx, unsigned ny)
{
  const Shape g = grid(nx, ny);
  Shape s;
  const unsigned n = unsigned(g.points.size());
  s.points = g.points;
  for(const P3& p : g.points)
    s.points.push_back(p + P3(0, 0, 1));
  for(const Cycle& t : g.faces) {
    std::vector<Cycle> w = {{t[0], t[2], t[1]}, {t[0] + n, t[1] + n, t[2] + n}};
    for(unsigned k = 0; k < 3; ++k)
      w.push_back({t[k], t[(k + 1) % 3], t[(k + 1) % 3] + n, t[k] + n});
    s.volumes.push_back(w);
  }
  return s;
}

// The cycle as its sorted vertices, to find a face given in either orientation.
inline Cycle faceKey(Cycle f)
{
  std::sort(f.begin(), f.end());
  return f;
}

// Builds the shape as complex `cc` of the mesh (made current), with positions and geometry.
inline Cells addShape(vlt::Mesh& mesh, const QString& cc, const Shape& s)
{
  Cells c;
  c.vertices = newIndices(s.points.size());
  vlt::CCStructure& cs = mesh.ccStructure(cc);
  if(s.volumes.empty()) {
    c.faces = newIndices(s.faces.size());
    EXPECT_TRUE(vlt::ccFromFaces(cs, c.vertices, c.faces, s.faces));
  } else {
    std::vector<Cycle> faces;
    std::map<Cycle, int> number;
    std::vector<std::vector<int>> refs;
    for(const auto& volume : s.volumes) {
      refs.emplace_back();
      for(const Cycle& f : volume) {
        const auto it = number.find(faceKey(f));
        if(it == number.end()) {
          faces.push_back(f);
          number[faceKey(f)] = int(faces.size()) - 1;
          refs.back().push_back(int(faces.size()));
          continue;
        }
        // The same cycle turned the other way round is the face reversed.
        const Cycle& stored = faces[std::size_t(it->second)];
        const auto at = std::find(stored.begin(), stored.end(), f[0]) - stored.begin();
        const bool same = stored[std::size_t(at + 1) % stored.size()] == f[1];
        refs.back().push_back(same ? it->second + 1 : -(it->second + 1));
      }
    }
    c.faces = newIndices(faces.size());
    c.volumes = newIndices(s.volumes.size());
    EXPECT_TRUE(vlt::ccFromFacesAndVolumes(cs, c.vertices, c.faces, faces, c.volumes, refs));
  }
  auto& ia = mesh.indexAttr();
  for(std::size_t i = 0; i < s.points.size(); ++i)
    ia[c.vertices[i]].pos = s.points[i];
  vlt::updateGeometry(cs, ia);
  mesh.setCCName(cc);
  return c;
}

// The selected cells among these, in their order.
inline std::vector<CCIndex> selectedOf(vlt::Mesh& mesh, const std::vector<CCIndex>& cells)
{
  const vlt::AttrMap<CCIndex, vlt::CCIndexData>& ia = mesh.indexAttr();
  std::vector<CCIndex> out;
  for(CCIndex c : cells)
    if(ia[c].selected)
      out.push_back(c);
  return out;
}

// The positions (in the list) of the selected cells among these.
inline std::vector<unsigned> selectedNumbers(vlt::Mesh& mesh, const std::vector<CCIndex>& cells)
{
  const vlt::AttrMap<CCIndex, vlt::CCIndexData>& ia = mesh.indexAttr();
  std::vector<unsigned> out;
  for(std::size_t i = 0; i < cells.size(); ++i)
    if(ia[cells[i]].selected)
      out.push_back(unsigned(i));
  return out;
}

inline void select(vlt::Mesh& mesh, const std::vector<CCIndex>& cells, bool on = true)
{
  for(CCIndex c : cells)
    mesh.indexAttr()[c].selected = on;
}

// Every selected cell index of the mesh (all complexes), ascending.
inline std::set<CCIndex::value_type> selection(vlt::Mesh& mesh)
{
  std::set<CCIndex::value_type> out;
  for(const auto& entry : mesh.indexAttr())
    if(entry.second.selected)
      out.insert(entry.first.value);
  return out;
}

inline void clearAll(vlt::Mesh& mesh)
{
  for(auto& entry : mesh.indexAttr())
    entry.second.selected = false;
}

inline QJsonArray jsonPoints(const std::vector<P3>& points)
{
  QJsonArray a;
  for(const P3& p : points)
    a.append(QJsonArray{p[0], p[1], p[2]});
  return a;
}

inline QJsonArray jsonCycles(const std::vector<Cycle>& cycles)
{
  QJsonArray a;
  for(const Cycle& c : cycles) {
    QJsonArray f;
    for(unsigned v : c)
      f.append(int(v));
    a.append(f);
  }
  return a;
}

inline std::vector<unsigned> jsonNumbers(const QJsonValue& value)
{
  std::vector<unsigned> out;
  for(const QJsonValue& v : value.toArray())
    out.push_back(unsigned(v.toInt()));
  return out;
}

// Runs a command of selection_oracle.py with the query on its standard input.
inline vlt::test::OracleResult oracle(const QString& command, const QJsonObject& query)
{
  return vlt::test::runPython("tests/base/selection/selection_oracle.py", {command},
                              QJsonDocument(query).toJson(QJsonDocument::Compact));
}

// A record whose current stack "Stack1" holds a mesh, and the draw parameters of the mesh's
// current complex.
class WithMesh : public vlt::test::WithMesh {
protected:
  vlt::CCDrawParms& drawParms() { return mesh->drawParms(mesh->ccName()); }
};

using vlt::test::withThreads;

} // namespace seltest
