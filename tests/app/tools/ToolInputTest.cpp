// The input layer of the viewer's mouse tools, with synthesised events and stand-in tools: which
// events reach the tool and which reach the base viewer (seen by a mouse grabber, as an editor
// that grabs the mouse would see them), the keyboard commands, the pivot double click and the
// current label's icon.
#include "../window/WindowTestSupport.h"

#include "VexolithViewer.h"

#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/LabelColors.h"
#include "draw/ImgData.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>

#include <QGLViewer/manipulatedCameraFrame.h>
#include <QGLViewer/mouseGrabber.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Turns an event into one letter and its position, so that a gesture compares as a single string.
// Types other than press, move and release fall through to D: a double click at (1, 0) reads
// "D1,0".
std::string describe(QEvent::Type type, const QPoint& p)
{
  const char* t = type == QEvent::MouseButtonPress ? "P"
                  : type == QEvent::MouseMove      ? "M"
                  : type == QEvent::MouseButtonRelease ? "R"
                                                       : "D";
  return std::string(t) + std::to_string(p.x()) + "," + std::to_string(p.y());
}

// Puts a space between entries but none in front of the first, so that the expected logs can be
// written as plain text such as "TP10,10 TM20,20".
void append(std::string& log, const std::string& entry) { log += (log.empty() ? "" : " ") + entry; }

// Stand-in tools: the tool takes events as told (or when it finds a current stack); moving
// points always takes them. Both log what they get.
class FakeToolViewer : public VexolithViewer {
public:
  bool accept = true;
  bool needsStack = false;
  std::string log;

protected:
  // The event is logged before the answer is worked out, so a refused press still shows up as
  // "TP10,10". The prefix T separates these entries from the M that meshMovePoints writes into the
  // same log.
  bool runTool(GuiAction, QMouseEvent* e) override
  {
    append(log, "T" + describe(e->type(), e->pos()));
    return needsStack ? currentStack() != nullptr : accept;
  }
  bool meshMovePoints(QMouseEvent* e) override
  {
    append(log, "M" + describe(e->type(), e->pos()));
    return true;
  }
};

// Whatever the base viewer passes to its mouse grabber.
class Grabber : public qglviewer::MouseGrabber {
public:
  std::string log;
  // Claims the mouse at every check. The base viewer drops a grabber that does not claim it on a
  // move, and the rest of the gesture would then be missing from the log.
  void checkIfGrabsMouse(int, int, const qglviewer::Camera*) override { setGrabsMouse(true); }
  void mousePressEvent(QMouseEvent* e, qglviewer::Camera*) override { append(log, describe(e->type(), e->pos())); }
  void mouseMoveEvent(QMouseEvent* e, qglviewer::Camera*) override { append(log, describe(e->type(), e->pos())); }
  void mouseReleaseEvent(QMouseEvent* e, qglviewer::Camera*) override { append(log, describe(e->type(), e->pos())); }
  void mouseDoubleClickEvent(QMouseEvent* e, qglviewer::Camera*) override { append(log, describe(e->type(), e->pos())); }
};

// One event of a gesture, with the two button fields as Qt defines them: `button` is the one that
// caused the event, `held` is the state after it. A move therefore has NoB as its button, and the
// release of the last button has NoB as held.
struct Step {
  QEvent::Type type;
  int x, y;
  Qt::MouseButton button;
  Qt::MouseButtons held;
  Qt::KeyboardModifiers mods;
};

// Delivers the step synchronously, so the logs are complete on return. For a KeyRelease step just
// the type counts; its position, buttons and modifiers are ignored.
void send(QWidget& w, const Step& s)
{
  if(s.type == QEvent::KeyRelease) {
    // The Alt key's release, as the platform sends it: the state before, with Alt, which the
    // event's modifiers() drop for the key itself.
    QKeyEvent key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(&w, &key);
    return;
  }
  QMouseEvent e(s.type, QPointF(s.x, s.y), s.button, s.held, s.mods);
  QCoreApplication::sendEvent(&w, &e);
}

constexpr auto Alt = Qt::AltModifier;
constexpr auto NoMods = Qt::NoModifier;
constexpr auto L = Qt::LeftButton;
constexpr auto Mid = Qt::MiddleButton;
constexpr auto NoB = Qt::NoButton;
constexpr auto Press = QEvent::MouseButtonPress;
constexpr auto Move = QEvent::MouseMove;
constexpr auto Release = QEvent::MouseButtonRelease;

// A window with the single stack "Stack1" made current, and a viewer of the fixture's own that is
// pointed at this window. The viewer finds its stack through the window's process data, by name.
class ToolInput : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    w = makeWindow();
    w->addImgData("Stack1");
    VexolithTestAccess::setup(*w)->processData()->currentStackName = "Stack1";
    viewer.mainWindow = w.get();
    viewer.resize(200, 100);
    viewer.setMouseTracking(true);  // as the GL set-up does: moves without a button arrive
    viewer.setMouseGrabber(&grabber);
  }
  void TearDown() override
  {
    // The grabber is declared after the viewer and so is destroyed before it; clearing the pointer
    // first keeps the viewer from holding a dead object. The window goes next, while the base
    // fixture is still set up.
    viewer.setMouseGrabber(nullptr);
    w.reset();
    WindowTest::TearDown();
  }

  std::unique_ptr<Vexolith> w;
  FakeToolViewer viewer;
  Grabber grabber;
};

}

TEST_F(ToolInput, AltDragsGoToTheToolThatTakesThemAndEverythingElseToTheViewer)
{
  // Each row is a whole gesture with the two logs it must leave. A tool that declines the press is
  // not offered the rest of the drag, hence "TP10,10" alone. A tool that takes it hides the press
  // and the moves from the viewer but not the release. Once a synthetic release has ended a drag,
  // the later events go to the viewer alone, as in "M30,30 R30,30".
  const struct {
    const char* name;
    VexolithViewer::GuiAction tool;
    bool accept, needsStack, processRunning;
    std::vector<Step> steps;
    std::string toolLog, viewerLog;
  } cases[] = {
    {"a declining tool leaves the drag to the camera", VexolithViewer::FaceSelect, false, false, false,
     {{Press, 10, 10, L, L, Alt}, {Move, 20, 20, NoB, L, Alt}, {Release, 20, 20, L, NoB, Alt}},
     "TP10,10", "P10,10 M20,20 R20,20"},
    {"a taking tool owns the drag; the release still reaches the viewer", VexolithViewer::FaceSelect, true, false,
     false, {{Press, 10, 10, L, L, Alt}, {Move, 20, 20, NoB, L, Alt}, {Release, 20, 20, L, NoB, Alt}},
     "TP10,10 TM20,20 TR20,20", "R20,20"},
    {"Alt let go in a move: a synthetic release, then the viewer", VexolithViewer::RectSelectFaces, true, false,
     false,
     {{Press, 10, 10, L, L, Alt}, {Move, 20, 20, NoB, L, Alt}, {Move, 30, 30, NoB, L, NoMods},
      {Release, 30, 30, L, NoB, NoMods}},
     "TP10,10 TM20,20 TR30,30", "M30,30 R30,30"},
    {"Alt key let go: a synthetic release at the origin", VexolithViewer::RectSelectFaces, true, false, false,
     {{Press, 10, 10, L, L, Alt}, {Move, 20, 20, NoB, L, Alt}, {QEvent::KeyRelease, 0, 0, NoB, NoB, NoMods},
      {Release, 20, 20, L, NoB, NoMods}},
     "TP10,10 TM20,20 TR0,0", "R20,20"},
    {"a move with no button held ends the drag", VexolithViewer::LassoSelectFaces, true, false, false,
     {{Press, 10, 10, L, L, Alt}, {Move, 15, 15, NoB, NoB, Alt}}, "TP10,10 TR15,15", "M15,15"},
    {"the middle button moves points whatever the tool", VexolithViewer::PickVolumeLabel, false, false, false,
     {{Press, 10, 10, Mid, Mid, Alt}, {Move, 20, 20, NoB, Mid, Alt}, {Release, 20, 20, Mid, NoB, Alt}},
     "MP10,10 MM20,20 MR20,20", "R20,20"},
    {"without Alt the tool sees nothing", VexolithViewer::FaceSelect, true, false, false,
     {{Press, 10, 10, L, L, NoMods}, {Move, 20, 20, NoB, L, NoMods}, {Release, 20, 20, L, NoB, NoMods}}, "",
     "P10,10 M20,20 R20,20"},
    {"a tool finds the current stack", VexolithViewer::FaceSelect, true, true, false,
     {{Press, 10, 10, L, L, Alt}, {Release, 10, 10, L, NoB, Alt}}, "TP10,10 TR10,10", "R10,10"},
    {"while a process runs no tool finds a stack", VexolithViewer::FaceSelect, true, true, true,
     {{Press, 10, 10, L, L, Alt}, {Move, 20, 20, NoB, L, Alt}, {Release, 20, 20, L, NoB, Alt}}, "TP10,10",
     "P10,10 M20,20 R20,20"},
  };
  // The cases share one viewer, so the logs, the tool, its answers and the process flag are set
  // afresh before the steps are sent.
  for(const auto& c : cases) {
    viewer.log.clear();
    grabber.log.clear();
    viewer.guiAction = c.tool;
    viewer.accept = c.accept;
    viewer.needsStack = c.needsStack;
    viewer.processRunning = c.processRunning;
    // Put back for each case, so that a row does not depend on what the row before did to the
    // grabber.
    viewer.setMouseGrabber(&grabber);
    for(const Step& s : c.steps)
      send(viewer, s);
    EXPECT_EQ(viewer.log, c.toolLog) << c.name;
    EXPECT_EQ(grabber.log, c.viewerLog) << c.name;
    // Holds also for the rows that send no button release: a move without a held button must have
    // closed the action by itself.
    EXPECT_FALSE(viewer.guiActionOn) << c.name;
  }
  // The last row leaves the flag set, and with it no stack would be found here.
  viewer.processRunning = false;
  EXPECT_NE(viewer.currentStack(), nullptr);
  EXPECT_EQ(viewer.otherStack(), nullptr) << "one data object: there is no other stack";
}

TEST_F(ToolInput, ModifierAndButtonStateOfTheLastEvent)
{
  // The position is given in fractions and must be rounded, not cut: (7.4, 8.6) becomes (7, 9).
  // The left button appears just as the event's own button and the middle one just as held, so
  // both sources have to be read.
  QMouseEvent release(Release, QPointF(7.4, 8.6), L, Qt::MiddleButton, Alt | Qt::ShiftModifier);
  viewer.getGUIFlags(&release);
  EXPECT_EQ(viewer.mousePos, QPoint(7, 9));
  EXPECT_TRUE(viewer.leftButton) << "a release reports its button";
  EXPECT_TRUE(viewer.middleButton);
  EXPECT_FALSE(viewer.rightButton);
  EXPECT_TRUE(viewer.altPressed && viewer.shiftPressed && !viewer.controlPressed);
  // A key event carries modifiers but no buttons or position. The modifiers are replaced as a
  // whole, so Alt and Shift from the release are gone, while the other state stays.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  viewer.getGUIFlags(&key);
  EXPECT_TRUE(viewer.controlPressed && !viewer.altPressed && !viewer.shiftPressed);
  EXPECT_TRUE(viewer.leftButton) << "keys keep the buttons";
  EXPECT_EQ(viewer.mousePos, QPoint(7, 9));
}

TEST_F(ToolInput, KeysStepTheFlySpeedAndTheManipulatedFrame)
{
  const auto press = [this](int key, Qt::KeyboardModifiers mods) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(&viewer, &e);
  };
  // A step is ten percent, kept between 0.001 and pi. From 3.0 a step up would give 3.3, so pi is
  // expected; from 0.001 a step down would give 0.0009, so the value stays. Plus counts with Shift
  // held, and without it the speed is unchanged.
  const struct {
    double before;
    int key;
    Qt::KeyboardModifiers mods;
    double after;
  } speeds[] = {
    {3.0, Qt::Key_Plus, Qt::ShiftModifier, M_PI}, {1.0, Qt::Key_Plus, Qt::ShiftModifier, 1.1},
    {0.001, Qt::Key_Minus, NoMods, 0.001},        {1.0, Qt::Key_Minus, NoMods, 0.9},
    {1.0, Qt::Key_Plus, NoMods, 1.0},
  };
  for(const auto& s : speeds) {
    viewer.flySpeedValue = s.before;
    press(s.key, s.mods);
    EXPECT_DOUBLE_EQ(viewer.flySpeedValue, s.after) << s.before << " key " << s.key;
  }

  // Three presses but two signals: Delete and Backspace each send one, and Delete with Shift sends
  // none.
  QSignalSpy deletes(&viewer, &VexolithViewer::deleteSelection);
  press(Qt::Key_Delete, NoMods);
  press(Qt::Key_Backspace, NoMods);
  press(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(deletes.count(), 2);

  // The camera looks down -z with y up, so the camera's axes are the world's.
  qglviewer::Camera* cam = viewer.QGLViewer::camera();
  cam->setPosition(qglviewer::Vec(0, 0, 100));
  cam->setViewDirection(qglviewer::Vec(0, 0, -1));
  cam->setUpVector(qglviewer::Vec(0, 1, 0));
  const qglviewer::Vec camAt = cam->position();

  // Without a manipulated frame the arrows do nothing, and the camera does not take them.
  viewer.flySpeedValue = 0.5;
  viewer.setManipulatedFrame(nullptr);
  for(int key : {Qt::Key_Up, Qt::Key_Left})
    for(auto mods : {NoMods, Qt::ShiftModifier, Qt::ControlModifier})
      press(key, mods);
  // Compared with the position read back after the set-up, so a key that fell through to the
  // camera's own handling would show here.
  EXPECT_EQ(cam->position(), camAt);
  EXPECT_NEAR(cam->orientation().angle(), 0.0, 1e-9);

  // A stack's frame moves along the screen axes, the step taken negative.
  qglviewer::ManipulatedFrame stack;
  viewer.setManipulatedFrame(&stack);
  // With a fly speed of 0.5, Up brings the frame 0.5 along +z, towards the camera that looks down
  // -z.
  press(Qt::Key_Up, NoMods);
  EXPECT_NEAR((stack.position() - qglviewer::Vec(0, 0, 0.5)).norm(), 0.0, 1e-12);
  // The moves add up: Shift+Left changes x by -0.5 and the 0.5 in z from the step before is still
  // there.
  press(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_NEAR((stack.position() - qglviewer::Vec(-0.5, 0, 0.5)).norm(), 0.0, 1e-12);
  // Back to the origin, so that the position check after the Alt press can expect exactly zero.
  stack.setPosition(0, 0, 0);
  press(Qt::Key_Right, NoMods);
  // A quaternion's angle is reported without a sign, so a turn by -0.5 about +z reads as 0.5 about
  // -z. The axis has to be checked along with the angle, or a turn the wrong way would pass.
  EXPECT_NEAR(stack.orientation().angle(), 0.5, 1e-12);
  EXPECT_NEAR(stack.orientation().axis().z, -1.0, 1e-12) << "rotated by -0.5 about z";
  stack.setOrientation(qglviewer::Quaternion());
  press(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_NEAR(stack.orientation().axis().x, -1.0, 1e-12);
  // With Alt held the arrows are swallowed.
  stack.setOrientation(qglviewer::Quaternion());
  press(Qt::Key_Up, Alt);
  // Exact comparison is fine for both values, because nothing may have been computed on them since
  // they were set.
  EXPECT_EQ(stack.position(), qglviewer::Vec(0, 0, 0));
  EXPECT_EQ(stack.orientation().angle(), 0.0);

  // The camera's own frame steps the other way: Up moves it forward.
  viewer.setManipulatedFrame(cam->frame());
  press(Qt::Key_Up, NoMods);
  EXPECT_NEAR((cam->position() - qglviewer::Vec(0, 0, 99.5)).norm(), 0.0, 1e-12);
}

TEST_F(ToolInput, PivotDoubleClickNeedsBothButtonsAndADrawnPoint)
{
  viewer.resize(4, 2);
  qglviewer::Camera* cam = viewer.QGLViewer::camera();
  cam->setScreenWidthAndHeight(4, 2);
  // The depth image of a 4 x 2 frame, rows from the bottom: one drawn pixel at (1, 0).
  viewer.peelDepth = {1, 1, 1, 1, 1, 0.5f, 1, 1};
  // The single drawn depth, 0.5, is at index 5: column 5 % 4 = 1, row 5 / 4 = 1 from the bottom.
  // Of two rows that is the upper one, y = 0 in widget coordinates. The depth 1 elsewhere counts
  // as background.
  viewer.peelDepthSize = {{4, 2}};
  bool found = false;
  viewer.pointUnderPixel(QPoint(1, 0), found);
  EXPECT_TRUE(found);
  viewer.pointUnderPixel(QPoint(2, 0), found);
  EXPECT_FALSE(found);
  // A resize since the frame does not reach past the image.
  viewer.pointUnderPixel(QPoint(3, 5), found);
  EXPECT_FALSE(found);
  // A position left of the widget must be refused as well, not turned into an index in front of
  // the image.
  viewer.pointUnderPixel(QPoint(-1, 0), found);
  EXPECT_FALSE(found);

  const qglviewer::Vec pivot = cam->pivotPoint();
  // Empties the log and puts the grabber back before each double click, so a log describes that
  // one event. The left button causes the event; `held` decides whether the right one is down too.
  const auto doubleClick = [this](int x, int y, Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
    grabber.log.clear();
    viewer.setMouseGrabber(&grabber);
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(x, y), L, held, mods);
    QCoreApplication::sendEvent(&viewer, &e);
  };
  doubleClick(2, 0, L | Qt::RightButton, NoMods);
  EXPECT_EQ(cam->pivotPoint(), pivot) << "the background sets no pivot";
  EXPECT_EQ(grabber.log, "") << "and the viewer does not see it";
  doubleClick(1, 0, L | Qt::RightButton, NoMods);
  EXPECT_NE(cam->pivotPoint(), pivot);
  EXPECT_EQ(grabber.log, "");
  // Plain double clicks reach the viewer's grabber once no click action takes them.
  viewer.setMouseBinding(NoMods, L, QGLViewer::NO_CLICK_ACTION, true);
  // Bindings are kept per modifier, so the Shift double click sent below needs its own entry
  // besides the plain one.
  viewer.setMouseBinding(Qt::ShiftModifier, L, QGLViewer::NO_CLICK_ACTION, true);
  doubleClick(1, 0, L, NoMods);
  EXPECT_EQ(grabber.log, "D1,0") << "a plain double click is the viewer's";
  // Both buttons are down over the drawn point, but with Shift it is not the pivot gesture, and
  // the event goes on to the grabber.
  doubleClick(1, 0, L | Qt::RightButton, Qt::ShiftModifier);
  EXPECT_EQ(grabber.log, "D1,0");
}

TEST_F(ToolInput, CurrentLabelComesWithAnIconOfItsColour)
{
  // A copy, while labelColors() hands out the shared palette itself. The test overwrites that
  // palette and puts this copy back at its end; the checks in between are EXPECTs, which do not
  // leave early.
  const std::vector<vlt::Color<float>> palette = vlt::labelColors();
  vlt::labelColors() = {vlt::Color<float>(1.f, 0.f, 0.f, 1.f), vlt::Color<float>(0.f, 0.5f, 1.f, 1.f),
                        vlt::Color<float>(2.f, 0.f, 0.f, 1.f)};
  QSignalSpy labels(&viewer, &VexolithViewer::selectLabelChanged);
  QColor shown;
  // Samples the middle of the icon, away from its edges. The slot runs inside setLabel, so `shown`
  // is up to date when the call returns.
  QObject::connect(&viewer, &VexolithViewer::setLabelColor,
                   [&](QIcon& icon) { shown = icon.pixmap(24, 24).toImage().pixelColor(12, 12); });
  // The colour index is the label modulo the palette's 3 entries: 4 % 3 = 1 gives the second
  // colour, whose 0.5 in green is expected as 127, and 3 % 3 = 0 gives red. Label 0 does not use
  // the palette and gets a transparent icon.
  const struct {
    int label;
    QColor colour;
  } cases[] = {
    {0, QColor(0, 0, 0, 0)},      {1, QColor(0, 127, 255)}, {4, QColor(0, 127, 255)},  // wraps past the palette
    {3, QColor(255, 0, 0)},       {-1, QColor(255, 0, 0)},  // 2^64 - 1 is 0 modulo 3
  };
  for(const auto& c : cases) {
    viewer.setLabel(c.label);
    EXPECT_EQ(viewer.currentLabel, c.label);
    // Takes the newest signal off the spy, so a label that sent none would not be covered by an
    // earlier one.
    EXPECT_EQ(labels.takeLast().at(0).toInt(), c.label);
    EXPECT_EQ(shown.rgba(), c.colour.rgba()) << c.label << ": " << shown.name(QColor::HexArgb).toStdString();
  }
  // A component out of range gives no valid colour (an invalid QColor fills black).
  viewer.setLabel(2);
  EXPECT_EQ(shown.rgba(), QColor(Qt::black).rgba());
  // "Label color" makes 0 current.
  viewer.labelColor();
  EXPECT_EQ(viewer.currentLabel, 0);
  // An empty palette changes nothing.
  vlt::labelColors().clear();
  // With no colours there is nothing to take the modulo by; the label must stay at the 0 set just
  // before.
  viewer.setLabel(5);
  EXPECT_EQ(viewer.currentLabel, 0);
  vlt::labelColors() = palette;
}
