#pragma once

// Shared pieces of the cell-maker tests: points as JSON for the outside checks, vertex positions,
// thrown texts, small files, and counting the numbers a call draws from rand().

#include "PythonOracle.h"
#include "ThrownText.h"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "geom/Vector.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vlt::test {

using P3 = Vector<3, double>;

inline QJsonArray jsonPoints(const std::vector<P3>& points)
{
  QJsonArray a;
  for(const P3& p : points)
    a.append(QJsonArray{p.x(), p.y(), p.z()});
  return a;
}

inline OracleResult cellMakerOracle(const char* command, const QJsonObject& query)
{
  return runPython("tests/cellmaker/sampling/cellmaker_oracle.py", {command},
                   QJsonDocument(query).toJson(QJsonDocument::Compact));
}

// The positions of the complex's vertices, in its order.
inline std::vector<P3> positions(Mesh& mesh, const QString& cc)
{
  std::vector<P3> p;
  for(CCIndex v : mesh.ccStructure(cc).cellsOfDimension(0))
    p.push_back(mesh.indexAttr()[v].pos);
  return p;
}

// The text a call throws, as a QString ("" when nothing is thrown).
template <typename F> QString thrown(F&& f) { return QString::fromStdString(thrownText(f)); }

// Files in the test's own working folder.
inline void writeTextFile(const QString& name, const QByteArray& text)
{
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}
inline QByteArray readTextFile(const QString& name)
{
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How many numbers f takes from rand(): the position, in the sequence of a fixed seed, of the first
// number drawn after it.
template <typename F> int drawsOf(F&& f)
{
  std::srand(4321);
  std::vector<int> sequence;
  for(int i = 0; i < 64; ++i)
    sequence.push_back(std::rand());
  std::srand(4321);
  f();
  const int next = std::rand();
  for(int i = 0; i < int(sequence.size()); ++i)
    if(sequence[i] == next)
      return i;
  return -1;
}

}
