#pragma once

// Shared pieces of the 2-D cell-maker tests: the outside checks, face corners and areas, and
// counts of a complex's cells.

#include "PythonOracle.h"
#include "ThrownText.h"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "geom/Vector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vlt::test {

using P3 = Vector<3, double>;

inline OracleResult mesh2dOracle(const char* command, const QJsonObject& query)
{
  return runPython("tests/cellmaker/mesh2d/mesh2d_oracle.py", {command},
                   QJsonDocument(query).toJson(QJsonDocument::Compact));
}

// The text a call throws, as a QString ("" when nothing is thrown).
template <typename F> QString thrown(F&& f) { return QString::fromStdString(thrownText(f)); }

inline std::vector<P3> corners(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia, CCIndex f)
{
  std::vector<P3> p;
  for(CCIndex v : cs.faceVertices(f))
    p.push_back(ia[v].pos);
  return p;
}

// Signed area in the xy plane: positive for corners counter-clockwise seen from +z.
inline double signedArea(const std::vector<P3>& p)
{
  double a = 0;
  for(std::size_t i = 0; i < p.size(); ++i)
    a += p[i].x() * p[(i + 1) % p.size()].y() - p[(i + 1) % p.size()].x() * p[i].y();
  return a / 2;
}

// Summed face area per label.
inline std::map<int, double> areaPerLabel(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia)
{
  std::map<int, double> a;
  for(CCIndex f : cs.cellsOfDimension(2))
    a[ia[f].label] += std::fabs(signedArea(corners(cs, ia, f)));
  return a;
}

// Vertices, edges and faces.
inline std::vector<std::size_t> cellCounts(const CCStructure& cs)
{
  return {cs.cellsOfDimension(0).size(), cs.cellsOfDimension(1).size(), cs.cellsOfDimension(2).size()};
}

// Edges that lie in two faces.
inline std::size_t innerEdges(const CCStructure& cs)
{
  std::size_t n = 0;
  for(CCIndex e : cs.cellsOfDimension(1))
    n += cs.incidentCells(e, 2).size() == 2;
  return n;
}

inline QJsonArray jsonXY(const std::vector<P3>& points)
{
  QJsonArray a;
  for(const P3& p : points)
    a.append(QJsonArray{p.x(), p.y()});
  return a;
}

}
