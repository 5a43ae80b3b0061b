// The morphogen diffusion derivatives -D K c assembled element by element over 10^6 triangles
// (one and all threads) beside scipy's product of the assembled stiffness matrix with c
// (bench/fem/morphogen_spmv.py, same grid, same run). The ratio printed is our time over scipy's.

#include "PeerTime.h"
#include "TriangleGrid.h"
#include "VLTProcessFemMorphogen.h"

#include "base/Environment.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <string>

using namespace vlt;

namespace {

// The scipy script receives this same number, which keeps both grids equal: 2 * 707 * 707 = 999698
// triangles.
const unsigned TriangleSide = 707;  // 999698 triangles

// Key 1 is the one-thread run and key 0 the run on all threads.
std::map<int, double> ours;  // milliseconds by thread argument

class BenchDiffusionDerivs : public fem::MorphogenDiffusionDerivs {
public:
  explicit BenchDiffusionDerivs(const Process& parent) : fem::MorphogenDiffusionDerivs(parent)
  {
    setName("Bench/Diffusion Derivs");
    // The morphogen and element names here must match the attributes that Sheet fills.
    addParm("Morphogen Attribute", "", "Morphogen");
    addParm("Dirichlet Attribute", "", "Dirichlet");
    addParm("Element Attribute", "", "Elements");
    addParm("Element Type", "", "Linear Triangle");
    addParm("Diffusion Constant", "", "1");
    // With production and decay at zero only the diffusion term is left, which is what the
    // stiffness product on the scipy side computes.
    addParm("Production Constant", "", "0");
    addParm("Decay Constant", "", "0");
    addParm("Solver Method", "", "Euler");
  }
};

// The grid with an element on every face, c = sin(i) on its vertices, and the solver's caches.
struct Sheet {
  // The solver holds a raw pointer to derivs, and derivs has the setup as its parent; this order
  // destroys the solver first and the setup last.
  SetupProcess setup;
  Mesh* mesh = nullptr;
  std::unique_ptr<BenchDiffusionDerivs> derivs;
  fem::Solver1 solver;

  Sheet()
  {
    setup.getStack("Stack1", Process::CreateStack);
    mesh = setup.getMesh("Stack1", Process::CurrentStack);
    const bench::TriangleGrid grid = bench::triangleGrid(*mesh, "FEM", TriangleSide);
    CCStructure& cs = mesh->ccStructure("FEM");
    auto& elements = mesh->attributes.attrMap<CCIndex, fem::MorphogenTriangle>("Elements", true);
    elements.reserve(grid.faces.size());
    for(CCIndex f : grid.faces)
      elements[f].setVertices(cs, mesh->indexAttr(), f);
    auto& c = mesh->attributes.attrMap<CCIndex, fem::MorphogenData>("Morphogen", true);
    // The values depend only on the vertex index, so each run starts from the same field, and
    // neighbouring vertices differ enough to give diffusion work to do.
    for(std::size_t i = 0; i < grid.vertices.size(); ++i)
      c[grid.vertices[i]].value = std::sin(double(i));
    derivs = std::make_unique<BenchDiffusionDerivs>(setup);
    derivs->initialize(*mesh);
    solver.setParm("Method", "Euler");
    // Registering the provider has to come before initSolver, and the elements and concentrations
    // above are in place before either.
    solver.derivs.push_back(derivs.get());
    solver.initSolver(&cs);
    // The first evaluation after binding assembles the operator, which later steps reuse.
    const auto t0 = std::chrono::steady_clock::now();
    derivs->calcDerivatives(solver, solver.vertexAttr);
    std::cout << "first evaluation (assembly) "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() << " ms on "
              << vltOmpNumThreads << " threads" << std::endl;
  }
};

void BM_MorphogenDerivatives(benchmark::State& state)
{
  // The first call constructs the sheet, so the assembly runs before the thread count is set below
  // and falls outside the timed loop. What is timed is the repeated evaluation alone.
  static Sheet s;
  vltSetOmpNumThreads(int(state.range(0)));
  double total = 0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    s.derivs->calcDerivatives(s.solver, s.solver.vertexAttr);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  // Mean milliseconds per evaluation, kept for the scipy benchmark to divide.
  ours[int(state.range(0))] = total / double(state.iterations());
  state.counters["triangles"] = double(s.derivs->elements.size());
}

void BM_ScipyStiffnessProduct(benchmark::State& state)
{
  const double seconds = bench::peerTime(
      state, "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/fem/morphogen_spmv.py " + std::to_string(TriangleSide) + " 5",
      "no python3 with numpy and scipy");
  // A peer that gave no positive time leaves no ratio to print.
  if(seconds <= 0)
    return;
  // Seconds are scaled to milliseconds before dividing: 6 ms against 0.002 s prints 6 / 2 = 3. The
  // thread count shown is the one left by the last derivative run, which is the all-threads one.
  std::cout << "morphogen derivatives on " << 2 * TriangleSide * TriangleSide << " triangles / scipy K @ c: one thread "
            << ours[1] / (1000 * seconds) << ", all threads (" << vltOmpNumThreads << ") " << ours[0] / (1000 * seconds)
            << " (scipy " << 1000 * seconds << " ms)" << std::endl;
}

}

// Registration order is run order: both derivative timings must be stored before the scipy
// benchmark reads them.
BENCHMARK(BM_MorphogenDerivatives)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ScipyStiffnessProduct)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
