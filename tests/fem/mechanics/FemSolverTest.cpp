// The FEM solver process: its initialize and step refusals, and whole runs on membranes: a clamped
// strip under a traction and a pressurised sphere.

#include "FemModel.h"

#include "AttributeState.h"
#include "StderrCapture.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vlt::test {
namespace {

class FemSolverRuns : public FemModel {
protected:
  // Steps until converged; the number of steps taken, or -1 when maxSteps did not suffice.
  int runToConvergence(int maxSteps = 30)
  {
    EXPECT_TRUE(solver->initialize(nullptr));
    for(int i = 1; i <= maxSteps; ++i)
      if(!solver->step())
        return i;
    return -1;
  }

  // A strip 2 long and 0.5 wide in z = 0 (nx by ny squares), clamped at x = 0 and held in its plane, pulled along +x by
  // a traction of `amount` per unit area on every face.
  Cells strip(double amount, unsigned nx = 8, unsigned ny = 2)
  {
    const Cells c = membrane(plane(nx, ny, 2.0 / nx, 0, 0, 0));
    auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
    for(CCIndex v : c.vertices) {
      const bool clamped = mesh->indexAttr()[v].pos[0] == 0;
      fixed[v].fixed = Point3i(clamped, clamped, 1);
    }
    for(CCIndex f : c.faces)
      records<fem::Neumann>("Fem Neumann")[f] = fem::Neumann{Point3d(1, 0, 0), amount, 0};
    solver->setParm("Converge Threshold", "1e-8");
    return c;
  }

  // A flat sheet 10 by 10 in z = 0 of squares of side h, held at its edges, under a pressure p on
  // every face.
  Cells sheet(double h, double p)
  {
    const auto n = unsigned(std::lround(10 / h));
    const Cells c = membrane(plane(n, n, h, 0));
    auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
    for(CCIndex v : c.vertices) {
      const Point3d x = mesh->indexAttr()[v].pos;
      const int edge = x[0] < 1e-9 || x[1] < 1e-9 || x[0] > 10 - 1e-9 || x[1] > 10 - 1e-9;
      fixed[v].fixed = Point3i(edge, edge, edge);
    }
    for(CCIndex f : c.faces)
      records<fem::Pressure>("Fem Pressure")[f].value = p;
    return c;
  }
  // The largest deflection of the vertices out of z = 0.
  double domeHeight(const Cells& c)
  {
    double height = 0;
    for(CCIndex v : c.vertices)
      height = std::max(height, std::fabs(mesh->indexAttr()[v].pos[2]));
    return height;
  }
};

TEST_F(FemSolverRuns, InitializeAndStepRefusals)
{
  membrane(plane(1, 1, 1, 0));
  struct Case {
    const char* parm;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"Stack", "Nope", "Model/FEM Test/FEM Solver::run Invalid stack name or no current stack: Nope"},
      {"CC Name", "Nope", "Model/FEM Test/FEM Solver::run Invalid cell complex name or no current cell complex: Nope"},
      {"Stress-Strain", "Model/FEM Test/Nope",
       "Model/FEM Test/FEM Solver::initialize Unable to make stress/strain process: Model/FEM Test/Nope"},
      {"Method", "Leapfrog",
       "Parameter 'Method' must be one of 'Euler', 'Adaptive Euler', 'Backward Euler', 'BackwardEuler-Newton', "
       "'Newton', 'Trapezoidal', 'Diffusion Direct', got 'Leapfrog'"},
      {"Solver Type", "Jacobi",
       "Parameter 'Solver Type' must be one of 'Conjugate Gradient', 'Preconditioned Conjugate Gradient', "
       "'Bi-conjugate Gradient Stabilized', 'Preconditioned Bi-conjugate Gradient Stabilized', got 'Jacobi'"},
      {"Decrease Dt", "1", "Solver::processParms Decrease Dt must be below 1 for method Newton, it is 1"},
  };
  EXPECT_EQ(thrownText([&] { solver->step(); }), "Model/FEM Test/FEM Solver::step Invalid mesh");
  for(const Case& k : cases) {
    SCOPED_TRACE(k.parm);
    const QString saved = solver->parm(k.parm);
    solver->setParm(k.parm, k.value);
    EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }), k.expected);
    solver->setParm(k.parm, saved);
  }
  solver->setParm("Method", "Trapezoidal");
  solver->setParm("Max Norm", "1e-10");
  EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }),
            "Solver::processParms Max Norm must be above 1e-10 for method Trapezoidal, it is 1e-10");
  solver->setParm("Method", "Backward Euler");
  solver->setParm("Decrease Dt", "1.5");
  EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }),
            "Solver::processParms Decrease Dt must be below 1 for method Backward Euler, it is 1.5");
  solver->setParm("Method", "Newton");
  solver->setParm("Decrease Dt", "0.5");

  // An unknown provider is reported and skipped, an empty entry skipped silently.
  solver->setParm("Pressure-Derivs", "");
  solver->setParm("Neumann-Derivs", "Model/FEM Test/Nope");
  {
    StderrCapture err;
    EXPECT_TRUE(solver->initialize(nullptr));
    EXPECT_EQ(err.text(), "Model/FEM Test/FEM Solver::initialize Unable to make derivatives process: "
                          "Model/FEM Test/Nope\n");
  }
  ASSERT_EQ(solver->femDerivs.size(), 2u);
  EXPECT_EQ(solver->femDerivs[0], elementDerivs);
  EXPECT_EQ(solver->femDerivs[1], dirichlet);
  ASSERT_EQ(solver->derivs.size(), 2u);
  EXPECT_EQ(solver->derivs[1], static_cast<fem::SolverDerivs3*>(dirichlet));

  EXPECT_TRUE(solver->finalize(nullptr));
  EXPECT_EQ(thrownText([&] { solver->step(); }),
            "Model/FEM Test/FEM Solver::step Solver not initialized, run initialize first");
}

TEST_F(FemSolverRuns, SetUpsThatCannotBeSolvedFailAtInitializeAndMoveNothing)
{
  const std::string solverName = "Model/FEM Test/FEM Solver";
  const std::string refused = "Model/FEM Test/Element Derivs::initDerivs 32 of 32 elements cannot be solved; element ";
  auto material = [&](double e1e3, double e2, double poisson) {
    return [=](const Cells& c) {
      for(CCIndex f : c.faces)
        records<fem::TransIsoMaterial>("TransIso Material")[f] = fem::TransIsoMaterial(e1e3, e2, poisson);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const Cells&)> spoil;
    std::string message;  // the whole message, or with `reason` its start before the element's index
    std::string reason;
  };
  const Case cases[] = {
      {"Young's modulus 0", material(0, 0, 0.3), refused, "Young's modulus E1E3 must be a finite number above 0, got 0"},
      {"negative Young's modulus", material(-100, -100, 0.3), refused,
       "Young's modulus E1E3 must be a finite number above 0, got -100"},
      {"Poisson's ratio 0.5", material(100, 100, 0.5), refused, "Poisson's ratio must lie between -1 and 0.5, got 0.5"},
      {"no reference configuration",
       [&](const Cells& c) {
         for(CCIndex f : c.faces)
           records<fem::ElasticTriangle3>("Triangle Elements")[f].restLen = Point3d();
       },
       refused, "no reference shape (set the reference configuration first)"},
      {"no thickness",
       [&](const Cells& c) {
         for(CCIndex f : c.faces)
           records<fem::ElasticTriangle3>("Triangle Elements")[f].thickness = 0;
       },
       refused, "thickness must be a finite number above 0, got 0"},
      {"a text threshold", [&](const Cells&) { solver->setParm("Converge Threshold", "soon"); },
       "Parameter 'Converge Threshold' must be a number, got 'soon'", ""},
      {"no elements", [&](const Cells&) { records<fem::ElasticTriangle3>("Triangle Elements").clear(); },
       solverName + "::initialize nothing to solve: no element or load in FEM", ""},
      {"no providers", [&](const Cells&) { useDerivs(""); },
       solverName + "::initialize nothing to solve: the \"Derivs\" list has no element provider", ""},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    mesh->reset();
    useDerivs("Element-Derivs Pressure-Derivs Neumann-Derivs Dirichlet-Derivs");
    const Cells c = strip(0.5);
    k.spoil(c);
    std::vector<Point3d> before;
    for(CCIndex v : c.vertices)
      before.push_back(mesh->indexAttr()[v].pos);
    StderrCapture err;
    const std::string thrown = thrownText([&] {
      solver->initialize(nullptr);
      solver->run();
    });
    if(k.reason.empty()) {
      EXPECT_EQ(thrown, k.message);
    } else {
      EXPECT_EQ(thrown.substr(0, k.message.size()), k.message);
      EXPECT_EQ(thrown.substr(thrown.size() - k.reason.size() - 2), ": " + k.reason);
    }
    EXPECT_EQ(err.text().find("onverged"), std::string::npos);
    for(std::size_t v = 0; v < c.vertices.size(); ++v)
      EXPECT_EQ(mesh->indexAttr()[c.vertices[v]].pos, before[v]) << v;
  }
}

// An entry that gives no provider is named when nothing is left to solve, rather than a complex
// without elements; a load left without elements to act on is nothing to solve either.
TEST_F(FemSolverRuns, EntriesGivingNoProviderAreNamedWhenNothingIsLeftToSolve)
{
  const std::string solverName = "Model/FEM Test/FEM Solver";
  strip(0.5);
  const struct {
    const char* derivs;
    const char* path;  // of "Element-Derivs"
    std::string error;  // empty: initialize succeeds
  } cases[] = {
      {"Element-Derivs Dirichlet-Derivs", "",
       solverName + "::initialize No derivatives process in entry \"Element-Derivs\""},
      {"Element-Derivs Dirichlet-Derivs", "Model/FEM Test/Nope",
       solverName +
         "::initialize Unable to make derivatives process 'Model/FEM Test/Nope' (entry \"Element-Derivs\")"},
      {"Element-Derivs Neumann-Derivs Dirichlet-Derivs", "",
       solverName + "::initialize No derivatives process in entry \"Element-Derivs\""},
      {"Element-Derivs Neumann-Derivs Dirichlet-Derivs", "Model/FEM Test/Element Derivs", ""},
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(std::string(k.derivs) + " with '" + k.path + "'");
    useDerivs(k.derivs);
    const ParmsSet named(*solver, {{"Element-Derivs", k.path}});
    StderrCapture err;
    EXPECT_EQ(thrownText([&] { solver->initialize(nullptr); }), k.error);
    solver->finalize(nullptr);
  }
}

TEST_F(FemSolverRuns, RunsThatDivergeOrCannotConvergeEndWithTheirMessage)
{
  const std::string solverName = "Model/FEM Test/FEM Solver";
  const Cells c = strip(0.5, 4, 1);
  auto positions = [&] {
    std::vector<Point3d> p;
    for(CCIndex v : c.vertices)
      p.push_back(mesh->indexAttr()[v].pos);
    return p;
  };
  const std::vector<Point3d> start = positions();
  const std::string floor = solverName + "::step cannot converge: the step changed nothing (X Norm 0), so the "
                                         "residual norm stays at ";
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> parms;
    std::string expected;  // the start of the message, or the advice of a diverged run's
    bool diverges;         // then the run moves nothing, else it keeps its last step
    int mostSteps;         // the steps that may complete before the failure
  };
  const Case cases[] = {
      // The explicit step of a stiff membrane: the values grow until they leave any sane range.
      {"explicit Euler beyond stability", {{"Method", "Euler"}, {"Dt", "1"}, {"Step", "1"}, {"Max Steps", "1"}},
       "try a smaller Dt", true, 10000},
      // The adaptive step grows from any "Dt" up to "Max Dt" 10.
      {"adaptive Euler up to its Max Dt", {{"Method", "Adaptive Euler"}, {"Dt", "1e-3"}, {"Max Steps", "1"}},
       "try a smaller Max Dt", true, 10000},
      // The solve stops at 1e-20 on the squared residual: the steps stop changing anything above the threshold.
      {"threshold below the floor", {{"Converge Threshold", "1e-13"}}, floor, false, 10},
      // A linear solver allowed no iteration: every increment is zero from the first step on.
      {"no progress", {{"CG Max Iter", "0"}}, floor, false, 0},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for(std::size_t v = 0; v < c.vertices.size(); ++v)
      mesh->indexAttr()[c.vertices[v]].pos = start[v];
    const ParmsSet parms(*solver, k.parms);
    ASSERT_TRUE(solver->initialize(nullptr));
    // Stepped as the process framework's run does, keeping the positions of the last good step.
    std::vector<Point3d> lastGood = positions();
    std::string thrown;
    int steps = 0;
    StderrCapture err;
    try {
      while(steps < 10000 && solver->step()) {
        ++steps;
        lastGood = positions();
      }
    } catch(const QString& e) {
      thrown = e.toStdString();
    }
    if(k.diverges) {
      EXPECT_TRUE(divergedRun(thrown, k.expected));
    } else {
      EXPECT_EQ(thrown.substr(0, k.expected.size()), k.expected);
    }
    EXPECT_LE(steps, k.mostSteps);
    const std::vector<Point3d>& expected = k.diverges ? start : lastGood;
    if(k.diverges) {
      EXPECT_GT(steps, 0);  // the run moved the strip before it failed
    }
    for(std::size_t v = 0; v < c.vertices.size(); ++v)
      EXPECT_EQ(positions()[v], expected[v]) << v;
  }
}

TEST_F(FemSolverRuns, ADivergingRunLeavesEveryAttributeAsItWasAndHasItDrawnAnew)
{
  struct Case {
    const char* name;
    bool material;  // else the run makes the material map at its first derivative
    bool shownBefore;  // a good run showed stress and strain before
  };
  const Case cases[] = {
      {"stress and strain shown by the failed run only", true, false},
      {"stress and strain of a good run before", true, true},
      {"without a material", false, false},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    mesh->reset();
    const Cells c = membrane(plane(10, 10, 0.1, 0));
    for(CCIndex f : c.faces) {
      records<fem::Pressure>("Fem Pressure")[f].value = 0.5;
      if(k.material)
        records<fem::TransIsoMaterial>("TransIso Material")[f] = fem::TransIsoMaterial(100, 100, 0.3);
    }
    const ParmsSet shown(*solver, {{"Stress-Strain", "Model/FEM Test/Stress Strain"}, {"Method", "Euler"}});
    StderrCapture err;
    if(k.shownBefore) {
      const ParmsSet small(*solver, {{"Dt", "1e-6"}});
      ASSERT_TRUE(solver->initialize(nullptr));
      for(int i = 0; i < 3; ++i)
        solver->step();
      ASSERT_TRUE(solver->finalize(nullptr));
      ASSERT_TRUE(mesh->signalExists("Von Mises Stress"));
    }
    const AttributeState before = attributeState(mesh->attributes);

    ASSERT_TRUE(solver->initialize(nullptr));
    QString thrown;
    int steps = 0;
    CCDrawParms& drawn = mesh->drawParms("FEM");
    try {
      for(; steps < 10000; ++steps) {
        drawn.takeChanges();
        solver->step();
      }
    } catch(const QString& e) {
      thrown = e;
    }
    EXPECT_TRUE(divergedRun(thrown.toStdString(), "try a smaller Dt"));
    EXPECT_GT(steps, 0);  // the run had shown its outputs before it failed
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
    EXPECT_TRUE(drawn.isChanged(CCDrawParms::Positions));
    EXPECT_TRUE(drawn.isChanged(CCDrawParms::Properties));
    // What the providers bound went with the maps the run made.
    EXPECT_EQ(thrownText([&] { solver->step(); }),
              "Model/FEM Test/FEM Solver::step Solver not initialized, run initialize first");
  }
}

TEST_F(FemSolverRuns, ClampedStripUnderTractionConvergesWithBalancedReactions)
{
  const double amount = 0.5, area = 2 * 0.5;
  const Cells c = strip(amount);
  StderrCapture err;
  const int steps = runToConvergence();
  ASSERT_GT(steps, 0) << err.text();
  EXPECT_LE(steps, 8);

  Point3d reaction;
  double tipDisplacement = 0, currentArea = 0;
  for(CCIndex f : c.faces) {
    const auto& e = records<fem::ElasticTriangle3>("Triangle Elements")[f];
    const Point3d a = solver->vertexAttr[e.vertices[0]].x, b = solver->vertexAttr[e.vertices[1]].x,
                  d = solver->vertexAttr[e.vertices[2]].x;
    currentArea += norm((b - a) ^ (d - a)) / 2;
  }
  for(CCIndex v : c.vertices) {
    const auto& d = solver->vertexAttr[v];
    reaction += d.dirichletDx;
    if(d.x[0] > 1.9)
      tipDisplacement = std::max(tipDisplacement, d.x[0] - 2);
    for(int i = 0; i < 3; ++i)
      if(!d.dirichlet[i]) {
        EXPECT_NEAR(d.dx[i], 0, 1e-8);
      }
  }
  // What the supports take is the whole load, a traction on the stretched area.
  EXPECT_GT(currentArea, area);
  EXPECT_NEAR(reaction[0], amount * currentArea, 1e-8);
  EXPECT_NEAR(reaction[1], 0, 1e-8);
  EXPECT_NEAR(reaction[2], 0, 1e-12);
  // A bar under a uniform axial load q per length: tip displacement q L^2 / (2 E A), within the
  // stiffening of the clamped edge and the load growing with the area.
  const double q = amount * 0.5, L = 2, EA = 100 * 0.5;
  EXPECT_NEAR(tipDisplacement, q * L * L / (2 * EA), 0.03 * q * L * L / (2 * EA));
  EXPECT_NE(err.text().find("Converged, X Norm:"), std::string::npos);
}

TEST_F(FemSolverRuns, StripOnRollersStretchesAsTheBarWithinTwoPerMille)
{
  // 20 x 2 squares, 2 long and 0.2 wide, x held at x = 0, y at the origin and z everywhere: the
  // strip narrows freely, so a uniform traction along x stretches it as a bar.
  const double L = 2, W = 0.2, amount = 0.01;
  const Cells c = membrane(plane(20, 2, 0.1, 0));
  auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
  std::vector<CCIndex> tip;
  for(CCIndex v : c.vertices) {
    const Point3d p = mesh->indexAttr()[v].pos;
    fixed[v].fixed = Point3i(p[0] == 0, p[0] == 0 && p[1] == 0, 1);
    if(std::fabs(p[0] - L) < 1e-12)
      tip.push_back(v);
  }
  for(CCIndex f : c.faces)
    records<fem::Neumann>("Fem Neumann")[f] = fem::Neumann{Point3d(1, 0, 0), amount, 0};
  solver->setParm("Converge Threshold", "1e-9");
  StderrCapture err;
  const int steps = runToConvergence();
  ASSERT_GT(steps, 0) << err.text();
  EXPECT_LE(steps, 5);
  double displacement = 0;
  for(CCIndex v : tip)
    displacement += (mesh->indexAttr()[v].pos[0] - L) / double(tip.size());
  // q L^2 / (2 E A) with q = amount W, E = 100 and A = W times the thickness 1.
  const double expected = amount * W * L * L / (2 * 100 * W);
  EXPECT_NEAR(displacement, expected, 0.002 * expected);
  // Round-off left on the held components is no displacement, and the increments are seen.
  EXPECT_EQ(err.text().find("Dirichlet"), std::string::npos) << err.text();
  EXPECT_EQ(err.text().find("dirichlet"), std::string::npos) << err.text();
  EXPECT_EQ(err.text().find("Not converged, X Norm:0 "), std::string::npos) << err.text();
}

TEST_F(FemSolverRuns, OneAndAllThreadsAgree)
{
  // Small, since a loaded machine makes every parallel region of the linear solves slow.
  const Cells c = strip(0.5, 4, 1);
  const Surface reference = plane(4, 1, 0.5, 0);
  std::vector<Point3d> one, all;
  for(auto* out : {&one, &all}) {
    for(std::size_t i = 0; i < c.vertices.size(); ++i)
      mesh->indexAttr()[c.vertices[i]].pos = reference.points[i];
    testutil::withThreads(out == &one ? 1 : 4, [&] {
      StderrCapture quiet;
      EXPECT_GT(runToConvergence(), 0);
    });
    for(CCIndex v : c.vertices)
      out->push_back(mesh->indexAttr()[v].pos);
  }
  for(std::size_t i = 0; i < one.size(); ++i)
    EXPECT_LT(norm(one[i] - all[i]), 1e-9) << i;
}

TEST_F(FemSolverRuns, PressurisedSphereGrowsAsTheThinShellPredicts)
{
  const double R = 1, t = 0.5, p = 0.5, E = 100, nu = 0.3;
  const Cells c = membrane(sphere(R, 2), t);
  for(CCIndex f : c.faces)
    records<fem::Pressure>("Fem Pressure")[f].value = p;
  // Rigid motions held by components that radial growth does not move: z of three vertices in
  // z = 0, x of two in x = 0, y of one in y = 0 (the first icosahedron corners).
  auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
  fixed[c.vertices[0]].fixed = Point3i(0, 0, 1);
  fixed[c.vertices[1]].fixed = Point3i(0, 0, 1);
  fixed[c.vertices[2]].fixed = Point3i(0, 0, 1);
  fixed[c.vertices[4]].fixed = Point3i(1, 0, 0);
  fixed[c.vertices[5]].fixed = Point3i(1, 0, 0);
  fixed[c.vertices[8]].fixed = Point3i(0, 1, 0);
  double before = 0;
  for(CCIndex v : c.vertices)
    before += norm(mesh->indexAttr()[v].pos);
  before /= double(c.vertices.size());

  solver->setParm("Converge Threshold", "1e-8");
  StderrCapture err;
  ASSERT_GT(runToConvergence(), 0) << err.text();
  double after = 0;
  for(CCIndex v : c.vertices)
    after += norm(mesh->indexAttr()[v].pos);
  after /= double(c.vertices.size());
  // Membrane stress p R / (2 t) in every direction: strain (1 - nu) p R / (2 E t).
  const double predicted = (1 - nu) * p * R / (2 * E * t);
  EXPECT_NEAR((after - before) / before, predicted, 0.05 * predicted);
}

TEST_F(FemSolverRuns, PressedSheetsConvergeToDomesThatFollowTheMembraneLaw)
{
  // The first residuals of small pressures are small, and the damped Newton steps from the flat
  // sheet climb by orders of magnitude before they converge.
  solver->setParm("Method", "BackwardEuler-Newton");
  StderrCapture err;
  // The steps a run takes to converge, or -1; a run that fails says why.
  const auto converge = [&] {
    int steps = -1;
    EXPECT_EQ(thrownText([&] { steps = runToConvergence(1000); }), "");
    return steps;
  };
  const Cells reference = sheet(0.5, 0.01);
  ASSERT_GT(converge(), 0);
  const double reachedAt001 = domeHeight(reference);
  ASSERT_GT(reachedAt001, 0.25);
  const struct {
    double h, p;
    bool backwardEuler;  // which reaches the same dome by more steps
  } cases[] = {{0.5, 0.002, false}, {0.5, 0.001, false}, {0.5, 1e-4, false}, {0.5, 1e-5, false}, {1, 1e-4, true}};
  for(const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "h " << k.h << ", p " << k.p);
    mesh->reset();
    const Cells c = sheet(k.h, k.p);
    std::vector<Point3d> flat, dome;
    for(CCIndex v : c.vertices)
      flat.push_back(mesh->indexAttr()[v].pos);
    ASSERT_GT(converge(), 0);
    // A membrane's deflection under pressure grows as the cube root of the pressure.
    const double law = reachedAt001 * std::cbrt(k.p / 0.01);
    EXPECT_NEAR(domeHeight(c), law, 0.01 * law);
    if(!k.backwardEuler)
      continue;
    for(std::size_t i = 0; i < c.vertices.size(); ++i) {
      dome.push_back(mesh->indexAttr()[c.vertices[i]].pos);
      mesh->indexAttr()[c.vertices[i]].pos = flat[i];
    }
    const ParmsSet backward(*solver, {{"Method", "Backward Euler"}, {"Dt", "10"}, {"Step", "10"},
                                      {"Converge Threshold", "1e-10"}});
    ASSERT_GT(converge(), 0);
    for(std::size_t i = 0; i < c.vertices.size(); ++i)
      EXPECT_LT(norm(mesh->indexAttr()[c.vertices[i]].pos - dome[i]), 1e-3 * law) << i;
  }
}

TEST_F(FemSolverRuns, ExplicitStepsThatBlowUpAfterAGrowthStepArePutBack)
{
  // The strip grown by half its size. Explicit steps just beyond their stability bring the
  // residual down from the first, until a growing mode carries it back up by orders of magnitude
  // above the lowest: the run stalls and would keep a mesh shaken out of its grown shape.
  for(const char* dt : {"0.0032", "0.0035"}) {
    SCOPED_TRACE(dt);
    mesh->reset();
    const Cells c = strip(0);
    for(CCIndex f : c.faces)
      records<fem::Growth>("Fem Growth")[f].kIso = 0.5;
    Process* grow = setup.getProcess("Model/FEM Test/Grow");
    ASSERT_NE(grow, nullptr);
    const ParmsSet growthStep(*grow, {{"Dt", "1"}});
    StderrCapture err;
    ASSERT_TRUE(grow->run());
    std::vector<Point3d> start;
    for(CCIndex v : c.vertices)
      start.push_back(mesh->indexAttr()[v].pos);
    const AttributeState before = attributeState(mesh->attributes);

    const ParmsSet parms(*solver, {{"Method", "Euler"}, {"Dt", dt}, {"Converge Threshold", "1e-6"}});
    ASSERT_TRUE(solver->initialize(nullptr));
    const std::string thrown = thrownText([&] {
      for(int i = 0; i < 10000 && solver->step(); ++i)
        ;
    });
    EXPECT_TRUE(divergedRun(thrown, "try a smaller Dt"));
    EXPECT_NE(thrown.find("(the norm grew from "), std::string::npos) << thrown;
    for(std::size_t i = 0; i < c.vertices.size(); ++i)
      EXPECT_EQ(mesh->indexAttr()[c.vertices[i]].pos, start[i]) << i;
    EXPECT_EQ(changedAttributes(before, attributeState(mesh->attributes)), "");
  }
}

}
}
