#pragma once

// Triangulated analytic surfaces for the tests, and their building into a mesh: a flat grid and a
// subdivided icosahedron on a sphere, with outward orientation.

#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "geom/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace vlt::test {

// A triangle soup whose triangles turn counter-clockwise seen from outside.
struct Surface {
  using Point = Vector<3, double>;
  std::vector<Point> points;
  std::vector<std::vector<unsigned>> triangles;

  // Turns every triangle whose normal points against outward(centroid).
  void orient(const std::function<Point(const Point&)>& outward)
  {
    for(auto& t : triangles) {
      const Point a = points[t[0]], b = points[t[1]], c = points[t[2]];
      if(((b - a) ^ (c - a)) * outward((a + b + c) / 3.0) < 0)
        std::swap(t[1], t[2]);
    }
  }
};

// A grid of nx by ny squares of side h in the plane z, each cut into two triangles, normal +z.
inline Surface plane(unsigned nx, unsigned ny, double h, double z, double x0 = 0, double y0 = 0)
{
  Surface s;
  for(unsigned j = 0; j <= ny; ++j)
    for(unsigned i = 0; i <= nx; ++i)
      s.points.push_back(Surface::Point(x0 + i * h, y0 + j * h, z));
  auto at = [nx](unsigned i, unsigned j) { return j * (nx + 1) + i; };
  for(unsigned j = 0; j < ny; ++j)
    for(unsigned i = 0; i < nx; ++i) {
      s.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      s.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return s;
}

// A disc of `rings` rings of spacing h about the origin in z = 0, ring k holding 6k points,
// normal +z.
inline Surface disc(unsigned rings, double h)
{
  Surface s;
  s.points.push_back(Surface::Point(0, 0, 0));
  std::vector<unsigned> inner{0};
  for(unsigned k = 1; k <= rings; ++k) {
    std::vector<unsigned> outer;
    for(unsigned j = 0; j < 6 * k; ++j) {
      const double a = 2 * M_PI * j / (6 * k);
      outer.push_back(unsigned(s.points.size()));
      s.points.push_back(Surface::Point(k * h * std::cos(a), k * h * std::sin(a), 0));
    }
    // Walk both rings by angle, each step closing a triangle on the ring that is behind.
    const std::size_t m = inner.size(), n = outer.size();
    std::size_t i = m == 1 ? 1 : 0, j = 0;  // the centre is one point: only the outer ring walks
    while(i < m || j < n) {
      const double ai = double(i + 1) / m, aj = double(j + 1) / n;
      if(j < n && (aj <= ai || i == m)) {
        s.triangles.push_back({inner[i % m], outer[j], outer[(j + 1) % n]});
        ++j;
      } else {
        s.triangles.push_back({inner[i % m], outer[j % n], inner[(i + 1) % m]});
        ++i;
      }
    }
    inner = outer;
  }
  s.orient([](const Surface::Point&) { return Surface::Point(0, 0, 1); });
  return s;
}

// The icosahedron cut `levels` times into four, projected onto the sphere of radius r about c.
inline Surface sphere(double r, unsigned levels, Surface::Point c = Surface::Point(0, 0, 0))
{
  const double t = (1 + std::sqrt(5.0)) / 2;
  Surface s;
  using P = Surface::Point;
  s.points = {P(-1, t, 0), P(1, t, 0),   P(-1, -t, 0), P(1, -t, 0), P(0, -1, t),  P(0, 1, t),
              P(0, -1, -t), P(0, 1, -t), P(t, 0, -1),  P(t, 0, 1),  P(-t, 0, -1), P(-t, 0, 1)};
  s.triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                 {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},  {9, 8, 1}};
  for(Surface::Point& p : s.points)
    p = p.normalized();
  for(unsigned l = 0; l < levels; ++l) {
    std::map<std::pair<unsigned, unsigned>, unsigned> mid;
    auto midpoint = [&](unsigned a, unsigned b) {
      const auto key = std::minmax(a, b);
      const auto it = mid.find(key);
      if(it != mid.end())
        return it->second;
      s.points.push_back(((s.points[a] + s.points[b]) / 2.0).normalized());
      return mid[key] = unsigned(s.points.size() - 1);
    };
    std::vector<std::vector<unsigned>> next;
    for(const auto& tr : s.triangles) {
      const unsigned a = midpoint(tr[0], tr[1]), b = midpoint(tr[1], tr[2]), d = midpoint(tr[2], tr[0]);
      next.push_back({tr[0], a, d});
      next.push_back({tr[1], b, a});
      next.push_back({tr[2], d, b});
      next.push_back({a, b, d});
    }
    s.triangles = next;
  }
  for(Surface::Point& p : s.points)
    p = c + p * r;
  s.orient([c](const Surface::Point& p) { return p - c; });
  return s;
}

// The cells of a surface built into a mesh.
struct Cells {
  std::vector<CCIndex> vertices, faces;
};

// Builds the surface as the complex `cc` of the mesh (made current), with positions and the
// geometry of faces (centres, normals, areas) and vertices (normals).
inline Cells addSurface(Mesh& mesh, const QString& cc, const Surface& s)
{
  Cells c;
  for(std::size_t i = 0; i < s.points.size(); ++i)
    c.vertices.push_back(CCIndexFactory.getIndex());
  for(std::size_t i = 0; i < s.triangles.size(); ++i)
    c.faces.push_back(CCIndexFactory.getIndex());
  CCStructure& cs = mesh.ccStructure(cc);
  EXPECT_TRUE(ccFromTriangles(cs, c.vertices, c.faces, s.triangles));
  auto& ia = mesh.indexAttr();
  for(std::size_t i = 0; i < s.points.size(); ++i)
    ia[c.vertices[i]].pos = s.points[i];
  EXPECT_TRUE(updateGeometry(cs, ia));
  mesh.setCCName(cc);
  return c;
}

// The surface built as complex cc of the mesh, its faces labelled by label(centre).
inline Cells labelledSurface(Mesh& mesh, const QString& cc, const Surface& surface,
                             const std::function<int(const Vector<3, double>&)>& label)
{
  const Cells cells = addSurface(mesh, cc, surface);
  for(CCIndex f : cells.faces)
    mesh.indexAttr()[f].label = label(mesh.indexAttr()[f].pos);
  return cells;
}

}
