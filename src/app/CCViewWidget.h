#pragma once

#include "ui_CCViewWidget.h"

#include <QAbstractListModel>
#include <QMap>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

class VexolithViewer;

namespace vlt {

class CCDrawParms;
class CCRenderGroupWidget;
class ColorMap;
class Mesh;
class Process;

// The cell-complex names of one stack's mesh.
class CCComplexListModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit CCComplexListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void initialize(Process* process) { _process = process; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Lists the complexes of the mesh of that stack (none without a mesh).
  void refreshNames(const QString& stack);
  // The name at a row, empty outside the list.
  QString nameAt(int row) const { return row >= 0 && row < _names.size() ? _names[row] : QString(); }
  const QStringList& names() const { return _names; }

private:
  Process* _process = nullptr;
  QStringList _names;
  QString _stackName;
};

// The complexes of the selected stack's mesh and, for the chosen one, a row per render group.
// Only names are kept: the mesh and its draw parameters are looked up at every action.
class CCViewWidget : public QWidget {
  Q_OBJECT
public:
  explicit CCViewWidget(QWidget* parent = nullptr);

  void initialize(Process* process, VexolithViewer* viewer);
  void setStack(const QString& name);
  void selectName(const QString& name);
  CCRenderGroupWidget* getRenderGroup(const QString& group);

  const QString& stackName() const { return _stackName; }
  const CCComplexListModel& listModel() const { return _model; }
  // The rows shown, by group name.
  const QMap<QString, CCRenderGroupWidget*>& renderGroups() const { return _rows; }

  // Which refresh a colour-map editor calls after a change.
  using RefreshSlot = void (CCViewWidget::*)();

  Ui_CCViewWidget ui;

Q_SIGNALS:
  void execProcess(const QString& name, const QStringList& values);
  void updateActiveText();

public Q_SLOTS:
  void refreshNames();

protected:
  // Runs the editor of a colour map modally, calling refresh after each change: the shared label
  // palette's editor for a label map, the colour-map editor otherwise. Tests replace it.
  virtual void editColorMap(ColorMap& map, bool labelPalette, RefreshSlot refresh);

private Q_SLOTS:
  void resetGroups(vlt::CCDrawParms* cdp = nullptr);
  void enableGroups(bool on);
  void renderChoiceChanged(const QString& choice);
  void renderGroupToggled(bool on);
  void colorMapClicked();
  void colorMapPropertiesUpdate();
  void colorMapSignalUpdate();
  void colorMapPolaritySignalUpdate();
  void colorMapHeatUpdate();
  void colorMapLabelUpdate();
  void colorMapAxisUpdate();
  void colorMapCellAxisUpdate();
  void complexSelectionChanged(const QModelIndex& index);
  void onCustomContextMenuRequested(const QPoint& pos);

private:
  Mesh* mesh() const;
  // The draw parameters of the complex at the current row; null when it no longer exists.
  CCDrawParms* currentDrawParms(Mesh* m) const;
  QString currentName() const;
  void refreshColors(unsigned changeBits);

  QWidget* _parentWidget = nullptr;
  Process* _process = nullptr;
  VexolithViewer* _viewer = nullptr;
  CCComplexListModel _model;
  QPersistentModelIndex _current;
  QString _stackName;
  QMap<QString, CCRenderGroupWidget*> _rows;
};

}
