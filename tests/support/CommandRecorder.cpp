/*
 * Logs received commands in arrival order and tallies them by code.
 */
#include "CommandRecorder.h"

#include <QCoreApplication>

namespace vlt::test {

int CommandRecorder::count(int code) const
{
  int n = 0;
  for(const auto& c : commands)
    n += c.code == code;
  return n;
}

void CommandRecorder::systemCommand(vlt::Process*, int code, QStringList args)
{
  // Needs a live QCoreApplication, whose thread counts as the GUI thread.
  commands.push_back({code, args, QThread::currentThread() == QCoreApplication::instance()->thread()});
}

}
