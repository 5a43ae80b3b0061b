/*
 * Marks cells as selected by the labels they carry, by the labels on their two sides, or by the
 * heat stored for their labels. The run() without arguments reads the parameters, finds the mesh,
 * the complex and the label map, and throws on names it cannot use; it then hands over to the run
 * with arguments, which walks the cells and sets flags in their index records. The two label
 * selections treat a pass that flags nothing new as an error, while the edge and heat selections
 * succeed even then.
 */
#include "MeshProcessSelectionLabels.hpp"

#include "algo/Labels.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <iostream>
#include <limits>
#include <map>

namespace vlt {

namespace {

const std::vector<CCIndex>& cellsOf(const CCStructure& cs, int d) { return cs.cellsOfDimension((unsigned short)d); }

// The map of a labeling for Select Label and Select Between Labels: none for "Labels", else the
// mesh's. A name of no labeling is refused; a current labeling that is gone reads through an
// empty map, in which every label reads 0, that is not added to the mesh.
const AttrMap<int, int>* labelingMap(const Process& p, Mesh& mesh, const QString& parameter)
{
  // Callers receive a pointer to this map, so it has to outlive the call; being const, it can be
  // shared between calls and stays empty.
  static const AttrMap<int, int> unknown;
  const QString labeling = parameter.isEmpty() ? mesh.labeling() : parameter;
  // Tested after the blank parameter has been replaced by the mesh's labeling, so a current
  // labeling of "Labels" gives null just as the typed name does.
  if(labeling == QLatin1String("Labels"))
    return nullptr;
  const AttrMap<int, int>* map = mesh.labelMap(labeling, false);
  // Only a name typed into the parameter can end here; a missing current labeling falls through to
  // the return below.
  if(!map && !parameter.isEmpty())
    throw QString("%1::run No labeling named: %2").arg(p.name(), parameter);
  // The condition groups as (map or empty name): a map that was found is returned, an empty
  // labeling name returns the lookup's own result, and a named labeling without a map gets the
  // empty one.
  return map || labeling.isEmpty() ? map : &unknown;
}

// "First Label" and "Second Label": a whole number, or 0 (the unlabelled cells) when blank.
int betweenLabel(const Process& process, const QString& name)
{
  // Trimming makes a text of spaces count as blank. A typed -1 passes through unchanged and later
  // matches the outside.
  return process.parm(name).trimmed().isEmpty() ? 0 : process.parmInt(name);
}

// "Min Heat" and "Max Heat": a number, or the end of the double range when empty.
double heatBound(const Process& p, const QString& name, double none)
{
  return p.parm(name).trimmed().isEmpty() ? none : p.parmDouble(name);
}

} // namespace

// ---- Select Label, Select Between Labels ---------------------------------------------------------

MeshSelectLabel::MeshSelectLabel(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Labels/Select Label");
  setDesc("Select cells by label");
  addParm("Label", "Labels to select, empty for current", "");
  addParm("Labeling", "Labeling to use select, empty for current", "");
  addParm("Dimension", "Dimension to select", "Faces", dimensionChoice() << "All");
}

MeshSelectLabel::~MeshSelectLabel() = default;

bool MeshSelectLabel::run()
{
  const SelectionTarget target = requireTarget(Notice::None);
  // Splits at each whitespace character, and skipping empty parts absorbs repeated ones: "3  5"
  // gives the labels 3 and 5, and a text of spaces gives none.
  static const QRegularExpression blank(QStringLiteral("\\s"));
  std::set<int> labels;
  for(const QString& part : parm("Label").split(blank, Qt::SkipEmptyParts)) {
    bool ok = false;
    // The value goes in before it is checked, which does no harm: toInt yields 0 on failure, but
    // the throw below discards the whole set.
    labels.insert(part.toInt(&ok, 10));
    if(!ok)
      throw QString("Parameter 'Label' must be a whole number, got '%1'").arg(parm("Label"));
  }
  // Reached with an empty set only when the parameter held no text besides whitespace; the current
  // label then stands in.
  if(labels.empty())
    labels.insert(selectedLabel());
  target.mesh->updateSelect(target.cc);
  const AttrMap<int, int>* map = labelingMap(*this, *target.mesh, parm("Labeling"));
  return run(target.cs(), target.drawParms(), target.indexAttr(), map, labels, stringToDimVec(parm("Dimension"), true));
}

bool MeshSelectLabel::run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr,
                          const AttrMap<int, int>* labelMap, const std::set<int>& labels, const std::vector<int>& dims)
{
  bool changed = false;
  for(int d : dims)
    if(d != 1)
      for(CCIndex c : cellsOf(cs, d)) {
        CCIndexData& r = indexAttr[c];
        // Testing the flag first spares selected cells the label lookup and keeps them from
        // counting as a change, so repeating the same selection finds nothing new and ends in the
        // error below.
        if(!r.selected && labels.count(getLabel(r.label, labelMap))) {
          r.selected = true;
          drawParms.cellChanged(c, d);
          changed = true;
        }
      }
  // The message lists the labels in ascending order, as the set keeps them: 5 and 3 typed in that
  // order read "3 5".
  if(!changed) {
    QStringList names;
    for(int label : labels)
      names << QString::number(label);
    return setErrorMessage(errorText(QString("No cell left to select with label %1").arg(names.join(' '))));
  }
  return true;
}

MeshSelectBetweenLabels::MeshSelectBetweenLabels(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Labels/Select Between Labels");
  setDesc("Select cells between labels, it can be faces between volumes, or vertices between faces.");
  addParm("First Label", "First label to select between, empty for current, 0 for unlabeled, -1 for outside", "");
  addParm("Second Label", "Second Label to select, empty for current, 0 for unlabeled, -1 for ", "");
  addParm("Labeling", "Labeling to use select, empty for current", "");
  addParm("Dimension", "Dimension to select", "Faces", {"Faces", "Vertices"});
}

MeshSelectBetweenLabels::~MeshSelectBetweenLabels() = default;

bool MeshSelectBetweenLabels::run()
{
  const SelectionTarget target = requireTarget(Notice::None);
  const int first = betweenLabel(*this, "First Label"), second = betweenLabel(*this, "Second Label");
  target.mesh->updateFaceSelect();
  const AttrMap<int, int>* map = labelingMap(*this, *target.mesh, parm("Labeling"));
  target.mesh->updateProperties();
  return run(target.cs(), target.indexAttr(), map, first, second, stringToDim(parm("Dimension")));
}

bool MeshSelectBetweenLabels::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const AttrMap<int, int>* labelMap,
                                  int first, int second, int dim)
{
  if(dim != 0 && dim != 2)
    throw errorText("Only works to select vertices or faces");
  // The labels compared belong to the cells one step up: the faces around a vertex, or the volumes
  // on the sides of a face.
  const unsigned short around = dim == 0 ? 2 : 3;
  int count = 0;
  for(CCIndex c : cellsOf(cs, dim)) {
    // Gathers the distinct labels touching the cell. A face between volumes labelled 4 and 7 gets
    // {4, 7} and matches the pair 4, 7 in either order. When both requested labels are equal, one
    // touching cell with that label is enough.
    std::set<int> near;
    for(CCIndex n : cs.incidentCells(c, around))
      if(n.isCell())
        near.insert(getLabel(indexAttr[n].label, labelMap));
    // Makes the outside act like one more label: a border face of a volume labelled 4 holds {-1,
    // 4} and matches the pair 4, -1.
    if(cs.onBorder(c))
      near.insert(-1);
    CCIndexData& r = indexAttr[c];
    // Cells already selected are left out of the count, so the count printed below is of new
    // selections, and zero means failure even if matching cells exist.
    if(near.count(first) && near.count(second) && !r.selected) {
      r.selected = true;
      ++count;
    }
  }
  std::cerr << count << ' ' << (dim == 0 ? "Vertices" : "Faces") << " selected" << std::endl;
  if(count == 0)
    return setErrorMessage(
      errorText(QString("No cell left to select between labels %1 and %2").arg(first).arg(second)));
  return true;
}

// ---- Select Cell Edges ---------------------------------------------------------------------------

MeshSelectCellEdges::MeshSelectCellEdges(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Labels/Select Cell Edges");
  setDesc("Selects all the cell edges");
  setIcon(QIcon(":/images/WinkyFace.png"));
}

MeshSelectCellEdges::~MeshSelectCellEdges() = default;

bool MeshSelectCellEdges::run()
{
  const SelectionTarget target = requireTarget(Notice::Properties, errorText("No mesh selected"), errorText("No cell complex"));
  return run(*target.mesh, target.cs(), target.indexAttr());
}

bool MeshSelectCellEdges::run(Mesh& mesh, const CCStructure& cs, CCIndexDataAttr& indexAttr)
{
  for(CCIndex e : cellsOf(cs, 1)) {
    std::vector<CCIndex> faces;
    // The outside cell is left out because it has no label record. A border edge therefore ends up
    // with one face and cannot meet the two-face test below.
    for(CCIndex f : cs.cobounds(e))
      if(f.isCell())
        faces.push_back(f);
    // An edge between two faces of one cell lies inside that cell.
    if(faces.size() == 2 && mesh.getLabel(indexAttr[faces[0]].label) == mesh.getLabel(indexAttr[faces[1]].label))
      continue;
    // Reached when the number of faces is not two, or when the two labels differ: faces labelled 3
    // and 5 select both ends, faces labelled 3 and 3 do not.
    const std::pair<CCIndex, CCIndex> ends = cs.edgeBounds(e);
    indexAttr[ends.first].selected = indexAttr[ends.second].selected = true;
  }
  return true;
}

// ---- Select Heat, Percentile -----------------------------------------------------------------------

HeatSelection::~HeatSelection() = default;

HeatSelection::HeatTarget HeatSelection::requireHeatTarget()
{
  HeatTarget target;
  target.mesh = &requireStackMesh(parm("Stack"), MissingStack::InvalidStack);
  target.cc = requireCC(*target.mesh, parm("CC Name"));
  target.heat = parm("Heat Name").isEmpty() ? target.mesh->heat() : parm("Heat Name");
  // Only the name is checked here. Whether such a heat exists depends on the labeling too, so each
  // caller asks heatExists before fetching the values.
  if(target.heat.isEmpty())
    throw errorText("Heat name empty");
  return target;
}

MeshSelectHeat::MeshSelectHeat(const Process& parent) : HeatSelection(parent)
{
  setName("Mesh/Selection/Heat/Select Heat");
  setDesc("Select cells by heat");
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Heat Name", "Name of heat map, empty for current", "");
  addParm("Labeling", "Labeling to use select, empty for current", "");
  addParm("Min Heat", "Minimum heat, empty means no minimum", "");
  addParm("Max Heat", "Maximum heat, empty means no maximum", "");
}

MeshSelectHeat::~MeshSelectHeat() = default;

bool MeshSelectHeat::run()
{
  const HeatTarget target = requireHeatTarget();
  Mesh& mesh = *target.mesh;
  const QString& heat = target.heat;
  const QString labeling = parm("Labeling").isEmpty() ? mesh.labeling() : parm("Labeling");
  // Has to precede heatAttr below, so that values are fetched only for a heat and labeling known
  // to exist.
  if(!mesh.heatExists(heat, labeling))
    throw errorText("Heat for this labeling does not exist");
  const AttrMap<int, double>& values = mesh.heatAttr<double>(heat, labeling);
  const AttrMap<int, int>* map = mesh.labelMap(labeling);
  // Both defaults are finite, so an infinite heat lies outside the range even when the two bounds
  // are left blank.
  const double lowest = std::numeric_limits<double>::lowest(), highest = std::numeric_limits<double>::max();
  const double minHeat = heatBound(*this, "Min Heat", lowest), maxHeat = heatBound(*this, "Max Heat", highest);
  mesh.updateProperties();
  return run(mesh.ccStructure(target.cc), mesh.indexAttr(), values, map, minHeat, maxHeat);
}

bool MeshSelectHeat::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const AttrMap<int, double>& heat,
                         const AttrMap<int, int>* labelMap, double minHeat, double maxHeat)
{
  // The matching labels are found first, so each cell then needs one set lookup. With heats 0.2,
  // 0.5 and 0.9 for labels 1, 2 and 3, the range 0.5 to 0.9 gives {2, 3}; a label without a heat
  // entry cannot match.
  std::set<int> labels;
  for(const auto& entry : heat)
    if(minHeat <= entry.second && entry.second <= maxHeat)
      labels.insert(entry.first);
  // Starting at 2 leaves vertices and edges out.
  for(int d = 2; d <= int(cs.maxDimension()); ++d)
    for(CCIndex c : cellsOf(cs, d)) {
      CCIndexData& r = indexAttr[c];
      if(labels.count(getLabel(r.label, labelMap)))
        r.selected = true;
    }
  return true;
}

MeshSelectHeatMapPercentile::MeshSelectHeatMapPercentile(const Process& parent) : HeatSelection(parent)
{
  setName("Mesh/Selection/Heat/Percentile");
  setDesc("Select the percentile of the 'Labels' heat values for a group labeling");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Heat Name", "Heat to use, empty for current", "");
  addParm("Labeling", "Labeling of groups to calculate percentile of, empty for current", "");
  addParm("Min Percentile", "Min percentile to select from 0-100", "90.0");
  addParm("Max Percentile", "Max percentile to select, if same as min chooses closest", "90.0");
}

MeshSelectHeatMapPercentile::~MeshSelectHeatMapPercentile() = default;

bool MeshSelectHeatMapPercentile::run()
{
  const HeatTarget target = requireHeatTarget();
  Mesh& mesh = *target.mesh;
  const QString labeling = parm("Labeling").isEmpty() ? mesh.labeling() : parm("Labeling");
  // "Labels" is the labeling whose heat gets ranked, and it has no map that could sort labels into
  // groups.
  if(labeling == QLatin1String("Labels"))
    throw errorText("Labeling for a group required");
  // Looked up without making it: a labeling that is not there is an error, not an empty one.
  const AttrMap<int, int>* groups = mesh.labelMap(labeling, false);
  if(!groups)
    throw errorText(QString("Labeling does not exist: %1").arg(labeling));
  // The heat is always the one stored for "Labels"; the chosen labeling serves only to form the
  // groups.
  if(!mesh.heatExists(target.heat, QStringLiteral("Labels")))
    throw errorText("Heat for Labels does not exist");
  const AttrMap<int, double>& values = mesh.heatAttr<double>(target.heat, QStringLiteral("Labels"));
  const double minPercentile = parmDouble("Min Percentile"), maxPercentile = parmDouble("Max Percentile");
  mesh.updateProperties();
  return run(mesh.ccStructure(target.cc), mesh.indexAttr(), values, *groups, minPercentile, maxPercentile);
}

bool MeshSelectHeatMapPercentile::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const AttrMap<int, double>& heat,
                                      const AttrMap<int, int>& groups, double minPercentile, double maxPercentile)
{
  // A percentile within 0 to 100 becomes a fraction within 0 to 1, which keeps the ranks computed
  // below inside the sorted values.
  if(minPercentile < 0 || minPercentile > 100)
    throw errorText("Min percentile must be between 0 and 100", ":run");
  if(maxPercentile < 0 || maxPercentile > 100)
    throw errorText("Max percentile must be between 0 and 100", ":run");
  if(minPercentile > maxPercentile)
    throw errorText("Max percentile must be >= min percentile", ":run");

  // The distinct heat values of each group; NaN has no rank (and no order in a set).
  std::map<int, std::set<double>> values;
  // Labels whose group is 0 are dropped as well, so that group never gets thresholds and its faces
  // stay as they are.
  for(const auto& entry : heat)
    if(entry.first != 0 && !std::isnan(entry.second))
      if(const int group = groups[entry.first])
        values[group].insert(entry.second);
  const double low = minPercentile / 100, high = maxPercentile / 100;
  std::map<int, std::pair<double, double>> bounds;
  // With distinct heats 1, 2, 4, 8, percentile 50 gives 0.5 * 3 + 0.5 = 2, the value 4, and
  // percentile 90 gives 3.2, cut to 3, the value 8. Equal percentiles give equal thresholds, so
  // only labels with exactly that heat match.
  for(const auto& group : values) {
    const std::vector<double> sorted(group.second.begin(), group.second.end());
    // A group enters the map together with its first value, so the size is at least 1 and the
    // subtraction cannot wrap.
    const double last = double(sorted.size() - 1);
    bounds[group.first] = {sorted[std::size_t(low * last + 0.5)], sorted[std::size_t(high * last + 0.5)]};
  }

  for(CCIndex f : cellsOf(cs, 2)) {
    CCIndexData& r = indexAttr[f];
    if(r.label == 0)
      continue;
    // Uses find so that a label without heat is told apart from one whose heat is 0.
    const auto h = heat.find(r.label);
    if(h == heat.end())
      continue;
    const auto b = bounds.find(groups[r.label]);
    // Comparing doubles exactly works here because the thresholds are copies of values from this
    // same heat map. A NaN heat fails both comparisons.
    if(b != bounds.end() && b->second.first <= h->second && h->second <= b->second.second)
      r.selected = true;
  }
  return true;
}

} // namespace vlt
