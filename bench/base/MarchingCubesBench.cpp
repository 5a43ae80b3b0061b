// Marching cubes on a 256^3 stack holding a binary ball of radius 100 voxels, with cubes of one
// voxel, beside skimage.measure.marching_cubes on the same volume at the same step in the same
// run. Polygonizer: the march alone (the inside test reads the store through getStackData, as the
// process does), which is what skimage's call does; Process: the whole typed run, bounds scan and
// the triangle complex with its signal included.

#include "MeshProcessCreation.hpp"
#include "PeerTime.h"

#include "algo/ImplicitFunction.h"
#include "algo/Polygonizer.h"
#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

using namespace vlt;

namespace {

const unsigned Side = 256;
const double Radius = 100;

struct Ball {
  SetupProcess setup;
  Stack* stack = nullptr;
  Ball()
  {
    stack = setup.getStack("Stack1", Process::CreateStack);
    stack->setSize(Vector<3, unsigned>(Side, Side, Side));
    stack->setStep(Vector<3, double>(1, 1, 1));
    auto& voxels = stack->currentStore()->data();
    const double c = Side / 2.0;
    for(unsigned z = 0; z < Side; ++z)
      for(unsigned y = 0; y < Side; ++y)
        for(unsigned x = 0; x < Side; ++x) {
          const double dx = x - c + 0.3, dy = y - c - 0.1, dz = z - c + 0.7;
          voxels[x + Side * (y + Side * std::size_t(z))] = dx * dx + dy * dy + dz * dz <= Radius * Radius ? 1 : 0;
        }
  }
};

Ball& ball()
{
  static Ball b;
  return b;
}

struct StoreInside : ImplicitFunction {
  const Stack* stack;
  const Store* store;
  StoreInside(const Stack* s, const Store* t) : stack(s), store(t) {}
  bool eval(Vector<3, double> p) override { return getStackData(stack, store, p) >= 1; }
};

// Argument: the thread count, 0 for all processors.
void BM_MarchingCubes_Polygonizer(benchmark::State& state)
{
  Ball& b = ball();
  const int threads = vltOmpNumThreads;
  vltSetOmpNumThreads(int(state.range(0)));
  StoreInside inside(b.stack, b.stack->currentStore());
  const Vector<3, double> box[2] = {Vector<3, double>(0.5, 0.5, 0.5), Vector<3, double>(Side - 0.5, Side - 0.5, Side - 0.5)};
  std::size_t triangles = 0;
  for(auto _ : state) {
    std::vector<Vector<3, double>> vertices;
    std::vector<std::vector<unsigned>> tris;
    const auto t0 = std::chrono::steady_clock::now();
    Polygonizer(inside, 1.0, b.stack->step(), vertices, tris).march(box);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    triangles = tris.size();
  }
  state.counters["triangles"] = double(triangles);
  state.counters["threads"] = double(vltOmpNumThreads);
  vltSetOmpNumThreads(threads);
}

void BM_MarchingCubes_Process(benchmark::State& state)
{
  Ball& b = ball();
  const int threads = vltOmpNumThreads;
  vltSetOmpNumThreads(int(state.range(0)));
  MarchingCubesSurface mc(b.setup);
  Mesh* mesh = b.setup.getMesh("Stack1");
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    mc.run(*mesh, *b.stack->currentStore(), "Surface", 1.0, 1);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["triangles"] = double(mesh->ccStructure("Surface").cellCount(2));
  state.counters["threads"] = double(vltOmpNumThreads);
  vltSetOmpNumThreads(threads);
}

void BM_MarchingCubes_skimage(benchmark::State& state)
{
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/skimage_marching_cubes.py " + std::to_string(Side) + " "
                    + std::to_string(Radius) + " 3",
                  "python3 with numpy and scikit-image is not available");
}

} // namespace

BENCHMARK(BM_MarchingCubes_Polygonizer)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_MarchingCubes_Process)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_MarchingCubes_skimage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
