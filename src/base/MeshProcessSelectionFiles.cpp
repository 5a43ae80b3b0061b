/*
 * Saves and reloads a selection as plain text, either as the indices of the selected cells or as
 * the distinct labels they carry. Interactive use goes through askFileName, which stores the
 * chosen path in "File Name"; the parameterless run then reads the parameters and hands them to
 * the run that does the work. The two savers collect their lines in memory and pass them to
 * writeLines. The two loaders get their text from readLoaderFile before they touch a flag, so a
 * refused load leaves the selection as it was.
 */
#include "MeshProcessSelectionFiles.hpp"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"
#include "io/SaveFile.h"

#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTextStream>

#include <set>
#include <unordered_set>

namespace vlt {

namespace {

const char* const FileFilter = "Text files (*.txt);; All files (*.*)";

// The file dialog of initialize: the chosen name becomes "File Name"; without a parent widget
// nothing is asked.
bool askFileName(SelectionProcess& process, QWidget* parent, bool save)
{
  if(!parent)
    return true;
  QString name;
  if(save) {
    name = QFileDialog::getSaveFileName(parent, "Choose selection file to save", process.parm("File Name"), FileFilter);
    // A cancelled dialog returns an empty name. Throwing here, before setParm, keeps the previous
    // "File Name".
    if(name.isEmpty())
      throw process.errorText("No output file specified", "::initialize");
    if(!name.contains('.'))
      name += ".txt";
  } else {
    name = QFileDialog::getOpenFileName(parent, "Choose selection file to load", process.parm("File Name"), FileFilter);
    if(name.isEmpty())
      throw process.errorText("No input file specified", "::initialize");
  }
  process.setParm("File Name", name);
  return true;
}

// The dimensions a writer (and Load Selected Labels) takes, by exact name: "All" vertices, faces
// and volumes; "Vertices", "Faces", "Volumes" their own; anything else none.
std::vector<int> fileDimensions(const QString& dimension)
{
  // The order of this list is the order in which the savers go through the complex, so it decides
  // the line order of an index file.
  if(dimension == QLatin1String("All"))
    return {0, 2, 3};
  if(dimension == QLatin1String("Vertices"))
    return {0};
  if(dimension == QLatin1String("Faces"))
    return {2};
  if(dimension == QLatin1String("Volumes"))
    return {3};
  // With no dimensions a saver still writes its file, which comes out empty, and Load Selected
  // Labels changes no flag, even with "Clear".
  return {};
}

const std::vector<CCIndex>& cellsOf(const CCStructure& cs, int d) { return cs.cellsOfDimension((unsigned short)d); }

// Writes the lines through a temporary file, which replaces the old one only when all went well.
void writeLines(const SelectionProcess& process, const QString& fileName, const QStringList& lines)
{
  SaveFile file(fileName);
  if(fileName.isEmpty() || !file.open())
    throw process.errorText(QString("Cannot open file: %1").arg(fileName));
  QTextStream out(&file.device());
  out.setCodec("UTF-8");
  for(const QString& line : lines)
    out << line << '\n';
  // The stream buffers its text. Without this flush the status could still read Ok while text had
  // yet to reach the device, and commit could come before the last lines.
  out.flush();
  // The stream is checked first, so that after a failed write commit is not attempted.
  if(out.status() != QTextStream::Ok || !file.commit())
    throw process.errorText(QString("Cannot write file: %1").arg(fileName));
}

// The whole file as text, after the checks the loaders share (in this order).
QString readLoaderFile(const SelectionProcess& process, const QString& fileName, bool clear, bool intersect)
{
  // Both loaders rely on these checks throwing before they change a flag, so the call has to stay
  // ahead of any clearing.
  if(fileName.isEmpty())
    throw process.errorText("No input file specified");
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly))
    throw process.errorText(QString("Cannot open file: %1").arg(fileName));
  if(clear && intersect)
    throw process.errorText("Clear and intersect cannot both be specified");
  return QString::fromUtf8(file.readAll());
}

} // namespace

// ---- Save Selection, Load Selection -------------------------------------------------------------

MeshSaveSelection::MeshSaveSelection(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Action/Save Selection");
  setDesc("Save the selection to a file");
  // The parameter names are lookup keys: askFileName and run ask for them by the same text, so a
  // rename has to be made in each place.
  addParm("File Name", "File to write selection to", "");
  addParm("Dimension", "Dimension of cell selection to save", "All", dimensionChoice() << "All");
}

MeshSaveSelection::~MeshSaveSelection() = default;

bool MeshSaveSelection::initialize(QWidget* parent) { return askFileName(*this, parent, true); }

bool MeshSaveSelection::run()
{
  const SelectionTarget target = requireTarget(Notice::None);
  return run(target.cs(), target.indexAttr(), parm("File Name"), parm("Dimension"));
}

bool MeshSaveSelection::run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const QString& fileName,
                            const QString& dimension)
{
  QStringList lines;
  for(int d : fileDimensions(dimension))
    for(CCIndex c : cellsOf(cs, d))
      if(indexAttr[c].selected)
        lines << QString::number(c.value);
  // An empty selection is not an error: the result is an empty file that replaces the old one.
  writeLines(*this, fileName, lines);
  return true;
}

MeshLoadSelection::MeshLoadSelection(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Action/Load Selection");
  setDesc("Load the selection from a file");
  addParm("File Name", "File to load selection from", "");
  addParm("Clear", "Clear current selection", "No", booleanChoice());
  addParm("Intersect", "Intersect with current selection", "No", booleanChoice());
}

MeshLoadSelection::~MeshLoadSelection() = default;

bool MeshLoadSelection::initialize(QWidget* parent) { return askFileName(*this, parent, false); }

bool MeshLoadSelection::run()
{
  Mesh& mesh = requireMesh();
  mesh.updateProperties();
  return run(mesh.indexAttr(), parm("File Name"), stringToBool(parm("Clear")), stringToBool(parm("Intersect")));
}

bool MeshLoadSelection::run(CCIndexDataAttr& indexAttr, const QString& fileName, bool clear, bool intersect)
{
  const std::vector<CCIndex> listed = parseCellIndices(readLoaderFile(*this, fileName, clear, intersect));

  // Intersect is done as clear and reselect, so the old selection has to be remembered before the
  // flags go. With 101, 102 and 103 selected and 102, 103 and 104 listed, all flags are cleared,
  // 102 and 103 are set again, 104 is skipped and the count is 2.
  std::unordered_set<CCIndex::value_type> wasSelected;
  if(intersect || clear)
    for(auto& entry : indexAttr) {
      if(intersect && entry.second.selected)
        wasSelected.insert(entry.first.value);
      entry.second.selected = false;
    }

  int count = 0;
  for(CCIndex c : listed) {
    if(intersect && !wasSelected.count(c.value))
      continue;
    // find passes over a listed index that has no record. The flag test keeps the count to cells
    // newly set: a number listed twice counts once, and without "Clear" or "Intersect" a cell that
    // was already selected does not count.
    const auto it = indexAttr.find(c);
    if(it != indexAttr.end() && !it->second.selected) {
      it->second.selected = true;
      ++count;
    }
  }
  setStatus(QString("%1 cell(s) selected").arg(count), true);
  return true;
}

// ---- Save Selected Labels, Load Selected Labels ---------------------------------------------------

MeshSaveSelectedLabels::MeshSaveSelectedLabels(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Action/Save Selected Labels");
  setDesc("Save the selection to a file");
  addParm("File Name", "File to write selection to", "");
  addParm("Dimension", "Dimension of cell selection to save", "Faces", dimensionChoice() << "All");
}

MeshSaveSelectedLabels::~MeshSaveSelectedLabels() = default;

bool MeshSaveSelectedLabels::initialize(QWidget* parent) { return askFileName(*this, parent, true); }

bool MeshSaveSelectedLabels::run()
{
  const SelectionTarget target = requireTarget(Notice::None);
  return run(target.cs(), target.indexAttr(), parm("File Name"), parm("Dimension"));
}

bool MeshSaveSelectedLabels::run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const QString& fileName,
                                 const QString& dimension)
{
  std::set<int> labels;
  for(int d : fileDimensions(dimension))
    for(CCIndex c : cellsOf(cs, d)) {
      const CCIndexData& r = indexAttr[c];
      if(r.label > 0 && r.selected)
        labels.insert(r.label);
    }
  QStringList lines;
  for(int label : labels)
    lines << QString::number(label);
  writeLines(*this, fileName, lines);
  return true;
}

MeshLoadSelectedLabels::MeshLoadSelectedLabels(const Process& parent) : SelectionProcess(parent)
{
  setName("Mesh/Selection/Action/Load Selected Labels");
  setDesc("Load the selection from a file of labels");
  addParm("File Name", "File to load selection from", "");
  // The default here is "All" while the saver's is "Faces", so labels saved from faces also select
  // vertices and volumes with those labels unless this is narrowed.
  addParm("Dimension", "Dimension of cell selection to load", "All", dimensionChoice() << "All");
  addParm("Clear", "Clear current selection", "No", booleanChoice());
  addParm("Intersect", "Intersect with current selection", "No", booleanChoice());
}

MeshLoadSelectedLabels::~MeshLoadSelectedLabels() = default;

bool MeshLoadSelectedLabels::initialize(QWidget* parent) { return askFileName(*this, parent, false); }

bool MeshLoadSelectedLabels::run()
{
  const SelectionTarget target = requireTarget(Notice::Properties);
  return run(target.cs(), target.indexAttr(), parm("File Name"), parm("Dimension"), stringToBool(parm("Clear")),
             stringToBool(parm("Intersect")));
}

bool MeshLoadSelectedLabels::run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const QString& fileName,
                                 const QString& dimension, bool clear, bool intersect)
{
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  std::set<int> labels;
  // The range expression is evaluated once, so the file is read a single time and its checks are
  // over before the flag loop below.
  for(const QString& part : readLoaderFile(*this, fileName, clear, intersect).split(blanks, Qt::SkipEmptyParts)) {
    bool ok = false;
    // Parts that are not whole decimal numbers in int range fail the conversion: "12a", "0x1F" and
    // "3000000000" are skipped, while "007" gives 7.
    const int label = part.toInt(&ok, 10);
    if(ok && label > 0)
      labels.insert(label);
  }
  for(int d : fileDimensions(dimension))
    for(CCIndex c : cellsOf(cs, d)) {
      CCIndexData& r = indexAttr[c];
      // Only positive labels are in the set, so an unlabelled cell (label 0) never matches and
      // loses its flag under "Clear" or "Intersect". With label 3 listed, take an unselected cell
      // of label 3, a selected one of label 3 and a selected one of label 5: a plain load leaves
      // all three selected, "Clear" the first two, "Intersect" only the second.
      if(labels.count(r.label)) {
        if(!intersect)
          r.selected = true;
      } else if(clear || intersect)
        r.selected = false;
    }
  return true;
}

} // namespace vlt
