#pragma once

// Helpers of the mesh signal tests: triangulated analytic surfaces with outward orientation and a
// process record with one stack and its mesh.

#include "PythonOracle.h"
#include "Surfaces.h"
#include "ThreadCount.h"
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

using vlt::test::Cells;
using vlt::test::Surface;
using vlt::test::addSurface;
using vlt::test::plane;
using vlt::test::sphere;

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

// Spans ("Min Dist", "Max Dist") from a surface above a stack that reach far past it: the far end
// alone, both ends on either side (so far off that a sample's step no longer moves their
// points), and a far end whose length in voxels overflows when squared.
struct FarSpan {
  const char* minDist;
  const char* maxDist;
};
inline const std::vector<FarSpan>& farSpans()
{
  static const std::vector<FarSpan> spans = {{"0", "1e5"},      {"0", "1e11"},     {"0", "1e20"},  {"-1e17", "1e17"},
                                             {"1e17", "-1e17"}, {"-1e20", "1e20"}, {"0", "1e155"}};
  return spans;
}

// A record whose current stack "Stack1" holds a mesh.
using WithMesh = vlt::test::WithMesh;

using vlt::test::withThreads;

}
