/*
 * Computes new heat maps from existing ones: label-by-label arithmetic on two maps, statistics
 * over a label's neighbours or siblings, averages and percentiles per group, and log-scaled growth
 * rates. The process classes share one pattern: resolve empty parameters, refuse inputs that don't
 * exist, gather the result in a std::map, then replace the output heat map's entries, set its
 * bounds and make it current. Average and Percentile share their input check, grouping loop and
 * display step through the helpers in the unnamed namespace. Combine alone has a dialog and a
 * finalize step, which relies on the mesh, complex and heat name that run stored.
 */
#include "MeshProcessHeatMapOperators.hpp"

#include "MeasureFrame.hpp"
#include "MeshProcessHeatMap.hpp"

#include "ui_HeatMapCombineDialog.h"

#include "algo/Labels.h"
#include "base/StringParsers.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"

#include <QDialog>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace vlt {

// An empty vector gives 0, not the infinity the search starts from. NaN fails every comparison and
// is passed over, so a vector of nothing but NaN returns infinity.
double minVectorValue(std::vector<double>& values)
{
  if(values.empty())
    return 0.0;
  double m = std::numeric_limits<double>::infinity();
  for(const double v : values)
    if(v < m)
      m = v;
  return m;
}

// Mirrors minVectorValue: 0 for an empty vector, and NaN never becomes the maximum. Starting at
// minus infinity keeps the result right when all values are negative.
double maxVectorValue(std::vector<double>& values)
{
  if(values.empty())
    return 0.0;
  double m = -std::numeric_limits<double>::infinity();
  for(const double v : values)
    if(v > m)
      m = v;
  return m;
}

// The empty check avoids 0 / 0, which would turn the mean into NaN. A single NaN among the values
// makes the whole mean NaN.
double meanVectorValue(std::vector<double>& values)
{
  if(values.empty())
    return 0.0;
  double sum = 0.0;
  for(const double v : values)
    sum += v;
  return sum / double(values.size());
}

double varianceVectorValue(std::vector<double>& values)
{
  const double mean = meanVectorValue(values);
  double sum = 0.0;
  for(const double v : values)
    sum += (mean - v) * (mean - v);
  return sum;
}

// Takes its vector by value because sorting reorders it, and the caller's order must stay as it
// was.
double medianVectorValue(std::vector<double> values)
{
  if(values.empty())
    return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // An odd count has one middle value, an even count averages the two around the middle: {1, 3, 8}
  // gives 3, and {1, 3, 8, 10} gives (3 + 8) / 2 = 5.5.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Picks the statistic by its exact, case-sensitive name; an unknown name gives 0 without an error.
// For {2, 5, 8}, "Max-Min" gives 6 and "Max/Min" gives 4.
double extractValue(const QString& name, std::vector<double>& values)
{
  if(name == "Mean")
    return meanVectorValue(values);
  if(name == "Median")
    return medianVectorValue(values);
  if(name == "Variance")
    return varianceVectorValue(values);
  if(name == "Minimum")
    return minVectorValue(values);
  if(name == "Maximum")
    return maxVectorValue(values);
  if(name == "Max-Min")
    return maxVectorValue(values) - minVectorValue(values);
  // A ratio of no values has no meaning, so an empty group gives NaN here, while "Max-Min" gives 0
  // for it. A minimum of 0 isn't caught: with a positive maximum the ratio is infinite.
  if(name == "Max/Min")
    return values.empty() ? std::numeric_limits<double>::quiet_NaN() : maxVectorValue(values) / minVectorValue(values);
  return 0.0;
}

// Lists the heat maps of the mesh's current labeling, the same labeling HeatMapCombine::run later
// looks the chosen names up in. Items are appended, so filling a tree twice would list each name
// twice.
void fillTreeWidgetWithHeatMaps(Mesh& mesh, QTreeWidget* tree)
{
  for(const QString& heat : mesh.heatAttrList(mesh.labeling())) {
    auto* item = new QTreeWidgetItem(QStringList{heat});
    // These flags replace the default ones and leave out editing and dragging, so an item's text
    // stays the exact heat map name that is read back from it.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    tree->addTopLevelItem(item);
  }
}

namespace {

const QString operators = QStringLiteral("Mesh/Heat Map/Operators/");

// A value read without inserting: 0 for a label without one.
template <typename V> V valueOr0(const AttrMap<int, V>* map, int label)
{
  // A null map reads like one without entries. Combine depends on this for a mesh without a
  // "Parents" labeling and for heat maps that aren't of doubles.
  if(!map)
    return V(0);
  const auto it = map->find(label);
  return it == map->end() ? V(0) : it->second;
}

// The name of Combine's output: the given one, or one made of the inputs and the operation.
QString outputName(const QString& name, const QString& heatMap1, const QString& heatMap2, bool combination,
                   const QString& combinationType, const QString& transformationType)
{
  if(!name.isEmpty())
    return name;
  // Inputs "A" and "B" with "Add" give "A Add B"; a transformation of "A" by neighbourhood gives
  // "A Trans Neighborhood". The statistic isn't part of the name, so the mean and the median of
  // the same input share one default output.
  return combination ? heatMap1 + " " + combinationType + " " + heatMap2 : heatMap1 + " Trans " + transformationType;
}

// The checked input of Average and Percentile: a heat map of doubles on "Labels" and a labeling
// whose map groups those labels.
struct Groups {
  Mesh* mesh = nullptr;
  QString cc, heat, labeling;
  // Both pointers refer to maps held by the mesh and must not be deleted here. Once groupsInput
  // has returned, neither is null and neither map is empty.
  const AttrMap<int, double>* values = nullptr;
  const AttrMap<int, int>* groupOf = nullptr;
};

// Resolves empty parameters to the mesh's current heat and labeling, then checks everything before
// any output is touched; each failure throws, so a caller that gets a Groups back can use it
// without further tests.
Groups groupsInput(const SignalProcess& process, Mesh* mesh, const QString& heatParm, const QString& labelingParm)
{
  Groups g;
  g.mesh = mesh;
  if(!mesh)
    throw process.errorText("No current mesh");
  g.cc = mesh->ccName();
  if(g.cc.isEmpty())
    throw process.errorText("No cell complex");
  g.heat = heatParm.isEmpty() ? mesh->heat() : heatParm;
  if(g.heat.isEmpty())
    throw process.errorText("Heat Name is empty", ":run");
  g.labeling = labelingParm.isEmpty() ? mesh->labeling() : labelingParm;
  if(g.labeling.isEmpty())
    throw process.errorText("Labeling is empty", ":run");
  // "Labels" is the labeling the input values are stored under. Refusing it as the grouping also
  // means the output, stored under the grouping, can never be the map being read.
  if(g.labeling == "Labels")
    throw process.errorText("Labeling for grouping cannot be 'Labels'", ":run");
  if(!mesh->labelingExists(g.labeling))
    throw process.errorText(QString("Labeling (%1) does not exist").arg(g.labeling), ":run");
  if(!mesh->heatExists(g.heat, "Labels"))
    throw process.errorText(QString("Heat (%1) does not exist for labeling 'Labels'").arg(g.heat), ":run");
  // The type is tested before heatAttr<double> is called below, so the map is only accessed with
  // the value type it has.
  const QString type = mesh->heatType(g.heat, "Labels");
  if(type != "Double")
    throw process.errorText(
      QString("Heat (%1) for labeling 'Labels' has type (%2), must be Double").arg(g.heat, type), ":run");
  g.groupOf = mesh->labelMap(g.labeling, false);
  if(!g.groupOf || g.groupOf->empty())
    throw process.errorText(QString("Labeling (%1) is empty").arg(g.labeling), ":run");
  g.values = &mesh->heatAttr<double>(g.heat, "Labels");
  if(g.values->empty())
    throw process.errorText(QString("Heat (%1) for labeling 'Labels' is empty").arg(g.heat), ":run");
  return g;
}

// Each base label's value under its group (the labeling map's default for a label it lacks);
// labels and groups 0 are left out.
template <typename Add> void forEachGrouped(const Groups& g, Add add)
{
  // The loop runs over the labels that have a value, not over the labeling. A group with no valued
  // label is therefore never passed to add and gets no entry in the result.
  for(const auto& entry : *g.values) {
    if(entry.first == 0)
      continue;
    if(const int group = (*g.groupOf)[entry.first]; group != 0)
      add(group, entry.second);
  }
}

// Writes the per-group result and shows it on the faces of the current complex.
void showGroups(Groups& g, const QString& outName, const std::map<int, double>& result)
{
  Mesh& mesh = *g.mesh;
  AttrMap<int, double>& out = mesh.heatAttr<double>(outName, g.labeling);
  replaceHeatValues(out, result);
  // The bounds are taken from the output map, so they must be computed after its entries have been
  // replaced; earlier they would describe the old values.
  mesh.setHeatBounds(calcBounds(out), outName, g.labeling);
  mesh.updateProperties(g.cc);
  // The result is stored under the grouping labeling, so that labeling becomes current before the
  // heat of that name does.
  mesh.setLabeling(g.labeling);
  mesh.setHeat(outName);
  mesh.drawParms(g.cc).setRenderChoice("Faces", outName);
}

} // namespace

// ---- Combine ------------------------------------------------------------------------------------

HeatMapCombine::HeatMapCombine(const Process& parent) : SignalProcess(parent)
{
  setName(operators + "Combine");
  setDesc("Creates an heat map of the chosen name (preceding Measure Label Double) using the current heat map "
          "values.");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Heat Map 1", "Heat Map 1", "");
  addParm("Heat Map 2", "Heat Map 2", "");
  addParm("Combination", "Is it a combination", "Yes", QStringList{"Yes", "No"});
  addParm("Combination Type", "Type of combination\n", "Add",
          QStringList{"Add", "Subtract", "Multiply", "Divide", "Power"});
  addParm("Transformation", "Transformation", "No", QStringList{"Yes", "No"});
  addParm("Transformation Type", "Transformation Type", "Neighborhood");
  addParm("Transformation Type 2", "Transformation Type 2", "Mean");
  // A parent label: values of labels with that parent are left out (-1 leaves out nothing usual).
  addParm("Ignore Parent", "Ignore Parent", "-1");
  addParm("Lower Threshold", "Lower Threshold", "0");
  addParm("Upper Threshold", "Upper Threshold", "100000");
  addParm("Heat Map Combine", "Name of the new combined heat map", "");
}

bool HeatMapCombine::initialize(QWidget* parent)
{
  // A scripted run takes the parameters as they are.
  if(!parent)
    return true;
  QDialog dialog(parent);
  Ui_HeatMapCombineDialog ui;
  ui.setupUi(&dialog);
  Mesh* mesh = currentMesh();
  ui.combinationGroup->setChecked(stringToBool(parm("Combination")));
  ui.transformationGroup->setChecked(stringToBool(parm("Transformation")));
  ui.combinedName->setText(parm("Heat Map Combine"));
  const int type = ui.combinationType->findText(parm("Combination Type"), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // The stored type must match an entry of the combo box exactly, case included. Otherwise the
  // index is -1, and setting it would leave the box with no choice at all.
  if(type < 0)
    throw QString("%1 Invalid Combine Type Index").arg(name());
  ui.combinationType->setCurrentIndex(type);
  if(mesh) {
    fillTreeWidgetWithHeatMaps(*mesh, ui.mapTree);
    fillTreeWidgetWithHeatMaps(*mesh, ui.mapTree2);
  }
  auto select = [](QTreeWidget* tree, const QString& text) {
    for(int i = 0; i < tree->topLevelItemCount(); ++i)
      if(tree->topLevelItem(i)->text(0) == text) {
        tree->setCurrentItem(tree->topLevelItem(i));
        tree->topLevelItem(i)->setSelected(true);
      }
  };
  // Selecting works only on existing items, so both trees must be filled first. A name that isn't
  // in the current labeling selects nothing.
  select(ui.mapTree, parm("Heat Map 1"));
  select(ui.mapTree2, parm("Heat Map 2"));
  // Parameters are written only after the dialog is accepted; cancelling leaves them all as they
  // were.
  if(dialog.exec() != QDialog::Accepted)
    return false;

  // A tree without a current item, such as an empty one, leaves its parameter unchanged instead of
  // clearing it.
  if(const QTreeWidgetItem* item = ui.mapTree->currentItem())
    setParm("Heat Map 1", item->text(0));
  if(const QTreeWidgetItem* item = ui.mapTree2->currentItem())
    setParm("Heat Map 2", item->text(0));
  setParm("Combination", ui.combinationGroup->isChecked() ? "Yes" : "No");
  setParm("Combination Type", ui.combinationType->currentText());
  setParm("Transformation", ui.transformationGroup->isChecked() ? "Yes" : "No");
  setParm("Transformation Type", ui.transformationType->currentText());
  setParm("Transformation Type 2", ui.transformationType2->currentText());
  setParm("Ignore Parent", ui.transformationIgnoreParent->text());
  setParm("Lower Threshold", QString::number(ui.transformationLower->value(), 'g', 6));
  setParm("Upper Threshold", QString::number(ui.transformationUpper->value(), 'g', 6));
  setParm("Heat Map Combine", ui.combinedName->text());
  return true;
}

bool HeatMapCombine::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("No current mesh");
  _mesh = mesh;
  _ccName = mesh->ccName();
  // Without a complex there is nothing to group, but a combination still runs.
  const CCStructure none(2);
  // The reference may be bound to the local empty complex, so that object has to be declared
  // before it and live until the end of the function.
  const CCStructure& cs = _ccName.isEmpty() ? none : mesh->ccStructure(_ccName);
  const bool combination = stringToBool(parm("Combination"));
  // The name is settled here because finalize needs it too. The other overload keeps a name that
  // isn't empty, so both refer to the same heat map.
  const QString heatName = outputName(parm("Heat Map Combine"), parm("Heat Map 1"), parm("Heat Map 2"), combination,
                                      parm("Combination Type"), parm("Transformation Type"));
  const int ignoreParent = parmInt("Ignore Parent");
  const double lower = parmDouble("Lower Threshold"), upper = parmDouble("Upper Threshold");
  run(*mesh, cs, mesh->indexAttr(), parm("Heat Map 1"), parm("Heat Map 2"), combination, parm("Combination Type"),
      stringToBool(parm("Transformation")), parm("Transformation Type"), parm("Transformation Type 2"), ignoreParent,
      lower, upper, heatName);
  _outputHeat = heatName;
  return true;
}

bool HeatMapCombine::run(Mesh& mesh, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                         QString heatMap1, QString heatMap2, bool combination, QString combinationType,
                         bool /*transformation*/, QString transformationType, QString transformationType2,
                         int ignoreParent, double lowerThreshold, double upperThreshold, QString name)
{
  // Has an effect only for callers that pass an empty name.
  name = outputName(name, heatMap1, heatMap2, combination, combinationType, transformationType);
  const QString labeling = mesh.labeling();
  // Inputs are only read: a heat map that does not exist is refused, not made.
  for(const QString& heat : combination ? QStringList{heatMap1, heatMap2} : QStringList{heatMap1})
    if(!mesh.heatExists(heat, labeling))
      throw errorText(QString("No heat map named: %1").arg(heat));
  // A heat map of another type yields null and is then treated as having no values; it isn't
  // refused.
  auto input = [&](const QString& heat) -> const AttrMap<int, double>* {
    return mesh.heatType(heat, labeling) == "Double" ? &mesh.heatAttr<double>(heat, labeling) : nullptr;
  };
  const AttrMap<int, double>* first = input(heatMap1);
  // The result is collected apart from the mesh because the output name may be that of an input;
  // writing directly would change values still to be read.
  std::map<int, double> result;
  if(combination) {
    const AttrMap<int, double>* second = input(heatMap2);
    if(first)
      for(const auto& entry : *first) {
        // Only labels of the first map get a result; those found in the second alone are dropped.
        // A label missing from the second has b = 0, so with a = 6, "Add" and "Subtract" give 6,
        // "Multiply" 0, "Power" 1 and "Divide" infinity.
        const double a = entry.second, b = valueOr0(second, entry.first);
        if(combinationType == "Add")
          result[entry.first] = a + b;
        else if(combinationType == "Subtract")
          result[entry.first] = a - b;
        else if(combinationType == "Multiply")
          result[entry.first] = a * b;
        else if(combinationType == "Divide")
          result[entry.first] = a / b;
        else if(combinationType == "Power")
          result[entry.first] = std::pow(a, b);
      }
  } else {
    // Without a "Parents" labeling every label has the parent 0.
    const AttrMap<int, int>* parents = mesh.labelMap("Parents", false);
    // Any type other than "Parent Label" takes the neighbourhood branch.
    const bool byParent = transformationType == "Parent Label";
    // Members are kept in sets since many faces carry the same label, and each label must
    // contribute its value once however many faces it has.
    std::map<int, std::set<int>> groups;
    if(byParent) {
      for(const CCIndex f : cs.cellsOfDimension(2)) {
        const int label = indexAttr[f].label;
        if(const int parent = valueOr0(parents, label); parent > 0)
          groups[parent].insert(label);
      }
    } else {
      std::map<std::pair<int, int>, double> pairs;
      // Only the label pairs that are the keys of this map are used, not the values stored with
      // them: the first label of a pair becomes the group, the second a member.
      neighborhood2D(mesh, cs, indexAttr, pairs);
      for(const auto& pair : pairs)
        groups[pair.first.first].insert(pair.first.second);
    }
    for(const auto& group : groups) {
      // A label without a parent reads as parent 0, so an ignored parent of 0 leaves out all
      // parentless labels, and everything if there is no "Parents" labeling.
      const bool keyIgnored = valueOr0(parents, group.first) == ignoreParent;
      std::vector<double> values;
      for(const int member : group.second) {
        const double v = valueOr0(first, member);
        // Both thresholds are inclusive. A member without a value counts as 0 and passes when 0
        // lies between them, as it does with the default 0 to 100000. NaN fails both comparisons,
        // so it never reaches the statistic.
        if(lowerThreshold <= v && v <= upperThreshold && !keyIgnored && valueOr0(parents, member) != ignoreParent)
          values.push_back(v);
      }
      // Runs even when every member was filtered out, so such a group still gets an entry: NaN for
      // "Max/Min", 0 for the other statistics. By parent, all members share the result: labels 3
      // and 4 under parent 1 with values 2 and 6 both get the mean 4. By neighbourhood, only the
      // group's own label gets it.
      const double r = extractValue(transformationType2, values);
      if(byParent)
        for(const int member : group.second)
          result[member] = r;
      else
        result[group.first] = r;
    }
  }
  // All inputs have been read by now, so replacing the entries is fine even when the output is one
  // of them.
  AttrMap<int, double>& out = mesh.heatAttr<double>(name, labeling);
  replaceHeatValues(out, result);
  mesh.setHeatBounds(calcBounds(out), name, labeling);
  mesh.setHeat(name);
  mesh.updateProperties();
  return true;
}

bool HeatMapCombine::finalize(QWidget* parent)
{
  // Without a parent widget nothing is displayed, and before a completed run there is no mesh or
  // heat name to show.
  if(parent && _mesh && !_outputHeat.isEmpty()) {
    showHeatMap(*_mesh, _ccName, "Faces", _outputHeat);
    _mesh->updateProperties(_ccName);
  }
  return true;
}

// ---- Average and Percentile ---------------------------------------------------------------------

HeatMapAverage::HeatMapAverage(const Process& parent) : SignalProcess(parent)
{
  setName(operators + "Average");
  setDesc("Average the 'Labels' heat values for a group labeling");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Heat Name", "Heat to use, empty for current", "");
  addParm("Labeling", "Labeling of groups to average, empty for current", "");
}

bool HeatMapAverage::run()
{
  Groups g = groupsInput(*this, currentMesh(), parm("Heat Name"), parm("Labeling"));
  std::map<int, double> sums;
  std::map<int, int> counts;
  // Each label weighs the same, whatever the size of its cell. A NaN value makes its group's
  // average NaN.
  forEachGrouped(g, [&](int group, double v) {
    sums[group] += v;
    ++counts[group];
  });
  // Sums and counts are filled together, so each group here has a count of at least 1. If labels 1
  // and 2 with values 2 and 4 lie in group 7, its sum 6 divided by 2 gives 3.
  for(auto& entry : sums)
    entry.second /= counts[entry.first];
  showGroups(g, g.heat + " Average", sums);
  return true;
}

HeatMapPercentile::HeatMapPercentile(const Process& parent) : SignalProcess(parent)
{
  setName(operators + "Percentile");
  setDesc("Calculate a percentile of the 'Labels' heat values for a group labeling");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Heat Name", "Heat to use, empty for current", "");
  addParm("Labeling", "Labeling of groups to calculate percentile of, empty for current", "");
  addParm("Percentile", "Percentile to take heat value from, 0-100, (50 is median)", "50.0");
}

bool HeatMapPercentile::run()
{
  Groups g = groupsInput(*this, currentMesh(), parm("Heat Name"), parm("Labeling"));
  const double percentile = parmDouble("Percentile");
  // Written as a negated range test so that NaN is refused as well; "< 0 or > 100" would let it
  // through.
  if(!(percentile >= 0.0 && percentile <= 100.0))
    throw errorText("Percentile must be between 0 and 100", ":run");
  const double f = percentile / 100.0;
  // NaN has no place in the order of the values: it is left out.
  std::map<int, std::set<double>> distinct;
  // Equal values within a group are kept once, so the percentile is taken over the distinct
  // values. A group holding nothing but NaN gets no entry here and hence no result.
  forEachGrouped(g, [&](int group, double v) {
    if(!std::isnan(v))
      distinct[group].insert(v);
  });
  std::map<int, double> result;
  for(const auto& group : distinct) {
    // A set has no access by position, so its values, already in ascending order, are copied to a
    // vector.
    const std::vector<double> sorted(group.second.begin(), group.second.end());
    const int m = int(sorted.size());
    // Rounds to the nearest position, so the result is a value that occurs and not an
    // interpolation. With 5 values, 50 gives int(4 * 0.5 + 0.5) = 2, the middle one; with 4
    // values, 90 gives int(3 * 0.9 + 0.5) = 3. For f from 0 to 1 the index stays within 0 and m -
    // 1.
    const int i = int((m - 1) * f + 0.5);
    std::cerr << qPrintable(QString("Using cell %1 of %2 - %4").arg(i).arg(m).arg(group.first)) << std::endl;
    result[group.first] = sorted[i];
  }
  // The name carries the whole-number part of the percentile only: 97.5 ends in "97 Percentile".
  showGroups(g, QString("%1 %2 Percentile").arg(g.heat).arg(int(percentile)), result);
  return true;
}

// ---- Scale Instantaneous ------------------------------------------------------------------------

HeatMapInstantaneousRescale::HeatMapInstantaneousRescale(const Process& parent) : SignalProcess(parent)
{
  setName(operators + "Scale Instantaneous");
  setDesc("Scale values representing size ratio to instantaneous growth amount");
  setIcon(QIcon(":/images/Scale.png"));
  addParm("Mesh", "Mesh to use, empty for current", "");
  addParm("Heat Name", "Name of heat representing size ratio, empty for current", "");
  addParm("Heat Labeling", "Name of labeling used, blank for current", "");
  addParm("New Heat Name", "Name of log-scaled heat; defaults to adding 'Instantaneous' to unscaled name", "");
  addParm("Growth Time",
          "Total growth time, in units of interest\n"
          "(e.g. if growth time is 24h, entering 24 here gives growth in %/h)",
          "1");
  addParm("Growth Units", "Units for growth time", "");
}

bool HeatMapInstantaneousRescale::run()
{
  Mesh* mesh = getMesh(parm("Mesh"), CurrentStack);
  if(!mesh)
    throw QString("%1::run: no active mesh").arg(name());
  // Empty names fall back to the current heat and labeling of the mesh chosen above, which need
  // not be the current mesh.
  const QString heat = parm("Heat Name").isEmpty() ? mesh->heat() : parm("Heat Name");
  if(heat.isEmpty())
    throw QString("%1::run: no active heat").arg(name());
  const QString labeling = parm("Heat Labeling").isEmpty() ? mesh->labeling() : parm("Heat Labeling");
  if(labeling.isEmpty())
    throw QString("%1::run: no active labeling").arg(name());
  if(!mesh->heatExists(heat, labeling))
    throw QString("%1::run: no heat called '%2' with labeling '%3'").arg(name(), heat, labeling);
  const QString type = mesh->heatType(heat, labeling);
  if(type != "Double")
    throw QString("%1::run: given heat '%3'/'%2' must be of type 'Double'; currently '%4'")
      .arg(name(), heat, labeling, type);
  const QString outName = parm("New Heat Name").isEmpty() ? heat + " Instantaneous" : parm("New Heat Name");
  const double time = parm("Growth Time").trimmed().isEmpty() ? 1.0 : parmDouble("Growth Time");

  // The rates are gathered first because the output may be the source map, which must not be
  // changed while it is being iterated.
  std::map<int, double> rates;
  double lowest = 1e10, highest = -1e10;
  for(const auto& entry : mesh->heatAttr<double>(heat, labeling)) {
    // Turns a size ratio into a continuous rate in percent per time unit. A ratio of 2 over a time
    // of 24 gives 0.6931 * 100 / 24, about 2.89; a ratio of 1 gives 0, and shrinking gives a
    // negative rate. A ratio of 0 gives minus infinity for a positive time, and a negative one
    // gives NaN.
    const double rate = std::log(entry.second) * 100.0 / time;
    rates[entry.first] = rate;
    // A NaN rate is still stored for its label but has no part in the display bounds.
    if(!std::isnan(rate)) {
      lowest = std::min(lowest, rate);
      highest = std::max(highest, rate);
    }
  }
  // The output holds the rates of the source's labels only, also when it is the source itself.
  replaceHeatValues(mesh->heatAttr<double>(outName, labeling), rates);
  mesh->setHeatBounds(Vector<2, double>(lowest, highest), outName, labeling);
  const QString units = parm("Growth Units");
  // With "h" as the growth unit the heat unit reads "% · h⁻¹". The literal holds characters
  // outside ASCII, hence the explicit conversion from UTF-8.
  mesh->setHeatUnit(units.isEmpty() ? QString("%") : QString::fromUtf8("% · %1⁻¹").arg(units), outName, labeling);
  mesh->setHeat(outName);
  mesh->updateHeat();
  return true;
}

// ---- Registration, in the order of the process menus -------------------------------------------

VLT_REGISTER_PROCESS(HeatMapCombine);
VLT_REGISTER_PROCESS(HeatMapAverage);
VLT_REGISTER_PROCESS(HeatMapPercentile);
VLT_REGISTER_PROCESS(HeatMapInstantaneousRescale);

} // namespace vlt
