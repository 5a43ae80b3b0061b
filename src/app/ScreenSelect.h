#pragma once

// Screen-space maths of the viewer's mouse tools, free of any widget or GL context: projecting a
// mesh as it is drawn, the drawn clip slabs, the rectangle and lasso shapes, and the selection
// pass over a render group's drawn entries.

#include "LassoSelect.h"

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "geom/Vector.h"

#include <QRect>

#include <array>
#include <vector>

namespace qglviewer {
class Camera;
class Frame;
}

namespace vlt {

class CCStructure;
class Clip;

// Column-major 4 x 4 matrices, as OpenGL takes them.
using Matrix4 = std::array<double, 16>;

// Mesh coordinates to window pixels (x right, y down from the top left, depth 0 at the near
// plane and 1 at the far one), the way a stack's mesh is drawn: the stack's display scale, its
// display frame, then the camera's model-view, projection and viewport.
class ScreenProjection {
public:
  // meshToWorld takes mesh coordinates to the world, worldToClip is the camera's model-view
  // projection matrix; the window is width x height pixels.
  ScreenProjection(const Matrix4& meshToWorld, const Matrix4& worldToClip, int width, int height);
  // The camera's current matrices (computed anew), the frame's world matrix and the scale.
  static ScreenProjection of(const qglviewer::Camera& camera, const qglviewer::Frame& frame,
                             const Vector<3, double>& scale);

  Vector<3, double> project(const Vector<3, double>& p) const;
  const Matrix4& meshToWorld() const { return model_; }

private:
  Matrix4 model_;
  Matrix4 toClip_;  // mesh coordinates to clip coordinates
  double width_, height_;
};

// The enabled clip slabs as the view draws them (half the width on either side of the clip's
// origin, across its unit normal, planes included), over mesh coordinates.
class ClipSlabs {
public:
  // Adds the slab when the clip is enabled.
  void add(const Clip& clip, const Matrix4& meshToWorld);
  bool keeps(const Vector<3, double>& p) const;
  bool empty() const { return planes_.empty(); }
  // The planes (a, b, c, d), two per slab, kept where a x + b y + c z + d >= 0.
  const std::vector<std::array<double, 4>>& planes() const { return planes_; }

private:
  // Kept where a x + b y + c z + d >= 0, two planes per slab.
  std::vector<std::array<double, 4>> planes_;
};

// The rectangle or the lasso of a drag, in window pixels.
struct SelectShape {
  bool isLasso = false;
  QRect rect;
  const LassoSelect* lasso = nullptr;

  // The rectangle takes the pixel nearest to the point (edges included), the lasso the point
  // itself. Points that are not finite lie outside.
  bool contains(const Vector<3, double>& s) const;
};

enum class SelectKind { Vertices, Faces, Volumes };

// One render group as drawn: its element array, its vertex array and its kind (2 for "Faces",
// 3 for "Volumes", 0 otherwise).
struct DrawnGroup {
  const std::vector<unsigned>* ea = nullptr;
  const CCDrawParms::VertexArray* va = nullptr;
  int kind = 0;
};

// The selection pass of the rectangle and lasso tools over one drawn group: every entry that the
// clip slabs keep and that projects into the shape selects (with deselect: clears) the vertex,
// face or volume it draws. Flags flip atomically and each changed cell is appended once to the
// draw parameters' change list of its kind. Entries run in one contiguous block per thread. An
// entry whose inverse-map record is missing is reported on the error stream and skipped.
void selectDrawnEntries(const DrawnGroup& group, SelectKind kind, const CCStructure& cs,
                        AttrMap<CCIndex, CCIndexData>& ia, CCDrawParms& dp, const ScreenProjection& proj,
                        const ClipSlabs& clips, const SelectShape& shape, bool deselect, int threads);

// The vertex of the face that the group draws nearest to the pixel (x, y), by the distance over
// window x, y and depth (the first of equals wins); UNDEF when the group draws no corner of it.
CCIndex nearestFaceVertex(const DrawnGroup& group, const CCStructure& cs, const CCDrawParms& dp,
                          const ScreenProjection& proj, CCIndex face, int x, int y);

// The first volume on the face, in index order, whose orientation of the face is positive when
// facing is true and negative otherwise; UNDEF when there is none.
CCIndex volumeOnSide(const CCStructure& cs, CCIndex face, bool facing);

}
