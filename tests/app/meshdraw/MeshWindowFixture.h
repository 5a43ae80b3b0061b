#pragma once

// The main window shown with its viewer ready and one data object, "Stack1", made current: the
// fixture of the tests that go through the window's own refresh and viewer.

#include "../window/WindowTestSupport.h"
#include "MeshDrawFixture.h"

namespace vlt::meshdraw {

class MeshWindowFixture : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    Colors::instance()->setColor(Colors::Background, background);
    w = makeWindow();
    viewer = VexolithTestAccess::ui(*w).Viewer;
    w->resize(900, 700);
    w->show();
    for(int i = 0; i < 50 && !viewer->isValid(); ++i)
      QApplication::processEvents();
    ASSERT_TRUE(viewer->isValid());
    data = w->addImgData("Stack1");
    ASSERT_NE(data, nullptr);
    VexolithTestAccess::setup(*w)->processData()->currentStackName = "Stack1";
  }
  void TearDown() override
  {
    w.reset();
    WindowTest::TearDown();
  }

  const QColor background{20, 20, 90};
  std::unique_ptr<Vexolith> w;
  VexolithViewer* viewer = nullptr;
  ImgData* data = nullptr;
};

}
