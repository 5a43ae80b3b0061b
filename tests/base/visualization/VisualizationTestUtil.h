#pragma once

// A mesh on a stack in a shared data record, labelled sheets to outline and colour, and the outside
// checks of the python oracle.

#include "MeshProcessVisualization.hpp"
#include "PythonOracle.h"
#include "StackMesh.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/ProcessData.h"
#include "data/Mesh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vlt::test {

using P3 = Vector<3, double>;

struct VisWorld : StackMesh {
  // The process with its default parameters and these values (the one instance of each process
  // keeps the values of earlier runs).
  Process& process(const QString& name, const std::vector<std::pair<QString, QString>>& parms = {})
  {
    Process* p = setup.getProcess(name);
    EXPECT_NE(p, nullptr) << name.toStdString();
    EXPECT_TRUE(p->setParms(p->parmDefaults()));
    for(const auto& parm : parms)
      p->setParm(parm.first, parm.second);
    return *p;
  }
};

// A flip-table surface from vertex positions and faces (vertex numbers in their cyclic order),
// every vertex with the normal (0, 0, 1), each face with its label. Cells are numbered in the
// order given, faces in ascending index order.
struct Sheet {
  std::vector<P3> pos;
  std::vector<std::vector<unsigned>> faces;
  std::vector<int> labels;
  std::vector<CCIndex> vertices, faceCells;

  void build(Mesh& mesh, const QString& cc)
  {
    for(std::size_t i = 0; i < pos.size(); ++i)
      vertices.push_back(CCIndexFactory.getIndex());
    for(std::size_t i = 0; i < faces.size(); ++i)
      faceCells.push_back(CCIndexFactory.getIndex());
    CCStructure& cs = mesh.ccStructure(cc);
    cs = CCStructure(2);
    ASSERT_TRUE(ccFromFaces(cs, vertices, faceCells, faces));
    AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
    for(std::size_t i = 0; i < pos.size(); ++i) {
      ia[vertices[i]].pos = pos[i];
      ia[vertices[i]].nrml = P3(0, 0, 1);
    }
    for(std::size_t f = 0; f < faces.size(); ++f) {
      ia[faceCells[f]].label = labels[f];
      ia[faceCells[f]].nrml = P3(0, 0, 1);
    }
    mesh.setCCName(cc);
  }
};

// An nx x ny grid of unit squares; label(x, y) labels the square at (x, y).
template <typename Label>
Sheet grid(int nx, int ny, Label label)
{
  Sheet s;
  for(int y = 0; y <= ny; ++y)
    for(int x = 0; x <= nx; ++x)
      s.pos.push_back(P3(x, y, 0));
  const auto v = [nx](int x, int y) { return unsigned(y * (nx + 1) + x); };
  for(int y = 0; y < ny; ++y)
    for(int x = 0; x < nx; ++x) {
      s.faces.push_back({v(x, y), v(x + 1, y), v(x + 1, y + 1), v(x, y + 1)});
      s.labels.push_back(label(x, y));
    }
  return s;
}

// The oracle script with these arguments and a JSON object on its standard input.
inline OracleResult oracle(const QStringList& args, const QJsonObject& input = QJsonObject())
{
  return runPython("tests/base/visualization/visualization_oracle.py", args,
                   input.isEmpty() ? QByteArray() : QJsonDocument(input).toJson(QJsonDocument::Compact));
}

}
