#pragma once

#include "../window/WindowTestSupport.h"
#include "LaunchProcesses.h"

#include "core/SetupProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

// A window over the test's own processes (compiled into the test), with the boxes recorded.
class LaunchTest : public WindowTest {
protected:
  std::unique_ptr<Vexolith> w;
  vlt::SetupProcess* setup = nullptr;
  Ui_MainWindow* ui = nullptr;

  void SetUp() override
  {
    WindowTest::SetUp();
    seen().reset();
    w = makeWindow();
    setup = VexolithTestAccess::setup(*w);
    ui = &VexolithTestAccess::ui(*w);
    seen().window = w.get();
  }
  void TearDown() override
  {
    seen().release = true;
    w.reset();
    seen().window = nullptr;
    WindowTest::TearDown();
  }

  bool running() { return VexolithTestAccess::thread(*w) != nullptr; }

  // Lets the event loop run until the worker run has completed (its finish is queued).
  bool waitIdle(int ms = 20000) { return ::waitIdle(*w, ms); }

  QStringList calls()
  {
    std::lock_guard<std::mutex> lock(seen().mutex);
    return seen().calls;
  }
};
