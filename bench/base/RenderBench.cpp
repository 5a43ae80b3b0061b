// The render process on a labelled surface of about a million faces: all arrays after a label
// change (label colours of every position, the cell outlines), and a rebuild from scratch (layout,
// positions, colours). The figure is the time per face ("time_per_face", seconds). Both complex kinds are
// measured; GL uploads are left out (no context), so the times are those of the arrays alone.

#include "MeshProcessSystemRender.hpp"

#include "base/Environment.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vlt;

namespace {

// A grid of n x n squares, two triangles each: 2 n^2 faces.
const unsigned GridSide = 708;

// The window the render process is finalized with; it only has to exist.
QWidget& window()
{
  static int argc = 1;
  static char name[] = "bench_base";
  static char* argv[] = {name, nullptr};
  static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  static QWidget w;
  (void)platform;
  return w;
}

struct Surface {
  SetupProcess setup;
  Mesh* mesh = nullptr;
  std::unique_ptr<Render> render;
  std::size_t faces = 0;

  explicit Surface(bool triMesh)
  {
    vltSetOmpNumThreads(0);
    window();
    Render probe(setup);
    probe.getStack("Bench", Process::CreateStack);
    mesh = probe.getMesh("Bench", Process::CurrentStack);
    const unsigned n = GridSide, side = n + 1;
    std::vector<CCIndex> vertices(std::size_t(side) * side), faceIds;
    std::vector<std::vector<unsigned>> tris;
    for(CCIndex& v : vertices)
      v = CCIndexFactory.getIndex();
    for(unsigned y = 0; y < n; ++y)
      for(unsigned x = 0; x < n; ++x) {
        const unsigned a = y * side + x, b = a + 1, c = a + side, d = c + 1;
        tris.push_back({a, b, d});
        tris.push_back({a, d, c});
        faceIds.push_back(CCIndexFactory.getIndex());
        faceIds.push_back(CCIndexFactory.getIndex());
      }
    CCStructure& cs = mesh->ccStructure("Surface");
    cs = triMesh ? CCStructure(TriMeshStructure()) : CCStructure(2);
    if(!ccFromTriangles(cs, vertices, faceIds, tris))
      throw std::runtime_error("the surface could not be built");
    faces = faceIds.size();
    auto& index = mesh->indexAttr();
    for(std::size_t i = 0; i < vertices.size(); ++i) {
      CCIndexData& r = index[vertices[i]];
      r.pos = Vector<3, double>(double(i % side), double(i / side), 0.0);
      r.nrml = Vector<3, double>(0, 0, 1);
    }
    // Labels in patches of 16 x 16 squares.
    for(std::size_t f = 0; f < faceIds.size(); ++f) {
      CCIndexData& r = index[faceIds[f]];
      const std::size_t sq = f / 2, x = sq % n, y = sq / n;
      r.label = int((y / 16) * (n / 16 + 1) + x / 16) + 1;
      r.nrml = Vector<3, double>(0, 0, 1);
    }
    mesh->setCCName("Surface");
    mesh->setLabeling("Labels");
    render = std::make_unique<Render>(setup);
    render->setParm("CC Name", "Surface");
    mesh->drawParms("Surface").changed(CCDrawParms::ChangeTopology | CCDrawParms::ChangeDrawChoices);
    if(!render->finalize(&window()))
      throw std::runtime_error("the first render failed");
  }
};

Surface& surface(bool triMesh)
{
  static Surface tri(true);
  static Surface ccf(false);
  return triMesh ? tri : ccf;
}

void run(benchmark::State& state, std::uint32_t bits)
{
  Surface& s = surface(state.range(0) != 0);
  CCDrawParms& dp = s.mesh->drawParms("Surface");
  auto& index = s.mesh->indexAttr();
  const auto& faces = s.mesh->ccStructure("Surface").cellsOfDimension(2);
  int shift = 0;
  for(auto _ : state) {
    state.PauseTiming();
    // A relabelling of every face, so each pass has new colours to compute.
    ++shift;
    for(std::size_t f = 0; f < faces.size(); f += 7)
      index[faces[f]].label += (shift % 2) ? 1 : -1;
    dp.changed(bits);
    state.ResumeTiming();
    if(!s.render->finalize(&window()))
      state.SkipWithError("render failed");
  }
  state.counters["faces"] = double(s.faces);
  state.counters["threads"] = double(vltOmpNumThreads);
  state.counters["time_per_face"] =
    benchmark::Counter(double(s.faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(state.range(0) ? "TriMesh" : "CCF");
}

void BM_RenderLabelChange(benchmark::State& state) { run(state, CCDrawParms::ChangeLabels); }
void BM_RenderFromScratch(benchmark::State& state) { run(state, CCDrawParms::ChangeTopology); }

}

BENCHMARK(BM_RenderLabelChange)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFromScratch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
