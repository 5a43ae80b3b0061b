#pragma once

// The status texts processes set (vlt::Information), kept for the life of the object.

#include "base/Information.h"

#include <QString>
#include <QStringList>

namespace vlt::test {

struct StatusTexts {
  QStringList texts;
  StatusTexts() { Information::init([this](const QString& text, bool) { texts << text; }); }
  ~StatusTexts() { Information::init(nullptr); }
  StatusTexts(const StatusTexts&) = delete;
  StatusTexts& operator=(const StatusTexts&) = delete;
};

}
