// Image-series import: 16-bit PNG slices made by an outside encoder, read through a profile file.

#include "FolderTest.h"
#include "StackTestUtil.h"

#include "StackProcessSystem.hpp"

#include "base/Progress.h"
#include "core/SetupProcess.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace vlt;
using namespace vlt::test;

namespace {

class StackSeriesTest : public FolderTest {
protected:
  void SetUp() override
  {
    FolderTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this test
    // the files would be written after a failed setup.
    if(HasFatalFailure())
      return;
    // 13 x 9 pixels in 4 slices, 468 voxels; makeSlices passes the same three numbers to the
    // encoder and the two must agree.
    voxels.resize(13 * 9 * 4);
    fillRandom(voxels, 5);
    writeRaw("series.raw", voxels);
  }

  // slice_0.png .. slice_3.png, 13 x 9 pixels each.
  bool makeSlices()
  {
    const OracleResult r = runOracle({"png-series", "slice_", "series.raw", "13", "9", "4"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // EXPECT_EQ does not stop a test, so callers look at this result and return early.
    return r.code == 0;
  }

  // Declared before series, which is constructed from it; members are initialized in this order.
  SetupProcess setup;
  StackImportSeries series{setup};
  HostVector<ushort> voxels;
};

}

// The profile gives step, brightness and files; width and height come from the first image.
TEST_F(StackSeriesTest, PngSeriesThroughProfileFile)
{
  if(!makeSlices())
    return;
  ASSERT_TRUE(QFile::copy(VLT_FIXTURE_DIR "/stacks/series-profile.txt", "series-profile.txt"));
  Stack stack("S");
  Store& store = *stack.getStore("Main");
  // The step of zeros passed here is not usable itself; the step expected below comes from the
  // profile.
  ASSERT_TRUE(series.run(stack, store, Vector3d(0.0, 0.0, 0.0), 1.0, "series-profile.txt"))
    << series.errorMessage().toStdString();
  EXPECT_EQ(stack.size(), Vector3u(13u, 9u, 4u));
  EXPECT_EQ(stack.step(), Vector3d(0.5, 0.75, 2.0));
  EXPECT_TRUE(store.data() == voxels);
  // The store remembers the profile, not a slice. Without a profile, as in the brightness test,
  // the name stays empty.
  EXPECT_EQ(store.file(), "series-profile.txt");
  // The origin centres the stack, minus half of size times step: -13 x 0.5 / 2 = -3.25, -9 x 0.75
  // / 2 = -3.375 and -4 x 2 / 2 = -4.
  EXPECT_EQ(stack.origin(), Vector3d(-3.25, -3.375, -4.0));
  EXPECT_EQ(series.imageFiles().size(), 4);
  EXPECT_EQ(setup.actingFile(), "series-profile.txt");
}

// Brightness scales every value; values above 65535 are stored as 65535 with a warning that
// names the highest scaled value.
TEST_F(StackSeriesTest, BrightnessClipsAtTheTop)
{
  if(!makeSlices())
    return;
  // With an empty profile name, run takes its files from this list, and step and brightness from
  // its arguments.
  series.setImageFiles({"slice_0.png", "slice_1.png", "slice_2.png", "slice_3.png"});
  Stack stack("S");
  Store& store = *stack.getStore("Main");
  testing::internal::CaptureStderr();
  const bool ok = series.run(stack, store, Vector3d(1.0, 1.0, 1.0), 2.0, "");
  // Fetched before the assertion below, which could otherwise leave the test with the capture
  // still on.
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ok) << series.errorMessage().toStdString();
  unsigned top = 0;
  for(size_t i = 0; i < voxels.size(); ++i) {
    // The unsigned factor keeps the product from wrapping at 16 bits: 40000 gives 80000, stored as
    // 65535, while 30000 gives 60000.
    EXPECT_EQ(store.data()[i], std::min(2u * voxels[i], 65535u));
    // Keeps the highest product before clipping, as that is the number the warning must name.
    top = std::max(top, 2u * voxels[i]);
  }
  EXPECT_NE(err.find("WARNING: max intensity:" + std::to_string(top) + ", clipped at:65535"), std::string::npos) << err;
  EXPECT_EQ(store.file(), "");
}

TEST_F(StackSeriesTest, ProfileRules)
{
  struct Case {
    const char* name;
    const char* keys;
    bool valid;
    // Expected for invalid profiles too, because the step values that were read are kept even when
    // loading fails.
    Vector3d step;
  };
  // A step of 9 means the profile did not set that axis. ZScale is the ratio of z to xy, so 0.25
  // in the plane with a scale of 2 gives 0.5.
  const Case cases[] = {
    {"StepXY and StepZ", "SizeX: 4\nSizeY: 5\nStepXY: 0.2\nStepZ: 1\nBrightness: 3\n", true, Vector3d(0.2, 0.2, 1.0)},
    {"ZScale only", "SizeX: 4\nSizeY: 5\nZScale: 2\nBrightness: 3\n", true, Vector3d(0.25, 0.25, 0.5)},
    {"StepX alone keeps the rest", "SizeX: 4\nSizeY: 5\nStepX: 0.3\nBrightness: 3\n", true, Vector3d(0.3, 9.0, 9.0)},
    {"last of a repeated key", "SizeX: 4\nSizeY: 5\nStepX: 0.1\nStepX: 0.4\nBrightness: 3\n", true, Vector3d(0.4, 9.0, 9.0)},
    {"StepXY without StepZ", "SizeX: 4\nSizeY: 5\nStepXY: 0.2\nBrightness: 3\n", false, Vector3d(0.2, 0.2, 9.0)},
    {"no Brightness", "SizeX: 4\nSizeY: 5\nStepX: 0.3\n", false, Vector3d(0.3, 9.0, 9.0)},
    {"no SizeY", "SizeX: 4\nStepX: 0.3\nBrightness: 3\n", false, Vector3d(0.3, 9.0, 9.0)},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The files are named b before a to show that the order of the profile is kept and not sorted.
    writeBytes("p.txt", QByteArray("[Stack]\n") + c.keys + "ImageFile: b.png\nImageFile: a.png\n");
    Vector3u size;
    Vector3d step(9.0, 9.0, 9.0);
    double brightness = 0;
    // A stale entry: a valid profile must replace it, an invalid one must leave it.
    QStringList files{"old.png"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(series.loadProfile("p.txt", size, step, brightness, files), c.valid);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(step, c.step);
    if(c.valid) {
      EXPECT_EQ(files, QStringList({"b.png", "a.png"}));
      // The depth is the number of ImageFile lines, here 2; the width and height are those of the
      // profile.
      EXPECT_EQ(size, Vector3u(4u, 5u, 2u));
      EXPECT_EQ(brightness, 3.0);
    } else {
      EXPECT_EQ(files, QStringList{"old.png"});
      EXPECT_NE(err.find("loadStack::Error:Cannot read parameter file:"), std::string::npos);
    }
  }
  Vector3u size;
  Vector3d step;
  double brightness = 0;
  QStringList files;
  EXPECT_FALSE(series.loadProfile("missing.txt", size, step, brightness, files));
}

// A profile that is named but cannot be used, an empty list, or a slice of another size fail
// before the stack changes; a list left from an earlier run is never imported instead.
TEST_F(StackSeriesTest, UnusableInputFailsAndKeepsTheStack)
{
  if(!makeSlices())
    return;
  // 5 x 5 against the 13 x 9 of slice_0.png, so the mismatch only shows at the second file.
  QImage(5, 5, QImage::Format_Grayscale16).save("small.png");
  writeBytes("invalid.txt", "[Stack]\nSizeX: 4\n");
  // Complete enough to load, so it is the voxel size check that refuses it. Only StepX is given,
  // so y and z keep the 1 passed to run, as in the message "nan 1 1".
  writeBytes("nostep.txt", "[Stack]\nSizeX: 4\nSizeY: 4\nStepX: nan\nBrightness: 1\nImageFile: slice_0.png\n");
  writeBytes("flat.txt", "[Stack]\nSizeX: 4\nSizeY: 4\nStepXY: 0.5\nStepZ: -2\nBrightness: 1\nImageFile: slice_0.png\n");
  struct Case {
    const char* name;
    QStringList files;
    const char* profile;
    const char* message;
  };
  // The rows with an unreadable profile also set a good slice, so an import that fell back on the
  // list would succeed and be noticed.
  const Case cases[] = {
    {"missing profile", {"slice_0.png"}, "missing.txt", "Cannot read the series profile 'missing.txt'"},
    {"invalid profile", {"slice_0.png"}, "invalid.txt", "Cannot read the series profile 'invalid.txt'"},
    {"no files", {}, "", "No image files to import"},
    {"voxel size not a number", {}, "nostep.txt", "The voxel size nan 1 1 cannot be used"},
    {"voxel size negative", {}, "flat.txt", "The voxel size 0.5 0.5 -2 cannot be used"},
    {"slice of another size", {"slice_0.png", "small.png"}, "", "Cannot read image from file 'small.png'"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stack stack("S");
    // 3 x 3 x 3 matches neither the slices nor the profiles, so any resize would show.
    makeStack(stack, Vector3u(3u, 3u, 3u));
    stack.getStore("Main")->setFile("kept.txt");
    // A copy, not a reference, or the comparison after the run would hold the store against
    // itself.
    const HostVector<ushort> before = stack.getStore("Main")->data();
    // The importer is shared by all rows, so the list is set each time, to empty as well, to drop
    // what the row before left.
    series.setImageFiles(c.files);
    EXPECT_FALSE(series.run(stack, *stack.getStore("Main"), Vector3d(1.0, 1.0, 1.0), 1.0, c.profile));
    EXPECT_TRUE(series.errorMessage().contains(c.message)) << series.errorMessage().toStdString();
    EXPECT_EQ(stack.size(), Vector3u(3u, 3u, 3u));
    EXPECT_TRUE(stack.getStore("Main")->data() == before);
    EXPECT_EQ(stack.getStore("Main")->file(), "kept.txt");
  }
}
