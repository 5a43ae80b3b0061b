/*
 * Keeps label-to-parent maps of a mesh and the per-cell labels they start from: it loads, saves,
 * edits, cleans and counts them, and derives them from a second mesh by position. A labeling is a
 * map from int to int stored in the mesh under a name, while the name "Labels" stands for the
 * cells' own labels and has no map behind it. The run() without arguments of a process reads its
 * parameters, finds the mesh, complex and maps, and hands them to a run() with arguments that does
 * the work. Refusals are mostly thrown as text, a few are returned as false with an error message.
 * Asking the mesh for a map it lacks makes one unless false is passed, so checks for existence
 * have to come before such a request.
 */
#include "MeshProcessLineage.hpp"

#include "algo/CellSets.h"
#include "algo/Labels.h"
#include "algo/PointGrid.h"
#include "base/StringParsers.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"
#include "io/SaveFile.h"

#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vlt {

namespace {

// Reserved labeling name: it means the label stored in the cell itself, so code that needs a map
// has to refuse it or work with a null map.
const QString Labels = QStringLiteral("Labels");
// The labeling the file processes fall back to when the chosen one is empty or has no map of its
// own.
const QString Parents = QStringLiteral("Parents");

using Point = Vector<3, double>;

// A "Labeling" parameter: the name, or the mesh's current labeling when it is empty. A name
// without a labeling yet stays as it is (the processes that write make it).
QString labelingOf(const Mesh& mesh, const QString& name) { return name.isEmpty() ? mesh.labeling() : name; }

// The caller must know that the complex has dimension d, since nothing is checked here. The result
// refers into the complex, so the complex must outlive it and must not change during a loop over
// it.
const std::vector<CCIndex>& cellsOf(const CCStructure& cs, int d) { return cs.cellsOfDimension((unsigned short)d); }

// A complex's cells of dimension d when it has that dimension.
std::vector<CCIndex> cellsIfAny(const CCStructure& cs, int d)
{
  // Returns a copy, so a face or volume loop over a complex of lower dimension just runs zero
  // times instead of asking for cells of a dimension that is not there.
  return d <= int(cs.maxDimension()) ? cellsOf(cs, d) : std::vector<CCIndex>();
}

// The labels above 0 that cells of dimension d carry in any complex of the mesh.
std::set<int> labelsInUse(Mesh& mesh, int d)
{
  // The index data is shared by all complexes of the mesh, so one pass over each complex is
  // enough, and the set folds a label met in several of them into one entry.
  std::set<int> labels;
  const CCIndexDataAttr& ia = mesh.indexAttr();
  for(const auto& entry : mesh.ccStructures())
    for(CCIndex c : cellsIfAny(*entry.second, d))
      if(ia[c].label > 0)
        labels.insert(ia[c].label);
  // For faces labelled 5, 5, 0 and 8 the result is {5, 8}: unlabelled cells drop out and repeats
  // collapse.
  return labels;
}

// The lines of a text file with their numbers (from 1), blank lines left out.
std::vector<std::pair<int, QString>> readLines(QFile& file)
{
  std::vector<std::pair<int, QString>> lines;
  QTextStream in(&file);
  for(int number = 1; !in.atEnd(); ++number) {
    const QString line = in.readLine();
    if(!line.trimmed().isEmpty())
      lines.emplace_back(number, line);
  }
  return lines;
}

// "Labeling" as the files read it: empty is current, "Labels" (or no current one) is "Parents".
QString fileLabeling(const Mesh& mesh, const QString& name)
{
  // The current labeling is resolved first, because it can itself be "Labels" or empty. With an
  // empty name and "Labels" current the result is "Parents"; a name such as "Landmarks" passes
  // through unchanged.
  const QString labeling = labelingOf(mesh, name);
  return labeling.isEmpty() || labeling == Labels ? Parents : labeling;
}

const QString CsvFilter = QStringLiteral("CSV files (*.csv)");
const QString LoadFilter = QStringLiteral("CSV files (*.csv);; Parent list files (*.txt);; All files (*.*)");

// The save dialog of the CSV savers; the name gets ".csv" when it lacks it. Empty when cancelled.
QString askCsvName(Process& process, QWidget* parent, const char* title)
{
  // Without a parent widget no dialog opens and the stored parameter is taken as it is, which lets
  // a script run the same path. The suffix is added after the choice, and a cancelled dialog stays
  // empty so that the caller can tell.
  QString name = process.parm("File Name");
  if(parent)
    name = QFileDialog::getSaveFileName(parent, title, name, CsvFilter);
  if(!name.isEmpty() && !name.endsWith(QLatin1String(".csv")))
    name += ".csv";
  return name;
}

// Writes the lines, each ended by a line feed, through a temporary file: on failure (false) the
// old file stays as it was.
bool writeLines(const QString& fileName, const QStringList& lines)
{
  SaveFile file(fileName);
  if(!file.open())
    return false;
  QByteArray bytes;
  for(const QString& line : lines)
    bytes += line.toUtf8() + '\n';
  return file.write(bytes) && file.commit();
}

} // namespace

LineageProcess::~LineageProcess() = default;

// Takes the name of a parameter, not of a stack: the parameter's value is what getMesh looks up.
// It returns a usable mesh or throws, so callers need no null check.
Mesh& LineageProcess::stackMesh(const QString& parameter, int flags)
{
  if(Mesh* mesh = getMesh(parm(parameter), flags))
    return *mesh;
  throw errorText(QString("Invalid stack name or no current stack: %1").arg(parm(parameter)));
}

// The failure text is thrown exactly as given, so each caller settles its wording before the call,
// whether or not there is a mesh.
Mesh& LineageProcess::currentMeshOr(const QString& failure) const
{
  if(Mesh* mesh = currentMesh())
    return *mesh;
  throw failure;
}

// The name is checked first because an empty name or "Labels" has no map to refer to. For other
// names the map is made when it is new, so a caller that must not create one has to call
// requireLabelingExists beforehand.
AttrMap<int, int>& LineageProcess::requireLabelMap(Mesh& mesh, const QString& labeling) const
{
  requireLabelMapName(labeling);
  return *mesh.labelMap(labeling);
}

// An empty name and "Labels" pass, as neither needs a stored map. A caller that does need a map
// pairs this with requireLabelMapName, which refuses exactly those two.
void LineageProcess::requireLabelingExists(const Mesh& mesh, const QString& labeling) const
{
  if(!labeling.isEmpty() && labeling != Labels && !mesh.labelingExists(labeling))
    throw errorText(QString("No labeling named: %1").arg(labeling));
}

void LineageProcess::requireLabelMapName(const QString& labeling) const
{
  if(labeling.isEmpty())
    throw errorText("No labeling");
  if(labeling == Labels)
    throw errorText("Labeling cannot be Labels");
}

// ---- Save Parents, Load Parents -----------------------------------------------------------------

SaveParents::SaveParents(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Save Parents");
  setDesc("Save map of labels to parents labels to a file");
  setIcon(QIcon(":/images/ParentsSave.png"));
  addParm("File Name", "Name of spreadsheet file.", "");
  addParm("Existing Only", "Save only existing Labels", "Yes", booleanChoice());
  addParm("Labeling", "Labeling", "Parents");
  addParm("Dimension", "Dimension", "Face", QStringList() << "Vertex" << "Face" << "Volume");
}

SaveParents::~SaveParents() = default;

bool SaveParents::initialize(QWidget* parent)
{
  const QString name = askCsvName(*this, parent, "Select file to save labels in");
  if(name.isEmpty())
    return setErrorMessage("File name is empty");
  // run() reads the file name from the parameter, so the choice has to be stored here, including a
  // suffix that was just added.
  setParm("File Name", name);
  return true;
}

bool SaveParents::run()
{
  Mesh* mesh = &currentMeshOr(QString("SaveParents - No current mesh"));
  return run(*mesh, parm("File Name"), stringToBool(parm("Existing Only")));
}

// Writes one "label,parent" row per map entry under a header row. With existingOnly, an entry is
// written only if its label sits on a cell of the chosen dimension in some complex of the mesh:
// for the map {5: 2, 9: 2} and faces labelled 5, the only row is "5,2".
bool SaveParents::run(Mesh& mesh, const QString& fileName, bool existingOnly)
{
  const QString labeling = fileLabeling(mesh, parm("Labeling"));
  // Passing false keeps the lookup from making the labeling, so saving a name that does not exist
  // is refused and leaves the mesh as it was.
  const AttrMap<int, int>* map = mesh.labelMap(labeling, false);
  if(!map || map->empty())
    throw errorText(QString("There are no entries in labeling: %1").arg(labeling));
  const QString dimension = parm("Dimension");
  // "Volume" is 3 and "Vertex" is 0; any other text counts as faces, so a mistyped dimension is
  // not refused.
  const std::set<int> existing = labelsInUse(mesh, dimension == "Volume" ? 3 : dimension == "Vertex" ? 0 : 2);
  // The header has two comma-separated fields, which is what LoadParents demands of the first line
  // of a CSV file before it skips it.
  QStringList lines("Label, Parent Label");
  for(const auto& entry : *map)
    if(!existingOnly || existing.count(entry.first))
      lines << QString("%1,%2").arg(entry.first).arg(entry.second);
  if(!writeLines(fileName, lines))
    return setErrorMessage(QString("File '%1' cannot be opened for writing").arg(fileName));
  setStatus(QString("Storing %1 labels to file %2 from labeling %3").arg(map->size()).arg(fileName).arg(labeling));
  return true;
}

LoadParents::LoadParents(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Load Parents");
  setDesc("Load map of labels to parents from a file");
  setIcon(QIcon(":/images/Parents.png"));
  addParm("File Name", "Path to label parents file.", "");
  addParm("File Type", "File type, CSV(label, parent) or TXT(parent: label, label ...)", "CSV");
  addParm("Keep", "Keep existing parents", "No", booleanChoice());
  addParm("Labeling", "Labeling to load, empty for current", "");
}

LoadParents::~LoadParents() = default;

bool LoadParents::initialize(QWidget* parent)
{
  QString name = parm("File Name");
  if(parent)
    name = QFileDialog::getOpenFileName(parent, "Choose parent label file to load", name, LoadFilter);
  if(name.isEmpty())
    return setErrorMessage("File name is empty");
  // Only the text after the last dot counts, in upper case: "tree.v2.txt" gives "TXT". The result
  // replaces the "File Type" parameter, so the type follows the chosen file.
  const QString type = name.section('.', -1).toUpper();
  if(type != "CSV" && type != "TXT")
    return setErrorMessage(
      QString("Invalid file type '%1', must be .csv(label, parent) or .txt(parent: label, label ...)").arg(type));
  setParm("File Name", name);
  setParm("File Type", type);
  return true;
}

bool LoadParents::run()
{
  Mesh* mesh = &currentMeshOr(errorText("No current mesh"));
  return run(*mesh, parm("File Name"), parm("File Type"), parm("Labeling"), stringToBool(parm("Keep")));
}

// Builds the complete result in a local map and gives it to the mesh at the end. An error in the
// middle of the file throws before that point, so the old parents survive a bad file whole.
bool LoadParents::run(Mesh& mesh, const QString& fileName, const QString& fileType, QString labeling, bool keep)
{
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw errorText(QString("File '%1' cannot be opened for reading").arg(fileName));
  labeling = fileLabeling(mesh, labeling);
  // With keep, the file is laid over a copy of the old entries: old {5: 2, 6: 2} and a row "5,3"
  // give {5: 3, 6: 2}. Without keep the same row gives {5: 3} alone.
  AttrMap<int, int> working;
  if(keep)
    if(const AttrMap<int, int>* old = mesh.labelMap(labeling, false))
      working = *old;

  // Tested again because run() can be called without initialize(), with whatever the parameter
  // holds. The comparison is exact, so "csv" in lower case is refused here.
  if(fileType != "CSV" && fileType != "TXT")
    throw errorText(QString("Invalid file type %1").arg(fileType), "::Run");
  std::vector<std::pair<int, QString>> lines = readLines(file);
  if(fileType == "CSV") {
    // The first line that is not blank is taken as the header. Only its field count is checked,
    // and the loop below starts behind it, so a pair of numbers standing there is not loaded.
    if(lines.empty() || lines.front().second.split(',').size() != 2)
      throw QString("File '%1' should be in the format 'label, parent'").arg(fileName);
    for(std::size_t k = 1; k < lines.size(); ++k) {
      const int number = lines[k].first;
      const QStringList fields = lines[k].second.split(',');
      if(fields.size() != 2)
        throw QString("File '%1', line %2: should be in the format 'label, parent'").arg(fileName).arg(number);
      bool ok = false;
      const int label = fields[0].toInt(&ok);
      if(!ok)
        throw QString("Error line %1: the first column is not an integer number but '%2'").arg(number).arg(fields[0]);
      const int parent = fields[1].toInt(&ok);
      if(!ok)
        throw QString("Error line %1: the second column is not an integer number but '%2'").arg(number).arg(fields[1]);
      // A label that appears twice keeps the parent of its last row. Zeros are stored here as they
      // come, unlike in the text format below.
      working[label] = parent;
    }
  } else {
    // The text format has no header, so data starts on its first line. "7: 1,2,3" makes 7 the
    // parent of labels 1, 2 and 3.
    for(const auto& line : lines) {
      const QStringList fields = line.second.split(':');
      const QString format = QString("File %1, line %2").arg(fileName).arg(line.first);
      bool ok = false;
      // When the line does not split into exactly two fields, toInt is not called and ok stays
      // false, so one test below covers both a wrong shape and a parent that is no number.
      const int parent = fields.size() == 2 ? fields[0].toInt(&ok) : 0;
      if(!ok)
        throw format + ": should be in the format 'parent: label, label ...'";
      // Each piece must be a number: an empty piece, as a trailing comma leaves, fails the
      // conversion and stops the load.
      const QStringList pieces = fields[1].split(',');
      for(int i = 0; i < pieces.size(); ++i) {
        const int label = pieces[i].toInt(&ok);
        if(!ok)
          throw format + QString(", label %1: should be in the format 'parent: label, label ...'").arg(i);
        // Zero means "no label", so a zero on either side makes no entry; the line is still
        // accepted.
        if(label != 0 && parent != 0)
          working[label] = parent;
      }
    }
  }
  // Only now is the labeling requested from the mesh, which makes it if it is new. The assignment
  // then replaces its whole content, and the labeling becomes the current one.
  AttrMap<int, int>& map = *mesh.labelMap(labeling);
  map = working;
  mesh.setLabeling(labeling);
  mesh.updateProperties();
  setStatus(QString("%1 parent labels loaded from file %2").arg(map.size()).arg(fileName));
  return true;
}

// ---- Reset, Clean ---------------------------------------------------------------------------------

ResetParents::ResetParents(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Reset Parents");
  setDesc("Clear mapping from parents to labels");
  setIcon(QIcon(":/images/ParentsClear.png"));
  addParm("Labeling", "Labeling to reset", "Parents");
}

ResetParents::~ResetParents() = default;

bool ResetParents::run()
{
  Mesh* mesh = &currentMeshOr(QString("ResetParents:run No current mesh"));
  return run(*mesh, parm("Labeling"));
}

// Empties the labeling but leaves it in the mesh, and drops its heat maps with it, because their
// values belong to the groups that have just gone.
bool ResetParents::run(Mesh& mesh, const QString& labeling)
{
  requireLabelMapName(labeling);
  // This has to precede requireLabelMap, which would make a missing labeling instead of reporting
  // it.
  requireLabelingExists(mesh, labeling);
  requireLabelMap(mesh, labeling).clear();
  for(const QString& heat : mesh.heatAttrList(labeling))
    mesh.heatErase(heat, labeling);
  mesh.updateProperties();
  return true;
}

CleanParents::CleanParents(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Clean Parents");
  setDesc("Clean dangling parents labels");
  setIcon(QIcon(":/images/ParentsClear.png"));
  addParm("Labeling", "Labeling to clean", "Parents");
}

CleanParents::~CleanParents() = default;

bool CleanParents::run()
{
  Mesh* mesh = &currentMeshOr(errorText("No current mesh"));
  return run(*mesh, parm("Labeling"));
}

// Keeps an entry only if its label and parent are both above 0 and some cell, of whatever
// dimension and in whatever complex, carries the label. With cells labelled 5 and 6, the map {5:
// 2, 6: 0, 9: 2} keeps only 5: 6 has no parent and 9 has no cell.
bool CleanParents::run(Mesh& mesh, const QString& labeling)
{
  if(labeling.isEmpty() || labeling == Labels)
    throw errorText("Labeling must be provided, cannot be Labels");
  AttrMap<int, int>* map = mesh.labelMap(labeling, false);
  if(!map || map->empty())
    throw errorText("Labeling empty");
  std::set<int> used;
  const CCIndexDataAttr& ia = mesh.indexAttr();
  for(const auto& entry : mesh.ccStructures())
    for(int d = 0; d <= int(entry.second->maxDimension()); ++d)
      for(CCIndex c : cellsOf(*entry.second, d))
        used.insert(ia[c].label);
  // The labels to drop are gathered first and erased afterwards, since erasing from the map while
  // looping over it could invalidate the loop's iterator.
  std::vector<int> erase;
  for(const auto& entry : *map)
    if(entry.first <= 0 || entry.second <= 0 || !used.count(entry.first))
      erase.push_back(entry.first);
  for(int label : erase)
    map->erase(label);
  setStatus(QString("Erased %1 entries from %2 labeling").arg(erase.size()).arg(labeling));
  mesh.updateProperties();
  return true;
}

// ---- Count Cells ------------------------------------------------------------------------------------

LabelingCountCells::LabelingCountCells(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Labeling Count Cells");
  setDesc("Count the number of cells for each cell of the labeling, often used for cell proliferation");
  setIcon(QIcon(":/images/ParentsClear.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Labeling", "Labeling for proliferation", "Parents");
  addParm("Heat Name", "Name for the heat map", "Proliferation");
  addParm("Select Walls", "Select walls separating cells with the same parent", "Yes", booleanChoice());
}

LabelingCountCells::~LabelingCountCells() = default;

bool LabelingCountCells::run()
{
  Mesh& mesh = stackMesh();
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString labeling = labelingOf(mesh, parm("Labeling"));
  requireLabelingExists(mesh, labeling);
  const QString heatName = parm("Heat Name");
  if(heatName.isEmpty())
    throw errorText("Heat map output name is empty", ":run");
  // A null map tells the worker to count on the cells' own labels. The heat map is filed under the
  // same labeling, so its keys are parents with a map and plain labels without one.
  AttrMap<int, int>* map = labeling == Labels ? nullptr : mesh.labelMap(labeling);
  AttrMap<int, double>& heat = mesh.heatAttr<double>(heatName, labeling);
  const bool result = run(mesh.ccStructure(cc), mesh.indexAttr(), map, heat, stringToBool(parm("Select Walls")));
  // The bounds come from the values, so they can only be taken once the worker has refilled the
  // heat map.
  mesh.setHeatBounds(calcBounds(heat), heatName, labeling);
  mesh.setHeatUnit("Count", heatName, labeling);
  mesh.updateProperties(cc);
  return result;
}

// Counts distinct face labels per parent, not faces: a label spread over a hundred triangles
// counts once. With faces labelled 5 and 6 and the map {5: 2, 6: 2, 9: 2}, the heat of 2 is 2, as
// label 9 has no face. Entries without a parent above 0 are passed over.
bool LabelingCountCells::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, AttrMap<int, int>* labelMap,
                             AttrMap<int, double>& heat, bool selectWalls)
{
  // The heat map may already exist under this name, and the counts below are added up, so values
  // of an earlier run must go first.
  heat.clear();
  std::set<int> labels;
  for(CCIndex f : cellsIfAny(cs, 2))
    if(indexAttr[f].label > 0)
      labels.insert(indexAttr[f].label);
  // Without a map each label is its own group, and so has exactly one cell.
  if(!labelMap) {
    for(int label : labels)
      heat[label] = 1.0;
    return true;
  }
  for(const auto& entry : *labelMap)
    if(entry.second > 0 && labels.count(entry.first))
      heat[entry.second] += 1.0;
  if(selectWalls)
    for(CCIndex e : cellsIfAny(cs, 1)) {
      // A wall has a real face on both sides. Entries that are not cells are filtered out, so a
      // border edge is left with one face and is skipped by the size test.
      std::vector<CCIndex> faces;
      for(CCIndex f : cs.cobounds(e))
        if(f.isCell())
          faces.push_back(f);
      if(faces.size() != 2)
        continue;
      const int a = indexAttr[faces[0]].label, b = indexAttr[faces[1]].label;
      // Equal labels mean an edge inside one cell, not a wall. Two different labels with equal
      // parents are sisters: 5 and 6 with parent 2 are selected, 5 and 9 with parents 2 and 3 are
      // not.
      if(a != b && (*labelMap)[a] == (*labelMap)[b]) {
        // The wall is marked through its two end vertices; the selection flag of the edge itself
        // stays as it was. Existing selections are added to, not cleared.
        const auto ends = cs.edgeBounds(e);
        indexAttr[ends.first].selected = true;
        indexAttr[ends.second].selected = true;
      }
    }
  return true;
}

// ---- Set, Select, Copy ----------------------------------------------------------------------------

SetParent::SetParent(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Set Parent");
  setDesc("Set parent labels");
  setIcon(QIcon(":/images/Parents.png"));
  addParm("Labeling", "Labeling to set", "Parents");
  addParm("Parent Label", "Labeling to set", "0");
}

SetParent::~SetParent() = default;

bool SetParent::run()
{
  Mesh* mesh = &currentMeshOr(errorText("No current mesh"));
  // This process has no complex parameter and works on the mesh's current complex, so there must
  // be one.
  if(mesh->ccName().isEmpty())
    throw errorText("No CC Name");
  if(parm("Labeling").isEmpty())
    throw errorText("No labeling");
  const int parent = parmInt("Parent Label");
  return run(*mesh, mesh->ccStructure(mesh->ccName()), mesh->indexAttr(), parm("Labeling"), parent);
}

// The parent is set for the label of a selected cell, hence it holds for all cells with that
// label, selected or not. Selected volumes and selected faces both count, and since they write the
// same parent, the order of the two passes does not affect the result.
bool SetParent::run(Mesh& mesh, const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& labeling,
                    int parentLabel)
{
  AttrMap<int, int>& map = requireLabelMap(mesh, labeling);
  for(int d = 3; d >= 2; --d)
    for(CCIndex c : cellsIfAny(cs, d))
      if(indexAttr[c].selected)
        map[indexAttr[c].label] = parentLabel;
  mesh.updateProperties();
  return true;
}

SelectParents::SelectParents(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Select Parents");
  setDesc("Select parent labels");
  setIcon(QIcon(":/images/Parents.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Labeling", "Labeling to select", "Parents");
  addParm("Parent Label", "Labeling to select", "0");
}

SelectParents::~SelectParents() = default;

bool SelectParents::run()
{
  Mesh& mesh = stackMesh();
  const QString cc = requireCC(mesh, parm("CC Name"));
  const int parent = parmInt("Parent Label");
  return run(mesh, mesh.ccStructure(cc), mesh.indexAttr(), parm("Labeling"), parent);
}

// Looks at volumes only, so a complex without dimension 3 selects nothing. Matches are added to
// the present selection, and nothing is deselected.
bool SelectParents::run(Mesh& mesh, const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& labeling,
                        int parentLabel)
{
  requireLabelMapName(labeling);
  // The existence check comes before the map is fetched; in the other order a mistyped name would
  // become a new, empty labeling.
  requireLabelingExists(mesh, labeling);
  AttrMap<int, int>& map = requireLabelMap(mesh, labeling);
  for(CCIndex v : cellsIfAny(cs, 3))
    if(map[indexAttr[v].label] == parentLabel)
      indexAttr[v].selected = true;
  mesh.updateProperties();
  return true;
}

CopyParents::CopyParents(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Copy Parents");
  setDesc("Copy labels from one labeling to another");
  setIcon(QIcon(":/images/Parents.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Labeling", "Labeling to copy from, empty is current", "");
  addParm("Other Labeling", "Labeling to copy to, empty is current", "Parents");
}

CopyParents::~CopyParents() = default;

bool CopyParents::run()
{
  Mesh& mesh = stackMesh();
  const QString cc = requireCC(mesh, parm("CC Name"));
  mesh.updateProperties();
  const QString to = labelingOf(mesh, parm("Other Labeling"));
  const QString from = labelingOf(mesh, parm("Labeling"));
  if(to == Labels)
    throw errorText("To labeling cannot be Labels");
  // The source is checked before labelMap is asked for it, so a wrong name is reported and does
  // not turn into an empty source. The target is not checked, as copying may make it.
  requireLabelingExists(mesh, from);
  return run(mesh.ccStructure(cc), mesh.indexAttr(), mesh.labelMap(from), mesh.labelMap(to));
}

// Copies the parents of those labels that active cells of dimension 2 and up carry. The target's
// entries for other labels stay, so this merges and does not replace. A null source means the
// cells' own labels.
bool CopyParents::run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, AttrMap<int, int>* source,
                      AttrMap<int, int>* target)
{
  // Equal pointers mean the same labeling, or "Labels" on both sides, where both are null. The
  // null target is tested separately after this.
  if(source == target)
    throw errorText("Labelings are the same");
  if(!target)
    throw errorText("To labeling cannot be Labels");
  std::set<int> labels;
  for(int d = 2; d <= int(cs.maxDimension()); ++d)
    for(CCIndex c : activeCells(cs, indexAttr, d))
      if(indexAttr[c].label > 0)
        labels.insert(indexAttr[c].label);
  // With a source map, a label that has no entry in it is passed over. Without one, each label
  // becomes its own parent, 5 mapping to 5, which gives a starting map that can be edited.
  if(source) {
    for(const auto& entry : *source)
      if(labels.count(entry.first))
        (*target)[entry.first] = entry.second;
  } else
    for(int label : labels)
      (*target)[label] = label;
  return true;
}

// ---- Grab Labels -----------------------------------------------------------------------------------

// The faces of one label of the other mesh: their area-weighted centroid, total area and positions.
struct CellLabelData {
  Point position;
  double area = 0.0;
  // The positions are kept until the centroid is final, because the distance from the centroid to
  // its farthest face can only be measured then.
  std::vector<Point> points;
};

namespace {

// The six parameters both grab processes begin with.
void addGrabParms(Process& process)
{
  process.addParm("Stack", "Stack name, empty for current", "");
  process.addParm("CC Name", "Cell complex name, empty for current", "");
  process.addParm("Labeling", "Labeling for parents, empty is current", "Parents");
  process.addParm("Other Stack", "Other Stack name, empty for current", "");
  process.addParm("Other CC Name", "Other Cell complex name, empty for current", "");
  process.addParm("Other Labeling", "Other Labeling, empty for current", "");
}

} // namespace

GrabLabels::GrabLabels(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Grab Labels");
  setDesc("Grab the closest labels from other mesh");
  setIcon(QIcon(":/images/Parents.png"));
  addGrabParms(*this);
  addParm("Search Radius", "Radius from cell centers to search for closest triangle", "50.0");
}

GrabLabels::~GrabLabels() = default;

bool GrabLabels::run()
{
  Mesh& mesh = stackMesh();
  const QString cc = requireCC(mesh, parm("CC Name"));
  Mesh& other = stackMesh("Other Stack", OtherStack);
  const QString otherCc = requireCC(other, parm("Other CC Name"));
  const QString labeling = labelingOf(mesh, parm("Labeling"));
  const QString otherLabeling = labelingOf(other, parm("Other Labeling"));
  mesh.updateProperties();
  const double radius = parmDouble("Search Radius");
  const AttrMap<int, int>* otherMap = other.labelMap(otherLabeling);
  // For "Labels" there is no map, and the worker then writes the result into the face labels
  // themselves.
  AttrMap<int, int>* target = mesh.labelMap(labeling);
  return run(mesh.ccStructure(cc), mesh.indexAttr(), target, other.ccStructure(otherCc), other.indexAttr(), otherMap,
             radius);
}

// Works in three stages: gather the other mesh's faces by label, find for each own face the
// nearest suitable other face, then let the faces of each own label vote by area. The vote gives a
// label one answer even when its faces lie near several other labels.
bool GrabLabels::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, AttrMap<int, int>* target,
                     const CCStructure& otherCs, const CCIndexDataAttr& otherIndexAttr, const AttrMap<int, int>* otherMap,
                     double radius)
{
  // Written as a negation so that a radius that is not a number is refused along with zero and
  // negative ones.
  if(!(radius > 0))
    throw errorText("Search radius must be > 0");
  // A face centre that is not finite (from a vertex that is not) finds no face and is found by none;
  // it stays out of its label's centroid as well.
  std::size_t leftOut = 0;
  AttrMap<int, CellLabelData> cells;
  for(CCIndex f : cellsIfAny(otherCs, 2)) {
    const CCIndexData& r = otherIndexAttr[f];
    if(!PointGrid::finite(r.pos) || !std::isfinite(r.measure)) {
      ++leftOut;
      continue;
    }
    // The faces are grouped by the label seen through the other labeling, so when that labeling
    // maps labels to parents, the groups and the final result are parents.
    CellLabelData& cell = cells[getLabel(r.label, otherMap)];
    cell.position += r.pos * r.measure;
    cell.area += r.measure;
    cell.points.push_back(r.pos);
  }
  // The faces of the other mesh in the order of a walk over its labels, each with its label's
  // record: the nearest face centre among the labels whose centroid is within the radius, the
  // first in that order among equally near ones. A face of such a label lies at most the label's
  // farthest face away from its centroid, which bounds the search.
  std::vector<Point> points;
  // Runs parallel to points: entry j names the label and record of point j. The pointers lead into
  // cells, which must not gain or lose entries from here until the search is done.
  std::vector<std::pair<int, const CellLabelData*>> owner;
  double spread = 0.0;
  for(auto& entry : cells) {
    CellLabelData& cell = entry.second;
    // The sum of position times area becomes the mean position. The test avoids dividing by a zero
    // area, which would leave a centroid that is not finite.
    if(cell.area > 0)
      cell.position /= cell.area;
    for(const Point& p : cell.points) {
      points.push_back(p);
      owner.emplace_back(entry.first, &cell);
      spread = std::max(spread, norm(p - cell.position));
    }
  }
  const PointGrid grid(std::move(points));
  // By the triangle inequality, a face of a label whose centroid is within the radius is at most
  // radius + spread away: a radius of 50 and a spread of 12 give 62. The tiny factor keeps
  // rounding from cutting off a face exactly at that limit.
  const double reach = (radius + spread) * (1 + 1e-9);

  const std::vector<CCIndex> faces = cellsIfAny(cs, 2);
  for(CCIndex f : faces)
    leftOut += !PointGrid::finite(indexAttr[f].pos);
  if(leftOut > 0)
    setStatus(QString("Grab Labels: %1 faces with a non-finite position left out").arg(qulonglong(leftOut)));
  // Zero stands for "nothing found" and is kept out of the vote below.
  std::vector<int> nearest(faces.size(), 0);
  const double radius2 = radius * radius;
  // The iterations may run at the same time: each reads shared data and writes only its own
  // element of nearest.
  parallelCells(faces.size(), [&](std::size_t i) {
    const Point q = indexAttr[faces[i]].pos;
    // The filter tests the distance to the label's centroid, not to the face. With a radius of 50,
    // a face 5 away is passed over if its label's centroid is 60 away, and a face 55 away can win
    // if its centroid is 45 away.
    const std::size_t k = grid.nearest(
      q, [&](std::size_t j) { return !((owner[j].second->position - q).normsq() > radius2); }, reach);
    if(k != PointGrid::None)
      nearest[i] = owner[k].first;
  });

  // Area votes of each own label for the nearest other labels; the largest sum wins, the first met
  // on a tie.
  std::unordered_map<int, std::vector<std::pair<int, double>>> votes;
  for(std::size_t i = 0; i < faces.size(); ++i) {
    const CCIndexData& r = indexAttr[faces[i]];
    // Unlabelled faces have no vote, and neither do faces whose search found nothing or found
    // label 0.
    if(r.label <= 0 || nearest[i] <= 0)
      continue;
    auto& list = votes[r.label];
    // A plain list keeps the order in which the labels were first met, which settles ties; a
    // hashed map would lose that order.
    auto it = std::find_if(list.begin(), list.end(), [&](const std::pair<int, double>& v) { return v.first == nearest[i]; });
    if(it == list.end())
      list.emplace_back(nearest[i], r.measure);
    else
      it->second += r.measure;
  }
  AttrMap<int, int> relabel;
  AttrMap<int, int>& out = target ? *target : relabel;
  // Suppose faces of label 5 have areas 2 and 3 near label 7 and area 4 near label 9: the sums are
  // 5 and 4, so 5 maps to 7. As most starts at 0, votes of zero area cannot win, and a label
  // without a winner gets no entry here.
  for(const auto& entry : votes) {
    int winner = 0;
    double most = 0.0;
    for(const auto& vote : entry.second)
      if(vote.second > most) {
        most = vote.second;
        winner = vote.first;
      }
    if(winner > 0)
      out[entry.first] = winner;
  }
  // Each face is translated once from its old label, with the complete table at hand. A table of 5
  // to 7 and 7 to 9 therefore turns a face of label 5 into 7 and does not carry it on to 9.
  if(!target)
    for(CCIndex f : faces) {
      CCIndexData& r = indexAttr[f];
      r.label = relabel[r.label];
    }
  return true;
}

GrabLabelsByCenter::GrabLabelsByCenter(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Grab Labels by Centers");
  setDesc("Grab the closest labels from other mesh");
  setIcon(QIcon(":/images/Parents.png"));
  addGrabParms(*this);
}

GrabLabelsByCenter::~GrabLabelsByCenter() = default;

bool GrabLabelsByCenter::run()
{
  Mesh& mesh = stackMesh();
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString labeling = labelingOf(mesh, parm("Labeling"));
  // Refused early because the worker takes the target map by reference and has no way to write to
  // the cells' own labels.
  if(labeling.isEmpty() || labeling == Labels)
    throw errorText("Stack must have a valid labeling");
  Mesh& other = stackMesh("Other Stack", OtherStack);
  const QString otherCc = requireCC(other, parm("Other CC Name"));
  const QString otherLabeling = labelingOf(other, parm("Other Labeling"));
  // The target labeling, made when new, is taken once the other mesh is found.
  AttrMap<int, int>* target = mesh.labelMap(labeling);
  mesh.updateProperties();
  const AttrMap<int, int>* otherMap = otherLabeling == Labels ? nullptr : other.labelMap(otherLabeling);
  return run(mesh.ccStructure(cc), mesh.indexAttr(), *target, other.ccStructure(otherCc), other.indexAttr(), otherMap);
}

namespace {

// Area-weighted centroids per label of the faces of positive area; `mapped` reads the label.
template <typename Label>
std::vector<std::pair<int, Point>> centroids(const CCStructure& cs, const CCIndexDataAttr& ia, Label mapped)
{
  // The sums are found by hash, while order remembers when each label was first met. The output
  // follows the faces of the complex and not the hash, so ties in the later search fall the same
  // way each time.
  std::unordered_map<int, std::pair<Point, double>> sums;
  std::vector<int> order;
  for(CCIndex f : cellsIfAny(cs, 2)) {
    const CCIndexData& r = ia[f];
    // Also drops areas that are not numbers. A label therefore enters the sums only with a
    // positive area, and the division at the end cannot be by zero.
    if(!(r.measure > 0))
      continue;
    const int label = mapped(r.label);
    auto it = sums.find(label);
    if(it == sums.end()) {
      it = sums.emplace(label, std::make_pair(Point(), 0.0)).first;
      order.push_back(label);
    }
    // Faces at x = 0 with area 1 and x = 4 with area 3 sum to 12 over an area of 4, which puts the
    // centroid at x = 3.
    it->second.first += r.pos * r.measure;
    it->second.second += r.measure;
  }
  std::vector<std::pair<int, Point>> out;
  for(int label : order)
    out.emplace_back(label, sums[label].first / sums[label].second);
  return out;
}

} // namespace

// Compares each own centroid with each of the other mesh's centroids and takes the closest, with
// no limit on distance. The cost is the product of the two label counts, and two meshes that are
// not aligned still give a full set of matches.
bool GrabLabelsByCenter::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, AttrMap<int, int>& target,
                             const CCStructure& otherCs, const CCIndexDataAttr& otherIndexAttr,
                             const AttrMap<int, int>* otherMap)
{
  const auto own = centroids(cs, indexAttr, [](int label) { return label; });
  const auto other = centroids(otherCs, otherIndexAttr, [otherMap](int label) { return getLabel(label, otherMap); });
  // Entries are made first, so that the parallel loop only writes values in place.
  std::vector<int*> slots;
  // Slot i belongs to own[i]. The labels in own are distinct, so no two iterations write the same
  // entry. This relies on the map keeping its entries in place while more are added.
  for(const auto& c : own)
    slots.push_back(&target[c.first]);
  parallelCells(own.size(), [&](std::size_t i) {
    // Stays 0 when the other mesh offers no centroid, and that 0 is then written. The strict
    // comparison lets the first of two equally near labels win.
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for(const auto& c : other) {
      const double d = (c.second - own[i].second).normsq();
      if(d < bestDistance) {
        bestDistance = d;
        best = c.first;
      }
    }
    *slots[i] = best;
  });
  return true;
}

// ---- Cell-label files ----------------------------------------------------------------------------

namespace {

void addCellLabelParms(Process& process, const char* what)
{
  process.addParm("Stack", "Stack name, empty for current", "");
  process.addParm("CC Name", "Cell complex name, empty for current", "");
  process.addParm("Dimension", QString("Dimension of cells to %1").arg(what), "Faces", Process::dimChoice());
  process.addParm("File Name", QString("File name to %1 cell labels").arg(what), "");
}

} // namespace

SaveCellLabels::SaveCellLabels(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Save Cell Labels");
  setDesc("Save the labels for cells to a file");
  setIcon(QIcon(":/images/Parents.png"));
  addCellLabelParms(*this, "save");
}

SaveCellLabels::~SaveCellLabels() = default;

bool SaveCellLabels::initialize(QWidget* parent)
{
  const QString name = askCsvName(*this, parent, "Select file to save cell labels in");
  if(name.isEmpty())
    throw errorText("File name empty", "::initialize");
  setParm("File Name", name);
  return true;
}

bool SaveCellLabels::run()
{
  Mesh& mesh = stackMesh();
  const QString cc = requireCC(mesh, parm("CC Name"));
  return run(mesh.ccStructure(cc), mesh.indexAttr(), parm("File Name"), parm("Dimension"));
}

bool SaveCellLabels::run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const QString& fileName,
                         const QString& dimension)
{
  // The dimension text may name several dimensions; an empty list is how text that names none
  // shows itself.
  const std::vector<int> dims = stringToDimVec(dimension, false);
  if(dims.empty())
    throw errorText(QString("Invalid dimension: %1").arg(dimension));
  // LoadCellLabels skips the first line after checking that it has two fields, so this header is
  // part of the format and not decoration.
  QStringList lines("CCIndex, Label");
  for(int d : dims)
    for(CCIndex c : cellsIfAny(cs, d))
      lines << QString("%1,%2").arg(c.value).arg(indexAttr[c].label);
  if(!writeLines(fileName, lines))
    throw errorText(QString("File cannot be opened for writing: %1").arg(fileName));
  return true;
}

LoadCellLabels::LoadCellLabels(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Load Cell Labels");
  setDesc("Load the labels for cells from a file");
  setIcon(QIcon(":/images/Parents.png"));
  addCellLabelParms(*this, "load");
}

LoadCellLabels::~LoadCellLabels() = default;

bool LoadCellLabels::initialize(QWidget* parent)
{
  QString name = parm("File Name");
  if(parent)
    name = QFileDialog::getOpenFileName(parent, "Choose parent label file to load", name, LoadFilter);
  if(name.isEmpty())
    throw errorText("File name empty", "::initialize");
  setParm("File Name", name);
  return true;
}

bool LoadCellLabels::run()
{
  Mesh& mesh = stackMesh();
  const QString cc = requireCC(mesh, parm("CC Name"));
  const CCStructure& cs = mesh.ccStructure(cc);
  if(!run(cs, mesh.indexAttr(), parm("File Name"), parm("Dimension")))
    return false;
  // The file's labels are the cells' now: new labels go above them, and the changed labels are
  // drawn and wait to be saved.
  raiseLabelCounterPast(mesh, cs);
  mesh.updateProperties(cc);
  return true;
}

// Reads pairs of cell index and label in two steps: the whole file is parsed into a list, and only
// then are labels written. A bad line thus throws before the first cell has changed.
bool LoadCellLabels::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& fileName,
                         const QString& dimension)
{
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw errorText(QString("File cannot be opened for reading: %1").arg(fileName));
  const std::vector<std::pair<int, QString>> lines = readLines(file);
  if(lines.empty() || lines.front().second.split(',').size() != 2)
    throw QString("File '%1' should be in the format 'label, parent'").arg(fileName);
  const std::vector<int> dimList = stringToDimVec(dimension, false);
  if(dimList.empty())
    throw errorText(QString("Invalid dimension: %1").arg(dimension));
  // A set, because each row of the file asks whether its cell's dimension is among those wanted.
  const std::set<int> dims(dimList.begin(), dimList.end());
  std::vector<std::pair<CCIndex, int>> labels;
  for(std::size_t k = 1; k < lines.size(); ++k) {
    const int number = lines[k].first;
    const QStringList fields = lines[k].second.split(',');
    if(fields.size() != 2)
      throw QString("File '%1', line %2: should be in the format 'CCIndex, Label'").arg(fileName).arg(number);
    bool ok = false;
    const CCIndex cell(fields[0].trimmed().toULongLong(&ok));
    if(!ok)
      throw QString("Error line %1: the first column is not an integer number but '%2'").arg(number).arg(fields[0]);
    const int label = fields[1].toInt(&ok);
    if(!ok)
      throw QString("Error line %1: the second column is not an integer number but '%2'").arg(number).arg(fields[1]);
    // Rows for cells that this complex lacks, or of another dimension, are passed over without an
    // error, so a file saved with more cells still loads. Both columns have been parsed by now, so
    // a malformed row stops the load even for such a cell. The dimension is asked for only after
    // the cell is known to be in the complex.
    if(cell.isCell() && cs.hasCell(cell) && dims.count(int(cs.dimensionOf(cell))))
      labels.emplace_back(cell, label);
  }
  // The list is in file order, so the last row for a cell decides its label.
  for(const auto& entry : labels)
    indexAttr[entry.first].label = entry.second;
  return true;
}

// ---- Clear by Heat, Create Labeling ------------------------------------------------------------------

ClearParentsByHeat::ClearParentsByHeat(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Clear Parents by Heat");
  setDesc("Select cells by heat");
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Heat Name", "Name of heat map, empty for current", "Correspondence");
  addParm("Labeling", "Labeling to use select, empty for current", "");
  addParm("Min Heat", "Minimum heat, empty means no minimum", "0.5");
  addParm("Max Heat", "Maximum heat, empty means no maximum", "");
}

ClearParentsByHeat::~ClearParentsByHeat() = default;

bool ClearParentsByHeat::run()
{
  Mesh& mesh = stackMesh();
  const QString heatName = parm("Heat Name").isEmpty() ? mesh.heat() : parm("Heat Name");
  if(heatName.isEmpty())
    throw errorText("Heat name empty");
  const QString labeling = labelingOf(mesh, parm("Labeling"));
  // The labeling's map is taken once the heat map is known, so that a refusal makes no labeling.
  requireLabelMapName(labeling);
  if(!mesh.heatExists(heatName, labeling))
    throw errorText("Heat for this labeling does not exist");
  AttrMap<int, int>& map = requireLabelMap(mesh, labeling);
  // Stands in for a missing bound. The lower end is -most, since the smallest value that
  // numeric_limits<double>::min() gives is a small positive number.
  const double most = std::numeric_limits<double>::max();
  const double minimum = parm("Min Heat").isEmpty() ? -most : parmDouble("Min Heat");
  const double maximum = parm("Max Heat").isEmpty() ? most : parmDouble("Max Heat");
  mesh.updateProperties();
  // The complex takes no part in the work.
  const QString cc = mesh.getCCName(parm("CC Name"), false);
  const CCStructure none;
  return run(cc.isEmpty() ? none : mesh.ccStructure(cc), mesh.indexAttr(), mesh.heatAttr<double>(heatName, labeling),
             &map, minimum, maximum);
}

// The heat map is keyed by parent, so the range picks parents, and all labels with such a parent
// lose their entry. With a minimum of 0.5, heat {2: 0.7, 3: 0.2} and the map {5: 2, 6: 2, 9: 3},
// labels 5 and 6 are erased and 9 stays.
bool ClearParentsByHeat::run(const CCStructure&, const CCIndexDataAttr&, const AttrMap<int, double>& heat,
                             AttrMap<int, int>* labelMap, double minimum, double maximum)
{
  if(!labelMap)
    throw errorText("Label ing cannot be Labels");
  std::set<int> parents;
  // Both bounds are inclusive. A heat that is not a number fails the comparisons and picks no
  // parent, and a parent without a heat value is not picked either.
  for(const auto& entry : heat)
    if(minimum <= entry.second && entry.second <= maximum)
      parents.insert(entry.first);
  std::vector<int> erase;
  for(const auto& entry : *labelMap)
    if(parents.count(entry.second))
      erase.push_back(entry.first);
  for(int label : erase)
    labelMap->erase(label);
  setStatus(QString("%1 parent labels cleared").arg(parents.size()));
  return true;
}

MeshCreateLabeling::MeshCreateLabeling(const Process& parent) : LineageProcess(parent)
{
  setName("Mesh/Lineage Tracking/Create Labeling");
  setDesc("Create a new labeling.");
  setIcon(QIcon(":/images/SetLabel.png"));
  addParm("Labeling", "Labeling to create", "Landmarks");
}

MeshCreateLabeling::~MeshCreateLabeling() = default;

bool MeshCreateLabeling::run()
{
  Mesh* mesh = &currentMeshOr(errorText("No mesh selected"));
  const QString labeling = parm("Labeling");
  if(labeling.isEmpty())
    throw errorText("No labeling provided");
  // The request itself makes the labeling. One that already exists is returned with its entries
  // untouched, and the status then shows how many there are.
  const AttrMap<int, int>* map = mesh->labelMap(labeling);
  if(!map)
    throw errorText(QString("Unable to create labeling %1").arg(labeling));
  setStatus(QString("Labeling created, %1 labels").arg(map->size()));
  return true;
}

// ---- Registration, in the order of the process menu ------------------------------------------------

VLT_REGISTER_PROCESS(SaveParents);
VLT_REGISTER_PROCESS(LoadParents);
VLT_REGISTER_PROCESS(ResetParents);
VLT_REGISTER_PROCESS(CleanParents);
VLT_REGISTER_PROCESS(LabelingCountCells);
VLT_REGISTER_PROCESS(SetParent);
VLT_REGISTER_PROCESS(SelectParents);
VLT_REGISTER_PROCESS(CopyParents);
VLT_REGISTER_PROCESS(GrabLabels);
VLT_REGISTER_PROCESS(GrabLabelsByCenter);
VLT_REGISTER_PROCESS(SaveCellLabels);
VLT_REGISTER_PROCESS(LoadCellLabels);
VLT_REGISTER_PROCESS(ClearParentsByHeat);
VLT_REGISTER_PROCESS(MeshCreateLabeling);

} // namespace vlt
