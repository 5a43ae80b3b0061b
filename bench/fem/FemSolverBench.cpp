// The FEM library's three-component solver: 200 conjugate-gradient iterations on a block system of
// 10^5 vertices (one and four threads) beside scipy.sparse.linalg.cg on the same matrix
// (bench/base/scipy_solver.py cg3) in the same run, and the element provider's forces on 10^6 membrane
// triangles at one and all threads. The ratios printed are our time over scipy's, and all threads
// over one.

#include "FemAttributes.h"
#include "GridGraph.h"
#include "PeerTime.h"
#include "TriangleGrid.h"
#include "VLTProcessFem.h"

#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "cc/CCBuild.h"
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

// The side goes both to gridGraph and to the scipy script, so the two solvers work on grids of the
// same size; 317 * 317 = 100489.
const unsigned Side = 317;          // 100489 vertices
const unsigned TriangleSide = 707;  // 999698 triangles

using Nhbd = fem::Solver3::Nhbd;
using Block = fem::Solver3::Block;

// Fractional milliseconds since t0. The steady clock never jumps back, so a system clock
// adjustment cannot distort a timing.
double elapsedMs(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Filled under keys such as "cg_4", the number being the benchmark's thread argument. The code
// that prints ratios reads these entries later, so the key spelling must match on both sides.
std::map<std::string, double> ours;  // milliseconds by benchmark name

// Member order matters here: the matrix and vector wrappers are built from raw pointers to the
// fields above them, and the fields from a pointer to the neighbourhood. Destruction runs in
// reverse, so each object goes before what it was built from.
struct BlockSystem {
  CCStructure cs{1};
  std::unique_ptr<Nhbd> nhbd;
  std::unique_ptr<DistVertex<Nhbd, Block>> diag;
  std::unique_ptr<DistEdge<Nhbd, Block>> off;
  std::unique_ptr<DistVertex<Nhbd, Point3d>> x, b;
  std::unique_ptr<fem::Solver3::DMat> A;
  std::unique_ptr<fem::Solver3::DVec> xv, bv;

  BlockSystem()
  {
    bench::gridGraph(cs, Side);
    nhbd = std::make_unique<Nhbd>(&cs);
    nhbd->write();
    diag = std::make_unique<DistVertex<Nhbd, Block>>(nhbd.get());
    off = std::make_unique<DistEdge<Nhbd, Block>>(nhbd.get());
    x = std::make_unique<DistVertex<Nhbd, Point3d>>(nhbd.get());
    b = std::make_unique<DistVertex<Nhbd, Point3d>>(nhbd.get());
    // Storage has to exist before the loops below dereference deviceData.
    diag->alloc();
    off->alloc();
    x->alloc();
    b->alloc();
    // CG needs a symmetric positive definite matrix. Both blocks are symmetric, and each edge
    // carries the same one. In a scalar row the diagonal is 9, the rest of its block adds 0.5 +
    // 0.5 = 1, and each neighbour adds 1 + 0.1 + 0.1 = 1.2, so the row stays strictly diagonally
    // dominant with up to six neighbours (1 + 7.2 = 8.2 < 9).
    Block d, o;
    for(std::size_t i = 0; i < 3; ++i)
      for(std::size_t j = 0; j < 3; ++j) {
        d(i, j) = i == j ? 9.0 : 0.5;
        o(i, j) = i == j ? -1.0 : 0.1;
      }
    for(Block& e : *diag->deviceData)
      e = d;
    for(Block& e : *off->deviceData)
      e = o;
    // k counts scalar components, not vertices: the first vertex gets sin(0), sin(1), sin(2) and
    // the second starts at sin(3). The right-hand side is thus the same in every run.
    std::size_t k = 0;
    for(Point3d& e : *b->deviceData)
      for(std::size_t i = 0; i < 3; ++i, ++k)
        e[i] = std::sin(double(k));
    A = std::make_unique<fem::Solver3::DMat>(nhbd.get(), diag.get(), off.get());
    xv = std::make_unique<fem::Solver3::DVec>(nhbd.get(), x.get());
    bv = std::make_unique<fem::Solver3::DVec>(nhbd.get(), b.get());
  }
};

void BM_CG200Blocks3(benchmark::State& state)
{
  // Static, so both thread counts solve the same system and its construction stays outside the
  // timed loop.
  static BlockSystem sys;
  vltSetOmpNumThreads(int(state.range(0)));
  double total = 0;
  for(auto _ : state) {
    // CG leaves its result in x, so x is cleared to give each solve the same start. This happens
    // before t0 and does not count towards the ratio, though the library's own real-time figure
    // includes it.
    fillGPU(0, sys.x->deviceData.get());
    const auto t0 = std::chrono::steady_clock::now();
    // CG runs maxIter + 1 iterations when the tolerance is never met.
    const int count = CG(*sys.A, *sys.xv, *sys.bv, 0.0, 199, 1e100, 0);
    total += elapsedMs(t0);
    if(count != 200)
      state.SkipWithError("CG did not run 200 iterations");
  }
  ours["cg_" + std::to_string(state.range(0))] = total / double(state.iterations());
  state.counters["vertices"] = double(sys.nhbd->numVertices);
}

void BM_ScipyCG(benchmark::State& state)
{
  const double seconds =
      bench::peerTime(state,
                      "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/scipy_solver.py cg3 " + std::to_string(Side) + " 3",
                      "no python3 with numpy and scipy");
  // Without a positive time from the peer there is nothing to divide by, so no ratio is printed.
  if(seconds <= 0)
    return;
  // The entries of ours are in milliseconds and the peer time in seconds, hence the factor 1000:
  // 500 ms against 0.25 s prints 500 / 250 = 2.
  std::cout << "CG 200 iterations, 3x3 blocks, " << Side * Side << " vertices / scipy cg: one thread "
            << ours["cg_1"] / (1000 * seconds) << ", four threads " << ours["cg_4"] / (1000 * seconds) << " (scipy "
            << 1000 * seconds << " ms)" << std::endl;
}

class BenchElementDerivs : public fem::ElementDerivs {
public:
  explicit BenchElementDerivs(const Process& parent) : fem::ElementDerivs(parent)
  {
    setName("Bench/Element Derivs");
    addParm("Element Type", "", "Linear Triangle");
    // This must be the attribute name under which Membrane stores its triangles.
    addParm("Element Attribute", "", "Elements");
    addParm("Material Type", "", "StVK TransIso");
    addParm("Material Attribute", "", "Material");
    addParm("Analytic Jacobian", "", "No");
  }
};

// A stretched square membrane of 2 TriangleSide^2 triangles, its solver graph and element caches.
struct Membrane {
  // The setup is the parent of derivs, and the solver keeps a raw pointer to derivs. Declared in
  // this order, the solver is destroyed first and the setup last.
  SetupProcess setup;
  Mesh* mesh = nullptr;
  std::unique_ptr<BenchElementDerivs> derivs;
  fem::Solver3 solver;

  Membrane()
  {
    setup.getStack("Stack1", Process::CreateStack);
    mesh = setup.getMesh("Stack1", Process::CurrentStack);
    const bench::TriangleGrid grid = bench::triangleGrid(*mesh, "FEM", TriangleSide);
    const std::vector<CCIndex>& vertices = grid.vertices;
    const std::vector<CCIndex>& faces = grid.faces;
    CCStructure& cs = mesh->ccStructure("FEM");
    auto& ia = mesh->indexAttr();
    auto& elements = mesh->attributes.attrMap<CCIndex, fem::ElasticTriangle3>("Elements", true);
    elements.reserve(faces.size());
    for(CCIndex f : faces) {
      fem::ElasticTriangle3& e = elements[f];
      e.setVertices(cs, ia, f);
      e.setRefCfgToCurrent(ia, true);
    }
    // The elements took their reference configuration above, so moving the vertices now strains
    // them by 1 percent along x. Done before that loop, the stretch would become part of the
    // reference and the membrane would be at rest.
    for(CCIndex v : vertices)
      ia[v].pos[0] *= 1.01;
    derivs = std::make_unique<BenchElementDerivs>(setup);
    derivs->initialize(*mesh);
    solver.setParm("Method", "Euler");
    // The provider has to be in the list before initSolver runs, so that the set-up covers it.
    solver.derivs.push_back(derivs.get());
    solver.initSolver(&cs);
    // One evaluation fills the material map, so the timed ones only look records up.
    derivs->calcDerivatives(solver, solver.vertexAttr);
  }
};

void BM_ElementForces(benchmark::State& state)
{
  // Built on the first call, before the thread count below is set, and shared by both runs.
  static Membrane m;
  vltSetOmpNumThreads(int(state.range(0)));
  double total = 0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    m.derivs->calcDerivatives(m.solver, m.solver.vertexAttr);
    total += elapsedMs(t0);
  }
  ours["forces_" + std::to_string(state.range(0))] = total / double(state.iterations());
  state.counters["triangles"] = double(m.derivs->elements.size());
  // Only the all-threads run prints, as it needs the one-thread time too; the registration
  // therefore lists Arg(1) before Arg(0).
  if(state.range(0) == 0)
    std::cout << "element forces on " << m.derivs->elements.size() << " triangles, all threads ("
              << vltOmpNumThreads << ") / one: " << ours["forces_0"] / ours["forces_1"] << std::endl;
}

}

// Benchmarks run in the order registered, so the CG times are in place when BM_ScipyCG divides by
// its own.
BENCHMARK(BM_CG200Blocks3)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ScipyCG)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ElementForces)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
