#pragma once

#include "geom/Color.h"

#include <QString>

namespace vlt {

// Four blank-separated numbers red, green, blue, alpha as bytes, each rounded and clamped to
// 0..255. A missing or unreadable colour component is 0, a missing alpha 255 (opaque).
Color<unsigned char> stringToColorb(const QString& text);

}
