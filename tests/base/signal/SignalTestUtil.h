#pragma once

// Helpers of the mesh signal tests: triangulated analytic surfaces with outward orientation and a
// process record with one stack and its mesh.

#include "PythonOracle.h"
#include "Threads.h"
#include "ThrownText.h"
#include "WithMesh.h"

#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "geom/Vector.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sigtest {

using P3 = vlt::Vector<3, double>;
using vlt::CCIndex;

using vlt::test::thrownText;

// A triangle soup whose triangles turn counter-clockwise seen from outside.
struct Surface {
  std::vector<P3> points;
  std::vector<std::vector<unsigned>> triangles;

  // Turns every triangle whose normal points against outward(centroid).
  void orient(const std::function<P3(const P3&)>& outward)
  {
    for(auto& t : triangles) {
      const P3 a = points[t[0]], b = points[t[1]], c = points[t[2]];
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
      s.points.push_back(P3(x0 + i * h, y0 + j * h, z));
  auto at = [nx](unsigned i, unsigned j) { return j * (nx + 1) + i; };
  for(unsigned j = 0; j < ny; ++j)
    for(unsigned i = 0; i < nx; ++i) {
      s.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      s.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return s;
}

// The icosahedron cut `levels` times into four, projected onto the sphere of radius r about c.
inline Surface sphere(double r, unsigned levels, P3 c = P3(0, 0, 0))
{
  const double t = (1 + std::sqrt(5.0)) / 2;
  Surface s;
  s.points = {P3(-1, t, 0), P3(1, t, 0), P3(-1, -t, 0), P3(1, -t, 0), P3(0, -1, t), P3(0, 1, t),
              P3(0, -1, -t), P3(0, 1, -t), P3(t, 0, -1), P3(t, 0, 1), P3(-t, 0, -1), P3(-t, 0, 1)};
  s.triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                 {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},  {9, 8, 1}};
  for(P3& p : s.points)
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
  for(P3& p : s.points)
    p = c + p * r;
  s.orient([c](const P3& p) { return p - c; });
  return s;
}

// The open cylinder of radius r about the z axis, z from 0 to length.
inline Surface cylinder(double r, double length, unsigned around, unsigned along)
{
  Surface s;
  const double pi = std::acos(-1.0);
  for(unsigned j = 0; j <= along; ++j)
    for(unsigned i = 0; i < around; ++i) {
      // Every other ring turned by half a step, so the triangles are nearly equilateral.
      const double a = 2 * pi * (i + 0.5 * (j % 2)) / around;
      s.points.push_back(P3(r * std::cos(a), r * std::sin(a), length * j / along));
    }
  auto at = [around](unsigned i, unsigned j) { return j * around + i % around; };
  for(unsigned j = 0; j < along; ++j)
    for(unsigned i = 0; i < around; ++i) {
      if(j % 2 == 0) {
        s.triangles.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
        s.triangles.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
      } else {
        s.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        s.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    }
  s.orient([](const P3& p) { return P3(p[0], p[1], 0); });
  return s;
}

// The torus about the z axis with tube centre radius big and tube radius small; v is the angle
// around the tube, 0 on the outer equator.
inline Surface torus(double big, double small, unsigned nu, unsigned nv)
{
  Surface s;
  const double pi = std::acos(-1.0);
  for(unsigned j = 0; j < nv; ++j)
    for(unsigned i = 0; i < nu; ++i) {
      const double u = 2 * pi * i / nu, v = 2 * pi * j / nv;
      const double rr = big + small * std::cos(v);
      s.points.push_back(P3(rr * std::cos(u), rr * std::sin(u), small * std::sin(v)));
    }
  auto at = [nu, nv](unsigned i, unsigned j) { return (j % nv) * nu + i % nu; };
  for(unsigned j = 0; j < nv; ++j)
    for(unsigned i = 0; i < nu; ++i) {
      s.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      s.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  s.orient([big](const P3& p) {
    const double rho = std::hypot(p[0], p[1]);
    return P3(p[0] - big * p[0] / rho, p[1] - big * p[1] / rho, p[2]);
  });
  return s;
}

// The cells of a surface built into a mesh.
struct Cells {
  std::vector<CCIndex> vertices, faces;
};

// Builds the surface as the complex `cc` of the mesh (made current), with positions and the
// geometry of faces (centres, normals, areas) and vertices (normals).
inline Cells addSurface(vlt::Mesh& mesh, const QString& cc, const Surface& s)
{
  Cells c;
  for(std::size_t i = 0; i < s.points.size(); ++i)
    c.vertices.push_back(vlt::CCIndexFactory.getIndex());
  for(std::size_t i = 0; i < s.triangles.size(); ++i)
    c.faces.push_back(vlt::CCIndexFactory.getIndex());
  vlt::CCStructure& cs = mesh.ccStructure(cc);
  EXPECT_TRUE(vlt::ccFromTriangles(cs, c.vertices, c.faces, s.triangles));
  auto& ia = mesh.indexAttr();
  for(std::size_t i = 0; i < s.points.size(); ++i)
    ia[c.vertices[i]].pos = s.points[i];
  EXPECT_TRUE(vlt::updateGeometry(cs, ia));
  mesh.setCCName(cc);
  return c;
}

inline QJsonArray jsonPoint(const P3& p) { return QJsonArray{p[0], p[1], p[2]}; }

// Runs a command of signal_oracle.py on the input, written as a JSON file into the test's folder.
inline vlt::test::OracleResult oracle(const QString& command, const QJsonObject& input)
{
  QFile json(QDir::current().filePath(command + ".json"));
  EXPECT_TRUE(json.open(QIODevice::WriteOnly));
  json.write(QJsonDocument(input).toJson());
  json.close();
  return vlt::test::runPython("tests/base/signal/signal_oracle.py", {command, json.fileName()});
}

// A record whose current stack "Stack1" holds a mesh.
using WithMesh = vlt::test::WithMesh;

using vlt::test::withThreads;

}
