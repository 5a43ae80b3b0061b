// Greedy colouring of a label graph of about 10^5 labels (a 317 x 317 grid, each label joined to
// its right, upper and upper-right neighbour), beside networkx's greedy_color on the same graph in
// the same run. Only the colouring is timed on both sides.

#include "MeshProcessVisualization.hpp"

#include "PeerTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>

using namespace vlt;

namespace {

// 317 x 317 gives 100489 labels. Both benchmarks read this constant, so the peer's grid grows with
// ours.
const int Side = 317;

const LabelGraph& gridGraph()
{
  // Built on the first call only and then shared; callers fetch it before their timed loop.
  static const LabelGraph graph = [] {
    LabelGraph g;
    // Labels run from 1, row by row: (0, 0) is 1 and (316, 316) is 100489.
    const auto label = [](int x, int y) { return y * Side + x + 1; };
    const auto join = [&g](int a, int b) {
      g[a].insert(b);
      g[b].insert(a);
    };
    for(int y = 0; y < Side; ++y)
      for(int x = 0; x < Side; ++x) {
        // Makes the entry even when no edge follows, so a Side of 1 would still give one label.
        g[label(x, y)];
        if(x + 1 < Side)
          join(label(x, y), label(x + 1, y));
        if(y + 1 < Side)
          join(label(x, y), label(x, y + 1));
        // The diagonal closes triangles: labels 1, 2 and 319 all touch, so a valid colouring needs
        // at least three colours.
        if(x + 1 < Side && y + 1 < Side)
          join(label(x, y), label(x + 1, y + 1));
      }
    return g;
  }();
  return graph;
}

// Mean time left for the networkx benchmark; 0 means ours has not run, and no ratio is printed.
double greedyMs = 0;

void BM_GreedyGraphColoring(benchmark::State& state)
{
  const LabelGraph& g = gridGraph();
  int colors = 0;
  double total = 0;
  for(auto _ : state) {
    AttrMap<int, int> labeling;
    const auto t0 = std::chrono::steady_clock::now();
    greedyGraphColoring(g, labeling);
    // Summed by its own clock, so building and destroying the map stay out of the ratio.
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(labeling);
    state.PauseTiming();
    colors = 0;
    // The highest colour stands for the number used, which holds when colours count from 1 without
    // gaps.
    for(const auto& entry : labeling)
      colors = std::max(colors, entry.second);
    state.ResumeTiming();
  }
  greedyMs = total / double(state.iterations());
  state.counters["labels"] = double(g.size());
  state.counters["colors"] = colors;
}
BENCHMARK(BM_GreedyGraphColoring)->Unit(benchmark::kMillisecond);

void BM_NetworkxGreedyColor(benchmark::State& state)
{
  const double ms = 1000 * bench::peerTime(state,
                                           "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/greedy_color_networkx.py "
                                             + std::to_string(Side) + " 3",
                                           "networkx is missing");
  // Without a positive time there is nothing to divide by, so counters and ratio are skipped.
  if(ms <= 0)
    return;
  state.counters["labels"] = double(Side) * Side;
  if(greedyMs > 0)
    std::cout << "greedy colouring / networkx greedy_color: " << greedyMs / ms << " (ours " << greedyMs
              << " ms, networkx " << ms << " ms)" << std::endl;
}
BENCHMARK(BM_NetworkxGreedyColor)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}
