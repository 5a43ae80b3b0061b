#pragma once

#include <QDialog>
#include <QModelIndex>

class QAbstractButton;
class QDialogButtonBox;
class QTreeView;
class QVBoxLayout;

namespace vlt {
class Colors;
}

// The system colours editor: shows the named colours as a tree and changes them at once; Cancel
// returns to the colours of the last Ok or Apply (or of the opening).
class ColorEditorDlg : public QDialog {
  Q_OBJECT
public:
  ColorEditorDlg(vlt::Colors* colors, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  QTreeView* colorsView = nullptr;
  QDialogButtonBox* buttonBox = nullptr;

protected Q_SLOTS:
  void on_colorsView_doubleClicked(const QModelIndex& idx);
  void on_buttonBox_clicked(QAbstractButton* btn);

private:
  vlt::Colors* colors;
  QVBoxLayout* verticalLayout = nullptr;
};
