/*
 * Checks the colour function that maps a position from 0 to 1 to an RGBA colour, first alone and
 * then as part of a Store. The first tests build functions from points and look at interpolation,
 * point order, removal and copying. The later ones follow a Store's function from the grey ramp it
 * starts with, through fits to its voxel values, to a function set by hand, which ends the
 * fitting. Voxel values correspond to positions through division by 65535. The fitting test is one
 * sequence: each step relies on the state left by the one before.
 */
#include "data/Store.h"
#include "data/TransferFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vlt::Color;
using vlt::TransferFunction;

namespace {

// Compares all four components with a tolerance, since interpolated floats need not be exact; what
// names the case in the message.
void expectColor(const Color<float>& got, const Color<float>& want, const char* what)
{
  for(size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-6) << what << ", component " << i;
}

// Red at 0.2, blue half transparent at 0.6, white at 1.
TransferFunction threePoints()
{
  // Interpolation 0 is RGB, as the first test confirms. The points are added out of order on
  // purpose, so each test using them also relies on the sorting.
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
  // At 0.5 the weight is (0.5 - 0.2) / 0.4 = 0.75, so red is 0.25, blue 0.75 and opacity 1 - 0.75
  // * 0.5 = 0.625. Opacity is interpolated like the colours, and NaN takes the first point's
  // colour.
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
  // Three points plus the one clamped to 0; the replaced and the ignored one add nothing.
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f.points()[0].first, 0.0);
  expectColor(f.rgba(0.6), {0, 1, 0, 1}, "replaced colour");
  // Half way from transparent black at 0 to opaque red at 0.2.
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
  // One point added and one removed leaves three in both, so the inequality below must come from
  // the points and not from their number.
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
  b.copyMetaData(a, vlt::Store::InputValues);
  EXPECT_EQ(b.opacity, 0.3f);
  EXPECT_EQ(b.transferFct(), red);
}

TEST(TransferFunction, TheDisplayFitsAStoreToItsOwnValuesUntilAFunctionIsSetForIt)
{
  // 8-bit values: a few outliers at either end, the rest from 20 to 219.
  vlt::Store s("Main");
  EXPECT_EQ(s.displayRange(), std::make_pair(ushort(0), ushort(0)));
  s.data().resize(2000);
  // Each value from 20 to 219 occurs ten times before the outliers overwrite five voxels at either
  // end, 0.25% of the store each.
  for(size_t i = 0; i < s.size(); ++i)
    s.data()[i] = ushort(20 + i % 200);
  for(size_t i = 0; i < 5; ++i) {
    s.data()[i] = 0;
    s.data()[s.size() - 1 - i] = 255;
  }
  EXPECT_EQ(s.displayRange(), std::make_pair(ushort(20), ushort(219)));
  ASSERT_TRUE(s.needsTransferFctFit());
  s.fitTransferFct();
  EXPECT_FALSE(s.needsTransferFctFit());
  ASSERT_EQ(s.transferFct().size(), 2u);
  EXPECT_DOUBLE_EQ(s.transferFct().points()[0].first, 20 / 65535.0);
  EXPECT_DOUBLE_EQ(s.transferFct().points()[1].first, 219 / 65535.0);
  // 119.5 is the midpoint of 20 and 219, so the fit is a grey ramp between the two.
  expectColor(s.transferFct().rgba(119.5 / 65535.0), {0.5f, 0.5f, 0.5f, 0.5f}, "middle of the values");
  EXPECT_EQ(s.data()[100], ushort(120)) << "the voxels stay as they are";

  // New voxels throughout (a new file, a process's output) are fitted anew; a few edited are not.
  for(size_t i = 0; i < s.size(); ++i)
    s.data()[i] = ushort(1000 + i);
  // A change limited to a box does not ask for a new fit, although here all the voxels were
  // rewritten; only changed() without a box does.
  s.changed(vlt::BoundingBox<3, int>(vlt::Vector<3, int>(0, 0, 0), vlt::Vector<3, int>(1, 1, 1)));
  EXPECT_FALSE(s.needsTransferFctFit());
  s.changed();
  ASSERT_TRUE(s.needsTransferFctFit());
  s.fitTransferFct();
  // The values 1000 to 2999 occur once each, so 1010 is the sorted voxel at index 10 of 2000, 0.5%
  // in from the low end. The 2990 further down is the one at index 1990.
  EXPECT_DOUBLE_EQ(s.transferFct().points()[0].first, 1010 / 65535.0);

  // A function set for the store is kept; the fit stays at hand for the editor's Reset.
  const TransferFunction red = [] {
    TransferFunction f;
    f.add_rgba_point(0.0, {1, 0, 0, 1});
    return f;
  }();
  s.setTransferFct(red);
  EXPECT_TRUE(s.transferFctSet());
  s.changed();
  EXPECT_FALSE(s.needsTransferFctFit());
  // Without effect on the function in use, because one has been set.
  s.fitTransferFct();
  EXPECT_EQ(s.transferFct(), red);
  EXPECT_DOUBLE_EQ(s.rangeTransferFct().points()[1].first, 2990 / 65535.0);

  // A store of one value keeps the grey ramp and is fitted again once its voxels change.
  vlt::Store flat("Work");
  // With 7 as both lowest and highest value there is no range to spread a ramp over.
  flat.data().assign(100, ushort(7));
  flat.fitTransferFct();
  EXPECT_EQ(flat.transferFct(), TransferFunction::greyscale());
  EXPECT_TRUE(flat.needsTransferFctFit());
}
