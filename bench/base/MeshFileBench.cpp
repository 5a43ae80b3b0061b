// Mesh files: save and open of a triangle mesh of about a million faces with three attributes
// (the index records, a double and an int signal), beside a plain copy of the same file's bytes.
// Rates are of the file's bytes.

#include "MeshProcessSystem.hpp"

#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

void BM_MeshSave(benchmark::State& state)
{
  MeshData& d = data();
  MeshSave save(d.setup);
  // Once decoded, every attribute is written from its map.
  d.mesh->indexAttr();
  d.mesh->signalAttr<double>("Height");
  d.mesh->signalAttr<int>("Parity");
  for(auto _ : state)
    if(!save.run(*d.mesh, d.path("saved.vltm"), false))
      state.SkipWithError(save.errorMessage().toStdString().c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * d.fileBytes);
  state.counters["faces"] = double(d.mesh->ccStructure("Surface").cellCount(2));
}

// Open, then decode the three attributes (open leaves them as bytes until asked for).
void BM_MeshOpen(benchmark::State& state)
{
  MeshData& d = data();
  MeshOpen open(d.setup);
  Mesh mesh("Bench");
  for(auto _ : state) {
    if(!open.run(mesh, d.path("mesh.vltm"), false, false))
      state.SkipWithError(open.errorMessage().toStdString().c_str());
    if(state.range(0)) {
      benchmark::DoNotOptimize(mesh.indexAttr().size());
      benchmark::DoNotOptimize(mesh.signalAttr<double>("Height").size());
      benchmark::DoNotOptimize(mesh.signalAttr<int>("Parity").size());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * d.fileBytes);
  state.SetLabel(state.range(0) ? "with decoding" : "bytes left pending");
}

// The same bytes read and written as one block.
void BM_PlainCopy(benchmark::State& state)
{
  MeshData& d = data();
  for(auto _ : state) {
    QFile in(d.path("mesh.vltm"));
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    QFile out(d.path("copy.vltm"));
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * d.fileBytes);
}

}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
