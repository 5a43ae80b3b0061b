#pragma once

#include "ui_ImgDataWidget.h"

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class VexolithViewer;

namespace qglviewer {
class ManipulatedFrame;
}

namespace vlt {

class Process;

// The data-object tree: every stack with its stores, the three clipping planes under one row,
// and the cutting surface. Only names are cached; check states are read from and written to the
// live objects each time, so a stale name just reads as nothing until the next reload.
class ImgDataModel : public QAbstractItemModel {
  Q_OBJECT
public:
  // Kind of a row under TypeRole, in every column: "Stack", "Store", "Clipping", "Clip", "Cutting".
  static constexpr int TypeRole = Qt::UserRole + 1;

  explicit ImgDataModel(QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  bool isStack(const QModelIndex& index) const;
  bool isStore(const QModelIndex& index) const;
  bool isClipping(const QModelIndex& index) const;
  bool isClip(const QModelIndex& index) const;
  bool isCutting(const QModelIndex& index) const;

  // Rebuilds the name lists when stacks or stores were added, removed or renamed; otherwise only
  // asks the views to repaint the store rows.
  void reload();
  void emitCurrentChanged();

  const QStringList& stackNames() const { return _stackNames; }
  const QVector<QStringList>& storeNames() const { return _storeNames; }

  // Set by the dock when it is initialised; not owned.
  Process* process = nullptr;
  VexolithViewer* viewer = nullptr;

Q_SIGNALS:
  void updateActiveText();

private:
  int stackCount() const { return _stackNames.size(); }
  qglviewer::ManipulatedFrame* frameOf(const QModelIndex& index) const;
  bool isManipulated(const qglviewer::ManipulatedFrame* frame) const;
  // Hands the frame to the viewer's mouse and repaints the rotate column.
  void makeManipulated(qglviewer::ManipulatedFrame* frame, const QModelIndex& index);
  void emitStackRowsChanged();

  QStringList _stackNames;
  QVector<QStringList> _storeNames;
};

// The "Main" tab's data panel: the object tree, the settings page of the selected object, and
// the cell-complex and mesh panels of the selected stack. It changes data only by asking the
// window to run a named process.
class ImgDataWidget : public QWidget {
  Q_OBJECT
public:
  explicit ImgDataWidget(QWidget* parent = nullptr);

  // The viewer's mainWindow must be set before the call.
  void initialize(Process* process, VexolithViewer* viewer);
  void reload();
  void selectStack(const QString& stack, const QString& store);

  Process* process() const { return _process; }
  VexolithViewer* viewer() const { return _viewer; }
  ImgDataModel& model() { return _model; }

  Ui_ImgDataWidget ui;

public Q_SLOTS:
  void selectionChanged(const QModelIndex& current);
  void onCustomContextMenuRequested(const QPoint& pos);

Q_SIGNALS:
  void execProcess(const QString& name, const QStringList& values);

private:
  Process* _process = nullptr;
  VexolithViewer* _viewer = nullptr;
  ImgDataModel _model;
  // The row last shown in the panel area, by kind and names (kept as text, so a reload that
  // drops the row leaves nothing stale).
  QString _shownType;
  QString _shownName;
  QString _shownStack;
};

}
