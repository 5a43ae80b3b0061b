#include "MeshProcessHeatMap.hpp"

#include "ui_HeatMapDialog.h"

#include "base/StringParsers.h"
#include "cc/CCStructure.h"
#include "core/ProcessDefinition.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QDialog>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace vlt {

namespace {

const QString heatMapFolder = QStringLiteral("Mesh/Heat Map/");

// The parts of a measure process's menu path, empty when the process is none: at least five
// parts, "Mesh", "Heat Map", a third starting with "Measure".
QStringList measurePathParts(const QString& process)
{
  const ProcessDefinition* def = getProcessDefinition(process);
  const QStringList parts = (def ? def->name : process).split('/');
  if(parts.size() < 5 || parts[0] != "Mesh" || parts[1] != "Heat Map" || !parts[2].startsWith("Measure"))
    return {};
  return parts;
}

void appendItems(QTreeWidget* tree, const QStringList& texts)
{
  for(const QString& text : texts) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    tree->addTopLevelItem(item);
  }
}

void selectText(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text, Qt::MatchExactly)); }

} // namespace

QStringList getAllMeasures(Mesh* mesh)
{
  QStringList out;
  QSet<QString> measures;
  for(const QString& process : listProcesses()) {
    const QStringList parts = measurePathParts(process);
    if(parts.isEmpty())
      continue;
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
  addParm("Change Type", "Type of the change map computation", "", QStringList{"Ratio", "Difference"});
  addParm("Growth Time", "Time for heat map of growth", "");
  addParm("Custom Range", "Use a custom range for the heat values", "", booleanChoice());
  addParm("Range Min", "Custom range minimum", "");
  addParm("Range Max", "Custom range maximum", "");
  addParm("Heat Map", "Name of the output heat map, empty for measure name", "");
}

HeatMap::~HeatMap() = default;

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
  take("Growth Time", [this](const QString& v) { _settings.growthTime = v.toDouble(); });
  take("Custom Range", [this](const QString& v) { _settings.customRange = stringToBool(v); });
  take("Range Min", [this](const QString& v) { _settings.rangeMin = v.toDouble(); });
  take("Range Max", [this](const QString& v) { _settings.rangeMax = v.toDouble(); });
}

void HeatMap::resolve(const char* noOtherStack)
{
  _mesh = &requireStackMesh(parm("Stack"), MissingStack::InvalidStack);
  _ccName = requireCC(*_mesh, parm("CC Name"));
  _labeling = _mesh->getLabeling(parm("Labeling"), false);
  _otherMesh = getMesh(parm("Other Stack"), OtherStack);
  _otherCCName.clear();
  _otherLabeling.clear();
  if(!_otherMesh) {
    if(_settings.changeMap)
      throw errorText(QString(noOtherStack).arg(parm("Other Stack")));
    return;
  }
  _otherCCName = _otherMesh->getCCName(parm("Other CC Name"), false);
  if(_otherCCName.isEmpty() && _settings.changeMap)
    throw errorText("No other cell complex and change map specified");
  _otherLabeling = _otherMesh->getLabeling(parm("Other Labeling"), false);
}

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
  setParm("Growth Time", QString::number(_settings.growthTime, 'g', 17));
  setParm("Custom Range", _settings.customRange ? "Yes" : "No");
  setParm("Range Min", QString::number(_settings.rangeMin, 'g', 17));
  setParm("Range Max", QString::number(_settings.rangeMax, 'g', 17));
  return true;
}

bool HeatMap::run()
{
  settingsFromParms(true);
  _outputHeat.clear();
  resolve("Invalid other stack name or no other stack for change map: %1");
  _renderGroup = _settings.measure.startsWith("Measures 3D") ? "Volumes" : "Faces";
  const bool result = run(_mesh, _ccName, _labeling, _otherMesh, _otherCCName, _otherLabeling, _settings.measure,
                          _settings.changeMap, _settings.changeDir, _settings.changeType, _settings.growthTime,
                          _outputHeat);
  const Vector<2, double> bounds =
    _settings.customRange ? Vector<2, double>(_settings.rangeMin, _settings.rangeMax)
                          : calcBounds(_mesh->heatAttr<double>(_outputHeat, _labeling));
  _mesh->setHeatBounds(bounds, _outputHeat, _labeling);
  return result;
}

bool HeatMap::run(Mesh* mesh, const QString& ccName, const QString& labeling, Mesh* otherMesh,
                  const QString& otherCCName, const QString& otherLabeling, const QString& measure, bool changeMap,
                  const QString& changeDir, const QString& changeType, double /*growthTime*/, QString& heatName)
{
  if(measure.isEmpty())
    throw errorText("No measure selected");
  const bool ratio = changeType == "Ratio";
  if(changeMap && !ratio && changeType != "Difference")
    throw errorText(QString("Unknown change type: %1").arg(changeType));
  if(changeMap && !otherMesh)
    throw errorText("Invalid other stack name or no other stack for change map: ");
  const QString process = heatMapFolder + measure;
  auto stackName = [](const Mesh* m) { return m && m->stack() ? m->stack()->name() : QString(); };
  QString first;
  getHeatAttr(stackName(mesh), ccName, labeling, process, first);
  if(!changeMap) {
    heatName = first;
    return true;
  }
  QString second;
  getHeatAttr(stackName(otherMesh), otherCCName, otherLabeling, process, second);
  heatName = first + (ratio ? " Ratio" : " Difference");
  // Computed into a map of its own, so an output that is also an input is read before it is emptied.
  AttrMap<int, double> result;
  vlt::changeMap(mesh->heatAttr<double>(first, labeling), otherMesh->heatAttr<double>(second, otherLabeling), ratio,
                 changeDir == "Decreasing", result);
  AttrMap<int, double>& out = mesh->heatAttr<double>(heatName, labeling);
  out.clear();
  for(const auto& entry : result)
    out[entry.first] = entry.second;
  return true;
}

bool HeatMap::getHeatAttr(const QString& stack, QString ccName, const QString& labeling, const QString& processName,
                          QString& heatName)
{
  Process* measure = getProcess(processName);
  if(!measure)
    throw QString("%1::getHeatAttr Cannot make measure process: %2").arg(name(), processName);
  measure->setParm("Stack", stack);
  measure->setParm("CC Name", ccName);
  measure->setParm("Labeling", labeling);
  measure->initialize(nullptr);
  measure->run();
  heatName = measure->parm("Heat Name");
  return true;
}

bool HeatMap::finalize(QWidget* parent)
{
  if(!parent || !_mesh || _mesh->labeling() != _labeling || _ccName.isEmpty() || _outputHeat.isEmpty() ||
     !errorMessage().isEmpty())
    return true;
  _mesh->setHeat(_outputHeat);
  _mesh->updateProperties(_ccName);
  if(_renderGroup.isEmpty())
    return true;
  CCDrawParms& draw = _mesh->drawParms(_ccName);
  if(_renderGroup == "Faces")
    draw.setGroupVisible("Volumes", false);
  else if(_mesh->ccStructure(_ccName).maxDimension() > 2)
    draw.setGroupVisible("Faces", false);
  draw.setGroupVisible(_renderGroup, true);
  draw.setRenderChoice(_renderGroup, _outputHeat);
  return true;
}

// ---- Registration, in the order of the process menus -------------------------------------------

VLT_REGISTER_PROCESS(HeatMap);

} // namespace vlt
