// The voxels inside a closed surface, as the nucleus measure finds them: insideMeshGPU of an
// icosphere (1280 triangles) of radius 100 in a 256^3 box, beside vtkSelectEnclosedPoints on the
// same surface and voxel centres (vtk_enclosed_points.py), in the same run.

#include "PeerTime.h"

#include "algo/InsideMesh.h"
#include "base/Environment.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

using vlt::Vector;

// The VTK benchmark passes this side and the radius as literals (256 100), so all three places
// must change together for both to measure the same ball.
constexpr int Side = 256;
constexpr float Radius = 100.0f;
// Each level turns one triangle into four: 20 * 4^3 = 1280 triangles.
constexpr unsigned Levels = 3;

struct Sphere {
  vlt::HostVector<Vector<3, float>> vertices, normals;
  vlt::HostVector<Vector<3, unsigned>> triangles;
};

// Starts from the icosahedron's corners on the unit sphere and splits every triangle Levels times;
// scaling and shifting into the box wait until the end, because each new midpoint is normalized to
// length 1.
Sphere icosphere()
{
  const double t = (1 + std::sqrt(5.0)) / 2;
  std::vector<Vector<3, double>> p = {{-1, t, 0}, {1, t, 0},   {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                      {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  for(auto& q : p)
    q = q.normalized();
  std::vector<std::vector<unsigned>> tris = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},  {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},  {9, 8, 1}};
  for(unsigned l = 0; l < Levels; ++l) {
    // Midpoints already made at this level, by edge. The two triangles on an edge must get the
    // same vertex, or the surface would fall apart into unconnected pieces.
    std::map<std::pair<unsigned, unsigned>, unsigned> mid;
    auto midpoint = [&](unsigned a, unsigned b) {
      // Ordering the ends makes edges (5, 2) and (2, 5) one key. The pair holds references to a
      // and b, so it is valid only within this call.
      const auto key = std::minmax(a, b);
      const auto it = mid.find(key);
      if(it != mid.end())
        return it->second;
      p.push_back((p[a] + p[b]).normalized());
      return mid[key] = unsigned(p.size() - 1);
    };
    std::vector<std::vector<unsigned>> next;
    for(const auto& tr : tris) {
      const unsigned ab = midpoint(tr[0], tr[1]), bc = midpoint(tr[1], tr[2]), ca = midpoint(tr[2], tr[0]);
      // Three corner triangles and the middle one, all wound the same way as the parent.
      next.push_back({tr[0], ab, ca});
      next.push_back({tr[1], bc, ab});
      next.push_back({tr[2], ca, bc});
      next.push_back({ab, bc, ca});
    }
    tris = next;
  }
  Sphere s;
  // The centre lies at 128 on each axis, so coordinates stay between 28 and 228, inside the box.
  for(const auto& q : p)
    s.vertices.push_back(Vector<3, float>(Side / 2.0 + Radius * q[0], Side / 2.0 + Radius * q[1], Side / 2.0 + Radius * q[2]));
  for(const auto& tr : tris)
    s.triangles.push_back(Vector<3, unsigned>(tr[0], tr[1], tr[2]));
  return s;
}

// Argument: threads (0: all).
void BM_InsideMeshIcosphere(benchmark::State& state)
{
  const Sphere s = icosphere();
  // The thread count outlives this benchmark, so it is put back after the loop; otherwise the
  // one-thread run would slow those that follow.
  const int saved = vlt::vltOmpNumThreads;
  if(state.range(0) > 0)
    vlt::vltSetOmpNumThreads(int(state.range(0)));
  vlt::HostVector<std::uint16_t> mask;
  for(auto _ : state) {
    const int result = vlt::insideMeshGPU(Vector<3, int>(0, 0, 0), Vector<3, int>(Side, Side, Side),
                                          Vector<3, float>(1, 1, 1), Vector<3, float>(0, 0, 0), s.vertices, s.triangles,
                                          s.normals, mask);
    // Keeps the compiler from dropping work whose result is otherwise unused.
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(mask.data());
  }
  vlt::vltSetOmpNumThreads(saved);
}
BENCHMARK(BM_InsideMeshIcosphere)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsideMeshIcosphere_vtk(benchmark::State& state)
{
  vlt::bench::peerTime(state, "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/vtk_enclosed_points.py 256 100 3",
                       "python3 with numpy and VTK is not available");
}
BENCHMARK(BM_InsideMeshIcosphere_vtk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
