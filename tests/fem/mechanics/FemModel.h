#pragma once

// The FEM test model loaded as the program loads a process library, and a mesh whose membrane
// elements and material are set up on a triangulated surface.

#include "FemAttributes.h"
#include "VLTProcessFem.h"

#include "FemModelHost.h"
#include "Surfaces.h"

#include <gtest/gtest.h>

#include <string>

namespace vlt::test {

// The advice of a diverged run of the FEM test solver's default method, "Newton".
inline const std::string newtonAdvice = "a Newton step does not depend on Dt: try Method \"BackwardEuler-Newton\"";

// Whether `thrown` is the FEM test solver's message of a diverged run, whatever cause it names,
// with the advice that fits the method.
inline ::testing::AssertionResult divergedRun(const std::string& thrown, const std::string& advice = newtonAdvice)
{
  const std::string start = "Model/FEM Test/FEM Solver::step The solution diverged (", end = "); " + advice;
  if(thrown.size() > start.size() + end.size() && thrown.compare(0, start.size(), start) == 0
     && thrown.compare(thrown.size() - end.size(), end.size(), end) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not a diverged run's message: " << thrown;
}

class FemModel : public FemModelHost {
protected:
  void SetUp() override
  {
    FemModelHost::SetUp();
    if(HasFatalFailure())
      return;
    takeProcesses();
  }

  // The model's processes from the registry.
  void takeProcesses()
  {
    solver = process<fem::FemSolver>("FEM Solver");
    elementDerivs = process<fem::ElementDerivs>("Element Derivs");
    pressure = process<fem::PressureDerivs>("Pressure Derivs");
    neumann = process<fem::NeumannDerivs>("Neumann Derivs");
    dirichlet = process<fem::DirichletDerivs>("Dirichlet Derivs");
    ASSERT_TRUE(solver && elementDerivs && pressure && neumann && dirichlet);
  }

  template <typename P> P* process(const QString& name)
  {
    return dynamic_cast<P*>(setup.getProcess("Model/FEM Test/" + name));
  }

  // The surface as the complex "FEM", with a membrane element of its reference shape on every face.
  Cells membrane(const Surface& s, double thickness = 1.0)
  {
    Cells c = addSurface(*mesh, "FEM", s);
    auto& elements = mesh->attributes.attrMap<CCIndex, fem::ElasticTriangle3>("Triangle Elements", true);
    CCStructure& cs = mesh->ccStructure("FEM");
    for(CCIndex f : c.faces) {
      fem::ElasticTriangle3& e = elements[f];
      EXPECT_TRUE(e.setVertices(cs, mesh->indexAttr(), f));
      EXPECT_TRUE(e.setRefCfgToCurrent(mesh->indexAttr(), true));
      e.thickness = thickness;
    }
    return c;
  }

  template <typename R> AttrMap<CCIndex, R>& records(const QString& name)
  {
    return mesh->attributes.attrMap<CCIndex, R>(name, true);
  }

  // "Derivs" naming only the given provider parameters.
  void useDerivs(const QString& list) { solver->setParm("Derivs", list); }

  fem::FemSolver* solver = nullptr;
  fem::ElementDerivs* elementDerivs = nullptr;
  fem::PressureDerivs* pressure = nullptr;
  fem::NeumannDerivs* neumann = nullptr;
  fem::DirichletDerivs* dirichlet = nullptr;
};

}
