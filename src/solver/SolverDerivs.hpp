#pragma once

// The derivative provider interface of the solver. A provider supplies, for the vertices of the
// solver's graph, its current values, its contribution to their time derivatives and, for the
// implicit methods, its part of the Jacobian blocks. Contributions of several providers add up.
//
// A provider overrides either the per-vertex operations (and keeps the bulk ones, which loop over
// the graph) or a bulk operation itself. Without a per-vertex Jacobian of its own it gets one by
// central differences of its own contribution.

#include "solver/ParallelBlocks.hpp"
#include "solver/Solver.hpp"
#include "solver/SolverParms.hpp"

#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

namespace vlt {

template <typename V> class SolverDerivs : public virtual SolverDerivParms {
public:
  using VertexData = typename Solver<V>::SolverVertexData;
  using EdgeData = typename Solver<V>::SolverEdgeData;
  using VertexAttr = typename Solver<V>::VertexAttr;
  using EdgeAttr = typename Solver<V>::EdgeAttr;
  using Block = typename Solver<V>::Block;
  static constexpr std::size_t N = Solver<V>::N;

  // Set by the solver's initSolver from "Delta", "OMP Get Set", "OMP Derivs", "OMP Jac Diag" and
  // "OMP Jac Nhbs": the step of the numerical Jacobian, and which bulk loops run on all threads.
  double delta = 1e-6;
  bool ompGetSet = false;
  bool ompDerivs = false;
  bool ompJacDiag = false;
  bool ompJacNhbs = false;

  SolverDerivs() = default;
  SolverDerivs(const SolverDerivs&) = delete;
  SolverDerivs& operator=(const SolverDerivs&) = delete;
  virtual ~SolverDerivs() = default;

  // Called at every initSolver, after the graph is built and the records cleared: the provider may
  // add graph edges (solver.addEdge), set `dirichlet` flags and prepare its data.
  virtual void initDerivs(Solver<V>&, VertexAttr&, EdgeAttr&) {}

  // Writes the provider's values of every graph vertex into `x` of its record.
  virtual void getValues(const Solver<V>& solver, VertexAttr& vertexData)
  {
    forEachVertex(solver, vertexData, ompGetSet, "SolverDerivs::getValues %1",
                  "SolverDerivs::getValues Unknown exception",
                  [&](CCIndex v, VertexData& d) { getValues(solver, v, d.x); });
  }
  virtual void getValues(const Solver<V>&, CCIndex, V&)
  {
    throw QString("SolverDerivs::getValues called unimplemented getValues(v)");
  }

  // Takes `x` of every graph vertex's record as the provider's values.
  virtual void setValues(const Solver<V>& solver, VertexAttr& vertexData)
  {
    forEachVertex(solver, vertexData, ompGetSet, "SolverDerivs::setValues %1",
                  "SolverDerivs::setValues Unknown exception",
                  [&](CCIndex v, VertexData& d) { setValues(solver, v, d.x); });
  }
  virtual void setValues(const Solver<V>&, CCIndex, const V&)
  {
    throw QString("SolverDerivs::setValues called unimplemented setValues(v)");
  }

  // Adds the provider's time derivative of every graph vertex to `dx` of its record.
  virtual void calcDerivatives(const Solver<V>& solver, VertexAttr& vertexData)
  {
    forEachVertex(solver, vertexData, ompDerivs, "SolverDerivs::calcDerivatives %1",
                  "SolverDerivs::calcDerivatives Unknown exception",
                  [&](CCIndex v, VertexData& d) { calcDerivatives(solver, v, d.dx); });
  }
  virtual void calcDerivatives(const Solver<V>&, CCIndex, V&)
  {
    throw QString("SolverDerivs::calcDerviatives called unimplemented calcDerivatives(v)");
  }

  // Adds the provider's diagonal blocks into the vertex records, then (when that went well) its
  // blocks d dx(v) / d x(n) for every graph neighbour n into the records of the edges v -> n.
  virtual void calcJacobian(const Solver<V>& solver, VertexAttr& vertexData, EdgeAttr& edgeData)
  {
    forEachVertex(solver, vertexData, ompJacDiag, "SolverDerivs::calcJacobian Error in diagonal %1",
                  "SolverDerivs::calcJacobian Unknown exception in diagonal",
                  [&](CCIndex v, VertexData& d) { calcJacobian(solver, v, d.jacobian); });
    forEachVertex(solver, vertexData, ompJacNhbs, "SolverDerivs::calcJacobian Error in off-diagonal %1",
                  "SolverDerivs::calcJacobian Unknown exception in off-diagonal", [&](CCIndex v, VertexData&) {
                    for(const CCIndex& n : solver.graph.neighbors(v))
                      calcJacobian(solver, v, n, edgeData[solver.graph.orientedEdge(v, n)].jacobian);
                  });
  }
  // Adds d dx(v) / d x(v) into j (row: derivative component, column: value component).
  virtual void calcJacobian(const Solver<V>& solver, CCIndex v, Block& j) { numericalJacobian(solver, v, v, j); }
  // Adds d dx(v) / d x(n) into j.
  virtual void calcJacobian(const Solver<V>& solver, CCIndex v, CCIndex n, Block& j)
  {
    numericalJacobian(solver, v, n, j);
  }

protected:
  // Central differences of this provider's contribution to dx(v) by the values of n, each
  // component perturbed by -delta and +delta from the values read at the start, which are put
  // back afterwards (also when a call throws; j is then unchanged). The evaluations of one
  // provider never overlap, since they change its stored values while they run: the results are
  // those of a run on one thread whatever the OMP settings say.
  void numericalJacobian(const Solver<V>& solver, CCIndex v, CCIndex n, Block& j)
  {
    std::lock_guard<std::mutex> guard(numericalLock);
    const double h = delta + delta;
    V x0;
    getValues(solver, n, x0);
    Block d;
    try {
      for(std::size_t c = 0; c < N; ++c) {
        V xs = x0;
        xs[c] = x0[c] - delta;
        V dm, dp;
        setValues(solver, n, xs);
        calcDerivatives(solver, v, dm);
        xs[c] = xs[c] + h;
        setValues(solver, n, xs);
        calcDerivatives(solver, v, dp);
        for(std::size_t i = 0; i < N; ++i)
          d(i, c) = (dp[i] - dm[i]) / h;
      }
    } catch(...) {
      setValues(solver, n, x0);
      throw;
    }
    setValues(solver, n, x0);
    j += d;
  }

private:
  // call(v, record) for every graph vertex and its record in vertexData (the solver's bound one
  // when vertexData is its own map), on all threads when `parallel`, each thread a contiguous
  // block. The first failure stops every thread before its next vertex; then the last QString
  // recorded is thrown as `failure` with it as %1, or `unknown` when there is none (or it is empty).
  template <typename F>
  void forEachVertex(const Solver<V>& solver, VertexAttr& vertexData, bool parallel, const char* failure,
                     const char* unknown, F&& call)
  {
    const std::vector<CCIndex>& vertices = solver.graph.cellsOfDimension(0);
    VertexData* const* bound = solver.boundOf(vertexData);
    std::mutex lock;
    QString message;
    std::atomic<bool> failed{false};
    parallelBlocks(vertices.size(), parallel ? solverThreads() : 1, [&](std::size_t i) {
      try {
        call(vertices[i], bound ? *bound[i] : vertexData[vertices[i]]);
        return true;
      } catch(const QString& e) {
        std::lock_guard<std::mutex> guard(lock);
        message = e;
      } catch(...) {
      }
      failed = true;
      return false;
    });
    if(failed)
      throw message.isEmpty() ? QString(unknown) : QString(failure).arg(message);
  }

  std::mutex numericalLock;
};

}
