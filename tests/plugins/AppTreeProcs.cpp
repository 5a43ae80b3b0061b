// Processes whose menu paths exercise the window's process trees: folders, "_" in names, a
// process directly under its tab, and a tab the window does not know.
#include "core/Process.h"
#include "core/Registration.h"

namespace vlt {
namespace {

class TreeGaussianBlur : public Process {
public:
  TreeGaussianBlur(const Process& parent) : Process(parent)
  {
    // The underscore is part of the declared name, and the path has a single folder between tab
    // and process.
    setName("Stack/Filters/Gaussian_Blur");
    setDesc("Blurs the stack");
    addParm("Radius", "Blur radius", "2.5");
    // The default has to be one of the listed choices.
    addParm("Mode", "How to blur", "Fast", {"Fast", "Exact"});
  }
};

class TreeDeepProcess : public Process {
public:
  TreeDeepProcess(const Process& parent) : Process(parent)
  {
    // Shares the folder Mesh/A with P2 below, so that folder holds both a subfolder and a process.
    setName("Mesh/A/B/P1");
    addParm("Count", "How many", "3");
  }
};

class TreeShallowProcess : public Process {
public:
  TreeShallowProcess(const Process& parent) : Process(parent) { setName("Mesh/A/P2"); }
};

class TreeTopProcess : public Process {
public:
  TreeTopProcess(const Process& parent) : Process(parent)
  {
    // Only tab and name: there is no folder to create for this one.
    setName("Tools/X");
    addParm("Text", "Free text", "hello");
    addParm("Flag", "A choice", "Yes", booleanChoice());
  }
};

class TreeModelProcess : public Process {
public:
  TreeModelProcess(const Process& parent) : Process(parent) { setName("Model/Growth/Grow"); }
};

class TreeStrayProcess : public Process {
public:
  // The first part of the path is the tab, and Odd is the one that the window does not know.
  TreeStrayProcess(const Process& parent) : Process(parent) { setName("Odd/Elsewhere"); }
};

VLT_REGISTER_PROCESS(TreeGaussianBlur);
VLT_REGISTER_PROCESS(TreeDeepProcess);
VLT_REGISTER_PROCESS(TreeShallowProcess);
VLT_REGISTER_PROCESS(TreeTopProcess);
VLT_REGISTER_PROCESS(TreeModelProcess);
VLT_REGISTER_PROCESS(TreeStrayProcess);

}
}
