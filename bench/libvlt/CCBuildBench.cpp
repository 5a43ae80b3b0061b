// Building a flip-table complex from a sheet of one million triangles and asking every cell for
// its cobounds, against OpenMesh building the same triangles (and walking the same adjacency) in
// the same run. The figure is the ratio "x_openmesh": our time over OpenMesh's.

#include "base/Environment.h"
#include "cc/CCBuild.h"
#include "cc/CCCheck.h"
#include "cc/CCStructure.h"

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace vlt;

namespace {

constexpr unsigned nx = 1000, ny = 500; // 2 * nx * ny = 10^6 triangles

struct Sheet
{
  std::vector<std::vector<unsigned>> triangles;
  unsigned vertexCount = 0;
};

const Sheet& sheet()
{
  static const Sheet s = [] {
    Sheet r;
    r.vertexCount = (nx + 1) * (ny + 1);
    r.triangles.reserve(2 * nx * ny);
    auto at = [](unsigned i, unsigned j) { return j * (nx + 1) + i; };
    for(unsigned j = 0; j < ny; ++j)
      for(unsigned i = 0; i < nx; ++i) {
        r.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        r.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    return r;
  }();
  return s;
}

double openMeshSeconds[2] = {0.0, 0.0}; // build; build and walk

using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;

// Arg: 0 build only, 1 build and walk every vertex's edges and every edge's faces.
void BM_OpenMesh(benchmark::State& state)
{
  const Sheet& s = sheet();
  const bool walk = state.range(0) != 0;
  double total = 0.0;
  std::size_t sum = 0;
  for(auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    OMesh m;
    std::vector<OMesh::VertexHandle> vh(s.vertexCount);
    for(unsigned i = 0; i < s.vertexCount; ++i)
      vh[i] = m.add_vertex(OMesh::Point(float(i % (nx + 1)), float(i / (nx + 1)), 0.f));
    for(const auto& t : s.triangles)
      m.add_face(vh[t[0]], vh[t[1]], vh[t[2]]);
    if(walk) {
      for(auto v : m.vertices())
        for(auto e : m.ve_range(v))
          sum += std::size_t(e.idx());
      for(auto e : m.edges())
        for(int k = 0; k < 2; ++k) {
          const auto f = m.face_handle(m.halfedge_handle(e, k));
          sum += f.is_valid() ? std::size_t(f.idx()) : 1;
        }
    }
    benchmark::DoNotOptimize(sum);
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(sec);
    total += sec;
    if(m.n_faces() != s.triangles.size())
      state.SkipWithError("OpenMesh lost faces");
  }
  openMeshSeconds[walk] = total / double(state.iterations());
}

// Args: 0 build only, 1 build and ask every cell for its cobounds; thread count (0: all
// processors, as the program runs).
void BM_FlipTable(benchmark::State& state)
{
  const Sheet& s = sheet();
  const bool walk = state.range(0) != 0;
  const int saved = vltOmpNumThreads;
  vltSetOmpNumThreads(int(state.range(1)));
  state.counters["threads"] = vltOmpNumThreads;
  double total = 0.0;
  std::size_t sum = 0;
  for(auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<CCIndex> vertices(s.vertexCount), faces(s.triangles.size());
    for(CCIndex& v : vertices)
      v = CCIndexFactory.getIndex();
    for(CCIndex& f : faces)
      f = CCIndexFactory.getIndex();
    CCStructure cs(2);
    if(!ccFromFaces(cs, vertices, faces, s.triangles))
      state.SkipWithError("ccFromFaces failed");
    if(walk)
      for(unsigned short d = 0; d <= 2; ++d)
        for(CCIndex c : cs.cellsOfDimension(d))
          sum += cs.cobounds(c).size();
    benchmark::DoNotOptimize(sum);
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(sec);
    total += sec;
  }
  vltSetOmpNumThreads(saved);
  const double mean = total / double(state.iterations());
  state.counters["triangles"] = double(s.triangles.size());
  if(openMeshSeconds[walk] > 0.0)
    state.counters["x_openmesh"] = mean / openMeshSeconds[walk];
}

} // namespace

BENCHMARK(BM_OpenMesh)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipTable)
  ->Args({0, 1})
  ->Args({1, 1})
  ->Args({0, 0})
  ->Args({1, 0})
  ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

namespace {

// The check a mesh file's complexes pass before a mesh takes them, on the same sheet, as a flip
// table (Arg 0) and as a triangle mesh (Arg 1), with all processors; against BM_FlipTable/0/0,
// the build of the same sheet.
void BM_ComplexCheck(benchmark::State& state)
{
  const Sheet& s = sheet();
  std::vector<CCIndex> vertices(s.vertexCount), faces(s.triangles.size());
  for(CCIndex& v : vertices)
    v = CCIndexFactory.getIndex();
  for(CCIndex& f : faces)
    f = CCIndexFactory.getIndex();
  CCStructure cs = state.range(0) ? CCStructure(TriMeshStructure()) : CCStructure(2);
  if(!ccFromTriangles(cs, vertices, faces, s.triangles))
    state.SkipWithError("the sheet was not built");
  for(auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if(!complexFault(cs).isEmpty())
      state.SkipWithError("the sheet was found damaged");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetLabel(state.range(0) ? "triangle mesh" : "flip table");
}

} // namespace

BENCHMARK(BM_ComplexCheck)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
