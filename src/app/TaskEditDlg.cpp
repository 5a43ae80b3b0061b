/*
 * Shows user tasks, named lists of processes with parameter values, for editing, and turns them
 * into text and back. Button handlers find the selected task through getCurrentTaskName, ask for a
 * name or an answer where one is needed, and leave the change to the model, whose false result
 * becomes a message box. Export writes the selected tasks with the same writeTask that writeTasks
 * uses; import parses a file with readTasks into a separate map and then adds its tasks to the
 * model one by one. A trailing '*' in a task's name marks it as shared, and several steps test,
 * add or strip that character.
 */
#include "TaskEditDlg.h"

#include "MessageBoxes.h"
#include "TasksView.h"
#include "Vexolith.h"
#include "ui_TaskEditDlg.h"

#include "base/Environment.h"
#include "base/Parms.h"
#include "base/QStringStream.h"

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QTextStream>

#include <algorithm>
#include <iostream>
#include <vector>

// The definitions map is held by reference, so it must outlive the dialog; an import may add
// entries to it.
TaskEditDlg::TaskEditDlg(const TaskMap& tasks, QMap<QString, vlt::ProcessDefinition>& defs, QWidget* parent,
                         Qt::WindowFlags flags)
  : QDialog(parent, flags), ui(std::make_unique<Ui_TaskEditDlg>()), definitions(defs)
{
  // This has to come first, since it creates the widgets used below. It also connects the slots
  // named on_object_signal by name, so renaming such a slot or its widget cuts the connection.
  ui->setupUi(this);
  model = new TasksModel(tasks, this);
  ui->tasks->setModel(model);
  for(int i = 0; i < model->rowCount(); ++i)
    ui->tasks->expand(model->index(i, 0));
  setProcesses(ui->Processes);
}

// Defined here because the header only forward-declares Ui_TaskEditDlg, and unique_ptr needs the
// complete type to delete it.
TaskEditDlg::~TaskEditDlg() = default;

void TaskEditDlg::writeTask(QTextStream& out, const QString& name, const QList<vlt::ProcessDefinition>& processes)
{
  // NumProcs tells the reader how many of the following process blocks belong to this task, so it
  // must equal the number of blocks written by the loop.
  out << "Task: " << vlt::Parms::escape(name) << "\n";
  out << "NumProcs: " << processes.size() << "\n";
  for(const vlt::ProcessDefinition& def : processes)
    Vexolith::writeProcessParms(def, out);
  out.flush();
}

void TaskEditDlg::writeTasksHeader(QTextStream& out) { out << "[Tasks]\n" << vlt::Parms::escapedMark(); }

// Shared tasks, whose names end in '*', are left out. The leading blank line sets the section
// apart from whatever the stream already holds.
void TaskEditDlg::writeTasks(QTextStream& out, const TaskMap& tasks)
{
  out << "\n";
  writeTasksHeader(out);
  for(auto it = tasks.cbegin(); it != tasks.cend(); ++it)
    if(!it.key().endsWith('*'))
      writeTask(out, it.key(), it.value());
  out.flush();
}

// Fills tasks from the section's flat lists, one list per key over the whole file; only the counts
// tell which entries belong together. A file without task names leaves the map as it is, and an
// error is logged and ends the reading.
void TaskEditDlg::readTasks(const QString& fileName, QMap<QString, vlt::ProcessDefinition>& defs, TaskMap& tasks)
{
  vlt::Parms parms(fileName, 1);
  const QString section = "Tasks";
  std::vector<QString> names, procNames, procTypes, parmNames, parmStrings;
  std::vector<unsigned> counts, parmCounts;
  parms.all(section, "Task", names);
  parms.all(section, "NumProcs", counts);
  parms.all(section, "ProcessName", procNames);
  parms.all(section, "ProcessType", procTypes);
  parms.all(section, "NumParms", parmCounts);
  parms.all(section, "ParmName", parmNames);
  parms.all(section, "ParmString", parmStrings);
  if(names.empty())
    return;
  // Types are not decoded because only their number is used below.
  for(auto* list : {&names, &procNames, &parmNames, &parmStrings})
    for(QString& s : *list)
      s = parms.decoded(s);

  if(names.size() != counts.size()) {
    std::cerr << "Error reading tasks. Name count (" << names.size() << ") does not match task definition count ("
              << counts.size() << ")" << std::endl;
    return;
  }
  // Summed in 64 bits so that large counts in a damaged file cannot wrap around and match by
  // accident.
  quint64 procSum = 0, parmSum = 0;
  for(unsigned c : counts)
    procSum += c;
  for(unsigned c : parmCounts)
    parmSum += c;
  // Types may be missing altogether, but if there are any, there must be one for each process.
  if(procNames.size() != procSum || (!procTypes.empty() && procTypes.size() != procSum)) {
    std::cerr << "Error reading tasks. Process name/type count (" << procNames.size() << "/" << procTypes.size()
              << ") does not match process definition count (" << procSum << ")" << std::endl;
    return;
  }
  if(parmStrings.size() != parmSum) {
    std::cerr << "Error reading tasks. Parameter name/string count (" << parmNames.size() << "/" << parmStrings.size()
              << ") does not match parameter definition count (" << parmSum << ")" << std::endl;
    return;
  }

  // p walks the processes and q the parameters, and neither restarts at a new task. With counts
  // {2, 1} and parmCounts {1, 0, 2}, the first task takes processes 0 and 1 with parameter 0, and
  // the second takes process 2 with parameters 1 and 2.
  size_t p = 0, q = 0;
  for(size_t t = 0; t < names.size(); ++t) {
    const QString& task = names[t];
    QList<vlt::ProcessDefinition> list;
    for(unsigned k = 0; k < counts[t]; ++k) {
      // The number of NumParms entries has not been compared with the number of processes before
      // this point, so p is checked against it here. Returning drops the current task but keeps
      // those already stored in the map.
      if(p >= procNames.size() || (!procTypes.empty() && p >= procTypes.size()) || p >= parmCounts.size()) {
        std::cerr << "Error reading Parameter definitions for task " << task << std::endl;
        return;
      }
      // Keyed by name, so the order of parameters in the file does not matter; for a repeated name
      // the last value counts.
      QMap<QString, QString> stored;
      for(unsigned i = 0; i < parmCounts[p]; ++i) {
        if(q >= parmNames.size() || q >= parmStrings.size()) {
          std::cerr << "Error reading Parameters for task " << task << std::endl;
          return;
        }
        stored[parmNames[q]] = parmStrings[q];
        ++q;
      }
      QString name = procNames[p];
      // With types in the file, the stored name may be just the end of a key: "Blur" becomes
      // "Filters/Blur" if that is the first key, in map order, ending that way. Without a match
      // the name stays as stored.
      if(!procTypes.empty() && !defs.isEmpty())
        for(auto it = defs.cbegin(); it != defs.cend(); ++it)
          if(it.key().endsWith(name)) {
            name = it.key();
            break;
          }
      // An unknown process gets an empty entry in the caller's map. Having no parameter names, it
      // takes none of the stored values.
      if(!defs.contains(name))
        defs.insert(name, vlt::ProcessDefinition());
      const vlt::ProcessDefinition& known = defs[name];
      vlt::ProcessDefinition def;
      def.name = name;
      def.parmNames = known.parmNames;
      def.parmDescs = known.parmDescs;
      def.parms = known.parms;
      // The known definition decides which parameters exist and in what order. With names {Radius,
      // Steps}, defaults {1, 10} and only Radius = 3 in the file, the result is {3, 10} and a log
      // line about Steps. Stored names the definition lacks are ignored.
      for(int i = 0; i < def.parmNames.size(); ++i) {
        const auto found = stored.constFind(def.parmNames[i]);
        if(found != stored.constEnd()) {
          // The definition may list fewer values than names; a value without a slot is dropped.
          if(i < def.parms.size())
            def.parms[i] = found.value();
        } else
          std::cerr << "Parameter '" << def.parmNames[i] << "' not found for process '" << name << "'"
                    << "', task '" << task << "'" << std::endl;
      }
      list << def;
      ++p;
    }
    // A task name that occurs again replaces the earlier list.
    tasks[task] = list;
  }
  std::cerr << "Tasks read from file:" << fileName << ": " << names.size() << std::endl;
}

void TaskEditDlg::setProcesses(QTreeWidget* list)
{
  for(const QString& path : vlt::listProcesses()) {
    const vlt::ProcessDefinition* def = vlt::getProcessDefinition(path);
    if(!def)
      continue;
    // The list owns the item through the parent argument.
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, def->name);
    // on_tasks_activated reads values and names under these same two role numbers from the tasks
    // model, so keep them in step.
    item->setData(0, Qt::UserRole + 1, def->parms);
    item->setData(0, Qt::UserRole + 2, def->parmNames);
    item->setData(0, Qt::DecorationRole, def->icon);
  }
  list->sortItems(0, Qt::AscendingOrder);
  list->resizeColumnToContents(0);
}

// Gives the top-level row of the first selected entry; a selected process counts as its parent
// task. The caller picks the value that stands for no selection: -1 to detect it, 0 to preselect
// the first name.
int TaskEditDlg::getSelectedRow(int none) const
{
  const QModelIndexList rows = ui->tasks->selectionModel() ? ui->tasks->selectionModel()->selectedRows(0) : QModelIndexList();
  if(rows.isEmpty())
    return none;
  const QModelIndex& first = rows.first();
  return model->isTask(first) ? first.row() : first.parent().row();
}

// Empty when there is no task or no selection, which the handlers take as nothing to do. The name
// keeps its '*' if shared.
QString TaskEditDlg::getCurrentTaskName() const
{
  if(model->rowCount() == 0)
    return QString();
  const int row = getSelectedRow(-1);
  if(row < 0)
    return QString();
  return model->data(model->index(row, 0)).toString();
}

QString TaskEditDlg::getSelectedTaskName(const QString& title, const QString& label)
{
  if(model->rowCount() == 0)
    return QString();
  QStringList names = model->names();
  std::sort(names.begin(), names.end());
  bool ok = false;
  // The false makes the list non-editable, so an accepted name is one of the model's; cancelling
  // gives an empty string.
  const QString name = QInputDialog::getItem(this, title, label, names, getSelectedRow(0), false, &ok);
  return ok ? name : QString();
}

void TaskEditDlg::on_newTask_clicked()
{
  bool ok = false;
  const QString name = QInputDialog::getText(this, "Adding task", "New task name", QLineEdit::Normal, QString(), &ok);
  if(!ok || name.isEmpty())
    return;
  if(!model->addTask(name))
    MessageBoxes::current().warning(
      this, "Error adding task", "The task couldn't be added. There is probably already a task with the same name.");
}

void TaskEditDlg::on_renameTask_clicked()
{
  const QString current = getCurrentTaskName();
  if(current.isEmpty())
    return;
  bool ok = false;
  const QString name = QInputDialog::getText(this, "Renaming task", QString("Enter new name for task '%1': ").arg(current),
                                             QLineEdit::Normal, current, &ok);
  if(!ok)
    return;
  if(!model->renameTask(current, name))
    MessageBoxes::current().critical(
      this, "Error renaming task",
      QString("The task '%1' cannot be renamed into '%2'.\nCheck if a task with the same name already exists.")
        .arg(current, name));
}

void TaskEditDlg::on_copyTask_clicked()
{
  const QString current = getCurrentTaskName();
  if(current.isEmpty())
    return;
  bool ok = false;
  const QString name = QInputDialog::getText(this, "Copy task", QString("Enter name for task's copy '%1': ").arg(current),
                                             QLineEdit::Normal, current, &ok);
  if(!ok)
    return;
  if(!model->copyTask(current, name))
    MessageBoxes::current().critical(
      this, "Error copying task",
      QString("The task '%1' cannot be copied into '%2'.\nCheck if a task with the same name already exists.")
        .arg(current, name));
}

void TaskEditDlg::on_deleteTask_clicked()
{
  const QString current = getCurrentTaskName();
  if(current.isEmpty())
    return;
  const auto answer = MessageBoxes::current().question(
    this, "Deleting task", QString("You are about to delete the task '%1'. Are you sure?").arg(current),
    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if(answer != QMessageBox::Yes)
    return;
  if(!model->deleteTask(current))
    MessageBoxes::current().warning(this, "Error deleting task",
                                    "This task couldn't be deleted.\nThis is probably a bug, please report it.");
}

void TaskEditDlg::on_makeSharedTask_clicked()
{
  const QString current = getCurrentTaskName();
  if(current.isEmpty() || current.endsWith('*'))
    return;
  // Sharing is just a rename: "Smooth" becomes "Smooth*", and the local name is gone afterwards.
  if(!model->renameTask(current, current + "*"))
    MessageBoxes::current().critical(
      this, "Error renaming task",
      QString("The task '%1' cannot be made shared.\nCheck if a shared task with the same name already exists.")
        .arg(current));
}

void TaskEditDlg::on_copyTaskToLocal_clicked()
{
  const QString current = getCurrentTaskName();
  if(current.isEmpty() || !current.endsWith('*'))
    return;
  // Drops the '*', so "Smooth*" is copied to "Smooth" and the shared task stays.
  if(!model->copyTask(current, current.left(current.size() - 1)))
    MessageBoxes::current().critical(
      this, "Error copying task",
      QString("The task '%1' cannot be copied as local.\nCheck if a local task with the same name already exists.")
        .arg(current));
}

void TaskEditDlg::on_exportTask_clicked()
{
  if(model->rowCount() == 0)
    return;
  if(getSelectedRow(-1) < 0) {
    MessageBoxes::current().warning(this, "Task selection", "You must select some tasks to export");
    return;
  }
  QString name = QFileDialog::getSaveFileName(this, "Export Tasks", vlt::currentPath(),
                                              "Task Files (*.task);;All files (*.*)");
  if(name.isEmpty())
    return;
  exportTasksTo(name);
}

bool TaskEditDlg::exportTasksTo(const QString& fileName)
{
  QString name = fileName;
  if(!name.endsWith(".task"))
    name += ".task";
  QFile file(name);
  if(!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    std::cerr << "Unable to open tasks export file: " << name << std::endl;
    return false;
  }
  QTextStream out(&file);
  // The reader takes task files as UTF-8.
  out.setCodec("UTF-8");
  writeTasksHeader(out);
  const QModelIndexList rows = ui->tasks->selectionModel() ? ui->tasks->selectionModel()->selectedRows(0) : QModelIndexList();
  for(const QModelIndex& idx : rows) {
    // Selected process rows are passed over; a task is written whole, whichever of its processes
    // are selected.
    if(!model->isTask(idx))
      continue;
    const QString task = model->data(idx).toString();
    // The file gets the name without '*', so an import brings the task in as a local one. The
    // model is still asked under the full name.
    QString local = task;
    if(local.endsWith('*'))
      local.chop(1);
    writeTask(out, local, model->tasks.value(task));
  }
  out.flush();
  // The stream was flushed into the file just above; flushing the file then brings out write
  // errors that buffering would hide, such as a full disk.
  if(out.status() != QTextStream::Ok || !file.flush()) {
    std::cerr << "Unable to write tasks export file: " << name << std::endl;
    return false;
  }
  return true;
}

void TaskEditDlg::on_importTask_clicked()
{
  const QString name =
    QFileDialog::getOpenFileName(this, "Import Task", vlt::currentPath(), "Task Files (*.task);;All files (*.*)");
  if(name.isEmpty())
    return;
  importTasksFrom(name);
}

int TaskEditDlg::importTasksFrom(const QString& fileName)
{
  TaskMap imported;
  readTasks(fileName, definitions, imported);
  int added = 0;
  for(auto it = imported.cbegin(); it != imported.cend(); ++it) {
    // A name the model refuses is skipped with its processes, so an import does not merge into an
    // existing task.
    if(!model->addTask(it.key()))
      continue;
    ++added;
    for(const vlt::ProcessDefinition& def : it.value())
      model->addProcess(it.key(), def);
    // The row is looked up after the task is added, and relies on names() having the order of the
    // model's rows.
    ui->tasks->expand(model->index(model->names().indexOf(it.key()), 0));
  }
  std::cerr << QString("Added %1 of %2 tasks.").arg(added).arg(imported.size()) << std::endl;
  return added;
}

void TaskEditDlg::on_tasks_deleteItems(const QModelIndexList& indexes)
{
  if(indexes.isEmpty())
    return;
  const int row = indexes.first().row();
  const bool single = std::all_of(indexes.begin(), indexes.end(), [row](const QModelIndex& i) { return i.row() == row; });
  if(single)
    on_deleteTask_clicked();
  else
    model->deleteItems(indexes);
}

// Only logs the activated process's data to the error stream; nothing is changed, and task rows
// are ignored.
void TaskEditDlg::on_tasks_activated(const QModelIndex& index)
{
  if(!index.isValid() || model->isTask(index))
    return;
  std::cerr << QString("Selected process index (%1,%2), parent of %3").arg(index.row()).arg(index.column()).arg(index.parent().row())
            << std::endl;
  const QMap<int, QVariant> roles = model->itemData(index);
  for(auto it = roles.cbegin(); it != roles.cend(); ++it) {
    switch(it.key()) {
    case Qt::DisplayRole:
      std::cerr << "DisplayRole: " << it.value().toString() << std::endl;
      break;
    case Qt::DecorationRole:
      std::cerr << "DecorationRole: **icon**" << std::endl;
      break;
    case Qt::ToolTipRole:
      std::cerr << "ToolTipRole: " << it.value().toString() << std::endl;
      break;
    case Qt::UserRole + 1:
      std::cerr << "Parms: " << it.value().toStringList().join(", ") << std::endl;
      break;
    case Qt::UserRole + 2:
      std::cerr << "ParmNames: " << it.value().toStringList().join(", ") << std::endl;
      break;
    default:
      std::cerr << "Unknown" << std::endl;
    }
  }
}
