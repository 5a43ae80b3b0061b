// Three processes for the library-loading tests, which load several copies of this file. The
// classes have internal linkage so the copies, loaded with global symbols, keep their own objects.
#include "core/Process.h"
#include "core/Registration.h"

namespace vlt {
namespace {

class ProbeOne : public Process {
public:
  ProbeOne(const Process& parent) : Process(parent)
  {
    setName("Tools/Probe/One");
    addParm("Value", "A number", "1");
  }
};

class ProbeTwo : public Process {
public:
  ProbeTwo(const Process& parent) : Process(parent) { setName("Mesh/Probe/Two"); }
};

class ProbeThree : public Process {
public:
  ProbeThree(const Process& parent) : Process(parent) { setName("Stack/Probe/Three"); }
};

VLT_REGISTER_PROCESS(ProbeOne);
VLT_REGISTER_PROCESS(ProbeTwo);
VLT_REGISTER_PROCESS(ProbeThree);

}
}
