#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>

namespace vlt {
struct ProcessDefinition;
}

// The parameter table: one row per parameter, its name and its (editable) value. The lists are
// public because the window runs a process with the values list as it stands.
class ProcessParmsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // Role through which the editor asks for a row's choices.
  static constexpr int ChoiceRole = Qt::UserRole + 1;

  explicit ProcessParmsModel(QObject* parent);

  void setParms(const vlt::ProcessDefinition& definition);
  void setParms(const QStringList& values);
  void clear();
  QStringList parmChoice(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  QStringList names;
  QStringList descs;
  QStringList parms;
  QList<QStringList> parmChoices;

Q_SIGNALS:
  // After each value the user commits, changed or not.
  void valuesChanged();
};

// Editor of the value column: an editable combo box of the parameter's choices, or a line editor
// when it has none. Any text is kept.
class FreeFloatDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit FreeFloatDelegate(QObject* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
};
