#include "MeshWidget.h"

#include "core/Process.h"
#include "data/Mesh.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <type_traits>

namespace vlt {

namespace {

// The mesh's display members (culling, blending, cellClipping, shading as bool; opacity,
// explode, brightness as float), reached only where the mesh type has them.
#define VLT_MESH_DISPLAY_SETTING(X)                                                                 \
  template <typename M> auto get_##X(const M& m, int) -> decltype(void(m.X), std::optional<double>()) \
  {                                                                                                 \
    return double(m.X);                                                                             \
  }                                                                                                 \
  template <typename M> std::optional<double> get_##X(const M&, long) { return std::nullopt; }     \
  template <typename M> auto set_##X(M& m, double v, int) -> decltype(void(m.X), bool())           \
  {                                                                                                 \
    m.X = std::remove_reference_t<decltype(m.X)>(v);                                                \
    return true;                                                                                    \
  }                                                                                                 \
  template <typename M> bool set_##X(M&, double, long) { return false; }

VLT_MESH_DISPLAY_SETTING(culling)
VLT_MESH_DISPLAY_SETTING(blending)
VLT_MESH_DISPLAY_SETTING(cellClipping)
VLT_MESH_DISPLAY_SETTING(shading)
VLT_MESH_DISPLAY_SETTING(opacity)
VLT_MESH_DISPLAY_SETTING(explode)
VLT_MESH_DISPLAY_SETTING(brightness)
#undef VLT_MESH_DISPLAY_SETTING

enum Setting { Culling, Blending, CellClipping, Shading, Opacity, Explode, Brightness };

std::optional<double> readSetting(const Mesh& m, int s)
{
  switch(s) {
  case Culling: return get_culling(m, 0);
  case Blending: return get_blending(m, 0);
  case CellClipping: return get_cellClipping(m, 0);
  case Shading: return get_shading(m, 0);
  case Opacity: return get_opacity(m, 0);
  case Explode: return get_explode(m, 0);
  case Brightness: return get_brightness(m, 0);
  default: return std::nullopt;
  }
}

bool storeSetting(Mesh& m, int s, double v)
{
  switch(s) {
  case Culling: return set_culling(m, v, 0);
  case Blending: return set_blending(m, v, 0);
  case CellClipping: return set_cellClipping(m, v, 0);
  case Shading: return set_shading(m, v, 0);
  case Opacity: return set_opacity(m, v, 0);
  case Explode: return set_explode(m, v, 0);
  case Brightness: return set_brightness(m, v, 0);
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

template <typename M, typename = void> struct HasDisplaySettings : std::false_type {};
template <typename M>
struct HasDisplaySettings<M, std::void_t<decltype(std::declval<const M&>().culling)>> : std::true_type {};

bool MeshWidget::meshHasDisplaySettings() { return HasDisplaySettings<Mesh>::value; }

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
  if(!meshHasDisplaySettings())
    for(QWidget* w : std::initializer_list<QWidget*>{ui.culling, ui.blending, ui.cellClipping, ui.shading,
                                                     ui.opacity, ui.explode, ui.brightness})
      w->setEnabled(false);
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
  if(Mesh* m = mesh(0)) {
    m->updateProperties();
    m->updateDrawChoices();
    m->updateCCRequired();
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
