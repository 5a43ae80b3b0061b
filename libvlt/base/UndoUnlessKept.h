#pragma once

#include <functional>
#include <utility>

namespace vlt {

// What a run made, undone when the guard ends unless the run kept it: a refused or failed run
// leaves things as it found them, and one that succeeds keeps what it made. Nothing is undone
// when nothing was made.
class UndoUnlessKept {
public:
  UndoUnlessKept() = default;
  ~UndoUnlessKept()
  {
    if(!_kept && _undo)
      _undo();
  }
  UndoUnlessKept(const UndoUnlessKept&) = delete;
  UndoUnlessKept& operator=(const UndoUnlessKept&) = delete;

  // Something was made: this undoes it.
  void made(std::function<void()> undo) { _undo = std::move(undo); }
  void keep() { _kept = true; }
  // Keeps what was made when ok; answers ok.
  bool keepIf(bool ok)
  {
    _kept = _kept || ok;
    return ok;
  }

private:
  std::function<void()> _undo;
  bool _kept = false;
};

}
