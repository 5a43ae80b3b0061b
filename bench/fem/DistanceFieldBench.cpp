// The heat-method distance field of the FEM library (Hodge values, heat solve, unit field,
// divergence, Poisson solve) from one vertex of geodesic spheres of 100 002 and 998 562 vertices,
// beside the same steps solved with scipy's sparse direct solver (bench/fem/heat_distance_scipy.py,
// splu) in the same run. Both report the mean relative error against the great-circle distance;
// the ratio printed is our time (four threads) over scipy's.

#include "DistanceField.h"
#include "GeodesicSphere.h"

#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "base/Environment.h"
#include "data/Mesh.h"

#include <benchmark/benchmark.h>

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
// t = 10^4 h^2: the heat must stay above the residual floor of its iterative solve across the
// sphere (about 800 edges at 10^6 vertices); with less it is noise far from the source.
constexpr double Scale = 1e4;

struct SphereWorld {
  bench::Sphere sphere;
  SetupProcess setup;
  Mesh mesh;
  std::vector<CCIndex> vertices;
  std::vector<double> arc;  // great-circle distance from vertex 0
  std::string points, triangles;

  explicit SphereWorld(unsigned n) : sphere(bench::geodesicSphere(n, 1.0))
  {
    vertices = bench::addSphere(mesh, "Sphere", sphere, arc);

    const std::string stem = "/tmp/vlt_bench_heat_" + std::to_string(::getpid()) + "_" + std::to_string(n);
    points = stem + ".f64";
    triangles = stem + ".i32";
    std::ofstream p(points, std::ios::binary), t(triangles, std::ios::binary);
    for(const P3& x : sphere.points)
      p.write(reinterpret_cast<const char*>(&x[0]), 3 * sizeof(double));
    for(const auto& tri : sphere.triangles)
      for(unsigned v : tri) {
        const std::int32_t i = std::int32_t(v);
        t.write(reinterpret_cast<const char*>(&i), sizeof(i));
      }
  }
  ~SphereWorld()
  {
    std::remove(points.c_str());
    std::remove(triangles.c_str());
  }
};

SphereWorld& world(unsigned n)
{
  static std::map<unsigned, std::unique_ptr<SphereWorld>> worlds;
  auto& w = worlds[n];
  if(!w)
    w = std::make_unique<SphereWorld>(n);
  return *w;
}

std::map<unsigned, double> oursSeconds, oursError;

// range(0): the cut of each icosahedron face.
void BM_DistanceField(benchmark::State& state)
{
  SphereWorld& w = world(unsigned(state.range(0)));
  const CCStructure& cs = w.mesh.ccStructure("Sphere");
  AttrMap<CCIndex, double> hodge, source, distance;
  source[w.vertices[0]] = 1.0;
  double total = 0;
  std::string iterationsLine;
  for(auto _ : state) {
    std::ostringstream sink;
    std::streambuf* old = std::cerr.rdbuf(sink.rdbuf());
    vltSetOmpNumThreads(4);
    const auto t0 = std::chrono::steady_clock::now();
    Compute2DHodgeValues(w.setup).run(cs, w.mesh.indexAttr(), hodge);
    DistanceField(w.setup).run(cs, Scale, w.mesh.indexAttr(), hodge, source, distance);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cerr.rdbuf(old);
    iterationsLine = sink.str();
  }
  // The iteration counts of the two solves.
  std::istringstream lines(iterationsLine);
  for(std::string line; std::getline(lines, line);)
    if(line.find(" CG iterations on ") != std::string::npos)
      std::cout << w.vertices.size() << " vertices: " << line << std::endl;
  double error = 0;
  for(std::size_t i = 1; i < w.vertices.size(); ++i)
    error += std::abs(distance[w.vertices[i]] - w.arc[i]) / w.arc[i];
  const unsigned key = unsigned(state.range(0));
  oursSeconds[key] = total / double(state.iterations());
  oursError[key] = error / double(w.vertices.size() - 1);
  state.counters["vertices"] = double(w.vertices.size());
  state.counters["error_vs_arc"] = oursError[key];
}

// range(0) as above; the time is the script's own measure of its work.
void BM_ScipyHeatDistance(benchmark::State& state)
{
  const unsigned key = unsigned(state.range(0));
  SphereWorld& w = world(key);
  const std::string command = "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/fem/heat_distance_scipy.py " + w.points +
                              " " + w.triangles + " " + std::to_string(Scale) + " 2>/dev/null";
  double seconds = -1, error = -1;
  for(auto _ : state) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if(!pipe || std::fscanf(pipe.get(), "%lf %lf", &seconds, &error) != 2 || seconds <= 0) {
      state.SkipWithError("no python3 with numpy and scipy");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["vertices"] = double(w.vertices.size());
  state.counters["error_vs_arc"] = error;
  if(oursSeconds.count(key))
    std::cout << w.vertices.size() << " vertices: ours " << oursSeconds[key] << " s (error " << oursError[key]
              << "), scipy splu " << seconds << " s (error " << error << "), ours / scipy "
              << oursSeconds[key] / seconds << std::endl;
}

} // namespace

BENCHMARK(BM_DistanceField)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ScipyHeatDistance)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
