// The viewer's stack tools: the voxel brush with its cursor, the rectangle and lasso voxel edits,
// and the label tools that find the label under the pointer by walking the view ray.
#include "VexolithViewer.h"

#include "LabelWalk.h"
#include "ScreenSelect.h"
#include "VoxelTools.h"

#include "base/Environment.h"
#include "base/Information.h"
#include "data/Clip.h"
#include "data/Colors.h"
#include "data/CuttingSurface.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/CutSurf.h"
#include "draw/GLFuncs.h"
#include "draw/ImgData.h"
#include "geom/Color.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLFunctions_3_0>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

void status(const QString& text) { vlt::Information::setStatus(text, true); }

vlt::Vector<3, double> vec(const qglviewer::Vec& v) { return vlt::Vector<3, double>(v.x, v.y, v.z); }

// The current store of a data object's stack when it holds the stack's voxels.
vlt::Store* editableStore(vlt::ImgData* data)
{
  // One null check covers the whole chain: a non-null result means the data object, its stack and
  // a store matching that stack are all present. stackVoxelEdit relies on this when it
  // dereferences `d->stack` without a further test.
  vlt::Store* store = data && data->stack ? data->stack->currentStore() : nullptr;
  return store && store->matchesStack() ? store : nullptr;
}

}

// ---------------------------------------------------------------------------------------------
// Voxel edits

bool VexolithViewer::stackVoxelEdit(QMouseEvent* e, GuiAction action)
{
  // This holds for the release too: leftButton must still be set when that event arrives, or
  // neither voxelEditStop nor the shape edit below is reached.
  if(!leftButton)
    return false;
  vlt::ImgData* d = currentStack();
  vlt::Store* s = editableStore(d);
  if(!s)
    return false;
  const QEvent::Type type = e->type();
  if(type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  const QPoint p = e->pos();
  vlt::Stack& stack = *d->stack;
  qglviewer::Camera& cam = *QGLViewer::camera();

  // A brush stroke opens at the press, lays one dab for the press and one for each move, and
  // closes at the release, which lays none.
  if(action == VoxelEdit) {
    if(type == QEvent::MouseButtonRelease) {
      d->voxelEditStop();
      return true;
    }
    if(type == QEvent::MouseButtonPress)
      d->voxelEditStart(clipRegion1, clipRegion2, clipRegion3);
    vlt::VoxelDab dab;
    const vlt::CuttingSurface* cut = cutSurf ? cutSurf->cut : nullptr;
    if(s->isVisible() && cut && cut->drawCut) {
      // The dab lies on the cutting surface under the pointer: a ball around that point.
      if(!vlt::glfuncs)
        return false;
      // findSeedPoint needs the GL context with the camera's matrices and the clip planes in
      // place, and a mouse event has no current context of its own. The calls from here to
      // doneCurrent() stay together, so the miss is tested only after the context has been
      // released.
      makeCurrent();
      vlt::glfuncs->glViewport(0, 0, windowSize[0], windowSize[1]);
      cam.loadProjectionMatrix();
      cam.loadModelViewMatrix();
      clipEnable();
      // A drag past the left or top border gives negative coordinates. Cast to unsigned, -1 would
      // become 4294967295, so they are held at 0.
      const bool found = d->findSeedPoint(unsigned(std::max(p.x(), 0)), unsigned(std::max(p.y(), 0)), *cutSurf, dab.centre);
      clipDisable();
      doneCurrent();
      if(!found)
        return false;
      dab.ball = true;
      const qglviewer::Vec c(dab.centre[0], dab.centre[1], dab.centre[2]);
      // The brush radius is set in pixels, so it is scaled by the scene units one pixel covers at
      // the dab's depth: at 0.05 units a pixel, 10 pixels give 0.5. pixelGLRatio expects a world
      // position, hence the step out of the stack's frame.
      dab.radius = cam.pixelGLRatio(d->stackFrame().inverseCoordinatesOf(c)) * vlt::ImgData::VoxelEditRadius;
    } else
      dab = vlt::brushDab(cam, d->stackFrame(), p, vlt::ImgData::VoxelEditRadius);
    d->voxelEdit(dab.radius, dab.centre, dab.x, dab.y, dab.z, dab.ball, currentLabel);
    return true;
  }
  if(action != RectVoxelEdit && action != LassoVoxelEdit)
    return false;

  const bool isLasso = action == LassoVoxelEdit;
  if(type == QEvent::MouseButtonPress) {
    selectStart = p;
    lasso.clear();
    lasso.addPoint(vlt::Vector<3, double>(p.x(), p.y(), 0));
    // The seed moves on once per gesture, at the press. The release reads the same counter through
    // voxelEditValue, so moves in between must not advance it.
    if(s->labels() && vlt::ImgData::FillVoxels) {
      stack.seedCounter = vlt::nextVoxelSeed(stack.seedCounter);
      status(QString("Adding seed %1").arg(stack.seedCounter));
    }
  }
  // The press falls through to here as well, so the rectangle starts as the single pixel under the
  // pointer. QRect(p, selectStart) comes out inverted when the drag goes right or down, which
  // normalized() turns round.
  if(type != QEvent::MouseButtonRelease) {
    if(isLasso)
      lasso.addPoint(vlt::Vector<3, double>(p.x(), p.y(), 0));
    else
      selectRect = QRect(p, selectStart).normalized();
    return true;
  }

  // The release: every voxel behind the shape (with Control: outside it) that the slabs keep.
  const vlt::LassoSelect shape =
    isLasso ? vlt::shapeInCamera(cam, lasso) : vlt::shapeInCamera(cam, vlt::rectCorners(selectRect));
  // Unset clips are skipped. With no slab added, editVoxelsInShape fills whole runs instead of
  // testing each voxel.
  vlt::VoxelSlabs slabs;
  for(const vlt::Clip* clip : {clip1, clip2, clip3})
    if(clip)
      slabs.add(*clip, d->stackFrame());
  const std::uint16_t value = vlt::voxelEditValue(vlt::ImgData::FillVoxels, s->labels(), vlt::ImgData::SeedVoxels,
                                                  currentLabel, stack.seedCounter);
  // The box spans the voxels written, including those that already held `value`, with its upper
  // corner one past the last voxel. It is empty when the shape and slabs leave nothing to write.
  const vlt::BoundingBox<3, int> box =
    vlt::editVoxelsInShape(s->data().data(), vlt::VoxelPlacement::of(stack), cam, d->stackFrame(), slabs, shape,
                           controlPressed, value, vlt::vltOmpNumThreads);
  if(!box.empty()) {
    // The display uploads the box at the next frame; the window learns that there is work to save.
    s->changed(box);
    Q_EMIT d->changedInterface();
  }
  if(isLasso) {
    lasso.clear();
    lasso.addPoint(vlt::Vector<3, double>(selectStart.x(), selectStart.y(), 0));
  } else
    selectRect = QRect(selectStart, selectStart);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The brush's cursor

void VexolithViewer::checkVoxelCursor(bool on)
{
  // Qt stacks override cursors, so each setOverrideCursor needs exactly one restoreOverrideCursor.
  // voxelCursorOn records that ours is pushed, and the early return keeps repeated calls from
  // pushing a second.
  if(voxelCursorOn) {
    if(!on || guiAction != VoxelEdit) {
      voxelCursorOn = false;
      QGuiApplication::restoreOverrideCursor();
    }
    return;
  }
  if(!on || guiAction != VoxelEdit)
    return;
  vlt::ImgData* d = currentStack();
  const vlt::Store* s = d && d->stack ? d->stack->currentStore() : nullptr;
  if(s && s->isVisible()) {
    voxelCursorOn = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  }
}

// Draws the brush as a circle in window pixels around the pointer, then, if drawClipBox is set,
// the stack's clip box as a wireframe in the scene. The first half must leave screen coordinates
// before any return of the second.
void VexolithViewer::drawVoxelCursor()
{
  if(!voxelCursorOn || !vlt::glfuncs)
    return;
  auto* gl = vlt::glfuncs;
  const auto plainState = [gl] {
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_TEXTURE_1D);
    gl->glDisable(GL_TEXTURE_2D);
    gl->glDisable(GL_TEXTURE_3D);
  };
  // With `false`, y runs down from the window's top left corner, as in mousePos, so the pointer's
  // position is used unflipped.
  startScreenCoordinatesSystem(false);
  plainState();
  vlt::Color<float> colour;
  vlt::convertFromQColor(colour, vlt::Colors::instance()->color(vlt::Colors::VoxelCursor));
  const double r = vlt::ImgData::VoxelEditRadius;
  if(vlt::DEBUG) {
    std::cerr << "Drawing voxelEditCursor around mouse position " << mousePos.x() << "x" << mousePos.y() << std::endl;
    std::cerr << "   Color: " << colour[0] << " " << colour[1] << " " << colour[2] << " " << colour[3]
              << " - Radius: " << r << std::endl;
  }
  gl->glLineWidth(1.0f);
  gl->glBegin(GL_LINE_LOOP);
  gl->glColor4f(colour[0], colour[1], colour[2], colour[3]);
  gl->glNormal3f(0.f, 0.f, 1.f);
  const float x = float(mousePos.x()), y = float(mousePos.y()), rf = float(r);
  // Corners lie 15 degrees apart and GL_LINE_LOOP joins the last to the first, so no 25th point is
  // needed. For r = 10, i = 6 gives (x, y + 10), straight below the pointer.
  for(int i = 0; i < 24; ++i) {
    const double theta = i * 2.0 * M_PI / 24.0;
    gl->glVertex2f(x + rf * float(std::cos(theta)), y + rf * float(std::sin(theta)));
  }
  gl->glEnd();
  stopScreenCoordinatesSystem();

  if(!drawClipBox)
    return;
  plainState();
  vlt::ImgData* d = currentStack();
  if(!d || !d->stack)
    return;
  // The clip box's voxels, from the first one's lower faces to the last one's upper faces.
  const vlt::BoundingBox<3, int>& box = d->clipBox;
  double lo[3], hi[3];
  for(std::size_t a = 0; a < 3; ++a) {
    // pmax is one past the last voxel. Voxels 2 to 4 (pmin 2, pmax 5) with step 0.5 and origin 1
    // run from 2.0 to 3.5.
    lo[a] = box.pmin()[a] * d->stack->step()[a] + d->stack->origin()[a];
    hi[a] = box.pmax()[a] * d->stack->step()[a] + d->stack->origin()[a];
    // Written as a negation so that an empty box and a NaN bound both end the drawing.
    if(!(lo[a] < hi[a]))
      return;
  }
  gl->glMatrixMode(GL_MODELVIEW);
  gl->glPushMatrix();
  gl->glMultMatrixd(d->stackFrame().worldMatrix());
  gl->glBegin(GL_LINES);
  // Each (a, b) pair picks one edge parallel to each axis, so the four passes give the box's
  // twelve edges.
  for(const int a : {0, 1})
    for(const int b : {0, 1}) {
      const double ax = a ? hi[0] : lo[0], ay = a ? hi[1] : lo[1];
      const double by = b ? hi[1] : lo[1], bz = b ? hi[2] : lo[2];
      gl->glVertex3d(lo[0], ay, bz);
      gl->glVertex3d(hi[0], ay, bz);
      gl->glVertex3d(ax, lo[1], bz);
      gl->glVertex3d(ax, hi[1], bz);
      gl->glVertex3d(ax, by, lo[2]);
      gl->glVertex3d(ax, by, hi[2]);
    }
  gl->glEnd();
  gl->glPopMatrix();
}

// ---------------------------------------------------------------------------------------------
// Labels

int VexolithViewer::findLabel(const vlt::Store* store, vlt::Vector<3, double> origin,
                              vlt::Vector<3, double> direction) const
{
  if(!store || !store->stack() || !store->matchesStack())
    return 0;
  const vlt::Stack& stack = *store->stack();
  const qglviewer::Frame& frame = stack.activeFrame();
  const vlt::Vector<3, double>& step = stack.step();
  const vlt::Vector<3, double>& o = stack.origin();
  // The steps are divisors below; the negated test also turns away NaN. The result 0 stands for
  // "no label" throughout.
  for(std::size_t a = 0; a < 3; ++a)
    if(!(step[a] > 0.0))
      return 0;
  // Voxel coordinates t = (local - origin) / step: voxel i is [i, i + 1), where it is drawn.
  const vlt::Vector<3, double> local = vec(frame.coordinatesOf(qglviewer::Vec(origin[0], origin[1], origin[2])));
  // transformOf leaves out the frame's translation, which a direction must not pick up.
  const vlt::Vector<3, double> along = vec(frame.transformOf(qglviewer::Vec(direction[0], direction[1], direction[2])));
  vlt::Vector<3, double> start, dir;
  for(std::size_t a = 0; a < 3; ++a) {
    // With origin -10 and step 0.5, local -7.7 becomes 4.6, which lies in voxel 4.
    start[a] = (local[a] - o[a]) / step[a];
    dir[a] = along[a] / step[a];
  }
  // The clip slabs over voxel coordinates: the frame's world matrix after t -> origin + t step.
  vlt::Matrix4 toWorld;
  frame.getWorldMatrix(toWorld.data());
  // The matrix is column-major, with the translation in elements 12 to 14. The origin has to be
  // added while the columns are still unscaled; after the scaling below it would be multiplied by
  // the step as well.
  for(std::size_t row = 0; row < 3; ++row)
    toWorld[12 + row] += toWorld[row] * o[0] + toWorld[4 + row] * o[1] + toWorld[8 + row] * o[2];
  for(std::size_t col = 0; col < 3; ++col)
    for(std::size_t row = 0; row < 3; ++row)
      toWorld[col * 4 + row] *= step[col];
  vlt::ClipSlabs slabs;
  for(const vlt::Clip* clip : {clip1, clip2, clip3})
    if(clip)
      slabs.add(*clip, toWorld);
  return vlt::firstLabelOnRay(store->data().data(), stack.size(), start, dir, slabs.planes(),
                              vlt::DEBUG ? &std::cerr : nullptr);
}

bool VexolithViewer::stackLabel(QMouseEvent* e, GuiAction action)
{
  // A press acts once; holding Shift repeats the action for each label the pointer is dragged
  // across.
  const bool press = e->type() == QEvent::MouseButtonPress;
  if(!press && !(e->type() == QEvent::MouseMove && shiftPressed))
    return false;
  vlt::ImgData* d = currentStack();
  if(!d || !d->stack) {
    status("Error finding stack.");
    return false;
  }
  vlt::Store* s = d->stack->currentStore();
  if(!s || !s->isVisible() || !s->labels()) {
    status("Label operations require a labeled stack.");
    return false;
  }
  // The ray the image shows at the pixel: through its centre, from the near plane on.
  qglviewer::Camera& cam = *QGLViewer::camera();
  // unprojectedCoordinatesOf works from the camera's stored matrices, so they are brought up to
  // date first. Depths 0 and 1 are the near and far planes.
  cam.computeProjectionMatrix();
  cam.computeModelViewMatrix();
  const double px = e->pos().x() + 0.5, py = e->pos().y() + 0.5;
  const qglviewer::Vec o = cam.unprojectedCoordinatesOf(qglviewer::Vec(px, py, 0.0));
  const qglviewer::Vec far = cam.unprojectedCoordinatesOf(qglviewer::Vec(px, py, 1.0));
  const int l = findLabel(s, vec(o), vec(far - o));
  if(l <= 0)
    return false;
  // Filling a label with itself is skipped and reported as not handled.
  const auto fill = [&] {
    if(l == currentLabel)
      return false;
    d->fillLabel(*s, l, currentLabel);
    status(QString("Filled label %1 with %2.").arg(l).arg(currentLabel));
    return true;
  };
  switch(action) {
  case PickVolumeLabel:
    setLabel(l);
    status(QString("Picked label %1.").arg(l));
    return true;
  case DeleteVolumeLabel:
    // Label 0 is what findLabel treats as unlabelled, so filling with it erases the label.
    d->fillLabel(*s, l, 0);
    status(QString("Cleared label %1.").arg(l));
    return true;
  case FillVolumeLabel:
    return fill();
  case PickFillVolumeLabel:
    // The left button takes the label under the pointer as current; the right button then fills
    // other labels with it.
    if(leftButton) {
      setLabel(l);
      status(QString("Picked label for %1 for pick-fill.").arg(l));
      return true;
    }
    return rightButton && fill();
  default:
    std::cerr << "ImgData::stackLabel Unknown action." << std::endl;
    return false;
  }
}
