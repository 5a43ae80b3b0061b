/*
 * Drives the window's numbered system commands and checks what each leaves behind. One test
 * launches a process whose worker sends the commands and reads the results once the run is idle;
 * the others call the window directly on the test's own thread, so those calls need no wait.
 * Results are read from the shared record behind seen(), the recorded message boxes, the captured
 * error output, the camera and the setup process. Text is captured by an ErrCapture that must
 * exist before the command runs.
 */
#include "LaunchTestSupport.h"

#include "ProcessParmsModel.h"
#include "VLTCamera.h"

#include "core/ProcessData.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "draw/ImgData.h"
#include "io/SelectPixPayload.h"

#include <QStatusBar>

#include <cmath>

using Size = vlt::Vector<2, int>;

// Adds nothing to the fixture. GoogleTest builds a new fixture object per test and SetUp makes a
// new window and resets the record, so camera placement, stacks and notes don't carry over from
// one test to the next.
class SystemCommands : public LaunchTest {};

// A process sends every command from its worker thread; each is carried out on the GUI thread
// before the process goes on.
TEST_F(SystemCommands, EveryCodeFromTheWorker)
{
  // Emptied first, so that the {"cmd"} found in the model further down must have arrived during
  // this run.
  VexolithTestAccess::model(*w).clear();
  ErrCapture err;
  ASSERT_TRUE(w->launchProcess("Tools/Test/Commands", {"cmd"}, 0, true));
  // The run's finish is queued to the event loop, so nothing below may be read until the loop has
  // handled it.
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(boxes.titles.contains("Title"));
  // Held until the test body ends, so everything below reads the record's fields directly.
  std::lock_guard<std::mutex> lock(seen().mutex);
  const QString viewFile = w->projectFile();
  EXPECT_EQ(seen().notes, QStringList({
                            "add Stack1,Stack2,Stack3|Stack1,Stack2,Stack3",
                            "current Stack2:Work",
                            "rename Renamed,Stack1,Stack2|Renamed,Stack1,Stack2 Renamed",
                            "delete Stack1,Stack2|Stack1,Stack2",
                            "reset 0",
                            "state ",
                            "view " + QDir::current().absoluteFilePath("view.vltv"),
                            "save ",
                            "snapshot 0 Snapshot failed",
                            "end",
                          }));
  EXPECT_TRUE(viewFile.endsWith("/saved.vltv"));
  EXPECT_TRUE(QFile::exists(viewFile));
  // Reads the field and not calls(), which would lock the mutex this thread already holds;
  // std::mutex isn't recursive.
  EXPECT_EQ(seen().calls, QStringList({"initialize null gui x", "finalize window gui y"}));
  EXPECT_EQ(w->getImgData("Stack1")->name, "Stack1");
  EXPECT_EQ(w->getImgData("Renamed"), nullptr);

  const QString log = err.text();
  EXPECT_TRUE(log.contains("hello status\n")) << log.toStdString();
  // The leading newline makes the message start a line of its own, so it can't pass as the tail of
  // another one.
  EXPECT_TRUE(log.contains("\ngetSelectPix Cannot get Image Data for stack:Nope\n")) << log.toStdString();
  EXPECT_EQ(boxes.titles, QStringList{"Title"});
  EXPECT_EQ(boxes.texts, QStringList{"Text"});
  EXPECT_EQ(VexolithTestAccess::model(*w).parms, QStringList{"cmd"});

  auto* camera = ui->Viewer->camera;
  EXPECT_EQ(camera->frame->position(), qglviewer::Vec(1, 2, 3));
  EXPECT_EQ(camera->sceneCenter(), qglviewer::Vec(4, 5, 6));
  EXPECT_DOUBLE_EQ(camera->frame->zoom, 0.5);
  // 0.6 and 0.8 form a unit quaternion with zero x and y (0.36 + 0.64 = 1), so normalizing it
  // would leave these values unchanged.
  EXPECT_DOUBLE_EQ(camera->frame->orientation()[2], 0.6);
  EXPECT_DOUBLE_EQ(camera->frame->orientation()[3], 0.8);

  // Code 17 left the pixels (none without a GL context) under the key, both marked for saving.
  vlt::Attributes& attributes = w->getImgData("Stack1")->mesh->attributes;
  EXPECT_TRUE(attributes.saveRequired["#SelectPixData#"]);
  EXPECT_TRUE(attributes.saveRequired["#SelectPixSize#"]);
  auto& sizes = attributes.attrMap<QString, Size>("#SelectPixSize#");
  auto& colours = attributes.attrMap<QString, vlt::SelectPixColors>("#SelectPixData#");
  EXPECT_EQ(sizes["key"], Size(0, 0));
  // The single key must have its entry even when it holds no pixels.
  EXPECT_EQ(colours.size(), 1u);
}

// Bad input writes its message and does nothing else; unknown codes do nothing at all.
TEST_F(SystemCommands, BadArguments)
{
  vlt::Process* p = setup;
  // One command and the exact error text expected. withProcess false sends a null process; an
  // empty message means nothing may be written.
  struct Row {
    int code;
    bool withProcess;
    QStringList args;
    QString message;
  };
  // Related rows separate the checks. For code 7, no argument fails the count, while "Nope" and ""
  // pass it and fail the name lookup. The non-finite rows of code 14 spoil one argument at a time,
  // so each needs its own check. Codes 19 and -1 carry five arguments, so their silence can't come
  // from a short list.
  const Row rows[] = {
    {1, false, {}, "Bad parameters passed to Update State"},
    {2, true, {"Tools/Test/None", "true"}, "Bad process name passed to Run Initialize:Tools/Test/None"},
    {3, true, {"Tools/Test/None", "true"}, "Bad process name passed to Run Initialize:Tools/Test/None"},
    {2, true, {"Tools/Test/Recorder"}, "Bad parameters passed to Run Initialize"},
    {3, true, {"Tools/Test/Recorder"}, "Bad parameters passed to Run Finalize"},
    {4, false, {"Stack1"}, "Bad parameters passed to Add Stack"},
    {4, true, {}, "Bad parameters passed to Add Stack"},
    {5, true, {}, "Bad parameters passed to Delete Stack"},
    {6, true, {"Stack1"}, "Bad parameters passed to Rename Stack"},
    {7, true, {}, "Bad parameters passed to Reset Mesh"},
    {7, true, {"Nope"}, "Bad mesh name passed to Reset Mesh"},
    {7, true, {""}, "Bad mesh name passed to Reset Mesh"},
    {8, false, {"v.vltv"}, "Bad parameters passed to Load View"},
    {9, true, {}, "Bad parameters passed to Save View"},
    {10, true, {"Stack1"}, "Bad parameters passed to Set Current Stack"},
    {11, true, {"f.png", "1", "1", "90"}, "Bad parameters passed to Take Snapshot"},
    {12, false, {"text"}, "Bad parameters passed to Set Status"},
    {13, true, {"f", "1", "1 2 3"}, "Bad parameters passed to Set Frame Vis"},
    {14, true, {"1 2 3", "0 0 0 1", "0 0 0"}, "Bad parameters passed to Set Camera Vis"},
    {14, true, {"nan 2 3", "0 0 0 1", "0 0 0", "1"}, "Bad position passed to setCameraVis"},
    {14, true, {"1 2 3", "0 inf 0 1", "0 0 0", "1"}, "Bad orientation passed to setCameraVis"},
    {14, true, {"1 2 3", "0 0 0 1", "0 nan 0", "1"}, "Bad center passed to setCameraVis"},
    {14, true, {"1 2 3", "0 0 0 1", "0 0 0", "nan"}, "Bad zoom passed to setCameraVis"},
    {15, true, {"title"}, "Bad parameters passed to Info Message"},
    {16, false, {}, "Bad process passed to Set Gui Parms"},
    {17, true, {"Stack1"}, "Bad process passed to Get Select Pixels"},
    {17, true, {"Stack1", "key"}, "getSelectPix Cannot get Image Data for stack:Stack1"},
    {18, false, {"a.tif", "Stack1", "1 2 3", "Main"}, "Bad parameters passed to Empty Stores"},
    {18, true, {"a.tif", "Stack1", "1 2 3"}, "Bad parameters passed to Empty Stores"},
    {19, true, {"a", "b", "c", "d", "e"}, ""},
    {-1, true, {"a", "b", "c", "d", "e"}, ""},
  };
  // State taken before the loop and compared after it, to show that no rejected command changed
  // it.
  VLTCamera* camera = ui->Viewer->camera;
  const qglviewer::Vec position = camera->frame->position();
  const double zoom = camera->frame->zoom;
  const QString title = w->windowTitle();
  setup->actingFile("acting.txt");
  for(const Row& r : rows) {
    SCOPED_TRACE(QString("code %1 %2").arg(r.code).arg(r.args.join(",")).toStdString());
    // A new capture for each row keeps one row's message out of the next comparison.
    ErrCapture err;
    w->systemCommand(r.withProcess ? p : nullptr, r.code, r.args);
    // Compares the whole text, so an additional line fails as well as a missing one.
    EXPECT_EQ(err.text(), r.message.isEmpty() ? QString() : r.message + "\n");
  }
  EXPECT_TRUE(setup->stacks().isEmpty());
  EXPECT_TRUE(boxes.titles.isEmpty());
  EXPECT_TRUE(calls().isEmpty());
  // The row with a nan zoom has a valid position, 1 2 3. Applying that before checking the zoom
  // would show up here.
  EXPECT_EQ(camera->frame->position(), position);
  EXPECT_EQ(camera->frame->zoom, zoom);
  EXPECT_EQ(w->windowTitle(), title);
  EXPECT_EQ(setup->actingFile(), "acting.txt");
}

TEST_F(SystemCommands, StatusWithoutAProcess)
{
  ErrCapture err;
  w->systemCommand(nullptr, 12, {"quiet text", "false"});
  w->systemCommand(nullptr, 12, {"loud text", "yes"});
  // Equality also proves that the text sent with "false" stayed out of the error output, while
  // "yes" let the other through.
  EXPECT_EQ(err.text(), "loud text\n");
  // Pending events are handled before the status bar is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(w->statusBar()->currentMessage(), "loud text");
}

// The camera takes only what differs; the same placement keeps the frame as it was.
TEST_F(SystemCommands, CameraPlacement)
{
  VLTCamera* camera = ui->Viewer->camera;
  ASSERT_TRUE(w->setCameraVis(vlt::Vector<3, double>(1, 2, 3), vlt::Quaternion(0, 0, 0, 1),
                              vlt::Vector<3, double>(0, 0, 0), -0.25));
  EXPECT_EQ(camera->frame->position(), qglviewer::Vec(1, 2, 3));
  EXPECT_DOUBLE_EQ(camera->frame->zoom, -0.25);
  int moved = 0;
  // Connected after the first placement, so the count covers only what follows.
  QObject::connect(camera->frame, &qglviewer::Frame::modified, [&] { ++moved; });
  ASSERT_TRUE(w->setCameraVis(vlt::Vector<3, double>(1, 2, 3), vlt::Quaternion(0, 0, 0, 1),
                              vlt::Vector<3, double>(7, 8, 9), 1.5));
  // Position and orientation were repeated, so the frame signals nothing, though the centre and
  // zoom in the same call do change.
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(camera->sceneCenter(), qglviewer::Vec(7, 8, 9));
  EXPECT_DOUBLE_EQ(camera->frame->zoom, 1.5);
  // A NaN zoom is refused with false, and the 1.5 set before it stays.
  EXPECT_FALSE(w->setCameraVis(vlt::Vector<3, double>(1, 2, 3), vlt::Quaternion(0, 0, 0, 1),
                               vlt::Vector<3, double>(7, 8, 9), std::nan("")));
  EXPECT_DOUBLE_EQ(camera->frame->zoom, 1.5);
}

TEST_F(SystemCommands, SnapshotSizesAndFailure)
{
  ui->Viewer->resize(300, 200);
  vlt::ImgData* d = w->addImgData("Stack1");
  ASSERT_NE(d, nullptr);
  // Without a drawn view nothing can be saved: the process learns it.
  w->takeSnapshot(setup, "snap.png", QSize(-1, 600), 90, 1.0);
  // takeSnapshot's outcome is read from the process: the flag in its data and its error message.
  EXPECT_FALSE(setup->processData()->snapshotDone);
  EXPECT_EQ(setup->errorMessage(), "Snapshot failed");
  EXPECT_FALSE(QFile::exists("snap.png"));
}
