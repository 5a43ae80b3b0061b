// The parallel signal processes give the same values on one thread and on all.

#include "SignalTestUtil.h"

#include "MeshProcessSignal.hpp"
#include "MeshProcessSignalCurvature.hpp"
#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessSignalSeeding.hpp"

#include "data/Store.h"

#include <iterator>
#include <map>
#include <vector>

using namespace vlt;
using namespace sigtest;

namespace {

// A run of process P on the signal "Seed" with the parameters.
template <typename P> std::function<bool(SetupProcess&)> onSeed(std::map<QString, QString> parms)
{
  // The map is captured by value, because the returned function runs long after the argument has
  // gone. "Signal" is set before the map's entries, so a case that names "Signal" itself would win
  // over "Seed".
  return [parms](SetupProcess& s) {
    P p(s);
    p.setParm("Signal", "Seed");
    for(const auto& parm : parms)
      p.setParm(parm.first, parm.second);
    return p.run();
  };
}

} // namespace

TEST(SignalThreads, OneThreadAndAllAgree)
{
  struct Case {
    const char* name;
    std::function<bool(SetupProcess&)> run;
    const char* signal;  // compared; the labels where it is empty
  };

  // The order counts: the cases run one after another on one mesh, and what a case writes outside
  // "Seed" and the labels stays for those after it.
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
    {"blur", onSeed<MeshGaussianBlur>({{"Radius", "2.0"}}), "Seed"},
    {"difference of Gaussians", onSeed<MeshDiffGaussians>({{"Radius 2", "2.5"}}), "Seed"},
    {"normalise", onSeed<MeshNormalize>({{"Radius", "2.0"}}), "Seed"},
    {"dilate", onSeed<MeshDilation>({{"Radius", "1.5"}}), "Seed"},
    {"erode", onSeed<MeshErosion>({{"Radius", "1.5"}}), "Seed"},
    {"open", onSeed<MeshOpening>({{"Radius", "1.5"}}), "Seed"},
    {"close", onSeed<MeshClosing>({{"Radius", "1.5"}}), "Seed"},
    {"gradient", onSeed<MeshSignalGrad>({}), "Seed"},
    {"seeding", onSeed<MeshLocalMinima>({{"Radius", "1.5"}}), ""},
  };
  // Indexed by round, then by case, in the order of the table.
  std::vector<std::map<CCIndex, double>> results[2];
  for(int round = 0; round < 2; ++round) {
    // The same mesh and stack each round, with cell indices of their own.
    SetupProcess setup;
    Stack* stack = setup.getStack("Stack1", Process::CreateStack);
    Mesh* mesh = setup.getMesh("Stack1");
    stack->setSize(Vector<3, unsigned>(40, 40, 20));
    auto& voxels = stack->currentStore()->data();
    // A fixed scramble instead of random numbers, so both rounds project the same stack: voxel 0
    // is 0 and voxel 1 is 2654435761 % 60000 = 35761. The remainder stays below 60000 and so fits
    // a ushort.
    for(std::size_t i = 0; i < voxels.size(); ++i)
      voxels[i] = ushort((i * 2654435761u) % 60000);
    const Cells cells = addSurface(*mesh, "Sphere", sphere(8.0, 4, P3(20, 20, 10)));
    auto& ia = mesh->indexAttr();
    for(const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Each case starts from the same values and no labels.
      AttrMap<CCIndex, double>& seed = mesh->signalAttr<double>("Seed");
      // Uneven but repeatable values: faces 0, 1, 2, 3 get 0, 41, 82, 22, and vertices 0, 1, 2 get
      // 0, 66, 35. The reset is needed because most cases overwrite "Seed" in place.
      for(std::size_t i = 0; i < cells.faces.size(); ++i) {
        seed[cells.faces[i]] = double((i * 7919) % 101);
        ia[cells.faces[i]].label = 0;
      }
      for(std::size_t i = 0; i < cells.vertices.size(); ++i) {
        seed[cells.vertices[i]] = double((i * 104729) % 97);
        ia[cells.vertices[i]].label = 0;
      }
      // The result is carried out of the lambda and asserted after it, since a failed ASSERT
      // inside would leave just the lambda and the test would go on.
      bool ok = false;
      withThreads(round == 0 ? 1 : 0, [&] { ok = c.run(setup); });
      ASSERT_TRUE(ok);
      const AttrMap<CCIndex, double>& s = mesh->signalAttr<double>(c.signal);
      auto value = [&](CCIndex cell) { return *c.signal ? s[cell] : double(ia[cell].label); };
      // Keyed by the cells' places in the lists, which both rounds share.
      std::map<CCIndex, double> r;
      for(std::size_t i = 0; i < cells.vertices.size(); ++i)
        r[CCIndex(i)] = value(cells.vertices[i]);
      // Faces are keyed after the vertices, face 0 at the vertex count, so they do not overwrite
      // the vertex values.
      for(std::size_t i = 0; i < cells.faces.size(); ++i)
        r[CCIndex(cells.vertices.size() + i)] = value(cells.faces[i]);
      results[round].push_back(r);
    }
  }
  // Exact equality with no tolerance: a sum whose order of additions depended on the thread count
  // could fail here by its last bit, and a NaN fails even when both rounds have it.
  for(std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(results[0][i], results[1][i]);
  }
}
