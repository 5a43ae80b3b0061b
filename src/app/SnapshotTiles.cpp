/*
 * Divides a snapshot into equal tiles and joins the rendered tiles into one image. planTiles works
 * out the tile size, the grid and the extent of the view; frustum and region then give the
 * projection and the matching widget area of one tile, and pasteTile copies its pixels into place.
 * All of them count columns from the left and rows from the top, and tiles in the last column or
 * row may reach past the image.
 */
#include "SnapshotTiles.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vlt {

TileFrustum TilePlan::frustum(int column, int row) const
{
  // Rows go down while the frustum's y goes up, so row 0 has its top at yMax and each further row
  // lies deltaY lower.
  return {-xMax + column * deltaX, -xMax + (column + 1) * deltaX, yMax - (row + 1) * deltaY, yMax - row * deltaY,
          zNear, zFar};
}

TileRegion TilePlan::region(int column, int row) const
{
  return {tileXMin + column * tileWidth, tileYMin + row * tileHeight, tileXMin + (column + 1) * tileWidth,
          tileYMin + (row + 1) * tileHeight, textScale};
}

std::optional<TilePlan> planTiles(const SnapshotView& v)
{
  const double o = v.oversampling;
  if(v.width < 1 || v.height < 1 || v.finalWidth < 1 || v.finalHeight < 1 || !std::isfinite(o) || o <= 0.0)
    return std::nullopt;
  // A tile's pixels in the image, truncated; a factor above the widget's size leaves none, and one
  // so small that they overflow is no size at all.
  const double subW = std::trunc(v.width / o), subH = std::trunc(v.height / o);
  const double most = std::numeric_limits<int>::max();
  if(subW < 1.0 || subH < 1.0 || subW > most || subH > most)
    return std::nullopt;

  TilePlan p;
  p.subWidth = int(subW);
  p.subHeight = int(subH);
  const double W = v.width, H = v.height, Fw = v.finalWidth, Fh = v.finalHeight;
  const double aspect = W / H, newAspect = Fw / Fh;
  // Either the height or the width of the widget's view is kept and the other follows the image's
  // shape. For an 800 x 600 widget and a 1600 x 900 image, expanding keeps the height and widens
  // the view; cropping keeps the width and cuts the height.
  p.keepsHeight = (v.expand && newAspect > aspect) || (!v.expand && newAspect < aspect);
  p.zNear = v.zNear;
  p.zFar = v.zFar;
  if(v.perspective) {
    // Half the height of the view at the near plane, from the vertical field of view in radians.
    const double t = v.zNear * std::tan(v.fieldOfView / 2.0);
    if(p.keepsHeight) {
      p.yMax = t;
      p.xMax = newAspect * p.yMax;
    } else {
      p.xMax = t * aspect;
      p.yMax = p.xMax / newAspect;
    }
  } else {
    p.xMax = v.orthoHalfWidth;
    p.yMax = v.orthoHalfHeight;
    if(p.keepsHeight)
      p.xMax = newAspect * p.yMax;
    else
      p.yMax = p.xMax / newAspect;
  }

  // One tile's share of the image in each direction: a 400 pixel tile in a 1000 pixel image has
  // 0.4.
  const double scaleX = p.subWidth / Fw, scaleY = p.subHeight / Fh;
  p.deltaX = 2.0 * p.xMax * scaleX;
  p.deltaY = 2.0 * p.yMax * scaleY;
  // Rounded up, so 1000 pixels in tiles of 400 take 3 columns, the last one reaching 200 pixels
  // too far.
  p.columns = v.finalWidth / p.subWidth + (v.finalWidth % p.subWidth ? 1 : 0);
  p.rows = v.finalHeight / p.subHeight + (v.finalHeight % p.subHeight ? 1 : 0);
  if(p.keepsHeight) {
    p.textScale = 1.0 / scaleY;
    // The image's area in widget pixels, centred on the widget. In the expanding example it is
    // about 1066.7 wide and starts at -133.3; a negative start lies outside the widget.
    p.tileXMin = (W - newAspect * H) / 2.0;
    p.tileWidth = newAspect * H * scaleX;
    p.tileYMin = 0.0;
    p.tileHeight = H * scaleY;
  } else {
    p.textScale = 1.0 / scaleX;
    p.tileXMin = 0.0;
    p.tileWidth = W * scaleX;
    p.tileYMin = (H - W / newAspect) / 2.0;
    p.tileHeight = (W / newAspect) * scaleY;
  }
  return p;
}

bool pasteTile(QImage& image, const QImage& tile, const TilePlan& plan, int column, int row)
{
  if(tile.width() != plan.subWidth || tile.height() != plan.subHeight || image.isNull())
    return false;
  // Both images need the same pixel format, as the rows are copied as raw bytes.
  const QImage source = tile.convertToFormat(image.format());
  if(source.isNull())
    return false;
  // Widened before multiplying, so a large column or row cannot overflow int.
  const long long x0 = static_cast<long long>(column) * plan.subWidth;
  const long long y0 = static_cast<long long>(row) * plan.subHeight;
  if(x0 >= image.width() || y0 >= image.height())
    return true;  // nothing of it lies in the image
  // Cuts the tile at the image's edge: column 2 of 400 pixel tiles starts at 800 and gives 200
  // pixels to a 1000 pixel image.
  const int columns = int(std::min<long long>(plan.subWidth, image.width() - x0));
  const int rows = int(std::min<long long>(plan.subHeight, image.height() - y0));
  const int bytes = image.depth() / 8;
  // Copied row by row, since the scan lines of the two images can differ in length.
  for(int jj = 0; jj < rows; ++jj)
    std::memcpy(image.scanLine(int(y0) + jj) + x0 * bytes, source.constScanLine(jj), size_t(columns) * size_t(bytes));
  return true;
}

}
