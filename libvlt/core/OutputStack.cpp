/*
 * Tells a stack the lookup made from one it found by comparing names before and after, and arms
 * the undo only for the former.
 */
#include "core/OutputStack.h"

#include "core/Process.h"
#include "core/ProcessData.h"
#include "data/Stack.h"

#include <QStringList>

namespace vlt {

OutputStack::OutputStack(Process& process, const QString& name, int flags) : _process(process)
{
  const QString current = process.currentStackName();
  const QStringList before = process.stacks().keys();
  _stack = process.getStack(name, flags | Process::CreateStack);
  // Checks the stack's own name since the given one may be empty: with no stacks yet, that makes
  // "Stack1", which before lacks.
  if(!_stack || before.contains(_stack->name()))
    return;
  _made.made([&process, made = _stack->name(), current] {
    process.deleteStack(made);
    // A stack made in a record without a current one became current.
    if(ProcessData* data = process.processData())
      if(data->currentStackName == made)
        data->currentStackName = current;
  });
}

// Looked up afresh by the stack's present name, so it survives a rename.
Mesh* OutputStack::mesh() const { return _stack ? _process.meshes().value(_stack->name(), nullptr) : nullptr; }

}
