// Time stepping on x' = -kx and on a diffusion chain: sub-steps, order of accuracy, fixed
// components, the statistics lines and the direct solve.

#include "SolverTestUtil.h"
#include "ThrownText.h"

#include "StderrCapture.h"

#include <cmath>
#include <functional>
#include <string>

using namespace vlt;
using namespace vlt::test;

namespace {

using S1 = Solver<V1>;

const std::pair<const char*, const char*> quiet = {"Print Stats", "No"};

// The advice that ends the message of a diverged run of the method: only the methods that step
// by "Dt" are told to make it smaller.
std::string divergenceAdvice(const std::string& method)
{
  if(method == "Adaptive Euler")
    return "try a smaller Max Dt";
  if(method == "Newton")
    return "a Newton step does not depend on Dt: try Method \"BackwardEuler-Newton\"";
  if(method == "Diffusion Direct")
    return "a direct solve does not depend on Dt: try another Solver Type";
  return "try a smaller Dt";
}

// x' = 1, recording each value handed back.
struct Clock : ValueProvider<V1> {
  using ValueProvider<V1>::setValues;
  std::vector<double> handedBack;
  void calcDerivatives(const S1&, CCIndex, V1& dx) override { dx[0] += 1; }
  void setValues(const S1& s, CCIndex v, const V1& x) override
  {
    handedBack.push_back(x[0]);
    ValueProvider<V1>::setValues(s, v, x);
  }
};

TEST(TimeStepping, EulerSubSteps)
{
  struct Case {
    const char* step;
    const char* dt;
    const char* maxSteps;
    std::vector<double> increments;
  };
  const Case cases[] = {
    {"0.025", "0.01", "10", {0.01, 0.01, 0.005}},
    {"10", "0.01", "10", std::vector<double>(10, 0.01)},  // "Max Steps" ends it before "Step"
    // Ten sub-steps of 0.1 sum to 1 less round-off: the tenth takes the rest, no eleventh follows.
    {"1", "0.1", "100", std::vector<double>(10, 0.1)},
    {"0.025", "0", "10", {}},
    {"0", "0.01", "10", {}},
    {"0.025", "0.01", "0", {}},
  };
  Graph g(1, {});
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " by " + c.dt + ", at most " + c.maxSteps);
    Clock p;
    S1 s;
    setParms(s, {quiet, {"Step", c.step}, {"Dt", c.dt}, {"Max Steps", c.maxSteps}});
    s.derivs = {&p};
    s.initSolver(&g.cs);
    s.solve();
    ASSERT_EQ(p.handedBack.size(), c.increments.size());
    double last = 0;
    for(std::size_t i = 0; i < c.increments.size(); ++i) {
      EXPECT_NEAR(p.handedBack[i] - last, c.increments[i], 1e-15) << "step " << i;
      last = p.handedBack[i];
    }
  }
}

// Runs one solve() to `T` with fixed steps of dt and returns the provider's values in graph order.
std::vector<double> integrate(ValueProvider<V1>& p, const Graph& g, const char* method, double T, double dt)
{
  const QByteArray step = QByteArray::number(T), h = QByteArray::number(dt);
  S1 s;
  setParms(s, {quiet,
               {"Method", method},
               {"Step", step.constData()},
               {"Dt", h.constData()},
               {"Min Dt", h.constData()},
               {"Max Dt", h.constData()},
               {"Max Norm", "1e10"},
               {"Max Steps", "100000"},
               {"CG Tolerance", "1e-14"},
               {"CG Max Iter", "500"}});
  s.derivs = {&p};
  s.initSolver(&g.cs);
  s.solve();
  std::vector<double> x;
  for(const CCIndex& v : g.vertices)
    x.push_back(p.values[v][0]);
  return x;
}

double maxError(const std::vector<double>& x, const std::vector<double>& exact)
{
  double e = 0;
  for(std::size_t i = 0; i < x.size(); ++i)
    e = std::max(e, std::abs(x[i] - exact[i]));
  return e;
}

TEST(TimeStepping, OrderOfAccuracy)
{
  const std::vector<double> chainStart = {1, 0, 0, 0.5, 0};
  const double chainT = 0.5;
  QJsonArray x0;
  for(double v : chainStart)
    x0.append(v);
  const OracleResult r = runOracle("chain", {{"D", 1.0}, {"x0", x0}, {"T", chainT}, {"fixed", QJsonArray()}});
  SOLVER_ORACLE_OR_SKIP(r);
  const std::vector<double> chainExact = fromJson(r.json()["x"]);

  Graph single(1, {});
  Graph chain = chainGraph(unsigned(chainStart.size()));
  const struct {
    const char* method;
    double order;
  } methods[] = {{"Euler", 1}, {"Backward Euler", 1}, {"Adaptive Euler", 2}, {"Trapezoidal", 2}};
  for(const auto& m : methods) {
    SCOPED_TRACE(m.method);
    double decayError[2], chainError[2];
    for(int halve = 0; halve < 2; ++halve) {
      const double dt = halve ? 0.025 : 0.05;
      Decay decay;
      decay.values[single.vertices[0]] = V1(1);
      decayError[halve] = maxError(integrate(decay, single, m.method, 1, dt), {std::exp(-1.0)});
      ChainDiffusion diffusion;
      for(std::size_t i = 0; i < chainStart.size(); ++i)
        diffusion.values[chain.vertices[i]] = V1(chainStart[i]);
      chainError[halve] = maxError(integrate(diffusion, chain, m.method, chainT, dt), chainExact);
    }
    EXPECT_NEAR(std::log2(decayError[0] / decayError[1]), m.order, 0.15) << "x' = -x";
    EXPECT_NEAR(std::log2(chainError[0] / chainError[1]), m.order, 0.15) << "diffusion chain";
  }
}

TEST(TimeStepping, FixedComponentsStayAndKeepTheirDerivative)
{
  Graph g = chainGraph(3);
  const struct {
    const char* method;
    bool reaction;  // the predictor-corrector keeps it in its working copies only
  } methods[] = {{"Euler", true}, {"Adaptive Euler", false}, {"Backward Euler", true}, {"Trapezoidal", true},
                 {"Diffusion Direct", true}};
  for(const auto& m : methods) {
    SCOPED_TRACE(m.method);
    ChainDiffusion p;
    p.fixed = {g.vertices[0]};
    p.values[g.vertices[0]] = V1(1);
    S1 s;
    setParms(s, {quiet, {"Method", m.method}, {"Step", "0.1"}, {"Dt", "0.1"}, {"Max Steps", "1"},
                 {"CG Tolerance", "1e-14"}});
    s.derivs = {&p};
    StderrText err;
    s.initSolver(&g.cs);
    s.solve();
    EXPECT_EQ(p.values[g.vertices[0]][0], 1);
    EXPECT_NE(p.values[g.vertices[1]][0], 0);
    if(m.reaction) {
      EXPECT_NEAR(s.vertexAttr[g.vertices[0]].dirichletDx[0], -1, 1e-6);  // D (x1 - x0) at the start
    }
    EXPECT_EQ(err.text(), "");
  }
}

TEST(TimeStepping, DivergingStepsPutTheValuesBackAndFailForEveryMethod)
{
  // x' = 100 x: its values grow by the factor 101 per explicit step of 1 until they are no numbers.
  struct Growth : ValueProvider<V1> {
    void calcDerivatives(const S1&, CCIndex v, V1& dx) override { dx[0] += 100 * values[v][0]; }
    void calcJacobian(const S1&, CCIndex, Matrix<1, 1, double>& j) override { j(0, 0) += 100; }
  };
  // A derivative that is not a number, with a sound Jacobian.
  struct Broken : ValueProvider<V1> {
    void calcDerivatives(const S1&, CCIndex, V1& dx) override { dx[0] = std::nan(""); }
    void calcJacobian(const S1&, CCIndex, Matrix<1, 1, double>& j) override { j(0, 0) += -1; }
  };
  const std::string diverged = "Test Solver::step The solution diverged (the norm is not a number); ";
  Graph g = chainGraph(3);
  for(const char* method : {"Euler", "Adaptive Euler", "Backward Euler", "BackwardEuler-Newton", "Newton",
                            "Diffusion Direct", "Trapezoidal"}) {
    SCOPED_TRACE(method);
    Growth growth;
    Broken broken;
    for(ValueProvider<V1>* p : {static_cast<ValueProvider<V1>*>(&growth), static_cast<ValueProvider<V1>*>(&broken)}) {
      for(std::size_t i = 0; i < g.vertices.size(); ++i)
        p->values[g.vertices[i]] = V1(1.0 + double(i));
      S1 s;
      s.setName("Test Solver");
      setParms(s, {quiet, {"Method", method}, {"Step", "1000"}, {"Dt", "1"}, {"Min Dt", "1"}, {"Max Dt", "1"},
                   {"Max Steps", "1000"}, {"Max Norm", "1e300"}, {"Decrease Dt", "0.5"}});
      s.derivs = {p};
      s.initSolver(&g.cs);
      StderrCapture err;
      const std::string thrown = thrownText([&] { s.solve(); });
      // Growth converges in the implicit forms: only the explicit ones must fail on it.
      const bool explicitMethod = std::string(method) == "Euler" || std::string(method) == "Adaptive Euler";
      if(p == &growth && !explicitMethod)
        continue;
      EXPECT_EQ(thrown, diverged + divergenceAdvice(method)) << (p == &growth ? "growth" : "broken");
      for(std::size_t i = 0; i < g.vertices.size(); ++i)
        EXPECT_EQ(p->values[g.vertices[i]][0], 1.0 + double(i)) << i;
    }
  }
}

// x' = rate - x, with the exact Jacobian.
struct Pull : ValueProvider<V1> {
  double rate = 0;
  void calcDerivatives(const S1&, CCIndex v, V1& dx) override { dx[0] += rate - values[v][0]; }
  void calcJacobian(const S1&, CCIndex, Matrix<1, 1, double>& j) override { j(0, 0) += -1; }
};

TEST(TimeStepping, OnlyARunThatEndsUnconvergedFarAboveItsLowestNormDiverges)
{
  // x' = rate(k) in the k-th solve, by explicit steps of 1: the residual norm of solve k is
  // |rate(k)|, and the value sums the rates.
  struct Scripted : ValueProvider<V1> {
    using ValueProvider<V1>::setValues;
    std::function<double(int)> rate;
    int solves = 0;
    void calcDerivatives(const S1&, CCIndex, V1& dx) override { dx[0] += rate(solves); }
    void setValues(const S1& s, CCIndex v, const V1& x) override
    {
      ++solves;
      ValueProvider<V1>::setValues(s, v, x);
    }
  };
  const struct {
    const char* name;
    std::function<double(int)> rate;
    std::string thrown;  // empty: the run converges
    bool putBack;
  } cases[] = {
      // A Newton iteration may climb far before it converges: that run is never put back.
      {"climbs ten million-fold, then converges", [](int k) { return k < 8 ? std::pow(10.0, k - 3) : 1e-9; }, "",
       false},
      {"stalls near its lowest", [](int k) { return k == 0 ? 1.0 : 2.0; },
       "Test Solver::step did not converge in 1001 steps: for the last 1000 the residual norm stayed at 1 or above, "
       "the threshold is 1e-06",
       false},
      // A growing mode takes over once the run came down to 0.01.
      {"climbs through its stall", [](int k) { return k < 3 ? std::pow(0.1, k) : 0.01 * std::pow(1.01, k - 2); },
       "Test Solver::step The solution diverged (the norm grew from 0.01, the lowest it reached, to 210); try a "
       "smaller Dt",
       true},
      // A converged step begins a new run, judged by its own lowest norm.
      {"converged, then stalls", [](int k) { return k == 0 ? 1e-9 : 1.0; },
       "Test Solver::step did not converge in 1001 steps: for the last 1000 the residual norm stayed at 1 or above, "
       "the threshold is 1e-06",
       false},
  };
  Graph g(1, {});
  const CCIndex v = g.vertices[0];
  for(const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Scripted p;
    p.rate = k.rate;
    p.values[v] = V1(0.5);
    S1 s;
    s.setName("Test Solver");
    setParms(s, {quiet, {"Method", "Euler"}, {"Step", "1"}, {"Dt", "1"}, {"Max Steps", "1"}});
    s.derivs = {&p};
    s.initSolver(&g.cs);
    StderrCapture lines;
    double sum = 0.5;
    bool converged = false;
    const std::string thrown = thrownText([&] {
      for(int i = 0; i < 2000 && !converged; ++i) {
        const auto norms = s.solveAndMeasure();
        sum += k.rate(i);
        // The first converged step of the last case begins the run the case is about.
        converged = !s.convergenceTest(1e-6, norms.first, norms.second) && i > 0;
      }
    });
    EXPECT_EQ(thrown, k.thrown);
    EXPECT_EQ(converged, k.thrown.empty());
    EXPECT_DOUBLE_EQ(p.values[v][0], k.putBack ? 0.5 : sum);
  }
}

TEST(TimeStepping, PositionsFarOutsideTheirStartRangeDivergeAtTheStepThatTookThemThere)
{
  // Positions 0, 1 and 2 (extent 1) pulled towards 1e8 in one step by every method.
  Graph g = chainGraph(3);
  for(const char* method : {"Euler", "Adaptive Euler", "Backward Euler", "BackwardEuler-Newton", "Newton",
                            "Diffusion Direct", "Trapezoidal"}) {
    for(const bool positions : {true, false}) {
      SCOPED_TRACE(std::string(method) + (positions ? " on positions" : " on values"));
      Pull p;
      p.rate = 1e8;
      for(std::size_t i = 0; i < g.vertices.size(); ++i)
        p.values[g.vertices[i]] = V1(double(i));
      S1 s;
      s.setName("Test Solver");
      s.boundPositions = positions;
      setParms(s, {quiet, {"Method", method}, {"Step", "1000"}, {"Dt", "1"}, {"Min Dt", "1"}, {"Max Dt", "1"},
                   {"Max Steps", "1000"}, {"Max Norm", "1e300"}, {"Max Newton Step", "1"}});
      s.derivs = {&p};
      s.initSolver(&g.cs);
      const std::string thrown = thrownText([&] { s.solve(); });
      if(!positions) {
        // Values that are no positions have no range.
        EXPECT_EQ(thrown, "");
        EXPECT_GT(p.values[g.vertices[0]][0], 1e7);
        continue;
      }
      const std::string start = "Test Solver::step The solution diverged (positions reached ";
      const std::string end = "); " + divergenceAdvice(method);
      EXPECT_EQ(thrown.substr(0, start.size()), start);
      ASSERT_GT(thrown.size(), start.size() + end.size());
      EXPECT_EQ(thrown.substr(thrown.size() - end.size()), end);
      for(std::size_t i = 0; i < g.vertices.size(); ++i)
        EXPECT_EQ(p.values[g.vertices[i]][0], double(i)) << i;
    }
  }
}

TEST(TimeStepping, AProviderFailingOnPositionsOutOfRangeEndsTheRunAsDiverged)
{
  // Positions 0, 1 and 2 moved by `rate`, whose provider refuses positions beyond 1e9 as a
  // collision grid does, or any beyond `refuse` for a reason of its own.
  struct Refusing : ValueProvider<V1> {
    double rate = 0, refuse = 1e9;
    void calcDerivatives(const S1&, CCIndex v, V1& dx) override
    {
      if(std::fabs(values[v][0]) > 1e9)
        throw QString("Grid key outside 32 bits for coordinate %1").arg(values[v][0]);
      if(values[v][0] > refuse)
        throw QString("Refused");
      dx[0] += rate;
    }
  };
  const struct {
    const char* name;
    const char* method;
    double rate, refuse;
    std::string expected;
    bool diverges;
  } cases[] = {
      // The predictor reaches 1e10 with no check of its own: the provider is the first to see it.
      {"out of range", "Adaptive Euler", 1e10, 1e9,
       "Test Solver::step The solution diverged (SolverDerivs::calcDerivatives Grid key outside 32 bits for "
       "coordinate 1e+10); try a smaller Max Dt",
       true},
      // A failure on positions in range is the provider's own: the run keeps what it reached.
      {"in range", "Euler", 1, 2.5, "SolverDerivs::calcDerivatives Refused", false},
  };
  Graph g = chainGraph(3);
  for(const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Refusing p;
    p.rate = k.rate;
    p.refuse = k.refuse;
    for(std::size_t i = 0; i < g.vertices.size(); ++i)
      p.values[g.vertices[i]] = V1(double(i));
    S1 s;
    s.setName("Test Solver");
    s.boundPositions = true;
    setParms(s, {quiet, {"Method", k.method}, {"Step", "10"}, {"Dt", "1"}, {"Min Dt", "1"}, {"Max Dt", "1"},
                 {"Max Steps", "10"}, {"Max Norm", "1e300"}});
    s.derivs = {&p};
    s.initSolver(&g.cs);
    EXPECT_EQ(thrownText([&] { s.solve(); }), k.expected);
    for(std::size_t i = 0; i < g.vertices.size(); ++i)
      EXPECT_EQ(p.values[g.vertices[i]][0], double(i) + (k.diverges ? 0 : 1)) << i;
  }
}

TEST(TimeStepping, IncrementsOnFixedComponentsNameTheMethodUnlessTheyAreRoundOff)
{
  // The fixed row keeps a coupling of `leak` to its neighbour, so the solve leaves an increment
  // of about leak times the free ones on the fixed component.
  struct Leaky : S1 {
    double leak = 0;
    void calcDirichletJac() override
    {
      S1::calcDirichletJac();
      for(const CCIndex& v : graph.cellsOfDimension(0))
        if(vertexAttr[v].dirichlet[0])
          for(const CCIndex& n : graph.neighbors(v))
            edgeAttr[graph.orientedEdge(v, n)].jacobian(0, 0) = leak;
    }
  };
  const struct {
    const char* method;
    const char* name;
  } methods[] = {{"Backward Euler", "Solver::solveBackwardEuler"},
                 {"Newton", "Solver::solveNewton"},
                 {"BackwardEuler-Newton", "Solver::solveBackwardNewton"},
                 {"Diffusion Direct", "Solver::DirectSolver"}};
  Graph g = chainGraph(3);
  for(const auto& m : methods) {
    for(double leak : {1e-14, 0.5}) {
      SCOPED_TRACE(std::string(m.method) + " with a leak of " + std::to_string(leak));
      ChainDiffusion p;
      p.fixed = {g.vertices[0]};
      p.values[g.vertices[0]] = V1(1);
      Leaky s;
      s.leak = leak;
      setParms(s, {quiet, {"Method", m.method}, {"Step", "0.1"}, {"Dt", "0.1"}, {"Max Steps", "1"},
                   {"CG Tolerance", "1e-14"}});
      s.derivs = {&p};
      s.initSolver(&g.cs);
      StderrCapture err;
      s.solve();
      EXPECT_EQ(p.values[g.vertices[0]][0], 1);
      EXPECT_EQ(s.vertexAttr[g.vertices[0]].increment[0], 0);
      const std::string found = std::string(m.name) + " Displacement found for Dirichlet (";
      if(leak < 1e-10) {
        EXPECT_EQ(err.text().find("irichlet"), std::string::npos) << err.text();
      } else {
        EXPECT_NE(err.text().find(found), std::string::npos) << err.text();
      }
    }
  }
}

TEST(TimeStepping, DirichletRowsOfTwoComponentBlocks)
{
  struct FixSecond : ValueProvider<V2> {
    CCIndex v;
    void initDerivs(Solver<V2>&, Solver<V2>::VertexAttr& vertexData, Solver<V2>::EdgeAttr&) override
    {
      vertexData[v].dirichlet[1] = 1;
    }
  };
  Graph g = chainGraph(2);
  FixSecond p;
  p.v = g.vertices[0];
  Solver<V2> s;
  s.derivs = {&p};
  s.initSolver(&g.cs);
  const Matrix<2, 2, double> ones(1, 1, 1, 1);
  auto& d = s.vertexAttr[g.vertices[0]];
  d.jacobian = ones;
  d.dx = V2(3, 4);
  auto& out = s.edgeAttr[s.graph.orientedEdge(g.vertices[0], g.vertices[1])].jacobian;
  auto& in = s.edgeAttr[s.graph.orientedEdge(g.vertices[1], g.vertices[0])].jacobian;
  out = in = ones;
  s.calcDirichletJac();
  EXPECT_EQ(d.jacobian, (Matrix<2, 2, double>(1, 1, 0, 1)));
  EXPECT_EQ(out, (Matrix<2, 2, double>(1, 1, 0, 0)));
  EXPECT_EQ(in, ones);
  EXPECT_EQ(d.dx, V2(3, 0));
  EXPECT_EQ(d.dirichletDx, V2(0, 4));
}

TEST(TimeStepping, StatisticsLines)
{
  const std::pair<const char*, const char*> oneStep[] = {{"Step", "0.1"}, {"Dt", "0.1"}, {"Max Steps", "1"}};
  struct Case {
    const char* method;
    std::vector<std::pair<const char*, const char*>> parms;
    std::string expected;
  };
  const std::vector<Case> cases = {
    {"Euler", {}, "Solver steps: 1 Elapsed time: 0.1 Norm:1\n"},
    {"Adaptive Euler", {{"Step", "0.25"}, {"Min Dt", "0.1"}, {"Max Dt", "0.1"}, {"Max Steps", "10"}},
     "Solver steps: 3 Elapsed time: 0.25 Final Dt: 0.1 (truncated to 0.05) Est. error:0.00102378\n"},
    {"Backward Euler", {}, "Solver Steps:1 Elapsed time:0.1 CG Avg. Iter:1 Final Dt:0.11 Norm:0.0909091\n"},
    {"Newton", {}, "Solver Steps:1 CG Avg. Iter:1 Norm:1\n"},
    {"BackwardEuler-Newton", {}, "Solver Steps:1 CG Avg. Iter:1 Final Dt:0.11 XNorm:0.0909091\n"},
    {"Trapezoidal", {}, "Solver Steps:1 CG Avg. Iter:1 Elapsed time:0.1 Final Dt:0.18 Est. error:0.0047619\n"},
    {"Diffusion Direct", {}, "CG Iter:1 "},
  };
  Graph g(1, {});
  for(const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Decay p;
    p.values[g.vertices[0]] = V1(1);
    S1 s;
    for(const auto& parm : oneStep)
      s.setParm(parm.first, parm.second);
    s.setParm("Method", c.method);
    for(const auto& parm : c.parms)
      s.setParm(parm.first, parm.second);
    s.derivs = {&p};
    s.initSolver(&g.cs);
    StderrCapture err;
    s.solve();
    EXPECT_EQ(err.text(), c.expected);
  }
}

TEST(TimeStepping, DiffusionDirectGivesTheLinearProfile)
{
  Graph g = chainGraph(6);
  ChainDiffusion p;
  p.fixed = {g.vertices.front(), g.vertices.back()};
  p.values[g.vertices.back()] = V1(1);
  S1 s;
  setParms(s, {quiet, {"Method", "Diffusion Direct"}, {"CG Tolerance", "1e-14"}});
  s.derivs = {&p};
  s.initSolver(&g.cs);
  s.solve();
  for(std::size_t i = 0; i < g.vertices.size(); ++i)
    EXPECT_NEAR(p.values[g.vertices[i]][0], i / 5.0, 1e-10) << "vertex " << i;
}

TEST(TimeStepping, VanishingTrapezoidalErrorIsAccepted)
{
  // The error estimate is 0: the step is taken, not retried forever.
  Graph g(1, {});
  Decay p;
  p.k = 0;
  p.values[g.vertices[0]] = V1(2);
  S1 s;
  setParms(s, {quiet, {"Method", "Trapezoidal"}, {"Step", "0.2"}, {"Dt", "0.1"}, {"Max Norm", "1e-6"}});
  s.derivs = {&p};
  s.initSolver(&g.cs);
  s.solve();
  EXPECT_EQ(p.values[g.vertices[0]], V1(2));

  // A bound the estimate cannot fall below is refused before any step.
  s.setParm("Max Norm", "0");
  EXPECT_EQ(thrownText([&] { s.initSolver(&g.cs); }),
            "Solver::processParms Max Norm must be above 1e-10 for method Trapezoidal, it is 0");
}

TEST(TimeStepping, RunsTowardsConvergenceThatCannotGetThereEnd)
{
  Graph g(1, {});
  Decay p;
  S1 s;
  s.setName("Test Solver");
  s.derivs = {&p};
  setParms(s, {{"Method", "Backward Euler"}, {"CG Tolerance", "1e-20"}, {"CG Max Iter", "7"}});
  StderrCapture lines;
  // A solved step that changed nothing leaves the residual where it is: the run ends at once.
  s.initSolver(&g.cs);
  EXPECT_EQ(thrownText([&] { s.convergenceTest(1e-10, 0, 2.5e-9); }),
            "Test Solver::step cannot converge: the step changed nothing (X Norm 0), so the residual norm stays at "
            "2.5e-09, the lowest this run reaches with CG Tolerance 1e-20 and CG Max Iter 7; the threshold 1e-10 is "
            "not above it");
  // Nothing is solved without a "Dt": that is no floor.
  s.setParm("Dt", "0");
  s.initSolver(&g.cs);
  EXPECT_TRUE(s.convergenceTest(1e-10, 0, 2.5e-9));
  // Steps that move the values without lowering the residual end after stallSteps of them.
  s.setParm("Dt", "0.1");
  s.initSolver(&g.cs);
  unsigned steps = 0;
  EXPECT_EQ(thrownText([&] {
              while(s.convergenceTest(1e-10, 1, 2.5e-9))
                ++steps;
            }),
            "Test Solver::step did not converge in 1001 steps: for the last 1000 the residual norm stayed at 2.5e-09 "
            "or above, the threshold is 1e-10");
  EXPECT_EQ(steps, S1::stallSteps);
}

} // namespace
