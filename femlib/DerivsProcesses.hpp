#pragma once

// The derivative providers a solver process names in its "Derivs" list: each entry is the name of
// one of its parameters, whose value is a provider's menu path (empty: no provider). Shared by
// the mechanics and the morphogen solvers.

#include "core/Process.h"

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

} // namespace vlt::fem
