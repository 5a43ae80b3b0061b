// Processes for the launch, refresh and system-command tests.
#include "LaunchProcesses.h"

#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/Process.h"
#include "core/ProcessData.h"
#include "core/Registration.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QCoreApplication>
#include <QThread>

#include <stdexcept>

// Supplies the one shared record and a set of small processes that the launch tests start by name.
// Each process shows one behaviour a launcher has to handle: success, a false return, an exception
// from a given stage, a long or stepped run, a render call or a series of system commands.
// Processes write what they saw into the record, from the worker thread during a run and from the
// GUI thread in the other stages, and the tests compare those strings exactly. Changing a name, a
// parameter or the wording of an entry therefore changes what the tests see.
Seen& seen()
{
  // Built on first use; the language makes that initialization thread-safe, so both threads get
  // the same object.
  static Seen s;
  return s;
}

namespace vlt {
namespace {

// Sums up a call in two words, such as "window gui" or "null worker". The null check comes first,
// so a null parent reads "null" even when no window is recorded, and "other" means a parent that
// is not the recorded window.
QString where(QWidget* parent)
{
  return QString("%1 %2")
    .arg(parent ? (parent == seen().window ? "window" : "other") : "null")
    .arg(QThread::currentThread() == QCoreApplication::instance()->thread() ? "gui" : "worker");
}

class Three : public Process {
public:
  Three(const Process& parent) : Process(parent)
  {
    setName("Tools/Test/Three");
    addParm("A", "", "1");
    addParm("B", "", "2");
    addParm("C", "", "3");
  }
  bool run() override
  {
    ++seen().runs;
    // run() receives no parent, so the first word is always "null". The values are joined without
    // separators: a, b, c gives "run null worker abc".
    seen().call("run " + where(nullptr) + " " + parm("A") + parm("B") + parm("C"));
    return true;
  }
  bool step() override
  {
    seen().call("step " + where(nullptr));
    // False means no further step is wanted, so a run of steps would end after this one.
    return false;
  }
  bool rewind(QWidget* parent) override
  {
    seen().call("rewind " + where(parent));
    // The value "fail" in A lets a test choose a rewind that reports failure.
    return parm("A") != "fail";
  }
  bool finalize(QWidget* parent) override
  {
    seen().call("finalize " + where(parent));
    return true;
  }
};

// Asks the window for a stack while it is initialized on the GUI thread.
class InitCommands : public Process {
public:
  InitCommands(const Process& parent) : Process(parent) { setName("Tools/Test/Init Commands"); }
  bool initialize(QWidget* parent) override
  {
    progressSetMsg("initializing");
    const bool sent = systemCommand(4, {"FromInit"});
    // Both results are read straight after the command, so "1 1" means it was accepted and the
    // stack already exists. A command merely queued for this same thread would leave the last
    // digit 0.
    seen().call(QString("initialize %1 %2 %3").arg(where(parent)).arg(sent).arg(stacks().contains("FromInit")));
    return true;
  }
  bool run() override { return true; }
};

class TwoWords : public Process {
public:
  TwoWords(const Process& parent) : Process(parent) { setName("Tools/Test/Two Words"); }
  bool run() override { return true; }
};

class InitFalse : public Process {
public:
  InitFalse(const Process& parent) : Process(parent) { setName("Tools/Test/Init False"); }
  bool initialize(QWidget*) override { return false; }
  // The comma counts the run and then returns true; the count must stay 0, because a false
  // initialize has to prevent the run.
  bool run() override { return ++seen().runs, true; }
};

class InitThrows : public Process {
public:
  InitThrows(const Process& parent) : Process(parent) { setName("Tools/Test/Init Throws"); }
  bool initialize(QWidget*) override { throw std::runtime_error("init broke"); }
};

class InitThrowsText : public Process {
public:
  InitThrowsText(const Process& parent) : Process(parent) { setName("Tools/Test/Init Throws Text"); }
  bool initialize(QWidget*) override { throw QString("init said no"); }
};

// An int is neither a std::exception nor a QString, so only a catch-all handler can take it, and
// the box can say no more than "Unknown exception".
class InitThrowsOther : public Process {
public:
  InitThrowsOther(const Process& parent) : Process(parent) { setName("Tools/Test/Init Throws Other"); }
  bool initialize(QWidget*) override { throw 42; }
};

class RunThrows : public Process {
public:
  RunThrows(const Process& parent) : Process(parent) { setName("Tools/Test/Run Throws"); }
  bool run() override { throw QString("boom"); }
};

class Cancelled : public Process {
public:
  Cancelled(const Process& parent) : Process(parent) { setName("Tools/Test/Cancelled"); }
  // No return follows, so userCancel() must leave by throwing.
  bool run() override { userCancel(); }
};

class Fails : public Process {
public:
  Fails(const Process& parent) : Process(parent) { setName("Tools/Test/Fails"); }
  // Sets no error message, so the launcher has to supply a text of its own.
  bool run() override { return false; }
};

class FinalizeThrows : public Process {
public:
  FinalizeThrows(const Process& parent) : Process(parent) { setName("Tools/Test/Finalize Throws"); }
  bool run() override { return true; }
  bool finalize(QWidget*) override { throw QString("finalize broke"); }
};

class FinalizeFalse : public Process {
public:
  FinalizeFalse(const Process& parent) : Process(parent) { setName("Tools/Test/Finalize False"); }
  bool run() override { return true; }
  bool finalize(QWidget*) override { return false; }
};

// Runs until released or cancelled.
class Blocking : public Process {
public:
  Blocking(const Process& parent) : Process(parent) { setName("Tools/Test/Blocking"); }
  bool run() override
  {
    // Set before the loop, so a test that waits for it knows the worker is inside run() before it
    // checks the busy state.
    seen().started = true;
    // There are two ways out: release ends the run normally with true, while a false
    // progressAdvance() means a stop was requested and turns it into a cancel. A release left set
    // from an earlier run would end this one at once.
    while(!seen().release) {
      if(!progressAdvance(0))
        userCancel();
      QThread::msleep(2);
    }
    return true;
  }
};

// Runs until stopped; its own stage says it cannot be cancelled, as many processes' do.
class UntilStopped : public Process {
public:
  UntilStopped(const Process& parent) : Process(parent) { setName("Tools/Test/Until Stopped"); }
  bool run() override
  {
    // The false marks the stage as not cancellable. The loop below still depends on
    // progressAdvance() returning false after a stop, or it would never end.
    progressStart("waiting", 0, false);
    seen().started = true;
    while(progressAdvance(0))
      QThread::msleep(2);
    userCancel();
  }
};

// Three steps, each noting its value of "A" and asking the window to refresh, as a model does.
class Steps : public Process {
public:
  Steps(const Process& parent) : Process(parent)
  {
    setName("Tools/Test/Steps");
    addParm("A", "", "1");
  }
  bool run() override
  {
    for(int i = 0; i < 3; ++i) {
      // A is read again on each pass, so a refresh that put the stored value back in mid-run would
      // show up in the next entry.
      seen().call("step " + parm("A"));
      updateState();
    }
    return true;
  }
};

// Steps through the run loop of the process base: "Steps" of them, 0 for until stopped.
class Stepper : public Process {
public:
  Stepper(const Process& parent) : Process(parent)
  {
    setName("Tools/Test/Stepper");
    addParm("Steps", "", "0");
  }
  bool step() override
  {
    seen().started = true;
    const unsigned steps = parmUInt("Steps");
    // stepsDone() does not yet include the current step, hence the + 1. With "Steps" 3 the tests
    // are 1 < 3, 2 < 3 and 3 < 3, so the third step is the last.
    return steps == 0 || stepsDone() + 1 < steps;
  }
};

// Says "told at step <Tell>" at that step of a run of "Steps" steps (0: until stopped); with
// "Steps" "own" its run of its own says "told in its run" and has the window refresh, as a process
// that chains others does.
class Telling : public Process {
public:
  Telling(const Process& parent) : Process(parent)
  {
    setName("Tools/Test/Telling");
    addParm("Steps", "", "1");
    addParm("Tell", "", "1");
  }
  bool run() override
  {
    // Compared as text before any number is parsed. With "own" the base loop is bypassed, so
    // step() is not called and started stays unset.
    if(parm("Steps") != "own")
      return Process::run();
    setStatus("told in its run");
    return updateState();
  }
  bool step() override
  {
    seen().started = true;
    // Numbers steps from 1. With "Steps" 3 and "Tell" 3 the status is set in the last step, just
    // before 3 < 3 ends the run.
    const unsigned step = stepsDone() + 1, steps = parmUInt("Steps");
    if(step == parmUInt("Tell"))
      setStatus(QString("told at step %1").arg(step));
    return steps == 0 || step < steps;
  }
};

// Records how the window called it through codes 2 and 3.
class Recorder : public Process {
public:
  Recorder(const Process& parent) : Process(parent)
  {
    setName("Tools/Test/Recorder");
    addParm("Value", "", "v");
  }
  bool initialize(QWidget* parent) override
  {
    seen().call("initialize " + where(parent) + " " + parm("Value"));
    return true;
  }
  bool finalize(QWidget* parent) override
  {
    seen().call("finalize " + where(parent) + " " + parm("Value"));
    return true;
  }
};

// Stands in for the default render process: notes what it renders and clears the flags.
class FakeRender : public Process {
public:
  FakeRender(const Process& parent) : Process(parent)
  {
    setName("Mesh/System/Render/Render");
    addParm("Stack", "", "");
    addParm("CC Name", "", "");
  }
  bool finalize(QWidget*) override
  {
    {
      // renders has no helper that locks, so the mutex is taken here; the inner block releases it
      // before the mesh is touched.
      std::lock_guard<std::mutex> lock(seen().mutex);
      seen().renders << QString("default %1 %2").arg(parm("Stack"), parm("CC Name"));
    }
    // An unknown stack name yields null, and then the call is only recorded.
    if(Mesh* mesh = meshes().value(parm("Stack"), nullptr))
      mesh->drawParms(parm("CC Name")).takeChanges();
    return true;
  }
};

class OwnRender : public Process {
public:
  OwnRender(const Process& parent) : Process(parent)
  {
    setName("Mesh/Test/Own Render");
    addParm("Stack", "", "");
    addParm("CC Name", "", "");
  }
  bool finalize(QWidget*) override
  {
    {
      std::lock_guard<std::mutex> lock(seen().mutex);
      seen().renders << QString("own %1 %2").arg(parm("Stack"), parm("CC Name"));
    }
    if(Mesh* mesh = meshes().value(parm("Stack"), nullptr))
      mesh->drawParms(parm("CC Name")).takeChanges();
    return true;
  }
};

// Deletes nothing; it only records the value of "How" it was run with.
class DeleteSelected : public Process {
public:
  DeleteSelected(const Process& parent) : Process(parent)
  {
    setName("Mesh/Test/Delete");
    addParm("How", "", "all");
  }
  bool run() override
  {
    seen().call("delete " + parm("How"));
    return true;
  }
};

// Sends every command from the worker thread and notes what it finds after each.
class Commands : public Process {
public:
  Commands(const Process& parent) : Process(parent)
  {
    setName("Tools/Test/Commands");
    addParm("Marker", "", "cmd");
  }
  bool run() override
  {
    Seen& s = seen();
    // Lists stack names, a bar, then mesh names, read afresh at each call. A stack removed without
    // its mesh would show as a name on the right side only.
    const auto keys = [this] { return QStringList(stacks().keys()).join(",") + "|" + meshes().keys().join(","); };
    systemCommand(0);
    systemCommand(4, {"Stack1"});
    systemCommand(4, {"Stack2"});
    systemCommand(4, {"Stack3"});
    s.note("add " + keys());
    setCurrentStack("Stack2", "Work");
    s.note("current " + currentStackName() + ":" + processData()->currentStoreName);
    systemCommand(6, {"Stack3", "Renamed"});
    // Notes the object's own name beside the keys, since a rename has to change both.
    s.note("rename " + keys() + " " + stacks().value("Renamed")->name());
    systemCommand(5, {"Renamed"});
    s.note("delete " + keys());
    // Gives the mesh a cell complex first, so the count noted after the reset can show whether it
    // was cleared.
    meshes().value("Stack1")->ccStructure("cc");
    systemCommand(7, {"Stack1"});
    s.note(QString("reset %1").arg(meshes().value("Stack1")->ccNames().size()));
    actingFile("acting.txt");
    systemCommand(1);
    s.note("state " + actingFile());
    systemCommand(2, {"Tools/Test/Recorder", "false", "x"});
    // The values x and y tell the entries of code 2 and code 3 apart.
    systemCommand(3, {"Tools/Test/Recorder", "true", "y"});
    systemCommand(8, {"view.vltv"});
    s.note("view " + file());
    systemCommand(9, {"saved.vltv"});
    s.note("save " + errorMessage());
    // Cleared so that the snapshot's note below cannot repeat the message from the save.
    clearErrorMessage();
    systemCommand(11, {"snap.png", "-1", "-1", "90", "1"});
    s.note(QString("snapshot %1 %2").arg(processData()->snapshotDone).arg(errorMessage()));
    clearErrorMessage();
    systemCommand(12, {"hello status", "true"});
    systemCommand(13, {"frame", "3", "1 2 3", "0 0 0 1"});
    systemCommand(14, {"1 2 3", "0 0 0.6 0.8", "4 5 6", "0.5"});
    systemCommand(15, {"Title", "Text"});
    systemCommand(16);
    systemCommand(17, {"Stack1", "key"});
    // No stack of this name is added here, so this tries the command on a missing target.
    systemCommand(17, {"Nope", "key"});
    systemCommand(18);
    systemCommand(-1);
    // Reached only if none of the commands above, the code -1 included, threw out of the run.
    s.note("end");
    return true;
  }
};

VLT_REGISTER_PROCESS(Three);
VLT_REGISTER_PROCESS(Stepper);
VLT_REGISTER_PROCESS(Telling);
VLT_REGISTER_PROCESS(TwoWords);
VLT_REGISTER_PROCESS(InitCommands);
VLT_REGISTER_PROCESS(InitFalse);
VLT_REGISTER_PROCESS(InitThrows);
VLT_REGISTER_PROCESS(InitThrowsText);
VLT_REGISTER_PROCESS(InitThrowsOther);
VLT_REGISTER_PROCESS(RunThrows);
VLT_REGISTER_PROCESS(Cancelled);
VLT_REGISTER_PROCESS(Fails);
VLT_REGISTER_PROCESS(FinalizeThrows);
VLT_REGISTER_PROCESS(FinalizeFalse);
VLT_REGISTER_PROCESS(Blocking);
VLT_REGISTER_PROCESS(UntilStopped);
VLT_REGISTER_PROCESS(Steps);
VLT_REGISTER_PROCESS(Recorder);
VLT_REGISTER_PROCESS(FakeRender);
VLT_REGISTER_PROCESS(OwnRender);
VLT_REGISTER_PROCESS(DeleteSelected);
VLT_REGISTER_PROCESS(Commands);

}
}
