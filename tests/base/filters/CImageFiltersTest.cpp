// The filters of "Stack/CImage": in place and into another store, the edge cases of each member,
// and the Laplacian and the Gaussian against scipy.ndimage (filter_oracle.py).

#include "FilterOracle.h"
#include "StackFixture.h"
#include "ThrownText.h"

#include "StackProcessCImage.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlt;
using namespace vlt::test;

namespace {

using CImageFilters = StackFixture;


}

// Every member in place from the menu and by its typed run into another store: the input stays,
// the output takes the result, the input's settings and the change notice.
TEST_F(CImageFilters, InPlaceAndIntoAnotherStore)
{
  const Vector3u line(5, 1, 1), cube(3, 3, 3);
  // A voxel one above its neighbours: -6 there wraps to 65530, +1 at its six face neighbours.
  Voxels spike(27, 100), spikeLaplace(27, 0);
  spike[13] = 101;
  spikeLaplace[13] = 65530;
  for(size_t i : {4, 10, 12, 14, 16, 22})
    spikeLaplace[i] = 1;
  const struct {
    const char* path;
    QString radius;
    Vector3u size;
    Voxels in, out;
  } cases[] = {
    {"Stack/CImage/Median Blur", "0", line, {5, 90, 10, 0, 30}, {5, 90, 10, 0, 30}},
    {"Stack/CImage/Median Blur", "1", line, {5, 90, 10, 0, 30}, {5, 90, 10, 0, 30}},
    // CImg's window stops at the border: the median of two values is their mean.
    {"Stack/CImage/Median Blur", "3", line, {5, 90, 10, 0, 30}, {47, 10, 10, 10, 15}},
    {"Stack/CImage/Gaussian Blur", "0", line, {5, 90, 10, 0, 30}, {5, 90, 10, 0, 30}},
    {"Stack/CImage/Gaussian Blur", "2", line, {700, 700, 700, 700, 700}, {700, 700, 700, 700, 700}},
    {"Stack/CImage/Laplace Transform", "", cube, Voxels(27, 4242), Voxels(27, 0)},
    {"Stack/CImage/Laplace Transform", "", cube, spike, spikeLaplace},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " radius " << c.radius.toStdString());
    Store& main = fill(c.size, c.in);
    main.setLabels(true);
    Process& p = *setup.getProcess(c.path);
    if(!c.radius.isEmpty())
      p.setParm("Radius", c.radius);
    ASSERT_TRUE(p.run());
    const Voxels inPlace = voxels(main);
    EXPECT_EQ(inPlace, c.out);
    EXPECT_TRUE(main.wasChanged());

    Store& in = fill(c.size, c.in);
    Store& out = store("Work");
    out.setLabels(false);
    out.clearChanged();
    const uint radius = c.radius.toUInt();
    if(QString(c.path).endsWith("Median Blur"))
      EXPECT_TRUE(CImgMedianBlurStack(setup).run(in, out, radius));
    else if(QString(c.path).endsWith("Gaussian Blur"))
      EXPECT_TRUE(CImgGaussianBlurStack(setup).run(in, out, radius));
    else
      EXPECT_TRUE(CImgLaplaceStack(setup).run(in, out));
    EXPECT_EQ(voxels(out), inPlace);
    EXPECT_EQ(voxels(in), c.in);
    EXPECT_TRUE(out.wasChanged());
    EXPECT_TRUE(out.labels());
    EXPECT_FALSE(in.wasChanged());
  }
}

// A stack with a zero dimension: nothing is filtered, the output is still announced and takes the
// input's settings.
TEST_F(CImageFilters, EmptyStackIsPassedOver)
{
  for(const char* path : {"Stack/CImage/Gaussian Blur", "Stack/CImage/Median Blur", "Stack/CImage/Laplace Transform"}) {
    SCOPED_TRACE(path);
    Store& main = fill(Vector3u(4, 0, 2), {});
    ASSERT_TRUE(setup.getProcess(path)->run());
    EXPECT_TRUE(main.wasChanged());
    EXPECT_EQ(main.size(), 0u);
  }
}

TEST_F(CImageFilters, MissingStoreGivesTheFrameText)
{
  fill(Vector3u(3, 1, 1), {1, 2, 3});
  Process& p = *setup.getProcess("Stack/CImage/Median Blur");
  p.setParm("Store", "Lost");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Stack/CImage/Median Blur::run No current store or bad store name: Lost");
  EXPECT_EQ(voxels(store("Main")), (Voxels{1, 2, 3}));
}

// The Laplacian of a random volume equals scipy's (replicated borders) under the 16-bit wrap; the
// Gaussian of a step edge along x keeps every line along x equal and follows scipy's 1D Gaussian
// within 2 % of the step. "Equal" within 2: the y and z passes filter constant lines, and each
// may give a value a rounding error below the integer it started from, which the truncation of
// the 16-bit store turns into one grey level less.
TEST_F(CImageFilters, AgainstScipy)
{
  const Vector3u size(24, 20, 16);
  HostVector<ushort> noise(size_t(24 * 20 * 16));
  fillRandom(noise, 3);
  HostVector<ushort> edge(noise.size());
  const ushort low = 5000, high = 45000;
  for(size_t i = 0; i < edge.size(); ++i)
    edge[i] = i % 24 < 12 ? low : high;
  const float sigma = 3;

  FilterOracle oracle;
  const QString laplaceOut = oracle.job("laplace", size, noise);
  const QString gaussOut = oracle.job("gauss1d", size, edge, {{"sigma", double(sigma)}});
  const OracleResult r = oracle.run();
  VLT_PYTHON_OR_SKIP(r);

  Store& main = fill(size, Voxels(noise.begin(), noise.end()));
  ASSERT_TRUE(CImgLaplaceStack(setup).run(main, main));
  const HostVector<ushort> theirs = readRaw(laplaceOut);
  ASSERT_EQ(theirs.size(), main.size());
  size_t differ = 0;
  for(size_t i = 0; i < theirs.size(); ++i)
    differ += theirs[i] != main.data()[i];
  EXPECT_EQ(differ, 0u);

  Store& blurred = fill(size, Voxels(edge.begin(), edge.end()));
  ASSERT_TRUE(CImgGaussianBlurStack(setup).run(blurred, blurred, uint(sigma)));
  const HostVector<float> reference = readFloats(gaussOut);
  ASSERT_EQ(reference.size(), blurred.size());
  double worst = 0;
  for(size_t i = 0; i < reference.size(); ++i) {
    EXPECT_LE(std::abs(int(blurred.data()[i]) - int(blurred.data()[i % 24])), 2) << "voxel " << i;
    worst = std::max(worst, std::abs(double(blurred.data()[i]) - double(reference[i])));
  }
  EXPECT_LE(worst, 0.02 * (high - low));
  EXPECT_GT(blurred.data()[11], low + 1000); // it did blur
}
