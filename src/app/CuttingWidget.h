/*
 * Declares the panel that edits the shared cutting surface. The per-axis and per-mode slots are
 * thin adapters that add an index to a Qt signal and forward to sizeChanged or modeToggled, where
 * the work is done.
 */
#pragma once

#include "ui_CuttingWidget.h"

#include <QWidget>

class VexolithViewer;

namespace vlt {

class CuttingSurface;
class Process;

// Mode, border and size of the shared cutting surface.
class CuttingWidget : public QWidget {
  Q_OBJECT
public:
  explicit CuttingWidget(QWidget* parent = nullptr);

  void initialize(Process* process, VexolithViewer* viewer);
  CuttingSurface* cuttingSurface() const { return _surface; }

  Ui_CuttingWidget ui;

public Q_SLOTS:
  void setCuttingSurface(vlt::CuttingSurface* surface);
  void reload();
  void gridToggled(bool on);
  // The number is the index into the surface's size array.
  void sizeXChanged(int position) { sizeChanged(0, position); }
  void sizeYChanged(int position) { sizeChanged(1, position); }
  void sizeZChanged(int position) { sizeChanged(2, position); }
  // These mode numbers are stored in the surface and must agree with the switch in reload.
  void planeToggled(bool on) { modeToggled(0, on); }
  void threeAxisToggled(bool on) { modeToggled(1, on); }
  void bezierToggled(bool on) { modeToggled(2, on); }

private:
  double sceneRadius() const;
  void sizeChanged(int axis, int position);
  void modeToggled(int mode, bool on);

  Process* _process = nullptr;
  VexolithViewer* _viewer = nullptr;
  // Owned by the shared process record, which outlives the window's panels.
  CuttingSurface* _surface = nullptr;
};

}
