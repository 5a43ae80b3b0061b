// What a new user opens can be seen and read in the real window: an 8-bit CT volume, a float
// volume and a scanned surface named on the command line fill part of the view, a signal projected
// on the imported surface (which is current, so the process needs no click) is drawn through a
// range colour map with its colour bar, an emptied store is no longer drawn, and deleted stacks
// give their textures back. Each case
// saves its picture under build/screenshots/readable.
#include "MeshDrawFixture.h"
#include "PythonOracle.h"
#include "ShownWindowFixture.h"
#include "ImgDataWidget.h"
#include "InrFile.h"
#include "StoreWidget.h"

#include "core/SetupProcess.h"
#include "data/ColorMapLookup.h"
#include "base/Units.h"
#include "data/Store.h"
#include "gui/ProcessDocsDialog.h"

#include <QMouseEvent>
#include <QOpenGLFunctions_3_0>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QWheelEvent>

#include <set>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

// The fixture files of readable_fixtures.py: "ct8", "float" or "surface".
QString makeFixture(const QString& kind, const QString& file, test::OracleResult& result)
{
  const QString path = QDir::current().filePath(file);
  result = test::runPython("tests/app/meshdraw/readable_fixtures.py", {kind, path});
  return path;
}

class ReadableView : public ShownWindow {
protected:
  // Opens a file as the program does with a file named on the command line: after the first
  // (empty) Load View.
  void openAsCommandLine(const QString& file)
  {
    w->setAutoOpenFile(file);
    QObject::connect(w.get(), &Vexolith::processFinished, w.get(), QOverload<>::of(&Vexolith::autoOpen));
    w->fileOpen(QString());
    ASSERT_TRUE(waitIdle()) << "the open did not finish";
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  }

  QImage frame() { return viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888); }

  // A stack "Temp" of that size whose stores all hold voxels and are shown.
  ImgData* addShownStack(const Vector<3, unsigned>& size)
  {
    ImgData* d = w->addImgData("Temp");
    if(!d)
      return nullptr;
    d->stack->setSize(size);
    for(Store* s : d->stack->stores()) {
      s->allocate();
      for(size_t i = 0; i < s->size(); ++i)
        s->data()[i] = ushort(i % 4000);
      s->setVisible(true);
      s->changed();
    }
    return d;
  }

  // The share of the picture's pixels that differ from the background.
  double shown(const QImage& img) const
  {
    size_t differ = 0;
    for(int y = 0; y < img.height(); ++y)
      for(int x = 0; x < img.width(); ++x)
        differ += near(img.pixelColor(x, y), background, 10) ? 0 : 1;
    return double(differ) / double(img.width() * img.height());
  }

  void save(const QImage& img, const QString& name) const
  {
    const QString dir = QString(VLT_BIN_DIR "/../screenshots/readable");
    QDir().mkpath(dir);
    EXPECT_TRUE(img.save(QDir(dir).filePath(name + ".png"))) << name.toStdString();
  }

  Mesh& mesh(const QString& stack) { return *VexolithTestAccess::setup(*w)->getMesh(stack, 0); }
};

}

// A file named on the command line, into an empty view.
struct CommandLineCase {
  const char* kind;
  const char* file;
};

class CommandLineFile : public ReadableView, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineFile, FillsPartOfTheView)
{
  test::OracleResult made;
  const QString file = makeFixture(GetParam().kind, GetParam().file, made);
  VLT_PYTHON_OR_SKIP(made);
  openAsCommandLine(file);
  const QImage img = frame();
  save(img, QString("command-line-%1").arg(GetParam().kind));
  EXPECT_GT(shown(img), 0.02) << "the data covers too little of the view";
}

INSTANTIATE_TEST_SUITE_P(ReadableView, CommandLineFile,
                         ::testing::Values(CommandLineCase{"ct8", "ct.tif"}, CommandLineCase{"float", "blobs.inr"},
                                           CommandLineCase{"surface", "scan.ply"}),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.kind); });

TEST_F(ReadableView, AStoreIsFirstShownOverItsOwnValuesAndKeepsAFunctionSetForIt)
{
  test::OracleResult made;
  const QString file = makeFixture("ct8", "ct.tif", made);
  VLT_PYTHON_OR_SKIP(made);
  openAsCommandLine(file);
  frame();
  Store* main = VexolithTestAccess::setup(*w)->getStack("", Process::CurrentStack)->getStore(Stack::MainStore, 0);
  ASSERT_NE(main, nullptr);
  // The CT's values lie between 0 and 255; the display's ramp runs over its middle 99 %.
  const auto& pts = main->transferFct().points();
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_LT(pts.back().first * 65535.0, 256.0);
  EXPECT_GT(pts.back().first, pts.front().first);
  EXPECT_EQ(main->transferFct(), main->rangeTransferFct());

  // A function the user set stays when all voxels change.
  TransferFunction red;
  red.add_rgba_point(0.0, {1, 0, 0, 0});
  red.add_rgba_point(0.002, {1, 0, 0, 1});
  main->setTransferFct(red);
  main->changed();
  frame();
  EXPECT_EQ(main->transferFct(), red);
}

// File > Open of another file into the stack and store shown: the store panel shows the new
// file's size and voxel size, and a function the user set for the old values gives way to the
// display's fit of the new ones; one set for the new file stays when it is opened again.
TEST_F(ReadableView, AnotherFileOpenedIntoTheShownStoreIsShownWithItsSizeAndItsOwnFunction)
{
  QTemporaryDir dir;
  const QString first = dir.filePath("first.inr"), second = dir.filePath("second.inr");
  std::vector<float> values(40 * 30 * 20);
  for(std::size_t i = 0; i < values.size(); ++i)
    values[i] = float(i % 1000);
  test::writeFloatInr(first, 40, 30, 20, values, 0.617);
  values.assign(64 * 64 * 64, 0.0f);
  for(std::size_t i = 0; i < values.size(); ++i)
    values[i] = float(5.43 * double(i % 4096) / 4095.0);
  test::writeFloatInr(second, 64, 64, 64, values, 0.5);
  Ui_MainWindow& ui = VexolithTestAccess::ui(*w);
  const auto fileOpen = [&](const QString& file) {
    boxes.fileAnswers = {{file, QString()}};
    ui.actionFileOpen->trigger();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    frame();
  };
  fileOpen(first);
  Stack* stack = VexolithTestAccess::setup(*w)->getStack("", Process::CurrentStack);
  ASSERT_NE(stack, nullptr);
  Store* main = stack->getStore(Stack::MainStore, 0);
  ASSERT_NE(main, nullptr);
  ImgDataWidget& dock = *ui.imgDataWidget;
  StoreWidget& panel = *dock.ui.storeWidget;
  const int stackRow = dock.model().stackNames().indexOf(stack->name());
  const int storeRow = dock.model().storeNames().value(stackRow).indexOf(Stack::MainStore);
  ASSERT_GE(storeRow, 0);
  const QModelIndex row = dock.model().index(storeRow, 0, dock.model().index(stackRow, 0));
  dock.ui.imgDataTree->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
  ASSERT_EQ(panel.store(), main);
  EXPECT_EQ(panel.ui.stackSize->text(), "40x30x20    0.617x0.617x0.617" + UM);

  // A function of the user's own, from the store's colour-map editor.
  const auto editColorMap = [&](const Color<float>& colour) {
    QTimer::singleShot(0, &panel.editor(), [&] {
      panel.editor().setPointColor(1, colour);
      panel.editor().accept();
    });
    panel.ui.colorMap->click();
  };
  editColorMap({1, 0, 0, 1});
  const TransferFunction red = main->transferFct();
  ASSERT_TRUE(main->transferFctSet());

  fileOpen(second);
  ASSERT_EQ(stack->getStore(Stack::MainStore, 0), main);
  EXPECT_EQ(panel.ui.stackSize->text(), "64x64x64    0.5x0.5x0.5" + UM);
  EXPECT_NE(main->transferFct(), red) << "the function set for the old values is dropped";
  EXPECT_EQ(main->transferFct(), main->rangeTransferFct()) << "fitted to the new values";

  editColorMap({0, 1, 0, 1});
  const TransferFunction green = main->transferFct();
  fileOpen(second);
  EXPECT_EQ(main->transferFct(), green) << "set for this file";
}

TEST_F(ReadableView, ASignalProjectedOnAnImportedSurfaceShowsItsColourBar)
{
  test::OracleResult madeVolume, madeSurface;
  const QString volume = makeFixture("ct8", "ct.tif", madeVolume);
  VLT_PYTHON_OR_SKIP(madeVolume);
  const QString surface = makeFixture("surface", "scan.ply", madeSurface);
  VLT_PYTHON_OR_SKIP(madeSurface);
  openAsCommandLine(volume);
  // The surface dropped on the window goes into the current stack, into view: it is current.
  w->autoOpen(surface, "Stack1");
  ASSERT_TRUE(waitIdle());
  Mesh& m = mesh("Stack1");
  EXPECT_EQ(m.ccName(), QString("Imported Ply"));

  // The next process acts on it without a click on its name.
  QStringList values;
  ASSERT_TRUE(getProcessParms("Mesh/Signal/Project Signal", values));
  ASSERT_TRUE(w->launchProcess("Mesh/Signal/Project Signal", values, Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  const QString signal = m.signal();
  ASSERT_TRUE(m.signalExists(signal));
  const Vector<2, double> bounds = m.signalBounds(signal);
  EXPECT_LT(bounds[0], bounds[1]);

  // Drawn through a range map: the colour bar carries the signal's bounds and name.
  const ColorMap& map = m.signalColorMap(signal);
  EXPECT_EQ(map.type, ColorMap::RANGE);
  ImgData::colorBar.setBounds(0, 0);
  ImgData::colorBar.label.clear();
  // With the volume hidden, as the user would to see the surface inside it.
  VexolithTestAccess::setup(*w)->getStack("Stack1", 0)->getStore(Stack::MainStore, 0)->hide();
  const QImage img = frame();
  save(img, "projected-signal");
  EXPECT_DOUBLE_EQ(ImgData::colorBar.vmin, bounds[0]);
  EXPECT_DOUBLE_EQ(ImgData::colorBar.vmax, bounds[1]);
  EXPECT_TRUE(ImgData::colorBar.label.startsWith(signal)) << ImgData::colorBar.label.toStdString();
  // The bar's foot and head show the ends of the map, not the background.
  const Colorbar& bar = ImgData::colorBar;
  const double bw = bar.width * viewer->width(), bh = bar.height * viewer->height();
  const int x = int(viewer->width() - 30 - bw / 2), y0 = int(0.5 * (viewer->height() - bh));
  const QColor foot = img.pixelColor(x, viewer->height() - 1 - y0 - 3), head = img.pixelColor(x, viewer->height() - y0 - int(bh) + 3);
  EXPECT_TRUE(near(foot, getColor(map, 0, int(std::floor(bounds[0]))), 40)) << name(foot);
  EXPECT_TRUE(near(head, map.colors.back(), 40)) << name(head);
}

TEST_F(ReadableView, DataAddedOutsideTheViewKeepsTheCameraAndIsNamedInTheStatusBar)
{
  test::OracleResult made;
  const QString file = makeFixture("ct8", "ct.tif", made);
  VLT_PYTHON_OR_SKIP(made);
  openAsCommandLine(file);
  qglviewer::Camera* camera = viewer->QGLViewer::camera();
  const qglviewer::Vec position = camera->position();

  // A second stack far to the side of the first.
  w->autoOpen(file, "Stack2");
  ASSERT_TRUE(waitIdle());
  Stack* second = VexolithTestAccess::setup(*w)->getStack("Stack2", 0);
  ASSERT_NE(second, nullptr);
  second->setOrigin(Vector<3, double>(5000.0, 0.0, 0.0));
  QString status;
  QObject::connect(w.get(), &Vexolith::updateStatusBar, [&status](const QString& text) { status = text; });
  w->updateStateFromProcess(nullptr, false);
  QCoreApplication::processEvents();
  EXPECT_LT((camera->position() - position).norm(), 1e-9);
  EXPECT_TRUE(status.contains("Stack2") && status.contains("outside the view")) << status.toStdString();
}

// A store emptied beside one that keeps the grid's voxels (a view whose file for it did not read)
// shows nothing: the texture of the voxels it held goes, the other store's stays.
TEST_F(ReadableView, AnEmptiedStoreIsNoLongerDrawn)
{
  ImgData* d = addShownStack(Vector<3, unsigned>(16u, 12u, 8u));
  ASSERT_NE(d, nullptr);
  frame();
  ASSERT_EQ(d->stores.size(), 2u);
  ASSERT_NE(d->stores[0].texture, 0u) << "Main was not drawn";
  ASSERT_NE(d->stores[1].texture, 0u) << "Work was not drawn";

  d->stack->getStore("Main", 0)->reset();
  frame();
  EXPECT_EQ(d->stores[0].texture, 0u);
  EXPECT_NE(d->stores[1].texture, 0u);
  w->deleteImgData("Temp");
}

TEST_F(ReadableView, DeletingStacksGivesTheirTexturesBack)
{
  auto* gl = viewer->context()->versionFunctions<QOpenGLFunctions_3_0>();
  ASSERT_NE(gl, nullptr);
  // The texture names alive in the viewer's context.
  const auto live = [&] {
    viewer->makeCurrent();
    int n = 0;
    for(GLuint t = 1; t < 4096; ++t)
      n += gl->glIsTexture(t) ? 1 : 0;
    viewer->doneCurrent();
    return n;
  };
  frame();
  const int before = live();
  for(int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    ImgData* d = addShownStack(Vector<3, unsigned>(32u, 24u, 16u));
    ASSERT_NE(d, nullptr);
    frame();
    size_t textures = 0;
    for(const VolumeStore& v : d->stores)
      textures += (v.texture ? 1 : 0) + (v.colormap ? 1 : 0);
    ASSERT_GE(textures, 2u) << "the stack was not drawn";
    w->deleteImgData("Temp");
    frame();
    EXPECT_EQ(live(), before) << "textures of the deleted stack are still held";
  }
}

TEST_F(ReadableView, APressOrAWheelTurnInTheViewerTakesTheFocusFromASidePanel)
{
  QWidget* panel = VexolithTestAccess::ui(*w).GlobalBrightness;
  const QPoint centre(viewer->width() / 2, viewer->height() / 2);
  const auto focusPanel = [&] {
    panel->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(w->focusWidget(), panel);
  };

  focusPanel();
  QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewer, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewer, &release);
  EXPECT_EQ(w->focusWidget(), viewer);

  // The first wheel turn after a click in a panel zooms the view.
  focusPanel();
  const double distance = (viewer->QGLViewer::camera()->position() - viewer->QGLViewer::camera()->pivotPoint()).norm();
  const double zoom = viewer->camera->frame->zoom;
  QWheelEvent wheel(QPointF(centre), QPointF(viewer->mapToGlobal(centre)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(viewer, &wheel);
  EXPECT_EQ(w->focusWidget(), viewer);
  const double distanceAfter =
    (viewer->QGLViewer::camera()->position() - viewer->QGLViewer::camera()->pivotPoint()).norm();
  EXPECT_TRUE(viewer->camera->frame->zoom != zoom || distanceAfter != distance) << "the wheel did not zoom";
}

TEST_F(ReadableView, ProcessDocsShowEveryProcessWithItsParameterTableReadably)
{
  vlt::ProcessDocsDialog dialog(w.get());
  auto* text = dialog.findChild<QTextBrowser*>("documentation");
  ASSERT_NE(text, nullptr);
  const QString shown = text->toPlainText(), flat = shown.simplified();
  QString missing;
  for(const ProcessDefinition& def : processes) {
    if(!flat.contains(def.name.simplified()))
      missing += def.name + "\n";
    for(int i = 0; i < def.parmNames.size(); ++i)
      if(!flat.contains(def.parmDescs.value(i).simplified()))
        missing += def.name + ": " + def.parmDescs.value(i) + "\n";
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
  // Characters outside ASCII and the line breaks of a description come through.
  EXPECT_TRUE(shown.contains(QString::fromUtf8("Maximum area (\u00b5m\u00b2) for low")));
  EXPECT_TRUE(shown.contains("Fill holes in stack.\nUse after Edge Detect."));
  dialog.resize(800, 900);
  dialog.show();
  QCoreApplication::processEvents();
  save(dialog.grab().toImage(), "process-docs");
}
