#pragma once

// The vertex loop of the solver family: one OpenMP team, each thread walking one contiguous block
// of the list in order.

#include "base/Environment.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <utility>

namespace vlt {

// The thread count of the solver's loops.
inline int solverThreads() { return std::max(1, vltOmpNumThreads); }

// The block [begin, end) of thread t of T over n items: the first n mod T threads take one item
// more than the others.
inline std::pair<std::size_t, std::size_t> threadBlock(std::size_t n, std::size_t T, std::size_t t)
{
  const std::size_t q = n / T, r = n % T;
  const std::size_t begin = t * q + std::min(t, r);
  return {begin, begin + q + (t < r ? 1 : 0)};
}

// The fewest items of a thread of the solver's loops: waking a team costs more than the items of
// a small model's loop, and on a busy machine every thread of a team first waits for a core, so
// the loops of a model of a few thousand vertices or elements stay on the calling thread.
constexpr std::size_t parallelBlockGrain = 2048;

// The threads of a solver loop over n items: at least parallelBlockGrain items each.
inline int blockThreads(std::size_t n) { return loopThreads(n, parallelBlockGrain); }

// Calls item(i) for i in [0, n) on at most the given number of threads, each of them given at
// least parallelBlockGrain items. item returns false to make every thread stop before its next
// item. An exception has the same effect; the first one is rethrown after the loop (none leaves
// the parallel region).
template <typename F> void parallelBlocks(std::size_t n, int threads, F&& item)
{
  if(n == 0)
    return;
  threads = std::min(threads, blockThreads(n));
  if(threads <= 1) {
    for(std::size_t i = 0; i < n; ++i)
      if(!item(i))
        return;
    return;
  }
  std::atomic<bool> stop{false};
  std::exception_ptr error;
#pragma omp parallel num_threads(threads)
  {
    const auto block = threadBlock(n, std::size_t(omp_get_num_threads()), std::size_t(omp_get_thread_num()));
    for(std::size_t i = block.first; i < block.second && !stop.load(std::memory_order_relaxed); ++i) {
      try {
        if(!item(i))
          stop.store(true, std::memory_order_relaxed);
      } catch(...) {
#pragma omp critical(vltParallelBlocksError)
        if(!error)
          error = std::current_exception();
        stop.store(true, std::memory_order_relaxed);
      }
    }
  }
  if(error)
    std::rethrow_exception(error);
}

}
