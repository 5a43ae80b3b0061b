/*
 * Ties the grid box and width slider of one clipping slab to its record in the process. Setting a
 * slab goes through reload, which copies the record into the controls; user changes come back
 * through the two slots, which write the record and ask the process to repaint. The two free
 * functions convert between slider steps and lengths.
 */
#include "ClipWidget.h"

#include "VexolithViewer.h"

#include "ResetableSlider.h"

#include "core/Process.h"
#include "data/Clip.h"

#include <QGLViewer/camera.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vlt {

double logSliderLength(int position, double sceneRadius) { return std::exp(position / 2000.0) * 0.5 * sceneRadius; }

// Truncation loses part of a step: a length equal to the radius gives 2000 ln 2 = 1386.29, so
// 1386, which converts back to about 0.99985 of the radius.
double logSliderPosition(double length, double sceneRadius)
{
  return std::trunc(2000.0 * std::log(2.0 * length / sceneRadius));
}

ClipWidget::ClipWidget(QWidget* parent) : QWidget(parent) { ui.setupUi(this); }

void ClipWidget::initialize(Process* process, VexolithViewer* viewer)
{
  _process = process;
  _viewer = viewer;
  if(!process) {
    std::cerr << "ClipWidget::initialize Error, called with null process pointer" << std::endl;
    return;
  }
  if(!viewer) {
    std::cerr << "ClipWidget::initialize Error, called with null viewer pointer" << std::endl;
    return;
  }
  connect(ui.grid, &QCheckBox::toggled, this, &ClipWidget::gridToggled);
  connect(ui.clipWidth, &QSlider::valueChanged, this, &ClipWidget::widthChanged);
  setClip(process->clip1());
}

double ClipWidget::sceneRadius() const { return _viewer && _viewer->QGLViewer::camera() ? _viewer->QGLViewer::camera()->sceneRadius() : 0.0; }

void ClipWidget::setClip(Clip* clip)
{
  _clip = clip;
  reload();
}

void ClipWidget::reload()
{
  if(!_process || !_clip || !_viewer)
    return;
  ui.grid->setChecked(_clip->grid);
  const double r = sceneRadius();
  if(r > 0)
    showOnSlider(ui.clipWidth, logSliderPosition(_clip->width, r));
}

void ClipWidget::gridToggled(bool on)
{
  // When reload ticks the box, toggled arrives here too; the equality test ends it without a
  // repaint.
  if(!_process || !_clip || _clip->grid == on)
    return;
  _clip->grid = on;
  _process->updateViewer();
}

void ClipWidget::widthChanged(int position)
{
  if(!_process || !_viewer || !_clip)
    return;
  const double w = logSliderLength(position, sceneRadius());
  if(double(_clip->width) == w)
    return;
  if(float(w) != _clip->width) {
    _clip->width = float(w);
    _clip->changed = true;
  }
  _process->updateViewer();
}

}
