// Mesh files: save and open of a triangle mesh of about a million faces with three attributes
// (the index records, a double and an int signal), beside a plain copy of the same file's bytes.
// Rates are of the file's bytes; "x_copy" is the time over the plain copy's, same run, and
// "peak_x_file" the resident memory a step adds at its peak, in file sizes.

#include "MeshProcessSystem.hpp"
#include "PeakMemory.h"

#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

using namespace vlt;

namespace {

// A grid of n x n squares, two triangles each.
const unsigned GridSide = 708;

struct MeshData {
  QTemporaryDir folder;
  SetupProcess setup;
  Mesh* mesh = nullptr;
  qint64 fileBytes = 0;
  MeshData()
  {
    vltSetOmpNumThreads(0);
    MeshSave save(setup);
    save.getStack("Bench", Process::CreateStack);
    mesh = save.getMesh("Bench", Process::CurrentStack);
    const unsigned n = GridSide, side = n + 1;
    std::vector<CCIndex> vertices(std::size_t(side) * side), faces;
    std::vector<TriMeshStructure::Triple> tris;
    for(CCIndex& v : vertices)
      v = CCIndexFactory.getIndex();
    for(unsigned y = 0; y < n; ++y)
      for(unsigned x = 0; x < n; ++x) {
        const unsigned a = y * side + x, b = a + 1, c = a + side, d = c + 1;
        tris.push_back({a, b, d});
        tris.push_back({a, d, c});
        faces.push_back(CCIndexFactory.getIndex());
        faces.push_back(CCIndexFactory.getIndex());
      }
    TriMeshStructure tm;
    std::string why;
    if(!tm.build(vertices, faces, tris, why))
      throw std::runtime_error(why);
    mesh->ccStructure("Surface") = CCStructure(std::move(tm));
    const CCStructure& cs = mesh->ccStructure("Surface");
    auto& index = mesh->indexAttr();
    auto& height = mesh->signalAttr<double>("Height");
    auto& parity = mesh->signalAttr<int>("Parity");
    for(unsigned short dim = 0; dim <= 2; ++dim)
      for(CCIndex c : cs.cellsOfDimension(dim)) {
        CCIndexData& r = index[c];
        r.pos = Vector<3, double>(double(c.value % side), double(c.value / side), 0.001 * double(c.value % 97));
        r.label = int(c.value % 50) + 1;
        height[c] = 0.5 + double(c.value % 1000);
        parity[c] = int(c.value % 2) + 1;
      }
    save.run(*mesh, path("mesh.vltm"), false);
    fileBytes = QFileInfo(path("mesh.vltm")).size();
  }
  QString path(const char* name) const { return folder.filePath(name); }
};

MeshData& data()
{
  static MeshData d;
  return d;
}

double copySeconds = 0.0;

// Mean seconds of the timed loop and the ratio to the plain copy; the peak memory added.
void report(benchmark::State& state, double seconds, std::int64_t peak, qint64 fileBytes)
{
  const double mean = seconds / double(state.iterations());
  if(copySeconds > 0.0)
    state.counters["x_copy"] = mean / copySeconds;
  state.counters["peak_MiB"] = double(peak) / double(1 << 20);
  state.counters["peak_x_file"] = double(peak) / double(fileBytes);
}

void BM_MeshSave(benchmark::State& state)
{
  MeshData& d = data();
  MeshSave save(d.setup);
  // Once decoded, every attribute is written from its map.
  d.mesh->indexAttr();
  d.mesh->signalAttr<double>("Height");
  d.mesh->signalAttr<int>("Parity");
  const std::int64_t start = benchmem::startPeak();
  double seconds = 0.0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if(!save.run(*d.mesh, d.path("saved.vltm"), false))
      state.SkipWithError(save.errorMessage().toStdString().c_str());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * d.fileBytes);
  state.counters["faces"] = double(d.mesh->ccStructure("Surface").cellCount(2));
  report(state, seconds, benchmem::peakSince(start), d.fileBytes);
}

// Open, then decode the three attributes (open leaves them as bytes until asked for). Each open
// replaces the mesh the one before read.
void BM_MeshOpen(benchmark::State& state)
{
  MeshData& d = data();
  MeshOpen open(d.setup);
  Mesh mesh("Bench");
  const std::int64_t start = benchmem::startPeak();
  double seconds = 0.0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if(!open.run(mesh, d.path("mesh.vltm"), false, false))
      state.SkipWithError(open.errorMessage().toStdString().c_str());
    if(state.range(0)) {
      benchmark::DoNotOptimize(mesh.indexAttr().size());
      benchmark::DoNotOptimize(mesh.signalAttr<double>("Height").size());
      benchmark::DoNotOptimize(mesh.signalAttr<int>("Parity").size());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * d.fileBytes);
  state.SetLabel(state.range(0) ? "with decoding" : "bytes left pending");
  report(state, seconds, benchmem::peakSince(start), d.fileBytes);
}

// The same bytes read and written as one block.
void BM_PlainCopy(benchmark::State& state)
{
  MeshData& d = data();
  double seconds = 0.0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    {
      QFile in(d.path("mesh.vltm"));
      in.open(QIODevice::ReadOnly);
      const QByteArray bytes = in.readAll();
      QFile out(d.path("copy.vltm"));
      out.open(QIODevice::WriteOnly);
      out.write(bytes);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  copySeconds = seconds / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * d.fileBytes);
}

}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MeshSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MeshOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
