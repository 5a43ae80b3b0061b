#pragma once

// Screen-space maths of the viewer's voxel tools, free of any widget or GL context: the drag shape
// in camera coordinates, the rectangle and lasso edit pass and the brush dab under the pointer.

#include "LassoSelect.h"

#include "algo/VoxelEdit.h"
#include "geom/BoundingBox.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

namespace qglviewer {
class Camera;
class Frame;
}

namespace vlt {

// The rectangle's corners (x1, y1), (x1, y2), (x2, y2), (x2, y1), as the lasso of the edit pass.
std::vector<QPoint> rectCorners(const QRect& rect);
// The drag shape as the edit pass tests it: each window point (x right, y down) taken to the near
// plane, in camera coordinates. The camera is orthographic, so the shape stands for the column of
// space behind it.
LassoSelect shapeInCamera(const qglviewer::Camera& camera, const std::vector<QPoint>& points);
LassoSelect shapeInCamera(const qglviewer::Camera& camera, const LassoSelect& pixels);

// The rectangle and lasso edit pass: every voxel whose centre the slabs keep and whose camera
// coordinates (x, y) the shape holds (with `outside`: does not hold) gets the value. `display` is
// the stack's display frame. The z slices are cut into one contiguous block per thread, walked in
// ascending z, y, x. Returns the box of the voxels written.
BoundingBox<3, int> editVoxelsInShape(std::uint16_t* voxels, const VoxelPlacement& at, const qglviewer::Camera& camera,
                                      const qglviewer::Frame& display, const VoxelSlabs& slabs, const LassoSelect& shape,
                                      bool outside, std::uint16_t value, int threads);

// The brush dab under a window pixel seen by the camera, in the display frame's coordinates: the
// centre on the near plane, x to the right of the screen, y upward, z into it, and the radius of
// `radiusPixels` pixels in scene units.
VoxelDab brushDab(const qglviewer::Camera& camera, const qglviewer::Frame& display, const QPoint& pixel,
                  int radiusPixels);

}
