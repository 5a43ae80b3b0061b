#pragma once

#include "base/Environment.h"

namespace testutil {

// Runs f with the given thread count (0: all processors, and at least 4 so that work is split)
// and restores the count.
template <typename F>
void withThreads(int n, F&& f)
{
  const int saved = vlt::vltOmpNumThreads;
  vlt::vltSetOmpNumThreads(n);
  if(n == 0 && vlt::vltOmpNumThreads < 4)
    vlt::vltSetOmpNumThreads(4);
  f();
  vlt::vltSetOmpNumThreads(saved);
}

} // namespace testutil

namespace vlt::test {
using testutil::withThreads;
}
