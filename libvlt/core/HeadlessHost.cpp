#include "core/HeadlessHost.h"

#include "base/Information.h"
#include "core/Process.h"

namespace vlt {

bool headlessSystemCommand(Process& process, int code, const QStringList& args)
{
  switch(code) {
  case 12:  // status text
    Information::setStatus(args.value(0), args.size() > 1 && args[1] == "true");
    return true;
  case 8:   // load view
  case 9:   // save view
  case 11:  // snapshot
  case 15:  // message box
  case 17:  // selected pixels
    return process.setErrorMessage(QString("%1 needs the main window").arg(process.name()));
  default:
    return true;
  }
}

}
