// The distance processes as the program finds them: libvltBase loaded at run time (this test does
// not link it), its registrations in menu order, and the diffusion finding its providers by path.

#include "Registrations.h"
#include "StackMesh.h"
#include "Surfaces.h"
#include "ThrownText.h"

#include "core/Process.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vlt;
using namespace vlt::test;

namespace {

// Loaded once for the whole test program and never unloaded: the processes outlive the tests.
void* library()
{
  static void* handle = dlopen(VLT_PROCESS_DIR "/libvltBase.so", RTLD_NOW | RTLD_GLOBAL);
  return handle;
}

} // namespace

TEST(DistanceLibrary, RegistersTheThirteenProcessesInMenuOrder)
{
  ASSERT_NE(library(), nullptr) << dlerror();
  const std::pair<const char*, const char*> order[] = {
    {"GraphDistance", "Mesh/Distance/Graph Distance"},
    {"HodgeDistance", "Mesh/Distance/Hodge Distance"},
    {"HodgeValues", "Mesh/Distance/Hodge/Hodge Values"},
    {"HodgeInit", "Mesh/Distance/Hodge/Hodge Init"},
    {"HodgeSolveSymmetricPoisson", "Mesh/Distance/Hodge/Solve Symmetric Poisson"},
    {"HodgeSolveHeat", "Mesh/Distance/Hodge/Solve Heat"},
    {"HodgeSolvePoisson", "Mesh/Distance/Hodge/Solve Poisson"},
    {"HodgeDistanceField", "Mesh/Distance/Hodge/Distance Field"},
    {"MeshDiffusion", "Mesh/Distance/Diffusion/Diffusion"},
    {"MeshDiffusionDerivs", "Mesh/Distance/Diffusion/Derivs/Diffusion Derivs"},
    {"MeshSourceSinkDerivs", "Mesh/Distance/Diffusion/Derivs/SourceSink Derivs"},
    {"MeshSetSourceSink", "Mesh/Distance/Set SourceSink"},
    {"MeshVisSourceSink", "Mesh/Distance/Vis SourceSink"},
  };
  // This program does not link the classes, so their type names are spelled out.
  StackMesh world;
  expectNamedInOrder(world.setup, {std::begin(order), std::end(order)}, true);
}

TEST(DistanceLibrary, DiffusionFindsItsProvidersByPath)
{
  ASSERT_NE(library(), nullptr) << dlerror();
  StackMesh world;
  const Cells cells = addSurface(world.mesh, "Mesh", plane(2, 2, 1.0, 0.0));
  world.mesh.signalAttr<double>("Diffusion")[cells.vertices[4]] = 9;
  // Sources and sinks cleared from a vertex: the records exist and hold none, so the signal spreads.
  world.mesh.indexAttr()[cells.vertices[4]].selected = true;
  Process* sources = world.setup.getProcess("Mesh/Distance/Set SourceSink");
  ASSERT_NE(sources, nullptr);
  sources->setParm("Clear", "Yes");
  ASSERT_TRUE(sources->run());
  world.mesh.indexAttr()[cells.vertices[4]].selected = false;
  Process* diffusion = world.setup.getProcess("Mesh/Distance/Diffusion/Diffusion");
  ASSERT_NE(diffusion, nullptr);
  diffusion->setParms(diffusion->parmDefaults());
  diffusion->setParm("Print Stats", "No");
  ASSERT_TRUE(diffusion->initialize(nullptr));
  diffusion->step();
  const AttrMap<CCIndex, double>& c = world.mesh.signalAttr<double>("Diffusion");
  EXPECT_LT(c[cells.vertices[4]], 9.0);
  EXPECT_GT(c[cells.vertices[0]], 0.0);

  diffusion->setParm("SourceSink Derivs", "Mesh/Distance/Diffusion/Derivs/Diffusion Derivs");
  EXPECT_EQ(thrownText([&] { diffusion->initialize(nullptr); }),
            "Mesh/Distance/Diffusion/Diffusion::initialize Unable to make source sink derivatives process");
}
