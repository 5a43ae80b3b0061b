// Projection of a 256^3 store through a turned frame with trilinear resampling (ProjectStore)
// beside scipy.ndimage.affine_transform(order=1) of the same voxels through the same turn.

#include "PeerTime.h"
#include "StackBenchData.h"
#include "StackProcessMultiStack.hpp"

#include "base/Environment.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QGLViewer/manipulatedFrame.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace vlt;

namespace {

constexpr unsigned N = 256;

struct Data : bench::StackBenchData {
  Stack* stack = nullptr;
  Stack* other = nullptr;

  Data()
  {
    vltSetOmpNumThreads(0);
    stack = setup.getStack("Bench", Process::CreateStack);
    other = setup.getStack("Other", Process::CreateStack);
    for(Stack* s : {stack, other}) {
      s->setSize(Vector<3, unsigned>(N, N, N));
      s->setOrigin(Vector<3, double>(-0.5 * N, -0.5 * N, -0.5 * N));
    }
    // Turned by one degree about the common centre.
    other->frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), M_PI / 180));
    HostVector<ushort>& smooth = other->getStore("Main")->data();
    for(unsigned z = 0; z < N; ++z)
      for(unsigned y = 0; y < N; ++y)
        for(unsigned x = 0; x < N; ++x)
          smooth[x + N * (y + N * size_t(z))] =
            ushort(20000 + 10000 * std::sin(x * 0.05) * std::sin(y * 0.07) * std::sin(z * 0.03));
    write("smooth.raw", smooth);
  }
};

Data& data()
{
  static Data d;
  return d;
}

// The first run grows the canvas to hold the turned box; the timed runs resample into it. The
// argument is the thread count (0: all processors).
void BM_ProjectStoreTrilinear(benchmark::State& state)
{
  Data& d = data();
  vltSetOmpNumThreads(int(state.range(0)));
  ProjectStore project(d.setup);
  Store& store = *d.stack->getStore("Project", Stack::CreateStore);
  const Store& source = *d.other->getStore("Main");
  project.run(*d.stack, store, *d.other, source);
  for(auto _ : state)
    project.run(*d.stack, store, *d.other, source);
  state.counters["threads"] = vltOmpNumThreads;
  state.counters["canvas"] = double(d.stack->storeSize());
}
BENCHMARK(BM_ProjectStoreTrilinear)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ProjectStoreTrilinear_scipy(benchmark::State& state)
{
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/tests/base/multistack/multistack_oracle.py time-affine '" +
                    data().path("smooth.raw") + "' 256 3",
                  "python3 with numpy and scipy is not available");
}
BENCHMARK(BM_ProjectStoreTrilinear_scipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
