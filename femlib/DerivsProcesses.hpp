#pragma once

// The derivative providers a solver process names in its "Derivs" list: each entry is the name of
// one of its parameters, whose value is a provider's menu path (empty: no provider), and the
// watch of the mesh over a run. Shared by the mechanics and the morphogen solvers.

#include "core/Process.h"
#include "data/Mesh.h"

#include <QString>

#include <iostream>
#include <vector>

namespace vlt::fem {

// Fills `providers` in list order. A path naming no process of class P is reported on standard
// error and skipped; `take(provider)` runs for every provider before it is listed (it may throw,
// leaving the providers listed before).
template <typename P, typename Take>
void derivsProcesses(const Process& solver, std::vector<P*>& providers, Take&& take)
{
  providers.clear();
  for(const QString& entry : solver.parmList("Derivs")) {
    const QString path = solver.parm(entry);
    if(path.isEmpty())
      continue;
    P* provider = nullptr;
    if(!solver.getProcess(path, provider)) {
      std::cerr << QString("%1::initialize Unable to make derivatives process: %2").arg(solver.name(), path).toStdString()
                << std::endl;
      continue;
    }
    take(*provider);
    providers.push_back(provider);
  }
}

// A solver process's initialize body, run with the mesh's attributes watched from its start on
// (Solver::watchRun): a diverging run leaves them as they are now. The index map is left out: the
// position providers put its positions back themselves, and it is the largest map of a mesh. A
// body that throws ends the watch.
template <typename S, typename F> void watchedInitialize(S& solver, Mesh& mesh, F&& body)
{
  solver.watchRun(mesh.attributes, {QStringLiteral("CCIndexData")});
  try {
    body();
  } catch(...) {
    solver.endRun();
    throw;
  }
}

// After a step that threw: whether the run diverged and put the mesh back, which is then drawn
// anew. What the providers bound may be gone with the maps the run made: the process must
// initialize again.
template <typename S> bool putBackAndDrawn(const S& solver, Mesh& mesh)
{
  if(!solver.runPutBack())
    return false;
  mesh.updatePositions();
  mesh.updateProperties();
  return true;
}

} // namespace vlt::fem
