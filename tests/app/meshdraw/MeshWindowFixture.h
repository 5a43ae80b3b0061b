#pragma once

// The main window shown with its viewer ready and one data object, "Stack1", made current: the
// fixture of the tests that go through the window's own refresh and viewer.

#include "MeshDrawFixture.h"
#include "ShownWindowFixture.h"

namespace vlt::meshdraw {

class MeshWindowFixture : public ShownWindow {
protected:
  void SetUp() override
  {
    ShownWindow::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    data = w->addImgData("Stack1");
    ASSERT_NE(data, nullptr);
    VexolithTestAccess::setup(*w)->processData()->currentStackName = "Stack1";
  }

  ImgData* data = nullptr;
};

}
