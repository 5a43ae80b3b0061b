#pragma once

// Meshes for the measure tests: a patch of hexagonal cells, boxes and closed surfaces built as
// volumes, the values of a heat map, and the outside checks of measures_oracle.py.

#include "PythonOracle.h"
#include "StackMesh.h"
#include "Surfaces.h"

#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/ProcessFactory.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace measuretest {

using namespace vlt;
using Point = Vector<3, double>;
using Values = std::map<int, double>;

inline Values valuesOf(Mesh& mesh, const QString& heat, const QString& labeling = "Labels")
{
  Values out;
  for(const auto& entry : mesh.heatAttr<double>(heat, labeling))
    out[entry.first] = entry.second;
  return out;
}

inline QJsonArray jsonPoint(const Point& p) { return QJsonArray{p[0], p[1], p[2]}; }

// The answer of measures_oracle.py to one request; code 77 when a module is missing.
inline test::OracleResult oracle(const char* command, const QJsonObject& request)
{
  return test::runPython("tests/base/measures/measures_oracle.py", {command},
                         QJsonDocument(request).toJson(QJsonDocument::Compact));
}

// A mesh on the current stack "Stack1"; the registry's measure instances made with this record
// as parent are dropped with it.
struct MeasureMesh : test::StackMesh {
  ~MeasureMesh()
  {
    for(const auto& factory : Registration::factories)
      factory->reload();
  }
  AttrMap<CCIndex, CCIndexData>& ia() { return mesh.indexAttr(); }
  CCStructure& cs(const QString& cc = "Mesh") { return mesh.ccStructure(cc); }

  // Faces given as corner lists of the points, one label per face, as the current complex.
  std::vector<CCIndex> addFaces(const std::vector<Point>& points, const std::vector<std::vector<unsigned>>& corners,
                                const std::vector<int>& labels, const QString& cc = "Mesh")
  {
    std::vector<CCIndex> v(points.size()), f(corners.size());
    for(auto* list : {&v, &f})
      for(CCIndex& c : *list)
        c = CCIndexFactory.getIndex();
    EXPECT_TRUE(ccFromFaces(cs(cc), v, f, corners));
    for(std::size_t i = 0; i < v.size(); ++i)
      ia()[v[i]].pos = points[i];
    for(std::size_t i = 0; i < f.size(); ++i)
      ia()[f[i]].label = labels[i];
    EXPECT_TRUE(updateGeometry(cs(cc), ia()));
    mesh.setCCName(cc);
    mesh.setLabeling("Labels");
    return f;
  }

  // Closed surfaces as volumes (faces as given, outward), one label per volume.
  std::vector<CCIndex> addVolumes(const std::vector<Point>& points, const std::vector<std::vector<unsigned>>& corners,
                                  const std::vector<std::vector<int>>& volumeFaces, const std::vector<int>& labels,
                                  const QString& cc = "Mesh")
  {
    std::vector<CCIndex> v(points.size()), f(corners.size()), w(volumeFaces.size());
    for(auto* list : {&v, &f, &w})
      for(CCIndex& c : *list)
        c = CCIndexFactory.getIndex();
    EXPECT_TRUE(ccFromFacesAndVolumes(cs(cc), v, f, corners, w, volumeFaces));
    for(std::size_t i = 0; i < v.size(); ++i)
      ia()[v[i]].pos = points[i];
    for(std::size_t i = 0; i < w.size(); ++i)
      ia()[w[i]].label = labels[i];
    EXPECT_TRUE(updateGeometry(cs(cc), ia()));
    mesh.setCCName(cc);
    mesh.setLabeling("Labels");
    return w;
  }
};

// Seven regular hexagons of side s: label 1 in the middle, 2 to 7 around it. Returns the corner
// positions of each hexagon in label order.
inline std::vector<std::vector<Point>> hexPatch(MeasureMesh& m, double s)
{
  std::vector<Point> points;
  std::vector<std::vector<unsigned>> corners;
  std::vector<std::vector<Point>> polygons;
  auto vertex = [&](const Point& p) {
    for(unsigned i = 0; i < points.size(); ++i)
      if(norm(points[i] - p) < 1e-9 * s)
        return i;
    points.push_back(p);
    return unsigned(points.size() - 1);
  };
  std::vector<Point> centres{Point(0, 0, 0)};
  for(int k = 0; k < 6; ++k) {
    const double a = M_PI / 6 + k * M_PI / 3;
    centres.push_back(Point(std::sqrt(3.0) * s * std::cos(a), std::sqrt(3.0) * s * std::sin(a), 0));
  }
  for(const Point& c : centres) {
    std::vector<unsigned> face;
    std::vector<Point> polygon;
    for(int k = 0; k < 6; ++k) {
      const double a = k * M_PI / 3;
      const Point p = c + Point(s * std::cos(a), s * std::sin(a), 0);
      face.push_back(vertex(p));
      polygon.push_back(p);
    }
    corners.push_back(face);
    polygons.push_back(polygon);
  }
  m.addFaces(points, corners, {1, 2, 3, 4, 5, 6, 7});
  return polygons;
}

// The twelve outward triangles of the box [lo, hi].
inline test::Surface box(const Point& lo, const Point& hi)
{
  test::Surface s;
  for(int k = 0; k < 8; ++k)
    s.points.push_back(Point(k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]));
  const std::vector<std::vector<unsigned>> quads = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for(const auto& q : quads) {
    s.triangles.push_back({q[0], q[1], q[2]});
    s.triangles.push_back({q[0], q[2], q[3]});
  }
  return s;
}

// Closed surfaces as volumes of the given labels, each from its own points.
inline std::vector<CCIndex> addBoxes(MeasureMesh& m, const std::vector<test::Surface>& list, const std::vector<int>& labels)
{
  std::vector<Point> points;
  std::vector<std::vector<unsigned>> triangles;
  std::vector<std::vector<int>> volumes;
  for(const test::Surface& s : list) {
    const unsigned base = unsigned(points.size());
    std::vector<int> refs;
    for(const auto& t : s.triangles) {
      triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
      refs.push_back(int(triangles.size()));
    }
    points.insert(points.end(), s.points.begin(), s.points.end());
    volumes.push_back(refs);
  }
  return m.addVolumes(points, triangles, volumes, labels);
}

// One volume bounded by the surface, all faces as given.
inline CCIndex addSurfaceVolume(MeasureMesh& m, const test::Surface& s, int label, const QString& cc = "Mesh")
{
  std::vector<int> refs;
  for(std::size_t i = 0; i < s.triangles.size(); ++i)
    refs.push_back(int(i) + 1);
  return m.addVolumes(s.points, s.triangles, {refs}, {label}, cc)[0];
}

} // namespace measuretest
