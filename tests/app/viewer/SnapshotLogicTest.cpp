// What snapshots and the viewer's state file do without drawing: the tiles of a snapshot, pasting
// them, the names of snapshot and movie files, and the "GLFormat" element of the state file.
#include "FileSizeLimit.h"
#include "GLFormatXml.h"
#include "PythonOracle.h"
#include "SnapshotNames.h"
#include "SnapshotTiles.h"
#include "VexolithViewer.h"

#include <QDir>
#include <QFile>
#include <QGLFormat>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// The half extents are half the widget's size, so one world unit is one widget pixel and the
// expected frustums below can be read as pixels.
vlt::SnapshotView orthoView(int w, int h, int fw, int fh, double oversampling, bool expand = true)
{
  vlt::SnapshotView v;
  v.width = w;
  v.height = h;
  v.finalWidth = fw;
  v.finalHeight = fh;
  v.oversampling = oversampling;
  v.expand = expand;
  v.zNear = 1;
  v.zFar = 100;
  v.orthoHalfWidth = w / 2.0;
  v.orthoHalfHeight = h / 2.0;
  return v;
}

}

TEST(SnapshotTiles, PlanOfEachShapeAndFactor)
{
  struct Case {
    const char* what;
    vlt::SnapshotView view;
    int subW, subH, columns, rows;
    bool keepsHeight;
    vlt::TileFrustum first, last;  // of tile (0, 0) and of the last column and row
  };
  vlt::SnapshotView perspective = orthoView(800, 600, 800, 600, 1);
  perspective.perspective = true;
  // With a half height of 1 the half width is 800 / 600 = 4/3, the bounds expected in the
  // perspective case.
  perspective.fieldOfView = M_PI / 2;  // tan(fov / 2) = 1 at zNear 1
  // Tile (0, 0) is the top left one, and tiles keep their full size even where they run past the
  // image. In the wider case 600 units of height fall on 300 pixels, 2 units each, so the image
  // spans -1000 to 1000 and an 800 pixel tile covers 1600 units, from -1000 to 600. Without
  // expanding, 800 units fall on 1000 pixels, 0.8 each, and the first tile ends at -400 + 640 =
  // 240.
  const Case cases[] = {
    {"the widget's size: one tile, the camera's own frustum", orthoView(800, 600, 800, 600, 1), 800, 600, 1, 1,
     false, {-400, 400, -300, 300, 1, 100}, {-400, 400, -300, 300, 1, 100}},
    {"oversampling 2: four half tiles", orthoView(800, 600, 800, 600, 2), 400, 300, 2, 2, false,
     {-400, 0, 0, 300, 1, 100}, {0, 400, -300, 0, 1, 100}},
    {"odd sizes need a third column and row", orthoView(801, 601, 801, 601, 2), 400, 300, 3, 3, false,
     {-400.5, -0.5, 0.5, 300.5, 1, 100}, {399.5, 799.5, -599.5, -299.5, 1, 100}},
    {"wider than the widget: the height is kept", orthoView(800, 600, 1000, 300, 1), 800, 600, 2, 1, true,
     {-1000, 600, -900, 300, 1, 100}, {600, 2200, -900, 300, 1, 100}},
    {"wider without expanding: the width is kept, cropped", orthoView(800, 600, 1000, 300, 1, false), 800, 600, 2,
     1, false, {-400, 240, -360, 120, 1, 100}, {240, 880, -360, 120, 1, 100}},
    {"taller than the widget: the width is kept", orthoView(800, 600, 300, 600, 1), 800, 600, 1, 1, false,
     {-400, 1733.3333333333333, -800, 800, 1, 100}, {-400, 1733.3333333333333, -800, 800, 1, 100}},
    {"perspective", perspective, 800, 600, 1, 1, false, {-4.0 / 3, 4.0 / 3, -1, 1, 1, 100},
     {-4.0 / 3, 4.0 / 3, -1, 1, 1, 100}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto plan = vlt::planTiles(c.view);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->subWidth, c.subW);
    EXPECT_EQ(plan->subHeight, c.subH);
    EXPECT_EQ(plan->columns, c.columns);
    EXPECT_EQ(plan->rows, c.rows);
    EXPECT_EQ(plan->keepsHeight, c.keepsHeight);
    // The pair's number picks the tile: 0 the first, 1 the last. In a plan of one tile both are
    // the same, and so are the expected values.
    for(const auto& t : {std::make_pair(0, c.first), std::make_pair(1, c.last)}) {
      const vlt::TileFrustum f = t.first ? plan->frustum(plan->columns - 1, plan->rows - 1) : plan->frustum(0, 0);
      const vlt::TileFrustum& want = t.second;
      EXPECT_NEAR(f.left, want.left, 1e-9);
      EXPECT_NEAR(f.right, want.right, 1e-9);
      EXPECT_NEAR(f.bottom, want.bottom, 1e-9);
      EXPECT_NEAR(f.top, want.top, 1e-9);
      EXPECT_EQ(f.zNear, want.zNear);
      EXPECT_EQ(f.zFar, want.zFar);
    }
    // Neighbouring tiles meet: no gap and no overlap in the frustum or in the image.
    if(plan->columns > 1) {
      EXPECT_DOUBLE_EQ(plan->frustum(0, 0).right, plan->frustum(1, 0).left);
      EXPECT_DOUBLE_EQ(plan->region(0, 0).xMax, plan->region(1, 0).xMin);
    }
  }

  // The widened snapshot's tile regions span the whole image in widget pixels, text scaled to it.
  const auto wide = vlt::planTiles(orthoView(800, 600, 1000, 300, 1));
  // At 600 / 300 = 2 widget pixels per image pixel the image is 2000 wide around the centre 400,
  // so it starts at -600. The first tile adds 1600 and ends at 1000, where this one begins.
  const vlt::TileRegion r = wide->region(1, 0);
  EXPECT_DOUBLE_EQ(wide->region(0, 0).xMin, -600);
  EXPECT_DOUBLE_EQ(r.xMin, 1000);
  EXPECT_DOUBLE_EQ(r.xMax, 2600);
  EXPECT_DOUBLE_EQ(r.yMax, 1200);
  EXPECT_DOUBLE_EQ(r.textScale, 0.5);
}

TEST(SnapshotTiles, FactorsAndSizesThatLeaveNoTileAreRefused)
{
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // A tile's size is the widget's size divided by the factor, cut to a whole number: 800 / 801
  // gives 0, and 700 still leaves a width of 1 but a height of 0. At 1e-300 the quotient is far
  // beyond the range of int, so it has to be refused rather than converted.
  const struct {
    const char* what;
    vlt::SnapshotView view;
  } cases[] = {
    {"factor 0", orthoView(800, 600, 800, 600, 0)},
    {"negative factor", orthoView(800, 600, 800, 600, -2)},
    {"not a number", orthoView(800, 600, 800, 600, nan)},
    {"infinite factor", orthoView(800, 600, 800, 600, inf)},
    {"above the width", orthoView(800, 600, 800, 600, 801)},
    {"above the height only", orthoView(800, 600, 800, 600, 700)},
    {"a factor so small a tile overflows", orthoView(800, 600, 800, 600, 1e-300)},
    {"no image", orthoView(800, 600, 0, 600, 1)},
    {"no widget", orthoView(0, 600, 800, 600, 1)},
  };
  for(const auto& c : cases)
    EXPECT_FALSE(vlt::planTiles(c.view)) << c.what;
}

TEST(SnapshotTiles, PastingCutsTheLastTilesAtTheBorder)
{
  // The widget's 4 pixels over factor 2 give the tile size. 5 / 2 and 3 / 2 rounded up give the
  // columns and rows, so the last ones stick out by one pixel.
  const auto plan = vlt::planTiles(orthoView(4, 4, 5, 3, 2));  // 2 x 2 tiles, 3 columns, 2 rows
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->columns, 3);
  ASSERT_EQ(plan->rows, 2);
  QImage image(5, 3, QImage::Format_ARGB32);
  image.fill(Qt::black);
  for(int i = 0; i < 3; ++i)
    for(int j = 0; j < 2; ++j) {
      QImage tile(2, 2, QImage::Format_RGB32);
      // The colour encodes the tile's column and row, so a misplaced tile shows up. The added 1
      // keeps tile (0, 0) apart from the black the image was filled with.
      tile.fill(QColor(10 * i + 1, 10 * j + 1, 0));
      EXPECT_TRUE(vlt::pasteTile(image, tile, *plan, i, j));
    }
  // Integer division finds the tile a pixel came from: x = 4 belongs to column 2, of which only
  // the left half fits.
  for(int y = 0; y < 3; ++y)
    for(int x = 0; x < 5; ++x)
      EXPECT_EQ(image.pixelColor(x, y), QColor(10 * (x / 2) + 1, 10 * (y / 2) + 1, 0)) << x << "," << y;
  // A null tile or one of another size than planned is refused, not scaled.
  EXPECT_FALSE(vlt::pasteTile(image, QImage(), *plan, 0, 0));
  EXPECT_FALSE(vlt::pasteTile(image, QImage(3, 2, QImage::Format_RGB32), *plan, 0, 0));
}

TEST(SnapshotNames, NumbersExtensionsAndMovieFormats)
{
  const QString here = QDir::currentPath();
  // The number has at least four digits and a longer one is not cut. An extension already in the
  // name wins over the format, and the stem ends at the first dot, so my.fig.PNG becomes
  // my-12345.PNG. A %1 in the folder must survive as plain text, and a relative name is made
  // absolute. The corrected name, in contrast, loses only what follows its last dot.
  const std::pair<QString, QString> numbered[] = {
    {vlt::numberedSnapshotName("/data/clip", 0, "JPEG"), "/data/clip-0000.jpg"},
    {vlt::numberedSnapshotName("/data/shot.png", 12, "JPEG"), "/data/shot-0012.png"},
    {vlt::numberedSnapshotName("/data/my.fig.PNG", 12345, "PNG"), "/data/my-12345.PNG"},
    {vlt::numberedSnapshotName("/da%1ta/x.bmp", 3, "BMP"), "/da%1ta/x-0003.bmp"},
    {vlt::numberedSnapshotName("rel/x", 7, "PPM"), here + "/rel/x-0007.ppm"},
    {vlt::correctedSnapshotName("/data/a.b.jpeg", "JPEG"), "/data/a.b.jpg"},
  };
  for(const auto& n : numbered)
    EXPECT_EQ(n.first, n.second);

  const std::vector<std::pair<QString, QString>>& table = VexolithViewer::extToFilter;
  const QStringList filters = VexolithViewer::filters().split(";;");
  ASSERT_EQ(filters.size(), 4);
  EXPECT_EQ(filters[1], "PNG images (*.png)");
  // A known suffix, in any case, decides the format over the filter and is taken off the frame
  // name. Without a suffix, or with an unknown one such as tiff, the filter decides and the name
  // stays whole.
  const struct {
    const char* file;
    QString filter;
    const char* format;
    const char* frames;
  } movies[] = {
    {"/m/clip.JPG", filters[1], "JPEG", "/m/clip"},
    {"/m/clip.jpeg", filters[1], "JPEG", "/m/clip"},
    {"/m/run", filters[1], "PNG", "/m/run"},
    {"/m/run.Bmp", filters[0], "BMP", "/m/run"},
    {"/m/v.ps", filters[0], "PS", "/m/v"},
    {"/m/v.tiff", filters[0], "JPEG", "/m/v.tiff"},
  };
  for(const auto& m : movies) {
    const auto [format, frames] = vlt::movieFormat(m.file, m.filter, table);
    EXPECT_EQ(format, m.format) << m.file;
    EXPECT_EQ(frames, m.frames) << m.file;
  }

  EXPECT_EQ(vlt::snapshotFormatOf("a.JPEG"), "JPEG");
  EXPECT_EQ(vlt::snapshotFormatOf("a.b.png"), "PNG");
  EXPECT_EQ(vlt::snapshotFormatOf("a.tif"), "");
  // PS, which movieFormat can return, is not in this list, so a format found for a movie is not
  // necessarily one of these.
  EXPECT_EQ(vlt::snapshotFormats(), QStringList({"JPEG", "PNG", "PPM", "BMP"}));
  EXPECT_EQ(vlt::snapshotFilter("JPEG"), "JPEG (*.jpg)");
  EXPECT_EQ(vlt::formatOfFilter("PPM (*.ppm)"), "PPM");
}

// The state file of a viewer written with a default format of the test's own, read back.
class StateXml : public ::testing::Test {
protected:
  // The default format is shared by the whole process, so each test's changes are undone for the
  // tests that follow.
  void SetUp() override { saved = QGLFormat::defaultFormat(); }
  void TearDown() override { QGLFormat::setDefaultFormat(saved); }

  QGLFormat saved;
  QTemporaryDir dir;
};

TEST_F(StateXml, GLFormatAttributesInTableOrderSizesOnlyWhereTheirOptionIsOn)
{
  QGLFormat f;
  f.setSampleBuffers(true);
  f.setSamples(4);
  f.setDepthBufferSize(24);
  f.setAlphaBufferSize(8);
  // Comes after the size, so that the option ends up off whatever setting a size does to it. No
  // alphaBufferSize is expected below although 8 was set.
  f.setAlpha(false);
  f.setStencil(false);
  f.setRedBufferSize(5);
  QGLFormat::setDefaultFormat(f);
  const QString path = dir.filePath("state.xml");
  {
    VexolithViewer viewer;
    viewer.setStateFileName(path);
    viewer.saveStateToFile();
  }
  const auto r = vlt::test::runPython("tests/app/viewer/state_xml.py", {path});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject json = r.json();
  EXPECT_EQ(json["root"].toString(), "QGLViewer");
  const QJsonArray formats = json["formats"].toArray();
  ASSERT_EQ(formats.size(), 1);
  QStringList got;
  for(const auto& a : formats[0].toArray())
    got << a.toArray()[0].toString() + "=" + a.toArray()[1].toString();
  // The red size has no option of its own and appears because it was set, while green and blue,
  // left alone, are absent.
  EXPECT_EQ(got, QStringList({"accum=no", "alpha=no", "depth=yes", "depthBufferSize=24", "doubleBuffer=yes",
                              "directRendering=yes", "hasOverlay=no", "rgba=yes", "redBufferSize=5",
                              "sampleBuffers=yes", "samples=4", "stereo=no", "stencil=no"}));
  // The element comes after the children already in the root.
  EXPECT_EQ(json["children"].toArray().last().toString(), "GLFormat");

  // Without sample buffers there is no sample count.
  f.setSampleBuffers(false);
  QDomDocument doc;
  // The count of 4 is still set in the format, so it is the switched-off option that drops the
  // attribute.
  EXPECT_FALSE(vlt::glFormatElement(f, doc).hasAttribute("samples"));
}

TEST_F(StateXml, ReadingAppliesEveryGLFormatInOrder)
{
  // These values differ from the ones in the document, so a setting that was applied can be told
  // from one that was left alone.
  QGLFormat start;
  start.setDepthBufferSize(16);
  start.setAccum(false);
  QGLFormat::setDefaultFormat(start);
  QDomDocument doc;
  doc.setContent(QString("<QGLViewer>"
                         "<GLFormat depth=\"No\" depthBufferSize=\"32\" accum=\"yes\" accumBufferSize=\"8\""
                         " stereo=\"YES\" sampleBuffers=\"yes\" samples=\"2\" alpha=\"true\"/>"
                         "<GLFormat samples=\"six\" stereo=\"no\" rgba=\"yes\" greenBufferSize=\"6\"/>"
                         "</QGLViewer>"));
  VexolithViewer viewer;
  // Both elements act on the same default format, one after the other, and an attribute the second
  // leaves out keeps what the first set. The samples are 2 after the first, so the 0 below shows
  // that the second was applied.
  viewer.initFromDOMElement(doc.documentElement());
  const QGLFormat f = QGLFormat::defaultFormat();
  EXPECT_FALSE(f.depth());  // "No" in any case, and its size is then ignored
  EXPECT_EQ(f.depthBufferSize(), 16);
  EXPECT_FALSE(f.accum());  // never read back
  EXPECT_FALSE(f.alpha());  // only "yes" is yes
  EXPECT_FALSE(f.stereo());  // the second element wins
  EXPECT_EQ(f.samples(), 0);  // "six" reads as 0
  EXPECT_EQ(f.greenBufferSize(), 6);

  // The state file of the current folder is read the same way, and nothing without one.
  const QString cwd = QDir::currentPath();
  // The state file is looked up by a relative name, hence the move to the empty folder. The format
  // goes back to start so that the call without a file has to leave depth on.
  QDir::setCurrent(dir.path());
  QGLFormat::setDefaultFormat(start);
  VexolithViewer::initFormat();
  EXPECT_TRUE(QGLFormat::defaultFormat().depth());
  {
    QFile file(".qglviewer.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE QGLVIEWER>\n<QGLViewer><GLFormat depth=\"no\" stereo=\"yes\"/></QGLViewer>\n");
  }
  VexolithViewer::initFormat();
  EXPECT_FALSE(QGLFormat::defaultFormat().depth());
  EXPECT_TRUE(QGLFormat::defaultFormat().stereo());
  // Leaves the temporary folder before it is removed, and later tests resolve relative names as
  // before.
  QDir::setCurrent(cwd);
}

TEST_F(StateXml, AFailedWriteKeepsTheOldStateFile)
{
  const QString path = dir.filePath("state.xml");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("<old/>");
  }
  VexolithViewer viewer;
  viewer.setStateFileName(path);
  {
    // The limit holds to the end of this block, so the checks after it run without it. The state
    // document does not fit in 64 bytes, so saving fails partway.
    const vlt::test::FileSizeLimit limit(64);
    ASSERT_TRUE(limit.active());
    viewer.saveStateToFile();
  }
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("<old/>"));
  // The single entry shows that the failed save left no partial file beside the old one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"state.xml"}));
  viewer.setStateFileName(QString());  // its own destruction writes nothing more here
}
