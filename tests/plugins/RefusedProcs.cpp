// A process that cannot be set up (its constructor throws, as one would whose parameters do not
// fit its defaults) beside one that can: the window keeps the second and names the first.
#include "core/Process.h"
#include "core/Registration.h"

#include <QString>

namespace vlt {
namespace {

class RefusedProcess : public Process {
public:
  RefusedProcess(const Process& parent) : Process(parent)
  {
    setName("Tools/Refused/Broken");
    throw QString("parameters don't match their defaults");
  }
};

class AcceptedProcess : public Process {
public:
  AcceptedProcess(const Process& parent) : Process(parent) { setName("Tools/Refused/Working"); }
};

VLT_REGISTER_PROCESS(RefusedProcess);
VLT_REGISTER_PROCESS(AcceptedProcess);

}
}
