// Element kernels on 10^6 elements, on one thread and on all: tetra forces and tangent, the wedge
// driver with and without its tangent, beside the same tetra forces vectorised in numpy (einsum) in
// the same run. The numpy forces are checked against ours; the ratio printed at the end is our
// tetra force time over numpy's.

#include "FemTetra.h"
#include "FemWedge.h"

#include "PeerTime.h"

#include "base/Environment.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>

using namespace vlt;
using namespace vlt::fem;

namespace {

constexpr std::size_t Elements = 1000000;
const double E1E3 = 2, E2 = 6, Nu = 0.3;
const Point4d Fibre(0.6, 0.8, 0.6, 0.8);

struct Tetras
{
  std::vector<Point3d> p;   // 4 current positions per element
  std::vector<double> l;    // 6 reference lengths per element
  Tetras() : p(4 * Elements), l(6 * Elements)
  {
    std::mt19937_64 gen(1);
    std::uniform_real_distribution<double> shake(-0.08, 0.08);
    const Point3d unit[4] = {Point3d(), Point3d(1.0, 0.0, 0.0), Point3d(0.0, -1.0, 0.0), Point3d(0.0, 0.0, 1.0)};
    for(std::size_t e = 0; e < Elements; ++e) {
      Point3d X[4];
      for(std::size_t i = 0; i < 4; ++i) {
        X[i] = unit[i] + Point3d(shake(gen), shake(gen), shake(gen));
        p[4 * e + i] = X[i] + Point3d(shake(gen), shake(gen), shake(gen)) + Point3d(double(e % 1000), 0.0, 0.0);
      }
      const double len[6] = {(X[0] - X[1]).norm(), (X[1] - X[2]).norm(), (X[0] - X[2]).norm(),
                             (X[0] - X[3]).norm(), (X[1] - X[3]).norm(), (X[2] - X[3]).norm()};
      std::copy(len, len + 6, &l[6 * e]);
    }
  }
};

const Tetras& tetras()
{
  static const Tetras t;
  return t;
}

struct Wedges
{
  std::vector<Point3d> x; // 6 current positions per element
  std::vector<Point3d> X; // 5 reference positions relative to node 0
  Wedges() : x(6 * Elements), X(5 * Elements)
  {
    std::mt19937_64 gen(2);
    std::uniform_real_distribution<double> shake(-0.08, 0.08);
    const Point3d natural[6] = {Point3d(0.0, 1.0, -1.0), Point3d(1.0, 0.0, -1.0), Point3d(0.0, 0.0, -1.0),
                                Point3d(0.0, 0.0, 1.0),  Point3d(1.0, 0.0, 1.0),  Point3d(0.0, 1.0, 1.0)};
    for(std::size_t e = 0; e < Elements; ++e) {
      Point3d ref[6];
      for(std::size_t i = 0; i < 6; ++i) {
        ref[i] = natural[i] + Point3d(shake(gen), shake(gen), shake(gen));
        x[6 * e + i] = ref[i] + Point3d(shake(gen), shake(gen), shake(gen));
      }
      for(std::size_t i = 1; i < 6; ++i)
        X[5 * e + i - 1] = ref[i] - ref[0];
    }
  }
};

const Wedges& wedges()
{
  static const Wedges w;
  return w;
}

std::vector<Matrix<4, 3, double>>& tetraForces()
{
  static std::vector<Matrix<4, 3, double>> f(Elements);
  return f;
}

double tetraForceMs[2] = {0, 0}; // one thread, all threads

// Runs body(e) over all elements on `threads` threads (0: all) and returns the milliseconds.
template <typename Body>
double timedLoop(int threads, Body body)
{
  vltSetOmpNumThreads(threads);
  const auto t0 = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(static)
  for(long e = 0; e < long(Elements); ++e)
    body(std::size_t(e));
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Times `kernel(p, l, e)` over all tetras (p: its four positions, l: its six lengths). Arg: thread
// count, 0 for all. Returns the milliseconds of the last iteration.
template <typename Kernel>
double timeTetras(benchmark::State& state, Kernel kernel)
{
  const Tetras& t = tetras();
  const int threads = int(state.range(0));
  double ms = 0;
  for(auto _ : state) {
    ms = timedLoop(threads, [&](std::size_t e) { kernel(&t.p[4 * e], &t.l[6 * e], e); });
    state.SetIterationTime(ms / 1000);
  }
  state.counters["threads"] = vltOmpNumThreads;
  state.counters["ns_per_element"] = 1e6 * ms / double(Elements);
  return ms;
}

void BM_TetraForces(benchmark::State& state)
{
  std::vector<Matrix<4, 3, double>>& f = tetraForces();
  tetraForceMs[state.range(0) == 1 ? 0 : 1] = timeTetras(state, [&f](const Point3d* p, const double* l, std::size_t e) {
    calcDerivsTetra(p[0], p[1], p[2], p[3], l[0], l[1], l[2], l[3], l[4], l[5], E1E3, E2, Nu, Fibre, f[e]);
  });
}

void BM_TetraTangent(benchmark::State& state)
{
  std::vector<Matrix<12, 12, double>> K(Elements);
  timeTetras(state, [&K](const Point3d* p, const double* l, std::size_t e) {
    calcJacobianTetra(p[0], p[1], p[2], p[3], l[0], l[1], l[2], l[3], l[4], l[5], E1E3, E2, Nu, Fibre, K[e]);
  });
}

// Args: thread count (0 for all), tangent (0 or 1).
void BM_WedgeDriver(benchmark::State& state)
{
  const Wedges& w = wedges();
  const TransIsoMaterial material(E1E3, E2, Nu);
  const Point2d fibre(0.6, 0.8);
  const int threads = int(state.range(0));
  const bool tangent = state.range(1) != 0;
  std::vector<Matrix<6, 3, double>> f(Elements);
  double ms = 0, sink = 0;
  for(auto _ : state) {
    ms = timedLoop(threads, [&](std::size_t e) {
      const Point3d* x = &w.x[6 * e];
      const Point3d* X = &w.X[5 * e];
      Matrix<18, 18, double> K;
      calcWedgeDerivsAndJacobTransIso(x[0], x[1], x[2], x[3], x[4], x[5], X[0], X[1], X[2], X[3], X[4], material,
                                      fibre, f[e], K, tangent);
    });
    state.SetIterationTime(ms / 1000);
    sink += f[0](0, 0);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["threads"] = vltOmpNumThreads;
  state.counters["ns_per_element"] = 1e6 * ms / double(Elements);
}

// The numpy peer on the same tetras; its forces are compared with ours.
void BM_NumpyTetraForces(benchmark::State& state)
{
  const Tetras& t = tetras();
  QTemporaryDir dir;
  const QString in = dir.filePath("tetras.bin"), out = dir.filePath("forces.bin");
  {
    std::ofstream s(in.toStdString(), std::ios::binary);
    auto put = [&s](double v) { s.write(reinterpret_cast<const char*>(&v), sizeof v); };
    for(double v : {double(Elements), E1E3, E2, Nu, Fibre[0], Fibre[1], Fibre[2], Fibre[3]})
      put(v);
    for(std::size_t e = 0; e < Elements; ++e) {
      for(std::size_t i = 0; i < 4; ++i)
        for(std::size_t k = 0; k < 3; ++k)
          put(t.p[4 * e + i][k]);
      for(std::size_t k = 0; k < 6; ++k)
        put(t.l[6 * e + k]);
    }
  }
  const double numpyMs = 1000 * bench::peerTime(state,
                                                "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/fem/tetra_forces_numpy.py "
                                                  + in.toStdString() + " " + out.toStdString() + " 3",
                                                "numpy is missing");
  if(numpyMs <= 0)
    return;
  // Our forces of the same elements (left by BM_TetraForces) against numpy's.
  std::ifstream s(out.toStdString(), std::ios::binary);
  std::vector<double> theirs(12 * Elements);
  s.read(reinterpret_cast<char*>(theirs.data()), std::streamsize(theirs.size() * sizeof(double)));
  double worst = 0, largest = 0;
  const std::vector<Matrix<4, 3, double>>& ours = tetraForces();
  for(std::size_t e = 0; e < Elements; ++e)
    for(std::size_t i = 0; i < 12; ++i) {
      worst = std::max(worst, std::fabs(ours[e].data()[i] - theirs[12 * e + i]));
      largest = std::max(largest, std::fabs(theirs[12 * e + i]));
    }
  state.counters["max_force_difference"] = worst;
  state.counters["largest_force"] = largest;
  if(tetraForceMs[0] > 0)
    std::cout << "tetra forces / numpy einsum: one thread " << tetraForceMs[0] / numpyMs << ", all threads "
              << tetraForceMs[1] / numpyMs << " (numpy " << numpyMs << " ms, max difference " << worst << ")"
              << std::endl;
}

} // namespace

BENCHMARK(BM_TetraForces)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TetraTangent)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_WedgeDriver)
  ->Args({1, 0})
  ->Args({0, 0})
  ->Args({1, 1})
  ->Args({0, 1})
  ->Unit(benchmark::kMillisecond)
  ->UseManualTime()
  ->Iterations(1);
BENCHMARK(BM_NumpyTetraForces)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
