// Closing of a 256^3 store with an ellipsoid of radius 3 (ClosingStack, on the store centred in
// a zero canvas enlarged by the radius) beside scipy.ndimage.grey_closing of the same voxels,
// zero-padded the same way, with the same footprint, in the same run.

#include "PeerTime.h"
#include "StackBenchData.h"
#include "StackProcessMorphology.hpp"

#include "base/Environment.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace vlt;

namespace {

constexpr unsigned N = 256;

struct Data : bench::StackBenchData {
  Stack* stack = nullptr;

  Data()
  {
    stack = setup.getStack("Bench", Process::CreateStack);
    stack->setSize(Vector<3, unsigned>(N, N, N));
    // Smooth structure under noise, as in a microscope stack.
    HostVector<ushort>& v = stack->getStore("Main", Stack::CreateStore)->data();
    unsigned noise = 12345;
    for(size_t i = 0; i < v.size(); ++i) {
      const size_t x = i % N, y = (i / N) % N, z = i / (size_t(N) * N);
      noise = noise * 1664525u + 1013904223u;
      v[i] = ushort(20000 + 10000 * std::sin(x * 0.05) * std::sin(y * 0.07) * std::sin(z * 0.03) +
                    (noise >> 20) % 4000);
    }
    write("volume.raw", v);
  }
};

Data& data()
{
  static Data d;
  return d;
}

// The argument is the thread count (0: all processors). Each run reads "Main" into "Closed".
void BM_ClosingEllipsoid3(benchmark::State& state)
{
  Data& d = data();
  vltSetOmpNumThreads(int(state.range(0)));
  ClosingStack closing(d.setup);
  const Store& in = *d.stack->getStore("Main");
  Store& out = *d.stack->getStore("Closed", Stack::CreateStore);
  for(auto _ : state)
    if(!closing.run(in, out, 3, 3, 3, true))
      state.SkipWithError("closing failed");
  state.counters["threads"] = vltOmpNumThreads;
  vltSetOmpNumThreads(0);
}
BENCHMARK(BM_ClosingEllipsoid3)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ClosingEllipsoid3_scipy(benchmark::State& state)
{
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/tests/base/morphology/morphology_oracle.py time-closing '" +
                    data().path("volume.raw") + "' 256 3 2",
                  "python3 with numpy and scipy is not available");
}
BENCHMARK(BM_ClosingEllipsoid3_scipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
