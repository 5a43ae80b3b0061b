// The three-component solver as the FEM library instances it: its graph, and its methods on a
// spring towards a rest position, dx = -k (x - x0).

#include "VLTProcessFem.h"

#include "PythonOracle.h"
#include "Surfaces.h"
#include "ThrownText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vlt::test {
namespace {

using fem::Solver3;
using fem::SolverDerivs3;

// A provider without elements: each vertex is pulled to the same rest point on its own, so the
// result of each method can be worked out by hand. The using lines bring back the base overloads
// that the overrides below would otherwise hide.
struct Spring : SolverDerivs3 {
  using SolverDerivs3::calcDerivatives;
  using SolverDerivs3::calcJacobian;
  using SolverDerivs3::getValues;
  using SolverDerivs3::setValues;

  // Stands in for mesh positions. getValues and setValues carry it to and from the solver, and
  // tests fill it before the run and read the result from it.
  AttrMap<CCIndex, Point3d> values;
  Point3d rest{1, 2, 3};
  double k = 1;
  std::atomic<int> evaluations{0};
  std::vector<std::pair<CCIndex, int>> fixed;  // vertex, component

  void initDerivs(Solver3&, VertexAttr& vertexData, EdgeAttr&) override
  {
    for(const auto& f : fixed)
      vertexData[f.first].dirichlet[std::size_t(f.second)] = 1;
  }
  void getValues(const Solver3&, CCIndex v, Point3d& x) override { x = values[v]; }
  void setValues(const Solver3&, CCIndex v, const Point3d& x) override { values[v] = x; }
  void calcDerivatives(const Solver3& s, VertexAttr& vertexData) override
  {
    // Counted in the overload for the whole graph, so one evaluation adds one whatever the number
    // of vertices. The qualified base call then goes through the vertices.
    ++evaluations;
    SolverDerivs3::calcDerivatives(s, vertexData);
  }
  // Subtracted from dx instead of assigned, as providers share it. The derivative by the vertex's
  // own position is -k on the diagonal, which calcJacobian adds below.
  void calcDerivatives(const Solver3&, CCIndex v, Point3d& dx) override { dx -= (values[v] - rest) * k; }
  void calcJacobian(const Solver3&, CCIndex, Block& j) override
  {
    for(std::size_t c = 0; c < 3; ++c)
      j(c, c) -= k;
  }
  // No vertex acts on another, so the blocks between neighbours stay as they are.
  void calcJacobian(const Solver3&, CCIndex, CCIndex, Block&) override {}
};

// One square cut into two triangles: four vertices, five edges.
struct Square {
  CCStructure cs{2};
  Cells cells;
  Square()
  {
    const Surface s = plane(1, 1, 1, 0);
    for(std::size_t i = 0; i < s.points.size(); ++i)
      cells.vertices.push_back(CCIndexFactory.getIndex());
    for(std::size_t i = 0; i < s.triangles.size(); ++i)
      cells.faces.push_back(CCIndexFactory.getIndex());
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(ccFromTriangles(cs, cells.vertices, cells.faces, s.triangles));
  }
};

// Adds the pair across the square that no edge joins, and a pair to a vertex outside the complex.
struct PairAdder : Spring {
  // To be set before initSolver, which calls initDerivs.
  CCIndex a, b, extra;
  std::size_t indicesDrawn = 0;
  void initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override
  {
    Spring::initDerivs(solver, vertexData, edgeData);
    solver.addEdge(a, b);
    // Drawing an index here and another at the end brackets the two calls between them. If the
    // repeated pair draws none and the new pair one, the values are n and n + 2, and n + 2 - n - 1
    // = 1. This holds as long as nothing else draws indices meanwhile.
    const CCIndex before = CCIndexFactory.getIndex();
    solver.addEdge(b, a);  // already joined: nothing new
    solver.addEdge(a, extra);
    indicesDrawn = std::size_t(CCIndexFactory.getIndex().value - before.value) - 1;
  }
};

TEST(FemSolverGraph, ProvidersAddPairsAndVerticesOnlyWhileInitialising)
{
  Square sq;
  const std::vector<CCIndex>& v = sq.cells.vertices;
  PairAdder adder;
  // plane(1, 1) joins 0-1, 1-3, 3-2, 2-0 and the diagonal 0-3; 1 and 2 are not joined.
  adder.a = v[1];
  adder.b = v[2];
  adder.extra = CCIndexFactory.getIndex();
  Solver3 solver;
  solver.derivs.push_back(&adder);
  solver.initSolver(&sq.cs);
  // Four corners and the extra vertex make five; five edges of the square, the pair 1-2 and the
  // pair to the extra vertex make seven.
  EXPECT_EQ(solver.graph.cellsOfDimension(0).size(), 5u);
  EXPECT_EQ(solver.graph.cellsOfDimension(1).size(), 7u);
  EXPECT_EQ(adder.indicesDrawn, 1u) << "the repeated pair draws no index, the new one draws one";
  // The two directions of a pair are separate edges, so each can hold its own Jacobian block.
  EXPECT_FALSE(solver.graph.orientedEdge(v[2], v[1]) == solver.graph.orientedEdge(v[1], v[2]));

  // These two vertices are already joined, yet the call still throws: it is the time of the call
  // that is refused, not the pair.
  const std::string outside = thrownText([&] { solver.addEdge(v[0], v[1]); });
  EXPECT_EQ(outside, "Solver::addEdge called outside of SolverDerivs::initDerivs");
}

// The parameters are kept as text because setParm takes them that way.
struct MethodCase {
  const char* method;
  const char* step;
  const char* dt;
  const char* maxSteps;
  const char* maxNorm;
  int evaluations;
  double error;  // x - x0 after the run, per component, from 1 at the start
};

TEST(FemSolverMethods, SpringTowardsRest)
{
  const double k = 0.5;
  // Backward Euler divides the error by (1 + h k): one step of 0.5 gives 1 / 1.25 = 0.8. The
  // spring is linear, so a single Newton step lands on the rest position and leaves no error.
  const MethodCase cases[] = {
      // Steps 1, 1 and 0.5: the error shrinks by (1 - h k) each.
      {"Euler", "2.5", "1", "10", "10", 3, (1 - k) * (1 - k) * (1 - 0.5 * k)},
      {"Backward Euler", "0.5", "0.5", "1", "10", 1, 1 / (1 + 0.5 * k)},
      {"Backward Euler", "3", "1.5", "2", "10", 2, 1 / ((1 + 1.5 * k) * (1 + 1.5 * k))},
      // Increment norms of 0.56 and 0.44 exceed 2 Max Norm: Dt shrinks by 0.7 twice and the system
      // is rescaled, never evaluated again; 0.33 at Dt 0.49 is taken.
      {"Backward Euler", "1", "1", "1", "0.2", 1, 1 / (1 + 0.49 * k)},
      {"Newton", "1", "1", "1", "10", 1, 0},
  };
  for(const MethodCase& m : cases) {
    SCOPED_TRACE(std::string(m.method) + " Step " + m.step + " Dt " + m.dt);
    Square sq;
    Spring spring;
    spring.k = k;
    // Each component starts with an error of 1, so the error after the run is directly the product
    // of the step factors.
    for(CCIndex v : sq.cells.vertices)
      spring.values[v] = spring.rest + Point3d(1, 1, 1);
    const CCIndex pinned = sq.cells.vertices[2];
    spring.fixed = {{pinned, 1}};
    Solver3 solver;
    solver.setParm("Method", m.method);
    solver.setParm("Solver Type", "Conjugate Gradient");
    // Tight enough for the linear solve not to show in the comparison at 1e-12 below.
    solver.setParm("CG Tolerance", "1e-28");
    solver.setParm("CG Max Iter", "100");
    solver.setParm("Step", m.step);
    solver.setParm("Dt", m.dt);
    solver.setParm("Max Steps", m.maxSteps);
    solver.setParm("Max Norm", m.maxNorm);
    solver.setParm("Print Stats", "No");
    solver.derivs.push_back(&spring);
    // The provider has to be in the list by now: this call runs its initDerivs, which sets the
    // flag of the pinned component.
    solver.initSolver(&sq.cs);
    solver.solve();
    EXPECT_EQ(spring.evaluations.load(), m.evaluations);
    for(CCIndex v : sq.cells.vertices)
      for(std::size_t c = 0; c < 3; ++c) {
        // Only component 1 of the pinned vertex keeps its starting error; its other two components
        // move like those of the free vertices.
        const double expected = v == pinned && c == 1 ? 1.0 : m.error;
        EXPECT_NEAR(spring.values[v][c] - spring.rest[c], expected, 1e-12) << c;
      }
  }
}

}
}

namespace vlt::test {
namespace {

// All pairs of the square joined, so that every block of a dense matrix has a place.
struct Complete : Spring {
  // To be filled before initSolver. This initDerivs does not call the one of Spring, so entries in
  // `fixed` have no effect here.
  std::vector<CCIndex> vertices;
  void initDerivs(Solver3& solver, VertexAttr&, EdgeAttr&) override
  {
    // Pairs that are already joined add nothing, so the loop need not leave them out; of the six
    // pairs only 1-2 is new.
    for(std::size_t i = 0; i < vertices.size(); ++i)
      for(std::size_t j = i + 1; j < vertices.size(); ++j)
        solver.addEdge(vertices[i], vertices[j]);
  }
};

TEST(FemSolverSystems, DenseBlocksMultiplyAndSolveAsScipy)
{
  using Nhbd = Solver3::Nhbd;
  using Block = Solver3::Block;
  using VD = Solver3::SolverVertexData;
  using ED = Solver3::SolverEdgeData;
  Square sq;
  const std::vector<CCIndex>& v = sq.cells.vertices;
  Complete complete;
  complete.vertices = v;
  Solver3 solver;
  solver.derivs.push_back(&complete);
  solver.initSolver(&sq.cs);
  ASSERT_EQ(solver.graph.cellsOfDimension(1).size(), 6u);

  // M = B B^T + 12 I, symmetric positive definite, 12 x 12.
  const std::size_t n = 12;
  // The fixed seed repeats the same matrix from run to run.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> uniform(-1, 1);
  std::vector<double> B(n * n), M(n * n, 0.0), x(n), b(n);
  for(double& e : B)
    e = uniform(random);
  for(std::size_t r = 0; r < n; ++r)
    for(std::size_t c = 0; c < n; ++c) {
      // Entry (r, c) is the product of rows r and c of B, hence symmetric. Adding 12 on the
      // diagonal keeps every eigenvalue at 12 or more, and conjugate gradients need such a
      // positive definite matrix.
      for(std::size_t k = 0; k < n; ++k)
        M[r * n + c] += B[r * n + k] * B[c * n + k];
      if(r == c)
        M[r * n + c] += double(n);
    }
  for(double& e : x)
    e = uniform(random);
  QJsonArray rows, cols, vals, rhs;
  for(std::size_t i = 0; i < 4; ++i)
    for(std::size_t j = 0; j < 4; ++j) {
      // Block (i, j) covers scalar rows 3i to 3i + 2 and columns 3j to 3j + 2. For i = 1, j = 2, r
      // = 0, c = 1 that is row 3, column 7, entry M[43]. The oracle gets the same entries as
      // triplets.
      Block& block = i == j ? solver.vertexAttr[v[i]].jacobian : solver.edgeAttr[solver.graph.orientedEdge(v[i], v[j])].jacobian;
      for(std::size_t r = 0; r < 3; ++r)
        for(std::size_t c = 0; c < 3; ++c) {
          block(r, c) = M[(3 * i + r) * n + 3 * j + c];
          rows.append(int(3 * i + r));
          cols.append(int(3 * j + c));
          vals.append(block(r, c));
        }
    }
  for(std::size_t i = 0; i < 4; ++i)
    for(std::size_t c = 0; c < 3; ++c)
      solver.vertexAttr[v[i]].increment[c] = x[3 * i + c];

  Nhbd nhbd(&solver.graph);
  DistVertexAttr<Nhbd, VD, Block> diag(&nhbd, &solver.vertexAttr, &VD::jacobian);
  DistEdgeAttr<Nhbd, ED, Block> off(&nhbd, &solver.edgeAttr, &ED::jacobian);
  DistVertexAttr<Nhbd, VD, Point3d> xs(&nhbd, &solver.vertexAttr, &VD::increment);
  DistVertexAttr<Nhbd, VD, Point3d> ys(&nhbd, &solver.vertexAttr, &VD::dx);
  Solver3::DMat A(&nhbd, &diag, &off);
  Solver3::DVec X(&nhbd, &xs), Y(&nhbd, &ys);
  // The blocks and x were filled on the host, so they are sent to the device before the product,
  // and the result is read back into dx before it is compared.
  nhbd.write();
  diag.write();
  off.write();
  xs.write();
  Y.device();
  Y = A * X;
  ys.read();
  for(std::size_t i = 0; i < 4; ++i)
    for(std::size_t r = 0; r < 3; ++r) {
      double expected = 0;
      for(std::size_t c = 0; c < n; ++c)
        expected += M[(3 * i + r) * n + c] * x[c];
      EXPECT_NEAR(solver.vertexAttr[v[i]].dx[r], expected, 1e-12);
      // The right-hand side is the product just computed, so the oracle and the solvers below work
      // on the same b.
      rhs.append(solver.vertexAttr[v[i]].dx[r]);
    }

  const OracleResult oracle = runPython("tests/base/solver/solver_oracle.py", {"spsolve"},
                                        QJsonDocument(QJsonObject{{"n", int(n)}, {"rows", rows}, {"cols", cols},
                                                                  {"vals", vals}, {"b", rhs}})
                                            .toJson(QJsonDocument::Compact));
  // Without Python the test ends here, after the product has been checked.
  VLT_PYTHON_OR_SKIP(oracle);
  const QJsonArray solved = oracle.json()["x"].toArray();
  ASSERT_EQ(std::size_t(solved.size()), n);
  using Fn = int (*)(Solver3::DMat&, Solver3::DVec&, Solver3::DVec&, double, unsigned int, double, int, double*);
  const std::pair<const char*, Fn> solvers[] = {{"CG", &CG<Nhbd, Block, Point3d, double>},
                                                {"CGPreCond", &CGPreCond<Nhbd, Block, Point3d, double>},
                                                {"BiCGStab", &BiCGStab<Nhbd, Block, Point3d, double>},
                                                {"BiCGStabPreCond", &BiCGStabPreCond<Nhbd, Block, Point3d, double>}};
  // Matched by position with the solvers above, so both lists must keep the same order.
  const double tolerance[] = {1e-26, 1e-26, 1e-13, 1e-13};
  for(std::size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(solvers[s].first);
    // Each solver starts from zero; otherwise it would be handed the solution of the one before. b
    // is sent again from dx, which the loop never reads back into, so it is the same for all four.
    fillGPU(0, X.device());
    ys.write();
    const int count = solvers[s].second(A, X, Y, tolerance[s], 200, 1e100, 0, nullptr);
    EXPECT_GT(count, 0);
    // This overwrites the increments on the host, which are then compared with the oracle's x in
    // the same 3i + c order.
    xs.read();
    for(std::size_t i = 0; i < 4; ++i)
      for(std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(solver.vertexAttr[v[i]].increment[c], solved[int(3 * i + c)].toDouble(), 1e-8);
  }
}

}
}
