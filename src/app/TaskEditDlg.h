#pragma once

#include "core/ProcessDefinition.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QModelIndexList>
#include <QString>

#include <memory>

class QTextStream;
class QTreeWidget;
class TasksModel;
class Ui_TaskEditDlg;

// The "Edit User Tasks" dialog: every process on the left, the tasks on the right. All edits stay
// in the dialog's model; the caller takes its task map after acceptance.
class TaskEditDlg : public QDialog {
  Q_OBJECT
public:
  using TaskMap = QMap<QString, QList<vlt::ProcessDefinition>>;

  TaskEditDlg(const TaskMap& tasks, QMap<QString, vlt::ProcessDefinition>& definitions, QWidget* parent = nullptr,
              Qt::WindowFlags flags = Qt::WindowFlags());
  ~TaskEditDlg() override;

  // The task file format, shared by the view file's "[Tasks]" section and ".task" files. Names and
  // values are written with line ends escaped, so no value can split a block; the section's header
  // marks the escaped form, and a file without the mark is read verbatim.
  static void writeTasksHeader(QTextStream& out);
  static void writeTask(QTextStream& out, const QString& name, const QList<vlt::ProcessDefinition>& processes);
  static void writeTasks(QTextStream& out, const TaskMap& tasks);
  static void readTasks(const QString& fileName, QMap<QString, vlt::ProcessDefinition>& definitions, TaskMap& tasks);

  // What Export Tasks and Import Tasks do once a file is chosen: false when the export file could
  // not be written; the number of tasks added by an import.
  bool exportTasksTo(const QString& fileName);
  int importTasksFrom(const QString& fileName);

  void setProcesses(QTreeWidget* list);
  int getSelectedRow(int none) const;
  QString getCurrentTaskName() const;
  QString getSelectedTaskName(const QString& title, const QString& label);

  TasksModel* model = nullptr;

protected Q_SLOTS:
  void on_newTask_clicked();
  void on_deleteTask_clicked();
  void on_exportTask_clicked();
  void on_importTask_clicked();
  void on_renameTask_clicked();
  void on_copyTask_clicked();
  void on_makeSharedTask_clicked();
  void on_copyTaskToLocal_clicked();
  void on_tasks_deleteItems(const QModelIndexList& indexes);
  void on_tasks_activated(const QModelIndex& index);

private:
  std::unique_ptr<Ui_TaskEditDlg> ui;
  QMap<QString, vlt::ProcessDefinition>& definitions;
};
