#pragma once

#include "core/ProcessDefinition.h"

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTreeView>

// Drag formats of the task editor: Qt's item-model data list, and a private one that drags accept
// but nothing fills.
extern const QString itemlist_format;
extern const QString internal_format;

// The tasks of the task editor: task names at the top level in case-sensitive order, each task's
// processes below it in run order. A process index carries (task row + 1) * 65536 + row.
class TasksModel : public QAbstractItemModel {
  Q_OBJECT
public:
  using TaskMap = QMap<QString, QList<vlt::ProcessDefinition>>;

  TasksModel(const TaskMap& tasks, QObject* parent = nullptr);
  ~TasksModel() override;

  bool isTask(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  QMap<int, QVariant> itemData(const QModelIndex& index) const override;
  bool setItemData(const QModelIndex& index, const QMap<int, QVariant>& roles) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;
  bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Named edits; each refuses (false, nothing changed) what it cannot do. Empty names are refused.
  bool addTask(const QString& name);
  bool copyTask(const QString& from, const QString& to);
  bool renameTask(const QString& from, const QString& to);
  bool deleteTask(const QString& name);
  bool addProcess(const QString& task, const vlt::ProcessDefinition& definition);
  // Removes the selected processes (task rows are left alone), highest row first in each task.
  void deleteItems(const QModelIndexList& indexes);
  void deleteItems(QList<QList<int>> rows);

  const QStringList& names() const { return taskNames; }

  TaskMap tasks;

private:
  // The row a name takes among the names (with it added), in sorted order.
  int sortedRow(const QString& name) const;

  QStringList taskNames;
  QList<int> counts;
};

// The tree of the task editor: Delete removes the selection, drops land on tasks and processes only.
class TasksView : public QTreeView {
  Q_OBJECT
public:
  explicit TasksView(QWidget* parent = nullptr);

Q_SIGNALS:
  void deleteItems(const QModelIndexList& indexes);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
};
