// Select By Distance with 10^4 source vertices over 10^6 vertices, beside a scipy cKDTree ball
// query of the same points in the same run. The vertices are a 1000 x 1000 grid (spacing 1) on a
// wavy sheet; every hundredth vertex is a source; a vertex is selected when a source lies within
// 2 of it. Our number is the typed run (sources, their index, a lookup of every vertex's record,
// the flags); cKDTree's is building the tree of the sources and counting the sources in reach of
// every vertex (query_ball_point with return_length), on one thread.

#include "MeshProcessSelectionGeometry.hpp"
#include "PeerTime.h"

#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/AttrMap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

using namespace vlt;

namespace {

const unsigned Side = 1000;
const unsigned Every = 100;
const double Reach = 2.0;

struct SheetData {
  CCStructure cs{TriMeshStructure()};
  AttrMap<CCIndex, CCIndexData> ia;
  std::vector<CCIndex> vertices;
  SheetData()
  {
    std::vector<std::vector<unsigned>> triangles;
    for(unsigned j = 0; j + 1 < Side; ++j)
      for(unsigned i = 0; i + 1 < Side; ++i) {
        const unsigned a = j * Side + i;
        triangles.push_back({a, a + 1, a + Side + 1});
        triangles.push_back({a, a + Side + 1, a + Side});
      }
    for(unsigned k = 0; k < Side * Side; ++k) {
      vertices.push_back(CCIndexFactory.getIndex());
      const double x = k % Side, y = k / Side;
      ia[vertices.back()].pos = Vector<3, double>(x, y, 3.0 * std::sin(x / 40.0) * std::cos(y / 30.0));
    }
    if(!ccFromTriangles(cs, vertices, triangles))
      std::cerr << "SelectionBench: the sheet could not be built" << std::endl;
  }
  void reset()
  {
    for(std::size_t k = 0; k < vertices.size(); ++k)
      ia[vertices[k]].selected = k % Every == 0;
  }
};

SheetData& data()
{
  static SheetData d;
  return d;
}

void BM_SelectByDistance(benchmark::State& state)
{
  SheetData& d = data();
  SetupProcess setup;
  MeshSelectByDistance select(setup);
  std::size_t selected = 0;
  for(auto _ : state) {
    d.reset();
    // The process reports its count on standard error; keep it out of the benchmark's output.
    std::ostringstream quiet;
    std::streambuf* old = std::cerr.rdbuf(quiet.rdbuf());
    const auto t0 = std::chrono::steady_clock::now();
    select.run(d.cs, d.ia, {0}, {0}, 0.0, Reach);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cerr.rdbuf(old);
    state.SetIterationTime(s);
    selected = std::size_t(std::stoul(quiet.str()));
  }
  state.counters["vertices"] = double(d.vertices.size());
  state.counters["sources"] = double(d.vertices.size() / Every);
  state.counters["selected"] = double(selected);
}

void BM_SelectByDistance_cKDTree(benchmark::State& state)
{
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/ckdtree_ball.py " + std::to_string(Side) + " " +
                    std::to_string(Every) + " " + std::to_string(Reach) + " 3",
                  "python3 with numpy and scipy is not available");
}

} // namespace

BENCHMARK(BM_SelectByDistance)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SelectByDistance_cKDTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
