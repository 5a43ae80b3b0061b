// The voxel edits of a data object: brush strokes, the cutting-surface point under a pixel and
// relabelling.
#include "draw/ImgData.h"

#include "base/Environment.h"
#include "base/Information.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/ClipRegion.h"
#include "draw/CutSurf.h"
#include "draw/GLFuncs.h"
#include "geom/Matrix.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_0>

namespace vlt {

// Looks the store up again on each call instead of keeping a pointer for the stroke. It gives null
// when no stroke is open, when the current store's name differs from the one noted at the start,
// or when the store no longer matches the stack, so a switch of store in mid-stroke stops the
// painting.
Store* ImgData::strokeStore() const
{
  if(!stroking_ || !stack)
    return nullptr;
  Store* store = stack->currentStore();
  return store && store->name() == strokeStoreName_ && store->matchesStack() ? store : nullptr;
}

// Fixes what the whole stroke shares: the store's name and the slabs of the clip regions that are
// on. Later dabs use these copies, so moving a clip region during the stroke does not change where
// it paints. Without a matching store no stroke opens, and the other stroke calls do nothing.
void ImgData::voxelEditStart(ClipRegion& region1, ClipRegion& region2, ClipRegion& region3)
{
  // A stroke whose release never came is closed first, so that its change is announced.
  voxelEditStop();
  Store* store = stack ? stack->currentStore() : nullptr;
  if(!store || !store->matchesStack())
    return;
  stroking_ = true;
  strokeStoreName_ = store->name();
  strokeSlabs_ = VoxelSlabs();
  for(const ClipRegion* r : {&region1, &region2, &region3})
    if(r->clip())
      strokeSlabs_.add(*r->clip(), stackFrame());
  strokeBox_ = BoundingBox<3, int>();
  clipBox = voxelsKeptBy(VoxelPlacement::of(*stack), strokeSlabs_, vltOmpNumThreads);
  // The counter advances once per stroke, not per dab, so the dabs of one stroke are given the
  // same seed.
  if(store->labels() && FillVoxels && SeedVoxels) {
    stack->seedCounter = nextVoxelSeed(stack->seedCounter);
    Information::setStatus(QString("Adding seed %1").arg(stack->seedCounter), true);
  }
}

void ImgData::voxelEdit(double radius, const Vector<3, double>& centre, const Vector<3, double>& x,
                        const Vector<3, double>& y, const Vector<3, double>& z, bool onSurface, int label)
{
  Store* store = strokeStore();
  if(!store)
    return;
  const VoxelDab dab{radius, centre, x, y, z, onSurface};
  const std::uint16_t value = voxelEditValue(FillVoxels, store->labels(), SeedVoxels, label, stack->seedCounter);
  const BoundingBox<3, int> box = paintVoxelDab(store->data().data(), VoxelPlacement::of(*stack), dab, strokeSlabs_,
                                                value, vltOmpNumThreads);
  if(box.empty())
    return;
  // Each dab reports just its own box; the union is kept for the closing report in voxelEditStop.
  store->changed(box);
  strokeBox_ |= box;
  Q_EMIT viewerUpdate();
}

void ImgData::voxelEditStop()
{
  // Must come before the flag is cleared, since strokeStore returns null once stroking_ is false.
  Store* store = strokeStore();
  stroking_ = false;
  // A box left behind here does no harm: voxelEditStart empties it before the next stroke.
  if(!store || strokeBox_.empty())
    return;
  store->changed(strokeBox_);
  strokeBox_ = BoundingBox<3, int>();
  Q_EMIT changedInterface();
}

void ImgData::fillLabel(Store& store, int label, int newLabel)
{
  if(!store.matchesStack() || label < 0 || label > 65535)
    return;
  // Only the low 16 bits of the new label are kept, so 65536 becomes 0 and -1 becomes 65535, while
  // an old label outside 0 to 65535 ends the call above.
  const std::uint16_t to = std::uint16_t(unsigned(newLabel) & 0xFFFFu);
  const BoundingBox<3, int> box =
    replaceVoxelValue(store.data().data(), store.stack()->size(), std::uint16_t(label), to, vltOmpNumThreads);
  if(box.empty())
    return;
  store.changed(box);
  Q_EMIT changedInterface();
  Q_EMIT viewerUpdate();
}

namespace {

// Column-major GL matrix as a row-major one.
Matrix<4, 4, double> fromGL(const double* m)
{
  Matrix<4, 4, double> r;
  for(std::size_t row = 0; row < 4; ++row)
    for(std::size_t col = 0; col < 4; ++col)
      r(row, col) = m[col * 4 + row];
  return r;
}

}

// Casts the pixel's line through the cutting surface and takes the first hit that is actually
// drawn. The matrices, viewport and clip planes are read from the current GL state, so the
// viewer's camera must be loaded when this is called. On false, point is left as it was.
bool ImgData::findSeedPoint(unsigned x, unsigned y, CutSurf& cut, Vector<3, double>& point)
{
  QOpenGLFunctions_3_0* gl = glfuncs;
  if(!gl || !QOpenGLContext::currentContext() || !stack || stack->empty())
    return false;
  double mv[16], pr[16];
  GLint vp[4] = {0, 0, 0, 0};
  gl->glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  gl->glGetDoublev(GL_PROJECTION_MATRIX, pr);
  gl->glGetIntegerv(GL_VIEWPORT, vp);
  if(vp[2] <= 0 || vp[3] <= 0)
    return false;
  const Matrix<4, 4, double> modelView = fromGL(mv);
  Matrix<4, 4, double> toWorld;
  if(!inverse(fromGL(pr) * modelView, toWorld))
    return false;
  // The pixel's line from the near plane to the far one, in world coordinates (y from the top,
  // as the camera's own unprojection takes it).
  const double nx = 2.0 * (double(x) - vp[0]) / vp[2] - 1.0, ny = 2.0 * (double(vp[3] - int(y)) - vp[1]) / vp[3] - 1.0;
  // Depth 0 maps to -1 and depth 1 to +1 in normalized device coordinates; the division by w[3]
  // undoes the perspective.
  const auto unproject = [&](double depth) {
    const Vector<4, double> w = toWorld * Vector<4, double>(nx, ny, 2.0 * depth - 1.0, 1.0);
    return qglviewer::Vec(w[0] / w[3], w[1] / w[3], w[2] / w[3]);
  };
  const qglviewer::Vec nearPoint = unproject(0.0), farPoint = unproject(1.0);

  GLdouble planes[6][4];
  bool planeOn[6];
  for(int i = 0; i < 6; ++i) {
    planeOn[i] = gl->glIsEnabled(GL_CLIP_PLANE0 + GLenum(i));
    if(planeOn[i])
      gl->glGetClipPlane(GL_CLIP_PLANE0 + GLenum(i), planes[i]);
  }
  const qglviewer::Frame& frame = stackFrame();
  for(const double t : cut.rayHits(nearPoint, farPoint - nearPoint)) {
    // The direction is the full near-to-far vector, so t = 1 is the far plane. Stopping here
    // relies on the hits coming in ascending order.
    if(t > 1.0)
      break;
    const qglviewer::Vec w = nearPoint + t * (farPoint - nearPoint);
    // The surface shows over the stack's box, where the clip planes (eye coordinates) keep it.
    const Vector<4, double> eye = modelView * Vector<4, double>(w.x, w.y, w.z, 1.0);
    bool shown = true;
    // Planes that are off were never fetched, so planeOn is tested before their coefficients are
    // read.
    for(int i = 0; i < 6 && shown; ++i)
      shown = !planeOn[i]
              || planes[i][0] * eye[0] + planes[i][1] * eye[1] + planes[i][2] * eye[2] + planes[i][3] * eye[3] >= 0.0;
    const qglviewer::Vec local = frame.coordinatesOf(w);
    for(int a = 0; a < 3 && shown; ++a) {
      // A negative step puts hi below lo: origin 10, size 5 and step -2 give hi = 0, and the test
      // then accepts 0 to 10.
      const double lo = stack->origin()[size_t(a)], hi = lo + stack->size()[size_t(a)] * stack->step()[size_t(a)];
      shown = local[a] >= std::min(lo, hi) && local[a] <= std::max(lo, hi);
    }
    if(shown) {
      point = Vector<3, double>(local.x, local.y, local.z);
      return true;
    }
  }
  return false;
}

}
