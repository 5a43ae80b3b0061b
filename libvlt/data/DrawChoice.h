#pragma once

#include <QString>

namespace vlt {

// One drawable thing of a render group: which element, colour, vertex, normal and clip arrays
// and which colour map it is drawn from.
struct DrawChoice {
  // What made the choice: 1 attribute by cell, 2 attribute by label, 3 face labels, 4 signal,
  // 5 vertex signal, 6 heat, 7 cell axis, 8 axis, 9 polarity, 10 custom vertex; 0 none.
  int kind = 0;
  // 0 points, 1 lines, 4 coloured triangles.
  unsigned drawType = 0;
  QString colorMap;
  QString elementEA;
  QString colorVA;
  QString vertexVA;
  QString normalVA;
  QString clipVA;
  // Line width or point size.
  float size = 1.0f;
  float factor1 = 0.0f;
  float factor2 = 0.0f;
  float value = 0.0f;
  // The attribute and its value type, for the attribute kinds 1 and 2.
  QString attrName;
  QString attrType;
};

}
