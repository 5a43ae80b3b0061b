// Voronoi Cells of 10^5 centres in a square beside scipy's Voronoi with clipping, and Mesh From
// Labels on a 2048 x 2048 label image beside skimage's regionprops, in one run.

#include "PeerTime.h"
#include "ProcessApplication.h"

#include "CellMakerFrame.hpp"
#include "CellMakerMesh2D.hpp"

#include "base/MeshBuilder.hpp"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/AttrMap.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Point = vlt::Vector<3, double>;

// The engine reports every border piece on standard output: kept out of the benchmark's output.
struct QuietStdout {
  std::ostringstream sink;
  // Relies on the member order: sink must exist before its buffer is installed. The destructor
  // body runs before sink is destroyed, so std::cout is never left on a dead buffer.
  std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
  ~QuietStdout() { std::cout.rdbuf(old); }
};

// 10^5 uniform centres in [0, 1000]², and their file (float64 x, y pairs) for the peer.
const std::vector<Point>& centres()
{
  // Runs once, on the first call from either Voronoi benchmark, and writes the file as part of
  // that; later calls return the same vector.
  static const std::vector<Point> points = [] {
    std::mt19937 rng(49);
    // Half a unit in from each side, so no centre lies on the 0 to 1000 border square that
    // BM_VoronoiCells builds.
    std::uniform_real_distribution<double> u(0.5, 999.5);
    std::vector<Point> p(100000);
    std::vector<double> xy;
    for(Point& q : p) {
      q = Point(u(rng), u(rng), 0);
      xy.push_back(q.x());
      xy.push_back(q.y());
    }
    QFile f(QDir::temp().filePath("vlt_voronoi_centres.bin"));
    if(f.open(QIODevice::WriteOnly))
      f.write(reinterpret_cast<const char*>(xy.data()), qint64(xy.size() * sizeof(double)));
    return p;
  }();
  return points;
}

void BM_VoronoiCells(benchmark::State& state)
{
  vlt::bench::processApplication();
  vlt::SetupProcess setup;
  // The border, the cloud and each output complex share this map, which the loop does not clear
  // between iterations.
  vlt::AttrMap<vlt::CCIndex, vlt::CCIndexData> indexAttr;
  vlt::CCStructure border(2), cloud(2);
  {
    vlt::MeshBuilder builder(indexAttr, 2, 1e-10);
    builder.addFace({Point(0, 0, 0), Point(1000, 0, 0), Point(1000, 1000, 0), Point(0, 1000, 0)}, 0, 0);
    builder.createMesh(border);
  }
  for(const Point& c : centres())
    vlt::addPointVertex(cloud, indexAttr, c);
  vlt::Voronoi2D voronoi(setup);
  std::size_t faces = 0;
  for(auto _ : state) {
    // Declared before out, so output stays captured until out is destroyed. Building and freeing
    // out both count in the measured time.
    QuietStdout quiet;
    vlt::CCStructure out(2);
    voronoi.run(border, cloud, out, indexAttr, false);
    faces = out.cellsOfDimension(2).size();
  }
  state.counters["triangles"] = double(faces);
}
BENCHMARK(BM_VoronoiCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VoronoiCellsScipy(benchmark::State& state)
{
  // Called for the file it writes; the points are not used here.
  centres();
  const std::string command = "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/cellmaker/scipy_mesh2d.py voronoi "
                              + QDir::temp().filePath("vlt_voronoi_centres.bin").toStdString() + " 3";
  vlt::bench::peerTime(state, command, "scipy missing");
}
BENCHMARK(BM_VoronoiCellsScipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// 2048 x 2048 pixels in 4096 labelled cells of about 32 x 32 with wavy sides, and their file
// (uint16).
const std::vector<ushort>& labelImage()
{
  static const std::vector<ushort> pixels = [] {
    std::vector<ushort> p(2048 * 2048);
    for(int y = 0; y < 2048; ++y)
      for(int x = 0; x < 2048; ++x) {
        // Each pixel takes the label of a point up to 5 pixels away, which bends the cell sides.
        // At x = 30, y = 10 the shifts are +5 and -1, so sx = 35, sy = 9 and the label is 2, where
        // the unshifted pixel would get 1. The clamp keeps labels within 1 to 4096: without it x =
        // 2047 could reach 2052, and 2052 / 32 = 64 would give a cell of the next row.
        const int sx = std::clamp(x + int(std::lround(5 * std::sin(y * 0.15))), 0, 2047);
        const int sy = std::clamp(y + int(std::lround(5 * std::sin(x * 0.11))), 0, 2047);
        p[std::size_t(y) * 2048 + std::size_t(x)] = ushort(1 + sx / 32 + (sy / 32) * 64);
      }
    QFile f(QDir::temp().filePath("vlt_labels_2048.bin"));
    if(f.open(QIODevice::WriteOnly))
      f.write(reinterpret_cast<const char*>(p.data()), qint64(p.size() * sizeof(ushort)));
    return p;
  }();
  return pixels;
}

void BM_MeshFromLabels(benchmark::State& state)
{
  vlt::bench::processApplication();
  vlt::SetupProcess setup;
  vlt::Stack stack("Stack1");
  stack.setSize(vlt::Vector<3, unsigned>(2048, 2048, 1));
  vlt::Store& store = *stack.getStore("Labels", vlt::Stack::CreateStore);
  // std::copy does not grow its destination, so the stack gets its size before the store is
  // created and filled.
  std::copy(labelImage().begin(), labelImage().end(), store.data().begin());
  vlt::AttrMap<vlt::CCIndex, vlt::CCIndexData> indexAttr;
  vlt::MeshFromLabels2d labels(setup);
  std::size_t faces = 0, edges = 0;
  for(auto _ : state) {
    // Each iteration fills an empty complex, while indexAttr carries over. The two counts below
    // are part of the measured time.
    vlt::CCStructure cs(2);
    labels.run(stack, store, cs, indexAttr);
    faces = cs.cellsOfDimension(2).size();
    edges = cs.cellsOfDimension(1).size();
  }
  state.counters["faces"] = double(faces);
  state.counters["edges"] = double(edges);
}
BENCHMARK(BM_MeshFromLabels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MeshFromLabelsRegionprops(benchmark::State& state)
{
  labelImage();
  const std::string command = "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/cellmaker/scipy_mesh2d.py labels "
                              + QDir::temp().filePath("vlt_labels_2048.bin").toStdString() + " 3";
  vlt::bench::peerTime(state, command, "skimage missing");
}
BENCHMARK(BM_MeshFromLabelsRegionprops)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
