/*
 * Makes, edits, saves, loads and selects by heat maps, which are label-to-double maps the mesh
 * keeps under a heat name and a labeling. HeatMap runs a measure process on one mesh, or on two to
 * combine their results into a change map, while the smaller tools work on maps that already
 * exist. Processes with a display step remember the mesh, cell complex and output name as members
 * in run(), and finalize() reads them to show the result. Output is generally computed into a
 * separate container first, since a mesh map may be both source and target.
 */
#include "MeshProcessHeatMap.hpp"

#include "MeasureFrame.hpp"

#include "ui_HeatMapDialog.h"
#include "ui_LoadHeatMap.h"

#include "algo/CellSets.h"
#include "algo/Labels.h"
#include "base/StringParsers.h"
#include "cc/CCStructure.h"
#include "core/ProcessDefinition.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "io/Csv.h"
#include "io/SaveFile.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <set>
#include <vector>

namespace vlt {

namespace {

// HeatMap::run() puts this prefix back in front of a chosen measure, because the names in the
// measure list leave out the first two path parts.
const QString heatMapFolder = QStringLiteral("Mesh/Heat Map/");

// The parts of a measure process's menu path, empty when the process is none: at least five
// parts, "Mesh", "Heat Map", a third starting with "Measure".
QStringList measurePathParts(const QString& process)
{
  const ProcessDefinition* def = getProcessDefinition(process);
  const QStringList parts = (def ? def->name : process).split('/');
  // The limit of five parts also keeps this file's own processes out: "Mesh/Heat Map/Heat Map" has
  // three parts and "Mesh/Heat Map/Tools/Copy" has four. It also makes the later mid(2, 3) and
  // mid(3, 2) calls find all their parts.
  if(parts.size() < 5 || parts[0] != "Mesh" || parts[1] != "Heat Map" || !parts[2].startsWith("Measure"))
    return {};
  return parts;
}

void appendItems(QTreeWidget* tree, const QStringList& texts)
{
  for(const QString& text : texts) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    // setFlags() replaces Qt's default flags, so the rows can be picked but not dragged or dropped
    // on. No check state is set, so no check box appears.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    tree->addTopLevelItem(item);
  }
}

// When no entry matches, findText() gives -1, and setting that index leaves the box without a
// selection.
void selectText(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text, Qt::MatchExactly)); }

} // namespace

// Lists the measure processes first, then the mesh's double heat maps of the "Labels" labeling
// whose names are not already listed. With a null mesh the list holds the processes alone.
QStringList getAllMeasures(Mesh* mesh)
{
  QStringList out;
  QSet<QString> measures;
  for(const QString& process : listProcesses()) {
    const QStringList parts = measurePathParts(process);
    if(parts.isEmpty())
      continue;
    // Keeps parts three to five, so "Mesh/Heat Map/Measures/Geometry/Area" becomes
    // "Measures/Geometry/Area". HeatMap::run() relies on this form when it puts the folder prefix
    // back.
    const QString entry = parts.mid(2, 3).join('/');
    out << entry;
    measures.insert(entry);
  }
  if(mesh)
    for(const QString& heat : mesh->heatAttrList("Labels", "Double"))
      if(!measures.contains(heat))
        out << heat;
  return out;
}

void fillTreeWidgetWithMeasures(Mesh* mesh, QTreeWidget* tree) { appendItems(tree, getAllMeasures(mesh)); }

// Shows just the fourth and fifth parts of each path, such as "Geometry/Area", so these texts are
// not the names HeatMap takes as its measure. The mesh is not used, and the rows are sorted by
// text.
void fillTreeWidgetWithMeasureProcesses(Mesh*, QTreeWidget* tree)
{
  QStringList texts;
  for(const QString& process : listProcesses()) {
    const QStringList parts = measurePathParts(process);
    if(!parts.isEmpty())
      texts << parts.mid(3, 2).join('/');
  }
  appendItems(tree, texts);
  tree->sortItems(0, Qt::AscendingOrder);
}

// Joins two heat maps by label. A label needs a value in both maps to get an entry, so cells found
// in just one mesh drop out instead of being compared with an assumed zero. The output is emptied
// first, so it must not be the same object as either input.
void changeMap(const AttrMap<int, double>& first, const AttrMap<int, double>& second, bool ratio, bool decreasing,
               AttrMap<int, double>& out)
{
  out.clear();
  for(const auto& entry : first) {
    const auto other = second.find(entry.first);
    if(other == second.end())
      continue;
    const double a = entry.second, b = other->second;
    if(ratio) {
      const double denominator = decreasing ? b : a;
      // A label whose denominator is 0 gets no entry, which keeps infinities and NaNs from a
      // division by zero out of the map and its display range. Differences need no such test.
      if(denominator != 0.0)
        out[entry.first] = (decreasing ? a : b) / denominator;
    } else
      out[entry.first] = decreasing ? b - a : a - b;
  }
}

HeatMap::HeatMap(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Heat Map/Heat Map");
  setDesc("New Heat Map process that supports Attribute Maps used for:\n"
          "- generation of heat maps of any measure or importing attribute maps as heat maps\n"
          "- generation of change maps of any measure or attribute maps\n"
          "- generation of heat maps based on label or parent");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Other Stack", "Other Stack name, empty for current", "");
  addParm("Other CC Name", "Other Cell complex name, empty for current", "");
  addParm("Other Labeling", "Other Labeling, empty for current", "");
  addParm("Measure", "Measure process to use for heat map", "");
  addParm("Change Map", "Compute a change map between this and the other mesh", "", booleanChoice());
  addParm("Change Dir", "Direction for the change map computation", "", QStringList{"Increasing", "Decreasing", "Growth"});
  addParm("Change Type", "Type of the change map computation", "", QStringList{"Ratio", "Difference", "Growth"});
  addParm("Growth Time", "Time for heat map of growth", "");
  addParm("Custom Range", "Use a custom range for the heat values", "", booleanChoice());
  addParm("Range Min", "Custom range minimum", "");
  addParm("Range Max", "Custom range maximum", "");
  addParm("Heat Map", "Name of the output heat map, empty for measure name", "");
}

HeatMap::~HeatMap() = default;

// Copies parameters into _settings, but an empty parameter leaves the setting as it was. Settings
// therefore carry over from one run of the same object to the next. The flag says whether the
// measure, change direction and change type are taken too: run() asks for them, while initialize()
// keeps the stored choices and offers them in the dialog.
void HeatMap::settingsFromParms(bool withDialogChoices)
{
  auto take = [this](const char* name, auto assign) {
    const QString value = parm(name);
    if(!value.isEmpty())
      assign(value);
  };
  if(withDialogChoices) {
    take("Measure", [this](const QString& v) { _settings.measure = v; });
    take("Change Dir", [this](const QString& v) { _settings.changeDir = v; });
    take("Change Type", [this](const QString& v) { _settings.changeType = v; });
  }
  take("Change Map", [this](const QString& v) { _settings.changeMap = stringToBool(v); });
  // The text is used just to see whether a value was given; parmDouble() then reads the parameter
  // again as a number.
  take("Growth Time", [this](const QString&) { _settings.growthTime = parmDouble("Growth Time"); });
  take("Custom Range", [this](const QString& v) { _settings.customRange = stringToBool(v); });
  take("Range Min", [this](const QString&) { _settings.rangeMin = parmDouble("Range Min"); });
  take("Range Max", [this](const QString&) { _settings.rangeMax = parmDouble("Range Max"); });
}

// Turns the stack, cell complex and labeling parameters into the members that run() and finalize()
// use. The first mesh is required. The second may be missing as long as no change map is wanted
// and no other stack was named. The argument is a message template whose %1 receives the other
// stack's name.
void HeatMap::resolve(const char* noOtherStack)
{
  _mesh = &requireStackMesh(parm("Stack"), MissingStack::InvalidStack);
  _ccName = requireCC(*_mesh, parm("CC Name"));
  // Names given are names of data the run reads: each must exist.
  _labeling = requireLabeling(*_mesh, parm("Labeling"));
  _otherMesh = getMesh(parm("Other Stack"), OtherStack);
  // Cleared before the early return below, so a run without a second mesh cannot pick up names
  // left by an earlier one.
  _otherCCName.clear();
  _otherLabeling.clear();
  if(!_otherMesh) {
    if(_settings.changeMap)
      throw errorText(QString(noOtherStack).arg(parm("Other Stack")));
    // A name that was typed but not found is an error even without a change map, so a misspelt
    // stack is reported instead of being ignored.
    if(!parm("Other Stack").isEmpty())
      throw errorText(QString("No stack named: %1").arg(parm("Other Stack")));
    return;
  }
  _otherCCName = _otherMesh->getCCName(parm("Other CC Name"), false);
  // An absent second cell complex is fatal for a change map. Otherwise the next test refuses it
  // only when the user named one, and an empty name is simply carried along.
  if(_otherCCName.isEmpty() && _settings.changeMap)
    throw errorText("No other cell complex and change map specified");
  if(_otherCCName.isEmpty() && !parm("Other CC Name").isEmpty())
    throw errorText(QString("No other cell complex named: %1").arg(parm("Other CC Name")));
  _otherLabeling = _otherMesh->getLabeling(parm("Other Labeling"), false);
  if(_otherLabeling.isEmpty() && !parm("Other Labeling").isEmpty())
    throw errorText(QString("No other labeling named: %1").arg(parm("Other Labeling")));
}

// Without a parent widget there is no dialog, and run() does the whole setup from the parameters.
// With one, the names are resolved before the dialog opens, because its contents depend on the
// meshes, and cancelling returns false.
bool HeatMap::initialize(QWidget* parent)
{
  if(!parent)
    return true;
  settingsFromParms(false);
  resolve("Invalid stack name or no current stack: %1");

  QDialog dialog(parent);
  Ui_HeatMapDialog ui;
  ui.setupUi(&dialog);
  fillTreeWidgetWithMeasures(_mesh, ui.measureProcessTree);
  // Selects the measure used last. If it is no longer listed, the loop ends without changing the
  // current item.
  for(QTreeWidgetItemIterator it(ui.measureProcessTree); *it; ++it)
    if((*it)->text(0) == _settings.measure) {
      ui.measureProcessTree->setCurrentItem(*it);
      break;
    }
  ui.Mesh1Labeling->setText(_mesh->labeling());
  if(_otherMesh) {
    ui.Mesh2Labeling->setText(_otherMesh->labeling());
    ui.HeatMapChange->setChecked(_settings.changeMap);
  } else {
    // resolve() lets a missing second mesh pass only while no change map is asked for. Disabling
    // the box stops the user from turning on an option that run() would refuse.
    ui.HeatMapChange->setChecked(false);
    ui.HeatMapChange->setEnabled(false);
    _settings.changeMap = false;
  }
  selectText(ui.ChangeDir, _settings.changeDir);
  selectText(ui.ChangeType, _settings.changeType);
  ui.GrowthTime->setValue(_settings.growthTime);
  ui.HeatMapRange->setChecked(_settings.customRange);
  ui.RangeMin->setValue(_settings.rangeMin);
  ui.RangeMax->setValue(_settings.rangeMax);
  if(dialog.exec() != QDialog::Accepted)
    return false;

  // With no current row the previous measure stays in place, and run() reports an error if that is
  // empty too.
  if(const QTreeWidgetItem* item = ui.measureProcessTree->currentItem())
    _settings.measure = item->text(0);
  _settings.changeMap = ui.HeatMapChange->isChecked();
  _settings.changeDir = ui.ChangeDir->currentText();
  _settings.changeType = ui.ChangeType->currentText();
  _settings.growthTime = ui.GrowthTime->value();
  _settings.customRange = ui.HeatMapRange->isChecked();
  _settings.rangeMin = ui.RangeMin->value();
  _settings.rangeMax = ui.RangeMax->value();
  // Written back so that a task or the macro log repeats this run.
  setParm("Measure", _settings.measure);
  setParm("Change Map", _settings.changeMap ? "Yes" : "No");
  setParm("Change Dir", _settings.changeDir);
  setParm("Change Type", _settings.changeType);
  // Seventeen significant digits are enough for a double to survive the trip through text
  // unchanged: 0.1 is written as 0.10000000000000001 and reads back as the same double.
  setParm("Growth Time", QString::number(_settings.growthTime, 'g', 17));
  setParm("Custom Range", _settings.customRange ? "Yes" : "No");
  setParm("Range Min", QString::number(_settings.rangeMin, 'g', 17));
  setParm("Range Max", QString::number(_settings.rangeMax, 'g', 17));
  return true;
}

// Reads the parameters, resolves the meshes, has the other overload compute the map, then sets its
// display range. The order matters because resolve() needs _settings.changeMap, and finalize()
// later depends on the members filled here.
bool HeatMap::run()
{
  settingsFromParms(true);
  // An empty name marks that nothing was produced. Clearing it first keeps a failed run from
  // leaving the previous map's name for finalize() to show.
  _outputHeat.clear();
  resolve("Invalid other stack name or no other stack for change map: %1");
  // The group is read from the measure's path: one that starts with "Measures 3D" is drawn on
  // volumes, any other on faces.
  _renderGroup = _settings.measure.startsWith("Measures 3D") ? "Volumes" : "Faces";
  const bool result = run(_mesh, _ccName, _labeling, _otherMesh, _otherCCName, _otherLabeling, _settings.measure,
                          _settings.changeMap, _settings.changeDir, _settings.changeType, _settings.growthTime,
                          _outputHeat);
  // A change type that writes no change map ("Growth") leaves no heat map to bound or show.
  if(_outputHeat.isEmpty()) {
    if(_settings.changeMap)
      setStatus(QString("%1: change type %2 writes no change map").arg(name(), _settings.changeType));
    return result;
  }
  // A custom range is taken as given; otherwise the range is computed from the values just
  // written. Either way it is stored with the heat map's name and labeling, so it belongs to this
  // one map.
  const Vector<2, double> bounds =
    _settings.customRange ? Vector<2, double>(_settings.rangeMin, _settings.rangeMax)
                          : calcBounds(_mesh->heatAttr<double>(_outputHeat, _labeling));
  _mesh->setHeatBounds(bounds, _outputHeat, _labeling);
  return result;
}

// Runs the measure on the first mesh and, for a change map, on the second as well. Without a
// change map the measure's own heat map is the result and its name is handed back. With one, the
// two maps are combined into a new map on the first mesh, and the second mesh keeps its own
// measure result.
bool HeatMap::run(Mesh* mesh, const QString& ccName, const QString& labeling, Mesh* otherMesh,
                  const QString& otherCCName, const QString& otherLabeling, const QString& measure, bool changeMap,
                  const QString& changeDir, const QString& changeType, double /*growthTime*/, QString& heatName)
{
  if(measure.isEmpty())
    throw errorText("No measure selected");
  const bool ratio = changeType == "Ratio";
  // "Growth", which the dialog lists, runs the measure on both meshes and writes no change map.
  const bool growth = changeType == "Growth";
  if(changeMap && !ratio && !growth && changeType != "Difference")
    throw errorText(QString("Unknown change type: %1").arg(changeType));
  // The request is checked in full before a measure runs, so a bad change type or a missing second
  // mesh fails before any heat map is written.
  if(changeMap && !otherMesh)
    throw errorText("Invalid other stack name or no other stack for change map: ");
  const QString process = heatMapFolder + measure;
  // Measures find their mesh through a stack name, not a pointer. A null mesh or one without a
  // stack gives an empty name.
  auto stackName = [](const Mesh* m) { return m && m->stack() ? m->stack()->name() : QString(); };
  QString first;
  getHeatAttr(stackName(mesh), ccName, labeling, process, first);
  if(!changeMap) {
    heatName = first;
    return true;
  }
  QString second;
  getHeatAttr(stackName(otherMesh), otherCCName, otherLabeling, process, second);
  if(growth)
    return true;
  // The name is built from the first mesh's heat name, so a measure that reports "Area" leads to
  // "Area Ratio" or "Area Difference" beside the plain "Area" map.
  heatName = first + (ratio ? " Ratio" : " Difference");
  // Computed into a map of its own, so an output that is also an input is read before it is emptied.
  AttrMap<int, double> result;
  // The vlt:: qualifier is needed because the bool parameter changeMap hides the function of the
  // same name. Each map is looked up under its own mesh's labeling, but entries are matched by
  // label number, so the two meshes must use the same numbers for the same cells.
  vlt::changeMap(mesh->heatAttr<double>(first, labeling), otherMesh->heatAttr<double>(second, otherLabeling), ratio,
                 changeDir == "Decreasing", result);
  AttrMap<int, double>& out = mesh->heatAttr<double>(heatName, labeling);
  // The map may hold entries from an earlier run. Clearing it removes labels that have no value in
  // the new result.
  out.clear();
  for(const auto& entry : result)
    out[entry.first] = entry.second;
  return true;
}

// Runs another process as a subroutine and returns the name of the heat map it reports. The values
// themselves are not returned: they stay on the mesh, and the caller fetches them with that name
// and the labeling it passed in.
bool HeatMap::getHeatAttr(const QString& stack, QString ccName, const QString& labeling, const QString& processName,
                          QString& heatName)
{
  Process* measure = getProcess(processName);
  if(!measure)
    throw QString("%1::getHeatAttr Cannot make measure process: %2").arg(name(), processName);
  // The three parameters are set on each call, so the run for the second mesh does not use the
  // stack, cell complex or labeling of the first.
  measure->setParm("Stack", stack);
  measure->setParm("CC Name", ccName);
  measure->setParm("Labeling", labeling);
  // A null parent is how the processes in this file recognise a run without a dialog. The measure
  // is initialised this way because it runs here as a step of another process.
  measure->initialize(nullptr);
  measure->run();
  // Read after the run, when the measure has had the chance to fill in the name itself.
  heatName = measure->parm("Heat Name");
  return true;
}

// Makes the new map the current heat and switches the view to it. It changes the display alone, so
// skipping it loses no computed values.
bool HeatMap::finalize(QWidget* parent)
{
  // The map was stored under _labeling. If the mesh currently shows a different labeling, the heat
  // would be looked up under the wrong one, so the view is left alone. The same goes for a run
  // without a window, without output or with an error.
  if(!parent || !_mesh || _mesh->labeling() != _labeling || _ccName.isEmpty() || _outputHeat.isEmpty() ||
     !errorMessage().isEmpty())
    return true;
  _mesh->setHeat(_outputHeat);
  _mesh->updateProperties(_ccName);
  if(_renderGroup.isEmpty())
    return true;
  CCDrawParms& draw = _mesh->drawParms(_ccName);
  // The other group is hidden so that it does not cover the coloured one. Faces are hidden only
  // when the complex has cells above dimension 2, since a surface mesh has no volumes to show in
  // their place.
  if(_renderGroup == "Faces")
    draw.setGroupVisible("Volumes", false);
  else if(_mesh->ccStructure(_ccName).maxDimension() > 2)
    draw.setGroupVisible("Faces", false);
  showHeatMap(*_mesh, _ccName, _renderGroup, _outputHeat);
  return true;
}

// ---- Tools --------------------------------------------------------------------------------------

namespace {

// File-scope objects are initialised in order of definition, so this string stands above the
// constructors and registrations that depend on it.
const QString tools = QStringLiteral("Mesh/Heat Map/Tools/");

// The named heat map, or the current one; "Invalid heat or no current heat" when both are empty.
QString heatOrCurrent(const SignalProcess& process, const Mesh& mesh, const QString& name)
{
  const QString heat = name.isEmpty() ? mesh.heat() : name;
  if(heat.isEmpty())
    throw process.errorText("Invalid heat or no current heat");
  return heat;
}

// Refuses a heat map the run reads that the labeling does not hold.
void requireHeat(const SignalProcess& process, const Mesh& mesh, const QString& heat, const QString& labeling)
{
  // heatAttr() can create a map for an unknown name. Tools that read a map call this check first,
  // so a misspelt name gives an error and not a new empty map.
  if(!mesh.heatExists(heat, labeling))
    throw process.errorText(QString("No heat map named: %1 (labeling %2)").arg(heat, labeling));
}

// The named labeling, else the current one, else "Labels".
QString labelingOrLabels(const Mesh& mesh, const QString& name)
{
  if(!name.isEmpty())
    return name;
  // Unlike the parameter default used in HeatMapSetUnit, this never gives an empty labeling, so
  // its callers need no test for one.
  return mesh.labeling().isEmpty() ? QStringLiteral("Labels") : mesh.labeling();
}

// The three parameters shared by the set, copy and erase tools. Each constructor calls this first
// and then adds its own.
void addStackHeatLabeling(ProcessParms& p)
{
  p.addParm("Stack", "Stack name, empty for current", "");
  p.addParm("Heat Name", "Heat Name, empty for current", "");
  p.addParm("Labeling", "Labeling, empty for current", "");
}

} // namespace

// Takes the new values in a separate std::map, so they can be computed from the same heat map that
// is emptied here.
void replaceHeatValues(AttrMap<int, double>& heat, const std::map<int, double>& values)
{
  heat.clear();
  for(const auto& entry : values)
    heat[entry.first] = entry.second;
}

HeatMapScale::HeatMapScale(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Heat Map Scale");
  setDesc("Scales the current heat map values according to the chosen type.\n"
          "The types log and pow work with the base of 10. inverse of 0 is 0");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Type", "Type of scaling", "Inverse", QStringList{"Inverse", "Square", "Sqrt", "Log", "Pow", "Ordinal"});
  addParm("Heat Name", "Name of heat map to scale, empty for current", "");
}

// Keeps the mesh and cell complex as members for finalize(), and clears the output name so that an
// early failure shows nothing.
bool HeatMapScale::run()
{
  _mesh = currentMesh();
  if(!_mesh)
    throw QString("HeatMapScale:run No current mesh");
  _ccName = _mesh->ccName();
  _outputHeat.clear();
  const QString heat = parm("Heat Name").isEmpty() ? _mesh->heat() : parm("Heat Name");
  return run(_mesh, heat, parm("Type"));
}

// Writes the scaled values to a new heat map and leaves the source alone, so scalings can be
// chained: "Area" scaled by "Log" gives "Area-Log", and scaling that by "Square" gives
// "Area-Log-Square". The mesh's current labeling is always the one used.
bool HeatMapScale::run(Mesh* mesh, const QString& heatName, const QString& type)
{
  const QString labeling = mesh->labeling();
  // The source is only read: a heat map that is not there is refused, not made.
  if(mesh->heatType(heatName, labeling) != AttrTypeName<double>::name()
     || mesh->heatAttr<double>(heatName, labeling).empty())
    return setErrorMessage(errorText(heatName.isEmpty() ? QString("No heat map named and no current heat map")
                                                        : QString("Heat map '%1' holds no values for labeling %2")
                                                            .arg(heatName, labeling)));
  const AttrMap<int, double>& source = mesh->heatAttr<double>(heatName, labeling);
  _outputHeat = QString("%1-%2").arg(heatName, type);
  std::map<int, double> scaled;
  if(type == "Ordinal") {
    std::vector<std::pair<int, double>> entries(source.begin(), source.end());
    // NaN values rank last, after every number.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      // A plain a < b is not a valid ordering once NaN takes part, and std::stable_sort requires
      // one. Here a number comes before a NaN, and two NaNs count as equal.
      return std::isnan(b.second) ? !std::isnan(a.second) : a.second < b.second;
    });
    // Ranks start at 1 and ties are not shared: equal values keep the order in which the map
    // listed them. Entries listed as 4: 0.5, 7: 0.2, 9: 0.5 get the ranks 7: 1, 4: 2 and 9: 3.
    for(std::size_t rank = 0; rank < entries.size(); ++rank)
      scaled[entries[rank].first] = double(rank + 1);
  } else {
    // The function is picked once, before the loop. An unknown type throws here, before an output
    // map has been made on the mesh.
    std::function<double(double)> f;
    // Divides the natural logarithm by ln 10 to get base 10, so 1000 gives 3. A value of 0 gives
    // minus infinity and a negative one NaN; neither is filtered out.
    if(type == "Log")
      f = [](double v) { return std::log(v) / 2.302585092994046; };
    else if(type == "Square")
      f = [](double v) { return v * v; };
    else if(type == "Sqrt")
      f = [](double v) { return std::sqrt(v); };
    else if(type == "Inverse")
      f = [](double v) { return v == 0.0 ? 0.0 : 1.0 / v; };
    else if(type == "Pow")
      f = [](double v) { return std::pow(10.0, v); };
    else
      throw errorText(QString("Unknown type: %1").arg(type));
    for(const auto& entry : source)
      scaled[entry.first] = f(entry.second);
  }
  // The output holds the scaled values only: labels gone from the source lose their old values.
  AttrMap<int, double>& out = mesh->heatAttr<double>(_outputHeat, labeling);
  replaceHeatValues(out, scaled);
  mesh->setHeatBounds(calcBounds(out), _outputHeat, labeling);
  // The type is put in front of the source's unit, so a map in "um" scaled by "Sqrt" gets the unit
  // "Sqrt um".
  mesh->setHeatUnit(type + " " + mesh->heatUnit(heatName, labeling), _outputHeat, labeling);
  mesh->updateProperties();
  return true;
}

bool HeatMapScale::finalize(QWidget* parent)
{
  if(parent && _mesh && !_outputHeat.isEmpty())
    showHeatMap(*_mesh, _ccName, "Faces", _outputHeat);
  return true;
}

HeatMapSetRange::HeatMapSetRange(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Set Range");
  setDesc("Change the range of the current heat map for display.");
  setIcon(QIcon(":/images/Scale.png"));
  addParm("Min", "Lower bound (empty for current)", "");
  addParm("Max", "Upper bound (empty for current)", "");
}

// Changes the stored display range and no heat value. An empty parameter keeps that end of the
// present range: with 0 to 5 stored, setting just the maximum to 3 gives 0 to 3.
bool HeatMapSetRange::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh || mesh->ccName().isEmpty())
    throw QString("No mesh selected");
  Vector<2, double> bounds = mesh->heatBounds(mesh->heat(), mesh->labeling());
  if(!parm("Min").isEmpty())
    bounds[0] = parmDouble("Min");
  if(!parm("Max").isEmpty())
    bounds[1] = parmDouble("Max");
  // Written as a negated "less than" so that equal bounds and NaN are refused along with reversed
  // ones.
  if(!(bounds[0] < bounds[1]))
    throw QString("Min must be less than max");
  mesh->setHeatBounds(bounds, mesh->heat(), mesh->labeling());
  mesh->updateProperties(mesh->ccName());
  return true;
}

HeatMapSetUnit::HeatMapSetUnit(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Set Unit");
  setDesc("Set the heat map unit");
  setIcon(QIcon(":/images/Scale.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Heat Name", "Heat Name, empty for current", "");
  addParm("Heat Unit", "Heat unit to set", "");
  addParm("Labeling", "Labeling, empty for current", "");
}

bool HeatMapSetUnit::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::InvalidStack);
  const QString heat = heatOrCurrent(*this, mesh, parm("Heat Name"));
  const QString labeling = parm("Labeling").isEmpty() ? mesh.labeling() : parm("Labeling");
  if(labeling.isEmpty())
    throw errorText("Invalid labeling or no current labeling");
  requireHeat(*this, mesh, heat, labeling);
  return mesh.setHeatUnit(parm("Heat Unit"), heat, labeling);
}

HeatMapSetHeat::HeatMapSetHeat(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Set Heat");
  setDesc("Set heat for selected cells.");
  setIcon(QIcon(":/images/Scale.png"));
  addStackHeatLabeling(*this);
  addParm("Heat", "Heat amount to set", "0");
}

// Gives one value to the labels of the selected cells and leaves other entries as they are. There
// is no existence check as in the copy and erase tools, so a new name can be used to start a heat
// map.
bool HeatMapSetHeat::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::InvalidStack);
  const QString heat = heatOrCurrent(*this, mesh, parm("Heat Name"));
  const QString labeling = labelingOrLabels(mesh, parm("Labeling"));
  const double value = parmDouble("Heat");
  const AttrMap<int, int>* map = mesh.labelMap(labeling, false);
  AttrMap<int, double>& values = mesh.heatAttr<double>(heat, labeling);
  // Goes through the index data of the whole mesh, not of one cell complex or dimension. Several
  // selected cells may share a label, in which case the same value is simply written again.
  for(const auto& cell : mesh.indexAttr()) {
    const CCIndexData& data = cell.second;
    if(!data.selected || data.label <= 0)
      continue;
    // Heat is keyed by the labeling's own labels. If label 12 maps to 3, the value goes to entry
    // 3; a cell whose label has no mapping is passed over. Without a map the cell's label is the
    // key.
    if(!map)
      values[data.label] = value;
    else if(const auto mapped = map->find(data.label); mapped != map->end())
      values[mapped->second] = value;
  }
  return true;
}

HeatMapCopy::HeatMapCopy(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Copy");
  setDesc("Copy heat map to a new name.");
  setIcon(QIcon(":/images/Scale.png"));
  addStackHeatLabeling(*this);
  addParm("Copy Name", "Name of heat to copy to", "Copy");
}

// Copies the values, colour map and unit to another name under the same labeling. An existing map
// of that name is overwritten as a whole, not merged.
bool HeatMapCopy::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::InvalidStack);
  const QString heat = heatOrCurrent(*this, mesh, parm("Heat Name"));
  const QString labeling = labelingOrLabels(mesh, parm("Labeling"));
  const QString copy = parm("Copy Name");
  if(copy.isEmpty())
    throw errorText("Invalid heat name to copy to");
  requireHeat(*this, mesh, heat, labeling);
  const AttrMap<int, double>& source = mesh.heatAttr<double>(heat, labeling);
  AttrMap<int, double>& target = mesh.heatAttr<double>(copy, labeling);
  // Copying a map onto its own name gives the same object twice, and there is then nothing to
  // assign.
  if(&source != &target) {
    target = source;
    mesh.heatColorMap(copy, labeling) = mesh.heatColorMap(heat, labeling);
  }
  mesh.setHeatUnit(mesh.heatUnit(heat, labeling), copy, labeling);
  mesh.updateProperties();
  return true;
}

HeatMapErase::HeatMapErase(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Erase");
  setDesc("Erase a heat map");
  setIcon(QIcon(":/images/Scale.png"));
  addStackHeatLabeling(*this);
}

bool HeatMapErase::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::InvalidStack);
  const QString heat = heatOrCurrent(*this, mesh, parm("Heat Name"));
  const QString labeling = labelingOrLabels(mesh, parm("Labeling"));
  requireHeat(*this, mesh, heat, labeling);
  mesh.heatErase(heat, labeling);
  mesh.updateProperties();
  return true;
}

HeatMapSave::HeatMapSave(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Heat Map Save");
  setDesc("Save heat map to a file");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Heat Name", "Name of heat map to save, empty for current, or All", "");
  addParm("Labeling", "Labeling to use, empty for current", "");
  addParm("File Name", "Name of file to save heat map to", "");
  addParm("Use Selection",
          "Export selected cells only?\n'No' exports the whole attribute, whether the cells exist or not", "No",
          booleanChoice());
  addParm("Export Labelings", "If Labeling is 'Labels', export the other labelings as well?\n", "No", booleanChoice());
}

// Checks the parameters and writes the resolved heat and labeling names back into them. Both
// initialize() and run() call it, since run() may be used alone. A second call finds the names
// already filled in and leaves them unchanged.
void HeatMapSave::processParms()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw errorText("No current mesh", "::processParms");
  const QString heat = parm("Heat Name").isEmpty() ? mesh->heat() : parm("Heat Name");
  if(heat.isEmpty())
    throw errorText("No heat map specified", "::processParms");
  const QString labeling = parm("Labeling").isEmpty() ? mesh->labeling() : parm("Labeling");
  if(labeling.isEmpty())
    throw errorText("No labeling specified", "::processParms");
  // "Labels" stands for the cells' own labels and is accepted without a lookup; any other labeling
  // must exist on the mesh.
  if(labeling != "Labels" && !mesh->labelingExists(labeling))
    throw errorText(QString("No labeling named (%1) exists").arg(labeling), "::processParms");
  // Looked up in the labeling whose heat maps are written.
  if(heat != "All" && !mesh->heatExists(heat, labeling))
    throw errorText(QString("No heat map named (%1) exists").arg(heat));
  setParm("Heat Name", heat);
  setParm("Labeling", labeling);
  // The extra columns are looked up by the cells' own labels. Rows of another labeling are keyed
  // by mapped labels, which would not match.
  if(labeling != "Labels" && stringToBool(parm("Export Labelings")))
    throw errorText("Labeling must be 'Labels' to export labelings", "::processParms");
}

// Settles the file name. A name already given is kept. Otherwise one such as "Area-Labels.csv" is
// used directly when there is no window, or offered in the file dialog, where cancelling stops the
// process.
bool HeatMapSave::initialize(QWidget* parent)
{
  processParms();
  if(!parm("File Name").isEmpty())
    return true;
  const QString proposed = parm("Heat Name") + "-" + parm("Labeling") + ".csv";
  if(!parent) {
    setParm("File Name", proposed);
    return true;
  }
  QString fileName = QFileDialog::getSaveFileName(parent, "Choose spreadsheet file to save",
                                                  QDir::currentPath() + "/" + proposed, "CSV files (*.csv)");
  if(fileName.isEmpty())
    return false;
  // The comparison ignores case, so "cells.CSV" is not turned into "cells.CSV.csv".
  if(!fileName.endsWith(".csv", Qt::CaseInsensitive))
    fileName += ".csv";
  setParm("File Name", fileName);
  return true;
}

bool HeatMapSave::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw errorText("No current mesh");
  processParms();
  return run(*mesh, parm("Heat Name"), parm("Labeling"), parm("File Name"), stringToBool(parm("Use Selection")),
             stringToBool(parm("Export Labelings")));
}

// Writes one row per label: the label, its description, two columns for each exported labeling and
// one for each heat map. The rows are the labels found in the heat maps or, with a selection,
// those of the selected cells, which get a row even without a heat value.
bool HeatMapSave::run(Mesh& mesh, const QString& heatName, const QString& labeling, const QString& fileName,
                      bool useSelection, bool exportLabelings)
{
  // Everything is checked before the file is touched.
  if(useSelection && mesh.ccName().isEmpty())
    throw errorText("No cell complex");
  const QStringList candidates = heatName == "All" ? mesh.heatAttrList(labeling) : QStringList{heatName};
  QStringList heats;
  std::vector<const AttrMap<int, double>*> columns;
  std::set<int> labels;
  // Names and value pointers are added together, so heats[i] is always the title of columns[i].
  // The header and the rows are written in separate loops that depend on this. Maps of other types
  // are skipped, which matters mostly for "All".
  for(const QString& heat : candidates) {
    if(mesh.heatType(heat, labeling) != "Double")
      continue;
    heats << heat;
    columns.push_back(&mesh.heatAttr<double>(heat, labeling));
    // The set takes the union over the heat maps and yields it in ascending order. Maps holding
    // labels 1, 3 and 2, 3 give the rows 1, 2 and 3.
    if(!useSelection)
      for(const auto& entry : *columns.back())
        labels.insert(entry.first);
  }
  if(columns.empty())
    throw errorText("No double heat maps available");
  if(useSelection) {
    const CCStructure& cs = mesh.ccStructure(mesh.ccName());
    const auto& ia = mesh.indexAttr();
    // The heat maps of another labeling are keyed by the labels the cells' labels map to.
    const AttrMap<int, int>* map = labeling == "Labels" ? nullptr : mesh.labelMap(labeling, false);
    for(const CCIndex c : selectedCells(cs, ia)) {
      const int label = ia[c].label;
      if(labeling == "Labels")
        labels.insert(label);
      else if(const int mapped = getLabel(label, map); mapped > 0)
        labels.insert(mapped);
    }
  }

  // One additional labeling to write: its name, the map from a cell label to the labeling's label,
  // and the names of those labels, which may be null. The pointers refer to data held by the mesh.
  struct Exported {
    QString name;
    const AttrMap<int, int>* map;
    const AttrMap<int, QString>* names;
  };
  std::vector<Exported> exported;
  if(exportLabelings)
    for(const QString& other : mesh.labelingAttrList()) {
      const AttrMap<int, int>* map = mesh.labelMap(other, false);
      if(other != "Labels" && map && !map->empty())
        exported.push_back({other, map, mesh.labelName(other, false)});
    }
  // Gives the label's name prepared by csvField(), or an empty field when the labeling has no
  // names or this label has none.
  auto nameOf = [](const AttrMap<int, QString>* names, int label) {
    if(!names)
      return QString();
    const auto it = names->find(label);
    return it == names->end() ? QString() : csvField(it->second);
  };

  QByteArray bytes;
  {
    // The stream buffers its output. The surrounding block destroys it, and so flushes it, before
    // bytes is handed to the file; without the block the end of the text could be missing.
    QTextStream out(&bytes, QIODevice::WriteOnly);
    out << csvField(labeling) << ",Description";
    for(const Exported& e : exported)
      out << ',' << csvField(e.name) << ',' << csvField(e.name + "-Label");
    for(const QString& heat : heats)
      out << ',' << csvField(heat);
    out << '\n';
    const AttrMap<int, QString>* names = mesh.labelName(labeling, false);
    for(const int label : labels) {
      out << label << ',' << nameOf(names, label);
      for(const Exported& e : exported) {
        const auto parent = e.map->find(label);
        // A label without a parent still gets two empty fields, so later columns stay under their
        // titles. Label 7 with no name, no parent and heat 3.5 is written as "7,,,,3.5", which is
        // five fields.
        if(parent == e.map->end())
          out << ",,";
        else
          out << ',' << nameOf(e.names, parent->second) << ',' << parent->second;
      }
      for(const AttrMap<int, double>* column : columns) {
        out << ',';
        const auto value = column->find(label);
        // A label that is missing from this heat map leaves its field empty, which keeps it apart
        // from a stored value of 0.
        if(value != column->end())
          out << value->second;
      }
      out << '\n';
    }
  }
  SaveFile file(fileName);
  if(!file.open())
    throw errorText(QString("Cannot opened file (%1) for writing").arg(fileName));
  // Both the write and the commit must succeed before the row count is reported.
  if(!file.write(bytes) || !file.commit())
    throw errorText(QString("Cannot write file (%1): %2").arg(fileName, file.errorString()));
  setStatus(QString("Heat map CSV file written with %1 rows").arg(labels.size()));
  return true;
}

namespace {

// The unit in a column title "Name (unit)": the text in its last parentheses, or empty.
QString unitOfTitle(const QString& title)
{
  // The first part is greedy, so the match starts at the last opening parenthesis: "Area (top)
  // (um2)" gives "um2". A title without parentheses gives an empty unit.
  static const QRegularExpression unit("^.*\\((.*)\\)\\s*");
  const QRegularExpressionMatch match = unit.match(title.trimmed());
  return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

HeatMapLoad::HeatMapLoad(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Heat Map Load");
  setDesc("Load a heat map file and set the corresponding heat for each label");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("File Name", "Path to spreadsheet file.", "");
  addParm("Heat Name", "Name of heat map, empty for column name", "");
  addParm("Labeling", "Labeling for the heat, empty for current", "");
  addParm("Column", "Column of the csv file to load for display.\n", "2");
}

// Runs the dialog and copies its choices into the parameters, where run() finds them. Cancelling
// leaves the parameters as they were. Without a parent the parameters are used as given.
bool HeatMapLoad::initialize(QWidget* parent)
{
  if(!parent)
    return true;
  QDialog dialog(parent);
  Ui_LoadHeatMap ui;
  ui.setupUi(&dialog);
  dialog.setModal(true);
  // The slots reach the dialog through these pointers to local objects. They are set before the
  // first selectFile() call and reset before the function returns, and the slots do nothing while
  // _ui is null.
  _dialog = &dialog;
  _ui = &ui;
  connect(ui.SelectHeatMapFile, &QPushButton::clicked, this, qOverload<>(&HeatMapLoad::selectFile));
  connect(ui.HeatMapColumn, qOverload<int>(&QComboBox::currentIndexChanged), this, &HeatMapLoad::selectColumn);
  if(!parm("File Name").isEmpty())
    selectFile(parm("File Name"));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if(accepted) {
    setParm("File Name", ui.HeatMapFile->text());
    setParm("Column", QString::number(ui.HeatMapColumn->currentIndex()));
    // An empty name is filled with the full column title, unit included, such as "Area (um2)".
    // run() itself refuses an empty name, so a run without the dialog must supply one.
    if(parm("Heat Name").isEmpty())
      setParm("Heat Name", ui.HeatMapColumn->currentText());
  }
  disconnect(ui.SelectHeatMapFile, nullptr, this, nullptr);
  disconnect(ui.HeatMapColumn, nullptr, this, nullptr);
  _dialog = nullptr;
  _ui = nullptr;
  return accepted;
}

void HeatMapLoad::selectFile()
{
  if(!_ui)
    return;
  const QString fileName = QFileDialog::getOpenFileName(_dialog, "Choose spreadsheet to load", _ui->HeatMapFile->text(),
                                                        "CSV files (*.csv);;All files (*.*)");
  if(!fileName.isEmpty())
    selectFile(fileName);
}

// Reads the title record alone and fills the column box and the list of units from it. The file
// name is put in the dialog last, so a file that cannot be opened or has fewer than two columns
// leaves the dialog as it was.
void HeatMapLoad::selectFile(const QString& fileName)
{
  if(!_ui)
    return;
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QMessageBox::critical(_dialog, "Error opening file", QString("File '%1' cannot be opened for reading").arg(fileName));
    return;
  }
  QTextStream in(&file);
  QStringList titles;
  readCsvRecord(in, titles);
  if(titles.size() < 2) {
    QMessageBox::critical(_dialog, "Error reading file",
                          QString("File '%1' should be a CSV file with at least 2 columns").arg(fileName));
    return;
  }
  _ui->HeatMapColumn->clear();
  _units.clear();
  for(QString title : titles) {
    title = title.trimmed();
    if(title.startsWith('"') && title.endsWith('"'))
      title = title.mid(1, title.size() - 2).trimmed();
    // The unit must be stored before its title is added. Adding the first item to an empty combo
    // box makes it current and signals selectColumn(0), which looks the unit up at once.
    _units << unitOfTitle(title);
    _ui->HeatMapColumn->addItem(title);
  }
  // Column 0 holds the labels, so the preselected column is at least 1. With three columns, a
  // parameter of 5 becomes 2. The size check above guarantees that the upper limit is not below
  // the lower one.
  _ui->HeatMapColumn->setCurrentIndex(std::clamp(parmInt("Column"), 1, int(titles.size()) - 1));
  selectColumn(_ui->HeatMapColumn->currentIndex());
  _ui->HeatMapFile->setText(fileName);
}

void HeatMapLoad::selectColumn(int c)
{
  // Clearing the combo box signals index -1, and a signal may arrive while _units is still being
  // filled, so the index is checked against the list.
  if(_ui && c >= 0 && c < _units.size())
    _ui->unitLabel->setText(_units[c]);
}

bool HeatMapLoad::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("No current mesh");
  const QString heat = parm("Heat Name");
  const QString labeling = mesh->getLabeling(parm("Labeling"), false);
  if(!run(*mesh, parm("File Name"), heat, labeling, parmInt("Column")))
    return false;
  mesh->setHeat(heat);
  mesh->updateProperties();
  mesh->updateDrawChoices();
  const QString cc = mesh->ccName();
  // The drawn heat changes only if the values were loaded for the labeling now on display. Groups
  // that are hidden stay hidden, and their render choice is not touched.
  if(labeling == mesh->labeling() && !cc.isEmpty()) {
    CCDrawParms& draw = mesh->drawParms(cc);
    for(const char* group : {"Faces", "Volumes"})
      if(draw.isGroupVisible(group))
        draw.setRenderChoice(group, heat);
  }
  return true;
}

// Reads label and value pairs from one column. The first field of each record is the label, and
// the title record fixes the number of fields and supplies the unit. File, name and column are
// checked before the mesh's map is fetched, so a refused call does not create one.
bool HeatMapLoad::run(Mesh& mesh, const QString& fileName, const QString& heatName, const QString& labeling, int column)
{
  if(column < 0)
    throw errorText(QString("Invalid column: %1").arg(column));
  if(heatName.isEmpty())
    throw errorText("Invalid heat name");
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw errorText(QString("File '%1' cannot be opened for reading").arg(fileName));
  QTextStream in(&file);
  QStringList fields;
  readCsvRecord(in, fields);
  const int width = fields.size();
  // Columns count from 0, so a file with three columns accepts up to 2. Asking for 3 gives a
  // message that calls for at least 4.
  if(column >= width)
    throw errorText(QString("File '%1' should be a CSV file with at least %2 columns").arg(fileName).arg(column + 1));
  const QString unit = unitOfTitle(fields[column]);

  AttrMap<int, double>& heat = mesh.heatAttr<double>(heatName, labeling);
  // Starting from plus and minus infinity lets the first value set both ends of the range without
  // a special case.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  int rows = 0;
  // The count begins at 2 because the titles were record 1; it serves the error messages alone.
  for(int line = 2; in.status() == QTextStream::Ok && readCsvRecord(in, fields); ++line) {
    // A record of a different width or with an empty label ends the reading, so a blank line or
    // notes below the table are not taken for data. A record of the right shape with an unreadable
    // number is reported and skipped, and reading goes on.
    if(fields.size() != width || fields[0].isEmpty())
      break;
    bool ok = false;
    const int label = fields[0].toInt(&ok, 10);
    if(!ok) {
      std::cerr << qPrintable(errorText(QString("Error line %1: the first column is not an integer:%2")
                                          .arg(line)
                                          .arg(fields[0].trimmed())))
                << std::endl;
      continue;
    }
    const double value = fields[column].toDouble(&ok);
    if(!ok) {
      std::cerr << qPrintable(errorText(QString("Error line %1: the column %2 is not a floating point number:%3")
                                          .arg(line)
                                          .arg(column)
                                          .arg(fields[column].trimmed())))
                << std::endl;
      continue;
    }
    heat[label] = value;
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    ++rows;
  }
  mesh.setHeatUnit(unit, heatName, labeling);
  // Without a value the display range stays as it was.
  if(rows > 0)
    mesh.setHeatBounds(Vector<2, double>(lowest, highest), heatName, labeling);
  mesh.updateProperties();
  mesh.updateDrawChoices();
  if(rows > 0)
    setStatus(QString("Loaded heat map with values ranging from %1%3 to %2%3")
                .arg(QString::number(lowest, 'g', 6), QString::number(highest, 'g', 6), unit));
  else
    setStatus(QString("Loaded heat map without values from %1").arg(fileName));
  return true;
}

// ---- Heat and selection -------------------------------------------------------------------------

SelectByHeat::SelectByHeat(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Select By Heat");
  setDesc("Select Cells according to their heat value.");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Lower Threshold", "Lower threshold of hear for cells to select", "0.0");
  addParm("Upper Threshold", "Upper threshold of hear for cells to select", "1.0");
  addParm("Reset Selection", "Reset existing selection first", "Yes", booleanChoice());
}

bool SelectByHeat::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw errorText("No current mesh");
  return run(mesh, parmDouble("Lower Threshold"), parmDouble("Upper Threshold"),
             stringToBool(parm("Reset Selection")));
}

// Selects cells of the complex's highest dimension whose heat lies between the thresholds, both
// ends included. Without the reset, cells that were already selected stay so, even if their heat
// is outside the range.
bool SelectByHeat::run(Mesh* mesh, double lower, double upper, bool reset)
{
  const QString cc = mesh->ccName();
  if(cc.isEmpty())
    throw errorText("No cell complex", ":run");
  const CCStructure& cs = mesh->ccStructure(cc);
  auto& ia = mesh->indexAttr();
  const AttrMap<int, double>& heat = mesh->heatAttr<double>(mesh->heat(), mesh->labeling());
  const AttrMap<int, int>* map = mesh->labelMap(mesh->labeling(), false);
  const std::vector<CCIndex>& cells = cs.cellsOfDimension(cs.maxDimension());
  for(const CCIndex c : cells) {
    CCIndexData& data = ia[c];
    // Done before the label test, so unlabelled cells lose their selection too, although they can
    // never gain one here.
    if(reset)
      data.selected = false;
    const int label = getLabel(data.label, map);
    if(label < 1)
      continue;
    const auto it = heat.find(label);
    // A labelled cell without an entry counts as heat 0. With the default thresholds of 0.0 and
    // 1.0 such a cell is selected.
    const double v = it == heat.end() ? 0.0 : it->second;
    if(lower <= v && v <= upper)
      data.selected = true;
  }
  mesh->updateProperties();
  return true;
}

EraseSelectedHeat::EraseSelectedHeat(const Process& parent) : SignalProcess(parent)
{
  setName(tools + "Erase Selected Heat");
  setDesc("Delete selected (or unselected) heat values from the heat map");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Heat", "Name of heat map to erase labels, empty for current", "");
  addParm("Dimension", "Dimension of heat map to erase labels", "Faces", QStringList{"Faces", "Volumes"});
  addParm("Selected", "Deleted selected (Yes), or unselected (No)", "Yes", booleanChoice());
}

// Resolves the names and the dimension, then passes the work to the other overload as plain maps.
// The heat map must exist, but it does not have to be the one on display.
bool EraseSelectedHeat::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::InvalidStack);
  const QString cc = mesh.getCCName(parm("CC Name"), false);
  if(cc.isEmpty())
    throw errorText("No cell complex");
  const QString labeling = labelingOrLabels(mesh, parm("Labeling"));
  const QString heatName = parm("Heat").isEmpty() ? mesh.heat() : parm("Heat");
  if(heatName.isEmpty())
    throw errorText("No current heat");
  requireHeat(*this, mesh, heatName, labeling);
  AttrMap<int, int>* map = mesh.labelMap(labeling, false);
  AttrMap<int, double>& heat = mesh.heatAttr<double>(heatName, labeling);
  const QString dimension = parm("Dimension").toLower();
  if(dimension != "faces" && dimension != "volumes")
    throw errorText(QString("Invalid dimension: %1").arg(parm("Dimension")));
  mesh.updateProperties();
  return run(mesh.ccStructure(cc), mesh.indexAttr(), map, heat, dimension == "faces" ? 2 : 3,
             stringToBool(parm("Selected")));
}

// Removes heat entries by label, not by cell. One cell in the wanted state is enough: when
// unselected cells are to be erased and label 5 has one selected and one unselected face, entry 5
// goes.
bool EraseSelectedHeat::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                            AttrMap<int, int>* labelMap, AttrMap<int, double>& heat, int dimension, bool selected)
{
  // Labels are gathered first so that each is erased once, however many cells share it.
  std::set<int> labels;
  for(const CCIndex c : cs.cellsOfDimension(dimension)) {
    const CCIndexData& data = indexAttr[c];
    if(data.selected != selected)
      continue;
    if(!labelMap)
      labels.insert(data.label);
    else {
      const auto it = labelMap->find(data.label);
      // A cell whose label has no mapping counts as label 0, so an entry stored under 0 is erased
      // with it. Erasing a label that has no entry changes nothing.
      labels.insert(it == labelMap->end() ? 0 : it->second);
    }
  }
  for(const int label : labels)
    heat.erase(label);
  return true;
}

// ---- Registration, in the order of the process menus -------------------------------------------

VLT_REGISTER_PROCESS(HeatMapScale);
VLT_REGISTER_PROCESS(HeatMapSetRange);
VLT_REGISTER_PROCESS(HeatMapSetUnit);
VLT_REGISTER_PROCESS(HeatMapSetHeat);
VLT_REGISTER_PROCESS(HeatMapCopy);
VLT_REGISTER_PROCESS(HeatMapErase);
VLT_REGISTER_PROCESS(HeatMapSave);
VLT_REGISTER_PROCESS(HeatMapLoad);
VLT_REGISTER_PROCESS(SelectByHeat);
VLT_REGISTER_PROCESS(EraseSelectedHeat);
VLT_REGISTER_PROCESS(HeatMap);

} // namespace vlt
