/*
 * Lists the cell complexes of one stack's mesh and shows, for the current one, a row of controls
 * per render group. A refresh resets the list model and selects the mesh's current complex; the
 * selection signal then fills the rows from that complex's draw parameters. In the other
 * direction, row signals reach slots that write to those parameters and redraw the viewer. Mesh
 * and complex are looked up anew for each event, as a process may have removed them. initialize()
 * has to come first: without a process the lookups give null and the slots return early.
 */
#include "CCViewWidget.h"

#include "CCRenderGroupWidget.h"
#include "Vexolith.h"
#include "VexolithViewer.h"
#include "LabelEditorDlg.h"

#include "core/Process.h"
#include "data/CCDrawParms.h"
#include "data/LabelColors.h"
#include "data/Mesh.h"
#include "gui/ColorEditDlg.h"

#include <QAction>
#include <QMenu>

#include <iostream>
#include <memory>

namespace vlt {

int CCComplexListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : _names.size(); }

QVariant CCComplexListModel::data(const QModelIndex& index, int role) const
{
  if(!index.isValid() || index.row() >= _names.size() || role != Qt::DisplayRole)
    return QVariant();
  return _names[index.row()];
}

Qt::ItemFlags CCComplexListModel::flags(const QModelIndex& index) const
{
  return index.isValid() ? QAbstractListModel::flags(index) : Qt::ItemIsEnabled;
}

void CCComplexListModel::refreshNames(const QString& stack)
{
  if(!_process)
    return;
  _stackName = stack;
  // The names change only between the begin and end of the reset, so views do not read a
  // half-changed list. The reset also clears the view's current index without a currentChanged
  // signal, so the caller has to select a row again.
  beginResetModel();
  const Mesh* m = _process->getMesh(stack, 0);
  _names = m ? m->ccNames() : QStringList();
  endResetModel();
}

CCViewWidget::CCViewWidget(QWidget* parent) : QWidget(parent), _parentWidget(parent)
{
  ui.setupUi(this);
  enableGroups(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &CCViewWidget::onCustomContextMenuRequested);
}

void CCViewWidget::initialize(Process* process, VexolithViewer* viewer)
{
  _process = process;
  _viewer = viewer;
  // setModel() gives the view a new selection model, so the connection below has to follow it.
  ui.complexList->setModel(&_model);
  _model.initialize(process);
  connect(ui.complexList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &CCViewWidget::complexSelectionChanged);
  if(viewer && viewer->mainWindow) {
    connect(viewer->mainWindow, &Vexolith::refreshCCWidget, this, &CCViewWidget::refreshNames);
    connect(this, &CCViewWidget::updateActiveText, viewer->mainWindow, &Vexolith::updateActiveText);
  }
  enableGroups(false);
}

Mesh* CCViewWidget::mesh() const { return _process ? _process->getMesh(_stackName, 0) : nullptr; }

QString CCViewWidget::currentName() const { return _current.isValid() ? _model.nameAt(_current.row()) : QString(); }

CCDrawParms* CCViewWidget::currentDrawParms(Mesh* m) const
{
  const QString name = currentName();
  // A complex a process removed keeps its row until the next refresh; never make it anew.
  if(!m || name.isEmpty() || !m->exists(name))
    return nullptr;
  return &m->drawParms(name);
}

void CCViewWidget::setStack(const QString& name)
{
  if(!_process)
    return;
  _stackName = name;
  if(mesh())
    refreshNames();
}

void CCViewWidget::refreshNames()
{
  if(!_process)
    return;
  _model.refreshNames(_stackName);
  if(Mesh* m = mesh())
    selectName(m->ccName());
}

void CCViewWidget::selectName(const QString& name)
{
  const int row = _model.names().indexOf(name);
  if(row < 0) {
    enableGroups(false);
    return;
  }
  const QModelIndex index = _model.index(row, 0);
  QItemSelectionModel* selection = ui.complexList->selectionModel();
  // Read before setCurrentIndex(), which sends currentChanged only for a different index; read
  // afterwards it would no longer tell the two cases apart.
  const bool wasCurrent = selection->currentIndex() == index;
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  enableGroups(true);
  // The panel follows the row also when it was current already.
  if(wasCurrent)
    complexSelectionChanged(index);
}

void CCViewWidget::complexSelectionChanged(const QModelIndex& index)
{
  Mesh* m = mesh();
  if(!m)
    return;
  // currentName() reads _current, so the index has to be stored first.
  _current = index;
  const QString name = currentName();
  if(!index.isValid() || !m->exists(name))
    enableGroups(false);
  else {
    enableGroups(true);
    resetGroups(&m->drawParms(name));
    // Makes the picked complex the mesh's current one, so the next refreshNames() selects it
    // again.
    m->setCCName(name);
  }
  Q_EMIT updateActiveText();
}

CCRenderGroupWidget* CCViewWidget::getRenderGroup(const QString& group)
{
  // A row is made and connected once and then reused; connecting it again would run each slot
  // twice per signal.
  if(CCRenderGroupWidget* row = _rows.value(group, nullptr))
    return row;
  auto* row = new CCRenderGroupWidget(ui.groupList, group);
  ui.groupListLayout->addWidget(row);
  ui.groupListLayout->setSpacing(0);
  connect(row, &CCRenderGroupWidget::toggled, this, &CCViewWidget::renderGroupToggled);
  connect(row, &CCRenderGroupWidget::indexChanged, this, &CCViewWidget::renderChoiceChanged);
  connect(row, &CCRenderGroupWidget::colorMapClicked, this, &CCViewWidget::colorMapClicked);
  _rows.insert(group, row);
  return row;
}

namespace {

// The colour map of a choice, without making a map or a choice that does not exist.
const ColorMap* choiceColorMap(CCDrawParms& cdp, const QString& group, const QString& choice)
{
  if(!cdp.renderChoiceList(group).contains(choice))
    return nullptr;
  const QString name = cdp.renderChoice(group, choice).colorMap;
  return cdp.hasColorMap(name) ? &cdp.colorMap(name) : nullptr;
}

}

void CCViewWidget::resetGroups(CCDrawParms* cdp)
{
  static const CCDrawParms defaults;
  static const ColorMap noMap;
  CCDrawParms scratch;
  // The loop below writes choices back, so without a complex it works on a copy and the shared
  // defaults stay unchanged.
  if(!cdp) {
    scratch = defaults;
    cdp = &scratch;
  }
  const QStringList groups = cdp->groupList();
  for(auto it = _rows.begin(); it != _rows.end();) {
    if(groups.contains(it.key(), Qt::CaseSensitive))
      ++it;
    else {
      // deleteLater() keeps the row alive until control is back in the event loop, so a signal it
      // is sending can finish. erase() returns the next entry, hence no increment in this branch.
      it.value()->deleteLater();
      it = _rows.erase(it);
    }
  }
  for(const QString& name : groups) {
    CCRenderGroupWidget* row = getRenderGroup(name);
    if(!row) {
      std::cerr << "CCViewWidget::resetGroups Null widget pointer" << std::endl;
      continue;
    }
    // Copied before the refill, which can overwrite it: if the list changes to A and B with B
    // current, addItems() first makes A current and renderChoiceChanged() stores A, then B
    // follows. setRenderChoice() below settles the stored value.
    const QString current = cdp->currentRenderChoice(name);
    const ColorMap* map = choiceColorMap(*cdp, name, current);
    row->updateCmapEnabled(map ? *map : noMap);
    // The row's own signals fire while it is refilled; the slots write the same values back.
    const QString shown = row->updateChoices(cdp->renderChoiceList(name), current);
    cdp->setRenderChoice(name, shown);
    // Comes after updateChoices(), as a row ignores setChecked() until it is enabled.
    row->setChecked(cdp->isGroupVisible(name));
  }
}

void CCViewWidget::enableGroups(bool on)
{
  // The reset comes first because updateChoices() enables rows that have choices, and new rows may
  // be added; the loop then disables them all.
  if(!on)
    resetGroups(nullptr);
  for(CCRenderGroupWidget* row : qAsConst(_rows))
    row->setEnabled(on);
}

void CCViewWidget::renderGroupToggled(bool on)
{
  // The row is known only through sender(), so this works as a slot of a row's signal and not as a
  // plain function.
  auto* row = qobject_cast<CCRenderGroupWidget*>(sender());
  Mesh* m = mesh();
  CCDrawParms* cdp = currentDrawParms(m);
  if(!row || !_process || !cdp)
    return;
  const QString& group = row->groupName();
  cdp->setGroupVisible(group, on);
  const QStringList choices = cdp->renderChoiceList(group);
  // A group without a choice gets its first one, so that switching it on leaves it something to be
  // coloured by. Switching it off does the same.
  if(cdp->currentRenderChoice(group).isEmpty() && !choices.isEmpty())
    cdp->setRenderChoice(group, choices.first());
  _process->updateViewer();
}

void CCViewWidget::renderChoiceChanged(const QString& choice)
{
  auto* row = qobject_cast<CCRenderGroupWidget*>(sender());
  Mesh* m = mesh();
  CCDrawParms* cdp = currentDrawParms(m);
  // Clearing a row's combo box sends an empty text; storing it would wipe the choice in the middle
  // of a refill.
  if(choice.isEmpty() || !row || !_process || !cdp)
    return;
  const QString& group = row->groupName();
  cdp->setRenderChoice(group, choice);
  static const ColorMap noMap;
  const ColorMap* map = choiceColorMap(*cdp, group, cdp->currentRenderChoice(group));
  row->updateCmapEnabled(map ? *map : noMap);
  _process->updateViewer();
}

void CCViewWidget::colorMapClicked()
{
  auto* row = qobject_cast<CCRenderGroupWidget*>(sender());
  Mesh* m = mesh();
  CCDrawParms* cdp = currentDrawParms(m);
  if(!row || !_process || !cdp)
    return;
  const QString& group = row->groupName();
  const QString choice = row->currentChoice();
  if(!cdp->renderChoiceList(group).contains(choice))
    return;
  const QString mapName = cdp->renderChoice(group, choice).colorMap;
  if(mapName.isEmpty())
    return;
  const int kind = cdp->hasDrawChoice(group, choice) ? cdp->drawChoice(group, choice).kind : 0;
  ColorMap& map = cdp->colorMap(mapName);
  if(map.type == ColorMap::LABEL) {
    editColorMap(map, true, &CCViewWidget::colorMapLabelUpdate);
    return;
  }
  RefreshSlot refresh = &CCViewWidget::colorMapPropertiesUpdate;
  // The kind picks which part is marked as changed: 5 leads to colorMapSignalUpdate(), which calls
  // refreshColors() with Signal. Without a draw choice the kind is 0 and the properties refresh
  // stays.
  switch(kind) {
  case 4:
  case 5: refresh = &CCViewWidget::colorMapSignalUpdate; break;
  case 6: refresh = &CCViewWidget::colorMapHeatUpdate; break;
  case 7: refresh = &CCViewWidget::colorMapCellAxisUpdate; break;
  case 8: refresh = &CCViewWidget::colorMapAxisUpdate; break;
  case 9: refresh = &CCViewWidget::colorMapPolaritySignalUpdate; break;
  default: break;
  }
  editColorMap(map, false, refresh);
}

void CCViewWidget::editColorMap(ColorMap& map, bool labelPalette, RefreshSlot refresh)
{
  std::unique_ptr<QDialog> dlg;
  if(labelPalette) {
    // Labels draw from the one shared palette, not from the map itself.
    auto label = std::make_unique<LabelEditorDlg>(&labelColors(), _parentWidget);
    // Connected through the concrete pointer before the move, as dlg is only a QDialog and lacks
    // this signal.
    connect(label.get(), &LabelEditorDlg::update, this, refresh);
    dlg = std::move(label);
  } else {
    auto edit = std::make_unique<ColorEditDlg>(map, _parentWidget);
    connect(edit.get(), &ColorEditDlg::update, this, refresh);
    dlg = std::move(edit);
  }
  dlg->exec();
}

void CCViewWidget::refreshColors(unsigned changeBits)
{
  Mesh* m = mesh();
  if(!_process || !m)
    return;
  const QString name = currentName();
  if(m->exists(name)) {
    // The test is for equality, not for a bit: Properties combined with another bit would go to
    // changed() instead of updateProperties().
    if(changeBits == CCDrawParms::Properties)
      m->updateProperties(name);
    else
      m->drawParms(name).changed(changeBits);
  }
  m->updateCC();
  _process->updateViewer();
}

void CCViewWidget::colorMapPropertiesUpdate() { refreshColors(CCDrawParms::Properties); }
void CCViewWidget::colorMapSignalUpdate() { refreshColors(CCDrawParms::Signal); }
void CCViewWidget::colorMapHeatUpdate() { refreshColors(CCDrawParms::Heat); }
void CCViewWidget::colorMapPolaritySignalUpdate() { refreshColors(CCDrawParms::PolaritySignal); }
void CCViewWidget::colorMapAxisUpdate() { refreshColors(CCDrawParms::Axis); }
void CCViewWidget::colorMapCellAxisUpdate() { refreshColors(CCDrawParms::CellAxis); }
void CCViewWidget::colorMapLabelUpdate() { refreshColors(CCDrawParms::Labels); }

void CCViewWidget::onCustomContextMenuRequested(const QPoint& pos)
{
  Mesh* m = mesh();
  if(!_process || !m)
    return;
  // pos is relative to this widget, while indexAt() expects viewport coordinates: with the
  // viewport at (10, 40), a click at (15, 60) is looked up at (5, 20).
  const QModelIndex index = ui.complexList->indexAt(ui.complexList->viewport()->mapFrom(this, pos));
  if(!index.isValid())
    return;
  QMenu menu(this);
  QAction* rename = menu.addAction("Rename");
  QAction* remove = menu.addAction("Delete");
  QAction* chosen = menu.exec(mapToGlobal(pos));
  // The menu runs an event loop; look the mesh up again.
  m = mesh();
  const QString cc = _model.nameAt(index.row());
  if(!chosen || !m || cc.isEmpty())
    return;
  // Only a request goes out from here; the list itself changes at a later refreshNames().
  if(chosen == remove)
    Q_EMIT execProcess("Mesh/System/Delete Cell Complex", {m->name(), cc});
  else if(chosen == rename)
    Q_EMIT execProcess("Mesh/System/Rename Cell Complex", {m->name(), cc, QString()});
}

}
