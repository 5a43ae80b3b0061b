#pragma once

#include "base/UndoUnlessKept.h"

#include <QString>

namespace vlt {

class Stack;
class Store;

// The store a run writes, found with Stack::getStore(name, flags | CreateStore): one the lookup
// had to make is deleted again unless the run keeps it, so that a refused or failed run leaves the
// stack's stores as they were and a run that succeeds keeps the store it made.
class OutputStore {
public:
  OutputStore(Stack& stack, const QString& name, int flags);
  OutputStore(const OutputStore&) = delete;
  OutputStore& operator=(const OutputStore&) = delete;

  // Never null: a missing store is made.
  Store* store() const { return _store; }
  void keep() { _made.keep(); }
  // Keeps the store when ok; answers ok.
  bool keepIf(bool ok) { return _made.keepIf(ok); }

private:
  Store* _store = nullptr;
  UndoUnlessKept _made;
};

}
