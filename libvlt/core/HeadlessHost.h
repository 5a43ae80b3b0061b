#pragma once

#include <QStringList>

namespace vlt {

class Process;

// Carries out the system commands of a process that runs without a window (tests, command-line
// runs), without blocking.
bool headlessSystemCommand(Process& process, int code, const QStringList& args);

}
