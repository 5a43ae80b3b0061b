#pragma once

// Shared pieces of the axis tests: a mesh with a labelled grid, the outside oracle, and tensor
// comparisons up to the sign of a direction.

#include "PythonOracle.h"
#include "StderrCapture.h"
#include "Surfaces.h"
#include "ThrownText.h"
#include "WithMesh.h"

#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"
#include "geom/SymmetricTensor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace axistest {

using vlt::CCIndex;
using vlt::Mesh;
using vlt::SymmetricTensor;
using vlt::test::Cells;
using vlt::test::StderrCapture;
using vlt::test::thrownText;
using P3 = vlt::Vector<3, double>;

inline QJsonArray json(const P3& p) { return QJsonArray{p[0], p[1], p[2]}; }
inline P3 point(const QJsonValue& v)
{
  const QJsonArray a = v.toArray();
  return P3(a[0].toDouble(), a[1].toDouble(), a[2].toDouble());
}

inline vlt::test::OracleResult oracle(const char* mode, const QJsonObject& input)
{
  return vlt::test::runPython("tests/base/axis/axis_oracle.py", {mode}, QJsonDocument(input).toJson());
}

// |a . b| = |a| |b|: the same direction up to sign.
inline double parallelError(const P3& a, const P3& b) { return std::fabs(std::fabs(a * b) - norm(a) * norm(b)); }

using vlt::test::labelledSurface;

class Axes : public vlt::test::WithMesh {
protected:
  // nx by ny squares of side h, cut into triangles, labelled by label(centre).
  Cells grid(const QString& cc, unsigned nx, unsigned ny, double h, const std::function<int(const P3&)>& label)
  {
    return labelledSurface(*mesh, cc, vlt::test::plane(nx, ny, h, 0.0), label);
  }
};

} // namespace axistest
