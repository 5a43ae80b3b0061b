#pragma once

// The main window shown with its viewer ready and one data object, "Stack1", made current: the
// fixture of the tests that go through the window's own refresh and viewer.

#include "MeshDrawFixture.h"
#include "ShownWindowFixture.h"

namespace vlt::meshdraw {

// Two pixels of the colour bar at the right of the view, near its foot and its head.
struct ColorBarBox {
  QPoint foot, head;
};
inline ColorBarBox colorBarBox(const VexolithViewer& viewer)
{
  const Colorbar& bar = ImgData::colorBar;
  const double w = bar.width * viewer.width(), h = bar.height * viewer.height();
  const double x = viewer.width() - 30 - w / 2, y0 = 0.5 * (viewer.height() - h);
  const auto at = [&](double t) { return QPoint(int(x), int(viewer.height() - 1 - (y0 + t * h))); };
  return {at(0.03), at(0.97)};
}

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
