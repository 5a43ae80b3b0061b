#pragma once

#include <QDialog>

#include <memory>

class Ui_DebugDlg;
class VexolithViewer;

// A modeless developer dialog that chooses a depth peel and an intermediate buffer of the
// viewer's peeling pass to look at (the viewer's debugPeelSlice, -1 while "Peeling" is off, and
// debugPeelingType); each change repaints the viewer.
class DebugDlg : public QDialog {
  Q_OBJECT
public:
  DebugDlg(VexolithViewer* viewer, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
  ~DebugDlg() override;

public Q_SLOTS:
  void on_peeling_toggled(bool on);
  void on_peelingSlice_valueChanged(int value);
  void on_peelingType_currentIndexChanged(int index);

private:
  VexolithViewer* viewer_;
  std::unique_ptr<Ui_DebugDlg> ui_;
};
