#include "CCTestMeshes.h"

#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/ProcessData.h"
#include "core/ProcessThread.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace vlt;

namespace {

class ScriptedProcess : public Process {
public:
  ScriptedProcess(const Process& parent, std::function<bool(Process&)> body) : Process(parent), body(std::move(body))
  {
    setName("Mesh/Test/Scripted");
  }
  bool run() override { return body(*this); }
  bool step() override { return body(*this); }
  std::function<bool(Process&)> body;
};

}

TEST(ProcessThread, OutcomesGiveTheErrorText)
{
  struct Case {
    const char* what;
    int action;
    std::function<bool(Process&)> body;
    QString error;
  };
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
    p.setErrorMessage("left over from an earlier run");
    ProcessThread thread(&p, c.action);
    thread.start();
    ASSERT_TRUE(thread.wait(10000)) << c.what;
    EXPECT_EQ(thread.errorText(), c.error) << c.what;
    EXPECT_FALSE(setup.processData()->processRunning) << c.what;
    progressClearCancel();
  }
}

TEST(ProcessThread, ClearsACancelLeftFromBefore)
{
  SetupProcess setup;
  progressCancel();
  ScriptedProcess p(setup, [](Process&) { return progressAdvance(0, 1000); });
  ProcessThread thread(&p, 0);
  thread.start();
  ASSERT_TRUE(thread.wait(10000));
  EXPECT_EQ(thread.errorText(), "");
}

TEST(ProcessThread, AComplexTheRunMadeBecomesTheCurrentOne)
{
  const auto surface = [](Mesh& m, const QString& name, const cctest::Soup& soup) {
    ASSERT_TRUE(cctest::build(m.ccStructure(name), soup));
  };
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
  SetupProcess setup;
  Mesh mesh("Stack1");
  setup.processData()->meshes["Stack1"] = &mesh;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mesh.reset();
    surface(mesh, "Old", cctest::tetrahedron());
    surface(mesh, "Other", cctest::tetrahedron());
    mesh.setCCName(c.current);
    ScriptedProcess p(setup, [&](Process&) { return c.run(mesh); });
    ProcessThread thread(&p, 0);
    thread.start();
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_EQ(mesh.ccName(), c.want);
  }
  setup.processData()->meshes.clear();
}
