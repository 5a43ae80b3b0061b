#pragma once

#include "core/Process.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <vector>

namespace vlt::test {

// Stands in for the main window: records every system command a process sends, with the thread
// it arrived on.
class CommandRecorder : public QObject {
  Q_OBJECT
public:
  struct Command {
    int code;
    QStringList args;
    bool onGuiThread;
  };
  std::vector<Command> commands;

  int count(int code) const;

public Q_SLOTS:
  void systemCommand(vlt::Process* process, int code, QStringList args);
};

}
