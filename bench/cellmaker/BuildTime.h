#pragma once

// One build of a cell complex per iteration, timed as the process's run alone: the complex and
// its index attribute are freed after the clock stops, as the peers' times leave out freeing
// their output. The build runs on all processors, as the program sets them at start. Counters: the
// faces built, the peak memory above the start (and per face), and the seconds the freeing took.

#include "PeakMemory.h"

#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

namespace vlt::bench {

// build(cs, indexAttr) runs the process into an empty 3-D complex; false skips with an error.
template <typename Build> void timeBuild(benchmark::State& state, Build&& build)
{
  using Clock = std::chrono::steady_clock;
  std::size_t faces = 0;
  std::int64_t peak = 0;
  double teardown = 0;
  const int savedThreads = vltOmpNumThreads;
  vltSetOmpNumThreads(0);
  for(auto _ : state) {
    const std::int64_t start = benchmem::startPeak();
    auto cs = std::make_unique<CCStructure>(3);
    auto ia = std::make_unique<AttrMap<CCIndex, CCIndexData>>();
    const auto t0 = Clock::now();
    if(!build(*cs, *ia))
      state.SkipWithError("no complex");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    peak = std::max(peak, benchmem::peakSince(start));
    faces = cs->cellsOfDimension(2).size();
    const auto t1 = Clock::now();
    cs.reset();
    ia.reset();
    teardown = std::chrono::duration<double>(Clock::now() - t1).count();
  }
  state.counters["threads"] = double(vltOmpNumThreads);
  vltSetOmpNumThreads(savedThreads);
  state.counters["faces"] = double(faces);
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["KB_per_face"] = faces ? double(peak) / 1e3 / double(faces) : 0;
  state.counters["teardown_s"] = teardown;
}

} // namespace vlt::bench
