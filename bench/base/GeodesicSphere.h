#pragma once

// The geodesic sphere of the distance benchmarks: every face of the icosahedron cut into n x n
// triangles (10 n^2 + 2 vertices), the points put on the sphere, the triangles turned outward.

#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "geom/Vector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace vlt::bench {

struct Sphere {
  std::vector<Vector<3, double>> points;
  std::vector<std::array<unsigned, 3>> triangles;
};

// Every face of the icosahedron cut into n x n triangles, the points put on the sphere of radius r.
inline Sphere geodesicSphere(unsigned n, double r)
{
  using P3 = Vector<3, double>;
  const double t = (1 + std::sqrt(5.0)) / 2;
  const P3 ico[12] = {P3(-1, t, 0), P3(1, t, 0),   P3(-1, -t, 0), P3(1, -t, 0), P3(0, -1, t),  P3(0, 1, t),
                      P3(0, -1, -t), P3(0, 1, -t), P3(t, 0, -1),  P3(t, 0, 1),  P3(-t, 0, -1), P3(-t, 0, 1)};
  const unsigned faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9},  {5, 11, 4},
                                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6},  {3, 6, 8},
                                 {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  Sphere s;
  // Points shared by neighbouring faces are found by their rounded position.
  std::map<std::array<long long, 3>, unsigned> known;
  auto point = [&](const P3& p) {
    const P3 q = p.normalized();
    const std::array<long long, 3> key = {std::llround(q[0] * 1e9), std::llround(q[1] * 1e9), std::llround(q[2] * 1e9)};
    const auto it = known.find(key);
    if(it != known.end())
      return it->second;
    s.points.push_back(q * r);
    return known[key] = unsigned(s.points.size() - 1);
  };
  for(const auto& f : faces) {
    const P3 a = ico[f[0]], b = ico[f[1]], c = ico[f[2]];
    auto at = [&](unsigned i, unsigned j) { return point(a + (b - a) * (double(i) / n) + (c - a) * (double(j) / n)); };
    for(unsigned i = 0; i < n; ++i)
      for(unsigned j = 0; i + j < n; ++j) {
        s.triangles.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
        if(i + j + 1 < n)
          s.triangles.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
      }
  }
  for(auto& tri : s.triangles) {
    const P3 &p = s.points[tri[0]], &q = s.points[tri[1]], &o = s.points[tri[2]];
    if(((q - p) ^ (o - p)) * (p + q + o) < 0)
      std::swap(tri[1], tri[2]);
  }
  return s;
}

// The sphere as complex `cc` of the mesh, with positions and geometry; its vertices in point order,
// and each one's great-circle distance from point 0 in `arc`.
inline std::vector<CCIndex> addSphere(Mesh& mesh, const QString& cc, const Sphere& sphere, std::vector<double>& arc)
{
  std::vector<std::vector<unsigned>> tris;
  for(const auto& t : sphere.triangles)
    tris.push_back({t[0], t[1], t[2]});
  std::vector<CCIndex> vertices;
  for(std::size_t i = 0; i < sphere.points.size(); ++i)
    vertices.push_back(CCIndexFactory.getIndex());
  CCStructure& cs = mesh.ccStructure(cc);
  ccFromTriangles(cs, vertices, tris);
  const double r2 = sphere.points[0] * sphere.points[0];
  arc.clear();
  for(std::size_t i = 0; i < vertices.size(); ++i) {
    mesh.indexAttr()[vertices[i]].pos = sphere.points[i];
    const double c = sphere.points[i] * sphere.points[0] / r2;
    arc.push_back(std::sqrt(r2) * std::acos(std::max(-1.0, std::min(1.0, c))));
  }
  updateGeometry(cs, mesh.indexAttr());
  return vertices;
}

}
