#pragma once

// Values and triangulated surfaces in the JSON form that the python oracles read.

#include "Surfaces.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <vector>

namespace vlt::test {

inline QJsonArray toJson(const std::vector<double>& v)
{
  QJsonArray a;
  for(double x : v)
    a.append(x);
  return a;
}

inline std::vector<double> fromJson(const QJsonValue& v)
{
  std::vector<double> out;
  for(const QJsonValue& x : v.toArray())
    out.push_back(x.toDouble());
  return out;
}

// {"points": [[x, y, z], ...], "triangles": [[a, b, c], ...]}
inline QJsonObject surfaceJson(const Surface& s)
{
  QJsonArray points, triangles;
  for(const auto& p : s.points)
    points.append(QJsonArray{p[0], p[1], p[2]});
  for(const auto& t : s.triangles)
    triangles.append(QJsonArray{int(t[0]), int(t[1]), int(t[2])});
  return QJsonObject{{"points", points}, {"triangles", triangles}};
}

}
