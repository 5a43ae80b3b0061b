#pragma once

#include "base/Environment.h"

namespace vlt::test {

// Runs f with the program-wide thread count set to n, restoring it afterwards.
template <typename F> void withThreads(int n, F f)
{
  const int old = vltOmpNumThreads;
  vltSetOmpNumThreads(n);
  f();
  vltSetOmpNumThreads(old);
}

}
