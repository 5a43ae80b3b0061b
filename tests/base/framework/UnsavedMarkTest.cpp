// The unsaved mark of a mesh around runs of the program's own processes: a run that is refused, or
// that changes nothing, leaves the mark as it was; one that changes the mesh sets it.

#include "MeshProcessMisc.hpp"
#include "MeshProcessSegmentationLabels.hpp"
#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessSignalSeeding.hpp"

#include "StackMesh.h"
#include "Surfaces.h"

#include "core/ProcessThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

using namespace vlt;
using namespace vlt::test;

namespace {

// A labelled plane with a signal, read from its file as far as the mark goes.
struct SavedSurface : StackMesh {
  SavedSurface()
  {
    const Cells cells = labelledSurface(mesh, "Surface", plane(4, 4, 1.0, 0.0),
                                        [](const Vector<3, double>& p) { return 1 + int(p[0] > 2); });
    auto& signal = mesh.signalAttr<double>("Signal");
    for(std::size_t i = 0; i < cells.vertices.size(); ++i)
      signal[cells.vertices[i]] = double(i % 5);
    mesh.setSignal("Signal");
    mesh.labelCounter = 2;
    mesh.markSaved();
  }
};

// Runs the process on the worker thread as the window does; answers its error text.
QString runOnWorker(Process& process)
{
  ProcessThread thread(&process, Process::run_action);
  thread.start();
  EXPECT_TRUE(thread.wait(20000));
  return thread.errorText();
}

}

TEST(UnsavedMark, ARunThatChangesNothingLeavesTheMarkAsItWas)
{
  using Make = std::function<std::unique_ptr<Process>(const Process&)>;
  struct Case {
    const char* what;
    Make make;
    bool counterFull;  // no label left above the counter
    bool refused;
    bool changes;
  };
  const auto relabel = [](const char* start) {
    return [start](const Process& host) -> std::unique_ptr<Process> {
      auto p = std::make_unique<MeshRelabelCells>(host);
      p->setParm("Label Start", start);
      return p;
    };
  };
  const Case cases[] = {
    {"Relabel Cells from 0", relabel("0"), false, true, false},
    {"Auto Seeding without a free label",
     [](const Process& host) { return std::make_unique<MeshLocalMinima>(host); }, true, true, false},
    {"Gaussian Blur of radius abc",
     [](const Process& host) -> std::unique_ptr<Process> {
       auto p = std::make_unique<MeshGaussianBlur>(host);
       p->setParm("Radius", "abc");
       return p;
     },
     false, true, false},
    {"Verify Cell Complex", [](const Process& host) { return std::make_unique<CellComplexVerify>(host); }, false,
     false, false},
    {"Set Label with nothing selected",
     [](const Process& host) { return std::make_unique<MeshSetLabel>(host); }, false, false, false},
    {"Relabel Cells from 1", relabel("1"), false, false, true},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedSurface host;
    if(c.counterFull)
      host.mesh.labelCounter = std::numeric_limits<int>::max();
    ASSERT_FALSE(host.mesh.unsaved());
    const std::unique_ptr<Process> process = c.make(host.setup);
    const QString error = runOnWorker(*process);
    EXPECT_EQ(error.isEmpty(), !c.refused) << error.toStdString();
    EXPECT_EQ(host.mesh.unsaved(), c.changes);
    EXPECT_EQ(host.mesh.ccNames(), QStringList{"Surface"});

    // A mesh that held changes keeps the mark.
    host.mesh.updateProperties("Surface");
    runOnWorker(*process);
    EXPECT_TRUE(host.mesh.unsaved());
  }
}
