// Volumes from label stacks (voxel faces and label walls on 128^3) beside VTK's discrete flying
// edges on the same stack (and on 256^3), in one run.

#include "BuildTime.h"
#include "PeerTime.h"
#include "ProcessApplication.h"

#include "CellMakerMesh3D.hpp"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/AttrMap.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <memory>
#include <string>
#include <vector>

namespace {

// A segmented stack of bricks: labels on boxes of 16 voxels a side, every other row of them
// shifted by half a box, so each label is one box and every wall is a manifold one (voxel labels
// that touch only along an edge, as nearest-seed labels do, give no closed volume); and its file
// for the peer (uint16, x fastest).
std::unique_ptr<vlt::Stack> labelStack(unsigned n)
{
  auto stack = std::make_unique<vlt::Stack>("Bench");
  stack->setSize(vlt::Vector<3, unsigned>(n, n, n));
  stack->setStep(vlt::Vector<3, double>(1, 1, 1));
  vlt::Store& store = *stack->getStore("Main", vlt::Stack::CreateStore);
  store.setLabels(true);
  auto& data = store.data();
  const unsigned side = 16, row = n / side + 1;
  for(unsigned z = 0; z < n; ++z)
    for(unsigned y = 0; y < n; ++y)
      for(unsigned x = 0; x < n; ++x) {
        const unsigned by = y / side, bz = z / side;
        const unsigned bx = (x + ((by + bz) % 2) * side / 2) / side;
        data[x + std::size_t(n) * (y + std::size_t(n) * z)] = ushort(1 + bx + row * (by + row * bz));
      }
  QFile f(QDir::temp().filePath(QString("vlt_labels_%1.raw").arg(n)));
  if(f.open(QIODevice::WriteOnly))
    f.write(reinterpret_cast<const char*>(&data[0]), qint64(data.size() * sizeof(ushort)));
  return stack;
}

vlt::Stack& stackOf(unsigned n)
{
  vlt::bench::processApplication();
  static std::unique_ptr<vlt::Stack> s128, s256;
  std::unique_ptr<vlt::Stack>& s = n == 128 ? s128 : s256;
  if(!s)
    s = labelStack(n);
  return *s;
}

void BM_MeshFromLabels3D(benchmark::State& state)
{
  vlt::Stack& stack = stackOf(128);
  vlt::SetupProcess setup;
  vlt::MeshFromLabels3d process(setup);
  vlt::bench::timeBuild(state, [&](vlt::CCStructure& cs, vlt::AttrMap<vlt::CCIndex, vlt::CCIndexData>& ia) {
    return process.run(stack, *stack.getStore("Main"), cs, ia);
  });
}
BENCHMARK(BM_MeshFromLabels3D)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_VolumeExtract(benchmark::State& state)
{
  // The walls of 256^3 at step 2 (4913 labels, some ten million triangles) take more memory in
  // the builder and the complex than this machine holds (killed at 24 GB), so 128^3.
  vlt::Stack& stack = stackOf(128);
  vlt::SetupProcess setup;
  vlt::VolumeExtract process(setup);
  vlt::bench::timeBuild(state, [&](vlt::CCStructure& cs, vlt::AttrMap<vlt::CCIndex, vlt::CCIndexData>& ia) {
    return process.run(*stack.getStore("Main"), cs, ia, double(state.range(0)));
  });
}
BENCHMARK(BM_VolumeExtract)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_DiscreteFlyingEdgesVtk(benchmark::State& state)
{
  const unsigned n = unsigned(state.range(0));
  stackOf(n);
  const std::string command = "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/cellmaker/vtk_flying_edges.py "
                              + QDir::temp().filePath(QString("vlt_labels_%1.raw").arg(n)).toStdString() + " "
                              + std::to_string(n) + " 3";
  vlt::bench::peerTime(state, command, "vtk missing");
}
BENCHMARK(BM_DiscreteFlyingEdgesVtk)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
