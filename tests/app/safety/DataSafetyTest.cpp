// A user's files and data through the main window with the program's own processes: Save All
// over a raw file, floating-point volumes, File > Open by suffix, of another size and over changed
// data, numbers that are not numbers, runs that change nothing, closing with unsaved data, a
// refused mesh file, an import beside unsaved work and Load All when it no longer reads, Stop
// during a blur, and the stack panel after an open.
#include "../meshdraw/MeshWindowFixture.h"
#include "DialogDriver.h"
#include "GreyTiff.h"
#include "InrFile.h"
#include "TextFile.h"

#include "ImgDataWidget.h"
#include "ProcessParmsModel.h"
#include "StackWidget.h"
#include "StackProcessFilters.hpp"
#include "StackProcessSystem.hpp"

#include "base/Units.h"
#include "core/ProcessDefinition.h"
#include "core/ProcessThread.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QBuffer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

using namespace vlt;
using namespace vlt::meshdraw;
using vlt::test::writeFloatInr;
using vlt::test::writeTiff;

namespace {

class DataSafety : public MeshWindowFixture {
protected:
  void SetUp() override
  {
    MeshWindowFixture::SetUp();
    ui = &VexolithTestAccess::ui(*w);
  }

  QString path(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }
  // File > Open with the file chosen in its dialog.
  bool open(const QString& file)
  {
    boxes.fileAnswers = {{file, QString()}};
    ui->actionFileOpen->trigger();
    return waitIdle();
  }
  QString status()
  {
    QCoreApplication::processEvents();
    return w->statusBar()->currentMessage();
  }
  Store& mainStore() { return *data->stack->getStore("Main", Stack::CreateStore); }
  // A triangle the user made in "Mesh", never saved, then surf.obj imported beside it into "OBJ
  // Import".
  void importBesideUnsavedSurface()
  {
    Geometry made;
    made.pos = {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)};
    made.faces = {{0, 1, 2}};
    buildComplex(*data->mesh, made);
    data->mesh->updateAll("Mesh");
    ASSERT_TRUE(data->mesh->unsaved());
    test::writeFile(path("surf.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 3 2 4\n");
    boxes.answer = QMessageBox::Yes;
    ASSERT_TRUE(w->launchProcess("Mesh/System/Import", {"Stack1", path("surf.obj"), "Imported", "No", "No", "No"},
                                 Process::run_action, false));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(data->mesh->ccNames(), QStringList({"Mesh", "OBJ Import"}));
  }
  Store& workStore() { return *data->stack->getStore("Work", Stack::CreateStore); }
  // The stored values of a process with some of them replaced, by parameter name.
  static QStringList values(const QString& process, const std::map<QString, QString>& replaced)
  {
    const ProcessDefinition* def = getProcessDefinition(process);
    EXPECT_NE(def, nullptr) << process.toStdString();
    if(!def)
      return {};
    QStringList out = def->parms;
    for(const auto& r : replaced)
      out[def->parmNames.indexOf(r.first)] = r.second;
    return out;
  }
  bool blur()
  {
    const QString name = "Stack/Filters/Gaussian Blur Stack";
    return w->launchProcess(name, values(name, {{"X Sigma", "1"}, {"Y Sigma", "1"}, {"Z Sigma", "1"}}),
                            Process::run_action, false)
           && waitIdle();
  }

  QTemporaryDir dir;
  Ui_MainWindow* ui = nullptr;
};

}

// Save All over data opened from an 8-bit TIFF: with no view file yet it asks for one, then asks
// before replacing the TIFF, naming it; declined, the TIFF keeps every byte and the status line
// says what was left. No message names an empty file.
TEST_F(DataSafety, SaveAllAsksBeforeReplacingARawFile)
{
  const QString raw = path("liver.tif");
  std::vector<uint8_t> v(8 * 8 * 4);
  for(std::size_t i = 0; i < v.size(); ++i)
    v[i] = uint8_t(i % 200);
  writeTiff(raw, 8, 8, 4, v, SAMPLEFORMAT_UINT);
  const QByteArray before = test::readFile(raw);
  ASSERT_TRUE(open(raw));
  ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  ASSERT_EQ(mainStore().file(), raw);
  EXPECT_FALSE(mainStore().unsaved());
  ASSERT_TRUE(blur());
  EXPECT_TRUE(mainStore().unsaved());
  ASSERT_TRUE(w->projectFile().isEmpty());

  const QString view = path("work.vltv");
  QString question;
  test::whenDialogShows([&](QDialog& d) {
    auto* files = qobject_cast<QFileDialog*>(&d);
    if(!files) {
      d.reject();
      return;
    }
    files->selectFile(view);
    QMetaObject::invokeMethod(files, "accept");
    test::whenDialogShows([&](QDialog& next) {
      auto* box = qobject_cast<QMessageBox*>(&next);
      if(!box) {
        next.reject();
        return;
      }
      question = box->text();
      box->button(QMessageBox::No)->click();
    });
  });
  ui->actionFileSaveAll->trigger();
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(question.contains(raw)) << question.toStdString();
  EXPECT_TRUE(question.contains("Stack1/Main")) << question.toStdString();
  EXPECT_EQ(test::readFile(raw), before);
  EXPECT_TRUE(QFile::exists(view));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  const QString line = status();
  EXPECT_TRUE(line.startsWith("Save All did not save")) << line.toStdString();
  EXPECT_TRUE(line.contains(raw)) << line.toStdString();
  EXPECT_TRUE(mainStore().unsaved());
}

// A floating-point volume (INR and TIFF) of values 0 to 5.4 fills the 16-bit range and the status
// line tells the two end values; an integer volume keeps its values.
TEST_F(DataSafety, FloatVolumesSpanTheRangeAndSayHow)
{
  const unsigned n = 6 * 5 * 2;
  std::vector<float> f(n);
  for(unsigned i = 0; i < n; ++i)
    f[i] = 5.4f * float(i) / float(n - 1);
  writeFloatInr(path("float.inr"), 6, 5, 2, f);
  writeTiff(path("float.tif"), 6, 5, 2, f, SAMPLEFORMAT_IEEEFP);
  std::vector<double> d(f.begin(), f.end());
  writeTiff(path("double.tif"), 6, 5, 2, d, SAMPLEFORMAT_IEEEFP);

  for(const char* name : {"float.inr", "float.tif", "double.tif"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(open(path(name)));
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    Store& s = mainStore();
    ASSERT_EQ(s.size(), n);
    s.updateHistogram();
    EXPECT_EQ(s.bounds(), std::make_pair(0.0, 65535.0));
    // Linear: every voxel keeps its own level, the middle one lands half way.
    EXPECT_EQ(std::set<ushort>(s.data().begin(), s.data().end()).size(), n);
    EXPECT_NEAR(s.data()[n / 2], 65535.0 * (n / 2) / (n - 1), 1.0);
    const QString line = status();
    EXPECT_TRUE(line.contains("float voxels 0 to 5.4 mapped onto 0 to 65535")) << line.toStdString();
  }

  std::vector<uint16_t> counts(n);
  for(unsigned i = 0; i < n; ++i)
    counts[i] = uint16_t(100 + 10 * i);
  writeTiff(path("counts.tif"), 6, 5, 2, counts, SAMPLEFORMAT_UINT);
  ASSERT_TRUE(open(path("counts.tif")));
  mainStore().updateHistogram();
  EXPECT_EQ(mainStore().bounds(), std::make_pair(100.0, 100.0 + 10 * (n - 1)));
  EXPECT_FALSE(status().contains("float")) << status().toStdString();
}

// File > Open takes the opening process from the suffix: a view file becomes the view, a volume
// a stack. A file that is not what its suffix says is refused with the reader's reason, and the
// title and the view file name stay as they were.
TEST_F(DataSafety, FileOpenGoesByTheSuffixAndRefusesWhatItIsNot)
{
  const QString view = path("mine.vltv");
  test::writeFile(view, "// Parameters for Vexolith\n[Main]\nSlices: 500\n");
  ASSERT_TRUE(open(view));
  ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  EXPECT_EQ(w->projectFile(), view);

  std::vector<float> f(4 * 3 * 2, 1.0f);
  f[0] = 0.0f;
  writeFloatInr(path("liver.inr"), 4, 3, 2, f);
  ASSERT_TRUE(open(path("liver.inr")));
  ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  // The view names no stack, so the fixture's went with it: the volume is read into a new one.
  data = w->getImgData("Stack1");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->stack->size(), (Vector<3, unsigned>(4u, 3u, 2u)));
  EXPECT_EQ(mainStore().file(), path("liver.inr"));
  EXPECT_EQ(w->projectFile(), view);
  const QString title = w->windowTitle();
  const std::vector<ushort> voxels(mainStore().data().begin(), mainStore().data().end());

  test::writeFile(path("notes.vltv"), "shopping list\nmilk\n");
  test::writeFile(path("scan.vltv"), QByteArray("#INRIMAGE-4#{\n\0\0\1\2", 18));
  test::writeFile(path("broken.tif"), "not an image at all");
  const struct {
    const char* file;
    const char* title;
    const char* reason;
  } refused[] = {
    {"notes.vltv", "Error running process Tools/System/Load View", "is not a view file: it has no section"},
    {"scan.vltv", "Error running process Tools/System/Load View", "is not a view file: it holds binary data"},
    {"broken.tif", "Error running process Stack/System/Open", "loadTIFFImage: cannot read"},
  };
  for(const auto& r : refused) {
    SCOPED_TRACE(r.file);
    boxes.titles.clear();
    boxes.texts.clear();
    ASSERT_TRUE(open(path(r.file)));
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join("\n").toStdString();
    EXPECT_EQ(boxes.titles.last(), r.title);
    EXPECT_TRUE(boxes.texts[0].contains(r.reason)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(path(r.file))) << boxes.texts[0].toStdString();
    EXPECT_FALSE(boxes.texts[0].contains("standard output")) << boxes.texts[0].toStdString();
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_EQ(w->projectFile(), view);
    EXPECT_EQ(mainStore().file(), path("liver.inr"));
    EXPECT_EQ(std::vector<ushort>(mainStore().data().begin(), mainStore().data().end()), voxels);
  }
}

// A file of another size opened into Work empties Main. The window asks first, naming it, by File >
// Open and by the dialog of Stack > Open alike: no leaves the stack as it was; yes empties Main,
// which forgets its file, and the status line names it. Main changed and agreed to lose as unsaved
// before the run is not asked about again.
TEST_F(DataSafety, OpeningAnotherSizeAsksBeforeEmptyingAStore)
{
  writeTiff(path("a.tif"), 8, 8, 2, std::vector<uint16_t>(8 * 8 * 2, 500), SAMPLEFORMAT_UINT);
  writeTiff(path("b.tif"), 6, 5, 2, std::vector<uint16_t>(6 * 5 * 2, 900), SAMPLEFORMAT_UINT);
  const QString title = "Opening a stack of another size";
  const QString question = "Opening b.tif gives stack Stack1 the size 6 5 2, which empties these stores:\n"
                           "  store Stack1/Main (file a.tif)\nDo you want to open b.tif?";
  SetupProcess& setup = *VexolithTestAccess::setup(*w);
  // A fresh stack whose Main holds a.tif.
  const auto start = [&] {
    w->fileOpen(QString());
    ASSERT_TRUE(waitIdle());
    setup.setCurrentStack("Stack1", "Main");
    ASSERT_TRUE(open(path("a.tif")));
    ASSERT_EQ(mainStore().file(), path("a.tif"));
    boxes.titles.clear();
    boxes.texts.clear();
  };
  const std::function<void()> openIntoWork[] = {
    [&] {
      setup.setCurrentStack("Stack1", "Work");
      ASSERT_TRUE(open(path("b.tif")));
    },
    [&] {
      test::whenDialogShows([&](QDialog& d) {
        d.findChild<QLineEdit*>("StackFile")->setText(path("b.tif"));
        d.findChild<QLineEdit*>("StackName")->setText("Stack1");
        d.findChild<QLineEdit*>("StoreName")->setText("Work");
        d.accept();
      });
      ui->actionStackOpen->trigger();
      ASSERT_TRUE(waitIdle());
    },
  };
  for(int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "File > Open" : "Stack > Open");
    start();
    boxes.answer = QMessageBox::No;
    openIntoWork[way]();
    ASSERT_FALSE(boxes.titles.isEmpty());
    EXPECT_EQ(boxes.titles.last(), title);
    EXPECT_EQ(boxes.texts.value(boxes.texts.size() - 1), question);
    EXPECT_EQ(status(), "Cancelled: Stack/System/Open");
    EXPECT_EQ(data->stack->size(), (Vector<3, unsigned>(8u, 8u, 2u)));
    EXPECT_EQ(mainStore().file(), path("a.tif"));
    EXPECT_EQ(mainStore().data()[0], 500);
    EXPECT_EQ(workStore().file(), "");
    EXPECT_EQ(workStore().data()[0], 0);

    boxes.answer = QMessageBox::Yes;
    openIntoWork[way]();
    EXPECT_EQ(boxes.texts.value(boxes.texts.size() - 1), question);
    EXPECT_EQ(data->stack->size(), (Vector<3, unsigned>(6u, 5u, 2u)));
    EXPECT_EQ(workStore().file(), path("b.tif"));
    EXPECT_EQ(workStore().data()[0], 900);
    EXPECT_EQ(mainStore().size(), 60u);
    EXPECT_EQ(std::count(mainStore().data().begin(), mainStore().data().end(), 0), 60);
    EXPECT_EQ(mainStore().file(), "");
    EXPECT_FALSE(mainStore().unsaved());
    EXPECT_TRUE(status().endsWith("; the new size emptied store Main (file " + path("a.tif") + ")"))
      << status().toStdString();
  }

  start();
  ASSERT_TRUE(blur());
  boxes.titles.clear();
  boxes.answer = QMessageBox::Yes;
  openIntoWork[0]();
  EXPECT_EQ(boxes.titles, QStringList({"Open file", "Opening over unsaved information"}));
  EXPECT_EQ(data->stack->size(), (Vector<3, unsigned>(6u, 5u, 2u)));
  EXPECT_EQ(mainStore().file(), "");
}

// A sigma of "abc" typed into the parameter table fails the run with the parameter's message and
// changes no voxel; the same message comes out of a run without a window.
TEST_F(DataSafety, ANumberThatIsNoNumberFailsTheRun)
{
  std::vector<uint16_t> v(6 * 5 * 2);
  for(std::size_t i = 0; i < v.size(); ++i)
    v[i] = uint16_t(i * 1000);
  writeTiff(path("cells.tif"), 6, 5, 2, v, SAMPLEFORMAT_UINT);
  ASSERT_TRUE(open(path("cells.tif")));
  const std::vector<ushort> voxels(mainStore().data().begin(), mainStore().data().end());

  const QString blurName = "Stack/Filters/Gaussian Blur Stack";
  w->setModelPath(blurName);
  ASSERT_EQ(VexolithTestAccess::currentProcess(*w), blurName);
  ProcessParmsModel& model = VexolithTestAccess::model(*w);
  const int row = model.names.indexOf("X Sigma");
  ASSERT_GE(row, 0);
  ASSERT_TRUE(model.setData(model.index(row, 1), "abc"));
  ui->actionRun->trigger();
  ASSERT_TRUE(waitIdle());
  const QString message = "Parameter 'X Sigma' must be a number, got 'abc'";
  EXPECT_EQ(boxes.titles, QStringList({"Open file", "Error running process " + blurName}));
  EXPECT_EQ(boxes.texts, QStringList{message});
  EXPECT_EQ(std::vector<ushort>(mainStore().data().begin(), mainStore().data().end()), voxels);
  EXPECT_FALSE(mainStore().unsaved());

  SetupProcess headless;
  Stack* stack = headless.getStack("S", Process::CreateStack);
  ASSERT_NE(stack, nullptr);
  headless.setCurrentStack("S", "Main");
  stack->setSize(Vector<3, unsigned>(2u, 2u, 2u));
  stack->getStore("Main", Stack::CreateStore)->allocate();
  GaussianBlurStack process(headless);
  process.setParm("X Sigma", "abc");
  ProcessThread thread(&process, Process::run_action);
  thread.start();
  ASSERT_TRUE(thread.wait(20000));
  EXPECT_EQ(thread.errorText(), message);
}

// Runs refused over a mesh just read (a label start below 1, a radius that is no number), and a
// check that changes nothing, leave it saved: closing asks nothing.
TEST_F(DataSafety, RunsThatChangeNothingLeaveTheMeshSaved)
{
  ASSERT_TRUE(w->launchProcess("Mesh/System/Import",
                               {"Stack1", VLT_FIXTURE_DIR "/meshes/triangle.ply", "Imported Ply", "No", "No", "No"},
                               Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  ASSERT_FALSE(data->mesh->unsaved());
  const std::pair<const char*, std::map<QString, QString>> runs[] = {
    {"Mesh/Segmentation/Relabel Cells", {{"Label Start", "0"}}},
    {"Mesh/Signal/Gaussian Blur", {{"Radius", "abc"}}},
    {"Mesh/Misc/Verify Cell Complex", {}},
  };
  for(const auto& run : runs) {
    SCOPED_TRACE(run.first);
    ASSERT_TRUE(w->launchProcess(run.first, values(run.first, run.second), Process::run_action, false));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(data->mesh->unsaved());
  }
  boxes.titles.clear();
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.texts.join("\n").toStdString();
}

// Opened data has nothing to lose. Closing after a process changed a store, or a mesh, that was
// not saved asks, naming what is unsaved; once saved, the window closes without a question.
TEST_F(DataSafety, ClosingAfterABlurAsksNamingWhatIsUnsaved)
{
  std::vector<uint8_t> v(8 * 8 * 2, 7);
  v[5] = 200;
  writeTiff(path("raw.tif"), 8, 8, 2, v, SAMPLEFORMAT_UINT);
  ASSERT_TRUE(open(path("raw.tif")));
  ASSERT_TRUE(w->launchProcess("Mesh/System/Import",
                               {"Stack1", VLT_FIXTURE_DIR "/meshes/triangle.ply", "Imported Ply", "No", "No", "No"},
                               Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  VexolithTestAccess::modified(*w) = false;
  EXPECT_FALSE(mainStore().unsaved());
  EXPECT_FALSE(data->mesh->unsaved());
  boxes.titles.clear();
  boxes.answer = QMessageBox::No;

  ASSERT_TRUE(blur());
  data->mesh->updatePositions("Imported Ply");
  EXPECT_FALSE(w->close());
  ASSERT_EQ(boxes.titles, QStringList({"Closing with unsaved information"}));
  EXPECT_TRUE(boxes.texts[0].contains("store Stack1/Main (file raw.tif)")) << boxes.texts[0].toStdString();
  // An imported mesh is named after its file without the suffix, where a save would put it.
  EXPECT_TRUE(boxes.texts[0].contains("mesh of Stack1 (file triangle.ply)")) << boxes.texts[0].toStdString();
  EXPECT_FALSE(boxes.texts[0].contains("state of Vexolith")) << boxes.texts[0].toStdString();

  const QString save = "Stack/System/Save";
  ASSERT_TRUE(w->launchProcess(save, values(save, {{"Stack", "Stack1"}, {"Store", "Main"}, {"File Name", path("kept.vlts")}}),
                               Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  const QString mesh = "Mesh/System/Save";
  ASSERT_TRUE(w->launchProcess(mesh, values(mesh, {{"Stack", "Stack1"}, {"File Name", path("kept.vltm")}}),
                               Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(boxes.texts.size() == 1) << boxes.texts.join("\n").toStdString();
  boxes.titles.clear();
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(boxes.titles.isEmpty());
}

// A mesh file that is refused (cut short, missing, not a mesh file, of an unknown version) leaves
// the mesh as it was, and so whether it is unsaved: a changed mesh asks before each open and is
// still unsaved after it; a saved or opened one asks neither at the next open nor at closing.
TEST_F(DataSafety, ARefusedMeshFileLeavesTheMeshAndItsUnsavedStateAsTheyWere)
{
  ASSERT_TRUE(w->launchProcess("Mesh/System/Import",
                               {"Stack1", VLT_FIXTURE_DIR "/meshes/triangle.ply", "Imported Ply", "No", "No", "No"},
                               Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  const QString save = "Mesh/System/Save";
  const auto saveMesh = [&] {
    ASSERT_TRUE(w->launchProcess(save, values(save, {{"Stack", "Stack1"}, {"File Name", path("good.vltm")}}),
                                 Process::run_action, false));
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(data->mesh->unsaved());
  };
  saveMesh();
  const QByteArray good = test::readFile(path("good.vltm"));
  test::writeFile(path("cut.vltm"), good.left(good.size() - 3));
  test::writeFile(path("magic.vltm"), "VLTX" + good.mid(4));
  test::writeFile(path("later.vltm"), "VLTM 3.0 " + good.mid(9));
  const char* const refused[] = {"cut.vltm", "absent.vltm", "magic.vltm", "later.vltm"};
  const auto bytes = [&] {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(data->mesh->write(b, false)) << data->mesh->lastError().toStdString();
    return b.data();
  };
  const QString failed = "Error running process Mesh/System/Open";

  data->mesh->updatePositions("Imported Ply");
  const QByteArray changed = bytes();
  boxes.answer = QMessageBox::Yes;
  for(const char* file : refused) {
    SCOPED_TRACE(file);
    boxes.titles.clear();
    ASSERT_TRUE(open(path(file)));
    EXPECT_EQ(boxes.titles, QStringList({"Open file", "Opening over unsaved information", failed}));
    EXPECT_TRUE(bytes() == changed);
    EXPECT_TRUE(data->mesh->unsaved());
  }

  saveMesh();
  boxes.titles.clear();
  boxes.texts.clear();
  ASSERT_TRUE(open(path("good.vltm")));
  ASSERT_EQ(boxes.titles, QStringList({"Open file"})) << boxes.texts.join("\n").toStdString();
  EXPECT_FALSE(data->mesh->unsaved());
  const QByteArray opened = bytes();
  // Each open after a refused one is the next open.
  for(const char* file : refused) {
    SCOPED_TRACE(file);
    boxes.titles.clear();
    ASSERT_TRUE(open(path(file)));
    EXPECT_EQ(boxes.titles, QStringList({"Open file", failed}));
    EXPECT_TRUE(bytes() == opened);
    EXPECT_EQ(data->mesh->file(), path("good.vltm"));
    EXPECT_FALSE(data->mesh->unsaved());
  }
  boxes.titles.clear();
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.texts.join("\n").toStdString();
}

// Stop pressed while a blur of a large stack runs (seconds of work): the run ends, the status line
// says it was cancelled, and the store keeps its voxels, unchanged and not unsaved.
TEST_F(DataSafety, StopDuringABlurSaysCancelledAndKeepsTheStore)
{
  data->stack->setSize(Vector<3, unsigned>(256u, 256u, 128u));
  data->stack->setStep(Vector<3, double>(1, 1, 1));
  Store& main = mainStore();
  main.allocate();
  for(std::size_t i = 0; i < main.size(); ++i)
    main.data()[i] = ushort(i * 7919u);
  const HostVector<ushort> voxels = main.data();
  auto* stop = w->findChild<QToolButton*>("progressStop");
  ASSERT_NE(stop, nullptr);

  const QString name = "Stack/Filters/Gaussian Blur Stack";
  ASSERT_TRUE(w->launchProcess(name, values(name, {{"X Sigma", "400"}, {"Y Sigma", "400"}, {"Z Sigma", "400"}}),
                               Process::run_action, false));
  // Pressed until the run ends: a press before the worker has started is not kept.
  const ProcessThread* worker = VexolithTestAccess::thread(*w);
  ASSERT_NE(worker, nullptr);
  ASSERT_TRUE(stop->isEnabled());
  QElapsedTimer pressing;
  pressing.start();
  while(!worker->isFinished() && pressing.elapsed() < 30000) {
    stop->click();
    QThread::msleep(2);
  }
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.texts.join("\n").toStdString();
  EXPECT_EQ(status(), "Cancelled: " + name);
  EXPECT_TRUE(main.data() == voxels);
  EXPECT_FALSE(main.unsaved());
}

// File > Open into a stack whose data changed asks first, naming what would be lost: No keeps the
// data, Yes replaces it. A store a view emptied and an open then filled with zeros holds nothing
// to lose: opening over it asks nothing.
TEST_F(DataSafety, FileOpenAsksBeforeReplacingChangedData)
{
  writeTiff(path("a.tif"), 8, 8, 2, std::vector<uint16_t>(8 * 8 * 2, 500), SAMPLEFORMAT_UINT);
  writeTiff(path("b.tif"), 6, 5, 2, std::vector<uint16_t>(6 * 5 * 2, 900), SAMPLEFORMAT_UINT);
  // As at the program's start: the empty view, which empties every store.
  w->fileOpen(QString());
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(open(path("a.tif")));
  ASSERT_TRUE(open(path("b.tif")));
  EXPECT_EQ(boxes.titles, QStringList({"Open file", "Open file"}));
  ASSERT_TRUE(blur());
  ASSERT_TRUE(mainStore().unsaved());
  const HostVector<ushort> blurred = mainStore().data();

  boxes.titles.clear();
  boxes.answer = QMessageBox::No;
  ASSERT_TRUE(open(path("a.tif")));
  EXPECT_EQ(boxes.titles, QStringList({"Open file", "Opening over unsaved information"}));
  EXPECT_EQ(boxes.texts, QStringList{"These data were changed and are not saved:\n  store Stack1/Main (file b.tif)\n"
                                     "Do you want to open a.tif without saving?"});
  EXPECT_EQ(data->stack->size(), (Vector<3, unsigned>(6u, 5u, 2u)));
  EXPECT_EQ(mainStore().file(), path("b.tif"));
  EXPECT_TRUE(mainStore().data() == blurred);
  EXPECT_TRUE(mainStore().unsaved());

  boxes.answer = QMessageBox::Yes;
  ASSERT_TRUE(open(path("a.tif")));
  EXPECT_EQ(boxes.texts.size(), 2);
  EXPECT_EQ(data->stack->size(), (Vector<3, unsigned>(8u, 8u, 2u)));
  EXPECT_EQ(mainStore().file(), path("a.tif"));
  EXPECT_EQ(mainStore().data()[0], 500);
  EXPECT_FALSE(mainStore().unsaved());

  // The same question before a run of the open processes themselves (Stack > Open, the Process
  // tab), for a stack and for a mesh that is not added to.
  ASSERT_TRUE(blur());
  const QString importMesh = "Mesh/System/Import";
  const QStringList ply = {"Stack1", VLT_FIXTURE_DIR "/meshes/triangle.ply", "Imported Ply", "No", "No", "No"};
  ASSERT_TRUE(w->launchProcess(importMesh, ply, Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  data->mesh->updatePositions("Imported Ply");
  ASSERT_TRUE(data->mesh->unsaved());
  boxes.titles.clear();
  boxes.texts.clear();
  boxes.answer = QMessageBox::No;
  const QString open = "Stack/System/Open";
  EXPECT_FALSE(w->launchProcess(open, values(open, {{"Stack", "Stack1"}, {"File Name", path("b.tif")}}),
                                Process::run_action, false));
  EXPECT_FALSE(w->launchProcess(importMesh, ply, Process::run_action, false));
  EXPECT_FALSE(w->launchProcess("Tools/System/Load View", {path("other.vltv")}, Process::run_action, false));
  EXPECT_EQ(boxes.titles, QStringList({"Opening over unsaved information", "Opening over unsaved information", "Opening over unsaved information"}));
  ASSERT_EQ(boxes.texts.size(), 3);
  EXPECT_TRUE(boxes.texts[0].contains("store Stack1/Main (file a.tif)")) << boxes.texts[0].toStdString();
  EXPECT_TRUE(boxes.texts[1].contains("mesh of Stack1 (file triangle.ply)")) << boxes.texts[1].toStdString();
  EXPECT_TRUE(boxes.texts[2].contains("store Stack1/Main (file a.tif)\n  mesh of Stack1 (file triangle.ply)\n"
                                      "Do you want to open other.vltv without saving?"))
    << boxes.texts[2].toStdString();
  EXPECT_EQ(data->stack->size(), (Vector<3, unsigned>(8u, 8u, 2u)));
  EXPECT_TRUE(mainStore().unsaved());
  EXPECT_TRUE(data->mesh->unsaved());
  // Added to, the mesh loses nothing: no question.
  QStringList add = ply;
  add[4] = "Yes";
  EXPECT_TRUE(w->launchProcess(importMesh, add, Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(boxes.titles.size(), 3);
}

// An OBJ import beside a complex the user made and never saved replaces only "OBJ Import": the
// mesh stays unsaved, so each open over it asks and closing names it. Opening the view again reads
// the file once more into the same complex, with each cell once.
TEST_F(DataSafety, AnImportBesideUnsavedWorkKeepsTheMeshUnsavedAndReadsBackOnce)
{
  ASSERT_NO_FATAL_FAILURE(importBesideUnsavedSurface());
  const QStringList both{"Mesh", "OBJ Import"};
  EXPECT_TRUE(data->mesh->unsaved());
  ASSERT_TRUE(w->launchProcess("Tools/System/Save View", {path("work.vltv")}, Process::run_action, false));
  ASSERT_TRUE(waitIdle());

  for(int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    boxes.titles.clear();
    boxes.texts.clear();
    ASSERT_TRUE(w->launchProcess("Tools/System/Load View", {path("work.vltv")}, Process::run_action, false));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(boxes.titles, QStringList({"Opening over unsaved information"})) << boxes.texts.join("\n").toStdString();
    EXPECT_TRUE(boxes.texts.value(0).contains("mesh of Stack1 (file surf.obj)")) << boxes.texts.value(0).toStdString();
    EXPECT_EQ(data->mesh->ccNames(), both);
    EXPECT_EQ(data->mesh->ccStructure("OBJ Import").cellCount(0), 4u);
    EXPECT_EQ(data->mesh->ccStructure("OBJ Import").cellCount(2), 2u);
    EXPECT_EQ(data->mesh->ccStructure("Mesh").cellCount(2), 1u);
    EXPECT_TRUE(data->mesh->unsaved());
  }

  boxes.titles.clear();
  boxes.texts.clear();
  boxes.answer = QMessageBox::No;
  EXPECT_FALSE(w->close());
  EXPECT_EQ(boxes.titles, QStringList({"Closing with unsaved information"}));
  EXPECT_TRUE(boxes.texts.value(0).contains("mesh of Stack1 (file surf.obj)")) << boxes.texts.value(0).toStdString();
}

// Load All when the OBJ imported beside a surface the user made no longer reads: it asks first,
// naming the unsaved mesh, and No changes nothing. Yes reads again: the error is shown, "OBJ
// Import" goes and the surface stays, still unsaved, so that closing asks.
TEST_F(DataSafety, ALoadAllWhoseImportNoLongerReadsKeepsTheWorkBesideIt)
{
  ASSERT_NO_FATAL_FAILURE(importBesideUnsavedSurface());
  const QStringList both{"Mesh", "OBJ Import"};
  ASSERT_TRUE(QFile::remove(path("surf.obj")));

  boxes.titles.clear();
  boxes.texts.clear();
  boxes.answer = QMessageBox::No;
  EXPECT_FALSE(w->launchProcess("Tools/System/Load All", {}, Process::run_action, false));
  EXPECT_EQ(boxes.titles, QStringList({"Opening over unsaved information"}));
  EXPECT_TRUE(boxes.texts.value(0).contains("mesh of Stack1 (file surf.obj)")) << boxes.texts.value(0).toStdString();
  EXPECT_EQ(data->mesh->ccNames(), both);

  boxes.answer = QMessageBox::Yes;
  ASSERT_TRUE(w->launchProcess("Tools/System/Load All", {}, Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(boxes.titles, QStringList({"Opening over unsaved information", "Opening over unsaved information",
                                       "Error running process Tools/System/Load All"}));
  EXPECT_TRUE(boxes.texts.value(2).contains(path("surf.obj"))) << boxes.texts.value(2).toStdString();
  EXPECT_EQ(data->mesh->ccNames(), QStringList{"Mesh"});
  EXPECT_EQ(data->mesh->ccStructure("Mesh").cellCount(2), 1u);
  EXPECT_TRUE(data->mesh->unsaved());

  boxes.titles.clear();
  boxes.answer = QMessageBox::No;
  EXPECT_FALSE(w->close());
  EXPECT_EQ(boxes.titles, QStringList({"Closing with unsaved information"}));
}

// Every way an object could come to name a file it was not read from or saved to: a copy, a view
// whose files fail to read, a store a file of another size empties, a store Load All could not
// read again. It names no file afterwards, so that neither a save without a file name nor Save All
// writes it over a file that holds other data.
TEST_F(DataSafety, AnObjectNamesOnlyAFileItWasReadFromOrSavedTo)
{
  std::vector<uint16_t> ramp(8 * 8 * 2);
  for(std::size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = uint16_t(i * 500);
  writeTiff(path("src.tif"), 8, 8, 2, ramp, SAMPLEFORMAT_UINT);
  writeTiff(path("other.tif"), 6, 5, 2, std::vector<uint16_t>(6 * 5 * 2, 900), SAMPLEFORMAT_UINT);
  SetupProcess& setup = *VexolithTestAccess::setup(*w);
  const auto run = [&](const QString& process, const std::map<QString, QString>& replaced) {
    return w->launchProcess(process, values(process, replaced), Process::run_action, false) && waitIdle();
  };
  const auto stack = [&] { return w->getImgData("Stack1")->stack; };
  const auto mesh = [&] { return w->getImgData("Stack1")->mesh; };
  const auto store = [&](const char* name) { return stack()->getStore(name, Stack::CreateStore); };
  boxes.answer = QMessageBox::Yes;

  struct Case {
    const char* way;
    std::function<void()> act;
    // The object, the file it must not name, and the store a save without a file name is tried on.
    std::function<QString()> named;
    QString guarded;
    const char* unnamedStore;
  };
  const Case cases[] = {
    {"Copy Store, then Binarize the copy",
     [&] {
       ASSERT_TRUE(open(path("src.tif")));
       ASSERT_TRUE(run("Stack/MultiStack/Copy Store", {{"Stack", "Stack1"}, {"Store", "Main"}, {"New Store", "Mask"}}));
       ASSERT_TRUE(run("Stack/Filters/Binarize", {{"Stack", "Stack1"}, {"Store", "Mask"}}));
     },
     [&] { return store("Mask")->file(); }, path("src.tif"), "Mask"},
    {"a view whose stack file is missing and whose mesh file is cut short",
     [&] {
       ASSERT_TRUE(w->launchProcess("Mesh/System/Import",
                                    {"Stack1", VLT_FIXTURE_DIR "/meshes/triangle.ply", "Imported Ply", "No", "No", "No"},
                                    Process::run_action, false));
       ASSERT_TRUE(waitIdle());
       QBuffer bytes;
       bytes.open(QIODevice::WriteOnly);
       ASSERT_TRUE(mesh()->write(bytes, false));
       test::writeFile(path("dome.vltm"), bytes.data().left(bytes.data().size() - 3));
       // A mesh made in memory, never saved.
       mesh()->setFile(QString());
       test::writeFile(path("view.vltv"), "[Main]\nVLTVersion: 2.0\n\n[Stack:Stack1]\nStore: Main\nStoreFile: gone.tif\n"
                                          "Store: Work\nStoreFile: \nMeshFile: dome.vltm\n");
       ASSERT_TRUE(w->launchProcess("Tools/System/Load View", {path("view.vltv")}, Process::run_action, false));
       ASSERT_TRUE(waitIdle());
       EXPECT_TRUE(boxes.titles.contains("Error running process Tools/System/Load View"))
         << boxes.titles.join("\n").toStdString();
       // Nothing of the mesh before is left in the view's mesh.
       EXPECT_TRUE(mesh()->ccStructures().empty());
       EXPECT_EQ(store("Main")->file(), "");
     },
     [&] { return mesh()->file(); }, path("dome.vltm"), "Main"},
    {"a file of another size opened into Work empties Main",
     [&] {
       ASSERT_TRUE(open(path("src.tif")));
       setup.setCurrentStack("Stack1", "Work");
       ASSERT_TRUE(open(path("other.tif")));
       ASSERT_EQ(store("Work")->file(), path("other.tif"));
     },
     [&] { return store("Main")->file(); }, path("src.tif"), "Main"},
    {"Load All cannot read Main's file again",
     [&] {
       ASSERT_TRUE(open(path("src.tif")));
       ASSERT_TRUE(run("Stack/System/Save", {{"Stack", "Stack1"}, {"Store", "Main"}, {"File Name", path("main.vlts")}}));
       ASSERT_EQ(store("Main")->file(), path("main.vlts"));
       test::writeFile(path("main.vlts"), "VLTS damaged");
       ASSERT_TRUE(w->launchProcess("Tools/System/Load All", {}, Process::run_action, false));
       ASSERT_TRUE(waitIdle());
       EXPECT_TRUE(boxes.titles.contains("Error running process Tools/System/Load All"))
         << boxes.titles.join("\n").toStdString();
       EXPECT_TRUE(store("Main")->data().empty());
     },
     [&] { return store("Main")->file(); }, path("main.vlts"), "Main"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // As at the program's start: the empty view.
    w->fileOpen(QString());
    ASSERT_TRUE(waitIdle());
    mesh()->reset();
    setup.setCurrentStack("Stack1", "Main");
    boxes.titles.clear();
    c.act();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(c.named(), "");
    const QByteArray guarded = test::readFile(c.guarded);

    StackSave save(setup);
    save.setParm("Stack", "Stack1");
    save.setParm("Store", c.unnamedStore);
    EXPECT_FALSE(save.initialize(nullptr));
    EXPECT_EQ(save.errorMessage(),
              QString("Stack/System/Save::initialize Store %1 of Stack1 has no file: give a file name").arg(c.unnamedStore));
    EXPECT_FALSE(run("Stack/System/Save", {{"Stack", "Stack1"}, {"Store", c.unnamedStore}, {"File Name", ""}}));
    run("Tools/System/Quick Save", {});
    EXPECT_EQ(test::readFile(c.guarded), guarded);
  }
}

// The stack panel shows the size and voxel size of the stack just opened: over the first stack,
// and as a second, new stack.
TEST_F(DataSafety, TheStackPanelShowsTheStackJustOpened)
{
  writeTiff(path("a.tif"), 8, 8, 4, std::vector<uint16_t>(8 * 8 * 4, 5), SAMPLEFORMAT_UINT);
  std::vector<float> f(6 * 5 * 2, 1.0f);
  f[0] = 0.0f;
  writeFloatInr(path("b.inr"), 6, 5, 2, f, 0.5);
  const StackWidget& panel = *ui->imgDataWidget->ui.stackWidget;
  const struct {
    const char* stack;
    const char* file;
    const char* shown;
  } opened[] = {
    {"Stack1", "a.tif", "8x8x4    1x1x1"},
    {"Stack1", "b.inr", "6x5x2    0.5x0.5x0.5"},
    {"Stack2", "a.tif", "8x8x4    1x1x1"},
  };
  for(const auto& o : opened) {
    SCOPED_TRACE(std::string(o.stack) + " " + o.file);
    ASSERT_TRUE(w->launchProcess("Stack/System/Open", {o.stack, "", path(o.file)}, Process::run_action, false));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(w->currentStack(), o.stack);
    EXPECT_EQ(panel.stackName(), o.stack);
    EXPECT_EQ(panel.ui.stackSize->text(), QString(o.shown) + UM);
  }
}
