// Volumes from label stacks (voxel faces on 128^3, label walls on 256^3) beside VTK's discrete
// flying edges on the same stacks, in one run.

#include "PeerTime.h"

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
#include <QGuiApplication>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A segmented stack: each voxel labelled by the nearest of 200 random seeds, and its file for the
// peer (uint16, x fastest).
std::unique_ptr<vlt::Stack> labelStack(unsigned n)
{
  auto stack = std::make_unique<vlt::Stack>("Bench");
  stack->setSize(vlt::Vector<3, unsigned>(n, n, n));
  stack->setStep(vlt::Vector<3, double>(1, 1, 1));
  vlt::Store& store = *stack->getStore("Main", vlt::Stack::CreateStore);
  store.setLabels(true);
  std::mt19937 rng(48);
  std::uniform_real_distribution<double> u(0, n);
  std::vector<vlt::Vector<3, double>> seeds(200);
  for(auto& s : seeds)
    s = vlt::Vector<3, double>(u(rng), u(rng), u(rng));
  auto& data = store.data();
  for(unsigned z = 0; z < n; ++z)
    for(unsigned y = 0; y < n; ++y)
      for(unsigned x = 0; x < n; ++x) {
        const vlt::Vector<3, double> p(x + 0.5, y + 0.5, z + 0.5);
        std::size_t best = 0;
        for(std::size_t i = 1; i < seeds.size(); ++i)
          if((seeds[i] - p).normsq() < (seeds[best] - p).normsq())
            best = i;
        data[x + std::size_t(n) * (y + std::size_t(n) * z)] = ushort(best + 1);
      }
  QFile f(QDir::temp().filePath(QString("vlt_labels_%1.raw").arg(n)));
  if(f.open(QIODevice::WriteOnly))
    f.write(reinterpret_cast<const char*>(&data[0]), qint64(data.size() * sizeof(ushort)));
  return stack;
}

// The processes make their icons, which needs an application.
void application()
{
  static int argc = 1;
  static char name[] = "bench_cellmaker";
  static char* argv[] = {name, nullptr};
  static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  (void)platform;
}

vlt::Stack& stackOf(unsigned n)
{
  application();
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
  std::size_t faces = 0;
  for(auto _ : state) {
    vlt::AttrMap<vlt::CCIndex, vlt::CCIndexData> ia;
    vlt::CCStructure cs(3);
    process.run(stack, *stack.getStore("Main"), cs, ia);
    faces = cs.cellsOfDimension(2).size();
  }
  state.counters["faces"] = double(faces);
}
BENCHMARK(BM_MeshFromLabels3D)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_VolumeExtract(benchmark::State& state)
{
  vlt::Stack& stack = stackOf(256);
  vlt::SetupProcess setup;
  vlt::VolumeExtract process(setup);
  std::size_t faces = 0;
  for(auto _ : state) {
    vlt::AttrMap<vlt::CCIndex, vlt::CCIndexData> ia;
    vlt::CCStructure cs(3);
    process.run(*stack.getStore("Main"), cs, ia, double(state.range(0)));
    faces = cs.cellsOfDimension(2).size();
  }
  state.counters["faces"] = double(faces);
}
BENCHMARK(BM_VolumeExtract)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DiscreteFlyingEdgesVtk(benchmark::State& state)
{
  const unsigned n = unsigned(state.range(0));
  stackOf(n);
  const std::string command = "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/cellmaker/vtk_flying_edges.py "
                              + QDir::temp().filePath(QString("vlt_labels_%1.raw").arg(n)).toStdString() + " "
                              + std::to_string(n) + " 200 3";
  vlt::bench::peerTime(state, command, "vtk missing");
}
BENCHMARK(BM_DiscreteFlyingEdgesVtk)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}
