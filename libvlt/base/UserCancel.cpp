#include "base/UserCancel.h"

#include "base/Progress.h"

namespace vlt {

const char* UserCancelException::what() const noexcept { return "UserCancel"; }

void userCancel() { throw UserCancelException(); }

// Every thread counts its own calls: a shared counter would be written by every thread at every
// call of a parallel loop.
bool evalCheckProgress()
{
  thread_local int count = 0;
  if(count > 9999) {
    count = 0;
    return progressAdvance(0, 1000);
  }
  ++count;
  return true;
}

}
