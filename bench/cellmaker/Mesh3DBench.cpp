// Marching Cubes 3D on a 256-cubed label stack beside VTK's discrete marching cubes, and the 3-D
// Voronoi tessellation of 10^4 centres beside scipy's Voronoi, each pair in one run.

#include "BuildTime.h"
#include "PeerTime.h"

#include "CGALVoronoi3D.hpp"
#include "CellMakerMesh3D.hpp"

#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <random>
#include <string>
#include <vector>

namespace {

using Point = vlt::Vector<3, double>;

// The peer's command in BM_MarchingCubes3DVtk spells this value out as 256, so the two must change
// together.
constexpr unsigned side = 256;

// 64 labels: the Voronoi cells of a jittered 4 x 4 x 4 grid of seeds, written for the peer as raw
// 16-bit voxels, x fastest.
const std::vector<ushort>& labelVolume()
{
  static const std::vector<ushort> voxels = [] {
    std::mt19937 rng(47);
    // Seeds sit at 32 + 64 * i, give or take 20, so each stays in its own 64-voxel block: the
    // first lies in 12 to 52, the next in 76 to 116, and no two can coincide.
    std::uniform_real_distribution<double> jitter(-20, 20);
    std::vector<Point> seeds;
    for(int i = 0; i < 4; ++i)
      for(int j = 0; j < 4; ++j)
        for(int k = 0; k < 4; ++k)
          seeds.push_back(Point(32 + 64 * i + jitter(rng), 32 + 64 * j + jitter(rng), 32 + 64 * k + jitter(rng)));
    std::vector<ushort> v(std::size_t(side) * side * side);
#pragma omp parallel for
    // Threads share the seeds read-only and write separate z slices of a vector already at full
    // size, so no locking is needed and the result does not depend on the thread count.
    for(int z = 0; z < int(side); ++z)
      for(unsigned y = 0; y < side; ++y)
        for(unsigned x = 0; x < side; ++x) {
          const Point p(x, y, z);
          std::size_t best = 0;
          // Squared distances are enough to find the nearest seed. The strict comparison gives a
          // tie to the lower index, which keeps the labels repeatable.
          for(std::size_t s = 1; s < seeds.size(); ++s)
            if(normsq(seeds[s] - p) < normsq(seeds[best] - p))
              best = s;
          // Adding 1 keeps 0 out of the labels. As k runs fastest in the seed loops, seed i = 1, j
          // = 2, k = 3 has index 16 + 8 + 3 = 27 and label 28.
          v[(std::size_t(z) * side + y) * side + x] = ushort(best + 1);
        }
    QFile f(QDir::temp().filePath("vlt_mc3d_labels.raw"));
    if(f.open(QIODevice::WriteOnly))
      f.write(reinterpret_cast<const char*>(v.data()), qint64(v.size() * sizeof(ushort)));
    return v;
  }();
  return voxels;
}

void BM_MarchingCubes3D(benchmark::State& state)
{
  vlt::SetupProcess setup;
  vlt::Stack stack("Stack1");
  stack.setSize(vlt::Vector<3, unsigned>(side, side, side));
  stack.setStep(Point(1, 1, 1));
  vlt::Store& store = *stack.getStore("Main", vlt::Stack::CreateStore);
  // The first call computes the volume here, ahead of timeBuild, so neither that nor the copy is
  // timed.
  std::copy(labelVolume().begin(), labelVolume().end(), store.data().begin());
  vlt::Mesh mesh;
  mesh.setStack(&stack);
  vlt::MarchingCubes3D mc(setup);
  // A false result from run makes timeBuild report an error for the benchmark.
  vlt::bench::timeBuild(state, [&](vlt::CCStructure& cs, vlt::AttrMap<vlt::CCIndex, vlt::CCIndexData>& ia) {
    return mc.run(mesh, store, cs, ia, 1.0, 0, 0);
  });
}
BENCHMARK(BM_MarchingCubes3D)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_MarchingCubes3DVtk(benchmark::State& state)
{
  labelVolume();
  const std::string command = "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/cellmaker/vtk_discrete_marching_cubes.py "
                              + QDir::temp().filePath("vlt_mc3d_labels.raw").toStdString() + " 256 64 3";
  vlt::bench::peerTime(state, command, "VTK missing");
}
BENCHMARK(BM_MarchingCubes3DVtk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// 10^4 uniform centres in a box of 1000, and their file for the peer.
const std::vector<Point>& centres()
{
  static const std::vector<Point> points = [] {
    std::mt19937 rng(470);
    std::uniform_real_distribution<double> u(0, 1000);
    std::vector<Point> p(10000);
    for(Point& q : p)
      q = Point(u(rng), u(rng), u(rng));
    // The points are written as they lie in memory, so the file has the layout of Point, z
    // included.
    QFile f(QDir::temp().filePath("vlt_voronoi_centres.bin"));
    if(f.open(QIODevice::WriteOnly))
      f.write(reinterpret_cast<const char*>(p.data()), qint64(p.size() * sizeof(Point)));
    return p;
  }();
  return points;
}

void BM_Voronoi3D(benchmark::State& state)
{
  const std::vector<Point>& points = centres();
  std::size_t faces = 0;
  for(auto _ : state) {
    // A new object each time, so no iteration starts from earlier results; its construction and
    // destruction are timed too. The centres must be set before the calculation, and the face
    // count is read before the object goes.
    vlt::CGALVoronoi3D voronoi;
    voronoi.setVoronoiCenters(points);
    voronoi.calculateVoronoi();
    faces = voronoi.voronoiFaces.size();
  }
  state.counters["faces"] = double(faces);
}
BENCHMARK(BM_Voronoi3D)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Voronoi3DScipy(benchmark::State& state)
{
  centres();
  const std::string command = "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/cellmaker/scipy_qhull.py Voronoi "
                              + QDir::temp().filePath("vlt_voronoi_centres.bin").toStdString() + " 3";
  vlt::bench::peerTime(state, command, "scipy missing");
}
BENCHMARK(BM_Voronoi3DScipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
