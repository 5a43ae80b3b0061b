#pragma once

#include <optional>

class QImage;

namespace vlt {

// What a tiled snapshot starts from: the widget and the camera as they are, and the image wanted.
struct SnapshotView {
  int width = 0, height = 0;            // the widget, in pixels
  int finalWidth = 0, finalHeight = 0;  // the image
  double oversampling = 1.0;            // each tile is rendered this many times larger per axis
  // Show at least everything the widget shows, widening the view where the aspect ratios differ;
  // false crops instead.
  bool expand = true;
  bool perspective = false;
  double zNear = 0.0, zFar = 0.0;
  double fieldOfView = 0.0;                           // vertical, in radians (perspective)
  double orthoHalfWidth = 0.0, orthoHalfHeight = 0.0;  // the camera's half sizes (orthographic)
};

// A tile's slice of the view frustum, at the near plane (glOrtho / glFrustum arguments).
struct TileFrustum {
  double left, right, bottom, top, zNear, zFar;
};

// The tile's piece of the whole snapshot in widget pixels, and how much larger text must be drawn.
struct TileRegion {
  double xMin, yMin, xMax, yMax, textScale;
};

// How a snapshot is cut into tiles. Each tile is rendered at the widget's size through its own
// frustum, scaled to subWidth x subHeight pixels and pasted at (column x subWidth, row x
// subHeight); the last column and row are cut at the image's border. Column 0 is at the left,
// row 0 at the top.
struct TilePlan {
  int subWidth = 0, subHeight = 0;
  int columns = 0, rows = 0;
  // The vertical extent is kept and the horizontal one follows the image's aspect ratio (with
  // expand: the image is wider than the widget); otherwise the horizontal extent is kept.
  bool keepsHeight = false;
  double xMax = 0.0, yMax = 0.0;  // half extents of the whole snapshot at the near plane
  double deltaX = 0.0, deltaY = 0.0;
  double zNear = 0.0, zFar = 0.0;
  double tileXMin = 0.0, tileYMin = 0.0, tileWidth = 0.0, tileHeight = 0.0, textScale = 1.0;

  TileFrustum frustum(int column, int row) const;
  TileRegion region(int column, int row) const;
};

// The tiles of a snapshot; nothing when the sizes are not positive, the factor is not a positive
// finite number, or it leaves a tile of no pixels (a factor above the widget's width or height).
std::optional<TilePlan> planTiles(const SnapshotView& view);

// Copies a tile of the plan's tile size into the image (whole bytes a pixel) at its column and
// row, cut at the image's border; false when the tile is not of that size (a failed allocation
// gives a null tile).
bool pasteTile(QImage& image, const QImage& tile, const TilePlan& plan, int column, int row);

}
