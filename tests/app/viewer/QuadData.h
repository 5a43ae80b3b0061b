/*
 * Collects flat quads in shared vertex and index arrays, draws them, and finds red pixels in the
 * images that come out. addQuad appends to the arrays, and drawCCs and drawSelect both read the
 * same positions and indices, one with the visible colours and the other with the pick colours. A
 * quad's running number ties its pick colour to the cell that pickedCell returns. The red helpers
 * work on a finished image and need no GL context.
 */
#pragma once

#include "draw/ImgData.h"
#include "draw/PickColor.h"
#include "draw/Shader.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <utility>
#include <vector>

namespace vlt::test {

// A data object whose surfaces are quads the test lays out itself (in the z = const planes).
class QuadData : public ImgData {
public:
  void addQuad(float x0, float y0, float x1, float y1, float z, const QColor& c, bool pickable = true)
  {
    // Three floats make a vertex, so the second quad starts at 12 / 3 = 4 and its triangles are 4,
    // 5, 6 and 4, 6, 7.
    const unsigned base = unsigned(pos.size() / 3);
    const auto pick = pickColor(std::uint32_t(quads++));
    for(const auto& xy : {std::make_pair(x0, y0), {x1, y0}, {x1, y1}, {x0, y1}}) {
      pos.insert(pos.end(), {xy.first, xy.second, z});
      nor.insert(nor.end(), {0.f, 0.f, 1.f});
      col.insert(col.end(), {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()),
                             std::uint8_t(c.alpha())});
      // A quad that is not pickable gets alpha 0 but still uses up its number, so the entries of
      // later quads do not shift.
      pickCol.insert(pickCol.end(), {pick[0], pick[1], pick[2], std::uint8_t(pickable ? 255 : 0)});
    }
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }

  void drawCCs(Shader& surface, Shader&) override
  {
    if(idx.empty())
      return;
    setSurfaceUniforms(surface, surfaceOpacity);
    surface.useShaders();
    surface.setupUniforms();
    drawTriangles(surface, pos, nor, col, {}, idx);
    Shader::stopUsingShaders();
  }

protected:
  void drawSelect(Shader& select, bool) override
  {
    select.setUniform("explode", GLSLValue(1.0f));
    select.setUniform("cellClipping", GLSLValue(0));
    select.useShaders();
    select.setupUniforms();
    drawTriangles(select, pos, {}, pickCol, {}, idx);
    Shader::stopUsingShaders();
  }
  CCIndex pickedCell(std::int64_t entry, bool) const override
  {
    return CCIndex(CCIndex::INFTY_VALUE + 1 + std::uint64_t(entry));
  }

private:
  std::vector<float> pos, nor;
  std::vector<std::uint8_t> col, pickCol;
  std::vector<unsigned> idx;
  int quads = 0;
};

// Whether a pixel is lit red: red well above green and blue.
inline bool litRed(const QImage& img, int x, int y)
{
  const QColor p = img.pixelColor(x, y);
  return p.red() > 120 && p.green() < 80 && p.blue() < 80;
}

// The centre of the lit red pixels of an image, and their number.
inline std::pair<QPointF, int> redCentre(const QImage& img)
{
  double sx = 0, sy = 0;
  int n = 0;
  for(int y = 0; y < img.height(); ++y)
    for(int x = 0; x < img.width(); ++x)
      if(litRed(img, x, y)) {
        sx += x;
        sy += y;
        ++n;
      }
  // Averages pixel indices, not pixel centres, so add 0.5 to compare positions across scales.
  // Without red pixels the point is (0, 0), and only the count 0 tells.
  return {n ? QPointF(sx / n, sy / n) : QPointF(), n};
}

// The bounding box of the lit red pixels.
inline QRect redBox(const QImage& img)
{
  QRect box;
  for(int y = 0; y < img.height(); ++y)
    for(int x = 0; x < img.width(); ++x)
      if(litRed(img, x, y))
        box |= QRect(x, y, 1, 1);
  return box;
}

}
