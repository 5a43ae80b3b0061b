// The convex hull of a million points beside scipy's ConvexHull on the same points, in one run.

#include "PeerTime.h"

#include "CGALUtils.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <random>
#include <string>
#include <vector>

namespace {

using Point = vlt::Vector<3, double>;

// A million normally distributed points (a few thousand on the hull), and their file for the peer.
const std::vector<Point>& cloud()
{
  static const std::vector<Point> points = [] {
    std::mt19937 rng(46);
    std::normal_distribution<double> g(0, 100);
    std::vector<Point> p(1000000);
    for(Point& q : p)
      q = Point(g(rng), g(rng), g(rng));
    QFile f(QDir::temp().filePath("vlt_hull_points.bin"));
    if(f.open(QIODevice::WriteOnly))
      f.write(reinterpret_cast<const char*>(p.data()), qint64(p.size() * sizeof(Point)));
    return p;
  }();
  return points;
}

void BM_ConvexHull(benchmark::State& state)
{
  std::vector<Point> points = cloud();
  std::size_t triangles = 0;
  for(auto _ : state) {
    std::vector<Point> vertices;
    std::vector<vlt::Vector<3, int>> tris;
    vlt::calcConvexHull(points, vertices, tris);
    triangles = tris.size();
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_ConvexHull)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ConvexHullScipy(benchmark::State& state)
{
  cloud();
  const std::string command = "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/cellmaker/scipy_qhull.py ConvexHull "
                              + QDir::temp().filePath("vlt_hull_points.bin").toStdString() + " 5";
  vlt::bench::peerTime(state, command, "scipy missing");
}
BENCHMARK(BM_ConvexHullScipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
