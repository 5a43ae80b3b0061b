#include "MeshWidget.h"

#include "core/Process.h"
#include "data/Mesh.h"

#include <algorithm>
#include <iostream>
#include <optional>

namespace vlt {

namespace {

enum Setting { Culling, Blending, CellClipping, Shading, Opacity, Explode, Brightness };

std::optional<double> readSetting(const Mesh& m, int s)
{
  switch(s) {
  case Culling: return double(m.culling);
  case Blending: return double(m.blending);
  case CellClipping: return double(m.cellClipping);
  case Shading: return double(m.shading);
  case Opacity: return double(m.opacity);
  case Explode: return double(m.explode);
  case Brightness: return double(m.brightness);
  default: return std::nullopt;
  }
}

bool storeSetting(Mesh& m, int s, double v)
{
  switch(s) {
  case Culling: m.culling = v != 0.0; return true;
  case Blending: m.blending = v != 0.0; return true;
  case CellClipping: m.cellClipping = v != 0.0; return true;
  case Shading: m.shading = v != 0.0; return true;
  case Opacity: m.opacity = float(v); return true;
  case Explode: m.explode = float(v); return true;
  case Brightness: m.brightness = float(v); return true;
  default: return false;
  }
}

// Stored values are single precision; compare as they will be kept.
double asStored(int s, double v)
{
  if(s == Culling || s == Blending || s == CellClipping || s == Shading)
    return v != 0.0 ? 1.0 : 0.0;
  return double(float(v));
}

}

MeshWidget::MeshWidget(QWidget* parent) : QWidget(parent)
{
  ui.setupUi(this);
}

void MeshWidget::initialize(Process* process)
{
  if(!process) {
    std::cerr << "MeshWidget::initialize Error, called with null process pointer" << std::endl;
    return;
  }
  _process = process;
  connect(ui.culling, &QCheckBox::toggled, this, &MeshWidget::cullingToggled);
  connect(ui.blending, &QCheckBox::toggled, this, &MeshWidget::blendingToggled);
  connect(ui.cellClipping, &QCheckBox::toggled, this, &MeshWidget::cellClippingToggled);
  connect(ui.shading, &QCheckBox::toggled, this, &MeshWidget::shadingToggled);
  connect(ui.opacity, &QSlider::valueChanged, this, &MeshWidget::opacityChanged);
  connect(ui.explode, &QSlider::valueChanged, this, &MeshWidget::explodeChanged);
  connect(ui.brightness, &QSlider::valueChanged, this, &MeshWidget::brightnessChanged);
  connect(ui.signal, &QComboBox::currentTextChanged, this, &MeshWidget::signalChanged);
  connect(ui.heat, &QComboBox::currentTextChanged, this, &MeshWidget::heatChanged);
  connect(ui.labeling, &QComboBox::currentTextChanged, this, &MeshWidget::labelingChanged);
}

Mesh* MeshWidget::mesh(int flags) const { return _process ? _process->getMesh(_stackName, flags) : nullptr; }

void MeshWidget::setStack(QString name)
{
  _stackName = name;
  if(!name.isEmpty())
    reload();
}

bool MeshWidget::writeSetting(int setting, double value)
{
  Mesh* m = mesh(Process::CurrentStack);
  if(!m)
    return false;
  const std::optional<double> old = readSetting(*m, setting);
  if(!old || *old == asStored(setting, value))
    return false;
  return storeSetting(*m, setting, value);
}

void MeshWidget::cullingToggled(bool on)
{
  if(writeSetting(Culling, on))
    _process->updateViewer();
}

void MeshWidget::blendingToggled(bool on)
{
  if(!writeSetting(Blending, on))
    return;
  if(Mesh* m = mesh(Process::CurrentStack)) {
    m->updateProperties();
    m->updateCC();
  }
  _process->updateViewer();
}

void MeshWidget::cellClippingToggled(bool on)
{
  if(writeSetting(CellClipping, on))
    _process->updateViewer();
}

void MeshWidget::shadingToggled(bool on)
{
  if(writeSetting(Shading, on))
    _process->updateViewer();
}

void MeshWidget::opacityChanged(int position)
{
  if(writeSetting(Opacity, std::clamp(position / 10000.0, 0.0, 1.0)))
    _process->updateViewer();
}

void MeshWidget::brightnessChanged(int position)
{
  if(writeSetting(Brightness, std::clamp(position / 10000.0, 0.0, 1.0)))
    _process->updateViewer();
}

void MeshWidget::explodeChanged(int position)
{
  if(writeSetting(Explode, std::max(position / 5000.0 + 1.0, 1.0)))
    _process->updateViewer();
}

void MeshWidget::choiceMade()
{
  // The complexes are rendered anew now, so that the picture, the render-group rows and the colour
  // bar show the choice at once.
  if(Mesh* m = mesh(0)) {
    m->updateProperties();
    m->updateDrawChoices();
    if(m->updateCCRequired())
      m->updateCC();
  }
  _process->updateViewer();
}

void MeshWidget::signalChanged(QString name)
{
  Mesh* m = mesh(0);
  if(_loadingSignal || !m || name.isEmpty() || name == m->signal())
    return;
  m->setSignal(name);
  choiceMade();
}

void MeshWidget::heatChanged(QString name)
{
  Mesh* m = mesh(0);
  if(_loadingHeat || !m || name.isEmpty() || name == m->heat())
    return;
  m->setHeat(name);
  choiceMade();
}

void MeshWidget::labelingChanged(QString name)
{
  Mesh* m = mesh(0);
  if(_loadingLabeling || !m || name.isEmpty() || name == m->labeling())
    return;
  m->setLabeling(name);
  // Heat maps belong to a labeling.
  loadHeatChoices();
  choiceMade();
}

namespace {

// Refills a list without letting the fill reach the mesh.
void fillChoices(QComboBox* box, bool& guard, const QStringList& names, const QString& current)
{
  guard = true;
  box->clear();
  if(names.isEmpty())
    box->setEnabled(false);
  else {
    box->addItems(names);
    if(!current.isEmpty())
      box->setCurrentText(current);
    box->setEnabled(true);
  }
  guard = false;
}

}

void MeshWidget::loadSignalChoices()
{
  if(Mesh* m = mesh(0))
    fillChoices(ui.signal, _loadingSignal, m->signalAttrList(), m->signal());
}

void MeshWidget::loadHeatChoices()
{
  if(Mesh* m = mesh(0))
    fillChoices(ui.heat, _loadingHeat, m->heatAttrList(m->labeling()), m->heat());
}

void MeshWidget::loadLabelingChoices()
{
  if(Mesh* m = mesh(0))
    fillChoices(ui.labeling, _loadingLabeling, m->labelingAttrList(), m->labeling());
}

void MeshWidget::reload()
{
  Mesh* m = mesh(0);
  if(!m)
    return;
  // Controls keep their signals; a handler stores the value converted back from its control.
  auto value = [this](int s) -> std::optional<double> {
    Mesh* now = mesh(0);
    return now ? readSetting(*now, s) : std::nullopt;
  };
  if(auto v = value(Culling))
    ui.culling->setChecked(*v != 0.0);
  if(auto v = value(Blending))
    ui.blending->setChecked(*v != 0.0);
  if(auto v = value(CellClipping))
    ui.cellClipping->setChecked(*v != 0.0);
  if(auto v = value(Shading))
    ui.shading->setChecked(*v != 0.0);
  if(auto v = value(Opacity))
    ui.opacity->setValue(int(std::clamp(10000.0f * float(*v), -1.0f, 20000.0f)));
  if(auto v = value(Brightness))
    ui.brightness->setValue(int(std::clamp(10000.0f * float(*v), -1.0f, 20000.0f)));
  if(auto v = value(Explode))
    ui.explode->setValue(int(std::clamp((*v - 1.0) * 5000.0, -1.0, 20000.0)));
  loadLabelingChoices();
  loadSignalChoices();
  loadHeatChoices();
}

}
