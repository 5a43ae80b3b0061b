// The morphogen model run through the solver process: conservation under time stepping, the
// steady states of a strip, the order of the providers and the solver's refusals.

#include "MorphogenFixture.h"

#include "DiffusionTetra4.h"
#include "DiffusionTriangle3.h"

#include "AttributeState.h"
#include "ScaledNear.h"
#include "StderrCapture.h"
#include "StopAfter.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include "algo/StructureEdits.h"
#include "base/UserCancel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vlt::test {
namespace {

class Model : public MorphogenModel {
protected:
  // A strip of nx by 2 squares along x over [0, 1], with triangle elements on every face.
  Cells strip(unsigned nx)
  {
    const Cells c = addSurface(*mesh, "FEM", plane(nx, 2, 1.0 / nx, 0));
    makeElements(c.faces, "Linear Triangle");
    return c;
  }
  // 20 x 2 unit squares along x from 0, with triangle elements on every face.
  Cells longStrip()
  {
    const Cells c = addSurface(*mesh, "FEM", plane(20, 2, 1.0, 0));
    makeElements(c.faces, "Linear Triangle");
    return c;
  }
  // Holds the vertices at x at the concentration value.
  void holdEnd(const Cells& c, double x, double value)
  {
    std::vector<CCIndex> end;
    for(CCIndex v : c.vertices)
      if(std::fabs(mesh->indexAttr()[v].pos[0] - x) < 1e-12)
        end.push_back(v);
    select(*mesh, end);
    setDirichlet->setParm("Values", QString::number(value));
    ASSERT_TRUE(setDirichlet->run());
    select(*mesh, end, false);
  }
  // Holds the vertices at x = 0 and x = 1 at the given concentrations.
  void holdEnds(const Cells& c, double left, double right)
  {
    holdEnd(c, 0, left);
    holdEnd(c, 1, right);
  }
  double total(const Cells& c)
  {
    double sum = 0;
    for(CCIndex v : c.vertices)
      sum += concentration()[v].value;
    return sum;
  }
  // Largest nodal error of the steady state against f(x).
  template <typename F> double maxError(const Cells& c, F f)
  {
    double e = 0;
    for(CCIndex v : c.vertices)
      e = std::max(e, std::fabs(concentration()[v].value - f(mesh->indexAttr()[v].pos[0])));
    return e;
  }
};

TEST_F(Model, TimeSteppingWithoutFixedVerticesConservesTheTotal)
{
  for(const char* method : {"Euler", "Backward Euler"}) {
    SCOPED_TRACE(method);
    mesh->reset();
    const Cells c = strip(10);
    for(std::size_t i = 0; i < c.vertices.size(); ++i)
      concentration()[c.vertices[i]].value = 1 + std::sin(3.0 * double(i));
    const double before = total(c);
    useMethod(method);
    solver->setParm("CG Tolerance", "1e-30");
    solver->setParm("Converge Threshold", "0");
    EXPECT_EQ(solve(3), 4);
    EXPECT_NEAR(total(c), before, 1e-12 * before);
    // The field has spread: its values are closer together than at the start.
    EXPECT_LT(maxError(c, [&](double) { return before / c.vertices.size(); }), 0.5);
  }
}

TEST_F(Model, DirectSolveOfAStripHeldAtBothEndsGivesTheLinearProfile)
{
  const Cells c = strip(10);
  holdEnds(c, 1, 3);
  useMethod("Diffusion Direct");
  StderrCapture err;
  EXPECT_EQ(solve(), 1);  // one solve, no convergence line
  EXPECT_EQ(err.text().find("onverged"), std::string::npos);
  EXPECT_LT(maxError(c, [](double x) { return 1 + 2 * x; }), 1e-8);
  // The visualiser showed the result.
  const auto& signal = mesh->signalAttr<double>("Morphogen");
  EXPECT_EQ(signal[c.vertices[7]], concentration()[c.vertices[7]].value);
}

TEST_F(Model, DirectSolveWithDecayApproachesTheCoshProfile)
{
  // -c'' + 4 c = 0 with c = 1 at both ends: c = cosh(2 (x - 1/2)) / cosh(1).
  auto exact = [](double x) { return std::cosh(2 * (x - 0.5)) / std::cosh(1.0); };
  double previous = 1;
  for(unsigned nx : {4, 8, 16, 32}) {
    SCOPED_TRACE(nx);
    mesh->reset();
    const Cells c = strip(nx);
    holdEnds(c, 1, 1);
    useMethod("Diffusion Direct");
    diffusion->setParm("Decay Constant", "4");
    solve();
    const double e = maxError(c, exact);
    EXPECT_LT(e, previous / 3);
    previous = e;
  }
  EXPECT_LT(previous, 1e-4);
}

TEST_F(Model, ADirectSolveThatCannotGiveTheSteadyStateFailsAndChangesNothing)
{
  // 20 x 2 unit squares from 0.5 everywhere. A linear solve stopped at its iteration limit by every
  // solver type; a strip without a held vertex, whose system is singular without decay, is refused
  // before it is solved. With decay the strip needs no held vertex.
  const std::string solverName = "Model/FEM Morphogen/Morphogen Solver";
  const std::string stopped = solverName + "::step not converged: the linear solve stopped after ";
  const std::string refused = solverName + "::initialize Diffusion Direct has no fixed value: no vertex of FEM is "
                                           "held by a Dirichlet condition";
  struct Case {
    const char* name;
    bool held;
    std::vector<std::pair<const char*, const char*>> parms;
    std::string start, middle;  // the message's start and a part of it; empty: solved
  };
  const Case cases[] = {
      {"PCG at its limit", true, {{"CG Max Iter", "5"}}, stopped, " iterations (CG Max Iter 5) with its residual at "},
      {"CG at its limit", true, {{"CG Max Iter", "5"}, {"Solver Type", "Conjugate Gradient"}}, stopped,
       " iterations (CG Max Iter 5) with its residual at "},
      {"BiCGStab at its limit", true, {{"CG Max Iter", "5"}, {"Solver Type", "Bi-conjugate Gradient Stabilized"}},
       stopped, " iterations (CG Max Iter 5) with its residual at "},
      {"PBiCGStab at its limit", true,
       {{"CG Max Iter", "5"}, {"Solver Type", "Preconditioned Bi-conjugate Gradient Stabilized"}}, stopped,
       " iterations (CG Max Iter 5) with its residual at "},
      {"nothing held", false, {}, refused, ""},
      {"nothing held, with decay", false, {{"Decay Constant", "0.04"}}, "", ""},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    mesh->reset();
    const Cells c = longStrip();
    if(k.held) {
      holdEnd(c, 0, 1);
      holdEnd(c, 20, 0);
    }
    for(CCIndex v : c.vertices)
      if(!fixed()[v].dirichlet)
        concentration()[v].value = 0.5;
    useMethod("Diffusion Direct");
    std::vector<std::pair<const char*, const char*>> solverParms, diffusionParms;
    for(const auto& parm : k.parms)
      (std::string(parm.first) == "Decay Constant" ? diffusionParms : solverParms).push_back(parm);
    const ParmsSet onSolver(*solver, solverParms), onDiffusion(*diffusion, diffusionParms);
    const AttributeState before = attributeState(mesh->attributes);
    StderrCapture err;
    const std::string thrown = thrownText([&] {
      ASSERT_TRUE(solver->initialize(nullptr));
      solver->run();
    });
    solver->finalize(nullptr);
    if(k.start.empty()) {
      EXPECT_EQ(thrown, "");
      EXPECT_LT(maxError(c, [](double) { return 0.0; }), 1e-6);
      continue;
    }
    EXPECT_EQ(thrown.substr(0, k.start.size()), k.start) << thrown;
    EXPECT_NE(thrown.find(k.middle), std::string::npos) << thrown;
    if(k.start == stopped) {
      EXPECT_NE(thrown.find(", above CG Tolerance 1e-24; the values are left as they were"), std::string::npos)
          << thrown;
    }
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
  }
}

TEST_F(Model, TheDirectSolveHoldsTheHeldValuesWhateverTheOrderOfTheProviders)
{
  // 20 x 2 unit squares held at c = 1 at x = 0 and c = 0 at x = 20, D = 1, from a start in [0, 1]:
  // with decay the steady state is c = sinh(k (20 - x)) / sinh(20 k), k = sqrt(decay / D), without
  // it c = 1 - x / 20. The diffusion provider's right side moves the held values across, so the
  // held vertices are held with the Dirichlet provider after it, before it or not listed.
  const Cells c = longStrip();
  holdEnd(c, 0, 1);
  holdEnd(c, 20, 0);
  useMethod("Diffusion Direct");
  const struct {
    const char* decay;
    double (*profile)(double);
    double tolerance;
  } decays[] = {
      {"0.04", [](double x) { return std::sinh(0.2 * (20 - x)) / std::sinh(4.0); }, 1.5e-3},
      {"0", [](double x) { return 1 - x / 20; }, 1e-9},
  };
  for(const auto& d : decays) {
    SCOPED_TRACE(std::string("decay ") + d.decay);
    diffusion->setParm("Decay Constant", d.decay);
    std::vector<double> first;
    for(const char* derivs : {"Diffusion-Derivs Dirichlet-Derivs", "Dirichlet-Derivs Diffusion-Derivs",
                              "Diffusion-Derivs"}) {
      SCOPED_TRACE(derivs);
      solver->setParm("Derivs", derivs);
      for(std::size_t i = 0; i < c.vertices.size(); ++i) {
        const fem::MorphogenDirichlet& held = fixed()[c.vertices[i]];
        concentration()[c.vertices[i]].value = held.dirichlet ? held.value : 0.5 + 0.5 * std::sin(7.0 * double(i));
      }
      EXPECT_EQ(thrownText([&] { solve(); }), "");
      solver->finalize(nullptr);
      EXPECT_LT(maxError(c, d.profile), d.tolerance);
      std::vector<double> values;
      for(CCIndex v : c.vertices)
        values.push_back(concentration()[v].value);
      if(first.empty())
        first = values;
      else
        expectScaledNear(values, first, 1e-9, 0.5);
    }
  }
}

TEST_F(Model, EveryTimeSteppingMethodReachesTheSteadyStateOfTheDirectSolve)
{
  // 20 x 2 unit squares held at c = 1 at x = 0, D = 1, decay 0.04: the steady state is
  // c = p + (1 - p) cosh(k (20 - x)) / cosh(20 k) with k = sqrt(decay / D), p = production / decay.
  const Cells c = longStrip();
  holdEnd(c, 0, 1);
  diffusion->setParm("Decay Constant", "0.04");
  solver->setParm("Converge Threshold", "1e-9");
  struct Method {
    const char* name;
    std::vector<std::pair<const char*, const char*>> parms;
  };
  const Method methods[] = {
      {"Euler", {{"Dt", "0.1"}, {"Step", "10"}}},
      {"Adaptive Euler", {{"Dt", "0.1"}, {"Max Dt", "0.2"}, {"Max Norm", "1e-3"}, {"Step", "10"}}},
      {"Backward Euler", {{"Dt", "1"}, {"Step", "10"}}},
      {"BackwardEuler-Newton", {{"Dt", "1"}}},
      {"Newton", {{"Dt", "1"}}},
      {"Trapezoidal", {{"Dt", "0.1"}, {"Max Norm", "1e-3"}, {"Step", "10"}}},
  };
  StderrCapture quiet;
  for(const double production : {0.0, 0.02}) {
    SCOPED_TRACE("production " + std::to_string(production));
    diffusion->setParm("Production Constant", QString::number(production));
    const double k = 0.2, p = production / 0.04;
    auto profile = [&](double x) { return p + (1 - p) * std::cosh(k * (20 - x)) / std::cosh(20 * k); };
    auto restart = [&] {
      for(CCIndex v : c.vertices)
        concentration()[v].value = fixed()[v].dirichlet ? 1 : 0;
    };
    restart();
    useMethod("Diffusion Direct");
    solve();
    std::vector<double> direct;
    for(CCIndex v : c.vertices)
      direct.push_back(concentration()[v].value);
    EXPECT_LT(maxError(c, profile), 1e-3);
    for(const Method& m : methods) {
      SCOPED_TRACE(m.name);
      restart();
      useMethod(m.name);
      const ParmsSet parms(*solver, m.parms);
      EXPECT_EQ(thrownText([&] { EXPECT_LT(solve(5000), 5000); }), "");
      double e = 0;
      for(std::size_t i = 0; i < c.vertices.size(); ++i)
        e = std::max(e, std::fabs(concentration()[c.vertices[i]].value - direct[i]));
      EXPECT_LT(e, 1e-3);
      EXPECT_LT(maxError(c, profile), 2e-3);
    }
  }
}

// Whether `thrown` is the morphogen solver's message of a diverged run, whatever cause it names,
// with the hint of the step to make smaller.
::testing::AssertionResult divergedRun(const std::string& thrown, const std::string& remedy)
{
  const std::string start = "Model/FEM Morphogen/Morphogen Solver::step The solution diverged (",
                    end = "); try a smaller " + remedy;
  if(thrown.size() > start.size() + end.size() && thrown.compare(0, start.size(), start) == 0
     && thrown.compare(thrown.size() - end.size(), end.size(), end) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not a diverged run's message: " << thrown;
}

TEST_F(Model, DivergingRunsLeaveTheFieldAsItWasAtTheStart)
{
  struct Case {
    const char* name;
    const char* method;
    std::vector<std::pair<const char*, const char*>> parms;
    const char* remedy;  // the parameter the message names
    const char* cause;   // the start of the cause the message names
    bool longStrip;      // held at 1 and 0 at its ends, else strip(2) starting at 0, 1, 0, ...
  };
  const Case cases[] = {
      {"beyond the explicit step's stability", "Euler", {{"Dt", "1"}, {"Step", "1"}}, "Dt", "the norm is not", false},
      // The model's defaults: from any "Dt" the step grows up to "Max Dt" 10.
      {"adaptive", "Adaptive Euler", {{"Dt", "1e-3"}}, "Max Dt", "the norm is not", false},
      // Just beyond the stability: the norm falls to 0.025 before a growing mode carries it up
      // to 1.6e4, with the field far outside [0, 1], then the run stalls.
      {"just beyond the explicit step's stability", "Euler", {{"Dt", "0.308"}, {"Max Steps", "1"}}, "Dt",
       "the norm grew from 0.0251, the lowest it reached, to ", true},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    mesh->reset();
    std::vector<double> start;
    const Cells c = k.longStrip ? longStrip() : strip(2);
    if(k.longStrip) {
      holdEnd(c, 0, 1);
      holdEnd(c, 20, 0);
    }
    for(std::size_t i = 0; i < c.vertices.size(); ++i) {
      double& value = concentration()[c.vertices[i]].value;
      if(!k.longStrip)
        value = double(i % 2);
      start.push_back(value);
    }
    useMethod(k.method);
    const ParmsSet parms(*solver, k.parms);
    StderrCapture err;
    const std::string thrown = thrownText([&] {
      ASSERT_TRUE(solver->initialize(nullptr));
      solver->run();
    });
    EXPECT_TRUE(divergedRun(thrown, k.remedy));
    EXPECT_NE(thrown.find(std::string("(") + k.cause), std::string::npos) << thrown;
    EXPECT_GT(solver->stepsDone(), 0u);  // the run had moved the field before it failed
    for(std::size_t i = 0; i < c.vertices.size(); ++i)
      EXPECT_EQ(concentration()[c.vertices[i]].value, start[i]) << i;
  }
}

TEST_F(Model, ADivergingRunLeavesEveryAttributeAsItWas)
{
  // The visualiser's signal and axis: made by the failed run alone, or holding a good run's field.
  for(const bool shownBefore : {false, true}) {
    SCOPED_TRACE(shownBefore ? "after a good run" : "fresh set-up");
    mesh->reset();
    const Cells c = strip(4);
    holdEnd(c, 0, 1);
    StderrCapture err;
    if(shownBefore) {
      // Two steps on the way to the steady state, which the diverging run then leaves.
      useMethod("Backward Euler");
      EXPECT_EQ(thrownText([&] { EXPECT_EQ(solve(2), 3); }), "");
      ASSERT_TRUE(solver->finalize(nullptr));
      ASSERT_TRUE(mesh->signalExists("Morphogen"));
    }
    const AttributeState before = attributeState(mesh->attributes);
    useMethod("Euler");
    const ParmsSet parms(*solver, {{"Dt", "1"}, {"Step", "1"}});
    EXPECT_TRUE(divergedRun(thrownText([&] {
                             ASSERT_TRUE(solver->initialize(nullptr));
                             solver->run();
                           }),
                           "Dt"));
    EXPECT_GT(solver->stepsDone(), 0u);  // the run had shown its field before it failed
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
    EXPECT_TRUE(mesh->drawParms("FEM").isChanged(CCDrawParms::Properties));
  }
}

TEST_F(Model, ARunWritesNoDebuggingLines)
{
  // From the backward Euler situation into the Newton one, with the visualiser on.
  const Cells c = strip(4);
  holdEnd(c, 0, 1);
  useMethod("BackwardEuler-Newton");
  solver->setParm("Dt", "0.5");
  StderrCapture err;
  EXPECT_GE(solve(), 2);
  const QStringList lines = err.qtext().split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  for(const QString& line : lines)
    EXPECT_TRUE(line.startsWith("Converged, X Norm:") || line.startsWith("Not converged, X Norm:"))
        << line.toStdString();
}

TEST_F(Model, FixedVerticesNeedTheDirichletProviderAfterTheDiffusionProvider)
{
  const Cells c = strip(4);
  holdEnds(c, 1, 1);
  struct Case {
    const char* derivs;
    bool fixed;
  };
  const Case cases[] = {{"Diffusion-Derivs Dirichlet-Derivs", true},
                        {"Dirichlet-Derivs Diffusion-Derivs", false},
                        {"Diffusion-Derivs", false}};
  for(const Case& k : cases) {
    SCOPED_TRACE(k.derivs);
    solver->setParm("Derivs", k.derivs);
    ASSERT_TRUE(solver->initialize(nullptr));
    EXPECT_EQ(solver->hasDirichlet.load(), k.fixed);
    int flagged = 0;
    for(CCIndex v : c.vertices)
      flagged += solver->vertexAttr[v].dirichlet[0] != 0;
    EXPECT_EQ(flagged, k.fixed ? 6 : 0);
  }
}

// The element kernels' derivative, element by element, into the solver's records.
template <typename Element> void addElementDerivatives(Mesh& mesh, fem::MorphogenAttr& c, double D, double P, double decay)
{
  for(const auto& entry : mesh.attributes.attrMap<CCIndex, Element>("Morphogen Elements", true))
    fem::calcDiffusionProdDecayDerivatives(entry.second, &mesh.indexAttr(), &c, D, P, decay);
}

TEST_F(Model, TheAssembledDerivativeIsThatOfTheElementsAndFollowsMovedVertices)
{
  // On triangles and on tetrahedra, with production and decay: the provider's derivative against
  // the sum of the element kernels, before and after a vertex moved; a uniform field without
  // production and decay changes by exactly nothing.
  for(const bool triangles : {true, false}) {
    SCOPED_TRACE(triangles ? "triangles" : "tetrahedra");
    mesh->reset();
    std::vector<CCIndex> vertices;
    if(triangles) {
      const Cells c = addSurface(*mesh, "FEM", plane(6, 3, 0.2, 0));
      vertices = c.vertices;
      makeElements(c.faces, "Linear Triangle");
    } else {
      const VolumeCells c = addVolumes(*mesh, "FEM", tetraCube(2, 0.5));
      vertices = c.vertices;
      makeElements(c.volumes, "Linear Tetra");
    }
    for(std::size_t i = 0; i < vertices.size(); ++i)
      concentration()[vertices[i]].value = 1 + std::sin(2.0 * double(i));
    diffusion->setParm("Diffusion Constant", "1.5");
    diffusion->setParm("Production Constant", "0.3");
    diffusion->setParm("Decay Constant", "0.2");
    useMethod("Euler");
    ASSERT_TRUE(solver->initialize(nullptr));
    auto derivative = [&](bool assembled) {
      for(auto& d : solver->vertexAttr)
        d.second.dx = Point1d();
      if(assembled)
        diffusion->calcDerivatives(*solver, solver->vertexAttr);
      else if(triangles)
        addElementDerivatives<fem::MorphogenTriangle>(*mesh, concentration(), diffusion->diffusion,
                                                      diffusion->production, diffusion->decay);
      else
        addElementDerivatives<fem::MorphogenTetra>(*mesh, concentration(), diffusion->diffusion,
                                                   diffusion->production, diffusion->decay);
      std::vector<double> out;
      for(CCIndex v : vertices)
        out.push_back(solver->vertexAttr[v].dx[0]);
      return out;
    };
    expectScaledNear(derivative(true), derivative(false), 1e-12, 0.1);
    mesh->indexAttr()[vertices[4]].pos += Point3d(0.03, -0.02, 0.01);
    expectScaledNear(derivative(true), derivative(false), 1e-12, 0.1);

    diffusion->production = diffusion->decay = 0;
    for(CCIndex v : vertices)
      concentration()[v].value = 0.7;
    for(double x : derivative(true))
      EXPECT_EQ(x, 0.0);
  }
}

TEST_F(Model, AStepAfterADivisionIsThatOfASolverStartedOnTheDividedMesh)
{
  // A triangle of the strip is halved mid-run: the elements of the faces it replaced give way to
  // elements on the new faces and each new vertex takes a concentration of its own, as a tissue
  // model does. One thread, so that the additions come in one order.
  withThreads(1, [&] {
    const Cells c = strip(4);
    for(std::size_t i = 0; i < c.vertices.size(); ++i)
      concentration()[c.vertices[i]].value = 1 + std::sin(3.0 * double(i));
    auto stepOnce = [&] {
      useMethod("Euler");
      solver->setParm("Dt", "0.001");
      solver->setParm("Step", "0.003");
      ASSERT_TRUE(solver->initialize(nullptr));
      solver->step();
    };
    CCStructure& cs = mesh->ccStructure("FEM");
    auto values = [&] {
      std::map<CCIndex, double> out;
      for(CCIndex v : cs.cellsOfDimension(0))
        out[v] = concentration()[v].value;
      return out;
    };
    stepOnce();

    std::set<CCIndex> made;
    ASSERT_TRUE(subdivideBisectTriangle(cs, mesh->indexAttr(), {c.faces[5]}, nullptr, &made));
    auto& elements = mesh->attributes.attrMap<CCIndex, fem::MorphogenTriangle>("Morphogen Elements", true);
    for(CCIndex f : c.faces)
      if(!cs.hasCell(f))
        elements.erase(f);
    std::vector<CCIndex> newFaces;
    for(CCIndex n : made)
      if(cs.dimensionOf(n) == 2)
        newFaces.push_back(n);
      else if(cs.dimensionOf(n) == 0)
        concentration()[n].value = 0.25;
    ASSERT_FALSE(newFaces.empty());
    makeElements(newFaces, "Linear Triangle");
    const std::map<CCIndex, double> divided = values();

    stepOnce();
    const std::map<CCIndex, double> stepped = values();
    EXPECT_NE(stepped, divided);

    for(const auto& entry : divided)
      concentration()[entry.first].value = entry.second;
    freshProcesses();
    takeProcesses();
    stepOnce();
    EXPECT_EQ(values(), stepped);
  });
}

TEST_F(Model, StopEndsADirectSolveAtOnceAndLeavesTheValuesAsTheyWere)
{
  // A strip of 2000 x 2 squares held at 1 and 0 at its ends, whose linear solve takes seconds
  // towards a tolerance it hardly reaches: Stop pressed shortly into it ends the step in a
  // fraction of a second, as cancelled, with every value and attribute as it was. Each solver
  // type has its own iteration.
  for(const char* type : {"Conjugate Gradient", "Preconditioned Conjugate Gradient",
                          "Bi-conjugate Gradient Stabilized", "Preconditioned Bi-conjugate Gradient Stabilized"}) {
    SCOPED_TRACE(type);
    mesh->reset();
    const Cells c = strip(2000);
    holdEnds(c, 1, 0);
    useMethod("Diffusion Direct");
    const ParmsSet onSolver(*solver, {{"Solver Type", type}, {"CG Tolerance", "1e-300"}, {"CG Max Iter", "100000"}});
    ASSERT_TRUE(solver->initialize(nullptr));
    const AttributeState before = attributeState(mesh->attributes);
    StderrCapture err;
    bool cancelled = false;
    double late = -1;
    {
      StopAfter stop(std::chrono::milliseconds(200));
      try {
        solver->step();
      } catch(const UserCancelException&) {
        cancelled = true;
      } catch(const QString& e) {
        ADD_FAILURE() << e.toStdString();
      }
      late = stop.secondsSincePress();
    }
    solver->finalize(nullptr);
    EXPECT_TRUE(cancelled);
    EXPECT_GE(late, 0);
    EXPECT_LT(late, 0.5);
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
  }
}

TEST_F(Model, SolverRefusals)
{
  strip(2);
  const std::string solverName = "Model/FEM Morphogen/Morphogen Solver";
  {
    useMethod("Backward Euler");
    diffusion->setParm("Solver Method", "Euler");
    StderrCapture err;
    EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }),
              solverName + "::initialize Solver method needs to coincide with Solver Method specified in Derivatives");
    EXPECT_EQ(err.text(), "Euler VS Backward Euler\n");
  }
  useMethod("Backward Euler");
  // A negative diffusion constant is refused with its value before anything is bound.
  for(const char* method : {"Backward Euler", "Diffusion Direct"}) {
    SCOPED_TRACE(method);
    useMethod(method);
    const ParmsSet negative(*diffusion, {{"Diffusion Constant", "-0.5"}});
    EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }),
              "Model/FEM Morphogen/Diffusion Derivs::initialize Diffusion Constant must be 0 or above, got -0.5");
  }
  useMethod("Backward Euler");
  {
    // A missing provider is reported and left out; the run goes on with the others.
    solver->setParm("Derivs", "Diffusion-Derivs Missing");
    solver->addParm("Missing", "", "Model/FEM Morphogen/None");
    StderrCapture err;
    ASSERT_TRUE(solver->initialize(nullptr));
    EXPECT_EQ(solver->providers.size(), 1u);
    EXPECT_NE(err.text().find(solverName + "::initialize Unable to make derivatives process: Model/FEM Morphogen/None"),
              std::string::npos);
  }
  {
    // With the diffusion entry empty or naming no process nothing is left to solve, though the
    // strip holds elements: the entry is named.
    const struct {
      const char* path;
      std::string error;
    } missing[] = {
      {"", solverName + "::initialize No derivatives process in entry \"Diffusion-Derivs\""},
      {"Model/FEM Morphogen/Nope",
       solverName +
         "::initialize Unable to make derivatives process 'Model/FEM Morphogen/Nope' (entry \"Diffusion-Derivs\")"},
    };
    solver->setParm("Derivs", "Diffusion-Derivs Dirichlet-Derivs");
    for(const auto& m : missing) {
      SCOPED_TRACE(m.path);
      const ParmsSet named(*solver, {{"Diffusion-Derivs", m.path}});
      StderrCapture err;
      EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }), m.error);
    }
  }
  ASSERT_TRUE(solver->finalize(nullptr));
  EXPECT_EQ(thrownText([&] { solver->step(); }),
            solverName + "::step Solver not initialized, run initialize first");
  solver->setParm("Visualize Process", "Model/FEM Morphogen/Diffusion Derivs");
  EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }),
            solverName + "::initialize Unable to make visualize: Model/FEM Morphogen/Diffusion Derivs");
  EXPECT_EQ(thrownText([&] { diffusion->step(); }),
            "Model/FEM Morphogen/Diffusion Derivs::step This process defines derivatives, please run solver process");
  EXPECT_EQ(thrownText([&] { dirichlet->step(); }),
            "MorphogenDirichletDerivs::step This process defines derivatives, please run solver process");
}

}
}
