// The solver family with three components per vertex, instanced here as a library that does not
// link libvltBase instances it (this test links only the core layer).

#include "TestGraph.h"

#include "solver/InstanceList.hpp"

#include <gtest/gtest.h>

VLT_SOLVER_NHBD_INSTANCE(template)
VLT_SOLVER_INSTANCES(template, 3)

using namespace vlt;
using namespace vlt::test;

namespace {

using V3 = Vector<3, double>;
using S3 = Solver<V3>;

// dx = -k x per component plus D times the differences to the graph neighbours; numerical
// Jacobian. The listed vertices are fixed in every component.
struct Field : SolverDerivs<V3> {
  AttrMap<CCIndex, V3> values;
  V3 k;
  double D = 0;
  std::vector<CCIndex> fixed;
  void initDerivs(S3&, S3::VertexAttr& vertexData, S3::EdgeAttr&) override
  {
    for(const CCIndex& v : fixed)
      vertexData[v].dirichlet = Vector<3, int>(1, 1, 1);
  }
  void getValues(const S3&, CCIndex v, V3& x) override { x = values[v]; }
  void setValues(const S3&, CCIndex v, const V3& x) override { values[v] = x; }
  void calcDerivatives(const S3& s, CCIndex v, V3& dx) override
  {
    const AttrMap<CCIndex, V3>& x = values;
    for(std::size_t c = 0; c < 3; ++c)
      dx[c] -= k[c] * x[v][c];
    for(const CCIndex& n : s.graph.neighbors(v))
      dx += (x[n] - x[v]) * D;
  }
};

TEST(BlockSize3, BackwardEulerStep)
{
  Graph g = chainGraph(3);
  Field p;
  p.k = V3(1, 2, 3);
  for(const CCIndex& v : g.vertices)
    p.values[v] = V3(1, 1, 1);
  S3 s;
  for(const auto& parm : std::vector<std::pair<const char*, const char*>>{
          {"Method", "Backward Euler"}, {"Solver Type", "Preconditioned Conjugate Gradient"}, {"Step", "0.1"},
          {"Dt", "0.1"}, {"Max Steps", "1"}, {"CG Tolerance", "1e-28"}, {"Print Stats", "No"}})
    s.setParm(parm.first, parm.second);
  s.derivs = {&p};
  s.initSolver(&g.cs);
  s.solve();
  // (1 + h k) x' = x in each component.
  for(const CCIndex& v : g.vertices)
    for(std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(p.values[v][c], 1 / (1 + 0.1 * p.k[c]), 1e-9) << "component " << c;
}

TEST(BlockSize3, DirectSolveOfAFixedChain)
{
  Graph g = chainGraph(5);
  Field p;
  p.D = 2;
  p.fixed = {g.vertices.front(), g.vertices.back()};
  const V3 end(1, 2, -1);
  p.values[g.vertices.back()] = end;
  S3 s;
  s.setParm("Method", "Diffusion Direct");
  s.setParm("CG Tolerance", "1e-14");
  s.setParm("Print Stats", "No");
  s.derivs = {&p};
  s.initSolver(&g.cs);
  s.solve();
  for(std::size_t i = 0; i < g.vertices.size(); ++i)
    for(std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(p.values[g.vertices[i]][c], end[c] * double(i) / 4, 1e-10) << "vertex " << i << " component " << c;
}

} // namespace
