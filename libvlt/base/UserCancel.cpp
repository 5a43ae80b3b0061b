#include "base/UserCancel.h"

#include "base/Progress.h"

#include <atomic>

namespace vlt {

const char* UserCancelException::what() const noexcept { return "UserCancel"; }

void userCancel() { throw UserCancelException(); }

bool evalCheckProgress()
{
  static std::atomic<int> count{0};
  int c = count.load(std::memory_order_relaxed);
  while(true) {
    if(c > 9999) {
      if(count.compare_exchange_weak(c, 0, std::memory_order_relaxed))
        return progressAdvance(0, 1000);
    } else if(count.compare_exchange_weak(c, c + 1, std::memory_order_relaxed))
      return true;
  }
}

}
