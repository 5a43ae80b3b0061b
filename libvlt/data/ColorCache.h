#pragma once

#include "geom/Color.h"

#include <QtGlobal>

namespace vlt {

// What the render process remembers of one cell's colours, so that a label or selection change
// recolours only the cells it touches.
struct ColorCache {
  Color<unsigned char> labelColor;
  Color<unsigned char> signalColor;
  // For a vertex: the colour of its point.
  Color<unsigned char> heatColor;
  // The label mapped through the current labeling.
  qint32 label = 0;
  bool selected = false;
};

}
