// The solver's parameters and its graph: what initSolver copies, what providers may add, and the
// distributed objects it makes.

#include "SolverTestUtil.h"

#include "ThrownText.h"

#include "cc/CCBuild.h"
#include "cc/CCConvert.h"

#include <algorithm>
#include <functional>

using namespace vlt;
using namespace vlt::test;

namespace {

using S1 = Solver<V1>;

// A provider that only initialises.
struct InitProvider : SolverDerivs<V1> {
  // Set by each test to act during initDerivs; it may stay unset.
  std::function<void(S1&, S1::VertexAttr&)> onInit;
  void initDerivs(S1& s, S1::VertexAttr& vertexData, S1::EdgeAttr&) override
  {
    // Calling an unset std::function would throw std::bad_function_call.
    if(onInit)
      onInit(s, vertexData);
  }
};

// The order matters because names, defaults, descriptions and choices are parallel lists, matched
// by position.
TEST(SolverParms, BlocksDeclareTheirParametersInOrder)
{
  struct Owner : S1 {
    // The constructor body runs after that of the base class, so "Own" follows the parameters of
    // the solver.
    Owner() { addParm("Own", "A parameter of the process", "x"); }
  } owner;
  EXPECT_EQ(owner.parmNames(),
            QStringList({"Step", "Dt", "Min Dt", "Max Dt", "Increase Dt", "Decrease Dt", "Max Norm", "Max Steps",
                         "Max Newton Step", "Method", "Solver Type", "CG Max Iter", "CG Tolerance", "Print Stats",
                         "Own"}));
  EXPECT_EQ(owner.parmDefaults(), QStringList({"10", "0.01", ".0001", "10", "1.1", "0.7", "10", "10", "0.1", "Euler",
                                               "Bi-conjugate Gradient Stabilized", "50", "1e-6", "Yes", "x"}));
  // Positions count from 0 in the list of names above: 9 is "Method" and 13 is "Print Stats".
  EXPECT_EQ(owner.parmChoice()[9], QStringList({"Euler", "Adaptive Euler", "Backward Euler", "BackwardEuler-Newton",
                                                "Newton", "Trapezoidal", "Diffusion Direct"}));
  EXPECT_EQ(owner.parmChoice()[13], QStringList({"Yes", "No"}));
  EXPECT_EQ(owner.name(), "Solver");
  EXPECT_EQ(owner.parmDescs()[1], "Timestep of the simulation for Euler, starting step for Adaptive methods\n"
                                  "Set to 0 for direct solve with Backward Euler");

  InitProvider provider;
  EXPECT_EQ(provider.parmNames(), QStringList({"Delta", "OMP Get Set", "OMP Derivs", "OMP Jac Diag", "OMP Jac Nhbs"}));
  // Only the loops that get and set values use threads unless told otherwise.
  EXPECT_EQ(provider.parmDefaults(), QStringList({"1e-6", "Yes", "No", "No", "No"}));
  EXPECT_EQ(provider.name(), "Solver Derivatives");
  // Position 3 is "OMP Jac Diag".
  EXPECT_EQ(provider.parmDescs()[3], "Use OMP for the Jacobian diagonal entries (user analytic)");
}

TEST(SolverParms, ProcessParmsConvertsOrRefuses)
{
  // The parameters are set on top of the defaults. An empty error means that processParms must
  // succeed, after which check looks at the converted members; a refused case has no check.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> parms;
    std::string error;
    std::function<void(const S1&)> check;
  };
  // Shared by the messages that list the choices, which give them in the order of the choice list.
  const std::string methods = "'Euler', 'Adaptive Euler', 'Backward Euler', 'BackwardEuler-Newton', 'Newton', "
                              "'Trapezoidal', 'Diffusion Direct'";
  const std::vector<Case> cases = {
    {"defaults", {}, {}, [](const S1& s) {
       EXPECT_EQ(s.step, 10);
       EXPECT_EQ(s.dt, 0.01);
       EXPECT_EQ(s.minDt, 1e-4);
       EXPECT_EQ(s.maxNorm, 10);
       EXPECT_EQ(s.maxSteps, 10u);
       EXPECT_EQ(s.maxNewtonStep, 0.1);
       // Code 0 is "Euler" and solver type 2 is "Bi-conjugate Gradient Stabilized", the defaults
       // by name.
       EXPECT_EQ(s.method, 0);
       EXPECT_EQ(s.solverType, 2);
       EXPECT_EQ(s.cgMaxIter, 50u);
       EXPECT_EQ(s.cgTolerance, 1e-6);
       EXPECT_TRUE(s.printStats);
     }},
    {"codes follow the names, not the choice list", {{"Method", "Trapezoidal"}, {"Solver Type", "Conjugate Gradient"}},
     {}, [](const S1& s) {
       // "Trapezoidal" stands at position 5 of the choice list but has code 6, while "Diffusion
       // Direct" stands at 6 and has code 5. Taking the position as the code would run the wrong
       // method.
       EXPECT_EQ(s.method, 6);
       EXPECT_EQ(s.solverType, 0);
     }},
    {"direct", {{"Method", "Diffusion Direct"}}, {}, [](const S1& s) { EXPECT_EQ(s.method, 5); }},
    {"lower case", {{"Method", "backward euler"}}, {}, [](const S1& s) { EXPECT_EQ(s.method, 2); }},
    {"trailing blank", {{"Method", "Euler "}}, "Parameter 'Method' must be one of " + methods + ", got 'Euler '",
     nullptr},
    {"bad solver type", {{"Solver Type", "CG"}},
     "Parameter 'Solver Type' must be one of 'Conjugate Gradient', 'Preconditioned Conjugate Gradient', "
     "'Bi-conjugate Gradient Stabilized', 'Preconditioned Bi-conjugate Gradient Stabilized', got 'CG'",
     nullptr},
    {"negative count", {{"Max Steps", "-1"}},
     "Parameter 'Max Steps' must be a whole number from 0 to 4294967295, got '-1'", nullptr},
    {"count in words", {{"CG Max Iter", "ten"}}, "Parameter 'CG Max Iter' must be a number, got 'ten'", nullptr},
    {"true words", {{"Print Stats", "ON"}}, {}, [](const S1& s) { EXPECT_TRUE(s.printStats); }},
    {"false words", {{"Print Stats", "off"}}, {}, [](const S1& s) { EXPECT_FALSE(s.printStats); }},
    {"empty is no choice", {{"Print Stats", ""}}, "Parameter 'Print Stats' must be one of 'Yes', 'No', got ''", nullptr},
    // A rejected step would be retried at the same size until the user cancels.
    {"backward Euler that cannot shrink", {{"Method", "Backward Euler"}, {"Decrease Dt", "1"}},
     "Solver::processParms Decrease Dt must be below 1 for method Backward Euler, it is 1", nullptr},
    {"Newton that cannot shrink", {{"Method", "Newton"}, {"Decrease Dt", "1.5"}},
     "Solver::processParms Decrease Dt must be below 1 for method Newton, it is 1.5", nullptr},
    {"trapezoidal does not use it", {{"Method", "Trapezoidal"}, {"Decrease Dt", "1"}}, {},
     [](const S1& s) { EXPECT_EQ(s.decreaseDt, 1); }},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new solver for each case, so that no setting carries over to the next.
    S1 s;
    for(const auto& p : c.parms)
      s.setParm(p.first, p.second);
    // Nothing thrown gives an empty text, which matches the empty error of the accepted cases.
    EXPECT_EQ(thrownText([&] { s.processParms(); }), c.error);
    if(c.error.empty() && c.check)
      c.check(s);
  }
}

// Edges may be added only while initSolver runs the providers' initDerivs. The refusal is checked
// before the first initSolver, after a successful one and the window flag also after one that
// failed.
TEST(SolverGraph, AddEdgeOnlyWhileProvidersInitialise)
{
  const std::string refusal = "Solver::addEdge called outside of SolverDerivs::initDerivs";
  S1 s;
  const CCIndex a = CCIndexFactory.getIndex(), b = CCIndexFactory.getIndex(), c = CCIndexFactory.getIndex();
  EXPECT_EQ(thrownText([&] { s.addEdge(a, b); }), refusal);

  // Without a source the graph holds what the providers add; a pair joined already stays as it is.
  InitProvider p;
  // The second call names the first pair in reverse and must not make another edge, so three calls
  // give two edges.
  p.onInit = [&](S1& solver, S1::VertexAttr&) {
    solver.addEdge(a, b);
    solver.addEdge(b, a);
    solver.addEdge(b, c);
  };
  s.derivs = {&p};
  s.initSolver(nullptr);
  // Vertices enter the graph in the order the calls first name them: a and b from the first call,
  // c from the third.
  EXPECT_EQ(s.graph.cellsOfDimension(0), (std::vector<CCIndex>{a, b, c}));
  // Asserted, since the next line takes the first edge.
  ASSERT_EQ(s.graph.cellCount(1), 2u);
  const CCIndex ab = s.graph.cellsOfDimension(1)[0];
  // The direction comes from the first call, a to b; the reversed call did not turn it. The
  // oriented edge is therefore positive from a to b and negative from b to a.
  EXPECT_EQ(s.graph.edgeBounds(ab), std::make_pair(a, b));
  EXPECT_EQ(s.graph.orientedEdge(a, b), +ab);
  EXPECT_EQ(s.graph.orientedEdge(b, a), -ab);
  EXPECT_FALSE(s.inInitDerivs);
  EXPECT_EQ(thrownText([&] { s.addEdge(a, c); }), refusal);

  // A provider's exception ends initSolver and closes the window.
  p.onInit = [](S1&, S1::VertexAttr&) { throw QString("no data"); };
  // The provider's text arrives unchanged, without the prefix that the bulk loops add.
  EXPECT_EQ(thrownText([&] { s.initSolver(nullptr); }), "no data");
  // Were the flag left set by the exception, later addEdge calls outside of initDerivs would be
  // accepted.
  EXPECT_FALSE(s.inInitDerivs);
}

// The two kinds of source are treated differently: a cell complex hands over its own vertices and
// edges, while a triangle mesh has its edges made anew. The graph has no faces in the first case,
// although the source does.
TEST(SolverGraph, SourceVerticesAndEdgesWithoutFaces)
{
  // Two triangles and an isolated vertex.
  std::vector<CCIndex> v(5);
  for(CCIndex& c : v)
    c = CCIndexFactory.getIndex();
  // The triangles share the edge 0-2, so there are 3 + 3 - 1 = 5 edges. Vertex 4 belongs to
  // neither.
  const std::vector<std::vector<unsigned>> triangles = {{0, 1, 2}, {0, 2, 3}};

  CCStructure cells(2);
  ASSERT_TRUE(ccFromTriangles(cells, v, triangles));
  ASSERT_TRUE(confirmCCF(cells));
  S1 s;
  s.initSolver(&cells);
  // Both lists are compared with their order, since the same cells in another order would change
  // the order in which serial loops visit them.
  EXPECT_EQ(s.graph.cellsOfDimension(0), cells.cellsOfDimension(0));
  EXPECT_EQ(s.graph.cellsOfDimension(1), cells.cellsOfDimension(1));
  EXPECT_EQ(s.graph.cellCount(2), 0u);
  // The isolated vertex is in the graph, only without neighbours.
  EXPECT_TRUE(s.graph.neighbors(v[4]).empty());
  for(const CCIndex& e : cells.cellsOfDimension(1))
    EXPECT_EQ(s.graph.edgeBounds(e), cells.edgeBounds(e));

  // A triangle mesh: vertices in the order the edges meet them, new edges, no isolated vertex.
  CCStructure mesh{TriMeshStructure()};
  // Only the four vertices in use are passed, as the fifth has no edge through which the graph
  // could meet it.
  ASSERT_TRUE(ccFromTriangles(mesh, std::vector<CCIndex>(v.begin(), v.begin() + 4), triangles));
  // Makes sure that this source really takes the other path through initSolver.
  ASSERT_FALSE(confirmCCF(mesh));
  // The same solver is used again, so this also shows that the earlier graph is replaced and not
  // added to.
  s.initSolver(&mesh);
  // Rebuilds the expected order: for each mesh edge the first end, then the second, each vertex
  // kept only where it first occurs.
  std::vector<CCIndex> met;
  for(const CCIndex& e : mesh.cellsOfDimension(1))
    for(const CCIndex& end : {mesh.edgeBounds(e).first, mesh.edgeBounds(e).second})
      if(std::find(met.begin(), met.end(), end) == met.end())
        met.push_back(end);
  EXPECT_EQ(s.graph.cellsOfDimension(0), met);
  ASSERT_EQ(s.graph.cellCount(1), 5u);
  for(const CCIndex& e : s.graph.cellsOfDimension(1)) {
    // The graph's edges have indices of their own, so they are matched to the mesh by their ends:
    // each pair must also be joined there.
    EXPECT_FALSE(mesh.hasCell(e));
    const auto ends = s.graph.edgeBounds(e);
    EXPECT_NE(mesh.edgeBetween(ends.first, ends.second), CCIndex::UNDEF);
  }
}

TEST(SolverGraph, ProvidersSettingsFixedFlagsAndDistributedObjects)
{
  Graph g = chainGraph(4);
  InitProvider p;
  p.setParm("Delta", "0.5");
  // The odd mix of cases checks that the words are read without regard to case.
  p.setParm("OMP Jac Diag", "yEs");
  p.setParm("OMP Derivs", "off");
  // Captured by reference, so that changing it later alters what the next initSolver call does.
  bool fixLast = true;
  p.onInit = [&](S1&, S1::VertexAttr& vertexData) {
    if(fixLast)
      vertexData[g.vertices.back()].dirichlet[0] = 1;
  };
  S1 s;
  s.derivs = {&p};
  s.initSolver(&g.cs);
  // initSolver has the provider convert its own parameters, so these members are current without a
  // separate call.
  EXPECT_EQ(p.delta, 0.5);
  EXPECT_TRUE(p.ompJacDiag);
  EXPECT_FALSE(p.ompDerivs);
  EXPECT_TRUE(p.ompGetSet);
  // Follows from the flag that onInit set on a single component of a single vertex.
  EXPECT_TRUE(s.hasDirichlet);
  EXPECT_FALSE(s.nhbd);  // Euler solves no linear system
  EXPECT_FALSE(s.jacMatrix);
  EXPECT_FALSE(s.dxVector);

  // The provider now sets no flag. The one from the first run must not survive in the vertex data,
  // or hasDirichlet would stay true.
  fixLast = false;
  // Newton solves a linear system, so the next initSolver has to make the distributed objects that
  // Euler went without.
  s.setParm("Method", "Newton");
  s.initSolver(&g.cs);
  EXPECT_FALSE(s.hasDirichlet);
  EXPECT_TRUE(s.nhbd && s.jacVertexAttr && s.jacEdgeAttr && s.jacMatrix && s.incVertexAttr && s.dxVertexAttr &&
              s.incVector && s.dxVector);
  // The matrix refers to the very neighbourhood object the solver holds, so that object has to
  // live as long as the matrix is in use.
  EXPECT_EQ(s.jacMatrix->nhbd, s.nhbd.get());
  s.deallocateDistObjects();
  EXPECT_FALSE(s.incVector);
}

} // namespace
