#pragma once

#include "ui_StoreWidget.h"

#include "gui/TransferFunctionDlg.h"

#include <QString>
#include <QWidget>

namespace vlt {

class Process;
class Stack;
class Store;

// Display settings of one store. The store is named, not held: every action looks it up again,
// so a store that a process deleted or renamed is just not found.
class StoreWidget : public QWidget {
  Q_OBJECT
public:
  explicit StoreWidget(QWidget* parent = nullptr);

  void initialize(Process* process);
  const QString& stackName() const { return _stackName; }
  const QString& storeName() const { return _storeName; }
  // The store shown, looked up now; null when it no longer exists.
  Store* store() const;

  // The colour-map editor, reused for every store.
  TransferFunctionDlg& editor() { return _editor; }

  Ui_StoreWidget ui;

public Q_SLOTS:
  void setStore(const QString& stack, const QString& store);
  void reload();
  void labelsToggled(bool on);
  void bits16Toggled(bool on);
  void clipVoxelsToggled(bool on);
  void clipLabelsToggled(bool on);
  void shadingToggled(bool on);
  void brightnessChanged(int position);
  void opacityChanged(int position);
  void colorMapClicked();
  void editTransferFunction();
  void transferFunctionChanged(const TransferFunction& fct);

private:
  Stack* stack() const;
  // Sets the flag and redraws when it changes.
  void setFlag(bool Store::*flag, bool on);
  void setLevel(float Store::*level, int position);

  // A child of the panel itself, so it goes with the panel wherever the panel is moved.
  TransferFunctionDlg _editor;
  Process* _process = nullptr;
  QString _stackName;
  QString _storeName;
  // Which objects were shown last, to tell a new selection from the same one; never dereferenced.
  const void* _shownStack = nullptr;
  const void* _shownStore = nullptr;
  // The file, voxel counts and voxel size shown last (shownData).
  QString _shownData;
};

}
