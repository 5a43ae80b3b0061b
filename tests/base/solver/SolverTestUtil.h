#pragma once

// Fixtures of the solver tests: small graphs built cell by cell, value-holding providers, and the
// python oracle (numpy, scipy) that gives the outside answers.

#include "OracleJson.h"
#include "PythonOracle.h"
#include "TestGraph.h"

#include "solver/Instances.hpp"

#include "data/AttrMap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace vlt::test {

using V1 = Vector<1, double>;
using V2 = Vector<2, double>;

// A provider that keeps its values per vertex; concurrent calls for distinct vertices are safe.
template <typename V> struct ValueProvider : SolverDerivs<V> {
  using SolverDerivs<V>::getValues;
  using SolverDerivs<V>::setValues;
  using SolverDerivs<V>::calcDerivatives;
  using SolverDerivs<V>::calcJacobian;

  AttrMap<CCIndex, V> values;

  void getValues(const Solver<V>&, CCIndex v, V& x) override { x = values[v]; }
  void setValues(const Solver<V>&, CCIndex v, const V& x) override { values[v] = x; }
};

// x' = -k x at every vertex, with the exact diagonal Jacobian.
struct Decay : ValueProvider<V1> {
  double k = 1;
  void calcDerivatives(const Solver<V1>&, CCIndex v, V1& dx) override { dx[0] += -k * values[v][0]; }
  void calcJacobian(const Solver<V1>&, CCIndex, Matrix<1, 1, double>& j) override { j(0, 0) += -k; }
};

// x' = D times the sum over graph neighbours n of (x_n - x); the listed vertices are fixed. The
// Jacobian is the numerical default.
struct ChainDiffusion : ValueProvider<V1> {
  double D = 1;
  std::vector<CCIndex> fixed;
  void initDerivs(Solver<V1>&, Solver<V1>::VertexAttr& vertexData, Solver<V1>::EdgeAttr&) override
  {
    for(const CCIndex& v : fixed)
      vertexData[v].dirichlet[0] = 1;
  }
  void calcDerivatives(const Solver<V1>& solver, CCIndex v, V1& dx) override
  {
    const AttrMap<CCIndex, V1>& x = values;
    for(const CCIndex& n : solver.graph.neighbors(v))
      dx[0] += D * (x[n][0] - x[v][0]);
  }
};

template <typename V>
void setParms(Solver<V>& solver, std::initializer_list<std::pair<const char*, const char*>> parms)
{
  for(const auto& p : parms) {
    EXPECT_TRUE(solver.hasParm(p.first)) << p.first;
    solver.setParm(p.first, p.second);
  }
}

// Runs solver_oracle.py with one command and its JSON input.
inline OracleResult runOracle(const QString& command, const QJsonObject& input)
{
  return runPython("tests/base/solver/solver_oracle.py", {command}, QJsonDocument(input).toJson(QJsonDocument::Compact));
}

#define SOLVER_ORACLE_OR_SKIP(r)                                                                                   \
  do {                                                                                                             \
    if((r).code == 77)                                                                                             \
      GTEST_SKIP() << "python3 with numpy and scipy missing: " << (r).err.toStdString();                           \
    ASSERT_EQ((r).code, 0) << (r).err.toStdString();                                                               \
  } while(0)

}
