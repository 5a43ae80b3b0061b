// Distances on meshes beside their peers, in the same run:
// - Hodge Distance (heat method) from one vertex of a geodesic sphere of radius 50 and 100 820
//   triangles (each icosahedron face cut into 71 x 71), with "Diffusion Scale" 1 and automatic
//   (twice the bounding box's diagonal, 346 here), beside
//   CGAL's Heat_method_3 (its set-up and solve, tests/support/cgal/CgalHeatMethod.cpp); the mean
//   error against the great-circle distance is reported for each, and ours against CGAL's.
// - The shortest edge paths from one vertex of a 1000 x 1000 grid (10^6 vertices, about three
//   million edges) by the layer's dijkstra and by Graph Distance, beside
//   scipy.sparse.csgraph.dijkstra on the same graph (bench/base/scipy_dijkstra.py).

#include "GeodesicSphere.h"
#include "GridGraph.h"
#include "PeerTime.h"

#include "MeshProcessDistance.hpp"

#include "algo/Dijkstra.h"
#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vlt;

namespace {

using P3 = Vector<3, double>;

// Standard error silenced while it lives (the processes report each solve).
struct Quiet {
  std::ostringstream sink;
  std::streambuf* old = std::cerr.rdbuf(sink.rdbuf());
  ~Quiet() { std::cerr.rdbuf(old); }
};

double elapsed(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ---- The sphere ---------------------------------------------------------------------------------

using bench::geodesicSphere;
using bench::Sphere;

struct HodgeWorld {
  static constexpr double Radius = 50;  // µm, a cell of a tissue
  Sphere sphere = geodesicSphere(71, Radius);
  SetupProcess setup;
  Mesh mesh;
  std::vector<CCIndex> vertices;
  std::vector<double> arc;  // great-circle distance from point 0
  std::string input;        // the mesh as CGAL's tool reads it

  HodgeWorld()
  {
    vertices = bench::addSphere(mesh, "Sphere", sphere, arc);

    input = std::string("/tmp/vlt_bench_sphere_") + std::to_string(::getpid()) + ".txt";
    std::ofstream out(input);
    out.precision(17);
    out << sphere.points.size() << " " << sphere.triangles.size() << "\n";
    for(const P3& p : sphere.points)
      out << p[0] << " " << p[1] << " " << p[2] << "\n";
    for(const auto& t : sphere.triangles)
      out << t[0] << " " << t[1] << " " << t[2] << "\n";
    out << "1 0\n";
  }
  ~HodgeWorld() { std::remove(input.c_str()); }
};

HodgeWorld& hodgeWorld()
{
  static HodgeWorld w;
  return w;
}

double meanError(const std::vector<double>& a, const std::vector<double>& b)
{
  if(a.size() != b.size() || a.empty())
    return -1;
  double diff = 0, sum = 0;
  for(std::size_t i = 0; i < a.size(); ++i) {
    diff += std::abs(a[i] - b[i]);
    sum += std::abs(b[i]);
  }
  return diff / sum;
}

std::vector<double> cgalDistances;
double cgalSeconds = -1;
std::map<std::string, double> oursSeconds;

void BM_CgalHeatMethod(benchmark::State& state)
{
#ifdef VLT_CGAL_HEAT
  HodgeWorld& w = hodgeWorld();
  const std::string command = std::string(VLT_CGAL_HEAT) + " < " + w.input;
  cgalSeconds = bench::peerTime(state, command, "CGAL's heat method did not answer");
  // Its distances, once more outside the timing.
  cgalDistances.clear();
  if(FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    double x;
    if(std::fscanf(pipe, "%lf", &x) == 1)
      while(std::fscanf(pipe, "%lf", &x) == 1)
        cgalDistances.push_back(x);
    pclose(pipe);
  }
  state.counters["triangles"] = double(w.sphere.triangles.size());
  state.counters["error_vs_arc"] = meanError(cgalDistances, w.arc);
#else
  for(auto _ : state)
    state.SkipWithError("CGAL's heat method was not built");
#endif
}

// range(0): "Diffusion Scale" (0 automatic), range(1): threads.
void BM_HodgeDistance(benchmark::State& state)
{
  HodgeWorld& w = hodgeWorld();
  vltSetOmpNumThreads(int(state.range(1)));
  const CCStructure& cs = w.mesh.ccStructure("Sphere");
  HodgeDistance process(w.setup);
  std::vector<double> d;
  double total = 0;
  for(auto _ : state) {
    AttrMap<CCIndex, double> hodge, init, out;
    Quiet quiet;
    const auto t0 = std::chrono::steady_clock::now();
    process.run(cs, w.mesh.indexAttr(), {w.vertices[0]}, double(state.range(0)), hodge, init, out);
    total += elapsed(t0);
    d.clear();
    for(const CCIndex& v : w.vertices)
      d.push_back(out[v]);
  }
  const double seconds = total / double(state.iterations());
  state.counters["error_vs_arc"] = meanError(d, w.arc);
  state.counters["error_vs_cgal"] = meanError(d, cgalDistances);
  if(cgalSeconds > 0)
    state.counters["time_vs_cgal"] = seconds / cgalSeconds;
}

// ---- The grid -----------------------------------------------------------------------------------

const unsigned Side = 1000;

// Vertices row by row at unit spacing, edges to the right, down and down-right.
struct GridWorld {
  SetupProcess setup;
  CCStructure cs{1};
  AttrMap<CCIndex, CCIndexData> ia;
  std::vector<CCIndex> vertices;
  GridWorld() : vertices(bench::gridGraph(cs, Side))
  {
    for(std::size_t i = 0; i < vertices.size(); ++i)
      ia[vertices[i]].pos = P3(double(i % Side), double(i / Side), 0);
  }
};

GridWorld& gridWorld()
{
  static GridWorld w;
  return w;
}

// range(0): threads. The layer's search alone.
void BM_Dijkstra(benchmark::State& state)
{
  GridWorld& w = gridWorld();
  vltSetOmpNumThreads(int(state.range(0)));
  double total = 0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const AttrMap<CCIndex, double> d = dijkstra(w.cs, w.ia, {w.vertices[0]}, {});
    total += elapsed(t0);
    benchmark::DoNotOptimize(d.size());
  }
  oursSeconds["dijkstra_" + std::to_string(state.range(0))] = total / double(state.iterations());
  state.counters["vertices"] = double(w.vertices.size());
}

// range(0): threads. The typed run of the process: search, the unreached check, face values.
void BM_GraphDistance(benchmark::State& state)
{
  GridWorld& w = gridWorld();
  vltSetOmpNumThreads(int(state.range(0)));
  GraphDistance process(w.setup);
  AttrMap<CCIndex, double> signal;
  double total = 0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    process.run(w.cs, w.ia, {w.vertices[0]}, {}, signal);
    total += elapsed(t0);
  }
  oursSeconds["graph_" + std::to_string(state.range(0))] = total / double(state.iterations());
}

void BM_ScipyDijkstra(benchmark::State& state)
{
  const double scipy = bench::peerTime(state,
                                       "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/scipy_dijkstra.py "
                                           + std::to_string(Side) + " 3",
                                       "no python3 with numpy and scipy");
  if(scipy <= 0)
    return;
  for(const std::string threads : {"1", "4"})
    std::cout << "threads " << threads << ": dijkstra / scipy " << oursSeconds["dijkstra_" + threads] / scipy
              << ", Graph Distance / scipy " << oursSeconds["graph_" + threads] / scipy << std::endl;
}

} // namespace

BENCHMARK(BM_CgalHeatMethod)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HodgeDistance)
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({0, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_Dijkstra)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_GraphDistance)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ScipyDijkstra)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
