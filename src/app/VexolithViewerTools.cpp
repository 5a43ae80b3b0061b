// The viewer's mouse tools: the input layer that hands Alt-held drags to the current tool, the
// keyboard commands, and the mesh tools (selection, labels and seeds, moving points, painting
// signal).
#include "VexolithViewer.h"

#include "ScreenSelect.h"
#include "Vexolith.h"

#include "base/Environment.h"
#include "base/Information.h"
#include "cc/CCStructure.h"
#include "data/Clip.h"
#include "data/CuttingSurface.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "draw/CutSurf.h"
#include "draw/GLFuncs.h"
#include "draw/ImgData.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QOpenGLFunctions_3_0>
#include <QPixmap>

#include <QGLViewer/manipulatedCameraFrame.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <set>
#include <utility>

using vlt::CCIndex;

namespace {

// The empty string and this name mean the same labeling: isBaseLabeling treats both alike, and
// labelingName puts this one in status texts when the mesh names none.
const QString BaseLabeling = QStringLiteral("Labels");
// The keyboard step is an angle as well as a distance: at most half a turn.
constexpr double MinFlySpeed = 0.001, MaxFlySpeed = 3.141592653589793;

// "Labels", the cells' own labels; the window names it when the mesh names none.
bool isBaseLabeling(const QString& labeling) { return labeling.isEmpty() || labeling == BaseLabeling; }
QString labelingName(const vlt::Mesh& mesh) { return mesh.labeling().isEmpty() ? BaseLabeling : mesh.labeling(); }

// The mesh of a data object when its current complex exists.
vlt::Mesh* activeMesh(vlt::ImgData* data)
{
  // A null data object is let through here because currentStack and otherStack return null while a
  // process runs; the tools hand their result straight to this function.
  if(!data || !data->mesh)
    return nullptr;
  vlt::Mesh* mesh = data->mesh;
  // An empty name, or one whose complex does not exist, counts as no mesh. After a non-null result
  // the tools use ccName() to fetch the structure and draw parameters without asking again.
  return !mesh->ccName().isEmpty() && mesh->exists(mesh->ccName()) ? mesh : nullptr;
}

// Reads a cell's record without making one.
const vlt::CCIndexData& record(vlt::Mesh& mesh, CCIndex c) { return std::as_const(mesh.indexAttr())[c]; }

QString labelDescription(vlt::Mesh& mesh, int label)
{
  const vlt::AttrMap<int, QString>* names = mesh.labelName(mesh.labeling(), false);
  if(!names)
    return QString();
  // The lookup uses find, so a label without a name gives an empty description and adds no entry
  // to the names.
  const auto it = names->find(label);
  return it == names->end() ? QString() : it->second;
}

void status(const QString& text) { vlt::Information::setStatus(text, true); }

// Has the complexes whose change bits are set drawn anew: the window renders them when the mesh
// asks. Nothing happens while no bit is set.
void showChanges(vlt::Mesh& mesh) { mesh.updateCC(); }

// Volumes are picked when they are shown without the faces.
bool picksVolumes(vlt::Mesh& mesh)
{
  vlt::CCDrawParms& dp = mesh.drawParms(mesh.ccName());
  return dp.isGroupVisible("Volumes") && !dp.isGroupVisible("Faces");
}

// A visible group's current render choice as drawn arrays; none when it shows nothing.
vlt::DrawnGroup drawnGroup(vlt::CCDrawParms& dp, const QString& group)
{
  vlt::DrawnGroup g;
  // hasGroup stands first so that visibility and the choice list are asked only of a group that
  // exists. Each early return hands back g before its array pointers are set.
  if(!dp.hasGroup(group) || !dp.isGroupVisible(group) || dp.renderChoiceList(group).isEmpty())
    return g;
  const vlt::RenderGroup& rg = dp.renderGroup(group);
  // The current choice is a key that may be missing from the group's choices, and its element
  // array may be missing too. Both are checked before references into dp are taken.
  const auto it = rg.renderChoices.find(rg.currentRenderChoice);
  if(it == rg.renderChoices.end() || !dp.hasElementEA(it->second.elementEA))
    return g;
  // The result points into dp's own arrays and owns nothing, so use it while dp still holds them;
  // the callers pass it on within the same expression.
  g.ea = &dp.elementEA(it->second.elementEA);
  g.va = &dp.vertexVA(it->second.vertexVA);
  // Faces give 2 and volumes 3. Any other group gives 0, so "Edges" counts here like "Vertices",
  // which suits meshSelect: it picks vertices through both.
  g.kind = group == "Faces" ? 2 : (group == "Volumes" ? 3 : 0);
  return g;
}

vlt::Vector<3, double> stackScale(const vlt::ImgData& data)
{
  // Without a stack, a scale of 1 on each axis leaves mesh coordinates as they are.
  return data.stack ? data.stack->scale() : vlt::Vector<3, double>(1.0, 1.0, 1.0);
}

// The next seed label of a data object: above its last seed and above every label of its mesh
// (which a mesh read from a file already holds), so that a seed never joins an existing cell. It
// comes from the mesh's counter; with no label left it throws, the counters as they were.
int newSeed(vlt::ImgData& data, vlt::Mesh& mesh)
{
  // The guard is made before the counter is first touched, and keepIf(true) is reached only once
  // nextLabel has returned. A throw therefore leaves through the guard with the change not kept.
  vlt::NewLabels taken(mesh);
  // With a last seed of 20 and a mesh counter of 12, the counter is first raised to 20, so the new
  // label comes out above 20.
  mesh.raiseLabelCounter(data.seedCounter);
  const int label = mesh.nextLabel();
  taken.keepIf(true);
  // This is written last, after everything that can throw. meshAddSeed reads it again on the moves
  // of the same drag to keep painting with this label.
  data.seedCounter = label;
  return label;
}

bool isPress(const QMouseEvent* e) { return e->type() == QEvent::MouseButtonPress; }
bool isRelease(const QMouseEvent* e) { return e->type() == QEvent::MouseButtonRelease; }

// The current stack's data object, its mesh and the face drawn at the event's pixel; false when
// any of them is missing.
struct FaceTarget {
  vlt::ImgData* data = nullptr;
  vlt::Mesh* mesh = nullptr;
  CCIndex face;
  // The data pointer needs no test of its own: activeMesh gives a mesh only for a non-null data
  // object.
  explicit operator bool() const { return mesh && face != CCIndex::UNDEF; }
};

FaceTarget faceUnderPointer(VexolithViewer& viewer, const QMouseEvent* e)
{
  FaceTarget t;
  t.data = viewer.currentStack();
  t.mesh = activeMesh(t.data);
  if(t.mesh)
    t.face = viewer.findSelectFace(t.data, e->pos().x(), e->pos().y());
  return t;
}

// The start of the tools that work on the current mesh while the left button is held: without the
// button they decline, a release ends the drag (taken, nothing more to do), and without a mesh (or,
// when they pick, without a face under the pointer) they decline. Empty when the tool goes on with
// the target; a tool that does not pick here picks itself.
std::optional<bool> leftDragOnMesh(VexolithViewer& viewer, const QMouseEvent* e, FaceTarget& t, bool pick = true)
{
  // The button is tested before the release. getGUIFlags also counts the button that caused the
  // event, so leftButton is still true in the mouse event that lets the left button go.
  if(!viewer.leftButton)
    return false;
  if(isRelease(e))
    return true;
  if(pick)
    t = faceUnderPointer(viewer, e);
  else {
    t.data = viewer.currentStack();
    t.mesh = activeMesh(t.data);
  }
  // With pick, both a mesh and a face are needed. Without it the mesh is enough, and the caller
  // must handle a missing face, for instance to show a selection it has just cleared.
  if(pick ? !t : !t.mesh)
    return false;
  // An empty result means "carry on", while a held false or true is the value the tool returns at
  // once. Callers must test has-value first and not mistake a held false for an empty result.
  return std::nullopt;
}

// Flips a cell's selection and lists it when it changed.
bool flipSelected(vlt::Mesh& mesh, CCIndex c, int dimension, bool select)
{
  // The cell is set to the asked state, not toggled. When it is already in that state it is not
  // listed again and the caller learns that nothing needs redrawing.
  if(!vlt::testAndSetSelected(mesh.indexAttr()[c], select))
    return false;
  mesh.drawParms(mesh.ccName()).cellChanged(c, dimension);
  return true;
}

}

// ---------------------------------------------------------------------------------------------
// Input and dispatch

void VexolithViewer::getGUIFlags(QMouseEvent* e)
{
  // The position is kept because mouseMoveEvent uses it for the release it makes up when a drag
  // ends.
  mousePos = e->pos();
  const Qt::KeyboardModifiers m = e->modifiers();
  shiftPressed = m & Qt::ShiftModifier;
  controlPressed = m & Qt::ControlModifier;
  altPressed = m & Qt::AltModifier;
  // button() is the button that caused the event and buttons() those held after it. A move has no
  // causing button, so the held set decides; a release no longer holds its button, so button()
  // decides. Joining both keeps the flag true from press to release.
  const Qt::MouseButton b = e->button();
  const Qt::MouseButtons held = e->buttons();
  leftButton = b == Qt::LeftButton || (held & Qt::LeftButton);
  middleButton = b == Qt::MiddleButton || (held & Qt::MiddleButton);
  rightButton = b == Qt::RightButton || (held & Qt::RightButton);
}

void VexolithViewer::getGUIFlags(QKeyEvent* e)
{
  // Key events carry no mouse buttons, so the three button flags keep the values of the last mouse
  // event. keyReleaseEvent relies on this when it ends a drag.
  const Qt::KeyboardModifiers m = e->modifiers();
  shiftPressed = m & Qt::ShiftModifier;
  controlPressed = m & Qt::ControlModifier;
  altPressed = m & Qt::AltModifier;
}

bool VexolithViewer::callGuiAction(GuiAction action, QMouseEvent* event)
{
  // The middle button goes before the chosen tool, so an Alt-held middle drag moves points
  // whichever tool is set.
  if(middleButton)
    return meshMovePoints(event);
  // This range check depends on the order of the enum: a tool whose value lies outside
  // PickVolumeLabel to PickFillOther is declined here even if runTool has a case for it.
  if(action < PickVolumeLabel || action > PickFillOther)
    return false;
  return runTool(action, event);
}

bool VexolithViewer::runTool(GuiAction action, QMouseEvent* e)
{
  // The returned bool tells the mouse handlers whether the tool took the event. When a press or a
  // drag move is declined, they hand it to QGLViewer, which then treats it as its own mouse input.
  switch(action) {
  case RectSelectVertices:
  case RectSelectFaces:
  case RectSelectVolumes:
  case LassoSelectVertices:
  case LassoSelectFaces:
  case LassoSelectVolumes:
    return meshSelect(e, action);
  case AddNewSeed:
    return meshAddSeed(e);
  case AddCurrentSeed:
    return meshCurrentSeed(e);
  case Reseed:
    return meshReseed(e);
  case DrawSignal:
    return meshDrawSignal(e);
  case PickLabel:
    return meshPickLabel(e);
  case LabelSelect:
    return meshSelectLabel(e);
  case ConnectedSelect:
    return meshSelectConnected(e);
  case VertexSelect:
  case FaceSelect:
  case VolumeSelect:
    return meshSelectCell(e, action);
  case GrabSeed:
    return meshGrabSeed(e);
  case FillLabel:
    return meshFillLabel(e);
  case PickFillLabel:
  case PickFillOther:
    return meshPickFillLabel(e, action);
  case PickVolumeLabel:
  case FillVolumeLabel:
  case PickFillVolumeLabel:
  case DeleteVolumeLabel:
    return stackLabel(e, action);
  case VoxelEdit:
  case RectVoxelEdit:
  case LassoVoxelEdit:
    return stackVoxelEdit(e, action);
  default:
    return false;
  }
}

QString VexolithViewer::toolHint(GuiAction action)
{
  const QString click = QStringLiteral("Alt + click"), drag = QStringLiteral("Alt + drag"),
                seed = QStringLiteral("Alt + click or drag"),
                pickFill = QStringLiteral("Alt + left click picks, Alt + right click fills");
  // The switch has no default, so a value without a case falls through to the empty string at the
  // end. A new tool needs a line here as well as in runTool.
  switch(action) {
  case PickVolumeLabel: return "Pick stack label: " + click;
  case FillVolumeLabel: return "Fill stack label: " + click;
  case PickFillVolumeLabel: return "Pick and fill stack label: " + pickFill;
  case VoxelEdit: return "Voxel edit: " + drag;
  case DeleteVolumeLabel: return "Delete stack label: " + click;
  case RectVoxelEdit: return "Rectangle voxel edit: " + drag;
  case LassoVoxelEdit: return "Lasso voxel edit: " + drag;
  case RectSelectVertices: return "Rectangle select vertices: " + drag;
  case RectSelectFaces: return "Rectangle select faces: " + drag;
  case RectSelectVolumes: return "Rectangle select volumes: " + drag;
  case LassoSelectVertices: return "Lasso select vertices: " + drag;
  case LassoSelectFaces: return "Lasso select faces: " + drag;
  case LassoSelectVolumes: return "Lasso select volumes: " + drag;
  case AddNewSeed: return "Add new seed: " + seed;
  case AddCurrentSeed: return "Add current seed: " + seed;
  case Reseed: return "Clear label and re-seed: " + click;
  case DrawSignal: return "Draw signal: " + drag;
  case PickLabel: return "Pick label: " + click;
  case LabelSelect: return "Select label: " + click;
  case ConnectedSelect: return "Select connected area: " + click;
  case VertexSelect: return "Select by vertex: " + click;
  case FaceSelect: return "Select by face: " + click;
  case VolumeSelect: return "Select by volume: " + click;
  case GrabSeed: return "Grab label from other surface: " + click;
  case FillLabel: return "Fill label: " + click;
  case PickFillLabel: return "Pick and fill label: " + pickFill;
  case PickFillOther: return "Pick and fill other mesh label: " + pickFill;
  }
  return QString();
}

void VexolithViewer::setTool(GuiAction action)
{
  guiAction = action;
  vlt::Information::setStatus(toolHint(action), false);
}

void VexolithViewer::wheelEvent(QWheelEvent* e)
{
  // The wheel takes the keyboard focus too, so that the key commands reach the viewer the user has
  // just zoomed.
  setFocus(Qt::MouseFocusReason);
  QGLViewer::wheelEvent(e);
}

void VexolithViewer::mousePressEvent(QMouseEvent* e)
{
  setFocus(Qt::MouseFocusReason);
  // This must come before callGuiAction: the tools read the button and modifier fields rather than
  // asking the event again.
  getGUIFlags(e);
  // A drag starts only when the tool takes the press. If it declines, as meshAddSeed does when no
  // new label can be had, guiActionOn stays false and the press goes to QGLViewer.
  if(altPressed && callGuiAction(guiAction, e)) {
    guiActionOn = true;
    updateAll();
    return;
  }
  QGLViewer::mousePressEvent(e);
}

void VexolithViewer::mouseMoveEvent(QMouseEvent* e)
{
  getGUIFlags(e);
  if(guiActionOn) {
    if(altPressed && (leftButton || middleButton || rightButton)) {
      if(guiAction == VoxelEdit)
        checkVoxelCursor(true);
      if(callGuiAction(guiAction, e)) {
        updateAll();
        return;
      }
      // A declined move does not end the drag. guiActionOn stays true, so a painting tool that
      // crosses the background, where no face is found, goes on at the next face it meets.
      QGLViewer::mouseMoveEvent(e);
      return;
    }
    // Alt or the button was let go: the drag ends here.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(mousePos), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The flags are not read again from the made-up event. If Alt was let go with the left button
    // still down, leftButton is true and meshSelect completes its selection; if the button itself
    // is gone, meshSelect just resets its shape.
    callGuiAction(guiAction, &release);
    guiActionOn = false;
    if(guiAction == VoxelEdit) {
      checkVoxelCursor(altPressed);
      if(altPressed) {
        updateAll();
        return;
      }
    }
    QGLViewer::mouseMoveEvent(e);
    return;
  }
  // Outside a drag, the voxel tool uses the moves made with Alt held to update its cursor, and
  // those moves are kept from QGLViewer.
  if(guiAction == VoxelEdit) {
    checkVoxelCursor(altPressed);
    if(altPressed) {
      updateAll();
      return;
    }
  }
  QGLViewer::mouseMoveEvent(e);
}

void VexolithViewer::mouseReleaseEvent(QMouseEvent* e)
{
  getGUIFlags(e);
  if(guiActionOn) {
    const bool took = callGuiAction(guiAction, e);
    // The drag ends whatever the tool answered; the answer only decides whether the views are
    // redrawn. The release then goes on to QGLViewer in either case.
    guiActionOn = false;
    if(took)
      updateAll();
  }
  QGLViewer::mouseReleaseEvent(e);
}

void VexolithViewer::mouseDoubleClickEvent(QMouseEvent* e)
{
  // This is a left double click with the right button held and no modifier. buttons() includes the
  // button just pressed, hence the test for both.
  if(e->button() == Qt::LeftButton && e->buttons() == (Qt::LeftButton | Qt::RightButton)
     && e->modifiers() == Qt::NoModifier) {
    bool found = false;
    const qglviewer::Vec p = pointUnderPixel(e->pos(), found);
    // Where nothing is drawn under the pixel the pivot point stays where it was, but the double
    // click is still used up.
    if(found) {
      QGLViewer::camera()->setPivotPoint(p);
      setVisualHintsMask(1, 2000);
      updateAll();
    }
    return;
  }
  QGLViewer::mouseDoubleClickEvent(e);
}

void VexolithViewer::keyReleaseEvent(QKeyEvent* e)
{
  getGUIFlags(e);
  if(guiAction == VoxelEdit) {
    // The flags were read just above, so letting go of Alt takes the voxel cursor away without
    // waiting for a mouse move.
    checkVoxelCursor(altPressed);
    updateAll();
  }
  // The label tools only set this flag while they paint. Rebuilding the cell edges waits for a key
  // release, normally that of Alt, so it runs once for a whole drag and not for each face.
  if(cellEdgesDirty) {
    if(vlt::Mesh* mesh = activeMesh(currentStack())) {
      mesh->updateCellEdges(mesh->ccName());
      mesh->updateCC();
      updateAll();
    }
    cellEdgesDirty = false;
  }
  if(guiActionOn && !altPressed) {
    // The tools see the buttons of the last mouse event.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    // The made-up event sits at (0, 0), so a mesh tool must not pick on a release. The mesh tools
    // here return before picking, and meshSelect uses the shape gathered so far instead of the
    // position.
    callGuiAction(guiAction, &release);
    guiActionOn = false;
  }
  QGLViewer::keyReleaseEvent(e);
}

void VexolithViewer::keyPressEvent(QKeyEvent* e)
{
  getGUIFlags(e);
  const Qt::KeyboardModifiers mods = e->modifiers();
  const int key = e->key();
  // Both speed keys go through this clamp. At 0.001 the minus key would give 0.0009 and stays at
  // 0.001; at 3.0 the plus key would give 3.3 and stops at pi. One step down and one up leave 0.99
  // of the speed, not the same value.
  const auto clampSpeed = [this](double v) { flySpeedValue = std::min(std::max(v, MinFlySpeed), MaxFlySpeed); };

  if(mods == Qt::NoModifier && key == Qt::Key_Minus) {
    clampSpeed(0.9 * flySpeedValue);
    updateAll();
    return;
  }
  // The modifiers are compared exactly, so plus counts only with Shift and minus only without any
  // modifier.
  if(mods == Qt::ShiftModifier && key == Qt::Key_Plus) {
    clampSpeed(1.1 * flySpeedValue);
    updateAll();
    return;
  }
  if(mods == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
    // The viewer deletes nothing itself; it emits the signal and redraws.
    Q_EMIT deleteSelection();
    updateAll();
    return;
  }
  if(key == Qt::Key_Alt && guiAction == VoxelEdit) {
    checkVoxelCursor(true);
    updateAll();
    return;
  }

  // The arrow keys step the manipulated frame along the screen axes: a translation (in camera
  // coordinates) or a rotation about one axis, by the fly speed.
  enum Step { None, Translate, Rotate };
  Step step = None;
  qglviewer::Vec t;
  int axis = 0;
  double sign = 1.0;
  const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
  if(arrow && mods == Qt::NoModifier) {
    // Camera coordinates look along negative z, so Up moves into the scene and Down out of it,
    // while Left and Right roll about the viewing axis.
    if(key == Qt::Key_Up || key == Qt::Key_Down) {
      step = Translate;
      t = qglviewer::Vec(0, 0, key == Qt::Key_Up ? -1 : 1);
    } else {
      step = Rotate;
      axis = 2;
      sign = key == Qt::Key_Left ? -1.0 : 1.0;
    }
  } else if(arrow && mods == Qt::ShiftModifier) {
    // The signs are those of a moving camera: Left moves it to the right, which shifts the picture
    // to the left. For any other frame the step is negated further down, so the picture goes the
    // same way.
    step = Translate;
    if(key == Qt::Key_Left || key == Qt::Key_Right)
      t = qglviewer::Vec(key == Qt::Key_Left ? 1 : -1, 0, 0);
    else
      t = qglviewer::Vec(0, key == Qt::Key_Up ? -1 : 1, 0);
  } else if(arrow && mods == Qt::ControlModifier) {
    step = Rotate;
    // Up and Down tilt about the camera's x axis, Left and Right turn about its y axis.
    axis = key == Qt::Key_Up || key == Qt::Key_Down ? 0 : 1;
    sign = key == Qt::Key_Up || key == Qt::Key_Right ? 1.0 : -1.0;
  }
  if(step == None) {
    // An unused key goes to QGLViewer unless Alt is held or snapshotKey takes it. With Alt down,
    // snapshotKey is not even asked.
    if(!altPressed && !snapshotKey(e))
      QGLViewer::keyPressEvent(e);
    return;
  }

  qglviewer::ManipulatedFrame* frame = manipulatedFrame();
  if(!frame)
    return;  // nothing to move, and the key is not passed on
  const qglviewer::Frame* cameraFrame = QGLViewer::camera()->frame();
  double s = flySpeedValue;
  qglviewer::Vec axes[3] = {qglviewer::Vec(1, 0, 0), qglviewer::Vec(0, 1, 0), qglviewer::Vec(0, 0, 1)};
  // The rotation needs its axis in the moved frame's own coordinates. The camera's frame already
  // has the screen axes, while for any other frame each axis goes from camera to world and from
  // there into that frame.
  if(frame != cameraFrame) {
    for(qglviewer::Vec& a : axes)
      a = frame->transformOf(cameraFrame->inverseTransformOf(a));
    // Moving an object one way looks like moving the camera the other way, hence the minus. At
    // speed 0.1, Shift+Left moves the camera by +0.1 in x but an object by -0.1, and the picture
    // shifts left in both cases.
    s = -flySpeedValue;
  }
  // The step is given in camera coordinates, and inverseTransformOf turns it into a world
  // direction without changing its length.
  if(step == Translate)
    frame->translate(cameraFrame->inverseTransformOf(t * s));
  else {
    const qglviewer::Vec a = axes[axis];
    qglviewer::Quaternion q;
    // A vanishing axis would be divided by zero. The default quaternion is the identity, so in
    // that case the frame does not turn. The speed serves as the angle in radians.
    if(a.norm() >= 1e-8)
      q = qglviewer::Quaternion(a / a.norm(), sign * s);
    // The turn is about the world origin, not the frame's own centre, so a frame that lies off the
    // origin also changes its position.
    frame->rotateAroundPoint(q, qglviewer::Vec(0, 0, 0));
  }
  updateAll();
}

void VexolithViewer::enterEvent(QEvent* e)
{
  // The pointer may come in with Alt held or not, so the voxel cursor starts off; the next mouse
  // move sets it from the modifiers of that event.
  checkVoxelCursor(false);
  setFocus(Qt::MouseFocusReason);
  updateAll();
  QWidget::enterEvent(e);
}

void VexolithViewer::leaveEvent(QEvent* e)
{
  checkVoxelCursor(false);
  updateAll();
  QWidget::leaveEvent(e);
}

vlt::ImgData* VexolithViewer::currentStack()
{
  // No data is given out while a process runs. The null passes through activeMesh, and the mesh
  // tools then decline, so they do not edit a mesh the process may be working on.
  if(processRunning)
    return nullptr;
  if(!mainWindow) {
    std::cerr << "VexolithViewer::currentStack Invalid pointer to vlt" << std::endl;
    return nullptr;
  }
  return mainWindow->getImgData(mainWindow->currentStack());
}

vlt::ImgData* VexolithViewer::otherStack()
{
  if(processRunning)
    return nullptr;
  if(!mainWindow) {
    std::cerr << "VexolithViewer::otherStack Invalid pointer to vlt" << std::endl;
    return nullptr;
  }
  return mainWindow->getImgData(mainWindow->otherStack());
}

qglviewer::Vec VexolithViewer::pointUnderPixel(const QPoint& pixel, bool& found)
{
  // The depth image is indexed by the size it was read at, which a resize may have changed since.
  const int w = peelDepthSize[0], h = peelDepthSize[1];
  const int x = pixel.x(), y = pixel.y();
  found = false;
  float d = 1.0f;
  // The buffer length is checked as well as the pixel, since the stored size and the data could
  // disagree. The product is taken in size_t, so large sizes do not overflow an int.
  if(x >= 0 && y >= 0 && x < w && y < h && peelDepth.size() >= std::size_t(w) * std::size_t(h)) {
    // Depth rows run from the bottom up and mouse rows from the top down. At 800 by 600, pixel
    // (10, 0) is in row 599, entry 599 * 800 + 10 = 479210.
    d = peelDepth[std::size_t(h - y - 1) * std::size_t(w) + std::size_t(x)];
    // A depth of 1 is the far plane, where nothing was drawn.
    found = d < 1.0f;
  }
  // A point is returned even when nothing was hit, and it then lies on the far plane. Callers must
  // look at found before they use it.
  return QGLViewer::camera()->unprojectedCoordinatesOf(qglviewer::Vec(x, y, d));
}

// ---------------------------------------------------------------------------------------------
// Selection

bool VexolithViewer::meshSelect(QMouseEvent* e, GuiAction action)
{
  if(action < RectSelectVertices || action > LassoSelectVolumes) {
    std::cerr << "VexolithViewer::meshSelect Bad action: " << int(action) << std::endl;
    return false;
  }
  // This relies on the enum order: the three rectangle actions come first, then the three lasso
  // ones.
  const bool isLasso = action >= LassoSelectVertices;
  const bool vertices = action == RectSelectVertices || action == LassoSelectVertices;
  const bool faces = action == RectSelectFaces || action == LassoSelectFaces;
  vlt::CuttingSurface* cut = cutSurf ? cutSurf->cut : nullptr;
  // While the cutting surface shows its grid, the vertex tools select its control points instead
  // of mesh vertices, and the face and volume tools decline.
  const bool controlPoints = cut && cut->grid;
  if(controlPoints && !vertices)
    return false;
  // Both pointers stay null in control point mode, so each use below has to sit behind a test of
  // controlPoints.
  vlt::ImgData* data = nullptr;
  vlt::Mesh* mesh = nullptr;
  if(!controlPoints) {
    data = currentStack();
    mesh = activeMesh(data);
    if(!mesh)
      return false;
  }
  const QString cc = mesh ? mesh->ccName() : QString();
  const QPoint pos = e->pos();
  const auto extend = [&] {
    if(isLasso)
      lasso.addPoint(vlt::Vector<3, double>(pos.x(), pos.y(), 0));
    else {
      // The rectangle spans from the press to the pointer. normalized() puts the corners in order,
      // so a drag in any direction gives a proper rectangle.
      selectRect.setBottomRight(selectStart);
      selectRect.setTopLeft(pos);
      selectRect = selectRect.normalized();
    }
  };
  // The shape shrinks back to its start point. The drawing functions skip a rectangle with equal
  // corners and a lasso of fewer than two points, so nothing stays on the screen.
  const auto reset = [&] {
    if(isLasso) {
      lasso.clear();
      lasso.addPoint(vlt::Vector<3, double>(selectStart.x(), selectStart.y(), 0));
    } else
      selectRect = QRect(selectStart, selectStart);
  };

  if(isPress(e)) {
    selectStart = pos;
    if(isLasso) {
      lasso.clear();
      lasso.addPoint(vlt::Vector<3, double>(pos.x(), pos.y(), 0));
    } else
      selectRect = QRect(pos, pos);
    const qglviewer::Frame& frame = controlPoints ? cut->frame : data->stackFrame();
    selectPoint = QGLViewer::camera()->unprojectedCoordinatesOf(qglviewer::Vec(pos.x(), pos.y(), 0), &frame);
    if(!leftButton)
      return false;
    // Without Shift or Control a press starts a new selection. Either key keeps the old one, and
    // on meshes Control then takes the enclosed cells out of it.
    if(!shiftPressed && !controlPressed) {
      if(controlPoints)
        cutSurf->clearSelect();
      else if(vertices ? mesh->clearSelectVertices(cc)
                       : (faces ? mesh->clearSelectFaces(cc) : mesh->clearSelectVolumes(cc)))
        showChanges(*mesh);
    }
    extend();
    return true;
  }
  // Moves just grow the shape; the cells are tested once, at the release.
  if(!isRelease(e)) {
    if(!leftButton)
      return false;
    extend();
    return true;
  }

  // The shape refers to the lasso by pointer, so reset() must not run before the picking below is
  // done.
  const vlt::SelectShape shape{isLasso, selectRect, &lasso};
  if(leftButton && controlPoints) {
    const vlt::ScreenProjection proj =
      vlt::ScreenProjection::of(*QGLViewer::camera(), cut->frame, vlt::Vector<3, double>(1.0, 1.0, 1.0));
    const vlt::Bezier& bez = cut->bezier;
    // The smaller of the grid's product and the stored number of points is used, so the index
    // stays inside ctrlPoints even if the two disagree.
    const std::size_t n = std::min(std::size_t(bez.ctrlX) * std::size_t(bez.ctrlY), bez.ctrlPoints.size());
    for(std::size_t i = 0; i < n; ++i) {
      const qglviewer::Vec& p = bez.ctrlPoints[i];
      if(shape.contains(proj.project(vlt::Vector<3, double>(p.x, p.y, p.z))))
        cutSurf->selectedCtrlPoints.insert(unsigned(i));
    }
  } else if(leftButton) {
    const vlt::CCStructure& cs = mesh->ccStructure(cc);
    vlt::CCDrawParms& dp = mesh->drawParms(cc);
    const vlt::ScreenProjection proj =
      vlt::ScreenProjection::of(*QGLViewer::camera(), data->stackFrame(), stackScale(*data));
    vlt::ClipSlabs clips;
    // Any of the three clip planes may be missing. Those present are taken along with the
    // mesh-to-world mapping, so the picking can leave out what they cut away.
    for(const vlt::Clip* clip : {clip1, clip2, clip3})
      if(clip)
        clips.add(*clip, proj.meshToWorld());
    const vlt::SelectKind kind =
      vertices ? vlt::SelectKind::Vertices : (faces ? vlt::SelectKind::Faces : vlt::SelectKind::Volumes);
    for(const QString& group : dp.groupList()) {
      // Vertices can be picked through the vertex or the edge group, faces through the face or the
      // volume group, and volumes through their own group alone. drawnGroup gives nothing for a
      // hidden group, so cells are picked by what is shown.
      const bool candidate = vertices ? (group == "Vertices" || group == "Edges")
                                      : (faces ? (group == "Faces" || group == "Volumes") : group == "Volumes");
      if(candidate)
        vlt::selectDrawnEntries(drawnGroup(dp, group), kind, cs, mesh->indexAttr(), dp, proj, clips, shape,
                                controlPressed, vlt::vltOmpNumThreads);
    }
    // The picking lists changed cells in dp by kind. The matching update runs only for a list with
    // entries, and the redraw request comes after the updates.
    if(!dp.changedVertices.empty())
      mesh->updateVertexSelect(cc);
    if(!dp.changedFaces.empty())
      mesh->updateFaceSelect(cc);
    if(!dp.changedVolumes.empty())
      mesh->updateVolumeSelect(cc);
    showChanges(*mesh);
  }
  // The reset also runs when the left button is no longer down, so an abandoned drag leaves no
  // shape behind.
  reset();
  return true;
}

bool VexolithViewer::meshSelectCell(QMouseEvent* e, GuiAction action)
{
  if(!leftButton || isRelease(e))
    return false;
  vlt::ImgData* data = currentStack();
  vlt::Mesh* mesh = activeMesh(data);
  if(!mesh)
    return false;
  if(action < VertexSelect || action > VolumeSelect) {
    std::cerr << "VexolithViewer::meshSelectCell Bad action: " << int(action) << std::endl;
    return false;
  }
  const QString cc = mesh->ccName();
  bool changed = false;
  // Only the press clears the selection; the moves after it add cell after cell to what the drag
  // has gathered.
  if(isPress(e) && !shiftPressed && !controlPressed)
    changed = action == VertexSelect ? mesh->clearSelectVertices(cc)
                                     : (action == FaceSelect ? mesh->clearSelectFaces(cc) : mesh->clearSelectVolumes(cc));
  const QPoint pos = e->pos();
  // All three actions start from the face under the pointer: the vertex is the nearest one of that
  // face, and the volume is one that borders on it.
  const CCIndex f = findSelectFace(data, pos.x(), pos.y());
  if(f == CCIndex::UNDEF) {
    // The clearing of the press still shows.
    if(changed)
      showChanges(*mesh);
    return false;
  }

  if(action == FaceSelect) {
    if(controlPressed ? mesh->removeSelectFaces(cc, {f}) : mesh->addSelectFaces(cc, {f}))
      changed = true;
    if(changed)
      showChanges(*mesh);
    return true;
  }

  const vlt::CCStructure& cs = mesh->ccStructure(cc);
  vlt::CCDrawParms& dp = mesh->drawParms(cc);
  if(action == VertexSelect) {
    const vlt::ScreenProjection proj =
      vlt::ScreenProjection::of(*QGLViewer::camera(), data->stackFrame(), stackScale(*data));
    // The face may be drawn by the face group, the volume group or both. If both give the same
    // vertex, the second call to flipSelected finds it already set and reports no change.
    for(const QString& group : dp.groupList()) {
      if(group != "Faces" && group != "Volumes")
        continue;
      const CCIndex v = vlt::nearestFaceVertex(drawnGroup(dp, group), cs, dp, proj, f, pos.x(), pos.y());
      if(v != CCIndex::UNDEF && flipSelected(*mesh, v, 0, !controlPressed))
        changed = true;
    }
    if(changed) {
      mesh->updateVertexSelect(cc);
      showChanges(*mesh);
    }
    return true;
  }

  // A volume: the one on the side of the face that the viewer sees.
  const vlt::Vector<3, double>& n = record(*mesh, f).nrml;
  // The normal goes from the mesh's frame to the world and then to the camera. The camera looks
  // along negative z, so a positive z there means the normal points at the viewer.
  const qglviewer::Vec world = data->stackFrame().inverseTransformOf(qglviewer::Vec(n[0], n[1], n[2]));
  const bool facing = QGLViewer::camera()->frame()->transformOf(world).z > 0;
  const CCIndex c = vlt::volumeOnSide(cs, f, facing);
  // A face on the border may have no volume on the side seen. Nothing is selected then, but the
  // event still counts as taken.
  if(c != CCIndex::UNDEF && flipSelected(*mesh, c, 3, !controlPressed))
    changed = true;
  if(changed) {
    mesh->updateVolumeSelect(cc);
    showChanges(*mesh);
  }
  return true;
}

bool VexolithViewer::meshSelectConnected(QMouseEvent* e)
{
  FaceTarget t;
  if(const std::optional<bool> done = leftDragOnMesh(*this, e, t))
    return *done;
  vlt::Mesh* mesh = t.mesh;
  const CCIndex f = t.face;
  const QString cc = mesh->ccName();
  bool changed = false;
  // This is not limited to the press. On a drag without modifiers each new face replaces the
  // earlier choice, so the selection follows the pointer.
  if(!shiftPressed && !controlPressed)
    changed = mesh->clearSelectVertices(cc);
  if(mesh->selectConnectedFaces(cc, f, !controlPressed))
    changed = true;
  if(changed)
    showChanges(*mesh);
  // An event that changed nothing is declined. If that is the press, no drag starts and QGLViewer
  // gets the event.
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Labels and seeds

void VexolithViewer::setLabel(int label)
{
  const std::vector<vlt::Color<float>>& palette = vlt::ImgData::LabelColors;
  // With an empty palette the function returns before currentLabel is set, and the index below
  // would otherwise divide by zero.
  if(palette.empty())
    return;
  // A negative label wraps as the 64-bit unsigned number it sign-extends to.
  const std::size_t index = std::size_t(std::uint64_t(std::int64_t(label)) % palette.size());
  QPixmap pixmap(24, 24);
  // Label 0 means no label and gets a fully transparent swatch instead of the palette's first
  // colour.
  if(label == 0)
    pixmap.fill(QColor(0, 0, 0, 0));
  else {
    // With 16 colours, label 19 takes entry 3 and label -1 takes entry 15.
    const vlt::Color<float>& c = palette[index];
    int rgb[3];
    bool valid = true;
    for(int k = 0; k < 3; ++k) {
      const double v = 255.0 * double(c[std::size_t(k)]);
      // A component that is NaN or out of range fails this test and is not converted to int, which
      // would be undefined. In range, 0.5 gives 127 and 1.0 gives 255.
      valid = valid && v >= 0.0 && v < 256.0;
      rgb[k] = valid ? int(v) : 0;
    }
    pixmap.fill(valid ? QColor(rgb[0], rgb[1], rgb[2]) : QColor());
  }
  // The field is set before the signals go out, so a slot that reads the viewer's current label
  // already sees the new one.
  currentLabel = label;
  Q_EMIT selectLabelChanged(label);
  QIcon icon(pixmap);
  Q_EMIT setLabelColor(icon);
}

void VexolithViewer::labelColor()
{
  setLabel(0);
  updateAll();
}

void VexolithViewer::selectMeshLabel(int, int, bool) {}

bool VexolithViewer::meshPickLabel(QMouseEvent* e)
{
  if(!leftButton || isRelease(e))
    return false;
  vlt::ImgData* data = currentStack();
  vlt::Mesh* mesh = activeMesh(data);
  if(!mesh)
    return false;
  const CCIndex c = picksVolumes(*mesh) ? findSelectVolume(data, e->pos().x(), e->pos().y())
                                        : findSelectFace(data, e->pos().x(), e->pos().y());
  if(c == CCIndex::UNDEF)
    return false;
  const int label = mesh->getLabel(record(*mesh, c).label);
  // Zero is let through: picking an unlabelled cell makes 0 the current label, which then serves
  // to erase.
  if(label < 0)
    return false;
  setLabel(label);
  status(QString("Picked %1, %2 %3").arg(label).arg(labelingName(*mesh)).arg(labelDescription(*mesh, label)));
  return true;
}

bool VexolithViewer::meshSelectLabel(QMouseEvent* e)
{
  FaceTarget t;
  // The tool picks for itself because a press on the background must still clear the old
  // selection, which a failed pick in leftDragOnMesh would prevent.
  if(const std::optional<bool> done = leftDragOnMesh(*this, e, t, false))
    return *done;
  vlt::ImgData* data = t.data;
  vlt::Mesh* mesh = t.mesh;
  const QString cc = mesh->ccName();
  const bool cleared = isPress(e) && !shiftPressed && mesh->clearSelectFaces(cc);
  const CCIndex f = findSelectFace(data, e->pos().x(), e->pos().y());
  // A missing face is treated as label 0, so the background and an unlabelled face take the same
  // way out.
  const int h = f == CCIndex::UNDEF ? 0 : record(*mesh, f).label;
  if(h < 1) {
    if(cleared)
      showChanges(*mesh);
    return false;
  }
  // The select call stands before cleared so that the short circuit cannot skip it after a
  // clearing.
  if((controlPressed ? mesh->removeSelectLabel(cc, h) : mesh->addSelectLabel(cc, h)) || cleared)
    showChanges(*mesh);
  // The faces are selected by their own label h, while the status text and the current label use
  // what getLabel makes of it.
  const int m = mesh->getLabel(h);
  status(QString("%1 %2, %3 %4")
           .arg(controlPressed ? "De-selected" : "Selected")
           .arg(m)
           .arg(labelingName(*mesh))
           .arg(labelDescription(*mesh, m)));
  setLabel(m);
  return true;
}

bool VexolithViewer::meshAddSeed(QMouseEvent* e)
{
  FaceTarget t;
  if(const std::optional<bool> done = leftDragOnMesh(*this, e, t))
    return *done;
  // A face that already has a label is left alone, so a drag fills just the unlabelled faces it
  // crosses.
  if(record(*t.mesh, t.face).label > 0)
    return false;
  vlt::ImgData* data = t.data;
  vlt::Mesh* mesh = t.mesh;
  const CCIndex f = t.face;
  // A press starts a new seed; the drag paints on with it.
  int n = data->seedCounter;
  // Without a new seed, n keeps the last seed's label. The moves of a drag work this way, and
  // Shift at the press goes on with that seed as well.
  if(isPress(e) && !shiftPressed) {
    try {
      n = newSeed(*data, *mesh);
    } catch(const QString& text) {
      // No drag starts: it would paint with an older seed.
      status(text);
      return false;
    }
  }
  // Under another labeling the new label is entered as standing for itself. Label 13, for
  // instance, gets the entry 13 to 13 and so has a value there from the start.
  if(!isBaseLabeling(mesh->labeling()))
    if(vlt::AttrMap<int, int>* map = mesh->labelMap(mesh->labeling()))
      (*map)[n] = n;
  const bool changed = mesh->setFacesLabel(mesh->ccName(), n, {f});
  setLabel(n);
  if(changed) {
    showChanges(*mesh);
    cellEdgesDirty = true;
  }
  status(QString(data->parentLabelMode ? "Label and parent %1 added." : "Label %1 added.").arg(n));
  return true;
}

bool VexolithViewer::meshCurrentSeed(QMouseEvent* e)
{
  FaceTarget t;
  if(const std::optional<bool> done = leftDragOnMesh(*this, e, t))
    return *done;
  vlt::Mesh* mesh = t.mesh;
  const CCIndex f = t.face;
  // The current label is also mapped to itself, which replaces any other value it had under this
  // labeling.
  if(!isBaseLabeling(mesh->labeling()))
    if(vlt::AttrMap<int, int>* map = mesh->labelMap(mesh->labeling()))
      (*map)[currentLabel] = currentLabel;
  // Unlike meshAddSeed, this paints over faces that already have a label, and with current label 0
  // it erases them.
  if(mesh->setFacesLabel(mesh->ccName(), currentLabel, {f})) {
    showChanges(*mesh);
    cellEdgesDirty = true;
  }
  status(QString("Label %1 seeded, labeling: %2").arg(currentLabel).arg(labelingName(*mesh)));
  return true;
}

bool VexolithViewer::meshReseed(QMouseEvent* e)
{
  FaceTarget t;
  if(const std::optional<bool> done = leftDragOnMesh(*this, e, t, false))
    return *done;
  vlt::ImgData* data = t.data;
  vlt::Mesh* mesh = t.mesh;
  if(!isBaseLabeling(mesh->labeling())) {
    status(QString("Reseed only works for labels, not %1").arg(mesh->labeling()));
    return false;
  }
  const CCIndex f = findSelectFace(data, e->pos().x(), e->pos().y());
  if(f == CCIndex::UNDEF)
    return false;
  const QString cc = mesh->ccName();
  const int g = record(*mesh, f).label;
  // The new label first: without one the region stays as it is.
  int label = currentLabel;
  // A press without Shift takes a fresh label. The moves use currentLabel, which setLabel below
  // has set to that same label, so the drag goes on with it.
  if(!shiftPressed && isPress(e)) {
    try {
      label = newSeed(*data, *mesh);
    } catch(const QString& text) {
      status(text);
      return false;
    }
  }
  bool cleared = false;
  // The face's old region is wiped first, unless it already has the current label; otherwise a
  // drag would wipe what it has just painted. With current label 5, a press on region 3 sets all
  // of region 3 to 0 and gives the one face its new label.
  if(g != 0 && g != currentLabel)
    cleared = mesh->setFacesLabel(cc, 0, std::set<int>{g});
  const bool changed = mesh->setFacesLabel(cc, label, {f});
  setLabel(label);
  if(changed || cleared) {
    showChanges(*mesh);
    cellEdgesDirty = true;
  }
  status(QString("Label %1 added.").arg(label));
  return true;
}

bool VexolithViewer::meshFillLabel(QMouseEvent* e)
{
  if(!leftButton || isRelease(e))
    return false;
  const FaceTarget t = faceUnderPointer(*this, e);
  if(!t)
    return false;
  vlt::Mesh* mesh = t.mesh;
  const CCIndex f = t.face;
  const int g = record(*mesh, f).label;
  // Filling works by label, so on an unlabelled face it would take in all faces with label 0; it
  // is declined instead.
  if(g < 1)
    return false;
  const QString cc = mesh->ccName();
  bool changed = false;
  if(!isBaseLabeling(mesh->labeling())) {
    if(vlt::AttrMap<int, int>* map = mesh->labelMap(mesh->labeling()))
      (*map)[currentLabel] = currentLabel;
    changed = mesh->setFacesLabel(cc, mesh->labeling(), currentLabel, std::set<int>{g});
  } else if(g != currentLabel) {
    changed = mesh->setFacesLabel(cc, currentLabel, std::set<int>{g});
    // The current label can lie above this mesh's counter, for example when it was picked
    // elsewhere. Raising the counter keeps later new seeds from getting the same label.
    mesh->raiseLabelCounter(currentLabel);
  }
  if(changed) {
    showChanges(*mesh);
    cellEdgesDirty = true;
  }
  status(QString("Area with label %1 filled with label %2, labeling %3.")
           .arg(g)
           .arg(currentLabel)
           .arg(labelingName(*mesh)));
  return true;
}

bool VexolithViewer::meshPickFillLabel(QMouseEvent* e, GuiAction action)
{
  // Alt is tested here rather than the left button, because the right button has a task of its own
  // in this tool.
  if(!altPressed || isRelease(e))
    return false;
  vlt::ImgData* source = currentStack();
  vlt::Mesh* sourceMesh = activeMesh(source);
  if(!sourceMesh)
    return false;
  vlt::ImgData* target = action == PickFillOther ? otherStack() : source;
  vlt::Mesh* targetMesh = activeMesh(target);
  if(!targetMesh)
    return false;

  // The left button picks on the source, the right one on the target.
  const bool volumes = picksVolumes(*sourceMesh);
  vlt::ImgData* pickOn = leftButton ? source : target;
  const QPoint pos = e->pos();
  const CCIndex c = volumes ? findSelectVolume(pickOn, pos.x(), pos.y()) : findSelectFace(pickOn, pos.x(), pos.y());
  if(c == CCIndex::UNDEF)
    return false;
  // A left pick takes the label through getLabel, as the user would pick it. A right pick needs
  // the stored label, since the fill below finds its cells, or its map entry, by that one.
  const int v = leftButton ? sourceMesh->getLabel(record(*sourceMesh, c).label) : record(*targetMesh, c).label;
  if(v < 1)
    return false;
  // When both buttons are down, the left one wins and nothing is filled.
  if(leftButton) {
    setLabel(v);
    return true;
  }
  if(!rightButton)
    return false;

  const QString cc = targetMesh->ccName();
  const QString labeling = targetMesh->labeling();
  // Under the base labeling the fill changes this one volume. Under another labeling it changes
  // the entry of label v, and so what v stands for in all cells that have it.
  if(volumes) {
    if(isBaseLabeling(labeling)) {
      targetMesh->indexAttr()[c].label = currentLabel;
      targetMesh->raiseLabelCounter(currentLabel);
    } else if(vlt::AttrMap<int, int>* map = targetMesh->labelMap(labeling))
      (*map)[v] = currentLabel;
    else
      return false;
    // The label was written directly, so the cell has to be listed as changed, the volume display
    // updated and the mesh marked as modified by hand.
    targetMesh->drawParms(cc).cellChanged(c, 3);
    targetMesh->updateVolumeSelect(cc);
    targetMesh->setModified();
  } else {
    const bool changed = isBaseLabeling(labeling) ? targetMesh->setFacesLabel(cc, currentLabel, std::set<int>{v})
                                                  : targetMesh->setFacesLabel(cc, labeling, currentLabel, std::set<int>{v});
    // A fill that changed nothing is still taken, so the right click does not fall through to
    // QGLViewer.
    if(!changed)
      return true;
    // A label picked on the other mesh can lie above this one's counter: new seeds must not take it.
    if(isBaseLabeling(labeling))
      targetMesh->raiseLabelCounter(currentLabel);
    // The key release rebuilds the current mesh's cell edges; the other mesh's are rebuilt now.
    if(action == PickFillOther)
      targetMesh->updateCellEdges(cc);
  }
  showChanges(*targetMesh);
  if(action == PickFillLabel)
    cellEdgesDirty = true;
  return true;
}

bool VexolithViewer::meshGrabSeed(QMouseEvent* e)
{
  if(!leftButton)
    return false;
  // The grabbed label is forgotten when the drag ends, so a later drag cannot go on with it.
  if(isRelease(e)) {
    grabbedLabel_ = 0;
    return true;
  }
  const FaceTarget t = faceUnderPointer(*this, e);
  if(!t)
    return false;
  vlt::ImgData* data = t.data;
  vlt::Mesh* mesh = t.mesh;
  const QPoint pos = e->pos();
  const int h = record(*mesh, t.face).label;
  vlt::ImgData* other = otherStack();
  if(!other || !other->mesh)
    return false;
  // The other mesh is read at the press alone. The moves go on with the stored label, whatever
  // part of the other mesh lies under the pointer by then.
  if(isPress(e)) {
    const CCIndex of = findSelectFace(other, pos.x(), pos.y());
    if(of == CCIndex::UNDEF)
      return false;
    grabbedLabel_ = record(*other->mesh, of).label;
  }
  const int label = grabbedLabel_;
  // An unlabelled face on the other mesh sets the current label to 0 and declines; on a press this
  // means that no drag starts.
  if(label < 1) {
    setLabel(0);
    return false;
  }
  const QString cc = mesh->ccName();
  bool changed = false;
  if(!isBaseLabeling(mesh->labeling())) {
    if(h < 1) {
      // An unlabelled face has no parent to set: only the label is taken.
      setLabel(label);
      if(data->parentLabelMode)
        status(QString("Parent label %1 grabbed.").arg(label));
      return true;
    }
    // Here the grabbed label is assigned by label h, so it reaches beyond the face under the
    // pointer; the base labeling below changes just that one face.
    changed = mesh->setFacesLabel(cc, mesh->labeling(), label, std::set<int>{h});
  } else {
    changed = mesh->setFacesLabel(cc, label, {t.face});
    // The grabbed label comes from the other mesh and can lie above this one's counter.
    mesh->raiseLabelCounter(label);
  }
  if(changed) {
    showChanges(*mesh);
    cellEdgesDirty = true;
  }
  setLabel(label);
  if(data->parentLabelMode)
    status(QString("Parent label %1 grabbed.").arg(label));
  else if(h >= 1)
    status(QString("Seed %1 grabbed.").arg(label));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Moving points and painting signal

bool VexolithViewer::meshMovePoints(QMouseEvent* e)
{
  vlt::CuttingSurface* cut = cutSurf ? cutSurf->cut : nullptr;
  const bool controlPoints = cut && cut->grid;
  vlt::ImgData* data = nullptr;
  vlt::Mesh* mesh = nullptr;
  if(!controlPoints) {
    data = currentStack();
    mesh = activeMesh(data);
    if(!mesh)
      return false;
  }
  // The pointer at the near plane in the moved object's frame: a drag of n pixels moves the
  // points by n near-plane pixel widths, parallel to the screen.
  const qglviewer::Frame* frame = controlPoints ? &cut->frame : &data->stackFrame();
  const auto nearPoint = [&](const QPoint& p) {
    return QGLViewer::camera()->unprojectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), 0), frame);
  };

  // The press moves nothing; it stores the two starting points. selectStart stays fixed for the
  // drag, while selectPoint follows the pointer.
  if(isPress(e)) {
    selectStart = e->pos();
    selectPoint = nearPoint(selectStart);
    return true;
  }
  if(isRelease(e)) {
    if(mesh) {
      // The moves refresh the selected positions only; the full position update waits for the end
      // of the drag.
      mesh->updatePositions();
      showChanges(*mesh);
    }
    return true;
  }

  // With Control the points go back to where they were at the press.
  const qglviewer::Vec p = nearPoint(controlPressed ? selectStart : e->pos());
  // Each event adds the way since the last one. With moves to 3 and then 5, the steps are 3 and 2;
  // pressing Control then makes the step 0 - 5 = -5, which undoes them.
  const qglviewer::Vec d = p - selectPoint;
  if(controlPoints) {
    // The index is checked because the selection is kept apart from the points and may hold one
    // beyond their present number.
    for(const unsigned i : cutSurf->selectedCtrlPoints)
      if(i < cut->bezier.ctrlPoints.size())
        cut->bezier.ctrlPoints[i] += d;
    cut->changed = true;
  } else {
    const std::vector<CCIndex>& vertices = mesh->ccStructure(mesh->ccName()).cellsOfDimension(0);
    vlt::AttrMap<CCIndex, vlt::CCIndexData>& ia = mesh->indexAttr();
    const vlt::Vector<3, double> step(d.x, d.y, d.z);
    const std::int64_t n = std::int64_t(vertices.size());
    std::int64_t moved = 0;
#pragma omp parallel for num_threads(std::max(1, vlt::vltOmpNumThreads)) schedule(static) reduction(+ : moved)
    for(std::int64_t i = 0; i < n; ++i) {
      // find is used because adding a missing record from several threads at once would corrupt
      // the map. Each pass writes to the record of its own vertex, and the count is summed by the
      // reduction.
      const auto it = ia.find(vertices[std::size_t(i)]);
      if(it != ia.end() && it->second.selected) {
        it->second.pos += step;
        ++moved;
      }
    }
    // A drag with no vertex selected does not mark the mesh as modified.
    if(moved > 0)
      mesh->setModified();
    mesh->updateSelectPositions();
    showChanges(*mesh);
  }
  // Without this the next step would be measured from an older point and the points would run
  // ahead of the pointer.
  selectPoint = p;
  return true;
}

bool VexolithViewer::meshDrawSignal(QMouseEvent* e)
{
  FaceTarget t;
  if(const std::optional<bool> done = leftDragOnMesh(*this, e, t))
    return *done;
  vlt::Mesh* mesh = t.mesh;
  const CCIndex f = t.face;
  controlPressed = e->modifiers() & Qt::ControlModifier;
  const QString name = mesh->signal().isEmpty() ? QStringLiteral("Signal") : mesh->signal();
  // Painting writes 65535, and Control writes 0 to erase. A redraw is asked for only when the
  // face's value changed, but the event is taken either way, so the drag goes on.
  if(mesh->setFaceSignal(mesh->ccName(), mesh->signalAttr<double>(name), controlPressed ? 0.0 : 65535.0, {f}))
    showChanges(*mesh);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing the drag shapes

namespace {

// Screen-space overlay state: no lighting or textures, alpha blending, no depth test.
void overlayState()
{
  auto* gl = vlt::glfuncs;
  gl->glDisable(GL_LIGHTING);
  gl->glDisable(GL_TEXTURE_1D);
  gl->glDisable(GL_TEXTURE_2D);
  gl->glDisable(GL_TEXTURE_3D);
  gl->glEnable(GL_BLEND);
  gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // With the depth test off, the shape lies over the scene whatever depth was drawn there. These
  // states are not put back here.
  gl->glDisable(GL_DEPTH_TEST);
}

}

void VexolithViewer::drawSelectRect()
{
  // Equal corners mean that no drag is under way or that it has not left its first pixel.
  if(!vlt::glfuncs || selectRect.topLeft() == selectRect.bottomRight())
    return;
  auto* gl = vlt::glfuncs;
  // With false the origin is at the top left and y runs downwards, as in mouse positions, so the
  // stored pixels are used unchanged.
  startScreenCoordinatesSystem(false);
  overlayState();
  const int x1 = selectRect.left(), y1 = selectRect.top(), x2 = selectRect.right(), y2 = selectRect.bottom();
  // The polygon mode is set because a scene drawn as lines or points would otherwise leave the
  // rectangle unfilled.
  gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl->glColor4f(0.2f, 0.2f, 0.2f, 0.5f);
  gl->glBegin(GL_QUADS);
  gl->glVertex2i(x1, y1);
  gl->glVertex2i(x2, y1);
  gl->glVertex2i(x2, y2);
  gl->glVertex2i(x1, y2);
  gl->glEnd();
  gl->glLineWidth(2.0f);
  gl->glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  gl->glBegin(GL_LINE_LOOP);
  gl->glVertex2i(x1, y1);
  gl->glVertex2i(x2, y1);
  gl->glVertex2i(x2, y2);
  gl->glVertex2i(x1, y2);
  gl->glEnd();
  // Each start must be matched by this call, which puts back the matrices the scene was drawn
  // with.
  stopScreenCoordinatesSystem();
}

void VexolithViewer::drawSelectLasso()
{
  if(!vlt::glfuncs || lasso.points.size() < 2)
    return;
  auto* gl = vlt::glfuncs;
  startScreenCoordinatesSystem(false);
  overlayState();
  gl->glLineWidth(3.0f);
  gl->glColor4f(0.7f, 0.7f, 0.7f, 0.7f);
  // The loop joins the last point to the first, so the outline is closed while the drag is still
  // open.
  gl->glBegin(GL_LINE_LOOP);
  for(const vlt::Vector<3, double>& p : lasso.points)
    gl->glVertex2i(int(p[0]), int(p[1]));
  gl->glEnd();
  stopScreenCoordinatesSystem();
}
