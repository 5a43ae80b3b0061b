// The XY contour editor running in the main window under a real display: while Alt is held on the
// keyboard (pressed through the X server's test extension), the viewer hands an Alt-drag that the
// current tool declines to the editor, which moves the picked control point; stopping the run
// writes the contour back.

#include "ToolWindowFixture.h"

#include "SurfaceMaker.hpp"

#include "base/Progress.h"
#include "data/Stack.h"
#include "draw/ImgData.h"

#include <QGLViewer/camera.h>
#include <QGLViewer/manipulatedFrame.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <dlfcn.h>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

// The Alt key of the display's keyboard, pressed and released as a user would, through libXtst
// (opened at run time: only this test needs it).
class AltKey {
public:
  AltKey()
  {
    _x11 = dlopen("libX11.so.6", RTLD_NOW);
    _xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if(!_x11 || !_xtst)
      return;
    _open = reinterpret_cast<Display* (*)(const char*)>(dlsym(_x11, "XOpenDisplay"));
    _close = reinterpret_cast<int (*)(Display*)>(dlsym(_x11, "XCloseDisplay"));
    _code = reinterpret_cast<KeyCode (*)(Display*, KeySym)>(dlsym(_x11, "XKeysymToKeycode"));
    _sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(_x11, "XSync"));
    _fake = reinterpret_cast<int (*)(Display*, unsigned, Bool, unsigned long)>(dlsym(_xtst, "XTestFakeKeyEvent"));
    if(_open && _close && _code && _sync && _fake)
      _display = _open(nullptr);
  }
  ~AltKey()
  {
    if(_display) {
      set(false);
      _close(_display);
    }
    if(_xtst)
      dlclose(_xtst);
    if(_x11)
      dlclose(_x11);
  }
  AltKey(const AltKey&) = delete;
  AltKey& operator=(const AltKey&) = delete;

  bool available() const { return _display != nullptr; }
  void set(bool down)
  {
    _fake(_display, _code(_display, XK_Alt_L), down ? True : False, 0);
    _sync(_display, False);
  }

private:
  void* _x11 = nullptr;
  void* _xtst = nullptr;
  Display* _display = nullptr;
  Display* (*_open)(const char*) = nullptr;
  int (*_close)(Display*) = nullptr;
  KeyCode (*_code)(Display*, KeySym) = nullptr;
  int (*_sync)(Display*, Bool) = nullptr;
  int (*_fake)(Display*, unsigned, Bool, unsigned long) = nullptr;
};

class EditorWindow : public ToolWindowFixture {};

} // namespace

TEST_F(EditorWindow, AltDragMovesThePickedPointWhileTheEditorRuns)
{
  AltKey alt;
  if(!alt.available())
    GTEST_SKIP() << "no X test extension (libXtst) on this display";
  Process& setup = *VexolithTestAccess::setup(*w);
  ASSERT_TRUE(MakeContourFiles(setup).run());

  qglviewer::Camera* cam = viewer->QGLViewer::camera();
  cam->setViewDirection(qglviewer::Vec(0, 0, -1));
  cam->setUpVector(qglviewer::Vec(0, 1, 0));
  cam->setSceneCenter(qglviewer::Vec(530, 70, 0));
  cam->setSceneRadius(600);
  cam->showEntireScene();

  ASSERT_TRUE(w->launchProcess("Tools/Cell Maker/Surface Maker/XY Contour Edit", {"xycon.con", "Z", "No", "150"},
                               Process::run_action, true));
  ContourEditXY* editor = nullptr;
  ASSERT_TRUE(setup.getProcess("Tools/Cell Maker/Surface Maker/XY Contour Edit", editor));
  ASSERT_TRUE(VexolithTestAccess::thread(*w));
  // Without Alt on the keyboard the editor leaves the mouse to the viewer.
  send(QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton, Qt::AltModifier);
  EXPECT_FALSE(editor->grabsMouse());

  alt.set(true);
  ASSERT_TRUE(waitFor([&] { return editor->altHeld(); }));
  const Contour::Point picked = editor->contour().getControlPoints()[5];
  // Where the viewer shows the point, as the editor sees it: through the camera as last drawn.
  viewer->update();
  waitFor([] { return false; }, 200);
  ASSERT_NE(setup.camera(), nullptr);
  const qglviewer::Vec s = setup.camera()->projectedCoordinatesOf(qglviewer::Vec(picked.x(), picked.y(), picked.z()),
                                                                 &setup.currentStack()->activeFrame());
  const QPoint at(qRound(s.x), qRound(s.y));
  ASSERT_TRUE(viewer->rect().contains(at) && viewer->rect().contains(at + QPoint(0, -60)))
    << at.x() << " " << at.y() << " in " << viewer->width() << " x " << viewer->height();

  send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::AltModifier);
  EXPECT_TRUE(editor->grabsMouse());
  drag({at, at + QPoint(0, -30), at + QPoint(0, -60)});
  const Contour::Point moved = editor->contour().getControlPoints()[5];
  EXPECT_EQ(moved.z(), 0.0);
  EXPECT_GT(moved.y(), picked.y() + 1) << "picked at " << at.x() << " " << at.y();
  alt.set(false);
  ASSERT_TRUE(waitFor([&] { return !editor->altHeld(); }));

  progressCancel();
  ASSERT_TRUE(waitIdle());
  Contour back;
  ASSERT_TRUE(back.readFromFile("xycon.con"));
  EXPECT_EQ(back.getControlPoints()[5], moved);
  EXPECT_FALSE(qglviewer::MouseGrabber::MouseGrabberPool().contains(editor));
}
