#include "LaunchTestSupport.h"

#include "ProcessParmsModel.h"

#include "core/ProcessData.h"
#include "core/ProcessDefinition.h"
#include "core/ProcessThread.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "draw/ImgData.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QStringList fileLines(const QString& name)
{
  QFile f(name);
  if(!f.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}

// Every way a launch can fail, and how each is reported: the launch result, the boxes shown and
// whether processFinished() follows.
TEST_F(LaunchTest, LaunchOutcomes)
{
  // A definition whose process cannot be made: the check passes, the lookup does not.
  vlt::ProcessDefinition ghost;
  ghost.name = "Tools/Test/Ghost";
  vlt::processes.insert(ghost.name, ghost);

  struct Row {
    QString name;
    QStringList values;
    bool started;
    QString title;  // empty: no box
    QString text;
    bool finished;
  };
  const Row rows[] = {
    {"Tools/Test/None", {}, false, "Error starting process", "There is no process named 'Tools/Test/None'", false},
    {"Tools/Test/Three", {"1", "2"}, false, "Error starting process",
     "Expected 3 arguments for process Tools/Test/Three, but 2 were provided", false},
    {"Tools/Test/Ghost", {}, false, "Error finding process", "There is no process named 'Tools/Test/Ghost'", false},
    {"Tools/Test/Init False", {}, false, "", "", false},
    {"Tools/Test/Init Throws", {}, false, "Error during process initialization: ", "init broke", false},
    {"Tools/Test/Init Throws Text", {}, false, "Error during process initialization: ", "init said no", false},
    {"Tools/Test/Init Throws Other", {}, false, "Error during process initialization", "Unknown exception", false},
    {"Tools/Test/Three", {"1", "2", "3"}, true, "", "", true},
    {"Tools/Test/Run Throws", {}, true, "Error running process Tools/Test/Run Throws", "boom", false},
    {"Tools/Test/Cancelled", {}, true, "", "", true},
    // Returning false without a message is a failure all the same.
    {"Tools/Test/Fails", {}, true, "Error running process Tools/Test/Fails",
     "Tools/Test/Fails::run Process returned error status", false},
    {"Tools/Test/Finalize False", {}, true, "Error during process finalize: ", "Process returned error status", false},
    {"Tools/Test/Finalize Throws", {}, true, "Error during process finalize: ", "finalize broke", false},
  };
  QSignalSpy finished(w.get(), &Vexolith::processFinished);
  for(const Row& r : rows) {
    SCOPED_TRACE(r.name.toStdString());
    boxes.titles.clear();
    boxes.texts.clear();
    finished.clear();
    seen().reset();
    ErrCapture err;
    EXPECT_EQ(w->launchProcess(r.name, r.values, 0, true), r.started);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(boxes.titles, r.title.isEmpty() ? QStringList() : QStringList{r.title});
    EXPECT_EQ(boxes.texts, r.text.isEmpty() ? QStringList() : QStringList{r.text});
    EXPECT_EQ(finished.count(), r.finished ? 1 : 0);
    if(r.name == "Tools/Test/Init False") {
      EXPECT_EQ(seen().runs, 0);
    }
  }
  vlt::processes.remove(ghost.name);
}

// A run goes to the worker with its values and is finalized on the GUI thread with the window as
// parent; the running time is reported under the name with blanks replaced.
TEST_F(LaunchTest, RunAndCompletion)
{
  ErrCapture err;
  ASSERT_TRUE(w->launchProcess("Tools/Test/Three", {"a", "b", "c"}, 0, false));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(calls(), QStringList({"run null worker abc", "finalize window gui"}));

  ASSERT_TRUE(w->launchProcess("Tools/Test/Two Words", {}, 0, true));
  ASSERT_TRUE(waitIdle());
  const QStringList timing = linesStarting(err.text(), "Tools/Test/Two_Words Process running time: ");
  ASSERT_EQ(timing.size(), 1) << err.text().toStdString();
  EXPECT_TRUE(QRegularExpression("^Tools/Test/Two_Words Process running time: \\d+(\\.\\d+)?(e-?\\d+)? s\\.$")
                .match(timing[0])
                .hasMatch())
    << timing[0].toStdString();
  EXPECT_TRUE(setup->processData()->macroLine.isEmpty());
}

TEST_F(LaunchTest, MacroLogOnlyWhenTheFileExists)
{
  ASSERT_TRUE(w->launchProcess("Tools/Test/Three", {"1", "2", "3"}, 0, true));
  ASSERT_TRUE(waitIdle());
  EXPECT_FALSE(QFile::exists("Vexolith.py"));

  {
    QFile f("Vexolith.py");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A failed initialize and a rewind write nothing; each run and step writes one line.
  EXPECT_FALSE(w->launchProcess("Tools/Test/Init False", {}, 0, true));
  EXPECT_TRUE(w->launchProcess("Tools/Test/Three", {"1", "2", "3"}, 2, true));
  ASSERT_TRUE(w->launchProcess("Tools/Test/Three", {"x", "it's", "3"}, 0, true));
  EXPECT_FALSE(setup->processData()->macroLine.isEmpty());
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(w->launchProcess("Tools/Test/Three", {"1", "2", "3"}, 1, true));
  ASSERT_TRUE(waitIdle());

  vlt::Process* three = setup->getProcess("Tools/Test/Three");
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(fileLines("Vexolith.py"),
            QStringList({three->pythonCall({"x", "it's", "3"}), three->pythonCall({"1", "2", "3"})}));
  EXPECT_TRUE(setup->processData()->macroLine.isEmpty());
}

// A command sent on the GUI thread (from initialize) is carried out at once, not queued to itself.
TEST_F(LaunchTest, CommandsFromTheGuiThreadActAtOnce)
{
  ASSERT_TRUE(w->launchProcess("Tools/Test/Init Commands", {}, 0, true));
  EXPECT_EQ(calls(), QStringList{"initialize window gui 1 1"});
  EXPECT_NE(w->getImgData("FromInit"), nullptr);
  ASSERT_TRUE(waitIdle());
}

TEST_F(LaunchTest, RewindRunsAtOnceOnTheGuiThread)
{
  EXPECT_TRUE(w->launchProcess("Tools/Test/Three", {"ok", "2", "3"}, 2, true));
  EXPECT_FALSE(running());
  EXPECT_FALSE(w->launchProcess("Tools/Test/Three", {"fail", "2", "3"}, 2, false));
  EXPECT_EQ(calls(), QStringList({"rewind window gui", "rewind null gui"}));
}

// One run at a time: while it runs, a second launch is refused without a word and the menus, tool
// bars and process actions are off; they come back after any completion, also a throwing finalize.
TEST_F(LaunchTest, OneRunAtATimeAndTheBusyState)
{
  QWidget* const busy[] = {w->menuBar(), ui->volumeToolbar, ui->miscToolbar, ui->meshToolbar};
  QAction* const actions[] = {ui->actionRewind, ui->actionRun, ui->actionStep};

  ASSERT_TRUE(w->launchProcess("Tools/Test/Blocking", {}, 0, true));
  ASSERT_TRUE(waitFor([] { return seen().started.load(); }));
  EXPECT_FALSE(w->launchProcess("Tools/Test/Three", {"1", "2", "3"}, 0, true));
  EXPECT_FALSE(w->launchProcess("Tools/Test/Three", {"1", "2", "3"}, 2, true));
  EXPECT_TRUE(boxes.titles.isEmpty());
  for(QWidget* b : busy)
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  for(QAction* a : actions)
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_TRUE(ui->Viewer->processRunning);
  EXPECT_TRUE(ui->ProcessStackCommand->isEnabled());
  EXPECT_TRUE(ui->ProcessParameters->isEnabled());
  EXPECT_TRUE(ui->Viewer->isEnabled());
  EXPECT_TRUE(calls().isEmpty());

  seen().release = true;
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(w->launchProcess("Tools/Test/Finalize Throws", {}, 0, true));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(boxes.texts, QStringList{"finalize broke"});
  for(QWidget* b : busy)
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  for(QAction* a : actions)
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_FALSE(ui->Viewer->processRunning);
}

// The actions work on the process selected in the trees; Step and Rewind cancel a running one.
TEST_F(LaunchTest, RunStepAndRewindActions)
{
  QSignalSpy finished(w.get(), &Vexolith::processFinished);
  w->setModelPath("");
  ui->ProcessToolsCommand->setCurrentItem(nullptr);
  for(QTreeWidget* tree : {ui->ProcessStackCommand, ui->ProcessMeshCommand, ui->ProcessToolsCommand})
    tree->setCurrentItem(nullptr);
  ASSERT_TRUE(VexolithTestAccess::currentProcess(*w).isEmpty());

  ui->actionRun->trigger();
  ui->actionStep->trigger();
  EXPECT_FALSE(running());
  EXPECT_TRUE(boxes.titles.isEmpty());
  ui->actionRewind->trigger();
  EXPECT_EQ(boxes.titles, QStringList{"Process Control"});
  EXPECT_EQ(boxes.texts, QStringList{"Please select a process before trying to run it"});

  w->setModelPath("Tools/Test/Three");
  ASSERT_EQ(VexolithTestAccess::currentProcess(*w), "Tools/Test/Three");
  VexolithTestAccess::model(*w).setParms(QStringList{"p", "q", "r"});
  ui->actionRun->trigger();
  ASSERT_TRUE(waitIdle());
  ui->actionStep->trigger();
  ASSERT_TRUE(waitIdle());
  ui->actionRewind->trigger();
  EXPECT_EQ(calls(), QStringList({"run null worker pqr", "finalize window gui", "step null worker",
                                  "finalize window gui", "rewind window gui"}));

  // During a run the slots only ask the process to stop; it ends silently.
  for(const char* slot : {"on_actionStep_triggered", "on_actionRewind_triggered"}) {
    SCOPED_TRACE(slot);
    seen().reset();
    finished.clear();
    boxes.titles.clear();
    ASSERT_TRUE(w->launchProcess("Tools/Test/Blocking", {}, 0, true));
    ASSERT_TRUE(waitFor([] { return seen().started.load(); }));
    QMetaObject::invokeMethod(w.get(), slot, Q_ARG(bool, false));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(boxes.titles.isEmpty());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(seen().release.load());
  }
}

// Stop works on every run, also one whose own stage says it cannot be cancelled; a stopped run
// says so in the status bar.
TEST_F(LaunchTest, EveryRunCanBeStoppedAndSaysCancelled)
{
  auto* stop = w->findChild<QToolButton*>("progressStop");
  auto* message = w->findChild<QLabel*>("progressMessage");
  ASSERT_NE(stop, nullptr);
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(stop->isEnabled());
  QSignalSpy finished(w.get(), &Vexolith::processFinished);
  ASSERT_TRUE(w->launchProcess("Tools/Test/Until Stopped", {}, 0, true));
  ASSERT_TRUE(waitFor([&] { return message->text() == "waiting"; }));
  EXPECT_TRUE(stop->isEnabled());
  stop->click();
  ASSERT_TRUE(waitIdle());
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes.titles.isEmpty());
  EXPECT_EQ(w->statusBar()->currentMessage(), "Cancelled: Tools/Test/Until Stopped");
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(stop->isEnabled());
}

// A run of steps shows its step count in the status bar as it goes, refreshing the window at most
// at the screen's rate, not after every step, and ends with its count; stopped, it says so.
TEST_F(LaunchTest, ARunOfStepsShowsItsCountAndSaysWhenStopped)
{
  QSignalSpy status(w.get(), &Vexolith::updateStatusBar);
  ASSERT_TRUE(w->launchProcess("Tools/Test/Stepper", {"20000"}, 0, true));
  ASSERT_TRUE(waitIdle());
  QCoreApplication::processEvents();
  EXPECT_EQ(w->statusBar()->currentMessage(), "Tools/Test/Stepper: step 20000");
  QStringList shown;
  for(const QList<QVariant>& args : status)
    if(args.value(0).toString().startsWith("Tools/Test/Stepper: step "))
      shown << args.value(0).toString();
  ASSERT_GE(shown.size(), 2);
  EXPECT_EQ(shown.first(), "Tools/Test/Stepper: step 1");  // the first step is drawn
  EXPECT_LT(shown.size(), 2000);

  status.clear();
  seen().started = false;
  ASSERT_TRUE(w->launchProcess("Tools/Test/Stepper", {"0"}, 0, true));
  ASSERT_TRUE(waitFor([] { return seen().started.load(); }));
  w->findChild<QToolButton*>("progressStop")->click();
  ASSERT_TRUE(waitIdle());
  QCoreApplication::processEvents();
  const QString stopped = w->statusBar()->currentMessage();
  EXPECT_TRUE(QRegularExpression("^Cancelled: Tools/Test/Stepper, step [1-9]\\d*$").match(stopped).hasMatch())
    << stopped.toStdString();
  EXPECT_TRUE(boxes.titles.isEmpty());
}

// The count a run shows never hides the last status the process set: it stands before it, through
// the refreshes and at the end, also when the run is stopped; a run of its own shows no count.
TEST_F(LaunchTest, TheLastStatusOfARunStaysBesideItsCount)
{
  const struct {
    const char* what;
    QStringList parms;
    bool stop;
    const char* shown;  // a pattern of the last status bar text
  } cases[] = {
    {"told at the last step", {"3", "3"}, false, "^Tools/Test/Telling: step 3; told at step 3$"},
    {"told at the first of many", {"20000", "1"}, false, "^Tools/Test/Telling: step 20000; told at step 1$"},
    {"stopped after telling", {"0", "1"}, true, "^Cancelled: Tools/Test/Telling, step [1-9]\\d*; told at step 1$"},
    {"told in its own run", {"own", "1"}, false, "^told in its run$"},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seen().started = false;
    ASSERT_TRUE(w->launchProcess("Tools/Test/Telling", c.parms, 0, true));
    if(c.stop) {
      ASSERT_TRUE(waitFor([] { return seen().started.load(); }));
      ASSERT_TRUE(waitFor([&] { return VexolithTestAccess::thread(*w)->process()->stepsDone() > 2; }));
      w->findChild<QToolButton*>("progressStop")->click();
    }
    ASSERT_TRUE(waitIdle());
    QCoreApplication::processEvents();
    const QString shown = w->statusBar()->currentMessage();
    EXPECT_TRUE(QRegularExpression(c.shown).match(shown).hasMatch()) << shown.toStdString();
    EXPECT_TRUE(boxes.titles.isEmpty());
  }
}

// A run of several steps keeps the values it was started with (a task's, say) through every
// step, although the window refreshes between them; the stored values come back into the
// process once the run is over.
TEST_F(LaunchTest, StepsKeepTheValuesTheRunWasStartedWith)
{
  vlt::ProcessDefinition* stored = vlt::getProcessDefinition("Tools/Test/Steps");
  ASSERT_NE(stored, nullptr);
  stored->parms = QStringList{"stored"};
  vlt::Process* steps = setup->getProcess("Tools/Test/Steps");
  ASSERT_NE(steps, nullptr);
  ASSERT_TRUE(w->launchProcess("Tools/Test/Steps", {"task"}, 0, true));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(calls(), QStringList({"step task", "step task", "step task"}));
  EXPECT_EQ(steps->parm("A"), "stored");
}

// The command-line run: autoRun acts once, after the first process that finishes.
TEST_F(LaunchTest, AutoRunActsOnce)
{
  w->setModelPath("Tools/Test/Three");
  VexolithTestAccess::model(*w).setParms(QStringList{"1", "2", "3"});
  QObject::connect(w.get(), &Vexolith::processFinished, w.get(), &Vexolith::autoRun);
  ASSERT_TRUE(w->launchProcess("Tools/Test/Two Words", {}, 0, true));
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(w->launchProcess("Tools/Test/Two Words", {}, 0, true));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(seen().runs, 1);
}

// While the worker runs free it may be writing the mesh: the mesh's own render notice waits, and
// the refresh after the run renders what changed.
TEST_F(LaunchTest, NoRenderingWhileTheWorkerRuns)
{
  vlt::ImgData* d = w->addImgData("Stack1");
  ASSERT_NE(d, nullptr);
  d->mesh->ccStructure("A");
  d->mesh->drawParms("A").takeChanges();
  ASSERT_TRUE(w->launchProcess("Tools/Test/Blocking", {}, 0, true));
  ASSERT_TRUE(waitFor([] { return seen().started.load(); }));
  d->mesh->drawParms("A").changed(vlt::CCDrawParms::ChangeProperties);
  d->mesh->updateCC();
  {
    std::lock_guard<std::mutex> lock(seen().mutex);
    EXPECT_TRUE(seen().renders.isEmpty());
  }
  seen().release = true;
  ASSERT_TRUE(waitIdle());
  std::lock_guard<std::mutex> lock(seen().mutex);
  EXPECT_EQ(seen().renders, QStringList{"default Stack1 A"});
}
