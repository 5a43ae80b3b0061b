// A run that fails on a parameter changes nothing: every process of every library in the process
// folder, given a text that is not a number in a parameter whose default is one, or the name of
// data that does not exist in a parameter that names data, either takes the text or fails with the
// stacks and their voxels, the meshes' complexes and every attribute as they were.

#include "AttributeState.h"
#include "CCTestMeshes.h"
#include "ComplexState.h"
#include "Surfaces.h"

#include "algo/UpdateGeometry.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/Process.h"
#include "core/Registration.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <QGLViewer/mouseGrabber.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

using namespace vlt;
using namespace vlt::test;

namespace {

// What the mesh of a state holds current.
enum class Layout { HalfSelected, NoneSelected, Volumes };

// A stack of 12 x 12 x 8 voxels whose main store holds a bright ball on a ramp and whose work
// store holds two labelled boxes, and its mesh: a plane through the stack, its faces labelled by
// quadrant, with a signal "Signal" on its vertices and faces, and two labelled cubes of volumes.
// The plane is current, the cells of one half of it selected or none; or the cubes are.
void fill(SetupProcess& setup, Layout layout)
{
  const bool selection = layout == Layout::HalfSelected;
  Stack* stack = setup.getStack("Stack1", Process::CreateStack);
  ASSERT_NE(stack, nullptr);
  stack->setSize(Vector<3, unsigned>(12u, 12u, 8u));
  stack->setStep(Vector<3, double>(1.0, 1.0, 1.0));
  Store* main = stack->getStore(Stack::MainStore, Stack::CreateStore);
  Store* work = stack->getStore(Stack::WorkStore, Stack::CreateStore);
  ASSERT_TRUE(main && work);
  for(unsigned z = 0; z < 8; ++z)
    for(unsigned y = 0; y < 12; ++y)
      for(unsigned x = 0; x < 12; ++x) {
        const std::size_t i = x + 12 * (y + 12 * z);
        const double r = std::hypot(std::hypot(x - 6.0, y - 6.0), z - 4.0);
        main->data()[i] = ushort(r < 3.0 ? 40000 : 500 * z + 30 * x);
        work->data()[i] = ushort(z > 1 && z < 6 && y > 1 && y < 10 ? (x < 6 ? 1 : 2) : 0);
      }
  work->setLabels(true);
  stack->labelCounter = 2;
  stack->setCurrentStoreName(Stack::MainStore);

  Mesh* mesh = setup.getMesh("Stack1", Process::CurrentStack);
  ASSERT_NE(mesh, nullptr);
  const Cells cells = addSurface(*mesh, "Surface", plane(6, 6, 1.5, 4.0, 1.5, 1.5));
  AttrMap<CCIndex, CCIndexData>& ia = mesh->indexAttr();
  AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
  for(std::size_t i = 0; i < cells.faces.size(); ++i) {
    CCIndexData& f = ia[cells.faces[i]];
    f.label = 1 + int(f.pos[0] > 6.0) + 2 * int(f.pos[1] > 6.0);
    f.selected = selection && f.pos[0] < 6.0;
    signal[cells.faces[i]] = 1000.0 + 100.0 * std::sin(f.pos[0]) * std::cos(f.pos[1]);
  }
  for(CCIndex v : cells.vertices) {
    CCIndexData& d = ia[v];
    d.selected = selection && d.pos[0] < 6.0;
    signal[v] = 1000.0 + 100.0 * std::sin(d.pos[0]) * std::cos(d.pos[1]);
  }
  const cctest::Soup cubes = cctest::twoCubes();
  CCStructure& volumes = mesh->ccStructure("Cubes");
  ASSERT_TRUE(cctest::build(volumes, cubes));
  for(unsigned k = 0; k < 12; ++k)
    ia[cubes.vertices[k]].pos = Vector<3, double>(3.0 + 3.0 * (k % 3), 3.0 + 3.0 * (k / 3 % 2), 2.0 + 3.0 * (k / 6));
  for(unsigned k = 0; k < 2; ++k)
    ia[cubes.volumes[k]].label = 5 + int(k);
  ASSERT_TRUE(updateGeometry(volumes, ia));
  updateVolumeGeometry(volumes, ia);
  for(CCIndex f : cubes.faces)
    signal[f] = 500.0 + 10.0 * ia[f].pos[0];
  mesh->setCCName(layout == Layout::Volumes ? "Cubes" : "Surface");
  mesh->setSignal("Signal");
  mesh->labelCounter = 6;
}

// What a run may change in the record: every stack with its stores' voxels, and every mesh with
// its complexes and attributes.
struct RecordState {
  std::map<QString, std::tuple<Vector<3, unsigned>, Vector<3, double>, Vector<3, double>>> grids;
  std::map<QString, std::vector<ushort>> voxels;
  std::map<QString, ComplexState> complexes;
  std::map<QString, AttributeState> attributes;
  std::map<QString, int> counters;
};

RecordState recordState(const Process& record)
{
  RecordState s;
  for(Stack* stack : record.stacks()) {
    s.grids[stack->name()] = {stack->size(), stack->step(), stack->origin()};
    s.counters["stack " + stack->name()] = stack->labelCounter;
    for(Store* store : stack->stores())
      s.voxels[stack->name() + "/" + store->name()] =
        std::vector<ushort>(store->data().begin(), store->data().end());
  }
  for(auto it = record.meshes().begin(); it != record.meshes().end(); ++it) {
    Mesh& mesh = *it.value();
    for(const QString& cc : mesh.ccNames())
      s.complexes[it.key() + "/" + cc] = complexState(mesh, cc);
    s.attributes[it.key()] = attributeState(mesh.attributes);
    s.counters["mesh " + it.key()] = mesh.labelCounter;
  }
  return s;
}

// What differs between two states, or "".
std::string changes(const RecordState& before, const RecordState& after)
{
  QStringList changed;
  auto keys = [&](const auto& a, const auto& b, const QString& what) {
    for(const auto& entry : b) {
      const auto it = a.find(entry.first);
      if(it == a.end())
        changed << "added " + what + " " + entry.first;
      else if(!(it->second == entry.second))
        changed << "changed " + what + " " + entry.first;
    }
    for(const auto& entry : a)
      if(b.count(entry.first) == 0)
        changed << "gone " + what + " " + entry.first;
  };
  keys(before.grids, after.grids, "grid");
  keys(before.voxels, after.voxels, "voxels");
  keys(before.complexes, after.complexes, "complex");
  keys(before.counters, after.counters, "label counter");
  for(const auto& entry : after.attributes) {
    const auto it = before.attributes.find(entry.first);
    const std::string text = changedAttributes(it == before.attributes.end() ? AttributeState() : it->second,
                                               entry.second);
    if(!text.empty())
      changed << "mesh " + entry.first + ": " + QString::fromStdString(text);
  }
  return changed.join("; ").toStdString();
}

// A default that reads as a number, or as a list of them.
bool numeric(const QString& value)
{
  const QStringList parts = value.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts);
  if(parts.isEmpty())
    return false;
  for(const QString& part : parts) {
    bool ok = false;
    part.toDouble(&ok);
    if(!ok)
      return false;
  }
  return true;
}

// A parameter that names data to read or write: a stack, store, complex, labeling, heat map,
// signal, axis or attribute (files, functions and processes are left out).
bool namesData(const QString& parm)
{
  static const QRegularExpression data("Stack|Store|CC|Complex|Labeling|Heat|Signal|Axis|Attribute|Map");
  static const QRegularExpression other("File|file|Func|Unit|Derivs|Process|Solver|Editor|Contour|Color");
  return parm.contains(data) && !parm.contains(other);
}

void loadProcessLibraries()
{
  for(const QFileInfo& f : QDir(VLT_PROCESS_DIR).entryInfoList({"*.so"}, QDir::Files, QDir::Name))
    ASSERT_NE(dlopen(QFile::encodeName(f.filePath()).constData(), RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
  ASSERT_FALSE(Registration::factories.empty());
}

// A run's parameters: the names set and the values they take.
using Settings = std::vector<std::pair<QString, QString>>;

// Runs every registered process once per layout and per setting that `cases` gives for its
// parameter names and defaults; counts the runs that fail and lists those that changed the record
// ("<process> / <settings> (layout): what changed (the failure)").
void runEveryProcess(const std::function<std::vector<Settings>(const QStringList&, const QStringList&)>& cases,
                     int& failures, QStringList& changedByFailures)
{
  const char* const layoutNames[] = {"half selected", "nothing selected", "volumes"};
  const auto factories = Registration::factories;
  for(const auto& factory : factories) {
    std::vector<Settings> settings;
    {
      SetupProcess setup;
      factory->reload();
      const Process* p = (*factory)(setup);
      settings = cases(p->parmNames(), p->parmDefaults());
    }
    for(const Settings& set : settings)
      for(int layout = 0; layout < 3; ++layout) {
        SetupProcess setup;
        ASSERT_NO_FATAL_FAILURE(fill(setup, Layout(layout)));
        factory->reload();
        Process* p = (*factory)(setup);
        ASSERT_NE(p, nullptr);
        QStringList shown;
        for(const auto& [parm, value] : set) {
          p->setParm(parm, value);
          shown << parm + " = " + value;
        }
        // Interactive processes step until the user stops them: the stop stands before they
        // start, so they take one step.
        const bool interactive = dynamic_cast<qglviewer::MouseGrabber*>(p) != nullptr;
        const RecordState before = recordState(setup);
        progressClearCancel();
        QString failure;
        bool started = false;
        try {
          started = p->initialize(nullptr);
          if(!started)
            failure = p->errorMessage().isEmpty() ? QString("initialize false") : p->errorMessage();
          else {
            if(interactive)
              progressCancel();
            p->clearErrorMessage();
            if(!p->run() && !progressCanceled())
              failure = p->errorMessage().isEmpty() ? QString("run false") : p->errorMessage();
          }
        } catch(const QString& text) {
          failure = text.isEmpty() ? QString("thrown") : text;
        } catch(const UserCancelException&) {
        } catch(const std::exception& e) {
          failure = e.what();
        }
        if(interactive) {
          progressClearCancel();
          if(started)
            p->finalize(nullptr);
        }
        if(failure.isEmpty())
          continue;
        ++failures;
        const std::string changed = changes(before, recordState(setup));
        if(!changed.empty())
          changedByFailures << p->name() + " / " + shown.join(", ") + " (" + layoutNames[layout] + "): "
                                 + QString::fromStdString(changed) + " (" + failure + ")";
      }
    factory->reload();
  }
  progressClearCancel();
}

// Runs every process on the settings `cases` gives; at least `atLeast` runs must fail, and none
// that fails may change the record.
void expectFailedRunsChangeNothing(
  const std::function<std::vector<Settings>(const QStringList&, const QStringList&)>& cases, int atLeast)
{
  ASSERT_NO_FATAL_FAILURE(loadProcessLibraries());
  int failures = 0;
  QStringList changedByFailures;
  ASSERT_NO_FATAL_FAILURE(runEveryProcess(cases, failures, changedByFailures));
  EXPECT_GT(failures, atLeast);
  EXPECT_TRUE(changedByFailures.isEmpty()) << changedByFailures.size() << " failed runs changed data:\n"
                                           << changedByFailures.join("\n").toStdString();
}

} // namespace

TEST(ParameterFailures, ARunThatFailsOnANumberThatDoesNotParseChangesNothing)
{
  expectFailedRunsChangeNothing(
    [](const QStringList& names, const QStringList& defaults) {
      std::vector<Settings> cases;
      for(int k = 0; k < names.size(); ++k)
        if(numeric(defaults[k]))
          cases.push_back({{names[k], "abc"}});
      return cases;
    },
    900);
}

// A name of data the record does not hold, as input or as output, alone or with a number that
// does not parse: a run that fails leaves no stack, store, complex, labeling or attribute made or
// emptied behind.
TEST(ParameterFailures, ARunThatFailsOnANameOfMissingDataChangesNothing)
{
  expectFailedRunsChangeNothing(
    [](const QStringList& names, const QStringList& defaults) {
      std::vector<Settings> cases;
      for(int n = 0; n < names.size(); ++n) {
        if(!namesData(names[n]) || numeric(defaults[n]))
          continue;
        cases.push_back({{names[n], "Missing"}});
        for(int k = 0; k < names.size(); ++k)
          if(numeric(defaults[k]))
            cases.push_back({{names[n], "Missing"}, {names[k], "abc"}});
      }
      return cases;
    },
    4000);
}
