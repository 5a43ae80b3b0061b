#pragma once

// Helpers of the distance and diffusion tests: a record with one stack whose mesh holds a surface,
// the python oracle (numpy, scipy) and the surface as its JSON input.

#include "OracleJson.h"
#include "PythonOracle.h"
#include "StackMesh.h"
#include "StderrCapture.h"
#include "Surfaces.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace vlt::test {

// A mesh on the current stack holding the surface as complex "Mesh".
struct SurfaceWorld : StackMesh {
  Cells cells;
  explicit SurfaceWorld(const Surface& s) { cells = addSurface(mesh, "Mesh", s); }
  CCStructure& cs() { return mesh.ccStructure("Mesh"); }
  // The position of each vertex in the surface's point list.
  std::map<CCIndex, int> pointNumbers() const
  {
    std::map<CCIndex, int> numbers;
    for(std::size_t i = 0; i < cells.vertices.size(); ++i)
      numbers[cells.vertices[i]] = int(i);
    return numbers;
  }
  void select(const std::vector<int>& points)
  {
    for(int p : points)
      mesh.indexAttr()[cells.vertices[std::size_t(p)]].selected = true;
  }
};

// Runs distance_oracle.py with one command and its JSON input.
inline OracleResult distanceOracle(const QString& command, const QJsonObject& input)
{
  return runPython("tests/base/distance/distance_oracle.py", {command}, QJsonDocument(input).toJson(QJsonDocument::Compact));
}

// The values of the listed cells, in order (NaN for a cell without a value).
inline std::vector<double> valuesOf(const AttrMap<CCIndex, double>& signal, const std::vector<CCIndex>& cells)
{
  std::vector<double> out;
  for(const CCIndex& c : cells)
    out.push_back(signal.count(c) ? signal[c] : std::nan(""));
  return out;
}

// A jittered flat sheet of n by n squares of side 1, so that no two angles repeat.
inline Surface jitteredSheet(unsigned n)
{
  Surface s = plane(n, n, 1.0, 0.0);
  for(std::size_t i = 0; i < s.points.size(); ++i) {
    s.points[i][0] += 0.3 * std::sin(7.1 * double(i));
    s.points[i][1] += 0.3 * std::cos(3.7 * double(i));
    s.points[i][2] = 0.2 * std::sin(1.3 * double(i));
  }
  return s;
}

}
