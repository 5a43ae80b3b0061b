// Marching cubes on a 256^3 stack holding a binary ball of radius 100 voxels, with cubes of one
// voxel, beside skimage.measure.marching_cubes on the same volume at the same step in the same
// run. Polygonizer: the march alone (the inside test reads the store through getStackData, as the
// process does), which is what skimage's call does; Process: the whole typed run, bounds scan and
// the triangle complex with its signal included.
//
// Marching Cubes Surface on a CT-like stack of 438 x 353 x 165 voxels of 0.617 x 0.617 x 1.333 um
// (trabecular tissue in an ellipsoid), beside skimage on the same thresholded voxels: skimage
// marches one cube per voxel, ours cubes of 0.8 um, about one voxel's volume.

#include "MeshProcessCreation.hpp"
#include "PeakMemory.h"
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

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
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

const Vector<3, unsigned> CtSize(438, 353, 165);
const Vector<3, double> CtStep(0.617188, 0.617188, 1.33333);
const int CtThreshold = 2500;
const double CtCube = 0.8;

QString ctFile() { return QDir::temp().filePath("vlt_mc_ct.raw"); }

// Gyroid-shaped struts inside an ellipsoid of 90% of the stack, 300 outside it; its voxels also
// written for the peer (uint16, x fastest).
struct CtStack {
  SetupProcess setup;
  Stack* stack = nullptr;
  CtStack()
  {
    stack = setup.getStack("Stack1", Process::CreateStack);
    stack->setSize(CtSize);
    stack->setStep(CtStep);
    auto& voxels = stack->currentStore()->data();
    const double a = 12.0;
    Vector<3, double> half;
    for(int k = 0; k < 3; ++k)
      half[k] = CtSize[k] * CtStep[k] / 2;
#pragma omp parallel for
    for(int z = 0; z < int(CtSize[2]); ++z)
      for(unsigned y = 0; y < CtSize[1]; ++y)
        for(unsigned x = 0; x < CtSize[0]; ++x) {
          const double px = x * CtStep[0], py = y * CtStep[1], pz = z * CtStep[2];
          const double g = std::sin(px / a) * std::cos(py / a) + std::sin(py / a) * std::cos(pz / a)
                           + std::sin(pz / a) * std::cos(px / a);
          const double e = std::pow((px - half[0]) / (0.9 * half[0]), 2) + std::pow((py - half[1]) / (0.9 * half[1]), 2)
                           + std::pow((pz - half[2]) / (0.9 * half[2]), 2);
          voxels[x + CtSize[0] * (y + CtSize[1] * std::size_t(z))] = ushort(e < 1 ? 1000 + 1500 * (g + 1.5) : 300);
        }
    QFile f(ctFile());
    if(f.open(QIODevice::WriteOnly))
      f.write(reinterpret_cast<const char*>(voxels.data()), qint64(voxels.size() * sizeof(ushort)));
  }
};

CtStack& ctStack()
{
  static CtStack c;
  return c;
}

void BM_MarchingCubesSurface_CT(benchmark::State& state)
{
  CtStack& c = ctStack();
  const int threads = vltOmpNumThreads;
  vltSetOmpNumThreads(0); // as the program runs
  MarchingCubesSurface mc(c.setup);
  Mesh* mesh = c.setup.getMesh("Stack1");
  std::int64_t peak = 0;
  for(auto _ : state) {
    const std::int64_t start = benchmem::startPeak();
    mc.run(*mesh, *c.stack->currentStore(), "Surface", CtCube, CtThreshold);
    peak = std::max(peak, benchmem::peakSince(start));
  }
  state.counters["triangles"] = double(mesh->ccStructure("Surface").cellCount(2));
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["threads"] = double(vltOmpNumThreads);
  vltSetOmpNumThreads(threads);
}

void BM_MarchingCubesSurface_CT_skimage(benchmark::State& state)
{
  ctStack();
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/skimage_marching_cubes.py " + ctFile().toStdString() + " "
                    + std::to_string(CtSize[0]) + " " + std::to_string(CtSize[1]) + " " + std::to_string(CtSize[2]) + " "
                    + std::to_string(CtStep[0]) + " " + std::to_string(CtStep[1]) + " " + std::to_string(CtStep[2]) + " "
                    + std::to_string(CtThreshold) + " 3",
                  "python3 with numpy and scikit-image is not available");
}

} // namespace

BENCHMARK(BM_MarchingCubesSurface_CT)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarchingCubesSurface_CT_skimage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_MarchingCubes_Polygonizer)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_MarchingCubes_Process)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_MarchingCubes_skimage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
