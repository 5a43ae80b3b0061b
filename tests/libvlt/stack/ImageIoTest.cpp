// TIFF and picture files through the layer's readers and writers.

#include "StackTestUtil.h"

#include "io/Image3D.h"
#include "io/ImageFile.h"
#include "io/TiffFile.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace vlt;
using namespace vlt::test;

namespace {

// Each test gets its own empty temporary folder as the working directory, so the bare file names
// below, those passed to the oracle included, all mean files in it. The working directory belongs
// to the whole process, so two of these tests must not run at once in one process.
class ImageIoTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(folder.isValid());
    QDir::setCurrent(folder.path());
  }
  // Steps out of the folder before the fixture's destructor removes it, since some platforms
  // refuse to delete a directory that is still current.
  void TearDown() override { QDir::setCurrent(QDir::tempPath()); }
  QTemporaryDir folder;
};

}

// Files written by tifffile in several layouts read back with their voxels and voxel size.
TEST_F(ImageIoTest, ReadsTiffLayoutsOfAnotherWriter)
{
  // Three different extents, so that swapped axes cannot pass the size check.
  HostVector<ushort> voxels(11 * 6 * 3);
  fillRandom(voxels, 9);
  writeRaw("in.raw", voxels);
  struct Case {
    const char* kind;
    Vector3f step;
    bool bytes;  // values kept to 8 bits
  };
  const Case cases[] = {
    {"imagej", Vector3f(0.25f, 0.5f, 1.5f), false},
    {"tiled-zlib", Vector3f(0.4f, 0.8f, 1.0f), false},
    {"bigendian-strips", Vector3f(2.0f, 4.0f, 1.0f), false},
    {"uint8", Vector3f(1.0f, 1.0f, 1.0f), true},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString file = QString("%1.tif").arg(c.kind);
    VLT_ORACLE(r, "tiff-write", c.kind, file, "in.raw", "11", "6", "3", QString::number(c.step[0]),
               QString::number(c.step[1]), QString::number(c.step[2]));
    HostVector<ushort> buffer;
    // Starts with no size and no step. The reader has to fill in both, and it stores the voxels
    // through the image into `buffer`, which is read directly below.
    Image3D image(buffer, Vector3u(), Vector3f(), false);
    ASSERT_TRUE(loadTIFFImage(file, image, true));
    EXPECT_EQ(image.size, Vector3u(11u, 6u, 3u));
    // An assertion, because the loop below indexes `buffer` by the length of `voxels`.
    ASSERT_EQ(buffer.size(), voxels.size());
    // An 8-bit file keeps the low byte only: 300 is expected back as 300 % 256 = 44.
    for(size_t i = 0; i < voxels.size(); ++i)
      ASSERT_EQ(buffer[i], c.bytes ? voxels[i] % 256 : voxels[i]) << i;
    // TIFF stores its resolution as a ratio of integers, so a step can come back slightly rounded.
    for(size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(image.step[k], c.step[k], 1e-5) << k;

    // Only the first page.
    HostVector<ushort> first;
    Image3D page(first, Vector3u(), Vector3f(), false);
    ASSERT_TRUE(loadTIFFImage(file, page, false));
    EXPECT_EQ(page.size, Vector3u(11u, 6u, 1u));
  }
}

// What the reader refuses leaves the image and its buffer as they were.
TEST_F(ImageIoTest, RefusedTiffLeavesTheImage)
{
  HostVector<ushort> voxels(11 * 6 * 3);
  fillRandom(voxels, 2);
  writeRaw("in.raw", voxels);
  {
    VLT_ORACLE(r, "tiff-write", "float32", "float.tif", "in.raw", "11", "6", "3", "1", "1", "1");
  }
  {
    VLT_ORACLE(r, "tiff-write", "rgb", "rgb.tif", "in.raw", "11", "6", "3", "1", "1", "1");
  }
  {
    VLT_ORACLE(r, "tiff-write", "imagej", "whole.tif", "in.raw", "11", "6", "3", "1", "1", "1");
  }
  const QByteArray whole = fileBytes("whole.tif");
  // The start of the file stays intact, so it still begins like a TIFF and only its end is
  // missing.
  writeBytes("cut.tif", whole.left(whole.size() - 100));
  // No TIFF signature at all, unlike the cut file.
  writeBytes("junk.tif", QByteArray(64, 'j'));

  for(const char* file : {"rgb.tif", "cut.tif", "junk.tif", "missing.tif"}) {
    SCOPED_TRACE(file);
    // Size, step, label flag and voxels all start with distinctive values, so anything written
    // before the refusal shows up in the checks below.
    HostVector<ushort> buffer(4, 77);
    Image3D image(buffer, Vector3u(2u, 2u, 1u), Vector3f(3.0f, 3.0f, 3.0f), true);
    // The reason for a refusal goes to standard output, so capturing has to start before the call.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loadTIFFImage(file, image, true));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("loadTIFFImage: cannot read"), std::string::npos) << out;
    EXPECT_EQ(buffer.size(), 4u);
    EXPECT_EQ(buffer[3], 77);
    EXPECT_EQ(image.size, Vector3u(2u, 2u, 1u));
    EXPECT_EQ(image.step, Vector3f(3.0f, 3.0f, 3.0f));
    EXPECT_TRUE(image.labels);
  }

  // Floating-point samples (written by tifffile) are not refused: these, whole numbers of
  // 0..65535, open as those numbers.
  HostVector<ushort> read;
  Image3D image(read, Vector3u(), Vector3f(), false);
  ASSERT_TRUE(loadTIFFImage("float.tif", image, true));
  const auto range = std::minmax_element(voxels.begin(), voxels.end());
  // Unmapped whole numbers are stored unscaled, and low and high are the extremes found in the
  // data, not the limits 0 and 65535.
  EXPECT_FALSE(image.floats.mapped);
  EXPECT_TRUE(image.floats.wholeNumbers);
  EXPECT_EQ(image.floats.low, *range.first);
  EXPECT_EQ(image.floats.high, *range.second);
  EXPECT_TRUE(read == voxels);
}

// One picture into one slice: scaled by the brightness, clipped at 65535, running range kept;
// a picture of another size, or a slice outside the image, is refused.
TEST_F(ImageIoTest, SliceReadsScaleClipAndCheckTheSize)
{
  QImage picture(3, 2, QImage::Format_Grayscale16);
  const ushort values[6] = {0, 10, 1000, 30000, 40000, 65535};
  // Addressed row by row because QImage pads each row to a multiple of 4 bytes: three 16-bit
  // pixels take 6 bytes but rows lie 8 apart. Value 4 goes to row 1, column 1.
  for(int i = 0; i < 6; ++i)
    reinterpret_cast<ushort*>(picture.scanLine(i / 3))[i % 3] = values[i];
  ASSERT_TRUE(picture.save("p.png"));
  // Only the 4 x 2 size of this picture matters; its pixels are never set or compared.
  QImage(4, 2, QImage::Format_Grayscale8).save("wide.png");

  HostVector<ushort> buffer(12, 5);
  Image3D image(buffer, Vector3u(3u, 2u, 2u), Vector3f(1.0f, 1.0f, 1.0f), false);
  image.brightness = 1.5f;
  image.plane = 1;
  ASSERT_TRUE(loadImage("p.png", image, false));
  // Slice 1 starts at voxel 1 x 3 x 2 = 6, so the six fives of slice 0 stay. In the slice 10
  // becomes 15 and 40000 becomes 60000, while 65535 would become 98302.5 and is clipped.
  const std::vector<ushort> expected = {5, 5, 5, 5, 5, 5, 0, 15, 1500, 45000, 60000, 65535};
  EXPECT_EQ(std::vector<ushort>(buffer.begin(), buffer.end()), expected);
  EXPECT_EQ(image.minc, 0u);
  EXPECT_EQ(image.maxc, 98303u);  // 65535 x 1.5, rounded, before clipping

  // One past the end: a depth of 2 allows planes 0 and 1.
  image.plane = 2;
  EXPECT_FALSE(loadImage("p.png", image, false));
  // The plane is valid again, so the width of 4 against 3 is the only ground for refusal.
  image.plane = 0;
  EXPECT_FALSE(loadImage("wide.png", image, false));
  EXPECT_EQ(std::vector<ushort>(buffer.begin(), buffer.end()), expected);

  // With no size set there is nothing to match, and the image takes the picture's size instead.
  Image3D probe;
  ASSERT_TRUE(loadImage("wide.png", probe, false));
  EXPECT_EQ(probe.size[0], 4u);
  EXPECT_EQ(probe.size[1], 2u);
  EXPECT_FALSE(loadImage("absent.png", probe, false));
}

// One file per slice, numbered with the digits asked for (or as many as the last number needs).
TEST_F(ImageIoTest, SaveImageNamesOneFilePerSlice)
{
  HostVector<ushort> voxels(2 * 2 * 12);
  fillRandom(voxels, 4);
  const Image3D image(voxels, Vector3u(2u, 2u, 12u), Vector3f(1.0f, 1.0f, 1.0f), false);
  // Zero digits means as many as the last number needs: slices 0 to 11 give two.
  ASSERT_TRUE(saveImage("a.png", image, "CImg Auto", 0));
  // A named type decides the extension, so "whatever" becomes "png"; the automatic type goes by
  // the name's own extension and keeps its spelling.
  ASSERT_TRUE(saveImage("b.whatever", image, "PNG", 3));
  ASSERT_TRUE(saveImage("c.JPG", image, "CImg Auto", 0));
  QStringList files = QDir().entryList(QDir::Files);
  EXPECT_TRUE(files.contains("a00.png") && files.contains("a11.png")) << files.join(" ").toStdString();
  EXPECT_TRUE(files.contains("b000.png") && files.contains("b011.png"));
  EXPECT_TRUE(files.contains("c11.JPG"));
  // Three saves of 12 slices and nothing else, which holds because the folder started empty.
  EXPECT_EQ(files.size(), 36);

  const QImage back("a07.png");
  ASSERT_EQ(back.format(), QImage::Format_Grayscale16);
  // Row 1, column 1 of slice 7 is voxel 7 x 4 + 1 x 2 + 1 = 31. The cast needs the 16-bit format
  // asserted above.
  EXPECT_EQ(reinterpret_cast<const ushort*>(back.constScanLine(1))[1], voxels[7 * 4 + 3]);
  QString error;
  EXPECT_FALSE(saveImage("d.cimg", image, "CImg Auto", 0, &error));
  EXPECT_TRUE(error.contains("unsupported image type 'cimg'")) << error.toStdString();
}
