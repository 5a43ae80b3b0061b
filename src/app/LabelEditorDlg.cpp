/*
 * Edits a list of label colours in a dialog, on a working copy, so that the caller's list changes
 * only when Apply is pressed. LabelModel holds the copy and feeds the list view; the buttons, the
 * colour chooser and the import all change it through the model, whose signals keep the view in
 * step. The colours can be saved to and read from a small text file, and a file error passes
 * through refuse(), which keeps its text for the message box.
 */
#include "LabelEditorDlg.h"

#include "MessageBoxes.h"
#include "ui_LabelEditorDlg.h"

#include "base/Environment.h"
#include "base/QStringStream.h"
#include "base/Random.h"

#include <QAction>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTextStream>

#include <iostream>

namespace {

const QString paletteExtension = QStringLiteral(".vlt.labels");
const QString paletteFilter = QStringLiteral("Palette files (*.vlt.labels);;All files (*.*)");

const vlt::Color<float> defaultPalette[16] = {
  {1, 0, 0, 1},   {0, 1, 0, 1},   {0, 0, 1, 1},     {1, 1, 0, 1},     {1, 0, 1, 1},   {0, 1, 1, 1},
  {.5, 0, 0, 1},  {0, .5, 0, 1},  {0, 0, .5, 1},    {.5, 0, .5, 1},   {.5, .5, 0, 1}, {1, 0, .5, 1},
  {.5, .5, 1, 1}, {0, .5, 1, 1},  {.5, 0, 1, 1},    {1, .5, 0, 1}};

}

// The caller keeps ownership of the palette, which must still exist whenever apply() is called. A
// null palette gives an empty list, and apply() then does nothing.
LabelModel::LabelModel(std::vector<vlt::Color<float>>* palette, QObject* parent)
  : QAbstractListModel(parent), target(palette), working(palette ? *palette : std::vector<vlt::Color<float>>())
{
}

int LabelModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(working.size()); }

int LabelModel::columnCount(const QModelIndex&) const { return 1; }

Qt::ItemFlags LabelModel::flags(const QModelIndex&) const { return Qt::ItemIsSelectable | Qt::ItemIsEnabled; }

QVariant LabelModel::data(const QModelIndex& index, int role) const
{
  if(!index.isValid() || index.column() > 0 || index.row() < 0 || size_t(index.row()) >= working.size())
    return QVariant();
  if(role == Qt::DisplayRole)
    return QString::number(index.row());
  if(role == Qt::DecorationRole)
    return vlt::convertToQColor(working[size_t(index.row())]);
  return QVariant();
}

bool LabelModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
  if(!index.isValid() || index.column() != 0 || index.row() < 0 || size_t(index.row()) >= working.size() ||
     role != Qt::DecorationRole)
    return false;
  const QColor c = value.canConvert<QColor>() ? value.value<QColor>() : QColor();
  vlt::convertFromQColor(working[size_t(index.row())], c);
  Q_EMIT dataChanged(index, index);
  return true;
}

// Rows can only be added at the end: a row before it is refused, and one beyond it is taken as the
// end. The ascending copy keeps cycling in a long extension: from 3 entries with 5 more, entries 3
// to 5 repeat 0 to 2, and entries 6 and 7 repeat 3 and 4, which already equal 0 and 1.
bool LabelModel::insertRows(int row, int count, const QModelIndex& parent)
{
  const int s = rowCount();
  if(parent.isValid() || row < s || count < 1)
    return false;
  beginInsertRows(QModelIndex(), s, s + count - 1);
  working.resize(size_t(s) + size_t(count));
  // Entry s + k repeats entry k; from an empty list the new entries stay default.
  if(s > 0)
    for(int k = 0; k < count; ++k)
      working[size_t(s + k)] = working[size_t(k)];
  endInsertRows();
  return true;
}

// Only a block that reaches the end can go, so no remaining label changes its number. From 5
// entries, row 3 with count 2 is accepted and row 2 with count 2 is refused.
bool LabelModel::removeRows(int row, int count, const QModelIndex& parent)
{
  const int s = rowCount();
  if(parent.isValid() || count < 1 || row < 0 || row + count != s)
    return false;
  beginRemoveRows(QModelIndex(), row, s - 1);
  working.resize(size_t(row));
  endRemoveRows();
  return true;
}

// Going from 16 to 20 appends entries 16 to 19 as repeats of 0 to 3; going from 16 to 10 drops the
// last six. Zero empties the list, and a negative number is ignored.
void LabelModel::setNbColors(int n)
{
  const int s = rowCount();
  if(n > s)
    insertRows(s, n - s);
  else if(n < s && n >= 0)
    removeRows(n, s - n);
}

void LabelModel::makeGray()
{
  const int n = rowCount();
  if(n == 0)
    return;
  // Dividing by n + 1 keeps pure black and pure white out: three entries become 0.25, 0.5 and
  // 0.75.
  const float s = float(1.0 / (n + 1));
  for(int k = 0; k < n; ++k) {
    const float g = float(k + 1) * s;
    working[size_t(k)] = vlt::Color<float>(g, g, g, 1.f);
  }
  Q_EMIT dataChanged(index(0), index(n - 1));
}

void LabelModel::makeRandom()
{
  const int n = rowCount();
  if(n == 0)
    return;
  for(vlt::Color<float>& c : working) {
    const float r = float(vlt::ran(1.0));
    const float g = float(vlt::ran(1.0));
    const float b = float(vlt::ran(1.0));
    c = vlt::Color<float>(r, g, b, 1.f);
  }
  Q_EMIT dataChanged(index(0), index(n - 1));
}

void LabelModel::reset()
{
  beginResetModel();
  working.assign(std::begin(defaultPalette), std::end(defaultPalette));
  endResetModel();
}

void LabelModel::apply()
{
  if(target)
    *target = working;
}

LabelEditorDlg::LabelEditorDlg(std::vector<vlt::Color<float>>* palette, QWidget* parent)
  : QDialog(parent), ui(std::make_unique<Ui_LabelEditorDlg>())
{
  // The on_ handlers are connected by name here, so renaming one of them or its widget breaks the
  // link without a compile error.
  ui->setupUi(this);
  model = new LabelModel(palette, this);
  ui->labelsView->setModel(model);
  ui->nbColors->setValue(model->rowCount());
  importButton = ui->buttonBox->addButton("Import", QDialogButtonBox::ActionRole);
  exportButton = ui->buttonBox->addButton("Export", QDialogButtonBox::ActionRole);
  selectLabelAction = new QAction("Select on mesh", this);
  // selectLabel is the name of both this function without arguments and a signal with three, so
  // QOverload<> picks the one that fits.
  connect(selectLabelAction, &QAction::triggered, this, QOverload<>::of(&LabelEditorDlg::selectLabel));
  makeLabelCurrentAction = new QAction("Make current", this);
  connect(makeLabelCurrentAction, &QAction::triggered, this, QOverload<>::of(&LabelEditorDlg::makeLabelCurrent));
  connect(model, &QAbstractItemModel::rowsInserted, this, &LabelEditorDlg::changeNbItems);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &LabelEditorDlg::changeNbItems);
}

// The view lets go of the model first. Deleting the model here also takes it off the dialog's list
// of children, so it is not deleted twice.
LabelEditorDlg::~LabelEditorDlg()
{
  ui->labelsView->setModel(nullptr);
  delete model;
}

void LabelEditorDlg::setCurrentLabel(int l) { label = l; }

// Labels beyond the palette wrap around: with 16 colours, label 18 shows entry 2. The test for an
// empty list also keeps the remainder from dividing by zero.
void LabelEditorDlg::on_showCurrent_clicked()
{
  const int n = model->rowCount();
  if(label < 1 || n == 0)
    return;
  const QModelIndex idx = model->index(label % n);
  ui->labelsView->selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect);
  ui->labelsView->scrollTo(idx);
}

void LabelEditorDlg::on_labelsView_doubleClicked(const QModelIndex& index)
{
  const QColor c = model->data(index, Qt::DecorationRole).value<QColor>();
  if(!c.isValid())
    return;
  const QColor chosen = QColorDialog::getColor(c, this, "Change color");
  if(chosen.isValid())
    model->setData(index, chosen, Qt::DecorationRole);
}

void LabelEditorDlg::on_setNbColors_clicked() { model->setNbColors(ui->nbColors->value()); }

void LabelEditorDlg::changeNbItems() { ui->nbColors->setValue(model->rowCount()); }

void LabelEditorDlg::on_makeGray_clicked() { model->makeGray(); }

void LabelEditorDlg::on_makeRandom_clicked() { model->makeRandom(); }

void LabelEditorDlg::on_labelsView_customContextMenuRequested(const QPoint& pos)
{
  const QModelIndex idx = ui->labelsView->indexAt(pos);
  if(!idx.isValid())
    return;
  // The menu's actions carry no arguments, so the row is kept here for selectLabel() and
  // makeLabelCurrent() to read.
  selectedRow = idx.row();
  QMenu menu(this);
  menu.addAction(selectLabelAction);
  menu.addAction(makeLabelCurrentAction);
  menu.exec(ui->labelsView->viewport()->mapToGlobal(pos));
}

void LabelEditorDlg::selectLabel() { Q_EMIT selectLabel(selectedRow, model->rowCount(), true); }

void LabelEditorDlg::makeLabelCurrent() { Q_EMIT makeLabelCurrent(selectedRow); }

// Import and Export share one role and are told apart by their text, which must match the text
// given in the constructor.
void LabelEditorDlg::on_buttonBox_clicked(QAbstractButton* button)
{
  switch(ui->buttonBox->buttonRole(button)) {
  case QDialogButtonBox::ResetRole:
    model->reset();
    Q_EMIT update();
    break;
  case QDialogButtonBox::ApplyRole:
    model->apply();
    Q_EMIT update();
    break;
  case QDialogButtonBox::ActionRole:
    if(button->text() == "Import")
      importLabels();
    else if(button->text() == "Export")
      exportLabels();
    break;
  default:
    break;
  }
}

void LabelEditorDlg::importLabels()
{
  const QString name = QFileDialog::getOpenFileName(this, "Select labels file name", vlt::currentPath(), paletteFilter);
  if(name.isEmpty())
    return;
  if(!importLabels(name))
    MessageBoxes::current().critical(this, "Error importing labels",
                                     QString("Cannot import labels from file '%1':\n%2").arg(name, lastError));
}

void LabelEditorDlg::exportLabels()
{
  const QString name = QFileDialog::getSaveFileName(this, "Select labels file name", QString(), paletteFilter);
  if(name.isEmpty())
    return;
  if(!exportLabels(name))
    MessageBoxes::current().critical(this, "Error exporting labels",
                                     QString("Cannot export labels to file '%1':\n%2").arg(name, lastError));
}

bool LabelEditorDlg::refuse(const QString& reason)
{
  lastError = reason;
  std::cerr << reason.toStdString() << std::endl;
  return false;
}

bool LabelEditorDlg::exportLabels(QString filename)
{
  if(!filename.endsWith(paletteExtension))
    filename += paletteExtension;
  QFile file(filename);
  if(!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return refuse(QString("Error, cannot open file '%1' for writing").arg(filename));
  }
  QTextStream out(&file);
  const int n = model->rowCount();
  out << "VLT LABELS 1.0\n" << n << "\n";
  // name() gives the form #rrggbb, so opacity is not stored; pure red becomes #ff0000.
  for(int i = 0; i < n; ++i)
    out << model->data(model->index(i), Qt::DecorationRole).value<QColor>().name() << "\n";
  // Text can wait in the stream's buffer and in the file's; a failure such as a full disk may show
  // only when both are flushed, so success is decided after that.
  out.flush();
  if(out.status() != QTextStream::Ok || !file.flush()) {
    return refuse(QString("Error, cannot write file '%1'").arg(filename));
  }
  return true;
}

bool LabelEditorDlg::importLabels(QString filename)
{
  if(!QFile::exists(filename) && !filename.endsWith(paletteExtension))
    filename += paletteExtension;
  QFile file(filename);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    return refuse(QString("Error, cannot open file '%1' for reading").arg(filename));
  }
  QTextStream in(&file);
  const QString header = in.readLine();
  if(!header.startsWith("VLT LABELS")) {
    return refuse(QString("Error, file '%1' is not a Vexolith label file").arg(filename));
  }
  const QStringList parts = header.split(' ');
  if(parts.size() != 3 || parts[2] != "1.0") {
    return refuse(QString("Error, file '%1' has an unknown version number").arg(filename));
  }
  bool ok = false;
  // A count of 0 is accepted and empties the list. In a file of 40 bytes, at most 20 passes the
  // test below.
  const int n = in.readLine().trimmed().toInt(&ok);
  // Each colour takes a line of two bytes at least: a count the file cannot hold would only make
  // the model grow to it before the first missing colour is found.
  if(!ok || n < 0 || qint64(n) > file.size() / 2) {
    return refuse(QString("Error, in file '%1': Invalid number of colors").arg(filename));
  }
  // From here on the working copy is being changed: a refusal at a later line leaves the new size
  // and the colours read so far, while the caller's palette stays as it was.
  model->setNbColors(n);
  for(int i = 0; i < n; ++i) {
    // A blank line counts as a missing colour. With a count of 3 and two colour lines, the message
    // names colour 2, as counting starts at 0.
    const QString line = in.atEnd() ? QString() : in.readLine().trimmed();
    if(line.isEmpty()) {
      return refuse(QString("Error, in file '%1': Color %2 is invalid or non-existent (expected: %3 colors)")
                      .arg(filename)
                      .arg(i)
                      .arg(n));
    }
    QColor c;
    c.setNamedColor(line);
    model->setData(model->index(i), c, Qt::DecorationRole);
  }
  return true;
}
