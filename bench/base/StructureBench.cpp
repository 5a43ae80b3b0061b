// Subdivide Triangles on about a million triangles (a 708 x 708 grid of squares, two triangles
// each) beside VTK's vtkLinearSubdivisionFilter (one level) on the same grid in the same run. Ours
// runs the layer's subdivision with the mesh's hook (labels, selection and a signal follow each
// split) on a flip-table complex that is rebuilt outside the timing; VTK's filter makes a new
// polygon list without edges or per-cell data.

#include "Digest.h"
#include "PeakMemory.h"
#include "PeerTime.h"

#include "VLTSubdivide.hpp"

#include "algo/StructureEdits.h"
#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace vlt;

namespace {

// VLT_STRUCTURE_SIDE gives another side for a quick look.
const unsigned Side = qEnvironmentVariableIsSet("VLT_STRUCTURE_SIDE") ? qEnvironmentVariableIntValue("VLT_STRUCTURE_SIDE") : 708;

// The grid as a fresh complex "Grid" of the mesh, with a signal on its vertices.
void buildGrid(Mesh& mesh)
{
  const unsigned side = Side + 1;
  std::vector<CCIndex> vertices(std::size_t(side) * side), faces(std::size_t(Side) * Side * 2);
  for(CCIndex& v : vertices)
    v = CCIndexFactory.getIndex();
  for(CCIndex& f : faces)
    f = CCIndexFactory.getIndex();
  std::vector<std::vector<unsigned>> corners;
  corners.reserve(faces.size());
  for(unsigned y = 0; y < Side; ++y)
    for(unsigned x = 0; x < Side; ++x) {
      const unsigned a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      corners.push_back({a, b, d});
      corners.push_back({a, d, c});
    }
  mesh.indexAttr().clear();
  CCStructure& cs = mesh.ccStructure("Grid");
  cs = CCStructure(2);
  ccFromFaces(cs, vertices, faces, corners);
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>("Signal");
  signal.clear();
  for(unsigned y = 0; y < side; ++y)
    for(unsigned x = 0; x < side; ++x) {
      const CCIndex v = vertices[y * side + x];
      mesh.indexAttr()[v].pos = Vector<3, double>(x, y, 0.001 * ((x * 7 + y * 3) % 97));
      signal[v] = x;
    }
  updateFaceGeometry(cs, mesh.indexAttr());
  mesh.setCCName("Grid");
}

void BM_SubdivideTriangles(benchmark::State& state)
{
  vltSetOmpNumThreads(0);
  SetupProcess setup;
  setup.getStack("Stack1", Process::CreateStack);
  Mesh& mesh = *setup.getMesh("Stack1", Process::CurrentStack);
  for(auto _ : state) {
    state.PauseTiming();
    buildGrid(mesh);
    CCStructure& cs = mesh.ccStructure("Grid");
    const std::vector<CCIndex> faces = cs.cellsOfDimension(2);
    VLTSubdivide hook(mesh);
    const std::int64_t start = benchmem::startPeak();
    state.ResumeTiming();
    if(!subdivideTriangles(cs, mesh.indexAttr(), faces, &hook))
      state.SkipWithError("nothing subdivided");
    state.PauseTiming();
    state.counters["peak_MB"] = double(benchmem::peakSince(start)) / 1e6;
    if(cs.cellCount(2) != 4 * faces.size())
      state.SkipWithError("not every triangle was cut into four");
    // The cells, their geometry, labels and signal.
    bench::Digest digest;
    const CCIndexDataAttr& ia = mesh.indexAttr();
    const AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>("Signal");
    for(CCIndex v : cs.cellsOfDimension(0)) {
      digest.add(v.value);
      digest.add(ia[v].pos);
      digest.add(signal[v]);
    }
    for(CCIndex e : cs.cellsOfDimension(1)) {
      digest.add(e.value);
      digest.add(cs.edgeBounds(e));
    }
    for(CCIndex f : cs.cellsOfDimension(2)) {
      digest.add(f.value);
      for(CCIndex v : cs.faceVertices(f))
        digest.add(v.value);
      digest.add(ia[f].pos);
      digest.add(ia[f].nrml);
      digest.add(ia[f].measure);
      digest.add(ia[f].label);
      digest.add(signal[f]);
    }
    digest.report(state);
    state.ResumeTiming();
  }
  state.counters["triangles"] = double(std::size_t(Side) * Side * 2);
}
BENCHMARK(BM_SubdivideTriangles)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SubdivideTriangles_vtk(benchmark::State& state)
{
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/vtk_linear_subdivision.py " + std::to_string(Side),
                  "python3-vtk9 missing");
}
BENCHMARK(BM_SubdivideTriangles_vtk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}
