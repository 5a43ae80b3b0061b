// The growth-model bases at 10^5 cells. The activator-inhibitor model: one Euler step of the
// solver on a 316 x 316 grid of cells (edges to the right and down), ours on 1, 4 and all threads,
// beside the same right-hand side and update in numpy with a scipy.sparse Laplacian
// (bench/base/scipy_meinhardt.py) in the same run. The polar surface: one growth step of a
// 224 x 224 quad grid on a curved profile (50176 vertices and 49729 faces) on 1, 4 and all threads.
// The morphogen strip on a busy machine: the FEM model's morphogen solver stepping a small strip
// at the program's thread count while one spinning thread per processor runs beside it, against
// the same on one thread.
#include "MorphogenData.h"
#include "PeerTime.h"
#include "TriangleGrid.h"

#include "VLTProcessMorphogens.hpp"
#include "VLTProcessPolarSurface.hpp"

#include "base/Environment.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <omp.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vlt;

namespace {

const unsigned CellSide = 316;
const unsigned SurfaceSide = 224;

// The model with the parameters the peer script uses.
class BenchModel : public MeinhardtAI {
public:
  explicit BenchModel(const Process& parent) : MeinhardtAI(parent)
  {
    setName("Bench/Meinhardt");
    const std::pair<const char*, const char*> parms[] = {
      {"AProd", "0.1"}, {"AAProd", "1"}, {"AProdDist", "0 0"}, {"ADecay", "1"},   {"ADiff", "0.5"},
      {"ANoise", "0"},  {"AInit", "1"},  {"AMax", "100"},      {"HProd", "0.05"}, {"HAProd", "1"},
      {"HDecay", "1.5"}, {"HDiff", "2"}, {"HInit", "0.5"},     {"HMax", "100"}};
    for(const auto& p : parms)
      addParm(p.first, "", p.second);
    setParm("OMP Derivs", "Yes");
  }
};

class BenchSurface : public PolarSurface2DParms {
public:
  explicit BenchSurface(const Process& parent) : PolarSurface2DParms(parent)
  {
    setName("Bench/Polar Surface");
    for(const char* name : {"Surface Scale", "Growth Scale Out Mult", "Growth Scale In Mult"})
      addParm(name, "", "1");
    addParm("Root Search Max Steps", "", "20");
    addParm("Surface Contour", "", "");
    addParm("Growth Type", "", "0");
    addParm("ArcLength Growth", "", "");
    addParm("Growth Scale Func", "", "");
    addParm("CC Name", "", "Surface");
    addParm("Polar Attribute", "", "Polar");
  }
};

class BenchGrowth : public PolarSurface2DGrowth {
public:
  explicit BenchGrowth(const Process& parent) : PolarSurface2DGrowth(parent)
  {
    setName("Bench/Polar Growth");
    addParm("Dt", "", "0.01");
    addParm("Surface Process", "", "Bench/Polar Surface");
  }
};

VLT_REGISTER_PROCESS(BenchSurface);
VLT_REGISTER_PROCESS(BenchGrowth);

struct Context {
  SetupProcess setup;
  Mesh* mesh = nullptr;
  Context()
  {
    setup.getStack("Stack1", Process::CreateStack);
    mesh = setup.getMesh("Stack1", Process::CurrentStack);
  }
};

Context& context()
{
  static Context c;
  return c;
}

double elapsedMs(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::map<std::string, double> ours;  // milliseconds by benchmark name
int allThreads() { return std::max(2, omp_get_num_procs()); }

// The cell grid: cell (r, c) of area 1 + 0.001 (r + c), walls of length 1, values as the script's.
struct CellGraph {
  CCStructure cs{1};
  AttrMap<CCIndex, CCIndexData> ia;
  MeinhardtAI::CellDataAttr records;
  BenchModel model{context().setup};
  Solver<Vector<2, double>> solver;

  CellGraph()
  {
    ccf::CellStructure& cells = *cs.cellStructure();
    std::vector<CCIndex> v(std::size_t(CellSide) * CellSide);
    for(std::size_t i = 0; i < v.size(); ++i) {
      v[i] = CCIndexFactory.getIndex();
      cells.dimensionMap().insert(v[i], 0);
      ia[v[i]].measure = 1 + 0.001 * double(i / CellSide + i % CellSide);
      records[v[i]] = MeinhardtAI::CellData{true, true, 1 + 0.3 * std::sin(double(i)), 0.5 + 0.2 * std::cos(double(i)), 0, 0};
    }
    auto edge = [&](std::size_t a, std::size_t b) {
      const CCIndex e = CCIndexFactory.getIndex();
      cells.dimensionMap().insert(e, 1);
      cells.flipTable().insert(ccf::Flip(CCIndex::BOTTOM, v[a], v[b], e));
      ia[e].measure = 1;
    };
    for(unsigned r = 0; r < CellSide; ++r)
      for(unsigned c = 0; c < CellSide; ++c) {
        const std::size_t i = std::size_t(r) * CellSide + c;
        if(c + 1 < CellSide)
          edge(i, i + 1);
        if(r + 1 < CellSide)
          edge(i, i + CellSide);
      }
    model.initialize(*context().mesh, cs, ia, records);
    for(const auto& p : {std::pair<const char*, const char*>{"Method", "Euler"}, {"Dt", "0.01"}, {"Step", "0.01"},
                         {"Print Stats", "No"}})
      solver.setParm(p.first, p.second);
    solver.derivs.push_back(&model);
    solver.initSolver(&cs);
  }
};

void BM_MeinhardtEulerStep(benchmark::State& state)
{
  static CellGraph g;
  vltSetOmpNumThreads(state.range(0) == 0 ? allThreads() : int(state.range(0)));
  double total = 0;
  for(auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    g.solver.solve();
    total += elapsedMs(t0);
  }
  ours["meinhardt_" + std::to_string(state.range(0))] = total / double(state.iterations());
  state.counters["cells"] = double(g.cs.cellsOfDimension(0).size());
}

// A quad grid on the surface of revolution of the profile (0, 0) - (20, 5) - (40, 20), cells
// between arc lengths 1 and 45 and angles 0 and 3; placed by the surface process.
struct Surface {
  QTemporaryDir dir;
  BenchGrowth* growth = nullptr;

  QString write(const char* name, const char* text)
  {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return f.fileName();
  }

  Surface()
  {
    Mesh& mesh = *context().mesh;
    CCStructure& cs = mesh.ccStructure("Surface");
    const unsigned n = SurfaceSide;
    std::vector<CCIndex> v(std::size_t(n) * n), f(std::size_t(n - 1) * (n - 1));
    for(CCIndex& c : v)
      c = CCIndexFactory.getIndex();
    for(CCIndex& c : f)
      c = CCIndexFactory.getIndex();
    std::vector<std::vector<unsigned>> fv;
    for(unsigned i = 0; i + 1 < n; ++i)
      for(unsigned j = 0; j + 1 < n; ++j)
        fv.push_back({i * n + j, (i + 1) * n + j, (i + 1) * n + j + 1, i * n + j + 1});
    ccFromFaces(cs, v, f, fv);

    auto* surface = dynamic_cast<BenchSurface*>(context().setup.getProcess("Bench/Polar Surface"));
    surface->setParm("Surface Contour", write("p.con", "cver 1 1\nname: p\npoints: 3 3\ntype: open\n"
                                                       "0 0 0 1\n20 5 0 1\n40 20 0 1\n"));
    surface->setParm("ArcLength Growth", write("g.func", "fver 1 1\nname: g\nsamples: 2\nflip: off\npoints: 2\n0 1\n1 0.2\n"));
    surface->setParm("Growth Scale Func", write("f.func", "fver 1 1\nname: f\nsamples: 2\nflip: off\npoints: 1\n0 1\n"));
    surface->processParms();
    // Vertex positions from polar coordinates, so that placing them converges from a good guess.
    for(unsigned i = 0; i < n; ++i)
      for(unsigned j = 0; j < n; ++j)
        mesh.indexAttr()[v[std::size_t(i) * n + j]].pos = surface->polarToCartesian(1 + 44.0 * i / (n - 1), 3.0 * j / (n - 1));
    growth = dynamic_cast<BenchGrowth*>(context().setup.getProcess("Bench/Polar Growth"));
    growth->initialize(nullptr);
  }
};

void BM_PolarGrowthStep(benchmark::State& state)
{
  static Surface s;
  vltSetOmpNumThreads(state.range(0) == 0 ? allThreads() : int(state.range(0)));
  for(auto _ : state)
    s.growth->step();
  state.counters["threads"] = vltOmpNumThreads;
}

std::map<std::string, double> scipy;  // seconds

void BM_ScipyMeinhardt(benchmark::State& state)
{
  scipy["meinhardt"] = bench::peerTime(state,
                                       "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/base/scipy_meinhardt.py " +
                                         std::to_string(CellSide) + " 20",
                                       "no python3 with numpy and scipy");
  if(scipy["meinhardt"] <= 0)
    return;
  for(const std::string threads : {"1", "4", "0"})
    std::cout << (threads == "0" ? "all" : threads) << " threads: Euler step / numpy with scipy.sparse: "
              << ours["meinhardt_" + threads] / (1000 * scipy["meinhardt"]) << std::endl;
}

// The FEM model's morphogen processes on a strip of 20 x 2 in squares of 0.25 (80 x 8 squares,
// each split into two triangles: 729 vertices), c = 1 held along x = 0, decay 0.04 and the
// solver's own defaults otherwise (Backward Euler).
struct MorphogenStrip {
  const QString model = QStringLiteral("Model/FEM Morphogen/");
  SetupProcess setup;
  Mesh* mesh = nullptr;
  Process* solver = nullptr;
  QString error;

  MorphogenStrip()
  {
    const QString plugin = libDir().filePath("vexolith/processes/libfemmodel.so");
    if(!dlopen(plugin.toLocal8Bit().constData(), RTLD_NOW | RTLD_GLOBAL)) {
      error = QString::fromLocal8Bit(dlerror());
      return;
    }
    setup.getStack("Stack1", Process::CreateStack);
    mesh = setup.getMesh("Stack1", Process::CurrentStack);
    const bench::TriangleGrid grid = bench::triangleGrid(*mesh, "FEM", 80, 8);
    mesh->setCCName("FEM");
    auto& ia = mesh->indexAttr();
    std::vector<CCIndex> end;
    for(CCIndex v : grid.vertices) {
      ia[v].pos *= 20.0;
      if(ia[v].pos[0] == 0)
        end.push_back(v);
    }
    if(!runOn(grid.faces, "Create Elements") || !runOn(end, "Set Dirichlet"))
      return;
    setup.getProcess(model + "Diffusion Derivs")->setParm("Decay Constant", "0.04");
    solver = setup.getProcess(model + "Morphogen Solver");
  }

  bool runOn(const std::vector<CCIndex>& cells, const char* process)
  {
    auto& ia = mesh->indexAttr();
    for(CCIndex c : cells)
      ia[c].selected = true;
    const bool done = setup.getProcess(model + process)->run();
    for(CCIndex c : cells)
      ia[c].selected = false;
    if(!done)
      error = QString(process) + " failed";
    return done;
  }

  // Seconds per step of `steps` steps on the given number of threads, from the held vertices at 1
  // and the others at 0.
  double secondsPerStep(int threads, int steps)
  {
    vltSetOmpNumThreads(threads);
    auto& c = mesh->attributes.attrMap<CCIndex, fem::MorphogenData>("Morphogen", true);
    const auto& fixed = mesh->attributes.attrMap<CCIndex, fem::MorphogenDirichlet>("Morphogen Dirichlet", true);
    for(auto& entry : c)
      entry.second.value = fixed[entry.first].dirichlet ? 1 : 0;
    solver->initialize(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    int done = 0;
    while(done < steps && solver->step())
      ++done;
    return 1e-3 * elapsedMs(t0) / std::max(1, done);
  }
};

// One plain spinning thread per processor, at the priority of the others, while it lives.
class BusyMachine {
public:
  BusyMachine()
  {
    for(int i = 0; i < omp_get_num_procs(); ++i)
      threads.emplace_back([this] {
        while(!stop.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyMachine()
  {
    stop = true;
    for(std::thread& t : threads)
      t.join();
  }

private:
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
};

void BM_MorphogenStripBusyMachine(benchmark::State& state)
{
  static MorphogenStrip strip;
  if(!strip.solver) {
    state.SkipWithError(("no morphogen strip: " + strip.error).toStdString().c_str());
    return;
  }
  const int program = vltSetOmpNumThreads(0);
  const int steps = 20;
  double all = 0, one = 0;
  {
    const BusyMachine busy;
    for(auto _ : state) {
      const double s = strip.secondsPerStep(program, steps);
      state.SetIterationTime(s * steps);
      all += s;
      one += strip.secondsPerStep(1, steps);
    }
  }
  vltSetOmpNumThreads(program);
  const double n = double(state.iterations());
  state.counters["threads"] = program;
  state.counters["ms_per_step"] = 1e3 * all / n;
  state.counters["ms_per_step_one_thread"] = 1e3 * one / n;
  state.counters["x_one_thread"] = all / one;
}

} // namespace

// Range 0 stands for all threads.
BENCHMARK(BM_MeinhardtEulerStep)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ScipyMeinhardt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PolarGrowthStep)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_MorphogenStripBusyMachine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
