// Tiled snapshots of a viewer drawing quads under a real context: the one-tile snapshot is the
// framebuffer itself, oversampled tiles meet without a seam, a wider image keeps the vertical
// extent, factors that leave no tile are refused, the image dialog's values stay, a failed write
// keeps the old file, and the library's snapshot keys reach the viewer.
#include "FileSizeLimit.h"
#include "MessageBoxes.h"
#include "../meshdraw/ViewerCamera.h"
#include "QuadData.h"
#include "SnapshotDialog.h"
#include "VLTCamera.h"
#include "VexolithViewer.h"

#include "data/Colors.h"
#include "draw/GLFuncs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMap>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

namespace {

using vlt::meshdraw::lookDown;
using vlt::test::QuadData;
using vlt::test::redBox;
using vlt::test::redCentre;

// Counts the tiles a snapshot draws.
class TileViewer : public VexolithViewer {
public:
  int tiles = 0;

protected:
  void preDraw() override
  {
    if(tiling())
      ++tiles;
    VexolithViewer::preDraw();
  }
};

// Dialogs answered by the test: image dialogs by a function, file dialogs cancelled.
struct Boxes : MessageBoxes {
  std::function<int(QDialog&)> onExec = [](QDialog&) { return int(QDialog::Rejected); };
  QStringList fileCaptions;
  QStringList warnings;
  int exec(QDialog& dialog) override { return onExec(dialog); }
  QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&, QString*, bool) override
  {
    fileCaptions << caption;
    return QString();
  }
  void warning(QWidget*, const QString& title, const QString& text) override { warnings << title + "|" + text; }
};

double psnr(const QImage& a, const QImage& b)
{
  double sum = 0;
  for(int y = 0; y < a.height(); ++y)
    for(int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      for(const int d : {p.red() - q.red(), p.green() - q.green(), p.blue() - q.blue()})
        sum += double(d) * d;
    }
  const double mse = sum / (3.0 * a.width() * a.height());
  return mse == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mse);
}


class Snapshot : public ::testing::Test {
protected:
  void SetUp() override
  {
    vlt::Colors::instance()->setColor(vlt::Colors::Background, background);
    MessageBoxes::install(&boxes);
    viewer = std::make_unique<TileViewer>();
    viewer->setStateFileName(QString());  // no state from or for other tests (its size)
    viewer->imgDataMap = &map;
    map["Stack1"] = &quads;
    resize(240, 200);
    viewer->show();
    for(int i = 0; i < 20 && !viewer->isValid(); ++i)
      QApplication::processEvents();
    viewer->grabFramebuffer();  // first frame: GL set-up
    ASSERT_NE(vlt::glfuncs, nullptr);
    lookDown(*viewer);
    viewer->maxNbPeels = 2;
    viewer->setSnapshotFormat("PNG");
    // Flat patches with edges across the middle, where oversampled tiles meet.
    quads.addQuad(-40, -30, 10, 20, 0, QColor(220, 40, 40));
    quads.addQuad(5, -10, 45, 35, 1, QColor(40, 200, 60));
    quads.addQuad(-15, 5, 25, 15, 2, QColor(240, 240, 30));
  }
  void TearDown() override
  {
    if(viewer && viewer->isValid()) {
      viewer->makeCurrent();
      quads.releaseTextures();
      marker.releaseTextures();
      viewer->doneCurrent();
    }
    viewer.reset();
    MessageBoxes::install(nullptr);
    vlt::Colors::instance()->setColor(vlt::Colors::Background, background);
  }

  void resize(int w, int h)
  {
    viewer->resize(w, h);
    for(int i = 0; i < 5; ++i)
      QApplication::processEvents();
  }
  QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
  QImage snapshot(const QString& name, QSize size, double oversampling)
  {
    viewer->tiles = 0;
    EXPECT_TRUE(viewer->saveImageSnapshot(file(name), size, 95, oversampling));
    return QImage(file(name));
  }

  const QColor background{20, 20, 90};
  Boxes boxes;
  QuadData quads, marker;
  QMap<QString, vlt::ImgData*> map;
  QTemporaryDir dir;
  std::unique_ptr<TileViewer> viewer;
};

}

TEST_F(Snapshot, AtTheWidgetsSizeOneTileIsTheFramebuffer)
{
  ASSERT_TRUE(viewer->frameBufferSnapshot().save(file("grab.png")));
  const QImage snap = snapshot("snap.png", QSize(-1, -1), 1.0);
  EXPECT_EQ(viewer->tiles, 1);
  ASSERT_EQ(snap.size(), QSize(240, 200));
  EXPECT_EQ(viewer->snapshotSettings().quality, 95);
  EXPECT_EQ(viewer->snapshotSettings().finalSize, QSize(240, 200));

  if(!QFile::exists("/usr/bin/compare"))
    GTEST_SKIP() << "ImageMagick's compare is missing";
  QProcess compare;
  compare.start("/usr/bin/compare", {"-metric", "AE", file("grab.png"), file("snap.png"), "null:"});
  ASSERT_TRUE(compare.waitForFinished(30000));
  EXPECT_EQ(QString(compare.readAllStandardError()).trimmed(), "0");
  EXPECT_EQ(compare.exitCode(), 0);
}

TEST_F(Snapshot, OversampledTilesMeetWithoutASeam)
{
  for(const QSize size : {QSize(240, 200), QSize(241, 201)}) {
    SCOPED_TRACE(size.width());
    resize(size.width(), size.height());
    const QImage grab = viewer->frameBufferSnapshot().convertToFormat(QImage::Format_RGB32);
    const QImage snap = snapshot("over.png", QSize(-1, -1), 2.0).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(viewer->tiles, size.width() % 2 ? 9 : 4);
    ASSERT_EQ(snap.size(), grab.size());
    EXPECT_GT(psnr(snap, grab), 28.0);
    // Inside the flat patches, the seams at half the width and height included, the halved tiles
    // give the framebuffer's colours.
    int flat = 0, off = 0;
    for(int y = 1; y + 1 < grab.height(); ++y)
      for(int x = 1; x + 1 < grab.width(); ++x) {
        bool same = true;
        for(int dy = -1; dy <= 1; ++dy)
          for(int dx = -1; dx <= 1; ++dx)
            same = same && grab.pixel(x + dx, y + dy) == grab.pixel(x, y);
        if(!same)
          continue;
        ++flat;
        const QColor a = grab.pixelColor(x, y), b = snap.pixelColor(x, y);
        if(std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 || std::abs(a.blue() - b.blue()) > 2)
          ++off;
      }
    EXPECT_GT(flat, grab.width() * grab.height() / 2);
    EXPECT_EQ(off, 0);
  }
}

TEST_F(Snapshot, AWiderImageKeepsTheVerticalExtent)
{
  resize(800, 600);
  map.clear();
  marker.addQuad(60, 40, 70, 48, 0, QColor(250, 30, 30));
  map["Stack1"] = &marker;
  const QImage grab = viewer->frameBufferSnapshot();
  const auto [at, n] = redCentre(grab);
  ASSERT_GT(n, 20);
  const QRect box = redBox(grab);
  const QImage wide = snapshot("wide.png", QSize(1000, 300), 1.0);
  ASSERT_EQ(wide.size(), QSize(1000, 300));
  EXPECT_EQ(viewer->tiles, 2);
  // Half the scale, the widget's view centred: x' = 500 + (x - 400) / 2, y' = y / 2 (pixel centres).
  const auto [got, m] = redCentre(wide);
  ASSERT_GT(m, 0);
  EXPECT_NEAR(got.x() + 0.5, 500 + (at.x() + 0.5 - 400) / 2, 1.0);
  EXPECT_NEAR(got.y() + 0.5, (at.y() + 0.5) / 2, 1.0);
  // A quarter of the pixels, give or take a row or column of the halved quad on each side.
  EXPECT_NEAR(m, n / 4.0, (box.width() + box.height()) / 2.0 + 1);
}

TEST_F(Snapshot, FactorsThatLeaveNoTileAreRefused)
{
  ASSERT_EQ(viewer->width(), 240);
  for(const double factor : {0.0, -1.0, std::nan(""), 241.0, 1e-300}) {
    SCOPED_TRACE(factor);
    viewer->tiles = 0;
    EXPECT_FALSE(viewer->saveImageSnapshot(file("none.png"), QSize(-1, -1), 95, factor));
    EXPECT_EQ(viewer->tiles, 0);
    EXPECT_FALSE(QFile::exists(file("none.png")));
  }
  // The view still draws.
  EXPECT_EQ(viewer->frameBufferSnapshot().size(), QSize(240, 200));
}

TEST_F(Snapshot, TheImageDialogsValuesStayForLaterSnapshots)
{
  boxes.onExec = [](QDialog& d) {
    auto& dialog = dynamic_cast<SnapshotDialog&>(d);
    EXPECT_EQ(dialog.imageWidth->value(), 240);
    EXPECT_EQ(dialog.quality->value(), 95);
    dialog.imageWidth->setValue(120);
    dialog.imageHeight->setValue(90);
    dialog.quality->setValue(50);
    dialog.oversampling->setValue(2);
    dialog.whiteBackground->setChecked(true);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(viewer->saveImageSnapshot(file("dialog.png"), true));
  const QImage shot(file("dialog.png"));
  ASSERT_EQ(shot.size(), QSize(120, 90));
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(viewer->tiles, 1);  // a 120 x 100 tile covers the image
  EXPECT_EQ(vlt::Colors::instance()->color(vlt::Colors::Background), background);
  EXPECT_FALSE(viewer->tiling());
  const VexolithViewer::SnapshotSettings& s = viewer->snapshotSettings();
  EXPECT_EQ(s.finalSize, QSize(120, 90));
  EXPECT_EQ(s.quality, 50);
  EXPECT_EQ(s.oversampling, 2.0);

  // Without the dialog the same settings hold, with the view's own background.
  ASSERT_TRUE(viewer->saveImageSnapshot(file("later.png"), false));
  const QImage later(file("later.png"));
  EXPECT_EQ(later.size(), QSize(120, 90));
  EXPECT_EQ(later.pixelColor(0, 0), background);

  // Cancelled: nothing written, and the dialog kept the controls it does not set.
  boxes.onExec = [](QDialog& d) {
    EXPECT_EQ(dynamic_cast<SnapshotDialog&>(d).oversampling->value(), 2.0);
    return int(QDialog::Rejected);
  };
  EXPECT_TRUE(viewer->saveImageSnapshot(file("cancel.png"), true));
  EXPECT_FALSE(QFile::exists(file("cancel.png")));
}

TEST_F(Snapshot, AFailedWriteKeepsTheOldFile)
{
  {
    QFile old(file("old.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  {
    const vlt::test::FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.active());
    EXPECT_FALSE(viewer->saveImageSnapshot(file("old.png"), QSize(-1, -1), 95, 1.0));
  }
  QFile kept(file("old.png"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("old"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"old.png"}));
  EXPECT_FALSE(viewer->saveImageSnapshot(file("no/such/folder/x.png"), QSize(-1, -1), 95, 1.0));
}

TEST_F(Snapshot, TheLibrarysKeysReachTheViewersSnapshots)
{
  QApplication::clipboard()->clear();
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QCoreApplication::sendEvent(viewer.get(), &copy);
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(240, 200));

  QKeyEvent save(QEvent::KeyPress, Qt::Key_Print, Qt::ShiftModifier);
  QCoreApplication::sendEvent(viewer.get(), &save);
  EXPECT_EQ(boxes.fileCaptions, QStringList({"Choose a file name to save under"}));
  EXPECT_TRUE(boxes.warnings.isEmpty());
}
