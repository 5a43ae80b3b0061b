// The parallel label processes give the same labels and labelings on one thread and on all.

#include "SegmentationTestUtil.h"

#include "MeshProcessSegmentationLabels.hpp"
#include "MeshProcessSegmentationProject.hpp"
#include "MeshProcessSegmentationStructure.hpp"

#include "StderrCapture.h"

#include "data/Store.h"

#include <functional>
#include <iterator>

using namespace vlt;
using namespace segtest;

namespace {

template <typename P> std::function<bool(SetupProcess&)> runOf(std::map<QString, QString> parms)
{
  return [parms](SetupProcess& s) {
    P p(s);
    for(const auto& parm : parms)
      p.setParm(parm.first, parm.second);
    return p.run();
  };
}

using LabelThreads = sigtest::WithMesh;

} // namespace

TEST_F(LabelThreads, LabelProcessesAgreeOnOneThreadAndAll)
{
  // A large sheet, a long row of cubes and a sphere over a stack of labelled boxes.
  addComplex(*mesh, "Sheet", cctest::sheet(60, 40));
  addComplex(*mesh, "Cubes", cubeRow(400));
  sigtest::addSurface(*mesh, "Sphere", sigtest::sphere(8.0, 4, sigtest::P3(20, 20, 10)));
  stack->setSize(Vector<3, unsigned>(40, 40, 20));
  auto& voxels = stack->currentStore()->data();
  for(std::size_t i = 0; i < voxels.size(); ++i)
    voxels[i] = ushort(((i % 40) / 3 + 7 * ((i / 40) % 40 / 4) + 31 * (i / 1600 / 2)) % 23);

  struct Case {
    const char* name;
    const char* cc;
    std::function<bool(SetupProcess&)> run;
  };
  const Case cases[] = {
    {"set label", "Sheet", runOf<MeshSetLabel>({{"Label", "8"}})},
    {"set label in a labeling", "Sheet", runOf<MeshSetLabel>({{"Label", "8"}, {"Labeling", "Parents"}})},
    {"clear", "Sheet", runOf<MeshSegmentClear>({})},
    {"volume interfaces", "Cubes", runOf<MeshLabelVolumeInterfaces>({})},
    {"border", "Sheet", runOf<MeshMergeBorderLabels>({})},
    {"project", "Sphere", runOf<MeshProjectLabels>({{"Min Dist", "-1.0"}, {"Max Dist", "3.0"}})},
  };
  auto& ia = mesh->indexAttr();
  // Every cell its record, so that the runs below start from the same ones.
  for(const char* cc : {"Sheet", "Cubes", "Sphere"})
    for(unsigned short dim = 0; dim <= 3; ++dim)
      for(CCIndex c : mesh->ccStructure(cc).cellsOfDimension(dim))
        (void)ia[c];
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mesh->setCCName(c.cc);
    std::vector<LabelState> results;
    for(int threads : {1, 0}) {
      // The same labels, labelings and selection before each run.
      for(auto& e : ia) {
        const std::size_t k = std::size_t(e.first.value) * 2654435761u;
        e.second.label = int(k % 37) - 2;
        e.second.selected = k % 5 == 0;
      }
      mesh->labelMap("Parents")->clear();
      for(int l = -2; l < 35; l += 2)
        (*mesh->labelMap("Parents"))[l] = (l * 7) % 11;
      mesh->labelCounter = 50;
      bool ok = false;
      test::StderrCapture quiet;  // the negative parents' lines
      test::withThreads(threads, [&] { ok = c.run(setup); });
      ASSERT_TRUE(ok);
      results.emplace_back(*mesh);
    }
    EXPECT_TRUE(results[0] == results[1]);
  }
}
