// The block-sparse product y = A x on a triangulated grid of 1000 x 1000 vertices (about three
// million edges, six million off-diagonal blocks), for one and two components per vertex, and 200
// conjugate-gradient iterations on the one-component system; beside scipy's csr_matrix @ x and
// scipy.sparse.linalg.cg on the same matrices (bench/base/scipy_solver.py) in the same run. Ours
// run on 1 and on 4 threads; scipy's product is single-threaded.

#include "GridGraph.h"
#include "PeerTime.h"

#include "solver/Instances.hpp"

#include "base/Environment.h"
#include "cc/CCStructure.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <string>

using namespace vlt;

namespace {

const unsigned Side = 1000;
using Nhbd = DistNhbd<CCStructure>;

// The grid as a solver graph: vertices row by row, edges to the right, down and down-right.
struct Grid {
  CCStructure cs{1};
  std::unique_ptr<Nhbd> nhbd;
  Grid()
  {
    bench::gridGraph(cs, Side);
    nhbd = std::make_unique<Nhbd>(&cs);
    nhbd->write();
  }
};

Grid& grid()
{
  static Grid g;
  return g;
}

// A system of block size N on the grid, filled on the device directly.
template <std::size_t N> struct System {
  using V = Vector<N, double>;
  using M = Matrix<N, N, double>;
  DistVertex<Nhbd, M> diag;
  DistEdge<Nhbd, M> off;
  DistVertex<Nhbd, V> x, y;
  DMatrix<Nhbd, M, V, double> A;
  DVector<Nhbd, M, V, double> xv, yv;
  System()
    : diag(grid().nhbd.get()), off(grid().nhbd.get()), x(grid().nhbd.get()), y(grid().nhbd.get()),
      A(grid().nhbd.get(), &diag, &off), xv(grid().nhbd.get(), &x), yv(grid().nhbd.get(), &y)
  {
    diag.alloc();
    off.alloc();
    x.alloc();
    M d, o;
    for(std::size_t i = 0; i < N; ++i)
      for(std::size_t j = 0; j < N; ++j) {
        d(i, j) = i == j ? (N == 1 ? 7.0 : 8.0) : 0.5;
        o(i, j) = i == j ? -1.0 : 0.1;
      }
    for(M& b : *diag.deviceData)
      b = d;
    for(M& b : *off.deviceData)
      b = o;
    std::size_t k = 0;
    for(V& e : *x.deviceData)
      for(std::size_t i = 0; i < N; ++i, ++k)
        e[i] = std::sin(double(k));
  }
};

std::map<std::string, double> ours;  // milliseconds by benchmark name

double elapsedMs(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

template <std::size_t N> void BM_BlockProduct(benchmark::State& state)
{
  static System<N> sys;
  vltSetOmpNumThreads(int(state.range(0)));
  double total = 0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    sys.yv = sys.A * sys.xv;
    total += elapsedMs(t0);
    benchmark::DoNotOptimize(sys.y.deviceData->data());
  }
  ours["spmv" + std::to_string(N) + "_" + std::to_string(state.range(0))] = total / double(state.iterations());
  state.counters["rows"] = double(grid().nhbd->numVertices);
}

void BM_CG200(benchmark::State& state)
{
  static System<1> sys;
  vltSetOmpNumThreads(int(state.range(0)));
  double total = 0;
  for(auto _ : state) {
    fillGPU(0, sys.y.deviceData.get());
    const auto t0 = std::chrono::steady_clock::now();
    // b = x; CG runs maxIter + 1 iterations when the tolerance is never met.
    const int count = CG(sys.A, sys.yv, sys.xv, 0.0, 199, 1e100, 0);
    total += elapsedMs(t0);
    if(count != 200)
      state.SkipWithError("CG did not run 200 iterations");
  }
  ours["cg_" + std::to_string(state.range(0))] = total / double(state.iterations());
}

// scipy's times (seconds), by job.
std::map<std::string, double> scipy;

void BM_Scipy(benchmark::State& state, const char* job, int repeats)
{
  scipy[job] = bench::peerTime(state,
                               "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/scipy_solver.py " + std::string(job) + " " +
                                   std::to_string(Side) + " " + std::to_string(repeats),
                               "no python3 with numpy and scipy");
  if(std::string(job) != "cg" || scipy["spmv1"] <= 0 || scipy["spmv2"] <= 0 || scipy["cg"] <= 0)
    return;
  for(const std::string threads : {"1", "4"})
    std::cout << "threads " << threads << ": block product / csr_matrix @ x, N = 1: "
              << ours["spmv1_" + threads] / (1000 * scipy["spmv1"])
              << ", N = 2: " << ours["spmv2_" + threads] / (1000 * scipy["spmv2"])
              << "; 200 CG iterations / scipy.sparse.linalg.cg: " << ours["cg_" + threads] / (1000 * scipy["cg"])
              << std::endl;
}

} // namespace

BENCHMARK_TEMPLATE(BM_BlockProduct, 1)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_TEMPLATE(BM_BlockProduct, 2)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CG200)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Scipy, spmv1, "spmv1", 20)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Scipy, spmv2, "spmv2", 20)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Scipy, cg, "cg", 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
