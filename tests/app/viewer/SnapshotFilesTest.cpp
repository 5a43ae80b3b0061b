// Snapshot files from the main window under a real display: the process command's snapshot, the
// file choice and numbering of automatic snapshots, the wrong-extension question, movie frames on
// the window's updates, and a view file's camera kept over the data it brings.
#include "../meshdraw/ShownWindowFixture.h"
#include "../meshdraw/ViewerCamera.h"
#include "QuadData.h"
#include "SnapshotDialog.h"
#include "VLTCamera.h"

#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "draw/ImgData.h"

#include <QProcess>
#include <QTemporaryDir>

#include <array>

namespace {

using vlt::meshdraw::lookDown;
using vlt::test::QuadData;
using vlt::test::redCentre;

// The window's boxes, with the image dialog of interactive snapshots accepted as it stands.
struct FileBoxes : RecordingBoxes {
  int exec(QDialog& dialog) override
  {
    if(qobject_cast<SnapshotDialog*>(&dialog))
      return QDialog::Accepted;
    return RecordingBoxes::exec(dialog);
  }
};

// "FORMAT WIDTHxHEIGHT" of an image file, as ImageMagick's identify reads it.
QString identify(const QString& path)
{
  QProcess p;
  p.start("/usr/bin/identify", {"-format", "%m %wx%h", path});
  if(!p.waitForFinished(30000) || p.exitCode() != 0)
    return QString("unreadable: ") + p.readAllStandardError();
  return QString(p.readAllStandardOutput()).trimmed();
}


class SnapshotFiles : public vlt::meshdraw::ShownWindow {
protected:
  void SetUp() override
  {
    ShownWindow::SetUp();
    if(HasFatalFailure())
      return;
    if(!QFile::exists("/usr/bin/identify"))
      GTEST_SKIP() << "ImageMagick's identify is missing";
    MessageBoxes::install(&files);
    viewer->maxNbPeels = 2;  // quads only: two peels draw them as many would
    ui = &VexolithTestAccess::ui(*w);
    setup = VexolithTestAccess::setup(*w);
  }
  void TearDown() override
  {
    if(viewer && viewer->isValid()) {
      viewer->makeCurrent();
      marker.releaseTextures();
      viewer->doneCurrent();
    }
    ShownWindow::TearDown();
  }

  QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
  QStringList written() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
  QString size() const { return QString("%1x%2").arg(viewer->width()).arg(viewer->height()); }
  int asked() const { return files.titles.count("Choose a file name to save under"); }

  FileBoxes files;
  Ui_MainWindow* ui = nullptr;
  vlt::SetupProcess* setup = nullptr;
  QuadData marker;
  QTemporaryDir dir;
};

}

TEST_F(SnapshotFiles, TheProcessCommandKeepsTheVerticalExtentInTheFilesOwnFormat)
{
  w->setGLSize(800, 600);
  for(int i = 0; i < 10; ++i)
    QApplication::processEvents();
  ASSERT_EQ(size(), "800x600");
  // A marker up and right of the centre, the viewer drawing it instead of the window's stacks.
  const QMap<QString, vlt::ImgData*>* own = viewer->imgDataMap;
  QMap<QString, vlt::ImgData*> map{{"Stack1", &marker}};
  marker.addQuad(60, 40, 70, 48, 0, QColor(250, 30, 30));
  viewer->imgDataMap = &map;
  lookDown(*viewer);
  viewer->setSnapshotFormat("JPEG");
  const auto [at, n] = redCentre(viewer->frameBufferSnapshot());
  ASSERT_GT(n, 20);

  w->systemCommand(setup, 11, {file("wide.png"), "1000", "300", "90", "1"});
  EXPECT_TRUE(setup->processData()->snapshotDone);
  EXPECT_EQ(identify(file("wide.png")), "PNG 1000x300");
  EXPECT_EQ(viewer->snapshotSettings().format, "JPEG");
  const auto [got, m] = redCentre(QImage(file("wide.png")));
  ASSERT_GT(m, 0);
  EXPECT_NEAR(got.x() + 0.5, 500 + (at.x() + 0.5 - 400) / 2, 1.0);
  EXPECT_NEAR(got.y() + 0.5, (at.y() + 0.5) / 2, 1.0);

  // A factor that leaves no tile is a failed snapshot, reported to the process.
  for(const char* factor : {"0", "801"}) {
    w->systemCommand(setup, 11, {file("none.png"), "-1", "-1", "90", factor});
    EXPECT_FALSE(setup->processData()->snapshotDone);
    EXPECT_EQ(setup->errorMessage(), "Snapshot failed");
  }
  EXPECT_EQ(written(), QStringList({"wide.png"}));
  viewer->imgDataMap = own;
}

TEST_F(SnapshotFiles, AnEmptyNameAsksOnceThenOnlyTheCounterMoves)
{
  viewer->setSnapshotFileName(QString());
  viewer->setSnapshotCounter(0);
  files.fileAnswers << std::make_pair(file("shot"), QString("PNG (*.png)"));
  viewer->saveSnapshot(true, false);
  viewer->saveSnapshot(true, false);
  EXPECT_EQ(asked(), 1);
  EXPECT_EQ(written(), QStringList({"shot-0000.png", "shot-0001.png"}));
  EXPECT_EQ(identify(file("shot-0001.png")), "PNG " + size());
  EXPECT_EQ(viewer->snapshotSettings().fileName, file("shot.png"));
  EXPECT_EQ(viewer->snapshotSettings().counter, 2);

  // Without a number: the name itself; the named snapshot leaves the settings as they were.
  viewer->setSnapshotCounter(-1);
  viewer->saveSnapshot(true, false);
  EXPECT_TRUE(written().contains("shot.png"));
  viewer->setSnapshotCounter(5);
  viewer->saveSnapshot(file("once.png"));
  EXPECT_TRUE(written().contains("once.png"));
  EXPECT_EQ(viewer->snapshotSettings().fileName, file("shot.png"));
  EXPECT_EQ(viewer->snapshotSettings().counter, 5);
  EXPECT_EQ(asked(), 1);

  // A snapshot that cannot be written is reported, its number spent.
  viewer->setSnapshotFileName(file("no/such/a.png"));
  viewer->saveSnapshot(true, false);
  EXPECT_TRUE(files.titles.contains("Snapshot problem"));
  EXPECT_TRUE(files.texts.contains("Unable to save snapshot in\n" + file("no/such/a-0005.png")));
  EXPECT_EQ(viewer->snapshotSettings().counter, 6);
}

TEST_F(SnapshotFiles, AWrongExtensionIsFixedKeptOrCancelled)
{
  const struct {
    QMessageBox::StandardButton answer;
    const char* written;  // nothing for none
  } cases[] = {{QMessageBox::Yes, "x.png"}, {QMessageBox::No, "x.jpeg"}, {QMessageBox::Cancel, nullptr}};
  for(const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    for(const QString& f : written())
      QFile::remove(file(f));
    files.titles.clear();
    files.texts.clear();
    files.answer = c.answer;
    files.fileAnswers << std::make_pair(file("x.jpeg"), QString("PNG (*.png)"));
    ui->actionSaveScreenshot->trigger();
    EXPECT_EQ(files.titles, QStringList({"Choose a file name to save under", "Wrong extension"}));
    EXPECT_EQ(files.texts, QStringList({"x.jpeg has a wrong extension.\nSave as x.png instead ?"}));
    EXPECT_EQ(written(), c.written ? QStringList({c.written}) : QStringList());
    if(c.written) {
      EXPECT_EQ(identify(file(c.written)), "PNG " + size());  // the format chosen, whatever the name
    }
  }
}

TEST_F(SnapshotFiles, AMovieIsANumberedFrameAtEachUpdate)
{
  viewer->setSnapshotOversampling(0.5);
  viewer->setSnapshotQuality(0);
  const QStringList filters = VexolithViewer::filters().split(";;");
  files.fileAnswers << std::make_pair(file("clip.JPG"), filters[1]);
  ui->actionRecordMovie->setChecked(true);
  EXPECT_TRUE(files.titles.contains("Record movie"));
  EXPECT_EQ(viewer->snapshotSettings().format, "JPEG");
  EXPECT_EQ(viewer->snapshotSettings().oversampling, 1.0);
  EXPECT_EQ(viewer->snapshotSettings().quality, 95);
  w->systemCommand(nullptr, 0, {});
  w->systemCommand(nullptr, 0, {});
  EXPECT_EQ(written(), QStringList({"clip-0000.jpg", "clip-0001.jpg"}));
  EXPECT_EQ(identify(file("clip-0001.jpg")), "JPEG " + size());

  // Off: no frames.
  ui->actionRecordMovie->setChecked(false);
  w->systemCommand(nullptr, 0, {});
  EXPECT_EQ(written().size(), 2);

  // A name without a suffix takes the filter's format; a new movie starts at 0000.
  files.fileAnswers << std::make_pair(file("run"), filters[1]);
  ui->actionRecordMovie->setChecked(true);
  w->systemCommand(nullptr, 0, {});
  EXPECT_TRUE(written().contains("run-0000.png"));
  EXPECT_EQ(identify(file("run-0000.png")), "PNG " + size());
  ui->actionRecordMovie->setChecked(false);

  // A cancelled choice unchecks the action again and records nothing.
  ui->actionRecordMovie->setChecked(true);
  EXPECT_FALSE(ui->actionRecordMovie->isChecked());
  w->systemCommand(nullptr, 0, {});
  EXPECT_EQ(written().size(), 3);

  // So does a vector format, which has no writer, told once.
  files.fileAnswers << std::make_pair(file("clip.eps"), filters[0]);
  ui->actionRecordMovie->setChecked(true);
  EXPECT_FALSE(ui->actionRecordMovie->isChecked());
  EXPECT_TRUE(files.texts.contains("Movie frames cannot be saved as EPS images"));
  w->systemCommand(nullptr, 0, {});
  EXPECT_EQ(written().size(), 3);
  EXPECT_FALSE(files.titles.contains("Snapshot problem"));
  EXPECT_EQ(asked(), 0);
}

TEST_F(SnapshotFiles, AViewFilesCameraSurvivesTheDataItBrings)
{
  qglviewer::Camera* cam = viewer->QGLViewer::camera();
  ASSERT_EQ(cam, viewer->camera);
  cam->setPosition(qglviewer::Vec(3, 4, 250));
  w->setProjectFile(file("view.vltv"));
  ASSERT_TRUE(w->writeParms());
  cam->setPosition(qglviewer::Vec(0, 0, 5));
  w->readParms();
  EXPECT_NEAR(cam->position().z, 250, 1e-3);
  // The first data would reset the view; the file's camera stays.
  vlt::ImgData* d = w->addImgData("Stack1");
  d->meshBBox = {{-10, -10, -10, 10, 10, 10}};
  viewer->showNewData();
  EXPECT_NEAR(cam->position().x, 3, 1e-3);
  EXPECT_NEAR(cam->position().z, 250, 1e-3);
  // Later the view follows the data again: emptied, then new data, it is reset.
  d->meshBBox = {{0, 0, 0, 0, 0, 0}};
  viewer->showNewData();
  d->meshBBox = {{-10, -10, -10, 10, 10, 10}};
  viewer->showNewData();
  EXPECT_NEAR(cam->position().x, 0, 1e-9);
}
