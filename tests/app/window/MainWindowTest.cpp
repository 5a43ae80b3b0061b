/*
 * Builds real main windows and checks their form, menus, mouse tools, dialogs and closing by
 * acting on the widgets and reading back what changed. FormTest gives its tests a new window and a
 * pointer to its widgets, while message boxes are answered and recorded by the fixture instead of
 * being shown. The tests that quit during a run start a real worker thread on a process that loops
 * until cancelled, lend that thread to the window, and take it back before the local objects are
 * destroyed. Settings written by one window are read by the next one, which is how restored state
 * is checked.
 */
#include "About.h"
#include "ProcessParmsModel.h"
#include "WindowTestSupport.h"

#include "base/Progress.h"
#include "core/Process.h"
#include "core/ProcessThread.h"
#include "core/ProcessDefinition.h"
#include "core/SetupProcess.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/ImgData.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QTextDocument>
#include <QUrl>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <cstdlib>

namespace {

// Takes the files the window asks the desktop to open.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  // Kept in the order of the requests, so a test can check both how many files were opened and
  // which.
  QList<QUrl> urls;
public Q_SLOTS:
  // QDesktopServices calls the handler by its name, so this has to stay a slot called open that
  // takes one QUrl.
  void open(const QUrl& url) { urls << url; }
};

// Gives object names, not the visible texts, with "|" for a separator. A list such as
// "actionFileSaveAll", "|", "actionExit" therefore fixes grouping and order in one comparison.
QStringList actionTexts(const QList<QAction*>& actions)
{
  QStringList out;
  for(QAction* a : actions)
    out << (a->isSeparator() ? QString("|") : a->objectName());
  return out;
}

// Finds a drop-down button by what its menu holds, whichever action is its face at the moment.
// Returns null when no menu on the bar has the action, so callers assert on the result before
// using it.
QToolButton* buttonShowing(QToolBar* bar, QAction* face)
{
  for(QToolButton* b : bar->findChildren<QToolButton*>())
    if(b->menu() && b->menu()->actions().contains(face))
      return b;
  return nullptr;
}

}

class FormTest : public WindowTest {
protected:
  // Owns the window. As a member of the derived fixture it is destroyed before the members of
  // WindowTest.
  std::unique_ptr<Vexolith> w;
  // Borrowed from the window and not to be used once w is gone.
  Ui_MainWindow* ui = nullptr;

  void SetUp() override
  {
    WindowTest::SetUp();
    w = makeWindow();
    ui = &VexolithTestAccess::ui(*w);
  }
};

TEST_F(FormTest, IsBuiltWithoutBeingShown)
{
  EXPECT_FALSE(w->isVisible());
  // The version line has to come before all other logged text, which is why the start is compared
  // and not just the presence.
  EXPECT_TRUE(log.startsWith("Vexolith version: 2.0 revision: 3-93\n")) << log.toStdString();
  // No saved settings: the form's size, at most 90 % of the screen's available area, centred.
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // boundedTo limits width and height separately. With 1920 x 1080 available, 90 % is 1728 x 972,
  // and the window becomes 1448 x 972.
  EXPECT_EQ(w->size(), QSize(1448, 983).boundedTo(available.size() * 0.9));
  // QRect::center rounds to whole pixels, so the two centres may differ by one when one size is
  // odd and the other even.
  EXPECT_LE(std::abs(w->frameGeometry().center().x() - available.center().x()), 1);
  EXPECT_LE(std::abs(w->frameGeometry().center().y() - available.center().y()), 1);
  EXPECT_EQ(w->objectName(), "MainWindow");
  EXPECT_EQ(w->windowTitle(), "Vexolith");
  EXPECT_TRUE(w->acceptDrops());
  EXPECT_FALSE(w->windowIcon().isNull());
  EXPECT_EQ(ui->ControlsTab->count(), 3);
  EXPECT_EQ(ui->ControlsTab->tabText(0), "Main  ");
  EXPECT_EQ(ui->ControlsTab->tabText(1), "View");
  EXPECT_EQ(ui->ControlsTab->tabText(2), "Process");
  EXPECT_EQ(ui->ControlsTab->currentIndex(), 0);
  QStringList processTabs;
  for(int i = 0; i < ui->ProcessTabs->count(); ++i)
    processTabs << ui->ProcessTabs->tabText(i);
  EXPECT_EQ(processTabs, QStringList({"Stack", "Mesh", "Tools", "Tasks", "Model"}));
  EXPECT_EQ(ui->ProcessTabs->currentIndex(), 0);
  EXPECT_EQ(ui->ProcessStackCommand->headerItem()->text(0), "Process");
  EXPECT_EQ(ui->Viewer->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_TRUE(ui->Viewer->actions().isEmpty());
  EXPECT_EQ(ui->Viewer->mainWindow, w.get());
  EXPECT_EQ(ui->imgDataWidget->process(), w->globalProcess());

  // The context actions of the table and the trees.
  EXPECT_EQ(ui->ProcessParameters->actions().size(), 1);
  EXPECT_EQ(ui->ProcessParameters->actions()[0]->text(), "Reset to default");
  EXPECT_EQ(ui->ProcessMeshCommand->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_EQ(ui->ProcessMeshCommand->actions()[0]->text(), "Copy process name");
  QStringList taskActions;
  for(QAction* a : ui->ProcessTasksCommand->actions())
    taskActions << a->text();
  EXPECT_EQ(taskActions, QStringList({"Edit tasks", "Copy process name"}));

  // The parameter table's headers, also with no process.
  EXPECT_EQ(ui->ProcessParameters->model()->headerData(0, Qt::Horizontal).toString(), "Parameter");
  EXPECT_EQ(ui->ProcessParameters->model()->headerData(1, Qt::Horizontal).toString(), "Value");

  // Found by object name among the window's children, so the dialog has to exist as soon as the
  // window is built, before anyone opens it.
  QWidget* edit = w->findChild<QDialog*>("EditParmsDialog");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->windowTitle(), "Edit parameter (view) file");
}

TEST_F(FormTest, MenusAndToolBarsInTheirOrder)
{
  QStringList titles;
  for(QAction* a : ui->menubar->actions())
    titles << a->text();
  EXPECT_EQ(titles, QStringList({"&File", "Stack", "Mesh", "Selection", "Labels", "&Help"}));
  EXPECT_EQ(actionTexts(ui->menu_File->actions()),
            QStringList({"actionFileOpen", "actionFileSave", "actionFileSaveAs", "actionFileSaveAll", "|",
                         "actionExit", "actionDebug_Dialog"}));
  EXPECT_EQ(actionTexts(ui->menuSelection->actions()),
            QStringList({"actionSelectAll", "actionClearSelection", "actionInvertSelection", "|",
                         "actionCopySelection", "actionPasteSelection", "|", "actionLoadSelection",
                         "actionSaveSelection"}));
  EXPECT_EQ(actionTexts(ui->menuHelp->actions()),
            QStringList({"actionUserManual", "actionProcessDocs", "actionDoxygen", "actionQGLViewerHelp", "|",
                         "actionAbout"}));
  // The role lets macOS move the action into the application menu. Elsewhere it stays in the File
  // menu.
  EXPECT_EQ(ui->actionExit->menuRole(), QAction::QuitRole);
  EXPECT_EQ(ui->actionSelectAll->shortcut(), QKeySequence("Ctrl+A"));
  EXPECT_EQ(ui->actionCopySelection->shortcut(), QKeySequence("Ctrl+C"));
  EXPECT_EQ(ui->actionPasteSelection->shortcut(), QKeySequence("Ctrl+V"));

  struct Bar {
    QToolBar* bar;
    const char* title;
    Qt::ToolBarArea area;
  };
  for(const Bar& b : {Bar{ui->meshToolbar, "Mesh Tool Bar", Qt::LeftToolBarArea},
                      Bar{ui->miscToolbar, "Misc Tool Bar", Qt::TopToolBarArea},
                      Bar{ui->volumeToolbar, "Volume Tool Bar", Qt::TopToolBarArea},
                      Bar{ui->progressToolBar, "Control Tool Bar", Qt::TopToolBarArea}}) {
    EXPECT_EQ(b.bar->windowTitle(), b.title);
    EXPECT_EQ(w->toolBarArea(b.bar), b.area);
  }
  EXPECT_EQ(ui->volumeToolbar->allowedAreas(), Qt::LeftToolBarArea | Qt::TopToolBarArea);
  EXPECT_EQ(ui->progressToolBar->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);

  // The drop-down buttons sit where they belong: seed before Draw Signal, four between Select
  // Label and Select Connected Area, voxel edit before Delete Stack Label.
  QStringList mesh;
  // The bar also makes a plain QToolButton for an ordinary action, so the type alone does not tell
  // a drop-down button. Having a menu does: such a button is listed by its own name, everything
  // else by its action's name.
  for(QAction* a : ui->meshToolbar->actions()) {
    auto* button = qobject_cast<QToolButton*>(ui->meshToolbar->widgetForAction(a));
    mesh << (a->isSeparator() ? QString("|") : button && button->menu() ? button->objectName() : a->objectName());
  }
  EXPECT_EQ(mesh, QStringList({"actionPickLabel", "seedButton", "actionDrawSignal", "actionGrabSeed",
                               "actionFillLabel", "actionLabelSelect", "pickFillButton", "rectButton", "lassoButton",
                               "selectByButton", "actionConnectedSelect", "|", "actionEraseSelection",
                               "actionFillSelection", "actionDeleteSelection"}));
  // The first four entries are fixed here, and what follows them on the bar is left open.
  EXPECT_EQ(actionTexts(ui->progressToolBar->actions()).mid(0, 4),
            QStringList({"actionRewind", "actionStop", "actionStep", "actionRun"}));
  EXPECT_FALSE(ui->actionRun->icon().pixmap(16, QIcon::Normal, QIcon::On).isNull());
}

TEST_F(FormTest, MouseToolsAreOneExclusiveGroup)
{
  QActionGroup* group = VexolithTestAccess::tools(*w);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->isExclusive());
  // A mouse tool added to or taken from the group changes this number.
  EXPECT_EQ(group->actions().size(), 27);
  EXPECT_EQ(group->checkedAction(), ui->actionPickLabel);
  for(QAction* a : group->actions())
    EXPECT_TRUE(a->isCheckable()) << a->objectName().toStdString();
  // These two stay outside the exclusive group, so checking one of them does not make the group
  // uncheck the current mouse tool.
  EXPECT_FALSE(ui->actionRecordMovie->isChecked());
  EXPECT_FALSE(group->actions().contains(ui->actionRecordMovie));
  EXPECT_FALSE(group->actions().contains(ui->actionEditLabels));

  // A tool chosen from a button's menu becomes the button's face and the only checked tool.
  QToolButton* rect = buttonShowing(ui->meshToolbar, ui->actionRectSelectVertices);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->defaultAction(), ui->actionRectSelectVertices);
  EXPECT_EQ(rect->popupMode(), QToolButton::DelayedPopup);
  // Connected before the choice is made, so that the one change of the old tool is counted.
  QSignalSpy toggled(ui->actionPickLabel, &QAction::toggled);
  // Chosen from the open menu, as a user does.
  QSignalSpy picked(rect, &QToolButton::triggered);
  // showMenu blocks in an event loop of its own until the menu closes. The zero timer has to be
  // queued beforehand so that it fires inside that loop, and without the hide the call would not
  // return.
  QTimer::singleShot(0, [rect] {
    rect->menu()->actions()[1]->trigger();
    rect->menu()->hide();
  });
  rect->showMenu();
  // The button itself has to report the choice, which shows that the action was triggered through
  // its menu.
  EXPECT_EQ(picked.size(), 1);
  EXPECT_EQ(rect->defaultAction(), ui->actionRectSelectFaces);
  EXPECT_TRUE(ui->actionRectSelectFaces->isChecked());
  EXPECT_FALSE(ui->actionPickLabel->isChecked());
  ASSERT_EQ(toggled.size(), 1);
  // The first argument of the first signal is the new state: the old tool went from checked to
  // unchecked.
  EXPECT_FALSE(toggled[0][0].toBool());
  // Clicking the face triggers its action again although it is already checked. An exclusive group
  // keeps it checked, and triggered is still emitted, so a slot on triggered runs where one on
  // toggled would not.
  QSignalSpy again(ui->actionRectSelectFaces, &QAction::triggered);
  rect->click();
  EXPECT_EQ(again.size(), 1);

  QToolButton* selectBy = buttonShowing(ui->meshToolbar, ui->actionFaceSelect);
  ASSERT_NE(selectBy, nullptr);
  EXPECT_EQ(selectBy->defaultAction(), ui->actionFaceSelect);
  QToolButton* voxel = buttonShowing(ui->volumeToolbar, ui->actionVoxelEdit);
  ASSERT_NE(voxel, nullptr);
  EXPECT_EQ(voxel->defaultAction(), ui->actionVoxelEdit);
}

TEST_F(FormTest, DoubleClickingAnyTreeRunsAndDebugDialogHidesWithoutDebug)
{
  QSignalSpy run(ui->actionRun, &QAction::triggered);
  // The signal is emitted by hand with a null item, so whatever answers it has to start the run
  // without looking at the item. Five trees give five triggers.
  for(QTreeWidget* tree : {ui->ProcessStackCommand, ui->ProcessMeshCommand, ui->ProcessToolsCommand,
                           ui->ProcessTasksCommand, ui->ProcessModelCommand})
    Q_EMIT tree->itemDoubleClicked(nullptr, 0);
  EXPECT_EQ(run.size(), 5);

  // QAction::isVisible tells the action's own flag and does not depend on the window being shown.
  // The action starts out visible, and setDebug(false) is what hides it.
  EXPECT_TRUE(ui->actionDebug_Dialog->isVisible());
  w->setDebug(true);
  EXPECT_TRUE(ui->actionDebug_Dialog->isVisible());
  w->setDebug(false);
  EXPECT_FALSE(ui->actionDebug_Dialog->isVisible());
}

TEST_F(FormTest, GLSizeGivesTheViewerThatSize)
{
  // The window changes by as much as the viewer has to: 1448 - (1100 - 800) = 1148 wide and 983 -
  // (900 - 600) = 683 high.
  w->resize(1448, 983);
  ui->Viewer->resize(1100, 900);
  w->setGLSize(800, 600);
  EXPECT_EQ(w->size(), QSize(1148, 683));
}

TEST_F(FormTest, AboutBoxGoesThroughTheSeam)
{
  ui->actionAbout->trigger();
  // The recorder counts the dialog and notes its measures, so no modal dialog waits for a user
  // here.
  EXPECT_EQ(boxes.dialogs, 1);
  EXPECT_GE(boxes.lastWidth, 600);
  EXPECT_EQ(boxes.lastIconWidth, 64);
  // No line stands in for a person, a place, a site or a funder that is not there.
  for(const char* placeholder : {"example", "funding", "laboratory", "http", "body one"})
    EXPECT_FALSE(aboutText().contains(placeholder, Qt::CaseInsensitive)) << placeholder;
}

TEST_F(FormTest, UserManualOpensTheShippedReadmeWithTheProcessDocumentation)
{
  // Test mode points the writable QStandardPaths locations at separate folders, which keeps the
  // user's own files out of the test.
  QStandardPaths::setTestModeEnabled(true);
  vlt::ProcessDefinition probe;
  probe.name = "Mesh/Probe/Depth";
  // The micro sign lies outside ASCII, so the text is found again below only if the encoding
  // survives the way through the written page.
  probe.description = QString::fromUtf8("Depth below the surface in \u00b5m");
  probe.parmNames = QStringList{"Step"};
  probe.parmDescs = QStringList{"Step along the normal"};
  probe.parmDefaults = QStringList{"0.5"};
  // The table of definitions is global. The probe goes in under its processKey, as the lookup and
  // the removal below expect.
  vlt::processes.insert(vlt::processKey(probe.name), probe);

  UrlRecorder recorder;
  // Sends file URLs to the recorder, so no browser is started. The handler is taken away right
  // after the trigger, while the recorder still exists.
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  ui->actionUserManual->trigger();
  QDesktopServices::unsetUrlHandler("file");
  // Removed before the first assertion that can end the test, so the probe does not stay in the
  // global table for later tests.
  vlt::processes.remove(vlt::processKey(probe.name));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  ASSERT_EQ(recorder.urls.size(), 1);
  const QString file = recorder.urls.first().toLocalFile();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
  // The page is compared as plain text, because tags and escaped characters in the HTML could
  // split or alter the phrases searched for.
  QTextDocument manual;
  manual.setHtml(QString::fromUtf8(f.readAll()));
  const QString text = manual.toPlainText();
  EXPECT_TRUE(text.contains("Where process libraries are looked for")) << "the README's text";
  EXPECT_TRUE(text.contains(QString::fromUtf8("Depth below the surface in \u00b5m")));
  EXPECT_TRUE(text.contains("Step along the normal"));
}

TEST_F(FormTest, ClosingWithUnsavedStateAsksFirst)
{
  const QString settingsFile = QSettings().fileName();
  // The accessor hands out the flag itself, so unsaved state is made without changing any data.
  VexolithTestAccess::modified(*w) = true;

  boxes.answer = QMessageBox::No;
  // close returns false when the window refuses the close event. A refused close must leave the
  // settings unwritten, or the later check for saved geometry would prove nothing.
  EXPECT_FALSE(w->close());
  ASSERT_EQ(boxes.titles, QStringList({"Closing with unsaved information"}));
  EXPECT_EQ(boxes.texts[0], "You haven't saved the current state of Vexolith. Do you want to quit without saving?");
  EXPECT_FALSE(QSettings().contains("MainWindow/Geometry"));

  // "Exit" asks the same question.
  ui->actionExit->trigger();
  EXPECT_EQ(boxes.titles.size(), 2);
  EXPECT_FALSE(QSettings().contains("MainWindow/Geometry"));

  boxes.answer = QMessageBox::Yes;
  EXPECT_TRUE(w->close());
  // The viewer is told that the program is ending once the close has been accepted.
  EXPECT_TRUE(ui->Viewer->quitting);
  QSettings settings;
  EXPECT_TRUE(settings.contains("MainWindow/Geometry"));
  EXPECT_TRUE(settings.contains("MainWindow/WindowState"));
}

TEST_F(FormTest, ClosingWithSavedStateAsksNothingAndStateIsRestored)
{
  w->removeToolBar(ui->meshToolbar);
  w->addToolBar(Qt::BottomToolBarArea, ui->meshToolbar);
  // removeToolBar also hides the bar, and adding it to another area does not show it again.
  ui->meshToolbar->show();
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(boxes.titles.isEmpty());
  EXPECT_TRUE(QSettings().contains("MainWindow/WindowState"));

  // The second window reads the state that the first one saved on closing, so the bar appears at
  // the bottom and not in its default place on the left.
  auto second = makeWindow();
  EXPECT_EQ(second->toolBarArea(VexolithTestAccess::ui(*second).meshToolbar), Qt::BottomToolBarArea);
}

namespace {

// Works until cancelled, then finishes writing its file before it returns.
class SlowWriter : public vlt::Process {
public:
  explicit SlowWriter(const vlt::Process& parent) : Process(parent) { setName("Tools/Test/Slow Writer"); }
  // Atomic because the worker sets it while the test thread polls it.
  std::atomic<bool> started{false};
  bool run() override
  {
    started = true;
    // progressAdvance returns false once the run is cancelled, which is the one way out of this
    // loop.
    while(vlt::progressAdvance(0))
      QThread::msleep(5);
    // Leaves a gap between the cancel and the file. A quit that cancelled without waiting would
    // get past this point before the file exists, and the test would fail.
    QThread::msleep(200);
    // A relative name: worker and test both resolve it against the current directory of the
    // program.
    QFile f("result.txt");
    f.open(QIODevice::WriteOnly);
    f.write("complete");
    return false;
  }
};

}

TEST_F(FormTest, QuittingDuringARunCancelsItAndWaits)
{
  SlowWriter process(*w->globalProcess());
  vlt::ProcessThread thread(&process, vlt::Process::run_action);
  // The window gets a borrowed pointer and behaves as if it had started this run itself.
  VexolithTestAccess::thread(*w) = &thread;
  thread.start();
  // Waits until run has been entered, so the quit meets a process at work and not a thread still
  // starting.
  while(!process.started)
    QThread::msleep(1);

  // The definitions stay as they are while it runs.
  {
    // The block ends the capture before the quit, so the text compared is that of the reload
    // alone.
    ErrCapture err;
    w->reloadProcesses();
    EXPECT_EQ(err.text(), "Cannot reload the processes while a process is running\n");
  }

  // The trigger runs the connected slots directly, so by the time it returns the worker has to be
  // finished, with no further waiting in the test.
  ui->actionExit->trigger();
  EXPECT_TRUE(thread.isFinished());
  EXPECT_EQ(thread.errorText(), "UserCancel");
  QFile f("result.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "complete");
  // The thread is a local and is destroyed before the fixture's window, which must not keep its
  // address.
  VexolithTestAccess::thread(*w) = nullptr;
}

namespace {

// Adds stores of changed voxels to its stack and deletes them again, over and over, until cancelled.
class StoreChurner : public vlt::Process {
public:
  // Keeps a reference to the stack, so the stack has to outlive the run.
  StoreChurner(const vlt::Process& parent, vlt::Stack& stack) : Process(parent), stack(stack)
  {
    setName("Tools/Test/Store Churner");
  }
  std::atomic<bool> started{false};
  bool run() override
  {
    // Cancelling is noticed only here, between rounds. The eight stores Scratch0 to Scratch7 of a
    // round are therefore deleted again before the run ends, and a question asked afterwards can
    // name Main alone.
    while(vlt::progressAdvance(0)) {
      for(int i = 0; i < 8; ++i)
        stack.addStore(QString("Scratch%1").arg(i))->changed();
      for(int i = 0; i < 8; ++i)
        stack.deleteStore(QString("Scratch%1").arg(i));
      // Set after a full round, so the test goes on once stores have really been added and
      // deleted.
      started = true;
    }
    return false;
  }

private:
  vlt::Stack& stack;
};

// Answers as RecordingBoxes do, noting whether the worker still ran when a question came.
class WorkerWatchingBoxes : public RecordingBoxes {
public:
  // The thread is watched through a reference and has to outlive these boxes.
  explicit WorkerWatchingBoxes(const QThread& worker) : worker(worker) {}
  bool askedWhileRunning = false;
  QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton) override
  {
    // Once true it stays true, so a single question asked too early is still seen after later
    // ones.
    askedWhileRunning = askedWhileRunning || worker.isRunning();
    return RecordingBoxes::question(parent, title, text, buttons, defaultButton);
  }

private:
  const QThread& worker;
};

}

// The worker adds and deletes stores while the window closes: the run ends before the unsaved data
// is looked at, and the question says the run is over even when the user then keeps the window.
TEST_F(FormTest, ClosingDuringARunStopsItBeforeLookingAtTheData)
{
  vlt::ImgData* d = w->addImgData("Stack1");
  d->stack->setSize({8u, 8u, 2u});
  // The one store left marked as changed after the run. It gives the line "store Stack1/Main" in
  // the question.
  d->stack->addStore(vlt::Stack::MainStore)->changed();
  StoreChurner process(*w->globalProcess(), *d->stack);
  // Declared after the process it runs, so it is destroyed first.
  vlt::ProcessThread thread(&process, vlt::Process::run_action);
  VexolithTestAccess::thread(*w) = &thread;
  WorkerWatchingBoxes asking(thread);
  // Takes the place of the fixture's boxes for this test. The fixture's are installed again at the
  // end, before this local object is destroyed.
  MessageBoxes::install(&asking);
  thread.start();
  while(!process.started)
    QThread::msleep(1);

  // The answer keeps the window open, yet the run must be over by then, since it was stopped
  // before the question could be put.
  asking.answer = QMessageBox::No;
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(thread.isFinished());
  EXPECT_FALSE(asking.askedWhileRunning);
  const QString data = "These data were changed and are not saved:\n  store Stack1/Main\n";
  ASSERT_EQ(asking.texts.size(), 1);
  EXPECT_EQ(asking.texts[0], "The running process Tools/Test/Store Churner was stopped. " + data
                               + "Do you want to quit without saving?");

  // Kept open, the window has no run left to name.
  asking.answer = QMessageBox::Yes;
  // The second question has the same data line but no sentence about a process, so the first close
  // must have dropped the run from the window.
  EXPECT_TRUE(w->close());
  ASSERT_EQ(asking.texts.size(), 2);
  EXPECT_EQ(asking.texts[1], data + "Do you want to quit without saving?");
  EXPECT_EQ(asking.titles, QStringList({"Closing with unsaved information", "Closing with unsaved information"}));

  // Returns at once after a normal close. Had the worker been left running, this would end it
  // before the process and the stack it works on are destroyed.
  vlt::progressCancel();
  thread.wait();
  VexolithTestAccess::thread(*w) = nullptr;
  MessageBoxes::install(&boxes);
}

// Each window shows its own active stack in its status bar, and the one left keeps showing it
// whichever window is destroyed first.
TEST_F(WindowTest, EachWindowKeepsItsOwnActiveStackLabel)
{
  // Refreshes the text first, then takes the label by type. The fallback text makes a missing
  // label differ from an empty one in a failure.
  const auto shown = [](Vexolith& w) {
    w.updateActiveText();
    const QLabel* label = w.statusBar()->findChild<QLabel*>();
    return label ? label->text() : QString("(no label)");
  };
  // Covers both orders of destruction. With first = 0 the window without a stack is left and shows
  // "No active stack"; with first = 1 the one showing Stack1 is left.
  for(const int first : {0, 1}) {
    SCOPED_TRACE(first);
    // Both windows live at the same time, so a label shared between them would show up as a wrong
    // text in one of the two.
    std::unique_ptr<Vexolith> windows[] = {makeWindow(), makeWindow()};
    windows[0]->addImgData("Stack1");
    ASSERT_TRUE(windows[0]->globalProcess()->setCurrentStack("Stack1", ""));
    const QString texts[] = {"Stack1:Main active", "No active stack"};
    EXPECT_EQ(shown(*windows[0]), texts[0]);
    EXPECT_EQ(shown(*windows[1]), texts[1]);

    windows[first].reset();
    EXPECT_EQ(shown(*windows[1 - first]), texts[1 - first]);
    windows[1 - first].reset();
  }
}

TEST_F(FormTest, ProcessDocsGoThroughTheSeam)
{
  ui->actionProcessDocs->trigger();
  // As with the about box, one recorded dialog means that the action used the replaceable boxes.
  EXPECT_EQ(boxes.dialogs, 1);
}

#include "MainWindowTest.moc"
