// The threads the solver's loops wake: none besides the calling one for a small model's loop, and
// no more than the items keep busy.

#include "ThreadCount.h"

#include "algo/DeviceVector.h"
#include "algo/VectorOps.h"
#include "solver/ParallelBlocks.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <atomic>
#include <cstddef>

using namespace vlt;
using vlt::test::withThreads;

namespace {

// Runs the loop of n items through run(n, mark), where mark(i) notes the thread of item i; the
// number of threads that took items, and whether every item was taken once.
template <typename Run> std::pair<int, bool> threadsOf(std::size_t n, Run&& run)
{
  std::array<std::atomic<bool>, 64> used{};
  std::vector<std::atomic<int>> taken(n);
  run(n, [&](std::size_t i) {
    used[std::size_t(omp_get_thread_num()) % used.size()] = true;
    ++taken[i];
  });
  int threads = 0;
  for(const auto& u : used)
    threads += u ? 1 : 0;
  bool once = true;
  for(const auto& t : taken)
    once = once && t == 1;
  return {threads, once};
}

}

TEST(ParallelLoops, GiveEachThreadAtLeastAGrainOfItems)
{
  // On idle cores a vector operation gives each thread 4096 elements; on contended ones some 32768
  // scalars, so that the thousands of operations of a direct solve of 26411 vertices stay on the
  // calling thread, for single values and for pairs alike.
  struct Case {
    std::size_t n;
    int blocks;   // threads of a solver loop (2048 items each at least)
    int vectors;  // threads of a vector operation on idle cores
    int contendedVectors, contendedPairs;  // on contended cores, over single values and 2-vectors
  };
  const Case cases[] = {{100, 1, 1, 1, 1},        {729, 1, 1, 1, 1},        {2008, 1, 1, 1, 1},
                        {3100, 1, 1, 1, 1},       {4200, 2, 1, 1, 1},       {8192, 4, 2, 1, 1},
                        {26411, 12, 6, 1, 1},     {30000, 14, 7, 1, 1},     {40000, 15, 9, 1, 2},
                        {100000, 15, 15, 3, 6},   {1000000, 15, 15, 15, 15}};
  // The threads that took the elements of a vector of n elements of E.
  auto elementThreads = [](std::size_t n, auto element) {
    using E = decltype(element);
    return threadsOf(n, [](std::size_t count, auto&& mark) {
      DeviceVector<E> v(count);
      detail::forEachElem(&v, [&](std::ptrdiff_t i) {
        mark(std::size_t(i));
        return E();
      });
    });
  };
  withThreads(15, [&] {
    for(const Case& c : cases) {
      SCOPED_TRACE(c.n);
      const auto blocks = threadsOf(c.n, [](std::size_t n, auto&& mark) {
        parallelBlocks(n, solverThreads(), [&](std::size_t i) {
          mark(i);
          return true;
        });
      });
      EXPECT_EQ(blocks.first, c.blocks);
      EXPECT_TRUE(blocks.second);
      const struct {
        bool contended;
        int vectors, pairs;
      } loads[] = {{false, c.vectors, c.vectors}, {true, c.contendedVectors, c.contendedPairs}};
      for(const auto& load : loads) {
        SCOPED_TRACE(load.contended ? "contended" : "idle");
        vltAssumeCoresContended(load.contended);
        const auto vectors = elementThreads(c.n, Vector<1, double>());
        const auto pairs = elementThreads(c.n, Vector<2, double>());
        vltAssumeCoresContended(-1);
        EXPECT_EQ(vectors.first, load.vectors);
        EXPECT_TRUE(vectors.second);
        EXPECT_EQ(pairs.first, load.pairs);
        EXPECT_TRUE(pairs.second);
      }
    }
  });
}
