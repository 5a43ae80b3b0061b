/*
 * Connects the panel's controls to the process's shared cutting surface. Loading copies grid,
 * sizes and mode from the surface to the controls; a user change goes the other way, through slots
 * that compare with the stored value, write it, mark the surface changed and ask for a repaint.
 * Sizes use the logarithmic slider scale shared with the clip panel.
 */
#include "CuttingWidget.h"

#include "ClipWidget.h"
#include "Vexolith.h"
#include "VexolithViewer.h"

#include "ResetableSlider.h"

#include "core/Process.h"
#include "data/CuttingSurface.h"

#include <QGLViewer/camera.h>

#include <iostream>

namespace vlt {

CuttingWidget::CuttingWidget(QWidget* parent) : QWidget(parent) { ui.setupUi(this); }

void CuttingWidget::initialize(Process* process, VexolithViewer* viewer)
{
  _process = process;
  _viewer = viewer;
  if(!process) {
    std::cerr << "CuttingWidget::initialize Error, called with null process pointer" << std::endl;
    return;
  }
  if(!viewer) {
    std::cerr << "CuttingWidget::initialize Error, called with null viewer pointer" << std::endl;
    return;
  }
  // Fills the controls before the connections are made, so this first load cannot come back
  // through the handlers as if the user had made changes.
  setCuttingSurface(process->cuttingSurface());
  connect(ui.grid, &QCheckBox::toggled, this, &CuttingWidget::gridToggled);
  connect(ui.sizeX, &QSlider::valueChanged, this, &CuttingWidget::sizeXChanged);
  connect(ui.sizeY, &QSlider::valueChanged, this, &CuttingWidget::sizeYChanged);
  connect(ui.sizeZ, &QSlider::valueChanged, this, &CuttingWidget::sizeZChanged);
  connect(ui.plane, &QRadioButton::toggled, this, &CuttingWidget::planeToggled);
  connect(ui.threeAxis, &QRadioButton::toggled, this, &CuttingWidget::threeAxisToggled);
  connect(ui.bezier, &QRadioButton::toggled, this, &CuttingWidget::bezierToggled);
  // The window resets its drawing object of the surface; connected by name so the panel also
  // works with a window that has no such slot.
  QObject* window = viewer->mainWindow;
  if(window && window->metaObject()->indexOfSlot("resetCutSurf()") >= 0)
    connect(ui.reset, SIGNAL(clicked()), window, SLOT(resetCutSurf()));
}

double CuttingWidget::sceneRadius() const
{
  return _viewer && _viewer->QGLViewer::camera() ? _viewer->QGLViewer::camera()->sceneRadius() : 0.0;
}

void CuttingWidget::setCuttingSurface(CuttingSurface* surface)
{
  _surface = surface;
  reload();
}

void CuttingWidget::reload()
{
  if(!_process || !_viewer || !_surface)
    return;
  ui.grid->setChecked(_surface->grid);
  const double r = sceneRadius();
  // The conversion divides by the radius, so without a camera or a positive radius the sliders
  // stay as they are. For radius 2, a size of 1 lands on position 0.
  if(r > 0) {
    ResetableSlider* sliders[] = {ui.sizeX, ui.sizeY, ui.sizeZ};
    for(int k = 0; k < 3; ++k)
      showOnSlider(sliders[k], logSliderPosition(_surface->size[k], r));
  }
  switch(_surface->mode) {
  case 0:
    ui.plane->setChecked(true);
    break;
  case 1:
    ui.threeAxis->setChecked(true);
    break;
  case 2:
    ui.bezier->setChecked(true);
    break;
  // Any other mode leaves the buttons as they were.
  default:
    break;
  }
}

void CuttingWidget::gridToggled(bool on)
{
  if(!_process || !_surface || _surface->grid == on)
    return;
  _surface->grid = on;
  _surface->changed = true;
  _process->updateViewer();
}

void CuttingWidget::sizeChanged(int axis, int position)
{
  if(!_process || !_viewer || !_surface)
    return;
  // With radius 2, position 2000 gives e * 0.5 * 2, about 2.718.
  const double s = logSliderLength(position, sceneRadius());
  if(s == _surface->size[axis])
    return;
  _surface->changed = true;
  _surface->size[axis] = s;
  _process->updateViewer();
}

// Changing from plane to bezier makes one button report false and the other true. Only the true
// one acts, so the mode is written once; choosing the stored mode again, as reload does, causes no
// repaint.
void CuttingWidget::modeToggled(int mode, bool on)
{
  if(!on || !_process || !_surface || _surface->mode == mode)
    return;
  _surface->mode = mode;
  _surface->changed = true;
  _process->updateViewer();
}

}
