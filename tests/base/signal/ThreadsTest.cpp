// The parallel signal processes give the same values on one thread and on all.

#include "SignalTestUtil.h"

#include "MeshProcessSignal.hpp"
#include "MeshProcessSignalCurvature.hpp"

#include "data/Store.h"

#include <map>

using namespace vlt;
using namespace sigtest;

TEST(SignalThreads, OneThreadAndAllAgree)
{
  struct Case {
    const char* name;
    std::function<bool(SetupProcess&)> run;
    const char* signal;
  };
  const Case cases[] = {
    {"project",
     [](SetupProcess& s) {
       MeshProjectSignal p(s);
       p.setParm("Max Project", "Yes");
       return p.run();
     },
     "Signal"},
    {"smooth",
     [](SetupProcess& s) {
       MeshSmoothSignal p(s);
       p.setParm("Signal", "Seed");
       p.setParm("Passes", "5");
       return p.run();
     },
     "Seed"},
    {"curvature",
     [](SetupProcess& s) {
       MeshProjectCurvature p(s);
       p.setParm("Neighborhood", "1.0");
       return p.run();
     },
     "Gaussian Curvature"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<CCIndex, double> results[2];
    for(int round = 0; round < 2; ++round) {
      // The same mesh and stack each round, with cell indices of their own.
      SetupProcess setup;
      Stack* stack = setup.getStack("Stack1", Process::CreateStack);
      Mesh* mesh = setup.getMesh("Stack1");
      stack->setSize(Vector<3, unsigned>(40, 40, 20));
      auto& voxels = stack->currentStore()->data();
      for(std::size_t i = 0; i < voxels.size(); ++i)
        voxels[i] = ushort((i * 2654435761u) % 60000);
      const Cells cells = addSurface(*mesh, "Sphere", sphere(8.0, 4, P3(20, 20, 10)));
      AttrMap<CCIndex, double>& seed = mesh->signalAttr<double>("Seed");
      for(std::size_t i = 0; i < cells.faces.size(); ++i)
        seed[cells.faces[i]] = double((i * 7919) % 101);
      bool ok = false;
      withThreads(round == 0 ? 1 : 0, [&] { ok = c.run(setup); });
      ASSERT_TRUE(ok);
      const AttrMap<CCIndex, double>& s = mesh->signalAttr<double>(c.signal);
      // Keyed by the cells' places in the lists, which both rounds share.
      for(std::size_t i = 0; i < cells.vertices.size(); ++i)
        results[round][CCIndex(i)] = s[cells.vertices[i]];
      for(std::size_t i = 0; i < cells.faces.size(); ++i)
        results[round][CCIndex(cells.vertices.size() + i)] = s[cells.faces[i]];
    }
    EXPECT_EQ(results[0], results[1]);
  }
}
