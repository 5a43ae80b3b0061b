/*
 * Parses colour text into bytes, starting from opaque black so that missing components keep their
 * defaults.
 */
#include "base/StringToColor.h"

#include <QStringList>

#include <cmath>

namespace vlt {

Color<unsigned char> stringToColorb(const QString& text)
{
  const QStringList parts = text.simplified().split(' ', Qt::SkipEmptyParts);
  Color<unsigned char> c(0, 0, 0, 255);
  for(int i = 0; i < 4 && i < parts.size(); ++i) {
    bool ok = false;
    const double v = parts[i].toDouble(&ok);
    // A NaN alpha must give 255; the clamp below would turn it into 0.
    if(!ok || std::isnan(v))
      c[std::size_t(i)] = i == 3 ? 255 : 0;
    else
      c[std::size_t(i)] = (unsigned char)std::lround(std::min(255.0, std::max(0.0, v)));
  }
  return c;
}

}
