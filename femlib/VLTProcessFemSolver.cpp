// The FEM solver process.

#include "VLTProcessFem.h"

#include "DerivsProcesses.hpp"

#include "base/Progress.h"
#include "base/UserCancel.h"
#include "data/Mesh.h"

#include <algorithm>

namespace vlt::fem {

namespace {
bool isLoad(const FemSolverDerivs* d)
{
  return dynamic_cast<const LoadDerivs<Pressure>*>(d) || dynamic_cast<const LoadDerivs<PressureEdge>*>(d)
         || dynamic_cast<const LoadDerivs<Neumann>*>(d);
}
}

bool FemSolver::initialize(QWidget*)
{
  ready = false;
  parmDouble("Converge Threshold");  // refused here already, before any provider is bound
  mesh = &parmMesh();
  ccName = parmCCName(*mesh);
  cs = &mesh->ccStructure(ccName);

  watchedInitialize(*this, *mesh, [&] {
    const std::vector<MissingDerivs> missing =
      derivsProcesses(*this, femDerivs, [&](FemSolverDerivs& provider) { provider.initialize(*mesh); });

    stressStrain = nullptr;
    const QString stressStrainName = parm("Stress-Strain");
    if(!stressStrainName.isEmpty()) {
      stressStrain = getProcess(stressStrainName);
      if(!stressStrain)
        throw QString("%1::initialize Unable to make stress/strain process: %2").arg(name(), stressStrainName);
    }

    derivs.assign(femDerivs.begin(), femDerivs.end());
    initSolver(cs);
    // A load alone has nothing to act on: nothing resists it, so its run can only diverge.
    if(std::none_of(femDerivs.begin(), femDerivs.end(),
                    [](const FemSolverDerivs* d) { return d->hasWork() && !isLoad(d); })) {
      const bool elementProvider = std::any_of(femDerivs.begin(), femDerivs.end(), [](const FemSolverDerivs* d) {
        return dynamic_cast<const ElementDerivs*>(d) != nullptr;
      });
      throw nothingToSolveText(*this, missing, elementProvider, "no element or load in " + ccName);
    }
  });
  ready = true;
  return true;
}

bool FemSolver::step()
{
  if(!mesh)
    throw QString("%1::step Invalid mesh").arg(name());
  // finalize released the solver's matrix and vectors: only a new initialize makes it steppable.
  if(!ready)
    throw QString("%1::step Solver not initialized, run initialize first").arg(name());

  // Read before the step moves anything, so a threshold that is no number changes nothing.
  const double threshold = parmDouble("Converge Threshold");
  try {
    const auto [xNorm, dxNorm] = solveAndMeasure();  // no run unless "Dt" and "Step" are above 0
    mesh->updatePositions(ccName);
    if(stressStrain)
      stressStrain->run();
    if(!progressAdvance(0, 1000))
      throw UserCancelException();
    return convergenceTest(threshold, xNorm, dxNorm);
  } catch(...) {
    // The positions may have changed; a diverging run (also one that blew up by the end of its
    // steps) has put back the mesh it began with.
    if(putBackAndDrawn(*this, *mesh))
      ready = false;
    mesh->updatePositions(ccName);
    throw;
  }
}

bool FemSolver::finalize(QWidget*)
{
  endRun();
  deallocateDistObjects();
  femDerivs.clear();
  stressStrain = nullptr;
  ready = false;
  return true;
}

}
