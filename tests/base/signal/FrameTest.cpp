// The frame every signal process shares: registration, the single instance, data resolution and
// its failure texts, numbers, and showing the result.

#include "SignalTestUtil.h"

#include "Registrations.h"

#include "MeshProcessSignal.hpp"
#include "MeshProcessSignalArithmetic.hpp"
#include "MeshProcessSignalAttr.hpp"
#include "MeshProcessSignalCurvature.hpp"
#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessSignalSeeding.hpp"

#include "core/ProcessDefinition.h"
#include "core/Registration.h"

#include <QWidget>

#include <algorithm>
#include <typeinfo>

using namespace vlt;
using namespace sigtest;

namespace {

// A small patch that is the current complex, with no signal made or current. The cases below rely
// on that start.
class SignalFrame : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    cells = addSurface(*mesh, "Surface", plane(2, 2, 1.0, 0.0));
  }
  Cells cells;
};

} // namespace

// All cases share one mesh and run in the order listed, so a case that changes the mesh puts it
// back. The finalize case leaves a current signal behind and therefore stands last.
TEST_F(SignalFrame, ResolutionFailuresNumbersInstancesAndFinalize)
{
  SetupProcess empty;  // a record without stacks
  struct Case {
    const char* name;
    std::function<std::string()> act;  // what came out: the thrown text, or a summary
    std::string expected;
  };
  const Case cases[] = {
    {"no mesh, current style", [&] {
       MeshSmoothSignal p(empty);
       return thrownText([&] { p.run(); });
     },
     "Mesh/Signal/Smooth Mesh Signal::run No mesh selected"},
    {"a Stack naming none", [&] {
       // The same wrong stack name gives two different texts: this process leaves the name out,
       // while the next case expects it at the end.
       MeshProjectSignal p(setup);
       p.setParm("Stack", "Nowhere");
       return thrownText([&] { p.run(); });
     },
     "Mesh/Signal/Project Signal::run No stack (mesh)"},
    {"a Stack naming none, with the name", [&] {
       MeshCombineSignals p(setup);
       p.setParm("Stack", "Nowhere");
       return thrownText([&] { p.run(); });
     },
     "Mesh/Signal/Combine Signals::run Stack not found or no current stack: Nowhere"},
    {"no current stack for From Axis", [&] {
       MeshSignalFromAxis p(empty);
       return thrownText([&] { p.run(); });
     },
     "Mesh/Signal/From Axis::run Invalid stack name or no current stack: "},
    {"a CC Name naming none", [&] {
       MeshFaceSignalToVertices p(setup);
       p.setParm("CC Name", "Nothing");
       return thrownText([&] { p.run(); });
     },
     "Mesh/Signal/Face Signal to Vertices::run No cell complex"},
    {"no current complex", [&] {
       // Clears the current complex for this case alone. thrownText returns the message, so the
       // name is restored before the later cases, which need "Surface" to be current.
       mesh->setCCName("");
       MeshRescaleSignal p(setup);
       const std::string text = thrownText([&] { p.run(); });
       mesh->setCCName("Surface");
       return text;
     },
     "Mesh/Signal/Rescale Signal::run No cell complex"},
    {"no signal named, none current", [&] {
       // Depends on no earlier case having made a signal current.
       MeshSmoothSignal p(setup);
       return thrownText([&] { p.run(); });
     },
     "Mesh/Signal/Smooth Mesh Signal::run No signal name"},
    {"no signal named, none current, conversion", [&] {
       MeshFaceSignalFromVertices p(setup);
       return thrownText([&] { p.run(); });
     },
     "Mesh/Signal/Face Signal from Vertices::run No current signal"},
    {"\"abc\" refused before any signal is made", [&] {
       // The selection is undone below before the result is returned, so the later cases start
       // with this face unselected.
       mesh->indexAttr()[cells.faces[1]].selected = true;
       MeshSetSignal p(setup);
       p.setParm("Value", "abc");
       p.setParm("Signal", "Set");
       const std::string text = thrownText([&] { p.run(); });
       mesh->indexAttr()[cells.faces[1]].selected = false;
       // The suffix brings the side effect into the compared string: if the signal had been
       // created before the number was refused, the text would end in ", made".
       return text + (mesh->signalExists("Set") ? ", made" : "");
     },
     "Parameter 'Value' must be a number, got 'abc'"},
    {"a signal to filter that does not exist refused before it is made", [&] {
       // The radius is invalid as well, yet the expected text names the missing signal, so that
       // check has to come before the number is read. Setting a signal differs: it may create one,
       // and so must refuse a bad number first.
       MeshNormalize normalize(setup);
       normalize.setParm("Radius", "abc");
       normalize.setParm("Signal", "Normalized");
       MeshDiffGaussians differences(setup);
       differences.setParm("Radius 2", "abc");
       differences.setParm("Signal", "Differences");
       const std::string text =
         thrownText([&] { normalize.run(); }) + "; " + thrownText([&] { differences.run(); });
       return text + (mesh->signalExists("Normalized") || mesh->signalExists("Differences") ? ", made" : "");
     },
     "Mesh/Signal/Normalize Signal::run No signal named: Normalized; Mesh/Signal/Difference of Gaussians::run No "
     "signal named: Differences"},
    {"a factory asked twice", [&] {
       ClassProcessFactory<MeshSmoothSignal> factory;
       Process* first = factory(setup);
       // The definition stands for stored parameters. Its values pair with parmNames by position,
       // and the 7 is expected to come back as "Passes".
       ProcessDefinition def;
       def.name = first->name();
       def.parmNames = first->parmNames();
       def.parms = QStringList{"7", "S"};
       processes[processKey(def.name)] = def;
       // The second call must return the same object, now carrying the values from the table,
       // rather than build another one.
       Process* second = factory(setup);
       // The table outlives this case, so the entry is taken out again before the result is
       // returned.
       processes.remove(processKey(def.name));
       return std::string(first == second ? "same" : "other") + " " + second->parm("Passes").toStdString();
     },
     "same 7"},
    {"finalize without a parent widget", [&] {
       MeshSetSignal p(setup);
       p.setParm("Signal", "Shown");
       p.run();
       // Without a parent widget, finalize succeeds but leaves the current signal alone, so the
       // name read next is still empty.
       const bool result = p.finalize(nullptr);
       const std::string before = mesh->signal().toStdString();
       // A QWidget can only be built while a QApplication exists. With this parent, finalize makes
       // the processed signal current.
       QWidget window;
       p.finalize(&window);
       return std::string(result ? "true" : "false") + " '" + before + "' '" + mesh->signal().toStdString() + "'";
     },
     "true '' 'Shown'"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.act(), c.expected);
  }
}

// The built signal processes register in their menu order, under their menu paths.
TEST(SignalRegistration, ProcessesRegisterInOrderWithTheLayerVersion)
{
  SetupProcess setup;
  // The order of this list is part of the check, so a new process goes in at the place where it
  // registers. Auto Seeding sits among the filters although its path is under Segmentation, and
  // Close comes before Open. The typeid ties each path to its class, so two swapped paths do not
  // match.
  vlt::test::expectRegisteredInOrder(setup, {
    {typeid(MeshProjectSignal).name(), "Mesh/Signal/Project Signal"},
    {typeid(MeshSmoothSignal).name(), "Mesh/Signal/Smooth Mesh Signal"},
    {typeid(MeshBrightness).name(), "Mesh/Signal/Mesh Brighness"},
    {typeid(MeshBorderDistance).name(), "Mesh/Signal/Border Distance"},
    {typeid(MeshSetSignal).name(), "Mesh/Signal/Set Mesh Signal"},
    {typeid(MeshProjectCurvature).name(), "Mesh/Signal/Project Mesh Curvature"},
    {typeid(MeshSignalGrad).name(), "Mesh/Signal/Signal Gradient"},
    {typeid(MeshGaussianBlur).name(), "Mesh/Signal/Gaussian Blur"},
    {typeid(MeshDiffGaussians).name(), "Mesh/Signal/Difference of Gaussians"},
    {typeid(MeshLocalMinima).name(), "Mesh/Segmentation/Auto Seeding"},
    {typeid(MeshNormalize).name(), "Mesh/Signal/Normalize Signal"},
    {typeid(MeshDilation).name(), "Mesh/Signal/Dilate Signal"},
    {typeid(MeshErosion).name(), "Mesh/Signal/Erode Signal"},
    {typeid(MeshClosing).name(), "Mesh/Signal/Close Signal"},
    {typeid(MeshOpening).name(), "Mesh/Signal/Open Signal"},
    {typeid(MeshRescaleSignal).name(), "Mesh/Signal/Rescale Signal"},
    {typeid(MeshCombineSignals).name(), "Mesh/Signal/Combine Signals"},
    {typeid(MeshTransformSignal).name(), "Mesh/Signal/Transform Signal"},
    {typeid(MeshTrimSignal).name(), "Mesh/Signal/Trim Signal"},
    {typeid(MeshEraseSignal).name(), "Mesh/Signal/Erase Signal"},
    {typeid(MeshRenameSignal).name(), "Mesh/Signal/Rename Signal"},
    {typeid(MeshSetSignalUnit).name(), "Mesh/Signal/Set Signal Unit"},
    {typeid(MeshDeleteSignal).name(), "Mesh/Signal/Delete Signal"},
    {typeid(MeshSignalFromAxis).name(), "Mesh/Signal/From Axis"},
    {typeid(MeshFaceSignalFromVertices).name(), "Mesh/Signal/Face Signal from Vertices"},
    {typeid(MeshFaceSignalToVertices).name(), "Mesh/Signal/Face Signal to Vertices"},
  });
}
