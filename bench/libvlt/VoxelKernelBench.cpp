// Voxel kernels on a 256^3 volume beside scipy.ndimage on the same voxels, in the same run: a
// Gaussian blur of sigma 2 voxels (cut at 3 sigma), a median of radius 1 and a box dilation of
// radius 3, all with the border voxels replicated. Ours run on 1 thread and on all threads
// (argument 1 and 0); scipy runs on one.

#include "PeerTime.h"

#include "algo/VoxelKernels.h"
#include "base/Environment.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace vlt;

namespace {

// Runs three voxel kernels on one synthetic volume and hands the same voxels, as a raw file, to a
// python script that times scipy. The volume is made on first use and shared by the benchmarks,
// which only read it. Each kernel goes through one helper that sets the thread count, repeats the
// call and reports the count used.
constexpr int N = 256;

// The voxels in memory and their copy on disk; the file lasts as long as the temporary folder, so
// the object is kept in a static.
struct Volume {
  QTemporaryDir folder;
  HostVector<ushort> voxels;

  Volume() : voxels(size_t(N) * N * N)
  {
    // Smooth structure under noise, as in a microscope stack.
    unsigned noise = 12345;
    for(size_t i = 0; i < voxels.size(); ++i) {
      // x runs fastest, then y, then z: index 65793 = 65536 + 256 + 1 is voxel (1, 1, 1).
      const size_t x = i % N, y = (i / N) % N, z = i / (size_t(N) * N);
      // The shift keeps the top 12 bits of the noise, and the remainder bounds it to 0..3999. With
      // the waves at 20000 plus or minus 10000, values stay within 10000..33999 and fit a ushort.
      noise = noise * 1664525u + 1013904223u;
      voxels[i] = ushort(20000 + 10000 * std::sin(x * 0.05) * std::sin(y * 0.07) * std::sin(z * 0.03) +
                         (noise >> 20) % 4000);
    }
    QFile out(path());
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(voxels.data()), qint64(voxels.size() * 2));
  }
  QString path() const { return folder.filePath("volume.raw"); }
};

Volume& volume()
{
  static Volume v;
  return v;
}

template <typename Kernel> void ours(benchmark::State& state, Kernel kernel)
{
  const HostVector<ushort>& in = volume().voxels;
  // Allocated once outside the timed loop, so the passes reuse the same output buffer.
  HostVector<ushort> out(in.size());
  vltSetOmpNumThreads(int(state.range(0)));
  for(auto _ : state)
    if(kernel(in, out) != 0)
      state.SkipWithError("kernel refused its arguments");
  // Read back after the setting, so that argument 0 is reported as the number of threads it stands
  // for.
  state.counters["threads"] = vltOmpNumThreads;
  vltSetOmpNumThreads(0);
}

void scipy(benchmark::State& state, const std::string& args)
{
  // The first word of args is the script's operation; the rest, with its leading space, follows
  // the path and the side length. "time-gaussian 2 3" becomes "time-gaussian '<path>' 256 2 3".
  // args must contain a space, as substr throws without one, and the literal 256 has to follow N.
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/tests/libvlt/stack/kernel_oracle.py " + args.substr(0, args.find(' ')) +
                    " '" + volume().path().toStdString() + "' 256" + args.substr(args.find(' ')),
                  "python3 with numpy and scipy is not available");
}

// Being at namespace scope, it can be used by the lambdas below without a capture, which leaves
// them with just the two buffers as parameters.
const Vector<3, int> size(N, N, N);

void BM_GaussianSigma2(benchmark::State& state)
{
  ours(state, [](const HostVector<ushort>& in, HostVector<ushort>& out) {
    return gaussianBlurGPU(size, Vector<3, float>(1, 1, 1), Vector<3, float>(2, 2, 2), in, out);
  });
}
BENCHMARK(BM_GaussianSigma2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GaussianSigma2_scipy(benchmark::State& state) { scipy(state, "time-gaussian 2 3"); }
BENCHMARK(BM_GaussianSigma2_scipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_MedianRadius1(benchmark::State& state)
{
  ours(state, [](const HostVector<ushort>& in, HostVector<ushort>& out) {
    return medianGPU(size, Vector<3, int>(1, 1, 1), in, out);
  });
}
BENCHMARK(BM_MedianRadius1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MedianRadius1_scipy(benchmark::State& state) { scipy(state, "time-median 1 2"); }
BENCHMARK(BM_MedianRadius1_scipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_DilateRadius3(benchmark::State& state)
{
  ours(state, [](const HostVector<ushort>& in, HostVector<ushort>& out) {
    return dilateGPU(size, Vector<3, int>(3, 3, 3), false, in, out);
  });
}
BENCHMARK(BM_DilateRadius3)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DilateRadius3_scipy(benchmark::State& state) { scipy(state, "time-dilate 3 3"); }
BENCHMARK(BM_DilateRadius3_scipy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
