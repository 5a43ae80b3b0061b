// Steps per second of a model run from the main window against the same run without a window,
// and what the program costs at rest.
// The model is the FEM model's morphogen solver (models/femmodel, also named as with
// --addlibrary), held at c = 1 along x = 0, with decay, on two meshes of unit squares: a sheet of
// 224 x 224 (100352 triangles, Euler steps), whose steps are long, and a strip of 20 x 2 (80
// triangles, the solver's own defaults: Backward Euler), whose steps take well under a millisecond,
// so that what the window adds to every step shows. Headless, the solver runs on a host without
// window; from the window it is launched as the Run action launches it (on the worker thread, the
// window refreshing the panels, the render arrays and the view as the steps go), on the display
// when there is one (under Xvfb, Mesa draws the frames) and otherwise on the offscreen platform.
// Beside them one direct solve ("Diffusion Direct") of a strip 120 x 0.5 of 26411 vertices held at
// 1 and 0 at its ends: a single step of some 3500 short iterations of the linear solver, whose
// loops suffer most when the window's idle threads are kept beside the worker's.
// OpenMP's threads wait as the runtime has them wait (as in the program): a shorter spin puts the
// team's threads to sleep between those iterations, and on a loaded machine waking them again
// costs the direct solve several times its work.
// Beside a busy load (as many spinning processes as 4x the cores, for those runs only), the same
// direct solve from the window, with the program's threads and with one thread: its short loops
// must not leave the worker's threads waiting for cores the load holds.
// All runs of a mesh start from the same field and run to the same convergence; the ratio printed
// is the time per step over the headless one, each of the fastest of its runs (the machine may be
// busy with other work).
// At rest: the program itself on the display, in its default style, with a view file of a stack
// and a mesh opened, and then nothing done for 20 s: its CPU time (user and system, of all its
// threads, the software renderer's included) over that time.

#include "MessageBoxes.h"
#include "MorphogenData.h"
#include "TriangleGrid.h"
#include "Vexolith.h"

#include "base/Environment.h"
#include "base/HostVector.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "core/ProcessData.h"
#include "core/ProcessDefinition.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace vlt;

namespace {

const QString Model = QStringLiteral("Model/FEM Morphogen/");
const QString SolverName = Model + "Morphogen Solver";

// A mesh of nx x ny unit squares and the values the model's processes run with on it (the others
// at their defaults).
struct Shape {
  struct Value {
    const char* process;
    const char* parm;
    const char* value;
  };
  const char* name;
  unsigned nx, ny;
  std::vector<Value> values;
  double side = 1;          // of the squares
  bool heldAtBothEnds = false;  // at 1 along x = 0 and at 0 along the far end
  unsigned triangles() const { return 2 * nx * ny; }
};

const Shape Sheet{"sheet",
                  224,
                  224,
                  {{"Diffusion Derivs", "Decay Constant", "0.04"},
                   {"Diffusion Derivs", "Solver Method", "Euler"},
                   {"Morphogen Solver", "Method", "Euler"},
                   {"Morphogen Solver", "Dt", "0.2"},
                   {"Morphogen Solver", "Step", "0.2"},
                   {"Morphogen Solver", "Converge Threshold", "1e-2"},
                   {"Morphogen Solver", "Print Stats", "Yes"}}};
const Shape Strip{"strip", 20, 2, {{"Diffusion Derivs", "Decay Constant", "0.04"}}};
// One direct solve of the linear profile on a strip 120 x 0.5 of squares of 0.05 (26411 vertices,
// some 3500 iterations of the linear solver).
const Shape Direct{"direct strip",
                   2400,
                   10,
                   {{"Diffusion Derivs", "Solver Method", "Diffusion Direct"},
                    {"Morphogen Solver", "Method", "Diffusion Direct"},
                    {"Morphogen Solver", "CG Max Iter", "20000"}},
                   0.05,
                   true};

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

// Sets the values of the model's definitions, which every host's instance takes when it is asked
// for.
void define(const Shape& shape)
{
  for(auto d = processes.begin(); d != processes.end(); ++d)
    if(d.key().startsWith(Model))
      d->parms = d->parmDefaults;
  for(const Shape::Value& v : shape.values) {
    ProcessDefinition& d = processes[Model + v.process];
    d.parms[d.parmNames.indexOf(v.parm)] = v.value;
  }
}

// The shape with an element on every face and x = 0 held at 1 (and the far end at 0), built in the
// emptied mesh by the model's own set-up processes of the host.
void build(Process& host, Mesh& mesh, const Shape& shape)
{
  mesh.reset();
  const bench::TriangleGrid grid = bench::triangleGrid(mesh, "FEM", shape.nx, shape.ny);
  mesh.setCCName("FEM");
  auto& ia = mesh.indexAttr();
  for(CCIndex v : grid.vertices)
    ia[v].pos *= double(shape.nx) * shape.side;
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
  if(shape.heldAtBothEnds) {
    const double end = double(shape.nx) * shape.side;
    for(CCIndex v : grid.vertices)
      ia[v].selected = ia[v].pos[0] == end;
    Process* hold = host.getProcess(Model + "Set Dirichlet");
    hold->setParm("Values", "0");
    if(!hold->run())
      std::cerr << "Set Dirichlet failed" << std::endl;
    hold->setParm("Values", "1");
  }
  for(CCIndex v : grid.vertices)
    ia[v].selected = false;
}

// The field the runs start from: the held vertices at their values, the others at 0.
void restart(Mesh& mesh)
{
  auto& c = mesh.attributes.attrMap<CCIndex, fem::MorphogenData>("Morphogen", true);
  const auto& fixed = mesh.attributes.attrMap<CCIndex, fem::MorphogenDirichlet>("Morphogen Dirichlet", true);
  for(auto& entry : c) {
    const fem::MorphogenDirichlet& held = fixed[entry.first];
    entry.second.value = held.dirichlet ? held.value : 0;
  }
}

struct Figures {
  double seconds = 0;
  unsigned steps = 0;
  double perSecond() const { return seconds > 0 ? steps / seconds : 0; }
  double msPerStep() const { return steps ? 1e3 * seconds / steps : 0; }
  void keepFastest(double s, unsigned n)
  {
    if(!steps || s < seconds)
      *this = {s, n};
  }
};
// By shape, then by the way it ran.
std::map<QString, std::map<QString, Figures>> figures;

struct Window {
  QTemporaryDir settings;
  PrintedBoxes boxes;
  std::unique_ptr<Vexolith> window;
  Mesh* mesh = nullptr;
  const Shape* shape = nullptr;

  Window()
  {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    MessageBoxes::install(&boxes);
    window = std::make_unique<Vexolith>(QCoreApplication::applicationDirPath(), QStringList{VLT_FEMMODEL_PLUGIN});
    window->resize(1000, 800);
    window->show();
    window->addImgData("Stack1");
    Process& setup = *window->globalProcess();
    setup.processData()->currentStackName = "Stack1";
    mesh = setup.currentMesh();
    QCoreApplication::processEvents();
  }

  void load(const Shape& s)
  {
    define(s);
    if(shape == &s)
      return;
    build(*window->globalProcess(), *mesh, s);
    mesh->updateAll();
    window->updateStateFromProcess(nullptr, true);
    QCoreApplication::processEvents();
    shape = &s;
  }
};

struct Headless {
  SetupProcess setup;
  Mesh* mesh = nullptr;
  const Shape* shape = nullptr;
  Headless()
  {
    setup.getStack("Stack1", Process::CreateStack);
    mesh = setup.getMesh("Stack1", Process::CurrentStack);
  }
  void load(const Shape& s)
  {
    define(s);
    if(shape != &s)
      build(setup, *mesh, s);
    shape = &s;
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

// The window draws what the last run left to draw before the next one starts.
void settle()
{
  const auto t0 = std::chrono::steady_clock::now();
  while(std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(300))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void runHeadless(benchmark::State& state, const Shape& shape)
{
  window();  // the definitions of the model's processes
  if(!theHeadless)
    theHeadless = std::make_unique<Headless>();
  Headless& h = *theHeadless;
  h.load(shape);
  Figures& f = figures[shape.name]["headless"];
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
    f.keepFastest(s, solver->stepsDone());
  }
  state.counters["steps"] = f.steps;
  state.counters["steps/s"] = f.perSecond();
}

// The run launched as the Run action launches it; with everyStep the window refreshes after every
// step, as it did before it kept to the screen's frame rate (and does while it records a movie).
void runFromWindow(benchmark::State& state, const Shape& shape, const QString& key, bool everyStep)
{
  Window& w = window();
  w.load(shape);
  ProcessData& data = *w.window->globalProcess()->processData();
  const double paced = data.refreshInterval;
  if(everyStep)
    data.refreshInterval = 0;
  Figures& f = figures[shape.name][key];
  for(auto _ : state) {
    restart(*w.mesh);
    settle();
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
    f.keepFastest(s, w.window->globalProcess()->getProcess(SolverName)->stepsDone());
  }
  data.refreshInterval = paced;
  state.counters["steps"] = f.steps;
  state.counters["steps/s"] = f.perSecond();
}

// While it lives, 4x the cores of processes spin at the ordinary priority.
class BusyLoad {
public:
  BusyLoad()
  {
    const unsigned n = 4 * std::max(1u, std::thread::hardware_concurrency());
    for(unsigned i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if(pid == 0)
        for(volatile unsigned long k = 0;; ++k) {
        }
      if(pid > 0)
        children.push_back(pid);
    }
  }
  ~BusyLoad()
  {
    for(pid_t pid : children)
      kill(pid, SIGKILL);
    for(pid_t pid : children)
      waitpid(pid, nullptr, 0);
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

private:
  std::vector<pid_t> children;
};

// The window's direct solve beside the busy load, with the program's threads or with one.
void runDirectBusy(benchmark::State& state, const QString& key, bool oneThread)
{
  window();
  const int threads = vltOmpNumThreads;
  if(oneThread)
    vltSetOmpNumThreads(1);
  {
    const BusyLoad load;
    runFromWindow(state, Direct, key, false);
  }
  vltSetOmpNumThreads(threads);
}

void BM_ModelHeadless(benchmark::State& state) { runHeadless(state, Sheet); }
void BM_ModelFromWindow(benchmark::State& state) { runFromWindow(state, Sheet, "window", false); }
void BM_ModelFromWindowEveryStep(benchmark::State& state) { runFromWindow(state, Sheet, "window, every step", true); }
void BM_StripHeadless(benchmark::State& state) { runHeadless(state, Strip); }
void BM_StripFromWindow(benchmark::State& state) { runFromWindow(state, Strip, "window", false); }
void BM_DirectHeadless(benchmark::State& state) { runHeadless(state, Direct); }
void BM_DirectFromWindow(benchmark::State& state) { runFromWindow(state, Direct, "window", false); }
void BM_DirectFromWindowBusy(benchmark::State& state) { runDirectBusy(state, "window, busy", false); }
void BM_DirectFromWindowBusyOneThread(benchmark::State& state) { runDirectBusy(state, "window, busy, one thread", true); }

// ---- At rest

const double RestSeconds = 20;

// User and system clock ticks of a process and all its threads so far; -1 when unreadable.
long long cpuTicks(qint64 pid)
{
  QFile file(QString("/proc/%1/stat").arg(pid));
  if(!file.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray text = file.readAll();
  // The command name in parentheses may hold blanks; utime and stime are the 12th and 13th
  // fields after it.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// A stack of 128 x 128 x 64 voxels and a mesh of 224 x 224 squares over it, saved by the program's
// own processes, and a view file that opens both; the name of the view file, empty on failure.
QString writeRestView(const QTemporaryDir& dir)
{
  SetupProcess host;
  Stack* stack = host.getStack("Stack1", Process::CreateStack);
  const Vector<3, unsigned> size(128u, 128u, 64u);
  stack->setSize(size);
  stack->setStep(Vector<3, double>(1, 1, 1));
  HostVector<ushort>& voxels = stack->getStore(Stack::MainStore, Stack::CreateStore)->data();
  for(size_t i = 0; i < voxels.size(); ++i)
    voxels[i] = ushort((i * 2654435761u) >> 20);
  Mesh* mesh = host.getMesh("Stack1", Process::CurrentStack);
  const bench::TriangleGrid grid = bench::triangleGrid(*mesh, "Sheet", 224);
  mesh->setCCName("Sheet");
  for(CCIndex v : grid.vertices)
    mesh->indexAttr()[v].pos *= 128.0;
  const QString stackFile = dir.filePath("rest.vlts"), meshFile = dir.filePath("rest.vltm");
  Process* saveStack = host.getProcess("Stack/System/Save");
  Process* saveMesh = host.getProcess("Mesh/System/Save");
  if(!saveStack || !saveMesh)
    return QString();
  saveStack->setParms({"Stack1", Stack::MainStore, stackFile, "1"});
  saveMesh->setParms({"Stack1", meshFile, "No"});
  if(!saveStack->run() || !saveMesh->run())
    return QString();
  const QString view = dir.filePath("rest.vltv");
  QFile out(view);
  if(!out.open(QIODevice::WriteOnly | QIODevice::Text))
    return QString();
  out.write(QString("[Main]\nVLTVersion: 2.0\n\n[Stack1]\nStackFile: %1\nMeshFile: %2\n").arg(stackFile, meshFile).toUtf8());
  return view;
}

struct Rest {
  long long ticks = -1;
  double seconds = 0;
  double percent() const { return seconds > 0 ? 100.0 * ticks / (seconds * sysconf(_SC_CLK_TCK)) : 0; }
};
Rest rest;

// The program with the view open, then 20 s of nothing.
void BM_ProgramAtRest(benchmark::State& state)
{
  if(qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("the program at rest needs an X display (run under xvfb-run)");
    return;
  }
  window();  // the libraries whose processes save the files
  QTemporaryDir dir;
  const QString view = writeRestView(dir);
  if(view.isEmpty()) {
    state.SkipWithError("the view file of the program at rest was not written");
    return;
  }
  for(auto _ : state) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_STYLE_OVERRIDE");
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    // Into a file, which never fills up as a pipe nobody reads would and stop the program.
    const QString log = dir.filePath("program.log");
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(log);
    program.start(VLT_PROGRAM, {view});
    program.waitForStarted(30000);
    QString out;
    const auto t0 = std::chrono::steady_clock::now();
    while(!out.contains("Loaded view file") && program.state() == QProcess::Running
          && std::chrono::steady_clock::now() - t0 < std::chrono::minutes(3)) {
      program.waitForFinished(200);
      QFile file(log);
      if(file.open(QIODevice::ReadOnly))
        out = QString::fromUtf8(file.readAll());
    }
    if(!out.contains("Loaded view file")) {
      std::cerr << out.toStdString() << std::endl;
      state.SkipWithError("the program did not open the view");
      program.kill();
      program.waitForFinished(10000);
      break;
    }
    QThread::sleep(5);  // the first frames drawn
    const long long before = cpuTicks(program.processId());
    const auto start = std::chrono::steady_clock::now();
    QThread::usleep(static_cast<unsigned long>(RestSeconds * 1e6));
    const long long after = cpuTicks(program.processId());
    rest.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rest.ticks = before < 0 || after < 0 ? -1 : after - before;
    state.SetIterationTime(rest.seconds);
    program.kill();
    program.waitForFinished(10000);
  }
  state.counters["ticks"] = double(rest.ticks);
  state.counters["% of a core"] = rest.percent();
}

}

BENCHMARK(BM_ModelHeadless)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ModelFromWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ModelFromWindowEveryStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_StripHeadless)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_StripFromWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_DirectHeadless)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DirectFromWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DirectFromWindowBusyOneThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_DirectFromWindowBusy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ProgramAtRest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
  for(const Shape* shape : {&Sheet, &Strip, &Direct}) {
    auto& byRun = figures[shape->name];
    const Figures& h = byRun["headless"];
    for(const auto& [key, f] : byRun)
      if(key != "headless" && h.steps && f.steps)
        std::printf("morphogen model on %u triangles, steps per second: headless %.2f (%u steps), %s %.2f (%u steps), "
                    "time per step / headless %.3f\n",
                    shape->triangles(), h.perSecond(), h.steps, qPrintable(key), f.perSecond(), f.steps,
                    h.perSecond() / f.perSecond());
  }
  // The goals: a strip step from the window within 1.5 headless ones and a millisecond, a sheet
  // step within 1.2 headless ones.
  const Figures &stripHeadless = figures["strip"]["headless"], &stripWindow = figures["strip"]["window"];
  if(stripHeadless.steps && stripWindow.steps)
    std::printf("strip: ms per step headless %.3f, window %.3f; window / (1.5 headless + 1 ms) %.3f\n",
                stripHeadless.msPerStep(), stripWindow.msPerStep(),
                stripWindow.msPerStep() / (1.5 * stripHeadless.msPerStep() + 1));
  // A direct solve from the window within 1.5 headless ones.
  const Figures &directHeadless = figures["direct strip"]["headless"],
                &directWindow = figures["direct strip"]["window"];
  if(directHeadless.steps && directWindow.steps)
    std::printf("direct solve: s headless %.3f, window %.3f; window / headless %.3f\n", directHeadless.seconds,
                directWindow.seconds, directWindow.seconds / directHeadless.seconds);
  // Beside the busy load, the window's direct solve within 2 of its runs on one thread.
  const Figures &busy = figures["direct strip"]["window, busy"],
                &busyOne = figures["direct strip"]["window, busy, one thread"];
  if(busy.steps && busyOne.steps)
    std::printf("direct solve beside a load of 4x the cores: s window %.3f, window on one thread %.3f; window / one "
                "thread %.3f\n",
                busy.seconds, busyOne.seconds, busy.seconds / busyOne.seconds);
  if(rest.ticks >= 0)
    std::printf("program at rest with a stack and a mesh: %lld clock ticks in %.1f s, %.2f %% of a core\n", rest.ticks,
                rest.seconds, rest.percent());
  return 0;
}
