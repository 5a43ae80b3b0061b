// Two process classes that declare the same menu path: the second replaces the first, and the
// window's start-up warning names both.
#include "core/Process.h"
#include "core/Registration.h"

namespace vlt {
namespace {

class TwinFirst : public Process {
public:
  TwinFirst(const Process& parent) : Process(parent) { setName("Tools/Twin/Process"); }
};

class TwinSecond : public Process {
public:
  TwinSecond(const Process& parent) : Process(parent) { setName("Tools/Twin/Process"); }
};

VLT_REGISTER_PROCESS(TwinFirst);
VLT_REGISTER_PROCESS(TwinSecond);

}
}
