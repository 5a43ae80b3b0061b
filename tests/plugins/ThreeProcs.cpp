// Three process classes, registered in this order, for the registry tests.
#include "core/Process.h"
#include "core/Registration.h"

#include <atomic>

namespace {
std::atomic<int> constructed{0};
}

// Number of process objects built so far by this library.
extern "C" int threeprocsConstructed() { return constructed.load(); }

namespace vlt {

class PluginAlpha : public Process {
public:
  PluginAlpha(const Process& parent) : Process(parent)
  {
    ++constructed;
    setName("Tools/Plugin Test/Alpha");
    setDesc("First test process");
    addParm("Amount", "A number", "1");
    addParm("Flag", "A choice", "Yes", booleanChoice());
  }
};

class PluginBeta : public Process {
public:
  PluginBeta(const Process& parent) : Process(parent)
  {
    ++constructed;
    setName("Mesh/Plugin_Test/Beta");
    addParm("Text", "Free text", "hello");
  }
};

class PluginGamma : public Process {
public:
  PluginGamma(const Process& parent) : Process(parent)
  {
    ++constructed;
    setName("Stack/Plugin Test/Gamma");
  }
};

VLT_REGISTER_PROCESS(PluginAlpha);
VLT_REGISTER_PROCESS(PluginBeta);
VLT_REGISTER_PROCESS(PluginGamma);

}
