// The provider interface: the bulk loops over the graph, their failures, and the numerical
// Jacobian by central differences.

#include "SolverTestUtil.h"

#include "ThrownText.h"

#include <functional>
#include <mutex>
#include <thread>

using namespace vlt;
using namespace vlt::test;

namespace {

using S1 = Solver<V1>;

// dx(v) += f(x(v)); the Jacobian is the numerical default.
template <typename V> struct Pointwise : ValueProvider<V> {
  // Receives only the value of its own vertex, so a Jacobian taken through it has no coupling
  // between vertices.
  std::function<V(const V&)> f;
  void calcDerivatives(const Solver<V>&, CCIndex v, V& dx) override { dx += f(this->values[v]); }
};

TEST(SolverDerivs, NumericalJacobianOfOneComponent)
{
  // Two vertices joined by one edge, the smallest graph that has off-diagonal blocks.
  Graph g = chainGraph(2);
  Pointwise<V1> p;
  p.f = [](const V1& x) { return V1(x[0] * x[0]); };
  S1 s;
  s.derivs = {&p};
  s.initSolver(&g.cs);
  p.values[g.vertices[0]] = V1(3);
  p.values[g.vertices[1]] = V1(-2);
  // A nonzero start value tells an entry that is added to from one that is overwritten.
  s.vertexAttr[g.vertices[0]].jacobian(0, 0) = 1;

  p.calcJacobian(s, s.vertexAttr, s.edgeAttr);
  // The slope of x * x at 3 is 6, which with the 1 set above gives 7; at -2 it is -4. Central
  // differences are exact for a square apart from round-off, so the tolerance can be tight.
  EXPECT_NEAR(s.vertexAttr[g.vertices[0]].jacobian(0, 0), 1 + 6, 1e-6);  // added to what was there
  EXPECT_NEAR(s.vertexAttr[g.vertices[1]].jacobian(0, 0), -4, 1e-6);
  // Compared exactly: stepping the value up and down by a difference must not leave round-off
  // behind in the provider.
  EXPECT_EQ(p.values[g.vertices[0]], V1(3));  // restored
  // f(v) does not depend on the neighbour: a zero block in both directions.
  EXPECT_EQ(s.edgeAttr[s.graph.orientedEdge(g.vertices[0], g.vertices[1])].jacobian(0, 0), 0);
  EXPECT_EQ(s.edgeAttr[s.graph.orientedEdge(g.vertices[1], g.vertices[0])].jacobian(0, 0), 0);
  // One edge has two records, one for each direction.
  EXPECT_EQ(s.edgeAttr.size(), 2u);
}

TEST(SolverDerivs, NumericalJacobianOfTwoComponents)
{
  Graph g(1, {});
  Pointwise<V2> p;
  // The two components differ in form, so swapped rows and columns would show: at (2, 5) the first
  // row is (5, 2) and the second (1, 0).
  p.f = [](const V2& x) { return V2(x[0] * x[1], x[0]); };
  Solver<V2> s;
  s.derivs = {&p};
  s.initSolver(&g.cs);
  p.values[g.vertices[0]] = V2(2, 5);
  p.calcJacobian(s, s.vertexAttr, s.edgeAttr);
  // Rows are derivative components, columns value components: [[x1, x0], [1, 0]].
  const Matrix<2, 2, double>& j = s.vertexAttr[g.vertices[0]].jacobian;
  EXPECT_NEAR(j(0, 0), 5, 1e-6);
  EXPECT_NEAR(j(0, 1), 2, 1e-6);
  EXPECT_NEAR(j(1, 0), 1, 1e-6);
  EXPECT_NEAR(j(1, 1), 0, 1e-6);
  EXPECT_TRUE(s.edgeAttr.empty());  // no neighbour, no edge record
}

// Throws from the operation named by `failing`: a QString `text`, or an int when `text` is null.
struct Failing : ValueProvider<V1> {
  using ValueProvider<V1>::getValues;
  using ValueProvider<V1>::calcDerivatives;
  using ValueProvider<V1>::calcJacobian;
  const char* failing = "";
  const char* text = nullptr;
  // Lets the diagonal case show that the off-diagonal blocks were never asked for.
  int offDiagonalCalls = 0;
  void fail(const char* op) const
  {
    // Makes a std::string so that characters are compared, not the addresses of the two literals.
    if(std::string(op) != failing)
      return;
    if(text)
      throw QString(text);
    // An int carries no message, so the bulk loop can only report an unknown exception.
    throw 7;
  }
  void getValues(const S1& s, CCIndex v, V1& x) override
  {
    fail("get");
    ValueProvider<V1>::getValues(s, v, x);
  }
  void calcDerivatives(const S1&, CCIndex, V1&) override { fail("derivs"); }
  void calcJacobian(const S1&, CCIndex, Matrix<1, 1, double>&) override { fail("diag"); }
  void calcJacobian(const S1&, CCIndex, CCIndex, Matrix<1, 1, double>&) override
  {
    // Counted before the possible throw, so that a failing call counts as well.
    ++offDiagonalCalls;
    fail("off");
  }
};

// Each bulk loop puts its own name before the text thrown for a vertex, and calcJacobian also says
// which part failed. An exception without text, or with an empty one, is reported as unknown. This
// must hold for serial and for threaded loops, since an exception may not leave an OpenMP region
// by itself.
TEST(SolverDerivs, BulkFailuresNameTheOperation)
{
  Graph g = chainGraph(6);
  struct Case {
    const char* name;
    const char* failing;
    const char* text;
    bool allThreads;
    std::string expected;
  };
  const Case cases[] = {
    {"diagonal", "diag", "bad block", false, "SolverDerivs::calcJacobian Error in diagonal bad block"},
    {"off-diagonal, no message", "off", nullptr, true, "SolverDerivs::calcJacobian Unknown exception in off-diagonal"},
    {"empty message", "get", "", true, "SolverDerivs::getValues Unknown exception"},
    {"derivatives on all threads", "derivs", "no rate", true, "SolverDerivs::calcDerivatives no rate"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Failing p;
    p.failing = c.failing;
    p.text = c.text;
    // The settings have to be in place before initSolver, which makes the provider read its
    // parameters.
    p.setParm("OMP Get Set", c.allThreads ? "Yes" : "No");
    p.setParm("OMP Derivs", c.allThreads ? "Yes" : "No");
    p.setParm("OMP Jac Nhbs", c.allThreads ? "Yes" : "No");
    S1 s;
    s.derivs = {&p};
    s.initSolver(&g.cs);
    // Both "diag" and "off" reach the last branch, as one calcJacobian call fills the two kinds of
    // blocks.
    EXPECT_EQ(thrownText([&] {
                if(std::string(c.failing) == "get")
                  p.getValues(s, s.vertexAttr);
                else if(std::string(c.failing) == "derivs")
                  p.calcDerivatives(s, s.vertexAttr);
                else
                  p.calcJacobian(s, s.vertexAttr, s.edgeAttr);
              }),
              c.expected);
    // The diagonal comes first and its failure ends the call, so no off-diagonal block is
    // computed.
    if(std::string(c.failing) == "diag") {
      EXPECT_EQ(p.offDiagonalCalls, 0);
    }
  }

  // A provider without per-vertex operations.
  SolverDerivs<V1> bare;
  // The base class throws from its per-vertex operations and the bulk loop adds its prefix as
  // usual, which is why the expected texts name the class twice.
  S1 s;
  s.derivs = {&bare};
  s.initSolver(&g.cs);
  const std::vector<std::pair<std::function<void()>, std::string>> defaults = {
    {[&] { bare.getValues(s, s.vertexAttr); },
     "SolverDerivs::getValues SolverDerivs::getValues called unimplemented getValues(v)"},
    {[&] { bare.setValues(s, s.vertexAttr); },
     "SolverDerivs::setValues SolverDerivs::setValues called unimplemented setValues(v)"},
    {[&] { bare.calcDerivatives(s, s.vertexAttr); },
     "SolverDerivs::calcDerivatives SolverDerivs::calcDerviatives called unimplemented calcDerivatives(v)"},
  };
  for(const auto& d : defaults)
    EXPECT_EQ(thrownText(d.first), d.second);
}

TEST(SolverDerivs, NumericalJacobianPutsTheValueBackWhenItFails)
{
  Graph g(1, {});
  Pointwise<V1> p;
  // The stored value 1 is just allowed, while the upward step of the difference goes above 1 and
  // throws halfway through the calculation.
  p.f = [](const V1& x) {
    if(x[0] > 1)
      throw QString("out of range");
    return x;
  };
  S1 s;
  s.derivs = {&p};
  s.initSolver(&g.cs);
  p.values[g.vertices[0]] = V1(1);
  EXPECT_EQ(thrownText([&] { p.calcJacobian(s, s.vertexAttr, s.edgeAttr); }),
            "SolverDerivs::calcJacobian Error in diagonal out of range");
  // The changed value must not stay in the provider after the throw, and no partial result may
  // reach the Jacobian entry.
  EXPECT_EQ(p.values[g.vertices[0]], V1(1));
  EXPECT_EQ(s.vertexAttr[g.vertices[0]].jacobian(0, 0), 0);
}

TEST(SolverDerivs, SerialLoopsWalkTheGraphInOrder)
{
  struct Recorder : ValueProvider<V1> {
    using ValueProvider<V1>::getValues;
    // Guards the list in case the loop does run on several threads: the test should then fail on
    // its expectations, not corrupt the vector.
    std::mutex lock;
    std::vector<std::pair<CCIndex, std::thread::id>> calls;
    void getValues(const S1&, CCIndex v, V1&) override
    {
      std::lock_guard<std::mutex> guard(lock);
      calls.emplace_back(v, std::this_thread::get_id());
    }
  };
  Graph g = chainGraph(50);
  Recorder p;
  // Needed because this parameter is "Yes" by default.
  p.setParm("OMP Get Set", "No");
  S1 s;
  s.derivs = {&p};
  s.initSolver(&g.cs);
  p.getValues(s, s.vertexAttr);
  // Asserted, since the loop below indexes the calls by vertex.
  ASSERT_EQ(p.calls.size(), g.vertices.size());
  for(std::size_t i = 0; i < g.vertices.size(); ++i) {
    EXPECT_EQ(p.calls[i].first, g.vertices[i]);
    // Compared with the thread of the first call, so this shows that one thread made all calls.
    EXPECT_EQ(p.calls[i].second, p.calls[0].second);
  }

  // A graph without vertices calls nothing.
  p.calls.clear();
  // Without a source, and with a provider that adds no edges, the graph is empty.
  s.initSolver(nullptr);
  p.getValues(s, s.vertexAttr);
  // Recorder has no calcDerivatives for a vertex, so a numerical Jacobian of even one vertex would
  // throw here.
  p.calcJacobian(s, s.vertexAttr, s.edgeAttr);
  EXPECT_TRUE(p.calls.empty());
}

} // namespace
