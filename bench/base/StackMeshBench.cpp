// Trim Stack to Bezier of a 256^3 stack with 50 x 50 samples of a plane across z, 5 um kept,
// beside a cKDTree of the same samples asked for the nearest one to every voxel centre
// (ckdtree_trim_bezier.py), in the same run.

#include "PeerTime.h"

#include "StackProcessMorphology.hpp"

#include "base/Environment.h"
#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/CuttingSurface.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <benchmark/benchmark.h>

namespace {

constexpr unsigned Side = 256;

// Argument: threads (0: all).
void BM_TrimStackToBezier(benchmark::State& state)
{
  vlt::SetupProcess setup;
  vlt::Stack stack("Bench");
  stack.setSize(vlt::Vector<3, unsigned>(Side, Side, Side));
  stack.setStep(vlt::Vector<3, double>(1, 1, 1));
  stack.setOrigin(vlt::Vector<3, double>(0, 0, 0));
  vlt::Store& store = *stack.currentStore();
  for(std::size_t i = 0; i < store.data().size(); ++i)
    store.data()[i] = ushort(1 + i % 1000);
  vlt::CuttingSurface& surface = setup.processData()->cuttingSurface;
  surface.mode = vlt::CuttingSurface::Plane;
  surface.size = {{100.0, 100.0, 1.0}};
  surface.frame.setPosition(qglviewer::Vec(128, 128, 128));
  vlt::TrimStackToBezier trim(setup);
  const int saved = vlt::vltOmpNumThreads;
  if(state.range(0) > 0)
    vlt::vltSetOmpNumThreads(int(state.range(0)));
  for(auto _ : state) {
    // The mask mode writes only near voxels, so every iteration sees the same input.
    const bool done = trim.run(stack, store, store, 5.0, 50, true, 65535, "uv");
    benchmark::DoNotOptimize(done);
  }
  vlt::vltSetOmpNumThreads(saved);
}
BENCHMARK(BM_TrimStackToBezier)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TrimStackToBezier_ckdtree(benchmark::State& state)
{
  vlt::bench::peerTime(state, "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/ckdtree_trim_bezier.py 256 50 5 1",
                       "python3 with numpy and scipy is not available");
}
BENCHMARK(BM_TrimStackToBezier_ckdtree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
