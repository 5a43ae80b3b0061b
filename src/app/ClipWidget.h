#pragma once

#include "ui_ClipWidget.h"

#include <QWidget>

class VexolithViewer;

namespace vlt {

class Clip;
class Process;

// Slider position and length on the logarithmic scale of the clip and cutting panels: position 0
// is half the scene radius, every 2000 steps multiply by e. A zero length gives minus infinity.
double logSliderLength(int position, double sceneRadius);
double logSliderPosition(double length, double sceneRadius);

// The grid switch and width of one clipping slab.
class ClipWidget : public QWidget {
  Q_OBJECT
public:
  explicit ClipWidget(QWidget* parent = nullptr);

  void initialize(Process* process, VexolithViewer* viewer);
  Clip* clip() const { return _clip; }

  Ui_ClipWidget ui;

public Q_SLOTS:
  void setClip(vlt::Clip* clip);
  void reload();
  void gridToggled(bool on);
  void widthChanged(int position);

private:
  double sceneRadius() const;

  Process* _process = nullptr;
  VexolithViewer* _viewer = nullptr;
  // Owned by the shared process record, which outlives the window's panels.
  Clip* _clip = nullptr;
};

}
