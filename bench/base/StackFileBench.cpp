// Stack files: reading a 512 x 512 x 256 16-bit TIFF beside tifffile reading the same file, and
// the own format's save and open beside a plain write and read of the same bytes. The references
// run first; "x_tifffile" and "x_plain" are our mean time over theirs, same run.

#include "PeerTime.h"
#include "StackProcessSystem.hpp"

#include "base/Environment.h"
#include "core/SetupProcess.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "io/Image3D.h"
#include "io/TiffFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

using namespace vlt;

namespace {

const Vector<3, unsigned> Size(512u, 512u, 256u);

// A stack like a confocal one: bright smooth cells over a dim background, with noise.
struct Data {
  QTemporaryDir folder;
  SetupProcess setup;
  Stack stack{"Bench"};
  Data()
  {
    vltSetOmpNumThreads(0);
    stack.setSize(Size);
    stack.setStep(Vector<3, double>(0.2, 0.2, 0.5));
    HostVector<ushort>& v = stack.getStore("Main")->data();
    unsigned noise = 12345;
    for(unsigned z = 0; z < Size[2]; ++z)
      for(unsigned y = 0; y < Size[1]; ++y)
        for(unsigned x = 0; x < Size[0]; ++x) {
          noise = noise * 1664525u + 1013904223u;
          const double s = std::sin(x * 0.05) * std::sin(y * 0.05) * std::sin(z * 0.08);
          v[x + Size[0] * (y + Size[1] * size_t(z))] = ushort(2000 + 20000 * s * s + (noise >> 24));
        }
  }
  QString path(const char* name) const { return folder.filePath(name); }
  Store& store() { return *stack.getStore("Main"); }
  size_t bytes() const { return stack.storeSize() * 2; }
};

Data& data()
{
  static Data d;
  return d;
}

const QString& tiffFile()
{
  static const QString file = [] {
    Image3D image(data().store().data(), Size, Vector<3, float>(0.2f, 0.2f, 0.5f), false);
    saveTIFFImage(data().path("bench.tif"), image);
    return data().path("bench.tif");
  }();
  return file;
}

double tifffileSeconds = 0.0;  // tifffile's read in its last run (its best of three)

// tifffile (Debian's python3-tifffile) reading the same file; the time is its own best of three
// reads, measured inside python so that the interpreter's start is not counted.
void BM_TiffRead_tifffile(benchmark::State& state)
{
  const QString file = tiffFile();
  tifffileSeconds = bench::peerTime(state,
                                    "/usr/bin/python3 " VLT_SOURCE_DIR "/tests/base/stacks/stack_oracle.py tiff-time '"
                                      + file.toStdString() + "' 3",
                                    "python3 with tifffile is not available");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data().bytes()));
}
BENCHMARK(BM_TiffRead_tifffile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_TiffRead(benchmark::State& state)
{
  const QString file = tiffFile();
  double seconds = 0.0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    HostVector<ushort> buffer;
    Image3D image(buffer, Vector<3, unsigned>(), Vector<3, float>(), false);
    if(!loadTIFFImage(file, image, true))
      state.SkipWithError("TIFF read failed");
    benchmark::DoNotOptimize(buffer.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data().bytes()));
  if(tifffileSeconds > 0)
    state.counters["x_tifffile"] = seconds / double(state.iterations()) / tifffileSeconds;
}
BENCHMARK(BM_TiffRead)->Unit(benchmark::kMillisecond)->Iterations(10);

double plainWriteSeconds = 0.0, plainReadSeconds = 0.0;

// The same voxel bytes written to a replaced file and read back, with nothing else done.
void BM_PlainWrite(benchmark::State& state)
{
  const HostVector<ushort>& v = data().store().data();
  const QString file = data().path("plain.raw");
  double seconds = 0.0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    QSaveFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(v.data()), qint64(data().bytes()));
    if(!out.commit())
      state.SkipWithError("write failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  plainWriteSeconds = seconds / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data().bytes()));
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainRead(benchmark::State& state)
{
  const QString file = data().path("plain.raw");
  {
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(data().store().data().data()), qint64(data().bytes()));
  }
  double seconds = 0.0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    HostVector<ushort> buffer(data().stack.storeSize());
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    if(in.read(reinterpret_cast<char*>(buffer.data()), qint64(data().bytes())) != qint64(data().bytes()))
      state.SkipWithError("read failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  plainReadSeconds = seconds / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data().bytes()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VltsSave(benchmark::State& state)
{
  const int level = int(state.range(0));
  StackSave save(data().setup);
  const QString file = data().path("save.vlts");
  double seconds = 0.0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if(!save.run(data().stack, data().store(), file, level))
      state.SkipWithError("save failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data().bytes()));
  if(plainWriteSeconds > 0)
    state.counters["x_plain"] = seconds / double(state.iterations()) / plainWriteSeconds;
  state.counters["file MiB"] = double(QFile(file).size()) / (1 << 20);
}
BENCHMARK(BM_VltsSave)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VltsOpen(benchmark::State& state)
{
  const int level = int(state.range(0));
  StackSave save(data().setup);
  const QString file = data().path("open.vlts");
  save.run(data().stack, data().store(), file, level);
  StackOpen open(data().setup);
  Stack into("Into");
  double seconds = 0.0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if(!open.run(into, *into.getStore("Main"), file))
      state.SkipWithError("open failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data().bytes()));
  if(plainReadSeconds > 0)
    state.counters["x_plain"] = seconds / double(state.iterations()) / plainReadSeconds;
}
BENCHMARK(BM_VltsOpen)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

}
