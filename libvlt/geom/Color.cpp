/*
 * Converts between the library's RGBA colours and `QColor`, for float and byte components,
 * bringing floats into 0..1 on the way to Qt.
 */
#include "geom/Color.h"

#include <QColor>

namespace vlt {

namespace {
// QColor refuses components outside 0..1 (and NaN) by turning invalid.
float clamp01(float v)
{
  // NaN fails the comparison and becomes 0.
  if(!(v > 0.0f))
    return 0.0f;
  return v < 1.0f ? v : 1.0f;
}
} // namespace

QColor convertToQColor(const Color<float>& c)
{
  return QColor::fromRgbF(clamp01(c.r()), clamp01(c.g()), clamp01(c.b()), clamp01(c.a()));
}

QColor convertToQColor(const Color<unsigned char>& c)
{
  // Bytes already lie in the range `QColor` accepts, so no clamping is needed.
  return QColor(c.r(), c.g(), c.b(), c.a());
}

void convertFromQColor(Color<float>& c, const QColor& q)
{
  if(!q.isValid()) {
    c = Color<float>(0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  c = Color<float>(float(q.redF()), float(q.greenF()), float(q.blueF()), float(q.alphaF()));
}

void convertFromQColor(Color<unsigned char>& c, const QColor& q)
{
  if(!q.isValid()) {
    c = Color<unsigned char>(0, 0, 0, 255);
    return;
  }
  // Converting once spares each getter its own conversion of an HSV or CMYK colour.
  const QColor rgb = q.toRgb();
  c = Color<unsigned char>(static_cast<unsigned char>(rgb.red()), static_cast<unsigned char>(rgb.green()),
                           static_cast<unsigned char>(rgb.blue()), static_cast<unsigned char>(rgb.alpha()));
}

} // namespace vlt
