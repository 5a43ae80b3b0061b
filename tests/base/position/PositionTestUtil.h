#pragma once

// Helpers of the position tests: points as JSON for the python references, and small complexes
// whose vertices carry positions.

#include "PythonOracle.h"

#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "geom/Vector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

namespace postest {

using vlt::CCIndex;
using Point = vlt::Vector<3, double>;
using IndexAttr = vlt::AttrMap<CCIndex, vlt::CCIndexData>;

inline QJsonArray toJson(const Point& p) { return QJsonArray{p.x(), p.y(), p.z()}; }

inline QJsonArray toJson(const std::vector<Point>& points)
{
  QJsonArray a;
  for(const Point& p : points)
    a.append(toJson(p));
  return a;
}

inline std::vector<Point> pointsOf(const QJsonArray& a)
{
  std::vector<Point> points;
  for(const QJsonValue& v : a) {
    const QJsonArray p = v.toArray();
    points.emplace_back(p[0].toDouble(), p[1].toDouble(), p[2].toDouble());
  }
  return points;
}

// The reference's answer to a query of position_oracle.py.
inline vlt::test::OracleResult oracle(const QJsonObject& query)
{
  return vlt::test::runPython("tests/base/position/position_oracle.py", {},
                              QJsonDocument(query).toJson(QJsonDocument::Compact));
}

// A complex of the given faces (corner numbers into points); the vertices get their positions and
// the faces the label 1 in ia.
struct Surface {
  std::vector<CCIndex> vertices, faces;
};

inline Surface addSurface(vlt::CCStructure& cs, IndexAttr& ia, const std::vector<Point>& points,
                          const std::vector<std::vector<unsigned>>& corners, int label = 1)
{
  Surface s;
  for(const Point& p : points) {
    s.vertices.push_back(vlt::CCIndexFactory.getIndex());
    ia[s.vertices.back()].pos = p;
  }
  for(std::size_t i = 0; i < corners.size(); ++i) {
    s.faces.push_back(vlt::CCIndexFactory.getIndex());
    ia[s.faces.back()].label = label;
  }
  EXPECT_TRUE(vlt::ccFromFaces(cs, s.vertices, s.faces, corners));
  return s;
}

// Loose vertices at the points.
inline std::vector<CCIndex> addVertices(vlt::CCStructure& cs, IndexAttr& ia, const std::vector<Point>& points)
{
  std::vector<CCIndex> vertices;
  for(const Point& p : points) {
    vertices.push_back(vlt::CCIndexFactory.getIndex());
    ia[vertices.back()].pos = p;
    EXPECT_TRUE(cs.addCell(vertices.back(), vlt::ccf::OrientedSet()));
  }
  return vertices;
}

inline std::vector<Point> positions(const IndexAttr& ia, const std::vector<CCIndex>& cells)
{
  std::vector<Point> points;
  for(CCIndex c : cells)
    points.push_back(ia[c].pos);
  return points;
}

}
