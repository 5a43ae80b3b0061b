// Watershed3D of a 256^3 signal from 10^3 seeds beside skimage.segmentation.watershed
// (connectivity 1) on the same signal and seeds.

#include "PeerTime.h"
#include "StackBenchData.h"
#include "StackProcessSegmentation.hpp"

#include "data/Stack.h"
#include "data/Store.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

using namespace vlt;

namespace {

// Times a watershed on a synthetic stack that is built once, on first use, and shared by both
// benchmarks. Building it also writes signal and seeds as raw files, so the peer command reads the
// same voxels that the in-process run gets from memory.
constexpr unsigned N = 256;

struct Data : bench::StackBenchData {
  Stack* stack = nullptr;
  HostVector<ushort> seeds;

  Data() : seeds(size_t(N) * N * N, 0)
  {
    stack = setup.getStack("Bench", Process::CreateStack);
    stack->setSize(Vector<3, unsigned>(N, N, N));
    // Cell-like walls on a noisy floor; one seed in each of the 10 x 10 x 10 blocks.
    HostVector<ushort>& signal = stack->getStore("Main")->data();
    // The fixed generator seed repeats the same noise in every run.
    std::mt19937 gen(5);
    for(unsigned z = 0; z < N; ++z)
      for(unsigned y = 0; y < N; ++y)
        for(unsigned x = 0; x < N; ++x) {
          const double wall = std::abs(std::sin(x * 0.12) * std::sin(y * 0.11) * std::sin(z * 0.13));
          // The product is 0 where any sine vanishes, giving the brightest voxels, 40000 to 43999;
          // at 1 it leaves 0 to 3999, so ushort never overflows.
          signal[x + N * (y + N * size_t(z))] = ushort(40000 * (1 - wall) + gen() % 4000);
        }
    ushort label = 1;
    for(unsigned k = 0; k < 10; ++k)
      for(unsigned j = 0; j < 10; ++j)
        for(unsigned i = 0; i < 10; ++i) {
          // Indices 0 to 9 give coordinates 13 to 238, inside the 256 voxels; labels run from 1 to
          // 1000, and 0 marks unseeded voxels.
          const unsigned x = 13 + 25 * i, y = 13 + 25 * j, z = 13 + 25 * k;
          seeds[x + N * (y + N * size_t(z))] = label++;
        }
    write("signal.raw", signal);
    write("seeds.raw", seeds);
  }
};

Data& data()
{
  static Data d;
  return d;
}

void BM_Watershed3D(benchmark::State& state)
{
  Data& d = data();
  WatershedStack watershed(d.setup);
  const Store& signal = *d.stack->getStore("Main");
  Store& labels = *d.stack->getStore("Labels", Stack::CreateStore);
  for(auto _ : state) {
    state.PauseTiming();
    // Each iteration must start from the bare seeds, since the run works on this store; the copy
    // stays untimed.
    labels.data() = d.seeds;
    state.ResumeTiming();
    watershed.run(signal, labels);
  }
}
BENCHMARK(BM_Watershed3D)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Watershed3D_skimage(benchmark::State& state)
{
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/tests/base/filters/filter_oracle.py time-watershed '" +
                    data().path("signal.raw") + "' '" + data().path("seeds.raw") + "' 256 1",
                  "python3 with numpy and scikit-image is not available");
}
BENCHMARK(BM_Watershed3D_skimage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
