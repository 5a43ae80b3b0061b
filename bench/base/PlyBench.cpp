// PLY import of a binary file of about a million triangles (a 708 x 708 grid of squares, two
// triangles each, with a vertex label), beside VTK's vtkPLYReader on the same file in the same
// run. Our numbers: the parse alone (PlyFile), and the whole import into a cell complex with its
// edges, flips, index records and signal. VTK's reader builds a polygon list without edges.
// "x_vtk" is our time over VTK's; "peak_x_file" the resident memory the import adds at its peak,
// in file sizes.

#include "MeshProcessSystemImport.hpp"
#include "PeakMemory.h"

#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "io/PlyFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

using namespace vlt;

namespace {

const unsigned Side = 708;

struct PlyData {
  QTemporaryDir folder;
  QString file;
  std::size_t faces = 0;
  double vtkMs = 0;
  PlyData()
  {
    vltSetOmpNumThreads(0);
    file = folder.filePath("grid.ply");
    const unsigned n = Side, side = n + 1;
    const std::size_t nv = std::size_t(side) * side;
    faces = std::size_t(n) * n * 2;
    std::string head = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(nv)
                       + "\nproperty float x\nproperty float y\nproperty float z\nproperty int label\nelement face "
                       + std::to_string(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
    QByteArray bytes = QByteArray::fromStdString(head);
    bytes.reserve(int(head.size() + nv * 16 + faces * 13));
    auto put = [&bytes](auto v) { bytes.append(reinterpret_cast<const char*>(&v), int(sizeof(v))); };
    for(unsigned y = 0; y < side; ++y)
      for(unsigned x = 0; x < side; ++x) {
        put(float(x));
        put(float(y));
        put(float(0.001 * ((x * 7 + y * 3) % 97)));
        put(std::int32_t((x / 16 + y / 16 * 64) + 1));
      }
    for(unsigned y = 0; y < n; ++y)
      for(unsigned x = 0; x < n; ++x) {
        const std::int32_t a = std::int32_t(y * side + x), b = a + 1, c = a + std::int32_t(side), d = c + 1;
        put(std::uint8_t(3));
        put(a);
        put(b);
        put(d);
        put(std::uint8_t(3));
        put(a);
        put(d);
        put(c);
      }
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
};

PlyData& data()
{
  static PlyData d;
  return d;
}

void BM_PlyParse(benchmark::State& state)
{
  PlyData& d = data();
  double total = 0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    PlyFile ply;
    if(!ply.parseHeader(d.file) || !ply.parseContent())
      state.SkipWithError(ply.errorString().toStdString().c_str());
    benchmark::DoNotOptimize(ply.element("face")->property("vertex_indices")->entryCount());
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["faces"] = double(d.faces);
  if(d.vtkMs > 0)
    state.counters["x_vtk"] = total / double(state.iterations()) / d.vtkMs;
}

void BM_PlyImport(benchmark::State& state)
{
  PlyData& d = data();
  SetupProcess setup;
  MeshImport imp(setup);
  double total = 0;
  std::int64_t peak = 0;
  for(auto _ : state) {
    // The mesh is made and freed outside the timed part.
    Mesh mesh("Bench");
    const std::int64_t start = benchmem::startPeak();
    const auto t0 = std::chrono::steady_clock::now();
    try {
      imp.run(mesh, "Imported", d.file, false, false, false);
    } catch(const QString& e) {
      state.SkipWithError(e.toStdString().c_str());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    total += ms;
    peak = std::max(peak, benchmem::peakSince(start));
    benchmark::DoNotOptimize(mesh.ccStructure("Imported").cellCount(1));
  }
  state.counters["faces"] = double(d.faces);
  if(d.vtkMs > 0)
    state.counters["x_vtk"] = total / double(state.iterations()) / d.vtkMs;
  state.counters["peak_MiB"] = double(peak) / double(1 << 20);
  state.counters["peak_x_file"] = double(peak) / double(QFileInfo(d.file).size());
}

// VTK's reader in a python process; the time is the reader's own (Update), not the start-up.
void BM_VtkPlyReader(benchmark::State& state)
{
  PlyData& d = data();
  for(auto _ : state) {
    QProcess py;
    py.start("/usr/bin/python3", {VLT_SOURCE_DIR "/bench/base/vtk_ply_read.py", d.file, "5"});
    py.waitForFinished(600000);
    const QString out = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    if(!out.startsWith("vtk_ply_ms")) {
      state.SkipWithError(("no VTK: " + out.toStdString()).c_str());
      break;
    }
    d.vtkMs = out.section(' ', 1, 1).toDouble();
    state.SetIterationTime(d.vtkMs / 1000.0);
    state.SetLabel(out.toStdString());
  }
}

} // namespace

BENCHMARK(BM_VtkPlyReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PlyParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PlyImport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
