/*
 * Supplies the two-level tree behind the task editor and the view that shows it. The map tasks
 * holds each task's process list, while taskNames and counts hold, at matching positions, the name
 * and the number of process rows reported to views; edits to rows change them between Qt's begin
 * and end calls. insertRows() adds task rows without a name, which setData() then names. A drag
 * passes through mimeData() and itemData(), its drop through dropMimeData(), insertRows() and
 * setItemData(), with Qt's base class encoding and decoding in between. The view filters drags and
 * emits the selection on Delete; the removing itself is done by the model's deleteItems().
 */
#include "TasksView.h"

#include <QDragEnterEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <iostream>

const QString itemlist_format = QStringLiteral("application/x-qabstractitemmodeldatalist");
const QString internal_format = QStringLiteral("Vexolith/modeldatalist");

namespace {

// Ids below this value belong to task rows, the others to process rows. Process 5 of task row 2
// gets (2 + 1) * 65536 + 5 = 196613; shifted right by 16 that is 3, and less 1 it is task row 2
// again. The added 1 keeps the processes of task row 0 out of the range of the task ids.
constexpr quintptr processBase = 65536;

// The task row of a process index's id.
int taskRowOf(quintptr id) { return int(qint16(quint16((id >> 16) & 0xFFFF))) - 1; }

}

TasksModel::TasksModel(const TaskMap& t, QObject* parent) : QAbstractItemModel(parent), tasks(t)
{
  taskNames = tasks.keys();
  // sortedRow() searches by halving, so the names must be in the order of the same comparison.
  std::sort(taskNames.begin(), taskNames.end());
  // Filled in the order of the sorted names, so that counts[i] belongs to taskNames[i].
  for(const QString& name : taskNames)
    counts << tasks.value(name).size();
}

TasksModel::~TasksModel() = default;

// A false answer does not yet mean a process: an invalid index gives false too, so callers that go
// on to read the id test validity as well.
bool TasksModel::isTask(const QModelIndex& index) const { return index.isValid() && index.internalId() < processBase; }

int TasksModel::sortedRow(const QString& name) const
{
  // QString compares by character code, so capitals come before small letters: among "Alpha",
  // "Zeta" and "beta" the name "Beta" gets row 1.
  return int(std::lower_bound(taskNames.begin(), taskNames.end(), name) - taskNames.begin());
}

QModelIndex TasksModel::index(int row, int column, const QModelIndex& parent) const
{
  if(row < 0 || column < 0)
    return QModelIndex();
  // At the top level the id is the row itself, which stays below processBase and so marks a task.
  if(!parent.isValid()) {
    if(row < taskNames.size() && column <= 0)
      return createIndex(row, column, quintptr(row));
    return QModelIndex();
  }
  // A process has no children; the tree ends at the second level.
  if(!isTask(parent))
    return QModelIndex();
  const int t = parent.row();
  // Rows past 65535 or tasks past 32766 cannot be told apart in the id.
  if(t < taskNames.size() && t < 32767 && row < counts[t] && row < int(processBase))
    return createIndex(row, column, quintptr(t + 1) * processBase + quintptr(row));
  return QModelIndex();
}

// The parent is rebuilt from the id alone. Its row, column and id must equal those index() gives
// the same task, or Qt would take the two for different items.
QModelIndex TasksModel::parent(const QModelIndex& index) const
{
  if(!index.isValid() || isTask(index))
    return QModelIndex();
  const int t = taskRowOf(index.internalId());
  return createIndex(t, 0, quintptr(t));
}

int TasksModel::rowCount(const QModelIndex& parent) const
{
  if(!parent.isValid())
    return taskNames.size();
  // Answers from counts, which changes only between begin and end calls, so a view never sees a
  // number of rows it was not told about.
  if(isTask(parent))
    return parent.row() < counts.size() ? counts[parent.row()] : 0;
  return 0;
}

int TasksModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TasksModel::data(const QModelIndex& index, int role) const
{
  if(!index.isValid())
    return QVariant();
  if(isTask(index)) {
    if(index.row() < taskNames.size() && index.column() == 0 && role == Qt::DisplayRole)
      return taskNames[index.row()];
    return QVariant();
  }
  const int t = taskRowOf(index.internalId());
  // A task row that was inserted but not yet named has no process list to look up.
  if(t < 0 || t >= taskNames.size() || taskNames[t].isEmpty() || index.column() != 0)
    return QVariant();
  // The map is public, so the entry and its length are checked here and not inferred from counts.
  const auto it = tasks.constFind(taskNames[t]);
  if(it == tasks.constEnd() || index.row() >= it->size())
    return QVariant();
  const vlt::ProcessDefinition& def = it->at(index.row());
  switch(role) {
  case Qt::DisplayRole:
    return def.name;
  case Qt::DecorationRole:
    return def.icon;
  case Qt::ToolTipRole:
    return def.description;
  case Qt::UserRole + 1:
    return def.parms;
  case Qt::UserRole + 2:
    return def.parmNames;
  default:
    return QVariant();
  }
}

// Texts are set under Qt::DisplayRole; the default Qt::EditRole is refused for tasks and processes
// alike.
bool TasksModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
  if(!index.isValid())
    return false;
  if(isTask(index)) {
    const int row = index.row();
    if(row >= taskNames.size() || index.column() != 0 || role != Qt::DisplayRole)
      return false;
    const QString name = value.toString();
    // The name is the key in the map, so it must be neither empty nor taken. The task's present
    // name counts as taken.
    if(name.isEmpty() || taskNames.contains(name))
      return false;
    const QString old = taskNames[row];
    QList<vlt::ProcessDefinition> list;
    // A named task's list moves to the new key with its processes; an unnamed row has no entry yet
    // and starts with an empty list.
    if(!old.isEmpty())
      list = tasks.take(old);
    tasks[name] = list;
    // The row stays where it is. addTask() and renameTask() come here only when the new name
    // belongs at this row.
    taskNames[row] = name;
    Q_EMIT dataChanged(index, index);
    return true;
  }
  const int t = taskRowOf(index.internalId());
  if(t < 0 || t >= taskNames.size() || index.row() >= counts[t] || index.column() != 0)
    return false;
  auto it = tasks.find(taskNames[t]);
  if(it == tasks.end() || index.row() >= it->size())
    return false;
  vlt::ProcessDefinition& def = (*it)[index.row()];
  switch(role) {
  case Qt::DisplayRole:
    def.name = value.toString();
    Q_EMIT dataChanged(index, index);
    return true;
  case Qt::ToolTipRole:
    def.description = value.toString();
    Q_EMIT dataChanged(index, index);
    return true;
  case Qt::DecorationRole:
    if(!value.canConvert<QIcon>())
      return false;
    def.icon = value.value<QIcon>();
    Q_EMIT dataChanged(index, index);
    return true;
  case Qt::UserRole + 1:
    if(!value.canConvert<QStringList>())
      return false;
    def.parms = value.toStringList();
    std::cerr << "Set strings role" << std::endl;
    return true;
  case Qt::UserRole + 2:
    def.parmNames = value.toStringList();
    return true;
  default:
    return false;
  }
}

QVariant TasksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if(section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
    return QStringLiteral("Process");
  return QVariant();
}

// Qt's own version collects only the roles below Qt::UserRole, so a dragged process would lose its
// parameters and their names.
QMap<int, QVariant> TasksModel::itemData(const QModelIndex& index) const
{
  QMap<int, QVariant> roles;
  if(!index.isValid())
    return roles;
  if(isTask(index)) {
    if(index.row() < taskNames.size())
      roles[Qt::DisplayRole] = taskNames[index.row()];
    return roles;
  }
  const int t = taskRowOf(index.internalId());
  if(t < 0 || t >= taskNames.size() || index.row() >= counts[t] || index.column() != 0)
    return roles;
  for(int role : {int(Qt::DisplayRole), Qt::UserRole + 2, int(Qt::DecorationRole), int(Qt::ToolTipRole),
                  Qt::UserRole + 1})
    roles[role] = data(index, role);
  return roles;
}

bool TasksModel::setItemData(const QModelIndex& index, const QMap<int, QVariant>& roles)
{
  if(!index.isValid())
    return false;
  if(isTask(index)) {
    // Of the roles for a task only the name is taken, and it goes through the checks of setData().
    for(auto it = roles.cbegin(); it != roles.cend(); ++it)
      if(it.key() == Qt::DisplayRole)
        setData(index, it.value(), Qt::DisplayRole);
    return true;
  }
  const int t = taskRowOf(index.internalId());
  if(t < 0 || t >= taskNames.size() || index.row() >= counts[t] || index.column() > 0)
    return false;
  auto task = tasks.find(taskNames[t]);
  if(task == tasks.end() || index.row() >= task->size())
    return false;
  vlt::ProcessDefinition& def = (*task)[index.row()];
  // QMap keeps the roles in ascending order.
  for(auto it = roles.cbegin(); it != roles.cend(); ++it) {
    switch(it.key()) {
    case Qt::DisplayRole:
      def.name = it.value().toString();
      break;
    // A value that is no icon is passed over and the remaining roles are still stored, where
    // setData() would refuse the call.
    case Qt::DecorationRole:
      if(it.value().canConvert<QIcon>())
        def.icon = it.value().value<QIcon>();
      break;
    case Qt::ToolTipRole:
      def.description = it.value().toString();
      break;
    case Qt::UserRole + 1:
      if(it.value().canConvert<QStringList>())
        def.parms = it.value().toStringList();
      break;
    case Qt::UserRole + 2:
      def.parmNames = it.value().toStringList();
      break;
    default:
      break;
    }
  }
  // One signal covers all the roles, so views refresh once for a dropped process.
  Q_EMIT dataChanged(index, index);
  return true;
}

// Qt's base class encodes and decodes drags under the first type of this list, so the item list
// format has to stay in front.
QStringList TasksModel::mimeTypes() const { return {itemlist_format, internal_format}; }

QMimeData* TasksModel::mimeData(const QModelIndexList& indexes) const
{
  QModelIndexList rows;
  QList<QPair<int, int>> seen;
  // Task rows are left out, and a process named by several indexes goes in once, so that a drop
  // does not insert it twice.
  for(const QModelIndex& idx : indexes) {
    if(!idx.isValid() || isTask(idx))
      continue;
    const QPair<int, int> key(taskRowOf(idx.internalId()), idx.row());
    if(seen.contains(key))
      continue;
    seen << key;
    rows << index(idx.row(), 0, idx.parent());
  }
  return QAbstractItemModel::mimeData(rows);
}

bool TasksModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent)
{
  if(!data || !data->formats().contains(itemlist_format))
    return false;
  QModelIndex target;
  // On a task the given row is kept, and -1 makes the base class append. On a process the drop
  // goes in front of it: dropped on row 2, the new process takes row 2 and the old one moves to
  // row 3. Without a row under the pointer the drop is refused.
  if(isTask(parent))
    target = parent;
  else if(parent.isValid()) {
    target = parent.parent();
    row = parent.row();
  } else
    return false;
  // The base class decodes the data, makes room with insertRows() and fills the new rows with
  // setItemData().
  return QAbstractItemModel::dropMimeData(data, action, row, 0, target);
}

Qt::DropActions TasksModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

// Drags start only as moves; after a completed move Qt's view takes the source rows out through
// removeRows().
Qt::DropActions TasksModel::supportedDragActions() const { return Qt::MoveAction; }

bool TasksModel::insertRows(int row, int count, const QModelIndex& parent)
{
  if(count < 1)
    return false;
  if(parent.isValid()) {
    if(!isTask(parent))
      return false;
    const int t = parent.row();
    // Without a name there is no key under which processes could be stored.
    if(t >= taskNames.size() || taskNames[t].isEmpty())
      return false;
    QList<vlt::ProcessDefinition>& list = tasks[taskNames[t]];
    // A row outside the list means the end. With 3 processes, row -1 or 7 gives 3, and two new
    // rows are announced as 3 to 4.
    const int first = row >= 0 && row < counts[t] ? row : counts[t];
    beginInsertRows(parent, first, first + count - 1);
    for(int i = 0; i < count; ++i)
      list.insert(first, vlt::ProcessDefinition());
    counts[t] += count;
    endInsertRows();
    return true;
  }
  const int first = row >= 0 && row < taskNames.size() ? row : taskNames.size();
  beginInsertRows(QModelIndex(), first, first + count - 1);
  // New task rows have an empty name, no processes and no entry in the map until setData() names
  // them, so several can stand side by side.
  for(int i = 0; i < count; ++i) {
    taskNames.insert(first, QString());
    counts.insert(first, 0);
  }
  endInsertRows();
  return true;
}

bool TasksModel::removeRows(int row, int count, const QModelIndex& parent)
{
  if(row < 0 || count < 1)
    return false;
  if(parent.isValid()) {
    if(!isTask(parent))
      return false;
    const int t = parent.row();
    // The range is removed whole or not at all: with 3 processes, row 2 and count 2 reach to 4 and
    // are refused.
    if(t >= taskNames.size() || counts[t] < row + count)
      return false;
    QList<vlt::ProcessDefinition>& list = tasks[taskNames[t]];
    beginRemoveRows(parent, row, row + count - 1);
    // The row stays the same through the loop, because each removal moves the next process up into
    // its place.
    for(int i = 0; i < count; ++i) {
      --counts[t];
      if(row < list.size())
        list.removeAt(row);
    }
    endRemoveRows();
    return true;
  }
  if(row + count > taskNames.size())
    return false;
  beginRemoveRows(QModelIndex(), row, row + count - 1);
  for(int i = 0; i < count; ++i) {
    tasks.remove(taskNames[row]);
    taskNames.removeAt(row);
    counts.removeAt(row);
  }
  endRemoveRows();
  return true;
}

Qt::ItemFlags TasksModel::flags(const QModelIndex& index) const
{
  // No edit flag is given, so views open no editor on a row.
  const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
  if(isTask(index))
    return base;
  // Processes can be dragged; tasks only take drops.
  return base | Qt::ItemIsDragEnabled;
}

bool TasksModel::addTask(const QString& name)
{
  if(name.isEmpty() || taskNames.contains(name))
    return false;
  const int row = sortedRow(name);
  if(!insertRows(row, 1))
    return false;
  // The row already stands at its sorted place and now gets its name. If the name is refused, the
  // blank row is taken out again and the model is as it was.
  if(!setData(index(row, 0), name, Qt::DisplayRole)) {
    removeRows(row, 1);
    return false;
  }
  return true;
}

bool TasksModel::copyTask(const QString& from, const QString& to)
{
  if(!taskNames.contains(from) || to.isEmpty() || taskNames.contains(to))
    return false;
  const int row = sortedRow(to);
  beginInsertRows(QModelIndex(), row, row);
  // The list is copied by value, so later edits to one task leave the other alone.
  tasks[to] = tasks.value(from);
  taskNames.insert(row, to);
  counts.insert(row, tasks[to].size());
  endInsertRows();
  return true;
}

bool TasksModel::renameTask(const QString& from, const QString& to)
{
  const int a = taskNames.indexOf(from);
  if(a < 0 || to.isEmpty() || taskNames.contains(to))
    return false;
  QStringList after = taskNames;
  after.removeAt(a);
  // The new place is looked up without the old name, which would otherwise shift the result by one
  // when it sorts earlier.
  const int c = int(std::lower_bound(after.begin(), after.end(), to) - after.begin());
  // A name that keeps its place is changed where it stands; Qt refuses to move a row onto itself.
  if(c == a)
    return setData(index(a, 0), to, Qt::DisplayRole);
  // Qt counts the destination before the row is taken out. Renaming "A" to "Cx" in A, B, C, D
  // gives a = 0 and c = 2, so the destination is 3, in front of D, and the order becomes B, C, Cx,
  // D.
  beginMoveRows(QModelIndex(), a, a, QModelIndex(), a < c ? c + 1 : c);
  tasks[to] = tasks.take(from);
  counts.move(a, c);
  after.insert(c, to);
  taskNames = after;
  endMoveRows();
  return true;
}

bool TasksModel::deleteTask(const QString& name)
{
  const int row = taskNames.indexOf(name);
  if(row < 0)
    return false;
  beginRemoveRows(QModelIndex(), row, row);
  tasks.remove(name);
  taskNames.removeAt(row);
  counts.removeAt(row);
  endRemoveRows();
  return true;
}

bool TasksModel::addProcess(const QString& task, const vlt::ProcessDefinition& definition)
{
  const int t = taskNames.indexOf(task);
  if(t < 0)
    return false;
  // First and last are the same number: one new row behind the existing ones, which makes the
  // process the last to run.
  beginInsertRows(index(t, 0), counts[t], counts[t]);
  ++counts[t];
  tasks[task].append(definition);
  endInsertRows();
  return true;
}

void TasksModel::deleteItems(const QModelIndexList& indexes)
{
  // Plain row numbers are gathered, one list for each task, before anything is removed, since
  // removals shift the rows that the indexes refer to.
  QList<QList<int>> rows;
  for(int i = 0; i < taskNames.size(); ++i)
    rows << QList<int>();
  for(const QModelIndex& idx : indexes) {
    if(!idx.isValid() || isTask(idx))
      continue;
    const int t = taskRowOf(idx.internalId());
    if(t >= 0 && t < rows.size() && !rows[t].contains(idx.row()))
      rows[t] << idx.row();
  }
  deleteItems(rows);
}

void TasksModel::deleteItems(QList<QList<int>> rows)
{
  // The list at position t belongs to task row t, so any other number of lists is refused.
  if(rows.size() != taskNames.size() || taskNames.isEmpty())
    return;
  for(int t = 0; t < rows.size(); ++t) {
    QList<int>& list = rows[t];
    // From the highest row down: with rows 1 and 3 chosen, removing 3 first leaves 1 in place,
    // while removing 1 first would move 3 to 2.
    std::sort(list.begin(), list.end(), std::greater<int>());
    for(int row : list)
      removeRows(row, 1, index(t, 0));
  }
}

// In this mode the view takes drops only from itself and treats them as moves.
TasksView::TasksView(QWidget* parent) : QTreeView(parent) { setDragDropMode(QAbstractItemView::InternalMove); }

void TasksView::keyPressEvent(QKeyEvent* event)
{
  if(event->matches(QKeySequence::Delete)) {
    // Without a selection model an empty list goes out. The return below keeps the base class from
    // handling the key too.
    Q_EMIT deleteItems(selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList());
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TasksView::dragEnterEvent(QDragEnterEvent* event)
{
  const QMimeData* data = event->mimeData();
  if(data && (data->hasFormat(itemlist_format) || data->hasFormat(internal_format)))
    QAbstractItemView::dragEnterEvent(event);
  else
    event->ignore();
}

void TasksView::dragMoveEvent(QDragMoveEvent* event)
{
  // Over blank space the move is ignored, in line with dropMimeData(), which refuses a drop with
  // no row under it.
  if(indexAt(event->answerRect().center()).isValid())
    QTreeView::dragMoveEvent(event);
  else
    event->ignore();
}

void TasksView::dragLeaveEvent(QDragLeaveEvent* event) { QAbstractItemView::dragLeaveEvent(event); }
