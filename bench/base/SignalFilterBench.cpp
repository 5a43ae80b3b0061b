// Gaussian Blur of a 10^6-vertex sheet (1000 x 1000 vertices 0.5 um apart, a gentle wave in z,
// cut into triangles) with radius 2 um, beside a blur of the same points with scipy's cKDTree
// and numpy in the same run. Our number is the typed run: the neighbourhood walk of every
// vertex, the weights, the write-back and the face values; scipy's is tree, search and blur.

#include "Digest.h"
#include "MeshProcessSignalFilters.hpp"
#include "PeakMemory.h"
#include "PeerTime.h"

#include "base/Environment.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/AttrMap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using namespace vlt;

namespace {

const unsigned Side = 1000;
const double Spacing = 0.5, Radius = 2.0;

struct Sheet {
  CCStructure cs{2};
  AttrMap<CCIndex, CCIndexData> ia;
  AttrMap<CCIndex, double> values{0.0};
  std::vector<CCIndex> vertices;
  Sheet()
  {
    std::vector<CCIndex> faces(2 * std::size_t(Side - 1) * (Side - 1));
    std::vector<std::vector<unsigned>> triangles;
    triangles.reserve(faces.size());
    auto at = [](unsigned i, unsigned j) { return j * Side + i; };
    for(unsigned j = 0; j + 1 < Side; ++j)
      for(unsigned i = 0; i + 1 < Side; ++i) {
        triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    vertices.resize(std::size_t(Side) * Side);
    for(CCIndex& v : vertices)
      v = CCIndexFactory.getIndex();
    for(CCIndex& f : faces)
      f = CCIndexFactory.getIndex();
    ccFromTriangles(cs, vertices, faces, triangles);
    for(unsigned j = 0; j < Side; ++j)
      for(unsigned i = 0; i < Side; ++i) {
        const double x = Spacing * i, y = Spacing * j;
        ia[vertices[at(i, j)]].pos = Vector<3, double>(x, y, std::sin(x / 20) * std::cos(y / 20));
        values[vertices[at(i, j)]] = double((i * 7 + j * 13) % 1000);
      }
  }
};

Sheet& sheet()
{
  static Sheet s;
  return s;
}

// Argument: the thread count, 0 for all processors.
void BM_GaussianBlur(benchmark::State& state)
{
  Sheet& s = sheet();
  const int threads = vltOmpNumThreads;
  vltSetOmpNumThreads(int(state.range(0)));
  SetupProcess setup;
  MeshGaussianBlur blur(setup);
  for(auto _ : state) {
    AttrMap<CCIndex, double> signal = s.values;
    const std::int64_t start = benchmem::startPeak();
    const auto t0 = std::chrono::steady_clock::now();
    blur.run(s.cs, s.ia, signal, Radius);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    state.counters["peak_MB"] = double(benchmem::peakSince(start)) / 1e6;
    bench::Digest digest;
    for(CCIndex v : s.vertices)
      digest.add(signal[v]);
    for(CCIndex f : s.cs.cellsOfDimension(2))
      digest.add(signal[f]);
    digest.report(state);
  }
  state.counters["vertices"] = double(s.vertices.size());
  state.counters["threads"] = double(vltOmpNumThreads);
  vltSetOmpNumThreads(threads);
}

void BM_GaussianBlur_cKDTree(benchmark::State& state)
{
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/ckdtree_blur.py " + std::to_string(Side) + " "
                    + std::to_string(Spacing) + " " + std::to_string(Radius) + " 3",
                  "python3 with numpy and scipy is not available");
}

} // namespace

BENCHMARK(BM_GaussianBlur)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_GaussianBlur_cKDTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
