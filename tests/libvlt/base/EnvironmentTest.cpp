// The thread count the program chooses, and the threads a loop is given.

#include "EnvironmentVariable.h"

#include "base/Environment.h"

#include <gtest/gtest.h>
#include <omp.h>

using namespace vlt;

TEST(ThreadCount, ComesFromOmpNumThreadsWhenItHoldsAPositiveCount)
{
  const int procs = omp_get_num_procs();
  struct Case {
    const char* value;  // null: not set
    int expected;
  };
  const Case cases[] = {{nullptr, procs}, {"3", 3}, {" 2 ", 2}, {"5,2", 5}, {"1", 1}, {"0", procs},
                        {"abc", procs}, {"-3", procs}, {"", procs}, {"2x", procs}};
  const int saved = vltOmpNumThreads;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    const test::EnvironmentVariable env("OMP_NUM_THREADS", c.value);
    EXPECT_EQ(vltSetOmpNumThreads(0), c.expected);
    EXPECT_EQ(vltOmpNumThreads, c.expected);
    EXPECT_EQ(omp_get_max_threads(), c.expected);
  }
  // A count asked for by the caller wins over the variable.
  const test::EnvironmentVariable env("OMP_NUM_THREADS", "3");
  EXPECT_EQ(vltSetOmpNumThreads(2), 2);
  vltSetOmpNumThreads(saved);
}
