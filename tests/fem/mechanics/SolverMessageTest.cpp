// What the mechanics and morphogen solver processes tell the user when a run cannot start or has
// diverged: what their set-up lacks, and advice that fits the method.

#include "FemModel.h"

#include "VLTProcessFemMorphogen.h"

#include "StderrCapture.h"
#include "ThrownText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vlt::test {
namespace {

class SolverMessages : public FemModel {};

TEST_F(SolverMessages, SayWhatTheSetUpLacksAndAdviseWhatFitsTheMethod)
{
  // A flat sheet 2 by 2 held at its edges under a pressure, with membrane and morphogen elements
  // on all of its 32 faces.
  const Cells c = membrane(plane(4, 4, 0.5, 0));
  auto& fixed = records<fem::Dirichlet>("Fem Dirichlet");
  for(CCIndex v : c.vertices) {
    const Point3d x = mesh->indexAttr()[v].pos;
    const int edge = x[0] < 1e-9 || x[1] < 1e-9 || x[0] > 2 - 1e-9 || x[1] > 2 - 1e-9;
    fixed[v].fixed = Point3i(edge, edge, edge);
  }
  for(CCIndex f : c.faces) {
    records<fem::Pressure>("Fem Pressure")[f].value = 0.01;
    mesh->indexAttr()[f].selected = true;
  }
  Process* create = setup.getProcess("Model/FEM Morphogen/Create Elements");
  ASSERT_NE(create, nullptr);
  ASSERT_TRUE(create->run());
  const auto& elements = mesh->attributes.attrMap<CCIndex, fem::MorphogenTriangle>("Morphogen Elements");
  ASSERT_EQ(elements.size(), 32u);

  const std::string fem = "Model/FEM Test/FEM Solver", morphogen = "Model/FEM Morphogen/Morphogen Solver";
  const std::string noProvider = "::initialize nothing to solve: the \"Derivs\" list has no element provider";
  const std::string newtonDiverged = "::step The solution diverged (positions reached ";
  const struct {
    const std::string& solver;
    std::vector<std::pair<const char*, const char*>> parms;
    std::string message, end;  // the message, or with `end` its start and end
  } cases[] = {
      // The complex holds elements: the list lacks the provider that would bind them.
      {morphogen, {{"Derivs", ""}}, noProvider, ""},
      {morphogen, {{"Derivs", "Dirichlet-Derivs"}}, noProvider, ""},
      {fem, {{"Derivs", ""}}, noProvider, ""},
      {fem, {{"Derivs", "Dirichlet-Derivs"}}, noProvider, ""},
      {fem, {{"Derivs", "Neumann-Derivs Dirichlet-Derivs"}}, noProvider, ""},  // the sheet has no traction
      // The pressure on every face has nothing to act on: no step could resist it.
      {fem, {{"Derivs", "Pressure-Derivs Dirichlet-Derivs"}}, noProvider, ""},
      {fem, {{"Derivs", "Pressure-Derivs"}}, noProvider, ""},
      // Nor do contact or air-mesh forces resist it: they hold no part of the sheet in place.
      {fem, {{"Derivs", "Pressure-Derivs Collision-2D-Derivs Dirichlet-Derivs"}}, noProvider, ""},
      {fem, {{"Derivs", "Pressure-Derivs Collision-3D-Derivs"}}, noProvider, ""},
      {fem, {{"Derivs", "Pressure-Derivs Air-Derivs Dirichlet-Derivs"}}, noProvider, ""},
      {fem, {{"Derivs", "Air-Derivs Pressure-Derivs Collision-2D-Derivs"}}, noProvider, ""},
      // The flat sheet's tangent has no stiffness across it: the first Newton step throws the
      // sheet out, whatever Dt, while "BackwardEuler-Newton" solves it.
      {fem, {{"Method", "Newton"}, {"Dt", "1"}}, newtonDiverged, "); " + newtonAdvice},
      {fem, {{"Method", "Newton"}, {"Dt", "0.01"}}, newtonDiverged, "); " + newtonAdvice},
      {fem, {{"Method", "Newton"}, {"Dt", "0.0001"}}, newtonDiverged, "); " + newtonAdvice},
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(k.solver + " " + k.parms.front().first + " '" + k.parms.front().second + "'");
    Process* solver = setup.getProcess(QString::fromStdString(k.solver));
    ASSERT_NE(solver, nullptr);
    const ParmsSet parms(*solver, k.parms);
    StderrCapture err;
    const std::string thrown = thrownText([&] {
      ASSERT_TRUE(solver->initialize(nullptr));
      for(int i = 0; i < 100 && solver->step(); ++i)
        ;
    });
    solver->finalize(nullptr);
    if(k.end.empty()) {
      EXPECT_EQ(thrown, k.solver + k.message);
      continue;
    }
    const std::string start = k.solver + k.message;
    EXPECT_EQ(thrown.substr(0, start.size()), start);
    ASSERT_GT(thrown.size(), start.size() + k.end.size());
    EXPECT_EQ(thrown.substr(thrown.size() - k.end.size()), k.end);
  }
}

}
}
