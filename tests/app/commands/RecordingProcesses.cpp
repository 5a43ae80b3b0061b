// Stand-ins for the processes that the menus and the file opening start: each records how it was
// launched and starts nothing.
#include "RecordingProcesses.h"

#include "core/Process.h"
#include "core/Registration.h"

// The list is made on first use, so it is ready no matter in which order the program's static
// objects are set up. Callers get the shared list itself and can clear it.
QStringList& launches()
{
  static QStringList list;
  return list;
}

namespace vlt {
namespace {

class Recorder : public Process {
public:
  // defaults may be shorter than names: value(i) past the end gives an empty string. MeshImport
  // passes no defaults and so starts with six empty values.
  Recorder(const Process& parent, const QString& path, const QStringList& names, const QStringList& defaults = {})
    : Process(parent)
  {
    setName(path);
    for(int i = 0; i < names.size(); ++i)
      addParm(names[i], "", defaults.value(i));
  }
  bool initialize(QWidget* parent) override
  {
    // Only the presence of a parent widget is recorded, as "gui" or "nogui". Joining keeps empty
    // values as empty fields, so a value's position still tells which parameter it is.
    launches() << (QStringList{name(), parent ? "gui" : "nogui"} + parms()).join('|');
    return false;
  }
};

// Each process needs its own class, constructible from a parent process alone, to be registered.
// The name and default lists contain commas that the preprocessor takes as argument separators;
// __VA_ARGS__ puts them back together unchanged.
#define VLT_RECORDER(Class, path, ...)                                                                     \
  class Class : public Recorder {                                                                        \
  public:                                                                                                \
    Class(const Process& parent) : Recorder(parent, path, __VA_ARGS__) {}                                  \
  };                                                                                                     \
  VLT_REGISTER_PROCESS(Class)

VLT_RECORDER(LoadView, "Tools/System/Load View", {"File Name"});
VLT_RECORDER(SaveView, "Tools/System/Save View", {"File Name"});
VLT_RECORDER(QuickSave, "Tools/System/Quick Save", {});
VLT_RECORDER(MeshImport, "Mesh/System/Import", {"Stack", "File Name", "Cell Complex", "Transform", "Add", "Tetra Faces"});
VLT_RECORDER(StackOpen, "Stack/System/Open", {"Stack", "Store", "File Name"});
VLT_RECORDER(StackImport, "Stack/System/Import", {"Stack", "Store", "File Name", "Auto Scale"});
VLT_RECORDER(StackSave, "Stack/System/Save", {"Stack", "Store", "File Name"}, {"S", "Main", "out.tif"});
VLT_RECORDER(MeshOpen, "Mesh/System/Open", {"Stack", "File Name", "Transform", "Add"});
VLT_RECORDER(MeshReset, "Mesh/System/Reset", {"Stack"}, {"Stack1"});
VLT_RECORDER(PythonScript, "Tools/Python/Python Script", {"Script"});
VLT_RECORDER(OpenHdf5, "Stack/System/Open HDF5", {"Stack", "Store", "File Name", "Dataset"});
VLT_RECORDER(ItkReader, "Stack/ITK/System/ITK Image Reader", {"Stack", "Store", "File Name"});
// The second parameter lets a test see that a command which replaces Dimension leaves the other
// stored value alone.
VLT_RECORDER(SelectAll, "Mesh/Selection/Action/Select All", {"Dimension", "Extra"}, {"Faces", "x"});
VLT_RECORDER(ClearSelection, "Mesh/Selection/Action/Clear Selection", {"Dimension"}, {"Faces"});
VLT_RECORDER(InvertSelection, "Mesh/Selection/Action/Invert Selection", {"Dimension"}, {"Faces"});
VLT_RECORDER(CopySelection, "Mesh/Selection/Action/Copy Selection", {});

}
}
