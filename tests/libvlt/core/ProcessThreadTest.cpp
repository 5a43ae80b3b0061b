#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/ProcessData.h"
#include "core/ProcessThread.h"
#include "core/SetupProcess.h"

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
