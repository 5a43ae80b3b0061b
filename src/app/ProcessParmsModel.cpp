/*
 * Serves the parameter table from parallel lists indexed by row and edits its value column through
 * a delegate. The names list alone sets the number of rows; the other lists may be shorter, so
 * reads from them check their own bounds. The delegate asks for a row's choices under ChoiceRole
 * to pick an editor, fills it from EditRole and sends the text back through setData, which stores
 * it in the values list and signals the commit.
 */
#include "ProcessParmsModel.h"

#include "core/ProcessDefinition.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>

ProcessParmsModel::ProcessParmsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ProcessParmsModel::setParms(const vlt::ProcessDefinition& definition)
{
  // A full reset, because new names can change the number of rows; indexes and open editors taken
  // from the old lists do not outlive it.
  beginResetModel();
  if(names != definition.parmNames)
    names = definition.parmNames;
  if(descs != definition.parmDescs)
    descs = definition.parmDescs;
  if(parms != definition.parms)
    parms = definition.parms;
  if(parmChoices != definition.parmChoice)
    parmChoices = definition.parmChoice;
  endResetModel();
}

void ProcessParmsModel::setParms(const QStringList& values)
{
  // Only the values change here, so the number of rows stays as names has it. With a list shorter
  // than names, the rows past its end show no value.
  beginResetModel();
  if(parms != values)
    parms = values;
  endResetModel();
}

void ProcessParmsModel::clear()
{
  beginResetModel();
  if(!names.isEmpty()) {
    names.clear();
    parms.clear();
    parmChoices.clear();
  }
  endResetModel();
}

QStringList ProcessParmsModel::parmChoice(int row) const
{
  // A row outside the list gives an empty list rather than an error, and the delegate answers that
  // with a plain line editor.
  return row >= 0 && row < parmChoices.size() ? parmChoices[row] : QStringList();
}

int ProcessParmsModel::rowCount(const QModelIndex&) const { return names.size(); }

int ProcessParmsModel::columnCount(const QModelIndex&) const { return 2; }

QVariant ProcessParmsModel::data(const QModelIndex& index, int role) const
{
  // This bound on names covers the names[row] reads below; descs and parms are tested where they
  // are read.
  if(!index.isValid() || index.row() >= names.size() || index.column() > 1)
    return QVariant();
  const int row = index.row();
  if(index.column() == 0) {
    switch(role) {
    case Qt::DisplayRole:
      return names[row];
    case Qt::ToolTipRole:
      return row < descs.size() ? descs[row] : names[row];
    case Qt::BackgroundRole:
      return QBrush(QColor(220, 255, 220));
    default:
      return QVariant();
    }
  }
  // Both roles give the same text, so an editor opens with exactly what the cell shows.
  if(role == Qt::DisplayRole || role == Qt::EditRole)
    return row < parms.size() ? QVariant(parms[row]) : QVariant();
  if(role == ChoiceRole)
    return parmChoice(row);
  return QVariant();
}

bool ProcessParmsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
  if(!index.isValid() || index.row() >= names.size() || index.column() != 1 || role != Qt::EditRole)
    return false;
  if(index.row() < parms.size())
    parms[index.row()] = value.toString();
  // Views hear of the changed cell before the listeners of valuesChanged run, provided both are
  // connected directly.
  Q_EMIT dataChanged(index, index);
  Q_EMIT valuesChanged();
  return true;
}

QVariant ProcessParmsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if(orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QVariant();
  if(section == 0)
    return tr("Parameter");
  if(section == 1)
    return tr("Value");
  return QVariant();
}

Qt::ItemFlags ProcessParmsModel::flags(const QModelIndex& index) const
{
  if(index.isValid() && index.column() == 1)
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled;
}

FreeFloatDelegate::FreeFloatDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* FreeFloatDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
  const QStringList choices = index.model()->data(index, ProcessParmsModel::ChoiceRole).toStringList();
  if(choices.isEmpty())
    return new QLineEdit(parent);
  // Left empty here; setEditorData adds the choices and makes it editable.
  return new QComboBox(parent);
}

void FreeFloatDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
  const QString value = index.model()->data(index, Qt::EditRole).toString();
  if(auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(value);
    return;
  }
  if(auto* combo = qobject_cast<QComboBox*>(editor)) {
    combo->addItems(index.model()->data(index, ProcessParmsModel::ChoiceRole).toStringList());
    combo->setEditable(true);
    // The text must come last: adding items to an empty combo box selects the first one, and
    // setEditText does nothing before the box is editable. A value that is not among the choices
    // is shown this way too.
    combo->setEditText(value);
  }
}

void FreeFloatDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
  if(auto* line = qobject_cast<QLineEdit*>(editor))
    model->setData(index, line->text(), Qt::EditRole);
  else if(auto* combo = qobject_cast<QComboBox*>(editor))
    model->setData(index, combo->currentText(), Qt::EditRole);
}

void FreeFloatDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const
{
  editor->setGeometry(option.rect);
}
