/*
 * Presents the process's stacks, stores, clipping planes and cutting surface as a two-level tree
 * with check boxes, and keeps the panels beside it on the selected row. initialize() has to run
 * first: it gives the model its process and viewer and connects the tree. After that a ticked box
 * goes through setData() to the live object and comes back as dataChanged(), while a move of the
 * current row goes through selectionChanged() to the panels. reload() refreshes the cached names
 * and then finds the stack or store shown before by name, not by row.
 */
#include "ImgDataWidget.h"

#include "Vexolith.h"
#include "VexolithViewer.h"

#include "core/Process.h"
#include "data/Clip.h"
#include "data/CuttingSurface.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QGLViewer/manipulatedFrame.h>
#include <QHeaderView>
#include <QIcon>
#include <QMap>
#include <QMenu>

#include <iostream>

namespace vlt {

namespace {

// Internal id of an index: the row for a top-level row, row + ((parent row + 1) << 16) below.
quintptr childId(int row, int parentRow) { return quintptr(row) + (quintptr(parentRow + 1) << 16); }
// The high half holds the parent row plus one, so that 0 there means no parent. Store row 2 under
// stack row 1 gets 2 + (2 << 16) = 131074, which gives back 2 - 1 = 1; top-level row 5 has the id
// 5 and gives -1. A row has to stay below 65536, or it would run into the parent's half.
int parentRowOf(quintptr id) { return int(qint16((id >> 16) & 0xffff)) - 1; }

bool isOn(const QVariant& value) { return value == QVariant(int(Qt::Checked)); }
QVariant checkState(bool on) { return int(on ? Qt::Checked : Qt::Unchecked); }

}

ImgDataModel::ImgDataModel(QObject* parent) : QAbstractItemModel(parent) {}

QModelIndex ImgDataModel::index(int row, int column, const QModelIndex& parent) const
{
  if(row < 0 || column < 0)
    return QModelIndex();
  if(!parent.isValid())
    return createIndex(row, column, quintptr(row));
  if(isStack(parent) && row < _storeNames[parent.row()].size())
    return createIndex(row, column, childId(row, parent.row()));
  if(isClipping(parent) && row < 3)
    return createIndex(row, column, childId(row, parent.row()));
  return QModelIndex();
}

// The parent is read from the id alone. It is rebuilt in column 0 with its own row as id, just as
// index() makes it, so the two compare equal.
QModelIndex ImgDataModel::parent(const QModelIndex& index) const
{
  if(!index.isValid())
    return QModelIndex();
  const int p = parentRowOf(index.internalId());
  return p < 0 ? QModelIndex() : createIndex(p, 0, quintptr(p));
}

// Two fixed rows follow the stacks: with three stacks in rows 0 to 2, the clipping group is row 3
// and the cutting surface row 4. Only column 0 has children, as is usual for Qt trees.
int ImgDataModel::rowCount(const QModelIndex& parent) const
{
  if(!parent.isValid())
    return stackCount() + 2;
  if(parent.column() != 0)
    return 0;
  if(isStack(parent))
    return _storeNames[parent.row()].size();
  if(isClipping(parent))
    return 3;
  return 0;
}

int ImgDataModel::columnCount(const QModelIndex&) const { return 4; }

bool ImgDataModel::isStack(const QModelIndex& index) const
{
  return process && index.isValid() && !index.parent().isValid() && index.row() < stackCount();
}

bool ImgDataModel::isClipping(const QModelIndex& index) const
{
  return process && index.isValid() && !index.parent().isValid() && index.row() == stackCount();
}

bool ImgDataModel::isCutting(const QModelIndex& index) const
{
  return process && index.isValid() && !index.parent().isValid() && index.row() == stackCount() + 1;
}

// The bounds are checked against the cached list, so after a true result the callers index
// _stackNames and _storeNames without testing again. Whether the store still exists in the process
// takes a separate lookup.
bool ImgDataModel::isStore(const QModelIndex& index) const
{
  if(!process || !index.isValid())
    return false;
  const QModelIndex p = parent(index);
  return isStack(p) && index.row() < _storeNames[p.row()].size();
}

bool ImgDataModel::isClip(const QModelIndex& index) const
{
  if(!process || !index.isValid())
    return false;
  return isClipping(parent(index)) && index.row() < 3;
}

namespace {

Clip* clipAt(Process* process, int row)
{
  switch(row) {
  case 0: return process->clip1();
  case 1: return process->clip2();
  case 2: return process->clip3();
  default: return nullptr;
  }
}

}

// Frames are compared by address. The null test matters: a viewer without a frame would otherwise
// match a missing one.
bool ImgDataModel::isManipulated(const qglviewer::ManipulatedFrame* frame) const
{
  return viewer && frame && viewer->manipulatedFrame() == frame;
}

// The pointer leads into the stack, plane or surface itself and is not owned. Null means that the
// object was not found or that the row has no frame, as with stores and the clipping group.
qglviewer::ManipulatedFrame* ImgDataModel::frameOf(const QModelIndex& index) const
{
  if(isStack(index)) {
    Stack* stack = process->getStack(_stackNames[index.row()], Process::CurrentStack);
    return stack ? &stack->activeFrame() : nullptr;
  }
  if(isClip(index)) {
    Clip* clip = clipAt(process, index.row());
    return clip ? &clip->frame : nullptr;
  }
  if(isCutting(index)) {
    CuttingSurface* cut = process->cuttingSurface();
    return cut ? &cut->frame : nullptr;
  }
  return nullptr;
}

// The kind is returned before the live object is looked up, so TypeRole still works for a row
// whose object has gone. Columns 1 to 3 are the boxes for visible, current and rotate; an invalid
// value there means that no box is drawn.
QVariant ImgDataModel::data(const QModelIndex& index, int role) const
{
  if(!process || !viewer || !index.isValid())
    return QVariant();
  const int col = index.column();
  if(isStack(index)) {
    const QString& name = _stackNames[index.row()];
    if(role == TypeRole)
      return QString("Stack");
    if(role == Qt::DisplayRole && col == 0)
      return name;
    if(role == Qt::CheckStateRole && col == 2)
      return checkState(name == process->currentStackName());
    if(role == Qt::CheckStateRole && col == 3) {
      Stack* stack = process->getStack(name, Process::CurrentStack);
      return stack ? checkState(isManipulated(&stack->activeFrame())) : QVariant();
    }
    return QVariant();
  }
  if(isStore(index)) {
    if(role == TypeRole)
      return QString("Store");
    const int p = parent(index).row();
    const QString& stackName = _stackNames[p];
    const QString& storeName = _storeNames[p][index.row()];
    Stack* stack = process->getStack(stackName, Process::CurrentStack);
    if(role == Qt::DisplayRole && col == 0)
      return stack ? QVariant(storeName) : QVariant();
    if(role == Qt::CheckStateRole && (col == 1 || col == 2)) {
      Store* store = stack ? stack->getStore(storeName, Stack::CurrentStore) : nullptr;
      if(!store)
        return QVariant();
      if(col == 1)
        return checkState(store->isVisible());
      // Each stack has a current store of its own, but only the one in the current stack is
      // ticked. While stack A is current, the current store of stack B stays unticked.
      return checkState(storeName == stack->currentStoreName() && stackName == process->currentStackName());
    }
    return QVariant();
  }
  if(isClipping(index)) {
    if(role == TypeRole || (role == Qt::DisplayRole && col == 0))
      return QString("Clipping");
    return QVariant();
  }
  if(isClip(index)) {
    if(role == TypeRole)
      return QString("Clip");
    if(role == Qt::DisplayRole && col == 0)
      return QString("Clip%1").arg(index.row() + 1);
    Clip* clip = clipAt(process, index.row());
    if(!clip)
      return QVariant();
    if(role == Qt::CheckStateRole && col == 1)
      return checkState(clip->enabled);
    if(role == Qt::CheckStateRole && col == 3)
      return checkState(isManipulated(&clip->frame));
    return QVariant();
  }
  if(isCutting(index)) {
    if(role == TypeRole)
      return QString("Cutting");
    if(role == Qt::DisplayRole && col == 0)
      return QString("Cutting");
    CuttingSurface* cut = process->cuttingSurface();
    if(!cut)
      return QVariant();
    if(role == Qt::CheckStateRole && col == 1)
      return checkState(cut->drawCut);
    if(role == Qt::CheckStateRole && col == 3)
      return checkState(isManipulated(&cut->frame));
  }
  return QVariant();
}

QVariant ImgDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if(orientation != Qt::Horizontal)
    return QVariant();
  if(section == 0 && role == Qt::DisplayRole)
    return QString();
  if(role != Qt::DecorationRole)
    return QVariant();
  switch(section) {
  case 1: return QIcon(":/images/Visible.png");
  case 2: return QIcon(":/images/Process.png");
  case 3: return QIcon(":/images/Rotate.png");
  default: return QVariant();
  }
}

// Column 2 is checkable on all rows, yet data() gives a check state there for stacks and stores
// only, so the other rows show no box.
Qt::ItemFlags ImgDataModel::flags(const QModelIndex& index) const
{
  if(!index.isValid())
    return Qt::NoItemFlags;
  const Qt::ItemFlags check = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
  switch(index.column()) {
  case 0: return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  case 1: return isStore(index) || isClip(index) || isCutting(index) ? check : Qt::NoItemFlags;
  case 2: return check;
  case 3: return isStack(index) || isClip(index) || isCutting(index) ? check : Qt::NoItemFlags;
  default: return Qt::NoItemFlags;
  }
}

void ImgDataModel::emitStackRowsChanged()
{
  // Columns 2 and 3: the current and the rotate boxes of every stack row.
  if(stackCount() > 0)
    Q_EMIT dataChanged(index(0, 2), index(stackCount() - 1, 3), {});
}

// Viewer and frame must not be null; the callers check both. The viewer holds one frame at a time,
// so ticking one box can clear another anywhere in the tree, and the whole rotate column is
// announced. The frame is handed over first because views answer dataChanged() by reading the
// boxes again.
void ImgDataModel::makeManipulated(qglviewer::ManipulatedFrame* frame, const QModelIndex& changed)
{
  viewer->setManipulatedFrame(frame);
  frame->setSpinningSensitivity(viewer->spinning);
  const QModelIndex first = index(0, 3, parent(changed));
  Q_EMIT dataChanged(first, first, {});
  Q_EMIT dataChanged(index(0, 3), index(stackCount() + 1, 3), {});
  // The rotate boxes of the clipping planes sit below their group row.
  const QModelIndex group = index(stackCount(), 0);
  Q_EMIT dataChanged(index(0, 3, group), index(2, 3, group), {});
  process->updateViewer();
}

// A false result means that nothing was changed and no signal was sent. The current box of a stack
// and the rotate boxes work like radio buttons: they can be ticked but not cleared, since another
// one has to take over.
bool ImgDataModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
  if(role != Qt::CheckStateRole || !process || !index.isValid())
    return false;
  const bool on = isOn(value);
  const int col = index.column();
  if(isStack(index)) {
    const QString& name = _stackNames[index.row()];
    if(col == 2) {
      if(!on)
        return false;
      process->setCurrentStack(name, QString());
      emitStackRowsChanged();
      emitCurrentChanged();
      Q_EMIT updateActiveText();
      return true;
    }
    if(col == 3) {
      if(!on || !viewer)
        return false;
      qglviewer::ManipulatedFrame* frame = frameOf(index);
      if(!frame || isManipulated(frame))
        return false;
      makeManipulated(frame, index);
      return true;
    }
    return false;
  }
  if(isStore(index)) {
    const int p = parent(index).row();
    const QString& stackName = _stackNames[p];
    const QString& storeName = _storeNames[p][index.row()];
    Stack* stack = process->getStack(stackName, Process::CurrentStack);
    Store* store = stack ? stack->getStore(storeName, Stack::CurrentStore) : nullptr;
    if(!store)
      return false;
    if(col == 1) {
      store->setVisible(on);
      Q_EMIT dataChanged(index, index);
      process->updateViewer();
      return true;
    }
    // The value is not looked at here: a click that would clear the box selects the same store
    // again. emitCurrentChanged() has to follow both changes, because a store's tick needs the
    // stack name and the store name to match.
    if(col == 2) {
      process->setCurrentStack(stackName, QString());
      emitStackRowsChanged();
      stack->setCurrentStoreName(storeName);
      emitCurrentChanged();
      Q_EMIT updateActiveText();
      return true;
    }
    return false;
  }
  if(isClip(index)) {
    Clip* clip = clipAt(process, index.row());
    if(!clip)
      return false;
    if(col == 1) {
      if(clip->enabled == on)
        return false;
      clip->enabled = on;
      Q_EMIT dataChanged(index, index);
      process->updateViewer();
      return true;
    }
    if(col == 3) {
      if(!on || !viewer || isManipulated(&clip->frame))
        return false;
      makeManipulated(&clip->frame, index);
      return true;
    }
    return false;
  }
  if(isCutting(index)) {
    CuttingSurface* cut = process->cuttingSurface();
    if(!cut)
      return false;
    if(col == 1) {
      if(cut->drawCut == on)
        return false;
      cut->drawCut = on;
      cut->changed = true;
      Q_EMIT dataChanged(index, index);
      process->updateViewer();
      return true;
    }
    if(col == 3) {
      if(!on || !viewer || isManipulated(&cut->frame))
        return false;
      makeManipulated(&cut->frame, index);
      return true;
    }
  }
  return false;
}

void ImgDataModel::reload()
{
  if(!process) {
    std::cerr << "ImgDataModel::reload Null process" << std::endl;
    return;
  }
  const QMap<QString, Stack*>& stacks = process->stacks();
  // The lists count as unchanged when the numbers agree and each cached name is still found. With
  // A and B cached and A and C present, the counts match but B is not found, so the lists are
  // rebuilt. The distinction matters to the tree, because a model reset drops its selection and
  // its expanded rows.
  bool same = stackCount() == stacks.size();
  for(int i = 0; same && i < stackCount(); ++i) {
    Stack* stack = process->getStack(_stackNames[i], Process::CurrentStack);
    // An empty cached name would resolve to the current stack; it cannot stand for a real one.
    same = stack && !_stackNames[i].isEmpty() && stack->stores().size() == _storeNames[i].size();
    for(int j = 0; same && j < _storeNames[i].size(); ++j)
      same = !_storeNames[i][j].isEmpty() && stack->getStore(_storeNames[i][j], Stack::CurrentStore);
  }
  if(same) {
    emitCurrentChanged();
    return;
  }
  beginResetModel();
  _stackNames = stacks.keys();
  // Both lists must have the same length, since stores are reached by the row of their stack
  // without a bounds check. Sizing the vector first gives a stack that cannot be looked up an
  // empty list.
  _storeNames = QVector<QStringList>(_stackNames.size());
  for(int i = 0; i < _stackNames.size(); ++i)
    if(Stack* stack = process->getStack(_stackNames[i], Process::CurrentStack))
      _storeNames[i] = stack->stores().keys();
  endResetModel();
}

// One signal goes out for each stack, since the range of a dataChanged() must lie under a single
// parent. For a stack without stores both corners are invalid indexes.
void ImgDataModel::emitCurrentChanged()
{
  // Columns 1 to 3: visibility and the current box change with the stores.
  for(int i = 0; i < stackCount(); ++i) {
    const QModelIndex stack = index(i, 0);
    const int n = _storeNames[i].size();
    Q_EMIT dataChanged(index(0, 1, stack), index(n - 1, 3, stack), {});
  }
}

// ---------------------------------------------------------------------------------------------

ImgDataWidget::ImgDataWidget(QWidget* parent) : QWidget(parent) { ui.setupUi(this); }

// reload(), selectStack() and the context menu test both pointers, so they do nothing until this
// has been given a process and a viewer.
void ImgDataWidget::initialize(Process* process, VexolithViewer* viewer)
{
  if(!process) {
    std::cerr << "ImgDataWidget::initialize Null process passed" << std::endl;
    return;
  }
  _process = process;
  if(!viewer) {
    std::cerr << "ImgDataWidget::initialize Error, called with null viewer pointer" << std::endl;
    return;
  }
  _viewer = viewer;
  _model.process = process;
  _model.viewer = viewer;

  QTreeView* tree = ui.imgDataTree;
  // The model comes before the header widths and the currentChanged connection: setModel() gives
  // the header its sections and the view a new selection model, which an earlier connection would
  // not reach.
  tree->setModel(&_model);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->setAlternatingRowColors(false);
  tree->header()->setMinimumSectionSize(24);
  for(int section = 1; section <= 3; ++section)
    tree->header()->resizeSection(section, 24);

  ui.stackWidget->initialize(process);
  ui.storeWidget->initialize(process);
  ui.meshWidget->initialize(process);
  ui.ccViewWidget->initialize(process, viewer);
  ui.clipWidget->initialize(process, viewer);
  ui.cuttingWidget->initialize(process, viewer);

  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { selectionChanged(current); });
  if(viewer->mainWindow)
    connect(&_model, &ImgDataModel::updateActiveText, viewer->mainWindow, &Vexolith::updateActiveText);
  // The window launches what this dock asks for; the complex panel's requests go the same way.
  connect(ui.ccViewWidget, &CCViewWidget::execProcess, this, &ImgDataWidget::execProcess);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree, &QWidget::customContextMenuRequested, this, &ImgDataWidget::onCustomContextMenuRequested);
}

// Reached from the tree's currentChanged signal and directly from selectStack(). The kind picks
// the page: 0 for a stack, 1 for a store, 2 for a clipping plane, 3 for the cutting surface. The
// clipping group matches no case, so the page and the remembered names stay as they were.
void ImgDataWidget::selectionChanged(const QModelIndex& current)
{
  if(!current.isValid() || !_process)
    return;
  // The current cell can be in any column, but only column 0 has the name.
  const QModelIndex row = _model.index(current.row(), 0, current.parent());
  const QString name = _model.data(row, Qt::DisplayRole).toString();
  const QString type = _model.data(row, ImgDataModel::TypeRole).toString();
  if(type == "Stack") {
    _shownType = type;
    _shownName = name;
    _shownStack.clear();
    ui.dataWidget->setCurrentIndex(0);
    if(!name.isEmpty()) {
      ui.stackWidget->setStack(name);
      ui.meshWidget->setStack(name);
      ui.ccViewWidget->setStack(name);
    }
  } else if(type == "Store") {
    const QString stack = _model.data(row.parent(), Qt::DisplayRole).toString();
    _shownType = type;
    _shownName = name;
    _shownStack = stack;
    ui.dataWidget->setCurrentIndex(1);
    if(!stack.isEmpty()) {
      ui.stackWidget->setStack(stack);
      ui.meshWidget->setStack(stack);
      ui.ccViewWidget->setStack(stack);
      ui.storeWidget->setStore(stack, name);
    }
  } else if(type == "Clip") {
    _shownType = type;
    _shownName = name;
    _shownStack.clear();
    ui.dataWidget->setCurrentIndex(2);
    const int k = QStringList({"Clip1", "Clip2", "Clip3"}).indexOf(name);
    Clip* clips[] = {_process->clip1(), _process->clip2(), _process->clip3()};
    if(k >= 0)
      ui.clipWidget->setClip(clips[k]);
  } else if(type == "Cutting") {
    _shownType = type;
    _shownName = name;
    _shownStack.clear();
    ui.dataWidget->setCurrentIndex(3);
    ui.cuttingWidget->setCuttingSurface(_process->cuttingSurface());
  }
}

void ImgDataWidget::selectStack(const QString& stack, const QString& store)
{
  if(!_process || !_viewer)
    return;
  const int row = _model.stackNames().indexOf(stack);
  if(row < 0) {
    // A stack the running process has just made is listed by the reload after the run: shown then.
    _shownType = store.isEmpty() ? "Stack" : "Store";
    _shownName = store.isEmpty() ? stack : store;
    _shownStack = store.isEmpty() ? QString() : stack;
    return;
  }
  const QModelIndex a = _model.index(row, 0);
  QModelIndex chosen = a;
  QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows;
  if(!store.isEmpty()) {
    // If the store is not listed, the stack's row becomes current instead, and NoUpdate leaves the
    // highlighted rows alone.
    const int storeRow = _model.storeNames()[row].indexOf(store);
    if(storeRow >= 0)
      chosen = _model.index(storeRow, 0, a);
    else
      flags = QItemSelectionModel::NoUpdate;
  }
  // The row shown is made the tree's current row as well: a tree given the focus without a
  // current row makes its first row current, and the panels would follow it to another stack.
  QItemSelectionModel* selection = ui.imgDataTree->selectionModel();
  // The comparison has to come before setCurrentIndex(). Qt sends no currentChanged for a row that
  // is already current, so after a reload that kept the lists the panels would go on showing what
  // they had read earlier.
  const bool moves = selection->currentIndex() != chosen;
  selection->setCurrentIndex(chosen, flags);
  // A move reaches the panels through the tree's current-changed signal.
  if(!moves)
    selectionChanged(chosen);
}

void ImgDataWidget::reload()
{
  if(!_process || !_viewer)
    return;
  // Copies are taken first because selectionChanged() overwrites the members as soon as the
  // current row moves.
  const QString prevType = _shownType;
  const QString prevName = _shownName;
  const QString prevStack = _shownStack;
  // Expansion is kept by name, since rows shift: when B joins A and C, C moves from row 1 to row 2
  // and still finds its state. Names that were not listed before start collapsed.
  QMap<QString, bool> expanded;
  for(int r = 0; r < _model.rowCount(); ++r) {
    const QModelIndex top = _model.index(r, 0);
    expanded[_model.data(top, Qt::DisplayRole).toString()] = ui.imgDataTree->isExpanded(top);
  }
  _model.reload();
  for(int r = 0; r < _model.rowCount(); ++r) {
    const QModelIndex top = _model.index(r, 0);
    ui.imgDataTree->setExpanded(top, expanded.value(_model.data(top, Qt::DisplayRole).toString(), false));
  }
  // selectStack() also copes with a name that is no longer listed. The process's current stack is
  // chosen only if nothing has been shown so far.
  if(prevType == "Stack")
    selectStack(prevName, QString());
  else if(prevType == "Store")
    selectStack(prevStack, prevName);
  else if(!prevType.isEmpty())
    std::cerr << "ImgDataWidget::reload() Invalid prevType:" << prevType.toStdString() << std::endl;
  else if(!_process->currentStackName().isEmpty())
    selectStack(_process->currentStackName(), QString());
}

// The position is in the coordinates of the tree's viewport, which is why the viewport and not the
// tree maps it to the screen.
void ImgDataWidget::onCustomContextMenuRequested(const QPoint& pos)
{
  if(!_process || !_viewer)
    return;
  const QModelIndex index = ui.imgDataTree->indexAt(pos);
  const QString type = _model.data(index, ImgDataModel::TypeRole).toString();
  if(!index.isValid() || (type != "Stack" && type != "Store"))
    return;
  // Names from the cached lists, as the row was when clicked.
  QString stack, store;
  if(type == "Stack")
    stack = _model.stackNames().value(index.row());
  else {
    const int p = index.parent().row();
    stack = _model.stackNames().value(p);
    store = _model.storeNames().value(p).value(index.row());
  }
  QMenu menu(this);
  menu.addAction("Rename");
  menu.addAction("Delete");
  // exec() runs its own event loop, in which the model may be reset, so from here on the code uses
  // the copied names and not the index.
  QAction* chosen = menu.exec(ui.imgDataTree->viewport()->mapToGlobal(pos));
  if(!chosen)
    return;
  const QString action = chosen->text();
  if(type == "Stack") {
    if(action == "Delete")
      Q_EMIT execProcess("Stack/System/Delete Stack", {stack});
    else if(action == "Rename")
      Q_EMIT execProcess("Stack/System/Rename Stack", {stack, QString()});
  } else {
    if(action == "Delete")
      Q_EMIT execProcess("Stack/System/Delete Store", {stack, store});
    else if(action == "Rename")
      Q_EMIT execProcess("Stack/System/Rename Store", {stack, store, QString()});
  }
}

}
