// Steps per second of a model run from the main window against the same run without a window.
// The model is the FEM model's morphogen solver (models/femmodel, also named as with --addlibrary
// for a process folder set elsewhere): Euler steps on a sheet of 224 x 224 unit squares (100352
// triangles) held at c = 1 along x = 0, with decay. Headless, the solver runs on a host without window; from the window it
// is launched as the Run action launches it (on the worker thread, the window refreshing the
// panels, the render arrays and the view as the steps go), on the display when there is one (under
// Xvfb, Mesa draws the frames) and otherwise on the offscreen platform. All runs start from the
// same field and run to the same convergence; the ratio printed is the time per step over the
// headless one.

#include "MessageBoxes.h"
#include "MorphogenData.h"
#include "TriangleGrid.h"
#include "Vexolith.h"

#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "core/ProcessData.h"
#include "core/ProcessDefinition.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <QApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

using namespace vlt;

namespace {

const unsigned Side = 224;  // 100352 triangles
const QString Model = QStringLiteral("Model/FEM Morphogen/");
const QString SolverName = Model + "Morphogen Solver";

// Failures of the window's run are printed, not shown in a box nobody closes.
class PrintedBoxes : public MessageBoxes {
public:
  bool failed = false;
  void critical(QWidget*, const QString& title, const QString& text) override
  {
    failed = true;
    std::cerr << title.toStdString() << " " << text.toStdString() << std::endl;
  }
};

// Sets a value of a process's definition, which every host's instance takes when it is asked for.
void define(const QString& process, const QString& parm, const QString& value)
{
  ProcessDefinition& d = processes[Model + process];
  d.parms[d.parmNames.indexOf(parm)] = value;
}

// The sheet with an element on every face and x = 0 held at 1, built in the mesh by the model's
// own set-up processes of the host.
void buildSheet(Process& host, Mesh& mesh)
{
  const bench::TriangleGrid grid = bench::triangleGrid(mesh, "FEM", Side);
  mesh.setCCName("FEM");
  auto& ia = mesh.indexAttr();
  for(CCIndex v : grid.vertices)
    ia[v].pos *= double(Side);
  for(CCIndex f : grid.faces)
    ia[f].selected = true;
  if(!host.getProcess(Model + "Create Elements")->run())
    std::cerr << "Create Elements failed" << std::endl;
  for(CCIndex f : grid.faces)
    ia[f].selected = false;
  for(CCIndex v : grid.vertices)
    ia[v].selected = ia[v].pos[0] == 0;
  if(!host.getProcess(Model + "Set Dirichlet")->run())
    std::cerr << "Set Dirichlet failed" << std::endl;
  for(CCIndex v : grid.vertices)
    ia[v].selected = false;
}

// The field the runs start from: the held vertices at 1, the others at 0.
void restart(Mesh& mesh)
{
  auto& c = mesh.attributes.attrMap<CCIndex, fem::MorphogenData>("Morphogen", true);
  const auto& fixed = mesh.attributes.attrMap<CCIndex, fem::MorphogenDirichlet>("Morphogen Dirichlet", true);
  for(auto& entry : c)
    entry.second.value = fixed[entry.first].dirichlet ? 1 : 0;
}

struct Figures {
  double seconds = 0;
  unsigned steps = 0;
  double perSecond() const { return seconds > 0 ? steps / seconds : 0; }
};
std::map<QString, Figures> figures;

struct Window {
  QTemporaryDir settings;
  PrintedBoxes boxes;
  std::unique_ptr<Vexolith> window;
  Mesh* mesh = nullptr;

  Window()
  {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    MessageBoxes::install(&boxes);
    window = std::make_unique<Vexolith>(QCoreApplication::applicationDirPath(), QStringList{VLT_FEMMODEL_PLUGIN});
    window->resize(1000, 800);
    window->show();
    define("Diffusion Derivs", "Decay Constant", "0.04");
    define("Diffusion Derivs", "Solver Method", "Euler");
    define("Morphogen Solver", "Method", "Euler");
    define("Morphogen Solver", "Dt", "0.2");
    define("Morphogen Solver", "Step", "0.2");
    define("Morphogen Solver", "Converge Threshold", "1e-2");
    define("Morphogen Solver", "Print Stats", "Yes");
    window->addImgData("Stack1");
    Process& setup = *window->globalProcess();
    setup.processData()->currentStackName = "Stack1";
    mesh = setup.currentMesh();
    buildSheet(setup, *mesh);
    mesh->updateAll();
    window->updateStateFromProcess(nullptr, true);
    QCoreApplication::processEvents();
  }
};

struct Headless {
  SetupProcess setup;
  Mesh* mesh = nullptr;
  Headless()
  {
    setup.getStack("Stack1", Process::CreateStack);
    mesh = setup.getMesh("Stack1", Process::CurrentStack);
    buildSheet(setup, *mesh);
  }
};

// One window for the whole program, closed before the application ends; the headless host beside
// it.
std::unique_ptr<Window> theWindow;
std::unique_ptr<Headless> theHeadless;

Window& window()
{
  if(!theWindow)
    theWindow = std::make_unique<Window>();
  return *theWindow;
}

void BM_ModelHeadless(benchmark::State& state)
{
  window();  // the definitions of the model's processes
  if(!theHeadless)
    theHeadless = std::make_unique<Headless>();
  Headless& h = *theHeadless;
  for(auto _ : state) {
    restart(*h.mesh);
    const auto t0 = std::chrono::steady_clock::now();
    Process* solver = h.setup.getProcess(SolverName);
    if(!solver->initialize(nullptr) || !solver->run() || !solver->finalize(nullptr)) {
      state.SkipWithError("the headless run failed");
      return;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    figures["headless"] = {s, solver->stepsDone()};
  }
  state.counters["steps"] = figures["headless"].steps;
  state.counters["steps/s"] = figures["headless"].perSecond();
}

// The run launched as the Run action launches it; with everyStep the window refreshes after every
// step, as it did before it kept to the screen's frame rate (and does while it records a movie).
void runFromWindow(benchmark::State& state, const QString& key, bool everyStep)
{
  Window& w = window();
  ProcessData& data = *w.window->globalProcess()->processData();
  const double paced = data.refreshInterval;
  if(everyStep)
    data.refreshInterval = 0;
  for(auto _ : state) {
    restart(*w.mesh);
    QEventLoop loop;
    const auto done = QObject::connect(w.window.get(), &Vexolith::processFinished, &loop, &QEventLoop::quit);
    const auto t0 = std::chrono::steady_clock::now();
    if(!w.window->launchProcess(SolverName, processes[SolverName].parms, Process::run_action, true)) {
      state.SkipWithError("the window did not start the run");
      break;
    }
    // A failed run emits no processFinished: its box ends the wait.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if(w.boxes.failed)
        loop.quit();
    });
    poll.start(50);
    loop.exec();
    QObject::disconnect(done);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if(w.boxes.failed) {
      state.SkipWithError("the window's run failed");
      break;
    }
    state.SetIterationTime(s);
    figures[key] = {s, w.window->globalProcess()->getProcess(SolverName)->stepsDone()};
  }
  data.refreshInterval = paced;
  state.counters["steps"] = figures[key].steps;
  state.counters["steps/s"] = figures[key].perSecond();
}

void BM_ModelFromWindow(benchmark::State& state) { runFromWindow(state, "window", false); }
void BM_ModelFromWindowEveryStep(benchmark::State& state) { runFromWindow(state, "window, every step", true); }

}

BENCHMARK(BM_ModelHeadless)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ModelFromWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ModelFromWindowEveryStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

int main(int argc, char** argv)
{
  // Without a display, the window's refresh path runs on the offscreen platform.
  if(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  theHeadless.reset();
  theWindow.reset();
  const Figures& h = figures["headless"];
  for(const auto& [key, f] : figures)
    if(key != "headless" && h.steps && f.steps)
      std::printf("morphogen model on %u triangles, steps per second: headless %.2f (%u steps), %s %.2f (%u steps), "
                  "time per step / headless %.3f\n",
                  2 * Side * Side, h.perSecond(), h.steps, qPrintable(key), f.perSecond(), f.steps,
                  h.perSecond() / f.perSecond());
  return 0;
}
