#include "data/Store.h"
#include "data/TransferFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vlt::Color;
using vlt::TransferFunction;

namespace {

void expectColor(const Color<float>& got, const Color<float>& want, const char* what)
{
  for(size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-6) << what << ", component " << i;
}

// Red at 0.2, blue half transparent at 0.6, white at 1.
TransferFunction threePoints()
{
  TransferFunction f(TransferFunction::Interpolation(0));
  f.add_rgba_point(1.0, {1, 1, 1, 1});
  f.add_rgba_point(0.2, {1, 0, 0, 1});
  f.add_rgba_point(0.6, {0, 0, 1, 0.5f});
  return f;
}

}

TEST(TransferFunction, InterpolatesBetweenPointsAndHoldsTheEndColoursOutside)
{
  const TransferFunction f = threePoints();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double x;
    Color<float> want;
    const char* what;
  } cases[] = {
      {-3.0, {1, 0, 0, 1}, "below the range"},
      {0.0, {1, 0, 0, 1}, "before the first point"},
      {0.2, {1, 0, 0, 1}, "on the first point"},
      {0.4, {0.5f, 0, 0.5f, 0.75f}, "half way to the second"},
      {0.5, {0.25f, 0, 0.75f, 0.625f}, "three quarters to the second"},
      {0.6, {0, 0, 1, 0.5f}, "on an inner point"},
      {0.7, {0.25f, 0.25f, 1, 0.625f}, "a quarter to the last"},
      {1.0, {1, 1, 1, 1}, "on the last point"},
      {7.0, {1, 1, 1, 1}, "above the range"},
      {nan, {1, 0, 0, 1}, "not a number"},
  };
  for(const auto& c : cases)
    expectColor(f.rgba(c.x), c.want, c.what);
  EXPECT_EQ(f.interpolation(), TransferFunction::RGB);
}

TEST(TransferFunction, KeepsOnePointPerPositionInOrder)
{
  TransferFunction f = threePoints();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f.points()[0].first, 0.2);
  EXPECT_EQ(f.points()[1].first, 0.6);
  EXPECT_EQ(f.points()[2].first, 1.0);

  // Same position: the colour is replaced, no second point. Out of range: clamped. NaN: ignored.
  f.add_rgba_point(0.6, {0, 1, 0, 1});
  f.add_rgba_point(-1.0, {0, 0, 0, 0});
  f.add_rgba_point(std::numeric_limits<double>::quiet_NaN(), {1, 1, 0, 1});
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f.points()[0].first, 0.0);
  expectColor(f.rgba(0.6), {0, 1, 0, 1}, "replaced colour");
  expectColor(f.rgba(0.1), {0.5f, 0, 0, 0.5f}, "towards the clamped point");

  EXPECT_TRUE(f.remove_point(0.0));
  EXPECT_FALSE(f.remove_point(0.5));
  EXPECT_EQ(f.size(), 3u);
  expectColor(f.rgba(0.1), {1, 0, 0, 1}, "after removal");
}

TEST(TransferFunction, EmptyIsTransparentBlackAndCopiesAreIndependent)
{
  TransferFunction empty;
  expectColor(empty.rgba(0.5), {0, 0, 0, 0}, "empty");

  const TransferFunction original = threePoints();
  TransferFunction copy(original);
  EXPECT_EQ(copy, original);
  copy.add_rgba_point(0.4, {0, 1, 0, 1});
  copy.remove_point(1.0);
  EXPECT_NE(copy, original);
  EXPECT_EQ(original.size(), 3u);
  expectColor(original.rgba(0.4), {0.5f, 0, 0.5f, 0.75f}, "original after the copy changed");
  copy = original;
  EXPECT_EQ(copy.points(), original.points());
}

TEST(TransferFunction, StoreCarriesAGreyRampThatCopyMetaDataLeavesAlone)
{
  vlt::Store a("A"), b("B");
  expectColor(a.transferFct().rgba(0.0), {0, 0, 0, 0}, "ramp start");
  expectColor(a.transferFct().rgba(0.5), {0.5f, 0.5f, 0.5f, 0.5f}, "ramp middle");
  expectColor(a.transferFct().rgba(1.0), {1, 1, 1, 1}, "ramp end");

  TransferFunction red;
  red.add_rgba_point(0.0, {1, 0, 0, 1});
  b.setTransferFct(red);
  a.opacity = 0.3f;
  // A process that rewrote the voxels sets the output's function before copying the settings.
  b.copyMetaData(a);
  EXPECT_EQ(b.opacity, 0.3f);
  EXPECT_EQ(b.transferFct(), red);
}
