// Project Signal of 10^6 cells on a 512 x 512 x 100 stack, beside scipy.ndimage.map_coordinates
// (order 0) fetching the same voxels in the same run. The cells are a 1000 x 1000 grid on a wavy
// sheet through the stack, sampled from 2 to 6 um below it along their normals (about twelve
// samples each). Our number is the typed run: index rule, bounds test, voxel fetch, mean and the
// insertion into the signal; scipy's is the fetch alone, of the sample indices numpy made first.

#include "MeshProcessSignal.hpp"
#include "PeerTime.h"

#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/AttrMap.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

using namespace vlt;

namespace {

const unsigned Side = 1000;

struct ProjectionData {
  Stack stack{"Bench"};
  AttrMap<CCIndex, CCIndexData> ia;
  std::vector<CCIndex> cells;
  ProjectionData()
  {
    stack.setSize(Vector<3, unsigned>(512, 512, 100));
    stack.setStep(Vector<3, double>(0.5, 0.5, 1.0));
    auto& voxels = stack.currentStore()->data();
    for(unsigned z = 0; z < 100; ++z)
      for(unsigned y = 0; y < 512; ++y)
        for(unsigned x = 0; x < 512; ++x)
          voxels[x + 512 * (y + 512 * std::size_t(z))] = ushort((x * 7 + y * 13 + z * 101) % 65536);
    cells.reserve(std::size_t(Side) * Side);
    for(unsigned i = 0; i < Side; ++i)
      for(unsigned j = 0; j < Side; ++j) {
        const double px = (256.0 / Side) * i + 128.0 / Side, py = (256.0 / Side) * j + 128.0 / Side;
        const CCIndex c = CCIndexFactory.getIndex();
        CCIndexData& e = ia[c];
        e.pos = Vector<3, double>(px, py, 50 + 10 * std::sin(px / 20) * std::cos(py / 20));
        e.nrml = Vector<3, double>(-0.5 * std::cos(px / 20) * std::cos(py / 20), 0.5 * std::sin(px / 20) * std::sin(py / 20), 1.0)
                   .normalized();
        cells.push_back(c);
      }
  }
};

ProjectionData& data()
{
  static ProjectionData d;
  return d;
}

// Argument: the thread count, 0 for all processors.
void BM_ProjectSignal(benchmark::State& state)
{
  ProjectionData& d = data();
  const int threads = vltOmpNumThreads;
  vltSetOmpNumThreads(int(state.range(0)));
  SetupProcess setup;
  MeshProjectSignal project(setup);
  const CCStructure cs;
  for(auto _ : state) {
    AttrMap<CCIndex, double> signal(0.0);
    const auto t0 = std::chrono::steady_clock::now();
    project.run(d.stack.currentStore(), cs, d.ia, d.cells, signal, 2.0, 6.0, false);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    benchmark::DoNotOptimize(signal.size());
  }
  state.counters["cells"] = double(d.cells.size());
  state.counters["threads"] = double(vltOmpNumThreads);
  vltSetOmpNumThreads(threads);
}

void BM_ProjectSignal_scipy(benchmark::State& state)
{
  bench::peerTime(state, "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/map_coordinates.py " + std::to_string(Side) + " 3",
                  "python3 with numpy and scipy is not available");
}

} // namespace

BENCHMARK(BM_ProjectSignal)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ProjectSignal_scipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
