#pragma once

// The main window shown on the display with its viewer ready, over the test's own settings and
// process folder, and a background colour the tests can tell from what they draw.

#include "../window/WindowTestSupport.h"
#include "VexolithViewer.h"

#include "data/Colors.h"

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

namespace vlt::meshdraw {

class ShownWindow : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    Colors::instance()->setColor(Colors::Background, background);
    openWindow();
  }
  void TearDown() override
  {
    w.reset();
    WindowTest::TearDown();
  }

  // A new window in place of the test's, as a new start of the program gives.
  void openWindow()
  {
    w.reset();
    w = makeWindow(libraries);
    viewer = VexolithTestAccess::ui(*w).Viewer;
    // Software rendering pays for each of the 100 depth peels at every repaint; the scenes here
    // have few translucent layers.
    viewer->maxNbPeels = 4;
    w->resize(900, 700);
    w->show();
    for(int i = 0; i < 50 && !viewer->isValid(); ++i)
      QApplication::processEvents();
    ASSERT_TRUE(viewer->isValid());
  }

  // Lets the event loop run until the worker's run has completed and the window has refreshed.
  bool waitIdle(int ms = 30000) { return ::waitIdle(*w, ms); }

  QStringList libraries;  // added to the window as with --addlibrary
  const QColor background{20, 20, 90};
  std::unique_ptr<Vexolith> w;
  VexolithViewer* viewer = nullptr;
};

}
