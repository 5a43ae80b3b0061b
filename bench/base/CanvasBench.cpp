// Canvas processes on 256^3 stacks beside numpy and scipy on the same voxels: Clip Stack in label
// mode (the stack turned, two slabs) beside a numpy slab test with np.isin, and Scale Stack by
// 125 % with cubic interpolation beside scipy.ndimage.zoom(order=3).

#include "PeerTime.h"
#include "StackBenchData.h"
#include "StackProcessCanvas.hpp"

#include "base/Environment.h"
#include "data/Clip.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QGLViewer/manipulatedFrame.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace vlt;

namespace {

// The peers' argument strings spell this size out as 256, so a change here must be made there too.
constexpr unsigned N = 256;

// Set up once and shared by the four benchmarks. The two voxel arrays are kept apart from the
// stack's stores, so that a benchmark can refill a store from them.
struct Data : bench::StackBenchData {
  Stack* stack = nullptr;
  HostVector<ushort> labels, smooth;

  Data()
  {
    vltSetOmpNumThreads(0);
    stack = setup.getStack("Bench", Process::CreateStack);
    stack->setSize(Vector<3, unsigned>(N, N, N));
    stack->setOrigin(Vector<3, double>(-0.5 * N, -0.5 * N, -0.5 * N));
    // 30 degrees about z, so that the slabs' normals along x and y do not line up with the voxel
    // rows.
    stack->frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), M_PI / 6));
    for(int i = 0; i < 2; ++i) {
      Clip& c = i == 0 ? *setup.clip1() : *setup.clip2();
      c.enabled = true;
      c.width = N / 2.f;
      c.normal = {{i == 0 ? 1.f : 0.f, i == 1 ? 1.f : 0.f, 0.f}};
    }
    labels.resize(stack->storeSize());
    smooth.resize(stack->storeSize());
    unsigned noise = 12345;
    for(unsigned z = 0; z < N; ++z)
      for(unsigned y = 0; y < N; ++y)
        for(unsigned x = 0; x < N; ++x) {
          // x runs fastest, then y, then z: voxel (1, 2, 3) is at 1 + 256 * (2 + 256 * 3) =
          // 197121.
          const size_t i = x + N * (y + N * size_t(z));
          // Unsigned overflow wraps, and the fixed seed gives the same labels in every run. The
          // low 8 bits, which repeat soonest in such a generator, are shifted out before the
          // remainder gives labels 0 to 3999.
          noise = noise * 1664525u + 1013904223u;
          labels[i] = ushort((noise >> 8) % 4000);
          // Stays between 10000 and 30000, inside the range of ushort.
          smooth[i] = ushort(20000 + 10000 * std::sin(x * 0.05) * std::sin(y * 0.07) * std::sin(z * 0.03));
        }
    write("labels.raw", labels);
    write("smooth.raw", smooth);
  }
};

Data& data()
{
  // Built on the first call, by whichever benchmark runs first, so a peer selected alone still
  // finds its raw file written.
  static Data d;
  return d;
}

void peer(benchmark::State& state, const std::string& args)
{
  bench::peerTime(state, "/usr/bin/python3 " VLT_SOURCE_DIR "/tests/base/canvas/canvas_oracle.py " + args,
                  "python3 with numpy and scipy is not available");
}

void BM_ClipStackLabels(benchmark::State& state)
{
  Data& d = data();
  Store& in = *d.stack->getStore("Main");
  Store& out = *d.stack->getStore("Work");
  in.data() = d.labels;
  in.setLabels(true);
  ClipStack clip(d.setup);
  for(auto _ : state)
    clip.run(in, out, true);
  state.counters["threads"] = vltOmpNumThreads;
}
BENCHMARK(BM_ClipStackLabels)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ClipStackLabels_numpy(benchmark::State& state)
{
  peer(state, "time-clip '" + data().path("labels.raw") + "' 256 3");
}
BENCHMARK(BM_ClipStackLabels_numpy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ScaleStackCubic(benchmark::State& state)
{
  Data& d = data();
  ScaleStack scale(d.setup);
  for(auto _ : state) {
    state.PauseTiming();
    // The run works on the stack itself, so size and voxels are put back before each iteration,
    // untimed; scaling a result again would start from 320 voxels a side, not 256.
    d.stack->setSize(Vector<3, unsigned>(N, N, N));
    d.stack->getStore("Main")->data() = d.smooth;
    d.stack->getStore("Work")->reset();
    d.stack->getStore("Main")->setLabels(false);
    state.ResumeTiming();
    scale.run(*d.stack, Vector<3, double>(125, 125, 125), true);
  }
  state.counters["threads"] = vltOmpNumThreads;
}
BENCHMARK(BM_ScaleStackCubic)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScaleStackCubic_scipy(benchmark::State& state)
{
  peer(state, "time-zoom '" + data().path("smooth.raw") + "' 256 125 1");
}
BENCHMARK(BM_ScaleStackCubic_scipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
