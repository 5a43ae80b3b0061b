#pragma once

#include "base/UndoUnlessKept.h"

#include <QString>

namespace vlt {

class Mesh;
class Process;
class Stack;

// The stack a run writes, found with Process::getStack(name, flags | CreateStack): one the lookup
// had to make is deleted again, with its mesh, unless the run keeps it, so that a refused or
// failed run leaves the record's stacks as they were and a run that succeeds keeps the stack it
// made (data/OutputStore.h does the same for a store).
class OutputStack {
public:
  OutputStack(Process& process, const QString& name, int flags);
  OutputStack(const OutputStack&) = delete;
  OutputStack& operator=(const OutputStack&) = delete;

  // Null when there is none (no current stack for an empty name, or no record to make one in).
  Stack* stack() const { return _stack; }
  Mesh* mesh() const;
  void keep() { _made.keep(); }
  // Keeps the stack when ok; answers ok.
  bool keepIf(bool ok) { return _made.keepIf(ok); }

private:
  Process& _process;
  Stack* _stack = nullptr;
  UndoUnlessKept _made;
};

}
