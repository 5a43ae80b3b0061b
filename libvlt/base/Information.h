#pragma once

#include <QString>
#include <functional>

namespace vlt {

// Status texts of running processes. The window registers its status setter; texts sent from any
// thread reach it on the GUI thread.
class Information {
public:
  using StatusSetter = std::function<void(const QString& text, bool alsoPrint)>;

  static void init(StatusSetter setter);
  // Without a setter the text goes to the error stream when alsoPrint is set.
  static void setStatus(const QString& text, bool alsoPrint = true);
};

}
