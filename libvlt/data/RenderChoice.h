#pragma once

#include "data/DrawChoice.h"

#include <QString>

namespace vlt {

// An entry of a render group's choice list, filled from the draw choice of the same name.
struct RenderChoice {
  unsigned type = 0;
  QString colorMap;
  QString elementEA;
  QString colorVA;
  QString vertexVA;
  QString normalVA;
  QString clipVA;
  float value = 0.0f;
  float size = 1.0f;
  float factor1 = 0.0f;
  float factor2 = 0.0f;

  void fillFrom(const DrawChoice& dc)
  {
    type = dc.drawType;
    colorMap = dc.colorMap;
    elementEA = dc.elementEA;
    colorVA = dc.colorVA;
    vertexVA = dc.vertexVA;
    normalVA = dc.normalVA;
    clipVA = dc.clipVA;
    value = dc.value;
    size = dc.size;
    factor1 = dc.factor1;
    factor2 = dc.factor2;
  }
};

}
