#include "CommandRecorder.h"

#include "base/Progress.h"
#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/Stack.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vlt;
using vlt::test::CommandRecorder;

namespace {

// step() answers true, true, false; optionally cancels during a given step.
class SteppingProcess : public Process {
public:
  SteppingProcess(const Process& parent, int cancelAt = 0) : Process(parent), cancelAt(cancelAt) {}
  bool step() override
  {
    ++steps;
    if(steps == cancelAt)
      progressCancel();
    return steps < 3;
  }
  int steps = 0;
  int cancelAt;
};

class PlainProcess : public Process {
public:
  PlainProcess(const Process& parent) : Process(parent) {}
};

struct Window {
  SetupProcess setup;
  CommandRecorder recorder;
  Window() { setup.processData()->mainWindow = &recorder; }
};

}

TEST(DefaultRun, StepsUntilFalseRefreshingAfterEachStep)
{
  Window w;
  progressClearCancel();
  SteppingProcess p(w.setup);
  EXPECT_TRUE(p.run());
  EXPECT_EQ(p.steps, 3);
  EXPECT_EQ(w.recorder.count(1), 3);  // updateState
  EXPECT_EQ(w.recorder.count(0), 3);  // updateViewer
  ASSERT_EQ(w.recorder.commands.size(), 6u);
  for(size_t i = 0; i < 6; ++i)
    EXPECT_EQ(w.recorder.commands[i].code, i % 2 == 0 ? 1 : 0) << "state before view";
}

TEST(DefaultRun, CancelDuringSecondStepEndsAfterItWithFalse)
{
  Window w;
  progressClearCancel();
  SteppingProcess p(w.setup, 2);
  EXPECT_FALSE(p.run());
  EXPECT_EQ(p.steps, 2);
  EXPECT_EQ(w.recorder.count(1), 2);
  EXPECT_EQ(w.recorder.count(0), 2);
  progressClearCancel();
}

TEST(DefaultRun, ProcessWithoutStepRefreshesOnce)
{
  Window w;
  progressClearCancel();
  PlainProcess p(w.setup);
  EXPECT_TRUE(p.run());
  EXPECT_EQ(w.recorder.commands.size(), 2u);
  EXPECT_TRUE(p.initialize(nullptr));
  EXPECT_TRUE(p.rewind(nullptr));
  EXPECT_TRUE(p.finalize(nullptr));
  EXPECT_FALSE(p.step());
}

TEST(SystemCommands, WorkerWaitsForTheGuiThreadAndGuiCallsDirectly)
{
  Window w;
  PlainProcess p(w.setup);
  EXPECT_TRUE(p.updateViewer());
  ASSERT_EQ(w.recorder.commands.size(), 1u);
  EXPECT_TRUE(w.recorder.commands[0].onGuiThread);

  bool delivered = false;
  bool seenAfterReturn = false;
  std::thread worker([&] {
    delivered = p.systemCommand(12, {"text", "false"});
    // A blocking call returns only once the window has handled it.
    seenAfterReturn = w.recorder.commands.size() == 2;
  });
  while(w.recorder.commands.size() < 2)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(seenAfterReturn);
  EXPECT_TRUE(w.recorder.commands[1].onGuiThread);
  EXPECT_EQ(w.recorder.commands[1].args, (QStringList{"text", "false"}));
}

// The window ends a worker's wait before it lets the worker go on: once a request is handled, no
// frame the window starts takes the worker, which may be writing the data again, for waiting.
TEST(SystemCommands, TheWindowEndsTheWaitBeforeTheWorkerGoesOn)
{
  Window w;
  PlainProcess p(w.setup);
  const std::atomic<bool>& waiting = w.setup.processData()->workerWaiting;
  const std::size_t requests = 20000;
  std::atomic<std::size_t> started{0};
  std::thread worker([&] {
    for(std::size_t i = 0; i < requests; ++i) {
      ++started;
      p.systemCommand(12, {"text", "false"});
    }
  });
  std::size_t stale = 0;
  while(w.recorder.commands.size() < requests) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Every request started was handled, and none began since: the worker is not waiting.
    const std::size_t before = started, handled = w.recorder.commands.size();
    const bool seen = waiting;
    stale += before == handled && started == before && seen;
  }
  worker.join();
  EXPECT_EQ(stale, 0u);
  EXPECT_FALSE(waiting);
}

// Deleting and renaming a stack report what the window did, not that the request arrived.
TEST(SystemCommands, StackRequestsReportTheOutcome)
{
  Window w;
  PlainProcess p(w.setup);
  p.addImgData("A", new Stack("A"), nullptr);
  EXPECT_FALSE(p.deleteStack("A"));  // the recorder deletes nothing
  EXPECT_FALSE(p.renameStack("A", "B"));
  ASSERT_EQ(w.recorder.commands.size(), 2u);
  EXPECT_EQ(w.recorder.commands[0].code, 5);
  EXPECT_EQ(w.recorder.commands[1].args, (QStringList{"A", "B"}));
  EXPECT_FALSE(p.deleteStack("Nope"));  // no stack, nothing asked
  EXPECT_EQ(w.recorder.commands.size(), 2u);

  // Without a window the record answers itself; the current stack follows a rename.
  SetupProcess headless;
  PlainProcess q(headless);
  q.getStack("A", Process::CreateStack);
  q.getStack("B", Process::CreateStack);
  q.setCurrentStack("A", "");
  EXPECT_FALSE(q.renameStack("A", "B"));
  EXPECT_TRUE(q.renameStack("A", "C"));
  EXPECT_EQ(q.currentStackName(), "C");
  EXPECT_EQ(q.stacks().value("C")->name(), "C");
  EXPECT_TRUE(q.deleteStack("B"));
  EXPECT_EQ(q.stacks().keys(), QStringList({"C"}));
  EXPECT_EQ(q.meshes().keys(), QStringList({"C"}));
}

TEST(Parameters, DeclarationsValuesAndChoices)
{
  SetupProcess setup;
  PlainProcess p(setup);
  p.setName("Mesh/Test/Params");
  p.addParm("A", "first", "1");
  p.addParm("B", "second", "x y,z", ProcessParms::booleanChoice());
  p.insertParm(0, "Z", "inserted", "0");
  EXPECT_EQ(p.parmNames(), (QStringList{"Z", "A", "B"}));
  EXPECT_EQ(p.numParms(), 3);
  EXPECT_EQ(p.parm("A"), "1");
  EXPECT_EQ(p.parmList("B"), (QStringList{"x", "y", "z"}));
  EXPECT_EQ(p.parmChoice()[2], (QStringList{"Yes", "No"}));

  // Declaring a name again replaces it in place.
  p.addParm("A", "again", "2", {"2", "3"});
  EXPECT_EQ(p.parmNames(), (QStringList{"Z", "A", "B"}));
  EXPECT_EQ(p.parmDescs()[1], "again");
  EXPECT_EQ(p.parm("A"), "2");
  EXPECT_EQ(p.parmChoice()[1], (QStringList{"2", "3"}));

  p.setParm("Missing", "v");
  EXPECT_EQ(p.parm("Missing"), "");
  EXPECT_FALSE(p.setParms({"only one"}));
  EXPECT_EQ(p.parm("Z"), "0");
  EXPECT_TRUE(p.setParms({"a", "3", "Yes"}));
  EXPECT_EQ(p.parm("A"), "3");
  EXPECT_EQ(p.parm("B"), "Yes");
  EXPECT_EQ(p.parmDefaults(), (QStringList{"0", "2", "x y,z"}));

  EXPECT_EQ(ProcessParms::dimChoice(), (QStringList{"Vertices", "Faces", "Volumes", "All"}));
  EXPECT_EQ(ProcessParms::dimensionChoice(), (QStringList{"Vertices", "Edges", "Faces", "Volumes"}));

  EXPECT_FALSE(p.setErrorMessage("Mesh/Test/Params::run failed"));
  EXPECT_EQ(p.errorMessage(), "Mesh/Test/Params::run failed");

  const QString line = p.pythonCall({"it's", "a\nb"});
  EXPECT_FALSE(line.contains('\n'));
  EXPECT_EQ(line, "Process.Mesh__Test__Params('it\\'s', 'a\\nb')");
}

// A value that is none of a parameter's choices (nor its default) is refused on every read and by
// the base run, until the parameter holds one it takes; a choice in another case reads as that
// choice; Yes/No lists also take the words of stringToBool and their opposites in any case.
TEST(Parameters, AValueOutsideTheChoicesIsRefusedOnEveryRead)
{
  SetupProcess setup;
  PlainProcess p(setup);
  p.setName("Mesh/Test/Choices");
  p.addParm("Mode", "mode", "Normal", {"Normal", "Invert"});
  p.addParm("Flag", "flag", "All", ProcessParms::booleanChoice());
  p.addParm("Free", "free", "x");
  p.addParm("Axes", "axes", "", {"x", "X", "y"});
  const std::string refusal = "Parameter 'Mode' must be one of 'Normal', 'Invert', got 'Norm'";
  const auto thrown = [](auto f) -> std::string {
    try {
      f();
    } catch(const QString& text) {
      return text.toStdString();
    }
    return std::string();
  };

  EXPECT_EQ(p.parm("Flag"), "All");  // a default outside the list is still taken
  p.setParm("Mode", "Norm");
  EXPECT_FALSE(p.takesValue(0, "Norm"));
  EXPECT_EQ(thrown([&] { p.parm("Free"); }), refusal);
  EXPECT_EQ(thrown([&] { p.run(); }), refusal);
  EXPECT_EQ(thrown([&] { p.initialize(nullptr); }), refusal);
  EXPECT_TRUE(p.setParms({"", "Yes", "x", ""}));
  EXPECT_EQ(thrown([&] { p.parm("Free"); }), "Parameter 'Mode' must be one of 'Normal', 'Invert', got ''");
  p.setParm("Mode", "Invert");
  EXPECT_EQ(p.parm("Mode"), "Invert");

  // A stored value in another case reads as the one choice it names, set alone or in a list, the
  // default outside the list too (a yes/no word stays as written); one that names two choices is
  // refused.
  const struct {
    int index;
    QString value, reads;
  } cases[] = {{0, "INVERT", "Invert"}, {0, "normal", "Normal"}, {1, "all", "All"}, {1, "yES", "yES"},
               {3, "Y", "y"},           {3, "x", "x"},            {3, "X", "X"}};
  for(const auto& c : cases) {
    QStringList values = {"Normal", "All", "x", ""};
    values[c.index] = c.value;
    ASSERT_TRUE(p.setParms(values));
    EXPECT_EQ(p.parms()[c.index], c.reads) << c.value.toStdString();
    p.setParm(p.parmNames()[c.index], c.value);
    EXPECT_EQ(thrown([&] { EXPECT_EQ(p.parm(p.parmNames()[c.index]), c.reads); }), "") << c.value.toStdString();
  }
  p.setParms({"Normal", "All", "x", ""});
  p.addParm("Pair", "pair", "", {"ab", "AB"});
  p.setParm("Pair", "Ab");
  EXPECT_EQ(thrown([&] { p.parm("Free"); }), "Parameter 'Pair' must be one of 'ab', 'AB', got 'Ab'");
  p.setParm("Pair", "ab");

  for(const char* word : {"yes", "NO", "true", "False", "on", "off", "1", "0", "y", "n", "T", "f"}) {
    p.setParm("Flag", word);
    EXPECT_EQ(thrown([&] { p.parm("Flag"); }), "") << word;
  }
  p.setParm("Flag", "maybe");
  EXPECT_EQ(thrown([&] { p.parm("Mode"); }), "Parameter 'Flag' must be one of 'Yes', 'No', got 'maybe'");
  p.setParmDefault("Flag", "maybe");
  EXPECT_EQ(p.parm("Flag"), "maybe");
}
