/*
 * Runs small scripted bodies on a ProcessThread worker and checks what the thread leaves behind:
 * the error text, the current complex, the signal or heat map on show, its range, and the unsaved
 * marks. Each test walks a table of cases, wraps the case's lambda in a ScriptedProcess, starts
 * the thread, waits for it to end and only then reads the results on the calling thread. The mesh
 * in OneMeshHost is shared by all cases of a test, so each case resets it and builds its starting
 * state first. The cancel flag is shared by the whole program, so tests that set it clear it
 * again.
 */
#include "CCTestMeshes.h"

#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/ProcessData.h"
#include "core/ProcessThread.h"
#include "core/SetupProcess.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/OutputComplex.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace vlt;

namespace {

// Both entry points forward to the same body, so the action number given to ProcessThread alone
// decides whether the result is treated as that of a run or of a step. The body receives the
// process itself, which lets a case set an error message on it.
class ScriptedProcess : public Process {
public:
  ScriptedProcess(const Process& parent, std::function<bool(Process&)> body) : Process(parent), body(std::move(body))
  {
    // The expected error texts begin with this name, as in "Mesh/Test/Scripted::run Unknown
    // error", so the two must be changed together.
    setName("Mesh/Test/Scripted");
  }
  bool run() override { return body(*this); }
  bool step() override { return body(*this); }
  std::function<bool(Process&)> body;
};

// A host with the one mesh "Stack1", and runs on the worker thread that act on it.
struct OneMeshHost {
  SetupProcess setup;
  Mesh mesh{"Stack1"};
  // The map gets the plain address of the member, so the entry is good only as long as this host
  // exists.
  OneMeshHost() { setup.processData()->meshes["Stack1"] = &mesh; }
  // Runs before the members are destroyed, so the map in setup never holds the address of a mesh
  // that is gone.
  ~OneMeshHost() { setup.processData()->meshes.clear(); }
  // Whether the thread ended in time.
  bool run(const std::function<bool(Mesh&)>& body)
  {
    // The body is held by reference and runs on the worker, while the wait below keeps the
    // caller's lambda and its locals in place.
    ScriptedProcess p(setup, [&](Process&) { return body(mesh); });
    ProcessThread thread(&p, 0);
    thread.start();
    return thread.wait(10000);
  }
};

}

TEST(ProcessThread, OutcomesGiveTheErrorText)
{
  struct Case {
    const char* what;
    // 0 calls for a run and 1 for a step. The difference shows in the result false: without a
    // message it is an error for a run, but the ordinary end of a step.
    int action;
    std::function<bool(Process&)> body;
    // An empty text stands for a run or step that ended without error.
    QString error;
  };
  // Lambdas that only throw or cancel spell out "-> bool", since without a return statement their
  // type would be deduced as void and they would not fit the std::function. A plain false is read
  // in order of what is known: "UserCancel" if a cancel is pending, else the message the process
  // set, else a general text with the process name.
  const Case cases[] = {
    {"success", 0, [](Process&) { return true; }, ""},
    {"thrown text", 0, [](Process&) -> bool { throw QString("Mesh/Test/Scripted::run No cell complex"); },
     "Mesh/Test/Scripted::run No cell complex"},
    {"user cancel", 0, [](Process&) -> bool { userCancel(); }, "UserCancel"},
    {"false after cancel", 0, [](Process&) { progressCancel(); return false; }, "UserCancel"},
    {"false with message", 0, [](Process& p) { return p.setErrorMessage("bad input"); }, "bad input"},
    {"false without message", 0, [](Process&) { return false; },
     "Mesh/Test/Scripted::run Process returned error status"},
    {"standard exception", 0, [](Process&) -> bool { throw std::domain_error("not incident"); }, "not incident"},
    {"anything else", 0, [](Process&) -> bool { throw 42; }, "Unknown exception"},
    {"empty thrown text", 0, [](Process&) -> bool { throw QString(); }, "Mesh/Test/Scripted::run Unknown error"},
    {"step ends", 1, [](Process&) { return false; }, ""},
    {"step fails", 1, [](Process& p) { return p.setErrorMessage("step broke"); }, "step broke"},
  };
  SetupProcess setup;
  for(const Case& c : cases) {
    ScriptedProcess p(setup, c.body);
    // Planted so that a message from an earlier run would show up. If the thread did not drop it,
    // "false without message" would report this text instead of "Process returned error status".
    p.setErrorMessage("left over from an earlier run");
    ProcessThread thread(&p, c.action);
    thread.start();
    ASSERT_TRUE(thread.wait(10000)) << c.what;
    EXPECT_EQ(thread.errorText(), c.error) << c.what;
    // The flag has to be off again on every way out, thrown exceptions included.
    EXPECT_FALSE(setup.processData()->processRunning) << c.what;
    // Keeps a cancel set by one case from reaching the next case or a later test.
    progressClearCancel();
  }
}

TEST(ProcessThread, ClearsACancelLeftFromBefore)
{
  SetupProcess setup;
  progressCancel();
  // progressAdvance returns false while a cancel is pending. Had the thread kept the old flag, the
  // body would return false and the error text would be "UserCancel" instead of empty.
  ScriptedProcess p(setup, [](Process&) { return progressAdvance(0, 1000); });
  ProcessThread thread(&p, 0);
  thread.start();
  ASSERT_TRUE(thread.wait(10000));
  EXPECT_EQ(thread.errorText(), "");
}

TEST(ProcessThread, AComplexTheRunMadeBecomesTheCurrentOne)
{
  // ASSERT_TRUE needs a function that returns void, hence this helper. A failed build leaves only
  // the helper; the body that called it goes on to its own return value.
  const auto surface = [](Mesh& m, const QString& name, const cctest::Soup& soup) {
    ASSERT_TRUE(cctest::build(m.ccStructure(name), soup));
  };
  // Makes a complex of five vertices with empty boundaries, so it has points but no faces.
  const auto points = [](Mesh& m, const QString& name) {
    for(CCIndex v : cctest::newIndices(5))
      m.ccStructure(name).addCell(v, ccf::OrientedSet());
  };
  struct Case {
    const char* what;
    QString current;  // before the run
    std::function<bool(Mesh&)> run;
    QString want;
  };
  // Together the cases give the order of preference. A name the run set itself wins; otherwise a
  // new complex with faces takes over, the larger one if there are two (the cube has 6 faces, the
  // tetrahedron 4). New points alone take over only where nothing was current. Empty complexes,
  // refilled old ones and failed runs change nothing.
  const Case cases[] = {
    {"a new surface", "Old", [&](Mesh& m) { surface(m, "Surface", cctest::tetrahedron()); return true; }, "Surface"},
    {"the larger of two", "Old",
     [&](Mesh& m) {
       surface(m, "Small", cctest::tetrahedron());
       surface(m, "Big", cctest::cube());
       return true;
     },
     "Big"},
    {"the run chose", "Old",
     [&](Mesh& m) {
       surface(m, "Surface", cctest::tetrahedron());
       points(m, "Cloud");
       m.setCCName("Cloud");
       return true;
     },
     "Cloud"},
    {"points beside a current complex", "Old", [&](Mesh& m) { points(m, "Cloud"); return true; }, "Old"},
    {"points with no current complex", "", [&](Mesh& m) { points(m, "Cloud"); return true; }, "Cloud"},
    {"an old name filled anew", "Old", [&](Mesh& m) { surface(m, "Other", cctest::cube()); return true; }, "Old"},
    {"an empty new complex", "Old", [](Mesh& m) { m.ccStructure("Scratch"); return true; }, "Old"},
    {"a failed run", "Old",
     [&](Mesh& m) {
       surface(m, "Surface", cctest::tetrahedron());
       return false;
     },
     "Old"},
  };
  OneMeshHost host;
  Mesh& mesh = host.mesh;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mesh.reset();
    surface(mesh, "Old", cctest::tetrahedron());
    // Exists before each run, so the case that fills it with a cube is a rewrite of a known name
    // and not a new complex.
    surface(mesh, "Other", cctest::tetrahedron());
    mesh.setCCName(c.current);
    // True says only that the thread ended in time; the case whose body returns false passes here
    // as well.
    ASSERT_TRUE(host.run(c.run));
    EXPECT_EQ(mesh.ccName(), c.want);
  }
}

// A signal or heat map a run made or wrote anew becomes the mesh's current one, with a range over
// its values unless it brought its own, and is drawn on the faces of the complex that was current
// before; the faces of a complex the run made keep their own choice.
TEST(ProcessThread, TheValuesARunMadeAreOfferedAndShown)
{
  struct Case {
    const char* what;
    std::function<bool(Mesh&)> run;
    QString signal, heat, faces;  // wanted after the run (faces: of the current complex)
    Vector<2, double> bounds;     // of the wanted signal, else of the heat map
  };
  // Doubles the value before each store, so the four faces of a tetrahedron get 2, 4, 8 and 16 and
  // the six of a cube end at 64. The range is {2, 16} or {2, 64} in whatever order the faces come.
  const auto write = [](Mesh& m, const QString& name, const QString& cc) {
    AttrMap<CCIndex, double>& s = m.signalAttr<double>(name);
    double v = 1;
    for(CCIndex f : m.ccStructure(cc).cellsOfDimension(2))
      s[f] = v *= 2;
  };
  const Case cases[] = {
    {"a new signal", [&](Mesh& m) { write(m, "S", "Old"); return true; }, "S", "", "S", {2, 16}},
    {"a new signal with a range of its own",
     [&](Mesh& m) {
       write(m, "S", "Old");
       m.setSignalBounds({0, 100}, "S");
       return true;
     },
     "S", "", "S", {0, 100}},
    {"a new heat map",
     [](Mesh& m) {
       // Heat is stored by label, not by cell: labels 1 and 2 get 3 and 7, which gives the
       // expected range {3, 7}.
       m.heatAttr<double>("H", "Labels")[1] = 3;
       m.heatAttr<double>("H", "Labels")[2] = 7;
       return true;
     },
     "", "H", "H", {3, 7}},
    {"a new signal on a new complex",
     [&](Mesh& m) {
       // EXPECT_TRUE and not ASSERT_TRUE, which cannot be used in a lambda that returns a value.
       EXPECT_TRUE(cctest::build(m.ccStructure("New"), cctest::cube()));
       write(m, "S", "New");
       return true;
     },
     "S", "", "", {2, 64}},
    {"an old signal written anew", [&](Mesh& m) { write(m, "Old Signal", "Old"); return true; }, "Old Signal", "",
     "Old Signal", {2, 16}},
    {"an old signal only read",
     [](Mesh& m) {
       // The const reference rules out a write. The signal has no values yet, so the face is
       // expected to read as 0, the comparison is true and the run succeeds: the display stays
       // because nothing was written, not because the run failed.
       const AttrMap<CCIndex, double>& s = m.signalAttr<double>("Old Signal");
       return s[m.ccStructure("Old").cellsOfDimension(2).front()] == 0;
     },
     "", "", "Labels", {}},
    {"a failed run", [&](Mesh& m) { write(m, "S", "Old"); return false; }, "", "", "Labels", {}},
  };
  OneMeshHost host;
  Mesh& mesh = host.mesh;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mesh.reset();
    ASSERT_TRUE(cctest::build(mesh.ccStructure("Old"), cctest::tetrahedron()));
    mesh.setCCName("Old");
    mesh.setLabeling("Labels");
    // Asked for before the run, so that the signal is already known when a case writes or reads
    // it.
    mesh.signalAttr<double>("Old Signal");
    CCDrawParms& dp = mesh.drawParms("Old");
    // The faces start on the labels, which makes a switch to a signal or heat map visible and
    // gives the unchanged cases something to keep.
    dp.renderChoice("Faces", "Labels");
    dp.setRenderChoice("Faces", "Labels");
    ASSERT_TRUE(host.run(c.run));
    EXPECT_EQ(mesh.signal(), c.signal);
    EXPECT_EQ(mesh.heat(), c.heat);
    // Asks for the complex that is current after the run. In the case with the new cube that is
    // "New", whose faces were never given a choice, hence the empty text.
    EXPECT_EQ(mesh.drawParms(mesh.ccName()).currentRenderChoice("Faces"), c.faces);
    // Where neither a signal nor a heat map is expected there is no range to compare, and the
    // case's bounds go unused.
    if(!c.signal.isEmpty()) {
      EXPECT_EQ(mesh.signalBounds(c.signal), c.bounds);
    } else if(!c.heat.isEmpty()) {
      EXPECT_EQ(mesh.heatBounds(c.heat, "Labels"), c.bounds);
    }
  }
}

// A run that writes a signal anew shows it again; the range follows the values from run to run
// while the program fitted it, and a range set by hand stays. The same in a mesh saved and opened
// again, whose values wait undecoded until the run asks for them.
TEST(ProcessThread, ARewrittenSignalIsShownWithItsFittedRangeRefitted)
{
  // Empties the map and fills it again, so each call replaces the whole signal. With first = 1 the
  // four faces get 2 to 16; with first = 1/16 they get 1/8, 1/4, 1/2 and 1. Powers of two are
  // exact in a double, so the ranges can be compared for equality.
  const auto write = [](Mesh& m, double first) {
    AttrMap<CCIndex, double>& s = m.signalAttr<double>("S");
    s.clear();
    double v = first;
    for(CCIndex f : m.ccStructure("Surface").cellsOfDimension(2))
      s[f] = v *= 2;
    return true;
  };
  struct Case {
    const char* what;
    bool byHand, reopened;
    Vector<2, double> bounds;  // after the second run
  };
  const Case cases[] = {
    {"fitted", false, false, {0.125, 1}},
    {"fitted, reopened", false, true, {0.125, 1}},
    {"set by hand", true, false, {0, 100}},
    {"set by hand, reopened", true, true, {0, 100}},
  };
  OneMeshHost host;
  Mesh& mesh = host.mesh;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mesh.reset();
    ASSERT_TRUE(cctest::build(mesh.ccStructure("Surface"), cctest::tetrahedron()));
    mesh.setCCName("Surface");
    ASSERT_TRUE(host.run([&](Mesh& m) { return write(m, 1); }));
    // Confirms that the first run fitted the range, without which the later refit would prove
    // nothing. The extra parentheses keep the commas from splitting the macro's arguments.
    ASSERT_EQ(mesh.signalBounds("S"), (Vector<2, double>(2, 16)));
    if(c.byHand)
      mesh.setSignalBounds({0, 100}, "S");
    if(c.reopened) {
      // Saves to memory and reads back into the same mesh. The write leaves the position at the
      // end, so the buffer must be rewound before the read.
      QBuffer file;
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(mesh.write(file, false)) << mesh.lastError().toStdString();
      ASSERT_TRUE(file.seek(0));
      ASSERT_TRUE(mesh.read(file, false)) << mesh.lastError().toStdString();
    }
    // The faces back on the labels, as an opened mesh shows them.
    CCDrawParms& dp = mesh.drawParms("Surface");
    // The draw parameters are fetched after the read, so the reference belongs to the mesh as it
    // was opened; it is used again after the run.
    dp.renderChoice("Faces", "Labels");
    dp.setRenderChoice("Faces", "Labels");

    // The new values span 0.125 to 1, well apart from the old 2 to 16, so a range that was not
    // refitted cannot pass.
    ASSERT_TRUE(host.run([&](Mesh& m) { return write(m, 1.0 / 16); }));
    EXPECT_EQ(mesh.signal(), "S");
    EXPECT_EQ(dp.currentRenderChoice("Faces"), "S");
    EXPECT_EQ(mesh.signalBounds("S"), c.bounds);
    // The colour map keeps bounds of its own in its first channel, and these must agree with what
    // signalBounds reports.
    EXPECT_EQ(mesh.signalColorMap("S").channels.front().bounds, c.bounds) << "the colour bar";
  }
}

// Entries added or removed alone, as when cells divide or go, are upkeep, not a new result: the
// faces keep showing the labels.
TEST(ProcessThread, EntriesAddedOrRemovedAloneLeaveTheDisplay)
{
  struct Case {
    const char* what;
    std::function<void(Mesh&, AttrMap<CCIndex, double>&)> run;
  };
  const Case cases[] = {
    {"added", [](Mesh& m, AttrMap<CCIndex, double>& s) {
       // Only faces have values before the run, so these are new entries and no existing value is
       // changed.
       for(CCIndex v : m.ccStructure("Surface").cellsOfDimension(0))
         s[v] = 5;
     }},
    {"removed",
     [](Mesh& m, AttrMap<CCIndex, double>& s) { s.erase(m.ccStructure("Surface").cellsOfDimension(2).front()); }},
  };
  OneMeshHost host;
  Mesh& mesh = host.mesh;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mesh.reset();
    ASSERT_TRUE(cctest::build(mesh.ccStructure("Surface"), cctest::tetrahedron()));
    mesh.setCCName("Surface");
    // The signal is already the mesh's current one, so the choice made for the faces is what this
    // test can see change.
    mesh.setSignal("S");
    AttrMap<CCIndex, double>& s = mesh.signalAttr<double>("S");
    for(CCIndex f : mesh.ccStructure("Surface").cellsOfDimension(2))
      s[f] = 1;
    CCDrawParms& dp = mesh.drawParms("Surface");
    dp.renderChoice("Faces", "Labels");
    dp.setRenderChoice("Faces", "Labels");
    // The body changes the map through the reference taken before the run and does not ask the
    // mesh for the signal again.
    ASSERT_TRUE(host.run([&](Mesh& m) {
      c.run(m, s);
      return true;
    }));
    EXPECT_EQ(dp.currentRenderChoice("Faces"), "Labels");
  }
}

// A run that fails changes nothing: a mesh and a store that held nothing unsaved before it hold
// nothing unsaved after it, whatever it announced or erased on the way. A run that succeeds or is
// stopped keeps the marks it set.
TEST(ProcessThread, AFailedRunLeavesTheSavedMarksAsTheyWere)
{
  struct Case {
    const char* what;
    std::function<bool(Mesh&, Store&)> run;
    bool unsaved;
  };
  // Announces a change to both the mesh and the store without altering any data, which is enough
  // to set their unsaved marks.
  const auto touch = [](Mesh& m, Store& s) {
    m.updateProperties("Old");
    s.changed();
  };
  const Case cases[] = {
    {"refused after announcing changes", [&](Mesh& m, Store& s) -> bool { touch(m, s); throw QString("refused"); },
     false},
    {"false", [&](Mesh& m, Store& s) { touch(m, s); return false; }, false},
    {"a complex made and erased again",
     [](Mesh& m, Store&) {
       // The object goes out of scope as the body returns false. The later check that "Old" is the
       // only complex name shows that "Made" went with it.
       OutputComplex out(m, "Made");
       EXPECT_TRUE(cctest::build(out.cs(), cctest::tetrahedron()));
       return false;
     },
     false},
    {"stopped", [&](Mesh& m, Store& s) -> bool { touch(m, s); userCancel(); }, true},
    {"succeeded", [&](Mesh& m, Store& s) { touch(m, s); return true; }, true},
  };
  OneMeshHost host;
  Stack stack("Stack1");
  stack.setSize(Vector<3, unsigned>(2u, 2u, 2u));
  Store& store = *stack.getStore("Main", Stack::CreateStore);
  host.setup.processData()->stacks["Stack1"] = &stack;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.mesh.reset();
    ASSERT_TRUE(cctest::build(host.mesh.ccStructure("Old"), cctest::tetrahedron()));
    store.allocate();
    // Marked last, after the complex is built and the store allocated, so a mark found after the
    // run comes from the run and not from the preparation.
    host.mesh.markSaved();
    store.markSaved();
    ASSERT_TRUE(host.run([&](Mesh& m) { return c.run(m, store); }));
    EXPECT_EQ(host.mesh.unsaved(), c.unsaved);
    EXPECT_EQ(store.unsaved(), c.unsaved);
    EXPECT_EQ(host.mesh.ccNames(), QStringList{"Old"});
    progressClearCancel();
  }
  // The stack is declared after the host and so is destroyed first; its address has to leave the
  // map while both still exist.
  host.setup.processData()->stacks.clear();
}
