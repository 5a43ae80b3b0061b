// The vertex watershed on a grid mesh of 1000 x 1000 vertices from 20 x 20 seeds, beside
// skimage.segmentation.watershed on the 1000 x 1000 image of the same signal with the same
// markers.

#include "Digest.h"
#include "MeshProcessSegmentationWatershed.hpp"
#include "PeakMemory.h"
#include "PeerTime.h"
#include "StackBenchData.h"

#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

using namespace vlt;

namespace {

// Sets up one grid mesh with a matching pair of raw images, then times the watershed on the mesh
// and a Python script on the images. Both benchmarks reach this fixture through data(), so the
// first one to run builds it, outside its timed loop or reported seconds. Vertex k and pixel k
// share the row-major index y * N + x, which keeps the two inputs equal. The mesh outlives each
// iteration, so labels are set again before every timed step.
constexpr unsigned N = 1000;

struct Data : bench::StackBenchData {
  Mesh* mesh = nullptr;
  std::vector<CCIndex> vertices, faces, seedFaces;
  std::vector<int> seedLabels;

  Data()
  {
    setup.getStack("Bench", Process::CreateStack);
    mesh = setup.getMesh("Bench", Process::CurrentStack);
    std::vector<std::vector<unsigned>> triangles;
    for(unsigned j = 0; j + 1 < N; ++j)
      for(unsigned i = 0; i + 1 < N; ++i) {
        const unsigned a = j * N + i;
        triangles.push_back({a, a + 1, a + N + 1});
        triangles.push_back({a, a + N + 1, a + N});
      }
    for(unsigned k = 0; k < N * N; ++k)
      vertices.push_back(CCIndexFactory.getIndex());
    // One face per triangle in the same order, which the seed lookup below relies on.
    for(std::size_t k = 0; k < triangles.size(); ++k)
      faces.push_back(CCIndexFactory.getIndex());
    CCStructure& cs = mesh->ccStructure("grid");
    ccFromTriangles(cs, vertices, faces, triangles);
    mesh->setCCName("grid");

    // Cell-like walls on a noisy floor, as an image and as the vertex signal; a marker in each
    // 50 x 50 block, the face after its vertex seeding the mesh.
    HostVector<ushort> image(std::size_t(N) * N), markers(std::size_t(N) * N, 0);
    // The fixed seed gives the same noise on every run.
    std::mt19937 gen(5);
    AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("S");
    for(unsigned y = 0; y < N; ++y)
      for(unsigned x = 0; x < N; ++x) {
        // Close to 1 at block centres and near 0 about every 50 pixels, since 0.0628 is roughly pi
        // / 50.
        const double wall = std::abs(std::sin(x * 0.0628) * std::sin(y * 0.0628));
        const std::size_t k = std::size_t(y) * N + x;
        // The signal is low at the centres and high along the borders; its maximum of 43999 fits
        // in a ushort.
        image[k] = ushort(40000 * (1 - wall) + gen() % 4000);
        mesh->indexAttr()[vertices[k]].pos = Vector<3, double>(x, y, 0);
        signal[vertices[k]] = image[k];
      }
    ushort label = 1;
    for(unsigned j = 0; j < 20; ++j)
      for(unsigned i = 0; i < 20; ++i) {
        const unsigned x = 25 + 50 * i, y = 25 + 50 * j;
        markers[std::size_t(y) * N + x] = label;
        // Each row has N - 1 squares of two triangles. For x = y = 25 the index is 2 * (25 * 999 +
        // 25) = 50000, the triangle 25025, 25026, 26026.
        seedFaces.push_back(faces[2 * (std::size_t(y) * (N - 1) + x)]);
        seedLabels.push_back(label++);
      }
    write("signal.raw", image);
    write("markers.raw", markers);
  }
};

Data& data()
{
  static Data d;
  return d;
}

void BM_MeshVertexWatershed(benchmark::State& state)
{
  Data& d = data();
  CCStructure& cs = d.mesh->ccStructure("grid");
  AttrMap<CCIndex, CCIndexData>& ia = d.mesh->indexAttr();
  const AttrMap<CCIndex, double>& signal = d.mesh->signalAttr<double>("S");
  for(auto _ : state) {
    state.PauseTiming();
    // Clearing must come before seeding, because the seeds are among these faces.
    for(CCIndex f : d.faces)
      ia[f].label = 0;
    for(std::size_t k = 0; k < d.seedFaces.size(); ++k)
      ia[d.seedFaces[k]].label = d.seedLabels[k];
    SegmentMesh watershed(d.setup);
    watershed.setParm("Fill Corners", "No");
    const std::int64_t start = benchmem::startPeak();
    state.ResumeTiming();
    watershed.step(cs, ia, signal, 0);
    state.PauseTiming();
    // Read before the digest is computed; the last iteration's value is the one reported.
    state.counters["peak_MB"] = double(benchmem::peakSince(start)) / 1e6;
    bench::Digest digest;
    for(CCIndex v : d.vertices)
      digest.add(ia[v].label);
    for(CCIndex f : d.faces)
      digest.add(ia[f].label);
    digest.report(state);
    // The next pass begins with PauseTiming, which needs a running timer.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MeshVertexWatershed)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MeshVertexWatershed_skimage(benchmark::State& state)
{
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/skimage_watershed_2d.py '" + data().path("signal.raw") +
                    "' '" + data().path("markers.raw") + "' 1000 3",
                  "python3 with numpy and scikit-image is not available");
}
BENCHMARK(BM_MeshVertexWatershed_skimage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
