// The four Krylov solvers on a cotangent Poisson system with a Dirichlet row.

#include "SolverTestUtil.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>

using namespace vlt;
using namespace vlt::test;

namespace {

using Nhbd = DistNhbd<CCStructure>;
using M1 = Matrix<1, 1, double>;
using Mat = DMatrix<Nhbd, M1, V1, double>;
using Vec = DVector<Nhbd, M1, V1, double>;
using SolverFn = int (*)(Mat&, Vec&, Vec&, double, unsigned int, double, int, double*);

struct VertexRec {
  V1 x, b;
  M1 diag;
};
struct EdgeRec {
  M1 off;
};

// The cotangent Laplacian of a jittered 5 x 5 triangulated grid, its first vertex held at 0 (unit
// row and column), the right-hand side the vertex areas; symmetric positive definite.
struct Poisson {
  static constexpr unsigned W = 5;
  // Edge j of the graph is ends[j]; the pairs come sorted, with the smaller index first.
  std::vector<std::pair<unsigned, unsigned>> ends;
  // The pointers are filled late, because the graph needs the finished edge list. The order of the
  // members matters too: they are destroyed from last to first, so the matrix and vectors go
  // before the attributes, and these before the maps and the neighbourhood they point to.
  std::unique_ptr<Graph> g;
  std::unique_ptr<Nhbd> nhbd;
  AttrMap<CCIndex, VertexRec> vertices;
  AttrMap<CCIndex, EdgeRec> edges;
  std::unique_ptr<DistVertexAttr<Nhbd, VertexRec, V1>> xs, bs;
  std::unique_ptr<DistVertexAttr<Nhbd, VertexRec, M1>> diag;
  std::unique_ptr<DistEdgeSymmetricAttr<Nhbd, EdgeRec, M1>> off;
  std::unique_ptr<Mat> A;
  std::unique_ptr<Vec> x, b;
  // The same matrix as row, column and value triplets for the oracle.
  QJsonArray rows, cols, vals;

  explicit Poisson(bool zeroMatrix = false)
  {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> jitter(-0.25, 0.25);
    std::vector<Vector<2, double>> pos;
    for(unsigned r = 0; r < W; ++r)
      for(unsigned c = 0; c < W; ++c) {
        // The border stays in place. Without the shifts, the angles facing a diagonal edge would
        // be right angles with cotangent 0, and the diagonals would drop out of the matrix.
        const bool inner = r > 0 && c > 0 && r + 1 < W && c + 1 < W;
        pos.emplace_back(c + (inner ? jitter(random) : 0.0), r + (inner ? jitter(random) : 0.0));
      }
    std::vector<std::array<unsigned, 3>> triangles;
    std::map<std::pair<unsigned, unsigned>, double> weight;
    std::vector<double> area(W * W, 0.0);
    for(unsigned r = 0; r + 1 < W; ++r)
      for(unsigned c = 0; c + 1 < W; ++c) {
        const unsigned i = r * W + c;
        triangles.push_back({i, i + 1, i + W + 1});
        triangles.push_back({i, i + W + 1, i + W});
      }
    for(const auto& t : triangles)
      for(unsigned k = 0; k < 3; ++k) {
        // The corner o faces the edge a b. The dot product over the cross product is the cotangent
        // of its angle, and an inner edge collects a half from both its triangles. For a corner
        // with u = (1, 0) and v = (1, 1), both products are 1: the weight grows by 0.5, and o gets
        // 1/6, a third of the triangle's area 1/2.
        const unsigned o = t[k], a = t[(k + 1) % 3], b = t[(k + 2) % 3];
        const Vector<2, double> u = pos[a] - pos[o], v = pos[b] - pos[o];
        const double cross = std::abs(u[0] * v[1] - u[1] * v[0]);
        weight[std::minmax(a, b)] += 0.5 * (u * v) / cross;
        area[o] += cross / 6;
      }
    // Runs in key order, which is what makes the test for a == 0 below enough to find the edges at
    // vertex 0.
    for(const auto& e : weight)
      ends.push_back(e.first);
    g = std::make_unique<Graph>(W * W, ends);
    nhbd = std::make_unique<Nhbd>(&g->cs);

    std::vector<double> diagonal(W * W, 0.0);
    for(std::size_t j = 0; j < ends.size(); ++j) {
      const auto [a, c] = ends[j];
      // The row of a neighbour of vertex 0 keeps its diagonal weight; x0 = 0 drops the coupling.
      const double full = zeroMatrix ? 0.0 : weight[ends[j]], w = a == 0 ? 0.0 : full;
      // One value per edge serves both directions, so the matrix is symmetric by construction.
      edges[g->edges[j]].off(0, 0) = -w;
      diagonal[a] += full;
      diagonal[c] += full;
      if(w != 0)
        for(const auto& rc : {std::make_pair(a, c), std::make_pair(c, a)}) {
          rows.append(int(rc.first));
          cols.append(int(rc.second));
          vals.append(-w);
        }
    }
    // Replaces the weights gathered above. With its couplings dropped and a right-hand side of 0,
    // row 0 reads x0 = 0.
    diagonal[0] = zeroMatrix ? 0.0 : 1.0;
    for(unsigned i = 0; i < W * W; ++i) {
      VertexRec& rec = vertices[g->vertices[i]];
      rec.diag(0, 0) = diagonal[i];
      // In the zero matrix case the right-hand side is 1 everywhere, so the solvers start with a
      // residual that is not 0.
      rec.b[0] = zeroMatrix ? 1.0 : (i == 0 ? 0.0 : area[i]);
      rows.append(int(i));
      cols.append(int(i));
      vals.append(diagonal[i]);
    }

    xs = std::make_unique<DistVertexAttr<Nhbd, VertexRec, V1>>(nhbd.get(), &vertices, &VertexRec::x);
    bs = std::make_unique<DistVertexAttr<Nhbd, VertexRec, V1>>(nhbd.get(), &vertices, &VertexRec::b);
    diag = std::make_unique<DistVertexAttr<Nhbd, VertexRec, M1>>(nhbd.get(), &vertices, &VertexRec::diag);
    off = std::make_unique<DistEdgeSymmetricAttr<Nhbd, EdgeRec, M1>>(nhbd.get(), &edges, &EdgeRec::off);
    A = std::make_unique<Mat>(nhbd.get(), diag.get(), off.get());
    x = std::make_unique<Vec>(nhbd.get(), xs.get());
    b = std::make_unique<Vec>(nhbd.get(), bs.get());
    // The neighbourhood goes first, since the others lay out their values by its rows and entries.
    // x is not written here; solve() sets it on the device.
    nhbd->write();
    bs->write();
    diag->write();
    off->write();
  }

  int solve(SolverFn fn, double tolerance, unsigned int maxIter, double bound = 1e100)
  {
    // Starts from x = 0, so that a solve does not profit from the one before it.
    fillGPU(0, x->device());
    const int count = fn(*A, *x, *b, tolerance, maxIter, bound, 0, &reached);
    xs->read();
    return count;
  }
  double reached = 0;  // the residual measure the last solve ended at
  double xAt(unsigned i) { return vertices[g->vertices[i]].x[0]; }
};

struct Named {
  const char* name;
  SolverFn fn;
};
// The order is relied on: the tolerances and expected counts below are listed by the same index,
// and the last test picks entries 0 and 2.
const Named solvers[] = {{"CG", &CG<Nhbd, M1, V1, double>},
                         {"CGPreCond", &CGPreCond<Nhbd, M1, V1, double>},
                         {"BiCGStab", &BiCGStab<Nhbd, M1, V1, double>},
                         {"BiCGStabPreCond", &BiCGStabPreCond<Nhbd, M1, V1, double>}};

TEST(Krylov, SolversMatchTheSparseDirectSolve)
{
  Poisson p;
  QJsonArray rhs;
  for(unsigned i = 0; i < Poisson::W * Poisson::W; ++i)
    rhs.append(p.vertices[p.g->vertices[i]].b[0]);
  const OracleResult r = runOracle(
      "spsolve", {{"n", int(Poisson::W * Poisson::W)}, {"rows", p.rows}, {"cols", p.cols}, {"vals", p.vals}, {"b", rhs}});
  SOLVER_ORACLE_OR_SKIP(r);
  const std::vector<double> expected = fromJson(r.json()["x"]);
  ASSERT_EQ(expected.size(), Poisson::W * Poisson::W);
  // The measures are r.r and r.z for the CG forms, |r| for BiCGStab.
  const double tolerance[] = {1e-26, 1e-26, 1e-13, 1e-13};
  // The limits match across the forms: r.r at 1e-26 is |r| at 1e-13.
  for(std::size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(solvers[s].name);
    const int count = p.solve(solvers[s].fn, tolerance[s], 1000);
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 1000);
    EXPECT_LE(p.reached, tolerance[s]);
    // Stopped at the limit far from the solution: the measure says it did not converge.
    EXPECT_EQ(p.solve(solvers[s].fn, tolerance[s], 3), s == 0 ? 4 : 3);
    EXPECT_GT(p.reached, tolerance[s]);
    // The short run has overwritten x, so the system is solved again before the values are
    // compared.
    p.solve(solvers[s].fn, tolerance[s], 1000);
    for(unsigned i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(p.xAt(i), expected[i], 1e-8) << "vertex " << i;
  }
}

TEST(Krylov, IterationLimitsAndStartTests)
{
  Poisson p;
  struct Case {
    const char* name;
    unsigned int maxIter;
    double tolerance;
    double bound;
    // CG counts one more than the others when it stops at the limit: 4 for a maximum of 3, and 1
    // for a maximum of 0.
    int expected[4];  // CG, CGPreCond, BiCGStab, BiCGStabPreCond
  };
  // A measure is never negative here, so a tolerance of -1 leaves the limit as the way to stop. A
  // bound of 0 is already reached by the start residual, so no iteration is made.
  const Case cases[] = {
    {"maximum 0", 0, 1e-26, 1e100, {1, 0, 0, 0}},
    {"tolerance never met", 3, -1, 1e100, {4, 3, 3, 3}},
    {"measure at the bound", 100, 1e-26, 0, {0, 0, 0, 0}},
  };
  for(const Case& c : cases)
    for(std::size_t s = 0; s < 4; ++s) {
      SCOPED_TRACE(std::string(c.name) + ", " + solvers[s].name);
      EXPECT_EQ(p.solve(solvers[s].fn, c.tolerance, c.maxIter, c.bound), c.expected[s]);
    }

  // x already solves the system: no iteration, x unchanged.
  std::vector<double> start;
  // Runs from -1 at vertex 0 to 1.4 at vertex 24. Vertex 0 need not be 0 here, as the right-hand
  // side is computed from this x.
  for(unsigned i = 0; i < Poisson::W * Poisson::W; ++i)
    start.push_back(p.vertices[p.g->vertices[i]].x[0] = 0.1 * i - 1);
  for(const Named& s : solvers) {
    SCOPED_TRACE(s.name);
    // Computing b by the matrix product itself lets the start residual come out as exactly 0, so
    // even a tolerance of 0 is met at once.
    p.xs->write();
    *p.b = *p.A * *p.x;
    EXPECT_EQ(s.fn(*p.A, *p.x, *p.b, 0, 100, 1e100, 0, nullptr), 0);
    p.xs->read();
    for(unsigned i = 0; i < start.size(); ++i)
      EXPECT_EQ(p.xAt(i), start[i]);
  }
}

TEST(Krylov, ZeroCurvatureLeavesXFinite)
{
  // A = 0, b = 1: p.Ap is 0 in the first iteration.
  Poisson p(true);
  const struct {
    const char* name;
    SolverFn fn;
    int expected;
  } cases[] = {{"CG", solvers[0].fn, 0}, {"BiCGStab", solvers[2].fn, 20}};
  // CG stops at once with a count of 0, while BiCGStab goes on to the limit of 20. Either way x
  // must stay exactly 0: a division by the zero curvature would leave an infinity or a NaN, and
  // both fail the comparison.
  for(const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(p.solve(c.fn, 1e-12, 20), c.expected);
    for(unsigned i = 0; i < Poisson::W * Poisson::W; ++i)
      EXPECT_EQ(p.xAt(i), 0.0);
  }
}

} // namespace
