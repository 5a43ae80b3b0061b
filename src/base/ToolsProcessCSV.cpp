/*
 * Keeps named CSV tables as attributes of a mesh: reads them from files, writes them back, turns a
 * column into a labeling and shows a table in a window. The processes find their table through the
 * "CSV Attribute" parameter in the current mesh. Loading goes through csvTable(), which makes a
 * table when the name is new; the other processes go through requiredTable(), which refuses a
 * missing or empty one. The viewer outlasts its initialize() call, so it remembers its mesh and
 * checks that it still exists before selecting anything in it.
 */
#include "ToolsProcessCSV.hpp"

#include "core/Registration.h"
#include "data/CSVData.h"
#include "data/Mesh.h"
#include "gui/CSVDataModel.h"
#include "gui/CSVDataWindow.h"
#include "io/SaveFile.h"

#include <QFile>
#include <QTableView>

#include <iostream>

namespace vlt {

namespace {

// The one attribute key under which a mesh holds its CSV tables, by table name. Loader and readers
// must use the same key, or a loaded table would not be found.
const QString CsvAttribute = QStringLiteral("#CSVData#");

void addCSVParms(Process& p)
{
  p.addParm("CSV Attribute", "Name of CSV attribute", "CSV");
}

// The current mesh and the table name "CSV Attribute" gives, checked in the order the processes
// report them. The prefix starts the messages.
Mesh& csvMesh(Process& p, const QString& prefix, QString& tableName)
{
  Mesh* mesh = p.currentMesh();
  if(!mesh)
    throw QString("%1 No current mesh").arg(prefix);
  tableName = p.parm("CSV Attribute");
  if(tableName.isEmpty())
    throw QString("%1 Attribute name cannot be empty").arg(prefix);
  return *mesh;
}

// The table a reader takes, looked up without making it: a table the mesh lacks, or one without
// rows, is refused with "<prefix> <noRows>: <name>".
const CSVData& requiredTable(Process& p, const QString& prefix, const QString& noRows)
{
  QString tableName;
  Mesh& mesh = csvMesh(p, prefix, tableName);
  const CSVData* table = nullptr;
  // The key is tested first and the name then looked up with find(), because operator[] would add
  // an empty table under a mistyped name. The returned reference points into the mesh's own map
  // and is good only while that entry exists.
  if(mesh.attributes.attrObjects.count(CsvAttribute) > 0) {
    const AttrMap<QString, CSVData>& tables = mesh.attributes.attrMap<QString, CSVData>(CsvAttribute, true);
    const auto found = tables.find(tableName);
    if(found != tables.end())
      table = &found->second;
  }
  if(!table || table->rows() == 0)
    throw QString("%1 %2: %3").arg(prefix, noRows, tableName);
  return *table;
}

}

// operator[] inserts an empty table for an unknown name, so this is meant for writers; a caller
// that only reads should use requiredTable().
CSVData& csvTable(Mesh& mesh, const QString& tableName)
{
  return mesh.attributes.attrMap<QString, CSVData>(CsvAttribute, true)[tableName];
}

// ---- LoadCSVFile ------------------------------------------------------------------------------

LoadCSVFile::LoadCSVFile(const Process& parent) : Process(parent)
{
  setName("Tools/CSV/Load CSV File");
  setDesc("Read a CSV file into a CSV data attribute");
  addParm("File Name", "Name of CSV file", "");
  addCSVParms(*this);
}

bool LoadCSVFile::run()
{
  QString tableName;
  Mesh& mesh = csvMesh(*this, "LoadCSVFiles::run", tableName);
  const QString fileName = parm("File Name");
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly))
    throw QString("LoadCSVFiles::run Cannot open file: %1").arg(fileName);
  // The table, made when new, once the file is open.
  CSVData& table = csvTable(mesh, tableName);
  table.fromCsv(file.readAll());
  std::cerr << "CSV file read rows: " << table.rows() << " cols: " << table.columns() << std::endl;
  return true;
}

// ---- SaveCSVFile ------------------------------------------------------------------------------

SaveCSVFile::SaveCSVFile(const Process& parent) : Process(parent)
{
  setName("Tools/CSV/Save CSV File");
  setDesc("Write a CSV data attribute to file");
  addParm("File Name", "Name of CSV file", "");
  addCSVParms(*this);
}

bool SaveCSVFile::run()
{
  const CSVData& table = requiredTable(*this, "SaveCSVFiles::run", "No CSV data in attribute");
  QString fileName = parm("File Name");
  if(fileName.isEmpty())
    throw QString("SaveCSVFiles::run File name cannot be empty");
  // The name "cells" becomes "cells.csv". Letter case counts in this test.
  if(!fileName.endsWith(".csv"))
    fileName += ".csv";
  SaveFile file(fileName);
  if(!file.open())
    throw QString("SaveCSVFiles::run Cannot open file: %1").arg(fileName);
  if(!file.write(table.toCsv()) || !file.commit())
    throw QString("SaveCSVFiles::run Cannot write file: %1 (%2)").arg(fileName, file.errorString());
  std::cerr << "CSV attribute written, rows: " << table.rows() << std::endl;
  return true;
}

// ---- MakeCSVLabeling --------------------------------------------------------------------------

MakeCSVLabeling::MakeCSVLabeling(const Process& parent) : Process(parent)
{
  setName("Tools/CSV/Make CSV Labeling");
  setDesc("Use a column of CSV data to make a labeling");
  addParm("Labeling Column", "Name of column to use for labeling file", "");
  addParm("Labeling Name", "Labeling name, empty for same as column name", "");
  addParm("Label Column", "Name of column that holds label", "Label");
  addCSVParms(*this);
}

bool MakeCSVLabeling::run()
{
  const QString prefix = QString("%1::run").arg(name());
  const CSVData& table = requiredTable(*this, prefix, "No data in CSV attribute");
  const QString tableName = parm("CSV Attribute");
  const QString valueColumn = parm("Labeling Column");
  if(valueColumn.isEmpty())
    throw QString("%1 No column specified").arg(prefix);
  // column() answers with the number of columns when the name is not found, so in a table of 4
  // columns the indices 0 to 3 are hits and 4 means absent.
  const unsigned valueAt = table.column(valueColumn);
  if(valueAt == table.columns())
    throw QString("%1 No column %2 found in CSV data %3").arg(prefix, valueColumn, tableName);
  const QString labeling = parm("Labeling Name").isEmpty() ? valueColumn : parm("Labeling Name");
  // The name is refused before labelMap() is asked for it below, so no map of that name is
  // touched.
  if(labeling == "Labels")
    throw QString("%1 Labeling cannot be called 'Labels'").arg(prefix);
  const QString labelColumn = parm("Label Column");
  if(labelColumn.isEmpty())
    throw QString("%1 Label column name empty").arg(prefix);
  const unsigned labelAt = table.column(labelColumn);
  if(labelAt == table.columns())
    throw QString("%1 No column %2 found in CSV data %3").arg(prefix, labelColumn, tableName);

  // The pointer needs no test here, as requiredTable() has already thrown if there is no current
  // mesh.
  Mesh& mesh = *currentMesh();
  AttrMap<int, int>& map = *mesh.labelMap(labeling);
  AttrMap<int, QString>& names = *mesh.labelName(labeling);
  AttrMap<QString, int> values;
  // Each distinct value gets the next number, from 1 upwards, in the order of first appearance.
  // Rows (5, "A"), (7, "B"), (9, "A") give the names 1 = "A" and 2 = "B", and map label 5 to 1, 7
  // to 2 and 9 to 1. If a label occurs in several rows, the last one with a value wins.
  int next = 1;
  for(quint64 r = 0; r < table.rows(); ++r) {
    const QStringList& row = table[unsigned(r)];
    // Rows may be shorter than the header. With the columns at 1 and 4, a row needs at least 5
    // cells, or it is skipped.
    if(row.size() <= int(std::max(labelAt, valueAt)))
      continue;
    const int cell = row[int(labelAt)].toInt(nullptr, 10);
    const QString& value = row[int(valueAt)];
    // An empty value uses up no number and leaves the label's entry as it is.
    if(value.isEmpty())
      continue;
    auto found = values.find(value);
    if(found != values.end()) {
      map[cell] = found->second;
      continue;
    }
    names[next] = value;
    map[cell] = next;
    values[value] = next;
    ++next;
  }
  std::cerr << "\nCreated labeling: " << labeling.toStdString() << std::endl;
  for(const auto& v : values)
    std::cerr << " " << v.first.toStdString() << ":" << v.second << std::endl;
  std::cerr << std::endl;
  // The mesh is switched to the labeling only after its map and names are filled.
  mesh.setLabeling(labeling);
  return true;
}

// ---- ViewCSVData ------------------------------------------------------------------------------

ViewCSVData::ViewCSVData(const Process& parent) : Process(parent)
{
  setName("Tools/CSV/View CSV Data");
  setDesc("Create a window to view the CSV data");
  addCSVParms(*this);
}

bool ViewCSVData::initialize(QWidget* parent)
{
  // Without a parent widget no window is made, and that counts as success.
  if(!parent)
    return true;
  const QString prefix = QString("%1::run").arg(name());
  _mesh = currentMesh();
  if(!_mesh)
    throw QString("%1 No current mesh").arg(prefix);
  // The name is kept beside the pointer so that liveMesh() can look the mesh up again later. The
  // cell complex is also fixed here, so selections go to the one that was current when the window
  // opened.
  _meshName = _mesh->name();
  _ccName = _mesh->ccName();
  const CSVData& table = requiredTable(*this, prefix, "No data in CSV attribute");

  auto* window = new CSVDataWindow(parent);
  window->model()->setCSVData(table);
  window->tableView()->reset();
  window->tableView()->setContextMenuPolicy(Qt::CustomContextMenu);
  // Both live on the GUI thread: the window calls the process directly.
  connect(window, &CSVDataWindow::selectLabels, this, &ViewCSVData::selectLabels, Qt::DirectConnection);
  window->setWindowTitle(QString("CSV Data - %1").arg(parm("CSV Attribute")));
  window->show();
  return true;
}

// The mesh may have been deleted while the window stayed open, so the stored pointer is only
// compared, not followed. The result is null if the name is gone or now belongs to another mesh,
// and also after the mesh was renamed.
Mesh* ViewCSVData::liveMesh() const
{
  if(!_mesh)
    return nullptr;
  Mesh* now = meshes().value(_meshName, nullptr);
  return now == _mesh ? now : nullptr;
}

// The labels replace the former face selection, so an empty list just clears it. If the mesh is
// gone, the call does nothing.
void ViewCSVData::selectLabels(std::vector<int> labels)
{
  Mesh* mesh = liveMesh();
  if(!mesh || _ccName.isEmpty())
    return;
  mesh->clearSelectFaces(_ccName);
  for(const int label : labels)
    mesh->addSelectLabel(_ccName, label);
}

VLT_REGISTER_PROCESS(LoadCSVFile);
VLT_REGISTER_PROCESS(SaveCSVFile);
VLT_REGISTER_PROCESS(MakeCSVLabeling);
VLT_REGISTER_PROCESS(ViewCSVData);

}
