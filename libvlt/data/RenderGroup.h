#pragma once

#include "data/DrawChoice.h"
#include "data/RenderChoice.h"

#include <QString>
#include <QStringList>

#include <map>

namespace vlt {

// A render group of a cell complex ("Vertices", "Faces", ...): what it can draw and what it
// shows. Both maps are ordered by name.
struct RenderGroup {
  bool visible = false;
  std::map<QString, DrawChoice> drawChoices;
  std::map<QString, RenderChoice> renderChoices;
  QStringList renderChoiceList;
  QString currentRenderChoice;
};

}
