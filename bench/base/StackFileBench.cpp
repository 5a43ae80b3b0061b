// Stack files: reading a 512 x 512 x 256 16-bit TIFF beside tifffile reading the same file, and
// the own format's save and open beside a plain write and read of the same bytes. The references
// run first; "x_tifffile" and "x_plain" are our mean time over theirs, same run. Opening a TIFF of
// float32 noise (nearly every voxel its own value, mapped onto 16 bits) beside one of whole numbers
// of the same size (kept as they are): "x_whole" and "peak_x_whole" are the noise file's mean time
// and peak memory over the whole-number file's. Beside the open of a 16-bit TIFF of 256^3 voxels,
// "x_uint16" is each 256^3 float file's mean time over it ("cpu_x_uint16" the same of the
// processor time of all threads, "cpu_ms"); the counts file (whole numbers up to
// 10^7 of 30001 values in random order, which take a level each) among them. The ranked opens of
// such counts as float32 and as int32 samples are timed beside the 16-bit open of the same layout,
// one strip per page and strips of 8 KB: "x_uint16" again.

#include "PeakMemory.h"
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
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// The voxels of a float TIFF: noise of 24 bits in 0..1, whole numbers 0..65535, labels (a
// background of 0 and 1000 labels from 200001 in runs of 16 voxels, which the linear map would
// put three to a level, so that they take a level each), or counts: 30001 whole numbers from 0 to
// 10^7, close below and far apart above, in random order, a level each.
enum class FloatKind { Noise, Whole, Labels, Counts };

// The k-th of the counts: k + k^2 (10^7 - 30000) / 30000^2, rounded.
float countValue(unsigned k)
{
  return float(k + std::round(double(k) * k * (1e7 - 30000) / (30000.0 * 30000.0)));
}

// A float32 TIFF of w x h x d voxels of that kind, one strip per page.
QString floatTiff(unsigned w, unsigned h, unsigned d, FloatKind kind)
{
  const char* names[] = {"noise", "whole", "labels", "counts"};
  const QString file =
    data().folder.filePath(QString("float-%1x%2x%3-%4.tif").arg(w).arg(h).arg(d).arg(names[int(kind)]));
  const std::unique_ptr<TIFF, void (*)(TIFF*)> owner(TIFFOpen(QFile::encodeName(file).constData(), "w"), TIFFClose);
  TIFF* const t = owner.get();
  if(!t)
    return QString();
  std::vector<float> page(size_t(w) * h);
  unsigned noise = 2463534242u;
  for(unsigned z = 0; z < d; ++z) {
    for(std::size_t i = 0; i < page.size(); ++i) {
      if(kind != FloatKind::Labels || i % 16 == 0)
        noise = noise * 1664525u + 1013904223u;
      const unsigned label = (noise >> 16) % 1001;
      page[i] = kind == FloatKind::Whole    ? float(noise >> 16)
                : kind == FloatKind::Noise  ? float(noise >> 8) / float(1 << 24)
                : kind == FloatKind::Counts ? countValue((noise >> 8) % 30001)
                : label == 0                ? 0.0f
                                            : float(200000 + label);
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(32));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_IEEEFP));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    const tmsize_t bytes = tmsize_t(page.size() * sizeof(float));
    if(TIFFWriteEncodedStrip(t, 0, page.data(), bytes) != bytes || !TIFFWriteDirectory(t))
      return QString();
  }
  return file;
}

// The layouts of a page's samples: one strip, or strips of 8 KB as libtiff makes by default.
enum class Layout { OneStrip, SmallStrips };

// A TIFF of w x h x d samples of T (in the TIFF sample format) from value(i) of the i-th sample.
template <typename T, typename Value>
QString sampleTiff(const QString& file, unsigned w, unsigned h, unsigned d, uint16_t format, Layout layout,
                   const Value& value)
{
  const std::unique_ptr<TIFF, void (*)(TIFF*)> owner(TIFFOpen(QFile::encodeName(file).constData(), "w"), TIFFClose);
  TIFF* const t = owner.get();
  if(!t)
    return QString();
  const uint32_t rows = layout == Layout::OneStrip ? h : std::max<uint32_t>(1, 8192 / (w * sizeof(T)));
  std::vector<T> page(size_t(w) * h);
  for(unsigned z = 0; z < d; ++z) {
    for(std::size_t i = 0; i < page.size(); ++i)
      page[i] = value(z * page.size() + i);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8 * sizeof(T)));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
    for(uint32_t row = 0, s = 0; row < h; row += rows, ++s) {
      const tmsize_t bytes = tmsize_t(std::min(rows, h - row)) * w * sizeof(T);
      if(TIFFWriteEncodedStrip(t, s, page.data() + size_t(row) * w, bytes) != bytes)
        return QString();
    }
    if(!TIFFWriteDirectory(t))
      return QString();
  }
  return file;
}

// The whole-number file's mean seconds and peak bytes per size (width).
std::map<int64_t, std::pair<double, double>> wholeOpen;

double uint16Seconds = 0.0;     // the mean open of the 16-bit TIFF of 256^3 voxels
double uint16CpuSeconds = 0.0;  // and the processor time of all its threads

// The processor time of all the process's threads, which on a busy machine tells more than the
// time on the clock.
double processSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// One open of the file into a new stack, its wall and processor seconds added up.
void timedOpen(benchmark::State& state, StackOpen& open, const QString& file, double& seconds, double& cpu)
{
  Stack into("Into");
  const double c0 = processSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  if(!open.run(into, *into.getStore("Main"), file))
    state.SkipWithError("open failed");
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  cpu += processSeconds() - c0;
}

// A 16-bit TIFF of 256^3 voxels: the first ones of the confocal-like stack.
void BM_Uint16TiffOpen(benchmark::State& state)
{
  const Vector<3, unsigned> size(256u, 256u, 256u);
  HostVector<ushort> voxels(std::size_t(size[0]) * size[1] * size[2]);
  const HostVector<ushort>& source = data().store().data();
  for(std::size_t i = 0; i < voxels.size(); ++i)
    voxels[i] = source[i];
  const QString file = data().path("uint16-256.tif");
  Image3D image(voxels, size, Vector<3, float>(1.0f, 1.0f, 1.0f), false);
  if(!saveTIFFImage(file, image)) {
    state.SkipWithError("cannot write the 16-bit TIFF");
    return;
  }
  StackOpen open(data().setup);
  double seconds = 0.0, cpu = 0.0;
  for(auto _ : state)
    timedOpen(state, open, file, seconds, cpu);
  QFile::remove(file);
  uint16Seconds = seconds / double(state.iterations());
  uint16CpuSeconds = cpu / double(state.iterations());
  state.counters["cpu_ms"] = uint16CpuSeconds * 1e3;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(voxels.size()) * 2);
}
BENCHMARK(BM_Uint16TiffOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each open reads into a new stack, so the peak is that of one open and of the store it leaves.
// Arguments: width and height, whole numbers (1), noise (0), labels (2) or counts (3); 256 pages.
void BM_FloatTiffOpen(benchmark::State& state)
{
  const unsigned side = unsigned(state.range(0)), depth = 256;
  const FloatKind kinds[] = {FloatKind::Noise, FloatKind::Whole, FloatKind::Labels, FloatKind::Counts};
  const FloatKind kind = kinds[state.range(1)];
  const bool whole = kind == FloatKind::Whole;
  const QString file = floatTiff(side, side, depth, kind);
  if(file.isEmpty()) {
    state.SkipWithError("cannot write the float TIFF");
    return;
  }
  StackOpen open(data().setup);
  double seconds = 0.0, cpu = 0.0;
  std::int64_t peak = 0;
  for(auto _ : state) {
    const std::int64_t start = benchmem::startPeak();
    timedOpen(state, open, file, seconds, cpu);
    peak = std::max(peak, benchmem::peakSince(start));
  }
  QFile::remove(file);
  const double mean = seconds / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(side) * side * depth * 4);
  const char* labels[] = {"noise", "whole numbers", "labels", "counts"};
  state.SetLabel(labels[state.range(1)]);
  state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1e3;
  if(side == 256 && uint16Seconds > 0) {
    state.counters["x_uint16"] = mean / uint16Seconds;
    state.counters["cpu_x_uint16"] = cpu / double(state.iterations()) / uint16CpuSeconds;
  }
  state.counters["peak_MB"] = double(peak) / 1e6;
  if(whole)
    wholeOpen[state.range(0)] = {mean, double(peak)};
  else if(wholeOpen.count(state.range(0))) {
    const auto& [wholeSeconds, wholePeak] = wholeOpen[state.range(0)];
    state.counters["x_whole"] = mean / wholeSeconds;
    state.counters["peak_x_whole"] = double(peak) / wholePeak;
  }
}
double layoutSeconds[2] = {0.0, 0.0};  // the mean open of the 16-bit TIFF of 256^3 voxels per layout

const char* layoutName(Layout layout) { return layout == Layout::OneStrip ? "one strip per page" : "8 KB strips"; }

// The mean seconds of the opens of the file (0 when it was not written), which is removed after
// them; the label and the processor time go to the state.
double meanOpen(benchmark::State& state, const QString& file, const std::string& label)
{
  if(file.isEmpty()) {
    state.SkipWithError("cannot write the TIFF");
    return 0.0;
  }
  StackOpen open(data().setup);
  double seconds = 0.0, cpu = 0.0;
  for(auto _ : state)
    timedOpen(state, open, file, seconds, cpu);
  QFile::remove(file);
  state.SetLabel(label);
  state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1e3;
  return seconds / double(state.iterations());
}

// The 16-bit TIFF of 256^3 voxels of the confocal-like stack in either layout.
void BM_Uint16LayoutOpen(benchmark::State& state)
{
  const Layout layout = Layout(state.range(0));
  const HostVector<ushort>& source = data().store().data();
  const QString file = sampleTiff<ushort>(data().path("uint16-layout.tif"), 256, 256, 256, SAMPLEFORMAT_UINT, layout,
                                          [&](std::size_t i) { return source[i]; });
  layoutSeconds[state.range(0)] = meanOpen(state, file, layoutName(layout));
}
BENCHMARK(BM_Uint16LayoutOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ranked opens of 256^3 counts (as the counts file: 30001 whole numbers to 10^7, a level each),
// as float32 (0) or int32 (1) samples, in either layout; "x_uint16" is the mean open over that of
// the 16-bit file of the same layout.
void BM_RankedLayoutOpen(benchmark::State& state)
{
  const bool integers = state.range(0) == 1;
  const Layout layout = Layout(state.range(1));
  unsigned noise = 2463534242u;
  const auto next = [&noise](std::size_t) {
    noise = noise * 1664525u + 1013904223u;
    return countValue((noise >> 8) % 30001);
  };
  const QString name = data().path("ranked-layout.tif");
  const QString file =
    integers ? sampleTiff<int32_t>(name, 256, 256, 256, SAMPLEFORMAT_INT, layout, [&](std::size_t i) { return int32_t(next(i)); })
             : sampleTiff<float>(name, 256, 256, 256, SAMPLEFORMAT_IEEEFP, layout, next);
  const double seconds = meanOpen(state, file, std::string(integers ? "int32, " : "float32, ") + layoutName(layout));
  if(seconds > 0 && layoutSeconds[state.range(1)] > 0)
    state.counters["x_uint16"] = seconds / layoutSeconds[state.range(1)];
}
BENCHMARK(BM_RankedLayoutOpen)
  ->Args({0, 0})
  ->Args({1, 0})
  ->Args({0, 1})
  ->Args({1, 1})
  ->Unit(benchmark::kMillisecond)
  ->Iterations(5);

BENCHMARK(BM_FloatTiffOpen)
  ->Args({256, 1})
  ->Args({256, 0})
  ->Args({256, 3})
  ->Args({512, 1})
  ->Args({512, 0})
  ->Args({512, 2})
  ->Unit(benchmark::kMillisecond)
  ->Iterations(5);

}
