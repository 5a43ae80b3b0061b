#include "MeshProcessAttributes.hpp"

#include "ui_ManageAttrDlg.h"
#include "ui_PlyCellGraphDlg.h"

#include "base/ConcurrentSet.h"
#include "base/Environment.h"
#include "base/QStringStream.h"
#include "base/StringParsers.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/Mesh.h"
#include "io/Csv.h"
#include "io/SaveFile.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QTextStream>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <iostream>
#include <set>
#include <vector>

namespace vlt {

namespace {

constexpr Qt::ItemFlags rowFlags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

void addCheckRow(QTreeWidget* tree, const QString& text)
{
  auto* item = new QTreeWidgetItem;
  item->setText(0, text);
  item->setFlags(rowFlags);
  item->setCheckState(1, Qt::Unchecked);
  tree->addTopLevelItem(item);
}

} // namespace

void fillTreeWidget(Mesh* mesh, QTreeWidget* tree)
{
  tree->clear();
  if(!mesh)
    return;
  const QStringList doubles = mesh->attributes.attrList("#Heat#Labels#Double#.*");
  const QStringList points = mesh->attributes.attrList("#Heat#Labels#Point3d#.*");
  const QStringList labelings = mesh->attributes.attrList("#Labeling#.*");
  std::cerr << "fff /" << doubles.size() << std::endl;
  for(const QString& name : doubles) {
    std::cerr << "attr " << name << std::endl;
    addCheckRow(tree, "Labels Double:" + name.split('#').value(4));
  }
  for(const QString& name : points) {
    std::cerr << "attraxis " << name << std::endl;
    addCheckRow(tree, "Labels Point3d:" + name.split('#').value(4));
  }
  for(const QString& name : labelings) {
    std::cerr << "labeling " << name << std::endl;
    addCheckRow(tree, "Labeling:" + name.split('#').value(2));
  }
  tree->sortItems(0, Qt::AscendingOrder);
}

void fillTreeWidgetWithAttrMaps(Mesh& mesh, QTreeWidget* tree)
{
  for(const QString& name : mesh.attributes.attrList()) {
    const QStringList words = name.split(' ');
    if(words.size() > 3 && words[0] == "Measure")
      addCheckRow(tree, name);
  }
}

// ---- ManageAttributes -----------------------------------------------------------------------

ManageAttributes::ManageAttributes(const Process& parent) : Process(parent)
{
  setName("Mesh/Attributes/Manage Attributes");
  setDesc("Manage Mesh Attributes");
  setIcon(QIcon(":/images/ManageAttributes.png"));
  addParm("Stack", "Stack name, empty for current", "");
}

ManageAttributes::~ManageAttributes() = default;

bool ManageAttributes::initialize(QWidget* parent)
{
  const QString stack = parm("Stack");
  Mesh* mesh = stack.isEmpty() ? currentMesh() : getMesh(stack, CurrentStack);
  if(!mesh)
    throw QString("Invalid mesh name: %1").arg(stack);
  _store = &mesh->attributes;
  // The manager is a dialog only; without a window there is nothing to show.
  if(!parent)
    return true;

  QDialog dialog(parent);
  _form = std::make_unique<Ui_ManageAttrDlg>();
  _form->setupUi(&dialog);
  setUpTree(_store->attrList());

  connect(_form->attrTreeWidget, &QTreeWidget::itemClicked, this, &ManageAttributes::on_attrTreeWidget_itemClicked,
          Qt::DirectConnection);
  connect(_form->clearPushButton, &QPushButton::clicked, this, &ManageAttributes::on_clearPushButton_clicked,
          Qt::DirectConnection);
  connect(_form->clearAllPushButton, &QPushButton::clicked, this, &ManageAttributes::on_clearAllPushButton_clicked,
          Qt::DirectConnection);
  connect(_form->savePushButton, &QPushButton::clicked, this, &ManageAttributes::on_savePushButton_clicked,
          Qt::DirectConnection);

  dialog.exec();
  // The form's widgets die with the dialog.
  _form.reset();
  return true;
}

bool ManageAttributes::setUpTree(const QStringList& names)
{
  if(!_form || !_store)
    return false;
  QTreeWidget* tree = _form->attrTreeWidget;
  tree->clear();
  const AttrMap<QString, bool>& saveFlags = _store->saveRequired;
  for(const QString& name : names) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, name);
    item->setText(1, QString::number(qulonglong(_store->size(name))));
    item->setFlags(rowFlags);
    item->setCheckState(2, saveFlags[name] ? Qt::Checked : Qt::Unchecked);
    tree->addTopLevelItem(item);
  }
  tree->sortItems(0, Qt::AscendingOrder);
  for(int column = 0; column < 3; ++column)
    tree->resizeColumnToContents(column);
  return true;
}

void ManageAttributes::on_attrTreeWidget_itemClicked(QTreeWidgetItem*, int) {}

void ManageAttributes::on_clearPushButton_clicked()
{
  if(!_form || !_store)
    return;
  for(const QTreeWidgetItem* item : _form->attrTreeWidget->selectedItems())
    _store->erase(item->text(0));
  setUpTree(_store->attrList());
}

void ManageAttributes::on_clearAllPushButton_clicked()
{
  if(!_form || !_store)
    return;
  QStringList pending;
  for(const auto& entry : _store->attrBytes)
    if(!entry.second.isEmpty())
      pending << entry.first;
  for(const QString& name : pending)
    _store->erase(name);
  setUpTree(_store->attrList());
}

void ManageAttributes::on_savePushButton_clicked()
{
  if(!_form || !_store)
    return;
  QTreeWidget* tree = _form->attrTreeWidget;
  for(int i = 0; i < tree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = tree->topLevelItem(i);
    _store->saveRequired[item->text(0)] = item->checkState(2) == Qt::Checked;
  }
}

// ---- SaveAttributesCSV ----------------------------------------------------------------------

namespace {

QString number(double v) { return QString::number(v, 'g', 6); }

// One chosen attribute of the table.
struct Column {
  enum Kind { Double, Point3d, Labeling } kind;
  QString name;
  const AttrMap<int, double>* doubles = nullptr;
  const AttrMap<int, Vector<3, double>>* points = nullptr;
  const AttrMap<int, int>* labels = nullptr;  // null for a labeling the mesh lacks
};

} // namespace

SaveAttributesCSV::SaveAttributesCSV(const Process& parent) : Process(parent)
{
  setName("Mesh/Attributes/Save Attributes to CSV");
  setDesc("Save Attributes to CSV (currently only for Labels#Double Attributes!)");
  setIcon(QIcon(":/images/ManageAttributes.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Filename", "Filename", "");
}

SaveAttributesCSV::~SaveAttributesCSV() = default;

bool SaveAttributesCSV::initialize(QWidget* parent)
{
  Mesh* mesh = currentMesh();
  _fileName = parm("Filename");
  if(_fileName.isEmpty()) {
    if(!parent)
      return false;
    _fileName = QFileDialog::getSaveFileName(parent, "Choose spreadsheet file to save", QDir::currentPath(),
                                             "CSV files (*.csv)");
    if(_fileName.isEmpty())
      return false;
  }
  if(!_fileName.endsWith(".csv", Qt::CaseInsensitive))
    _fileName += ".csv";
  if(!parent)
    return true;
  if(!mesh)
    throw QString("%1::initialize No current mesh").arg(name());

  QDialog dialog(parent);
  _form = std::make_unique<Ui_PlyCellGraphDlg>();
  _form->setupUi(&dialog);
  connect(_form->selectAllButton, &QPushButton::clicked, this, &SaveAttributesCSV::selectAll, Qt::DirectConnection);
  connect(_form->unselectAllButton, &QPushButton::clicked, this, &SaveAttributesCSV::unselectAll,
          Qt::DirectConnection);
  fillTreeWidget(mesh, _form->attrMapTree);

  const bool accepted = dialog.exec() == QDialog::Accepted;
  if(accepted) {
    _selection.clear();
    QTreeWidget* tree = _form->attrMapTree;
    for(int i = 0; i < tree->topLevelItemCount(); ++i)
      if(tree->topLevelItem(i)->checkState(1) == Qt::Checked)
        _selection << tree->topLevelItem(i)->text(0);
  }
  _form.reset();
  if(!accepted)
    return false;
  if(DEBUG)
    std::cerr << "test " << _selection.size() << "/" << _fileName << std::endl;
  return true;
}

bool SaveAttributesCSV::run()
{
  const QString stack = parm("Stack");
  Mesh* mesh = getMesh(stack, CurrentStack);
  if(!mesh)
    throw QString("%1::run Invalid stack name or no current stack: %2").arg(name(), stack);
  return run(*mesh);
}

bool SaveAttributesCSV::run(Mesh& mesh)
{
  if(DEBUG)
    std::cerr << "run " << _selection.size() << "/" << _fileName << std::endl;
  std::vector<Column> columns;
  std::set<int> labels;
  QString header = "Label";
  for(const QString& row : _selection) {
    if(DEBUG)
      std::cerr << "Save Attribute Maps to CSV File: " << row << std::endl;
    const QStringList parts = row.split(':');
    const QString& kind = parts[0];
    Column c;
    c.name = parts.value(1);
    if(kind.startsWith("Labels Double")) {
      c.kind = Column::Double;
      c.doubles = &mesh.heatAttr<double>(c.name, "Labels");
      for(const auto& entry : *c.doubles)
        labels.insert(entry.first);
      header += ',' + csvField(c.name);
    } else if(kind.startsWith("Labels Point3d")) {
      c.kind = Column::Point3d;
      c.points = &mesh.heatAttr<Vector<3, double>>(c.name, "Labels");
      for(const auto& entry : *c.points)
        labels.insert(entry.first);
      header += ',' + csvField(c.name + ".x") + ',' + csvField(c.name + ".y") + ',' + csvField(c.name + ".z");
    } else if(kind.startsWith("Labeling")) {
      c.kind = Column::Labeling;
      c.labels = mesh.labelMap(c.name, false);
      if(c.labels)
        for(const auto& entry : *c.labels)
          labels.insert(entry.first);
      header += ',' + csvField(c.name);
    } else
      continue;
    columns.push_back(c);
  }
  if(columns.empty())
    throw QString("%1::run No attribute chosen: tick the attributes to save in the process's dialog").arg(name());

  // Written beside the target and moved over it at the end, so a failed write leaves no half file.
  SaveFile file(_fileName);
  if(!file.open())
    throw QString("%1::run File '%2' cannot be opened for writing").arg(name(), _fileName);
  QTextStream out(&file.device());
  out.setCodec("UTF-8");
  out << header << '\n';
  for(const int label : labels) {
    if(label <= 0)
      continue;
    QString line = QString::number(label);
    for(const Column& c : columns) {
      if(c.kind == Column::Double) {
        const auto it = c.doubles->find(label);
        line += ',';
        if(it != c.doubles->end())
          line += number(it->second);
      } else if(c.kind == Column::Point3d) {
        const auto it = c.points->find(label);
        if(it != c.points->end())
          line += ',' + number(it->second[0]) + ',' + number(it->second[1]) + ',' + number(it->second[2]);
        else
          line += ",,,";
      } else {
        line += ',';
        if(c.labels) {
          const auto it = c.labels->find(label);
          if(it != c.labels->end())
            line += QString::number(it->second);
        }
      }
    }
    out << line << '\n';
  }
  out.flush();
  if(out.status() != QTextStream::Ok || !file.commit())
    throw QString("%1::run File '%2' cannot be written: %3").arg(name(), _fileName, file.errorString());
  return true;
}

void SaveAttributesCSV::selectAll()
{
  if(!_form)
    return;
  for(int i = 0; i < _form->attrMapTree->topLevelItemCount(); ++i)
    _form->attrMapTree->topLevelItem(i)->setCheckState(1, Qt::Checked);
}

void SaveAttributesCSV::unselectAll()
{
  if(!_form)
    return;
  for(int i = 0; i < _form->attrMapTree->topLevelItemCount(); ++i)
    _form->attrMapTree->topLevelItem(i)->setCheckState(1, Qt::Unchecked);
}

// ---- CleanIndexAttr -------------------------------------------------------------------------

namespace {

using CellSet = ConcurrentSet<CCIndex>;

// Erases the entries whose cell is not in the set; the keys are gathered first, so the walk
// never meets an erased entry. Returns the number removed.
template <typename V> long purge(AttrMap<CCIndex, V>& map, const CellSet& existing)
{
  std::vector<CCIndex> stale;
  for(const auto& entry : map)
    if(existing.count(entry.first) == 0)
      stale.push_back(entry.first);
  for(CCIndex c : stale)
    map.erase(c);
  return long(stale.size());
}

long purgeSignal(Mesh& mesh, const QString& name, const CellSet& existing)
{
  const QString type = mesh.signalType(name);
  auto is = [&type](const char* t) { return type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
  if(is("int"))
    return purge(mesh.signalAttr<int>(name), existing);
  if(is("double"))
    return purge(mesh.signalAttr<double>(name), existing);
  if(is("Point2d"))
    return purge(mesh.signalAttr<Vector<2, double>>(name), existing);
  if(is("Point3d"))
    return purge(mesh.signalAttr<Vector<3, double>>(name), existing);
  if(is("Colorb"))
    return purge(mesh.signalAttr<Color<unsigned char>>(name), existing);
  return 0;
}

} // namespace

CleanIndexAttr::CleanIndexAttr(const Process& parent) : Process(parent)
{
  setName("Mesh/Attributes/Clean Index Attributes");
  setDesc("Delete all IndexAttrSave Attributes to CSV (currently only for Labels#Double Attributes!)");
  setIcon(QIcon(":/images/ManageAttributes.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Do Edges", "Include edges in check", "No", booleanChoice());
  addParm("Do Index", "Clean the IndexAttr", "Yes", booleanChoice());
  addParm("Do Signal", "Clean the Signal attributes", "Yes", booleanChoice());
  addParm("Do Axis", "Clean the Axis attributes", "Yes", booleanChoice());
  addParm("Verbose", "Print the count of entries cleaned", "Yes", booleanChoice());
}

CleanIndexAttr::~CleanIndexAttr() = default;

bool CleanIndexAttr::run()
{
  const QString stack = parm("Stack");
  Mesh* mesh = getMesh(stack, CurrentStack);
  if(!mesh)
    throw QString("%1::run Invalid stack name or no current stack: %2").arg(name(), stack);
  run(*mesh, stringToBool(parm("Do Edges")), stringToBool(parm("Do Index")), stringToBool(parm("Do Signal")),
      stringToBool(parm("Do Axis")), stringToBool(parm("Verbose")));
  return true;
}

bool CleanIndexAttr::run(Mesh& mesh, bool /*doEdges*/, bool doIndex, bool doSignal, bool doAxis, bool verbose)
{
  // Edges always count: leaving them out would drop the data of every live edge.
  CellSet existing;
  const QStringList ccNames = mesh.ccNames();
  for(const QString& cc : ccNames) {
    const CCStructure& cs = mesh.ccStructure(cc);
    for(int d = 0; d <= int(cs.maxDimension()); ++d) {
      const std::vector<CCIndex>& cells = cs.cellsOfDimension(d);
      const long n = long(cells.size());
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
      for(long i = 0; i < n; ++i)
        existing.insert(cells[std::size_t(i)]);
    }
  }

  long indexCount = 0, signalCount = 0, axisCount = 0;
  if(doIndex)
    indexCount = purge(mesh.indexAttr(), existing);

  if(doSignal) {
    const QStringList signalNames = mesh.signalAttrList();
    const long n = signalNames.size();
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static) reduction(+ : signalCount)
    for(long i = 0; i < n; ++i)
      signalCount += purgeSignal(mesh, signalNames[int(i)], existing);
  }

  if(doAxis)
    for(const QString& cc : ccNames) {
      const QStringList axes = mesh.axisAttrList(cc);
      const long n = axes.size();
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static) reduction(+ : axisCount)
      for(long i = 0; i < n; ++i)
        axisCount += purge(mesh.axisAttr(cc, axes[int(i)]), existing);
    }

  if(verbose)
    std::cerr << "Attribute entries cleaned, index:" << indexCount << " signal:" << signalCount
              << " axis:" << axisCount << std::endl;
  return indexCount + signalCount + axisCount > 0;
}

VLT_REGISTER_PROCESS(ManageAttributes);
VLT_REGISTER_PROCESS(SaveAttributesCSV);
VLT_REGISTER_PROCESS(CleanIndexAttr);

}
