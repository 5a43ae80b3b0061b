// A run that fails on a parameter changes nothing, and a parameter that names nothing is refused:
// every process of every library in the process folder, given a text that is not a number in a
// parameter whose default is one, the name of data that does not exist in a parameter that names
// data, or a value outside a parameter's choices, either takes the text or fails with the stacks
// and their voxels, the meshes' complexes and every attribute as they were. A missing name is
// taken only as the name of data the run makes; a value outside the choices never.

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

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <QGLViewer/mouseGrabber.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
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
// The settings to run a process with, from its parameters.
using Cases = std::function<std::vector<Settings>(const ProcessParms&)>;

// How one run ended: the process and its settings, "<process> / <settings> (<layout>)", the
// failure ("" when it succeeded), and the record before it and as the run left it.
struct RunResult {
  QString process;
  const Settings& settings;
  QString what;
  QString failure;
  const RecordState& before;
  const Process& record;
};

// Runs every registered process once per layout and per setting that `cases` gives for it, and
// hands each run to `seen`.
void runEveryProcess(const Cases& cases, const std::function<void(const RunResult&)>& seen)
{
  const char* const layoutNames[] = {"half selected", "nothing selected", "volumes"};
  const auto factories = Registration::factories;
  for(const auto& factory : factories) {
    std::vector<Settings> settings;
    {
      SetupProcess setup;
      factory->reload();
      settings = cases(*(*factory)(setup));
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
          shown << parm + " = '" + value + "'";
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
        seen(RunResult{p->name(), set, p->name() + " / " + shown.join(", ") + " (" + layoutNames[layout] + ")", failure,
                       before, setup});
      }
    factory->reload();
  }
  progressClearCancel();
}

// Runs every process on the settings `cases` gives; at least `atLeast` runs must fail, none that
// fails may change the record, and each that succeeds must pass `mayPass` (which says what is
// wrong with it, or "").
void expectFailedRunsChangeNothing(const Cases& cases, int atLeast,
                                   const std::function<QString(const RunResult&)>& mayPass = nullptr)
{
  ASSERT_NO_FATAL_FAILURE(loadProcessLibraries());
  int failures = 0;
  QStringList changedByFailures, wrongPasses;
  ASSERT_NO_FATAL_FAILURE(runEveryProcess(cases, [&](const RunResult& run) {
    if(run.failure.isEmpty()) {
      if(mayPass) {
        const QString wrong = mayPass(run);
        if(!wrong.isEmpty())
          wrongPasses << run.what + ": " + wrong;
      }
      return;
    }
    ++failures;
    const std::string changed = changes(run.before, recordState(run.record));
    if(!changed.empty())
      changedByFailures << run.what + ": " + QString::fromStdString(changed) + " (" + run.failure + ")";
  }));
  EXPECT_GT(failures, atLeast);
  EXPECT_TRUE(changedByFailures.isEmpty()) << changedByFailures.size() << " failed runs changed data:\n"
                                           << changedByFailures.join("\n").toStdString();
  EXPECT_TRUE(wrongPasses.isEmpty()) << wrongPasses.size() << " runs should have been refused:\n"
                                     << wrongPasses.join("\n").toStdString();
}

// The name every missing-data case gives.
const QString missing = QStringLiteral("Missing");

// Data the run made under the missing name, holding something: a stack, a store, a complex with
// cells, or an attribute (signal, heat map, labeling, axis, ...) with entries whose own name,
// the last part of the attribute name, it is. "" when there is none, else what it made.
QString madeUnderMissingName(const RecordState& after)
{
  const auto named = [](const QString& key) { return key == missing || key.endsWith("/" + missing); };
  for(const auto& entry : after.grids)
    if(named(entry.first))
      return "stack " + entry.first;
  for(const auto& entry : after.voxels)
    if(named(entry.first))
      return "store " + entry.first;
  for(const auto& entry : after.complexes)
    if(named(entry.first))
      for(const auto& cells : entry.second.cells)
        if(!cells.empty())
          return "complex " + entry.first;
  for(const auto& [mesh, attributes] : after.attributes)
    for(const auto& [name, entry] : attributes)
      if((name == missing || name.endsWith("#" + missing)) && entry.first > 0)
          return "attribute " + mesh + "/" + name;
  return QString();
}

} // namespace

TEST(ParameterFailures, ARunThatFailsOnANumberThatDoesNotParseChangesNothing)
{
  expectFailedRunsChangeNothing(
    [](const ProcessParms& p) {
      const QStringList &names = p.parmNames(), &defaults = p.parmDefaults();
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
    [](const ProcessParms& p) {
      const QStringList &names = p.parmNames(), &defaults = p.parmDefaults();
      std::vector<Settings> cases;
      for(int n = 0; n < names.size(); ++n) {
        if(!namesData(names[n]) || numeric(defaults[n]))
          continue;
        cases.push_back({{names[n], missing}});
        for(int k = 0; k < names.size(); ++k)
          if(numeric(defaults[k]))
            cases.push_back({{names[n], missing}, {names[k], "abc"}});
      }
      return cases;
    },
    4000);
}

// Parameters whose missing name a run may take without making data under it in this record.
const std::set<std::pair<QString, QString>> takenSoundly = {
  // Outputs that the run writes only for the selected cells (a load also sets up the membrane
  // elements of its faces), or for cells, elements or labels this record does not have: the data
  // they name may stay empty.
  {"Mesh/Axis/Signal Gradient", "Axis"},
  {"Mesh/Cell Axis/Fibril Orientations", "Axis Name"},
  {"Mesh/Cell Axis/Signal Gradient", "Cell Axis"},
  {"Mesh/Distance/Set SourceSink", "CC SourceSink"},
  {"Mesh/Distance/Set SourceSink", "SourceSink Attribute"},
  {"Mesh/Heat Map/Heat Map", "Heat Map"},
  {"Mesh/Heat Map/Measures 2D/Geometry/Area", "Heat Name"},
  {"Mesh/Heat Map/Measures 2D/Geometry/Neighbors", "Heat Name"},
  {"Mesh/Heat Map/Measures 2D/Location/Cell Distance", "Heat Name"},
  {"Mesh/Heat Map/Measures 2D/Shape/Bending", "Heat Name"},
  {"Mesh/Heat Map/Measures 2D/Signal/Average", "Heat Name"},
  {"Mesh/Heat Map/Measures 2D/Signal/Max", "Heat Name"},
  {"Mesh/Heat Map/Measures 2D/Signal/Total", "Heat Name"},
  {"Mesh/Heat Map/Measures 3D/Signal/Average", "Heat Name"},
  {"Mesh/Heat Map/Measures 3D/Signal/Percentile", "Heat Name"},
  {"Mesh/Heat Map/Measures 3D/Signal/Total", "Heat Name"},
  {"Mesh/Heat Map/Tools/Set Heat", "Heat Name"},
  {"Mesh/Lineage Tracking/Create Labeling", "Labeling"},
  {"Mesh/Lineage Tracking/Set Parent", "Labeling"},
  {"Mesh/Segmentation/Set Label", "Labeling"},
  {"Mesh/Signal/Set Mesh Signal", "Signal"},
  {"Mesh/Visualization/Create Cell Outlines", "Outline CC"},
  {"Mesh/Visualization/Graph Color Set Selected", "Labeling"},
  {"Model/FEM Morphogen/Set Dirichlet", "Dirichlet Attribute"},
  {"Model/FEM Morphogen/Set Dirichlet", "Morphogen Attribute"},
  {"Model/FEM Test/Display Tensor Along Field", "Projected Axis"},
  {"Model/FEM Test/Display Tensor Along Field", "Projected Signal"},
  {"Model/FEM Test/Set 3D Cell Pressure", "Volume Pressure Attribute"},
  {"Model/FEM Test/Set Dirichlet", "Dirichlet Attribute"},
  {"Model/FEM Test/Set Edge Pressure", "Element Attribute"},
  {"Model/FEM Test/Set Edge Pressure", "Pressure Edge Attribute"},
  {"Model/FEM Test/Set Faces For Indenter", "Element Attribute"},
  {"Model/FEM Test/Set Faces For Indenter", "Indentation Attribute"},
  {"Model/FEM Test/Set Growth Ext", "Growth Ext Attribute"},
  {"Model/FEM Test/Set Growth Ext From Morphogens", "Growth Attribute"},
  {"Model/FEM Test/Set Growth From Morphogens", "Growth Attribute"},
  {"Model/FEM Test/Set Growth From Morphogens On Faces", "Growth Attribute"},
  {"Model/FEM Test/Set NeoHookean Material", "Material Attribute"},
  {"Model/FEM Test/Set Neumann", "Element Attribute"},
  {"Model/FEM Test/Set Neumann", "Neumann Attribute"},
  {"Model/FEM Test/Set Pressure", "Element Attribute"},
  {"Model/FEM Test/Set Pressure", "Pressure Attribute"},
  {"Model/FEM Test/Set TransIso Material From Morphogens", "Material Attribute"},
  {"Model/FEM Test/Vector Render", "Output CC"},
  {"Model/FEM Test/Visualize Directions", "E2 Axis"},
  {"Model/FEM Test/Visualize Directions", "KPar Axis"},
  {"Tools/Cell Maker/Mesh 3D/Tools/Combine 3D Cells", "CC Out"},
  {"Tools/Cell Maker/Mesh 3D/Tools/Separate 3D Cells", "CC Out"},
  // Names the run does not read here: the other stack's data without another stack, the
  // parameters a solver reads from its providers and visualiser (their own runs do nothing), a
  // table only a window shows, and a yes/no word.
  {"Mesh/Heat Map/Heat Map", "Other CC Name"},
  {"Mesh/Heat Map/Heat Map", "Other Labeling"},
  {"Mesh/Distance/Graph Distance", "SourceSink Attribute"},  // read only with source vertices
  {"Mesh/Distance/Diffusion/Derivs/Diffusion Derivs", "Signal"},
  {"Mesh/Distance/Diffusion/Derivs/SourceSink Derivs", "Signal"},
  {"Model/FEM Morphogen/Visualize", "Element Attribute"},
  {"Model/FEM Morphogen/Visualize", "Morphogen Attribute"},
  {"Model/FEM Morphogen/Visualize", "Morphogen Axis"},
  {"Model/FEM Morphogen/Visualize", "Morphogen Signal"},
  {"Tools/CSV/View CSV Data", "CSV Attribute"},
  {"Mesh/Signal/Project Mesh Curvature", "Do Axis"},
  // A list of labelings the pairing is carried into: one that does not exist is skipped with a
  // warning.
  {"Mesh/Segmentation/Label Volume Interfaces", "Labelings"},
};

// A name of data the record does not hold is refused when the run reads it: a run that takes the
// name passes only by making data under it (an output may of course be new), never by reading
// it as empty data or by doing nothing.
TEST(ParameterFailures, ARunGivenANameOfMissingDataMakesItOrIsRefused)
{
  expectFailedRunsChangeNothing(
    [](const ProcessParms& p) {
      std::vector<Settings> cases;
      for(int n = 0; n < p.parmNames().size(); ++n)
        if(namesData(p.parmNames()[n]) && !numeric(p.parmDefaults()[n]))
          cases.push_back({{p.parmNames()[n], missing}});
      return cases;
    },
    1000,
    [](const RunResult& run) {
      const std::pair<QString, QString> parm{run.process, run.settings.front().first};
      if(takenSoundly.count(parm))
        return QString();
      return madeUnderMissingName(recordState(run.record)).isEmpty() ? QString("took the missing name") : QString();
    });
}

// A value that is none of a parameter's choices (nor its default) is refused before the run
// changes anything, the empty text included.
TEST(ParameterFailures, ARunGivenAValueOutsideAParametersChoicesIsRefusedAndChangesNothing)
{
  expectFailedRunsChangeNothing(
    [](const ProcessParms& p) {
      std::vector<Settings> cases;
      for(int n = 0; n < p.parmNames().size(); ++n)
        for(const QString& value : {QString("Bogus"), QString()})
          if(!p.parmChoice()[n].isEmpty() && !p.takesValue(n, value))
            cases.push_back({{p.parmNames()[n], value}});
      return cases;
    },
    500, [](const RunResult&) { return QString("took the value"); });
}

namespace {

// One choice a dialog offers: the combo box (its position among the dialog's combo boxes), its
// name and the entry.
struct Offered {
  int combo;
  QString name;
  int entry;
  QString text;
};

// Opens the process's dialog over a window and hands it to `act`, which closes it; any further
// dialog (a question or a file dialog after the first) is turned down. Returns what initialize
// gave, or the text it threw.
std::pair<bool, QString> withDialog(Process& p, const std::function<void(QDialog&)>& act)
{
  QWidget window;
  QDialog* handled = nullptr;
  QTimer answer;
  answer.setInterval(2);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if(!dialog)
      return;
    if(handled || qobject_cast<QFileDialog*>(dialog) || qobject_cast<QMessageBox*>(dialog)) {
      dialog->done(QDialog::Rejected);
      return;
    }
    handled = dialog;
    act(*dialog);
  });
  answer.start();
  std::pair<bool, QString> result{false, QString()};
  try {
    result.first = p.initialize(&window);
  } catch(const QString& text) {
    result.second = text.isEmpty() ? QString("thrown") : text;
  } catch(const std::exception& e) {
    result.second = e.what();
  }
  answer.stop();
  return result;
}

}

// What a process offers is what it takes: each entry of each choice parameter's list and each
// default passes the parameter check, and each entry of each list a process's dialog shows, once
// accepted, leaves parameters that the check takes.
TEST(ParameterFailures, EveryChoiceADialogOrAListOffersIsTaken)
{
  ASSERT_NO_FATAL_FAILURE(loadProcessLibraries());
  const auto refusal = [](const Process& p) {
    try {
      p.requireChoices();
    } catch(const QString& text) {
      return text;
    }
    return QString();
  };
  QStringList refused;
  int dialogs = 0;
  const auto factories = Registration::factories;
  for(const auto& factory : factories) {
    bool interactive = false;
    {
      SetupProcess setup;
      factory->reload();
      Process& p = *(*factory)(setup);
      interactive = dynamic_cast<qglviewer::MouseGrabber*>(&p) != nullptr;
      const QStringList defaults = p.parmDefaults();
      for(int n = 0; n < p.parmNames().size(); ++n) {
        const QStringList values = QStringList(p.parmChoice()[n]) << defaults[n];
        for(const QString& value : values) {
          p.setParms(defaults);
          p.setParm(p.parmNames()[n], value);
          const QString text = refusal(p);
          if(!text.isEmpty())
            refused << p.name() + " / " + p.parmNames()[n] + " = '" + value + "': " + text;
        }
      }
    }
    // Interactive processes take the window's mouse once their dialog is done.
    if(interactive) {
      factory->reload();
      continue;
    }

    // The dialog as the record's state has it, and each entry of each of its combo boxes.
    std::vector<Offered> offered;
    {
      SetupProcess setup;
      ASSERT_NO_FATAL_FAILURE(fill(setup, Layout::HalfSelected));
      factory->reload();
      withDialog(*(*factory)(setup), [&](QDialog& d) {
        const QList<QComboBox*> combos = d.findChildren<QComboBox*>();
        for(int c = 0; c < combos.size(); ++c)
          for(int e = 0; e < combos[c]->count(); ++e)
            offered.push_back({c, combos[c]->objectName(), e, combos[c]->itemText(e)});
        d.reject();
      });
    }
    dialogs += offered.empty() ? 0 : 1;
    for(const Offered& o : offered) {
      SetupProcess setup;
      ASSERT_NO_FATAL_FAILURE(fill(setup, Layout::HalfSelected));
      factory->reload();
      Process& p = *(*factory)(setup);
      const auto [accepted, thrown] = withDialog(p, [&](QDialog& d) {
        const QList<QComboBox*> combos = d.findChildren<QComboBox*>();
        if(o.combo < combos.size() && o.entry < combos[o.combo]->count())
          combos[o.combo]->setCurrentIndex(o.entry);
        d.accept();
      });
      const QString text = thrown.isEmpty() ? refusal(p) : thrown;
      if(text.contains("must be one of"))
        refused << p.name() + " / dialog " + o.name + " = '" + o.text + "': " + text;
    }
    factory->reload();
  }
  // Five of the six dialogs with lists open in this record; Heat Map Load's lists the columns of
  // a file it is given.
  EXPECT_GE(dialogs, 5);
  EXPECT_TRUE(refused.isEmpty()) << refused.size() << " offered choices are refused:\n"
                                 << refused.join("\n").toStdString();
}
