#pragma once

// Runs code with a given program-wide thread count.

#include "base/Environment.h"

namespace vlt::test {

// Runs f with vltOmpNumThreads set to n, restoring the old count afterwards.
template <typename F> void withThreads(int n, F f)
{
  const int old = vltOmpNumThreads;
  vltSetOmpNumThreads(n);
  f();
  vltSetOmpNumThreads(old);
}

}
