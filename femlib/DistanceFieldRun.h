#pragma once

// What the distance-field processes share in their run(): the current mesh and the complex named
// by "Complex Name", numeric parameters read with a fallback, and their loop over cells.

#include "core/Process.h"
#include "data/Mesh.h"
#include "solver/ParallelBlocks.hpp"

#include <QString>

#include <cstddef>

namespace vlt::distance {

struct RunTarget {
  Mesh& mesh;
  QString ccName;
};

// The current mesh and the complex named by "Complex Name" (empty: the mesh's current one); throws
// "No mesh selected" or `title` + ": Cell complex %1 does not exist.".
inline RunTarget runTarget(const Process& p, const QString& title)
{
  Mesh* mesh = p.currentMesh();
  if(!mesh)
    throw QString("No mesh selected");
  QString cc = p.parm("Complex Name");
  if(cc.isEmpty())
    cc = mesh->ccName();
  if(cc.isEmpty() || !mesh->exists(cc))
    throw QString("%1: Cell complex %2 does not exist.").arg(title, cc);
  return {*mesh, cc};
}

// The parameter as a number, or the fallback when it is empty; other text that is not a number
// fails the run.
inline double numberParm(const Process& p, const QString& name, double fallback)
{
  return p.parm(name).trimmed().isEmpty() ? fallback : p.parmDouble(name);
}

// True when the parameter is a number other than 0; empty is false, other text that is not a
// number fails the run.
inline bool flagParm(const Process& p, const QString& name) { return numberParm(p, name, 0.0) != 0; }

// Calls op(i) for every i in [0, n) in contiguous blocks on the solver's threads.
template <typename Op> void forEach(std::size_t n, Op&& op)
{
  parallelBlocks(n, solverThreads(), [&](std::size_t i) {
    op(i);
    return true;
  });
}

// The refusal of a rescaling mode other than "Positive" and "Negative" ("False" is the caller's).
inline QString rescaleModeError()
{
  return QString("Distance Field::rescaleSignal can not read wether is Positive, Negative or False rescaling, "
                 "only these three strings are accepted");
}

}
