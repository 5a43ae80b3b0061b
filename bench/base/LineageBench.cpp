// Grab Labels between two meshes of about 10^5 triangles, beside a scipy cKDTree nearest-point
// query of the same face centres in the same run. Each mesh is a grid of 224 x 224 unit squares cut
// into two triangles, its faces labelled by blocks of 7 x 7 squares (1024 cells of 98 faces); the
// other mesh is shifted by (0.37, 0.21). Our number is the typed run with a search radius of 10
// (centroids of the other cells, the gated nearest-face search on all threads, the area vote);
// cKDTree's is building the tree of the other mesh's face centres and querying every face centre
// of this mesh, on one thread.

#include "Digest.h"
#include "MeshProcessLineage.hpp"
#include "PeakMemory.h"
#include "PeerTime.h"

#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/AttrMap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <map>
#include <string>

using namespace vlt;

namespace {

const unsigned Side = 224;
const unsigned Block = 7;
const double Radius = 10.0;

struct Grid {
  CCStructure cs;
  AttrMap<CCIndex, CCIndexData> ia;
  explicit Grid(double dx, double dy)
  {
    std::vector<CCIndex> vertices, faces;
    std::vector<std::vector<unsigned>> triangles;
    const unsigned n = Side + 1;
    for(unsigned k = 0; k < n * n; ++k) {
      vertices.push_back(CCIndexFactory.getIndex());
      ia[vertices.back()].pos = Vector<3, double>(k % n + dx, k / n + dy, 0.0);
    }
    for(unsigned j = 0; j < Side; ++j)
      for(unsigned i = 0; i < Side; ++i) {
        const unsigned a = j * n + i;
        triangles.push_back({a, a + 1, a + n + 1});
        triangles.push_back({a, a + n + 1, a + n});
      }
    for(std::size_t k = 0; k < triangles.size(); ++k)
      faces.push_back(CCIndexFactory.getIndex());
    if(!ccFromTriangles(cs, vertices, faces, triangles) || !updateGeometry(cs, ia))
      std::cerr << "LineageBench: the grid could not be built" << std::endl;
    for(CCIndex f : faces) {
      const Vector<3, double> c = ia[f].pos;
      ia[f].label = 1 + int((c[0] - dx) / Block) + int(Side / Block) * int((c[1] - dy) / Block);
    }
  }
};

void BM_GrabLabels(benchmark::State& state)
{
  static Grid later(0.0, 0.0), earlier(0.37, 0.21);
  SetupProcess setup;
  GrabLabels grab(setup);
  AttrMap<int, int> parents;
  for(auto _ : state) {
    parents.clear();
    const std::int64_t start = benchmem::startPeak();
    const auto t0 = std::chrono::steady_clock::now();
    grab.run(later.cs, later.ia, &parents, earlier.cs, earlier.ia, nullptr, Radius);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.counters["peak_MB"] = double(benchmem::peakSince(start)) / 1e6;
  }
  bench::Digest digest;
  for(const auto& entry : std::map<int, int>(parents.begin(), parents.end())) {
    digest.add(entry.first);
    digest.add(entry.second);
  }
  digest.report(state);
  state.counters["faces"] = double(later.cs.cellCount(2));
  state.counters["parents"] = double(parents.size());
}

void BM_GrabLabels_cKDTree(benchmark::State& state)
{
  bench::peerTime(state, "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/ckdtree_nearest.py " + std::to_string(Side) + " 3",
                  "python3 with numpy and scipy is not available");
}

} // namespace

BENCHMARK(BM_GrabLabels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_GrabLabels_cKDTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
