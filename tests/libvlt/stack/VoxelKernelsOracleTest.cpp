// The voxel kernels on random volumes against scipy.ndimage and scikit-image (kernel_oracle.py),
// and the same results on one thread, on all threads and in place.

#include "StackTestUtil.h"

#include "algo/VoxelKernels.h"
#include "base/Environment.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace vlt;
using namespace vlt::test;

namespace {

using Kernel = std::function<int(const HostVector<ushort>&, HostVector<ushort>&)>;

QJsonArray json(const Vector<3, int>& v) { return QJsonArray{v[0], v[1], v[2]}; }
// JSON numbers are doubles, and a float widens to one exactly, so the oracle works with the very
// values the kernels get.
QJsonArray json(const Vector<3, float>& v) { return QJsonArray{double(v[0]), double(v[1]), double(v[2])}; }
QJsonArray json(const HostVector<float>& k)
{
  QJsonArray a;
  for(float w : k)
    a.append(double(w));
  return a;
}

// Expects raw 32-bit floats in the machine's byte order; up to three odd bytes at the end are
// dropped.
std::vector<float> readFloats(const QString& path)
{
  const QByteArray bytes = fileBytes(path);
  std::vector<float> v(size_t(bytes.size()) / 4);
  // Copied rather than cast, since a byte array need not be aligned for floats.
  std::memcpy(v.data(), bytes.constData(), v.size() * 4);
  return v;
}

// Collects all jobs first, so that Python starts once per test. `job` runs a kernel at once, keeps
// its result and describes the same work for the oracle; `runJobs` hands over the whole list;
// `compare` then sets one result against the oracle's file. A job's number is its index in `ours`,
// `names` and `jobs` and is part of its output file's name, so the three lists must grow together.
class KernelsAgainstScipy : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(folder.isValid());
    // Widened before multiplying, so the product is not formed in int.
    volume.resize(size_t(N) * N * N);
    fillRandom(volume, 31);
    writeRaw(path("in.raw"), volume);
  }
  // The thread count is global to the process, so it is put back to the default for later tests.
  void TearDown() override { vltSetOmpNumThreads(0); }

  QString path(const QString& name) const { return folder.filePath(name); }

  // Runs our kernel and queues the oracle's job; compare() reads both back.
  void job(const char* name, const char* op, const Kernel& kernel, QJsonObject extra, const HostVector<ushort>* in = nullptr)
  {
    HostVector<ushort> out(volume.size());
    // A failing kernel returns from here before anything is queued, which keeps the three lists
    // the same length.
    ASSERT_EQ(kernel(in ? *in : volume, out), 0) << name;
    ours.push_back(out);
    names.push_back(name);
    QString input = path("in.raw");
    if(in) {
      // The number is taken before the job is appended, so an input of its own shares it with the
      // job's output file.
      input = path(QString("in%1.raw").arg(jobs.size()));
      writeRaw(input, *in);
    }
    // `extra` is a copy, so a caller can pass one parameter object to several jobs.
    extra["op"] = op;
    extra["in"] = input;
    extra["out"] = path(QString("out%1.raw").arg(jobs.size()));
    extra["size"] = QJsonArray{N, N, N};
    jobs.append(extra);
  }

  // False (and the test skipped) without the oracle's modules.
  bool runJobs()
  {
    writeBytes(path("jobs.json"), QJsonDocument(QJsonObject{{"jobs", jobs}}).toJson());
    const OracleResult r = runPython("tests/libvlt/stack/kernel_oracle.py", {"jobs", path("jobs.json")});
    // This exit code stands for a skip rather than a failure, and the script's error output
    // becomes the reason shown.
    if(r.code == 77) {
      skipped = r.err.toStdString();
      return false;
    }
    // Any other code but 0 is recorded as a failure here and leaves `skipped` empty, which is how
    // the caller tells the two apart.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.code == 0;
  }

  // Exact jobs compare voxel by voxel, float ones within `tolerance` grey levels.
  void compare(int i, double tolerance = -1)
  {
    SCOPED_TRACE(names[size_t(i)]);
    const HostVector<ushort>& mine = ours[size_t(i)];
    const QString file = path(QString("out%1.raw").arg(i));
    // The negative default asks for equality, so a tolerance of 0 would still read the oracle's
    // file as floats.
    if(tolerance < 0) {
      const HostVector<ushort> theirs = readRaw(file);
      ASSERT_EQ(theirs.size(), mine.size());
      size_t differ = 0, first = 0;
      // The count goes up only at a mismatch, and `first` is set only while it was still 0:
      // differences at 10 and 20 end with a count of 2 and `first` at 10.
      for(size_t k = 0; k < mine.size(); ++k)
        if(mine[k] != theirs[k] && differ++ == 0)
          first = k;
      EXPECT_EQ(differ, 0u) << "first at " << first << ": " << mine[first] << " vs " << theirs[first];
      return;
    }
    const std::vector<float> theirs = readFloats(file);
    ASSERT_EQ(theirs.size(), mine.size());
    double worst = 0;
    for(size_t k = 0; k < mine.size(); ++k) {
      // The oracle's floats are not limited to the 16-bit range, so they are clamped here: -12.5
      // counts as 0 and 70000 as 65535. They are not rounded, so our rounding to whole numbers
      // uses up part of the tolerance.
      const double expected = std::min(65535.0, std::max(0.0, double(theirs[k])));
      worst = std::max(worst, std::abs(double(mine[k]) - expected));
    }
    EXPECT_LE(worst, tolerance);
  }

  static constexpr int N = 64;
  const Vector<3, int> size{N, N, N};
  QTemporaryDir folder;
  HostVector<ushort> volume;
  QJsonArray jobs;
  std::vector<HostVector<ushort>> ours;
  std::vector<const char*> names;
  std::string skipped;
};

}

TEST_F(KernelsAgainstScipy, FiltersMatchOnRandomVolume)
{
  // Unequal steps: sigmas of 2, 1.6 and 1.2 voxels.
  const Vector<3, float> step(0.5f, 1.25f, 2.5f), sigma(1.0f, 2.0f, 3.0f);
  // Our kernels take sigma in the units of the step, the oracle in voxels.
  const Vector<3, float> sigmaVoxels(sigma[0] / step[0], sigma[1] / step[1], sigma[2] / step[2]);
  job("gaussian", "gaussian",
      [&](const HostVector<ushort>& in, HostVector<ushort>& out) { return gaussianBlurGPU(size, step, sigma, in, out); },
      {{"sigma", json(sigmaVoxels)}});
  job("sharpen", "sharpen",
      [&](const HostVector<ushort>& in, HostVector<ushort>& out) {
        return sharpenGPU(size, step, sigma, 0.75f, in, out);
      },
      {{"sigma", json(sigmaVoxels)}, {"amount", 0.75}});
  // Smooth values, so that sharpening does not clamp everywhere.
  HostVector<ushort> smooth(volume.size());
  // Called directly instead of through `job`: this only prepares an input and must not take up a
  // job number.
  ASSERT_EQ(gaussianBlurGPU(size, Vector<3, float>(1, 1, 1), Vector<3, float>(2, 2, 2), volume, smooth), 0);
  job("sharpen smooth", "sharpen",
      [&](const HostVector<ushort>& in, HostVector<ushort>& out) { return sharpenGPU(size, step, sigma, 2.0f, in, out); },
      {{"sigma", json(sigmaVoxels)}, {"amount", 2.0}}, &smooth);
  // The weights are not symmetric, so a kernel applied back to front would give other values. The
  // y axis gets no weights at all.
  const HostVector<float> kx{-0.1f, 1.2f, -0.11f}, ky, kz{0.5f, 0.25f, 1.0f, -0.25f, 0.125f};
  job("separable kernel", "convolve",
      [&](const HostVector<ushort>& in, HostVector<ushort>& out) { return applyKernelGPU(size, kx, ky, kz, in, out); },
      {{"kernels", QJsonArray{json(kx), json(ky), json(kz)}}});

  // The radii differ between axes, and `r230` has a radius of 0, where the window is a single
  // voxel deep.
  const Vector<3, int> r121(1, 2, 1), r312(3, 1, 2), r230(2, 3, 0);
  job("mean", "uniform",
      [&](const HostVector<ushort>& in, HostVector<ushort>& out) { return averageGPU(size, r312, in, out); },
      {{"radius", json(r312)}});
  // Windows of 45 and of 175 voxels (selected in blocks of x, and voxel by voxel).
  const Vector<3, int> r322(3, 2, 2);
  for(const Vector<3, int>& r : {r121, r322})
    job("median", "median",
        [&](const HostVector<ushort>& in, HostVector<ushort>& out) { return medianGPU(size, r, in, out); },
        {{"radius", json(r)}});
  job("median of medians", "mom",
      [&](const HostVector<ushort>& in, HostVector<ushort>& out) { return medianOfMediansGPU(size, r312, in, out); },
      {{"radius", json(r312)}});
  // Two radii, each with a box and a round window, for dilation and erosion: eight jobs.
  for(const Vector<3, int>& r : {r312, r230})
    for(bool round : {false, true}) {
      const QJsonObject parms{{"radius", json(r)}, {"round", round}};
      job(round ? "dilate round" : "dilate box", "dilate",
          [&](const HostVector<ushort>& in, HostVector<ushort>& out) { return dilateGPU(size, r, round, in, out); },
          parms);
      job(round ? "erode round" : "erode box", "erode",
          [&](const HostVector<ushort>& in, HostVector<ushort>& out) {
            return erodeGPU(size, r, false, round, in, out);
          },
          parms);
    }
  // Labels in blobs, so that some survive the label erosion.
  HostVector<ushort> labels(volume.size());
  for(size_t i = 0; i < labels.size(); ++i) {
    const size_t x = i % N, y = (i / N) % N, z = i / (N * N);
    // Blocks of 9 x 7 x 11 voxels, wider than the 3 x 5 x 3 window of `r121`. Voxel (10, 8, 12)
    // gets (1 + 7 + 49) % 40 = 17, times 1000 = 17000; the highest label is 39000 and fits 16
    // bits.
    labels[i] = ushort((x / 9 + 7 * (y / 7) + 49 * (z / 11)) % 40 * 1000);
  }
  for(bool round : {false, true})
    job(round ? "erode labels round" : "erode labels box", "erodelabels",
        [&](const HostVector<ushort>& in, HostVector<ushort>& out) {
          return erodeGPU(size, r121, true, round, in, out);
        },
        {{"radius", json(r121)}, {"round", round}}, &labels);
  job("relabel", "relabel",
      [&](const HostVector<ushort>& in, HostVector<ushort>& out) {
        // `relabelImage` returns the last label given out, not an error code, so the result is
        // turned into the 0 that `job` expects. The 39 labels other than 0, numbered from 5, end
        // at 43.
        return relabelImage(in, out, 5, 1, false) == 5 + 39 - 1 ? 0 : 1;
      },
      {{"start", 5}}, &labels);

  if(!runJobs()) {
    // Without a reason to skip, the failure is already recorded and the test just stops.
    if(!skipped.empty())
      GTEST_SKIP() << skipped;
    return;
  }
  // Blurring keeps floats between the axes: within one grey level of double precision.
  for(int i = 0; i < 4; ++i)
    compare(i, 1.0);
  // From the mean onwards results must be equal. The split goes by queue order: the two sharpens,
  // the blur and the separable kernel are jobs 0 to 3, so a job added before or among them means
  // moving both bounds.
  for(int i = 4; i < jobs.size(); ++i)
    compare(i);
}

// Every kernel gives the same voxels on one thread, on several, on all, and in place.
TEST(VoxelKernelsThreads, SameOnAnyThreadCountAndInPlace)
{
  // Large enough for seven threads of the kernels' share of voxels.
  const Vector<3, int> size(61, 47, 41);
  HostVector<ushort> volume(size_t(61 * 47 * 41));
  fillRandom(volume, 5, 40000);
  HostVector<ushort> labels(volume.size());
  // Multiples of 7 in the random volume become background. Elsewhere the label, 1 to 9, changes
  // every 300 voxels: voxel 650 gets 1 + 2 = 3. This leaves ragged, scattered regions.
  for(size_t i = 0; i < labels.size(); ++i)
    labels[i] = ushort(volume[i] % 7 == 0 ? 0 : 1 + (i / 300) % 9);
  const Vector<3, float> step(0.5f, 0.7f, 1.5f), sigma(1.0f, 0.9f, 2.0f);
  const Vector<3, int> r(2, 1, 3);
  const HostVector<float> kx{0.25f, 0.5f, 0.25f}, none, kz{-1.f, 0.f, 3.f, 0.f, -1.f};
  const struct {
    const char* name;
    Kernel run;
    const HostVector<ushort>* input;
  } kernels[] = {
    {"gaussian", [&](auto& in, auto& out) { return gaussianBlurGPU(size, step, sigma, in, out); }, &volume},
    {"mean", [&](auto& in, auto& out) { return averageGPU(size, r, in, out); }, &volume},
    {"median", [&](auto& in, auto& out) { return medianGPU(size, r, in, out); }, &volume},
    {"median of medians", [&](auto& in, auto& out) { return medianOfMediansGPU(size, r, in, out); }, &volume},
    {"sharpen", [&](auto& in, auto& out) { return sharpenGPU(size, step, sigma, 1.5f, in, out); }, &volume},
    {"separable", [&](auto& in, auto& out) { return applyKernelGPU(size, kx, none, kz, in, out); }, &volume},
    {"gradient", [&](auto& in, auto& out) { return colorGradGPU(size, 2.5f, in, out); }, &volume},
    {"dilate box", [&](auto& in, auto& out) { return dilateGPU(size, r, false, in, out); }, &volume},
    {"dilate round", [&](auto& in, auto& out) { return dilateGPU(size, r, true, in, out); }, &volume},
    {"erode box", [&](auto& in, auto& out) { return erodeGPU(size, r, false, false, in, out); }, &volume},
    {"erode round", [&](auto& in, auto& out) { return erodeGPU(size, r, false, true, in, out); }, &volume},
    {"erode labels", [&](auto& in, auto& out) { return erodeGPU(size, r, true, true, in, out); }, &labels},
    {"edges", [&](auto& in, auto& out) { return edgeDetectGPU(size, 3000, 20000, 1.5f, 30000, in, out); }, &volume},
    {"relabel", [&](auto& in, auto& out) { return relabelImage(in, out, 3, 2, false) == 19 ? 0 : 1; }, &labels},
  };
  for(const auto& k : kernels) {
    SCOPED_TRACE(k.name);
    vltSetOmpNumThreads(1);
    // The single-threaded result is the reference for all other runs of this kernel.
    HostVector<ushort> one(volume.size());
    ASSERT_EQ(k.run(*k.input, one), 0);
    // Three threads first, then 0 for all of them, which also stays in force for the run in place.
    for(int threads : {3, 0}) {
      vltSetOmpNumThreads(threads);
      HostVector<ushort> many(volume.size());
      ASSERT_EQ(k.run(*k.input, many), 0);
      EXPECT_TRUE(many == one) << threads << " threads";
    }
    HostVector<ushort> inPlace = *k.input;
    // Input and output are the same buffer, so a kernel that reads a voxel after overwriting it
    // would differ from the reference.
    ASSERT_EQ(k.run(inPlace, inPlace), 0);
    EXPECT_TRUE(inPlace == one) << "in place";
    // A kernel that merely copied its input would pass every comparison above, so the result must
    // differ from the input.
    EXPECT_FALSE(one == *k.input) << "the kernel changed nothing";
  }
  // This test has no fixture to restore the setting.
  vltSetOmpNumThreads(0);
}
