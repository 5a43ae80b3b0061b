#pragma once

// The derivative providers a solver process names in its "Derivs" list: each entry is the name of
// one of its parameters, whose value is a provider's menu path (empty: no provider), and the
// watch of the mesh over a run. Shared by the mechanics and the morphogen solvers.

#include "core/Process.h"
#include "data/Mesh.h"

#include <QString>
#include <QStringList>

#include <iostream>
#include <vector>

namespace vlt::fem {

// An entry of the "Derivs" list that gave no provider, with the path it holds (empty: none).
struct MissingDerivs {
  QString entry;
  QString path;
};

// Fills `providers` in list order and returns the entries that gave none: an empty path, or one
// naming no process of class P, which is also reported on standard error. `take(provider)` runs
// for every provider before it is listed (it may throw, leaving the providers listed before).
template <typename P, typename Take>
std::vector<MissingDerivs> derivsProcesses(const Process& solver, std::vector<P*>& providers, Take&& take)
{
  providers.clear();
  std::vector<MissingDerivs> missing;
  for(const QString& entry : solver.parmList("Derivs")) {
    const QString path = solver.parm(entry);
    P* provider = nullptr;
    if(path.isEmpty() || !solver.getProcess(path, provider)) {
      if(!path.isEmpty())
        std::cerr << QString("%1::initialize Unable to make derivatives process: %2")
                       .arg(solver.name(), path)
                       .toStdString()
                  << std::endl;
      missing.push_back({entry, path});
      continue;
    }
    take(*provider);
    providers.push_back(provider);
  }
  return missing;
}

// The refusal of a solver whose providers have nothing to solve. An entry that gave no provider
// may be why, whatever the complex holds: those entries are named when there are any. Else a
// list without an element provider (elementProvider false: none of the providers binds the
// elements) is named as what is missing, whatever elements the complex holds, and with one
// "nothing to solve: <what>" tells what the complex lacks.
inline QString nothingToSolveText(const Process& solver, const std::vector<MissingDerivs>& missing,
                                  bool elementProvider, const QString& what)
{
  QStringList reasons;
  for(const MissingDerivs& m : missing)
    reasons << (m.path.isEmpty()
                  ? QString("No derivatives process in entry \"%1\"").arg(m.entry)
                  : QString("Unable to make derivatives process '%1' (entry \"%2\")").arg(m.path, m.entry));
  if(reasons.isEmpty())
    reasons << "nothing to solve: "
                 + (elementProvider ? what : QStringLiteral("the \"Derivs\" list has no element provider"));
  return QString("%1::initialize %2").arg(solver.name(), reasons.join("; "));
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
