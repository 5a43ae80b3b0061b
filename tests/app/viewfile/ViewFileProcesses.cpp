// Processes whose values the view-file and task tests store and restore.
#include "core/Process.h"
#include "core/Registration.h"

namespace vlt {
namespace {

// Registers four processes whose constructors only set a name and a list of parameters with
// default values, so that tests can find them by name. The tests set and compare values by
// position, so reordering the addParm calls breaks them.
class Alpha : public Process {
public:
  Alpha(const Process& parent) : Process(parent)
  {
    setName("Tools/Test/Alpha");
    setDesc("First test process");
    addParm("Text", "Some text", "a");
    addParm("Number", "A number", "1");
  }
};

class Empty : public Process {
public:
  Empty(const Process& parent) : Process(parent) { setName("Tools/Test/Empty"); }
};

class MeshOpen : public Process {
public:
  MeshOpen(const Process& parent) : Process(parent)
  {
    setName("Mesh/System/Open");
    addParm("Stack", "", "");
    addParm("File Name", "", "");
    addParm("Transform", "", "no");
    addParm("Add", "", "no");
  }
};

class StackOpen : public Process {
public:
  StackOpen(const Process& parent) : Process(parent)
  {
    // Ends in Open just as Mesh/System/Open does, so the short name Open in a [MeshProcess]
    // section must lead to the other one.
    setName("Stack/System/Open");
    addParm("Stack", "", "");
    addParm("Store", "", "");
    addParm("File Name", "", "");
  }
};

VLT_REGISTER_PROCESS(Alpha);
VLT_REGISTER_PROCESS(Empty);
VLT_REGISTER_PROCESS(MeshOpen);
VLT_REGISTER_PROCESS(StackOpen);

}
}
