// The FEM solver process.

#include "VLTProcessFem.h"

#include "AirMesh2D.h"
#include "DerivsProcesses.hpp"
#include "VLTProcessCollision.h"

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

// Contact and air-mesh forces only act between parts of the mesh: they hold no part in place, so
// they do not resist a load.
bool resistsNoLoad(const FemSolverDerivs* d)
{
  return isLoad(d) || dynamic_cast<const CollisionDerivs*>(d) || dynamic_cast<const AirMesh2dDerivs*>(d);
}

// While it lives, the collision providers of `derivs` make only their checks in initDerivs.
class GridChecksOnly {
public:
  explicit GridChecksOnly(const std::vector<FemSolverDerivs*>& derivs)
  {
    for(FemSolverDerivs* d : derivs)
      if(auto* c = dynamic_cast<CollisionDerivs*>(d)) {
        c->checksOnly = true;
        grids.push_back(c);
      }
  }
  ~GridChecksOnly()
  {
    for(CollisionDerivs* c : grids)
      c->checksOnly = false;
  }
  GridChecksOnly(const GridChecksOnly&) = delete;
  GridChecksOnly& operator=(const GridChecksOnly&) = delete;
  bool any() const { return !grids.empty(); }

private:
  std::vector<CollisionDerivs*> grids;
};
}

bool FemSolver::initialize(QWidget*)
{
  ready = false;
  setUpPending = false;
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
    {
      // initialize runs on the window's thread, which Stop cannot reach: a grid is built by setUp.
      const GridChecksOnly checks(femDerivs);
      initSolver(cs);
      setUpPending = checks.any();
    }
    // A load alone has nothing to act on: nothing resists it, so its run can only diverge; nor
    // do contact or air-mesh forces resist it.
    const auto working = [&](auto&& kind) {
      return std::any_of(femDerivs.begin(), femDerivs.end(),
                         [&](const FemSolverDerivs* d) { return d->hasWork() && kind(d); });
    };
    const bool loaded = working(isLoad);
    const bool moved = working([](const FemSolverDerivs* d) { return !isLoad(d); });
    const bool resisted = working([](const FemSolverDerivs* d) { return !resistsNoLoad(d); });
    if(!moved || (loaded && !resisted)) {
      const bool elementProvider = std::any_of(femDerivs.begin(), femDerivs.end(), [](const FemSolverDerivs* d) {
        return dynamic_cast<const ElementDerivs*>(d) != nullptr;
      });
      const QString lack = moved ? "no element in " + ccName + " resists the load" : "no element or load in " + ccName;
      throw nothingToSolveText(*this, missing, elementProvider, lack);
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
  setUp();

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

void FemSolver::setUp()
{
  if(!setUpPending)
    return;
  // The graph is made anew with the grids' edges; the mesh is not touched, so a set-up stopped
  // halfway leaves it as it was.
  initSolver(cs);
  setUpPending = false;
}

bool FemSolver::finalize(QWidget*)
{
  endRun();
  deallocateDistObjects();
  femDerivs.clear();
  stressStrain = nullptr;
  ready = false;
  setUpPending = false;
  return true;
}

}
