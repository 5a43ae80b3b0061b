#pragma once

// Meshes for the distance-field tests: a bumpy open surface, a one-layer slab of wedges (prisms)
// over a triangulated grid, and the python oracle of the Laplacian systems.

#include "DistanceField.h"

#include "OracleJson.h"
#include "PythonOracle.h"
#include "Surfaces.h"
#include "WithMesh.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace vlt::test {

using DoubleAttr = AttrMap<CCIndex, double>;

// A grid whose heights vary, so that no two triangles have the same angles.
inline Surface bumpyPlane(unsigned nx, unsigned ny, double h)
{
  Surface s = plane(nx, ny, h, 0);
  for(Surface::Point& p : s.points)
    p[2] = 0.3 * h * std::sin(3.1 * p[0] / h) * std::cos(1.7 * p[1] / h) + 0.1 * p[0];
  return s;
}

// A single layer of wedges: the triangles of the grid at z = 0 (bottom) and z = thickness (top),
// joined by one quadrilateral per edge of the grid.
struct Slab {
  std::vector<CCIndex> bottom, top;  // vertex k of the grid below and above
  std::vector<CCIndex> topFaces, bottomFaces, volumes;
};

inline Slab addSlab(Mesh& mesh, const QString& cc, const Surface& grid, double thickness)
{
  const std::size_t n = grid.points.size();
  Slab slab;
  std::vector<CCIndex> vertices;
  for(std::size_t i = 0; i < 2 * n; ++i)
    vertices.push_back(CCIndexFactory.getIndex());
  slab.bottom.assign(vertices.begin(), vertices.begin() + long(n));
  slab.top.assign(vertices.begin() + long(n), vertices.end());
  std::vector<std::vector<unsigned>> faces;
  std::vector<std::vector<int>> volumeFaces;
  std::map<std::pair<unsigned, unsigned>, int> sides;  // the side of edge (a, b) as first made, from a to b
  for(const auto& t : grid.triangles) {
    std::vector<int> wedge;
    faces.push_back({unsigned(n + t[0]), unsigned(n + t[1]), unsigned(n + t[2])});
    wedge.push_back(int(faces.size()));
    faces.push_back({t[0], t[2], t[1]});
    wedge.push_back(int(faces.size()));
    for(int k = 0; k < 3; ++k) {
      const unsigned a = t[std::size_t(k)], b = t[std::size_t((k + 1) % 3)];
      const auto back = sides.find({b, a});
      if(back != sides.end()) {
        wedge.push_back(-back->second);
        continue;
      }
      faces.push_back({a, b, unsigned(n + b), unsigned(n + a)});
      sides[{a, b}] = int(faces.size());
      wedge.push_back(int(faces.size()));
    }
    volumeFaces.push_back(wedge);
  }
  std::vector<CCIndex> faceIndex;
  for(std::size_t i = 0; i < faces.size(); ++i)
    faceIndex.push_back(CCIndexFactory.getIndex());
  for(const auto& w : volumeFaces) {
    slab.topFaces.push_back(faceIndex[std::size_t(w[0] - 1)]);
    slab.bottomFaces.push_back(faceIndex[std::size_t(w[1] - 1)]);
    slab.volumes.push_back(CCIndexFactory.getIndex());
  }
  CCStructure& cs = mesh.ccStructure(cc);
  EXPECT_TRUE(ccFromFacesAndVolumes(cs, vertices, faceIndex, faces, slab.volumes, volumeFaces));
  auto& ia = mesh.indexAttr();
  for(std::size_t i = 0; i < n; ++i) {
    ia[slab.bottom[i]].pos = grid.points[i];
    ia[slab.top[i]].pos = grid.points[i] + Surface::Point(0, 0, thickness);
  }
  mesh.setCCName(cc);
  return slab;
}

// Runs a command of the distance oracle (tests/base/distance/distance_oracle.py) on the surface
// with the extra fields.
inline OracleResult distanceOracle(const QString& command, const Surface& s, QJsonObject fields = {})
{
  QJsonObject in = surfaceJson(s);
  for(auto it = fields.begin(); it != fields.end(); ++it)
    in[it.key()] = it.value();
  return runPython("tests/base/distance/distance_oracle.py", {command},
                   QJsonDocument(in).toJson(QJsonDocument::Compact));
}

// The values of an attribute at the listed cells.
inline std::vector<double> at(const DoubleAttr& attr, const std::vector<CCIndex>& cells)
{
  std::vector<double> out;
  for(CCIndex c : cells)
    out.push_back(attr[c]);
  return out;
}

}
