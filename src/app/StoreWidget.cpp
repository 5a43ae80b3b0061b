#include "StoreWidget.h"

#include "StackWidget.h"

#include "core/Process.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace vlt {

namespace {

// What tells one file in a store from another: its name, the voxel counts and the voxel size.
QString shownData(const Store& store)
{
  return store.file() + '\n' + stackSizeText(store.stackSize(), store.stackStep());
}

}

StoreWidget::StoreWidget(QWidget* parent) : QWidget(parent), _editor(this)
{
  ui.setupUi(this);
}

void StoreWidget::initialize(Process* process)
{
  if(!process) {
    std::cerr << "StoreWidget::initialize Error, called with null process pointer" << std::endl;
    return;
  }
  _process = process;
  connect(ui.labels, &QCheckBox::toggled, this, &StoreWidget::labelsToggled);
  connect(ui.bits16, &QCheckBox::toggled, this, &StoreWidget::bits16Toggled);
  connect(ui.clipVoxels, &QCheckBox::toggled, this, &StoreWidget::clipVoxelsToggled);
  connect(ui.clipLabels, &QCheckBox::toggled, this, &StoreWidget::clipLabelsToggled);
  connect(ui.shading, &QCheckBox::toggled, this, &StoreWidget::shadingToggled);
  connect(ui.brightness, &QSlider::valueChanged, this, &StoreWidget::brightnessChanged);
  connect(ui.opacity, &QSlider::valueChanged, this, &StoreWidget::opacityChanged);
  connect(ui.colorMap, &QPushButton::clicked, this, &StoreWidget::colorMapClicked);
  connect(&_editor, &TransferFunctionDlg::changedTransferFunction, this, &StoreWidget::transferFunctionChanged);
}

Stack* StoreWidget::stack() const { return _process ? _process->getStack(_stackName, Process::CurrentStack) : nullptr; }

Store* StoreWidget::store() const
{
  Stack* s = stack();
  return s ? s->getStore(_storeName, Stack::CurrentStore) : nullptr;
}

void StoreWidget::setStore(const QString& stackName, const QString& storeName)
{
  if(!_process)
    return;
  const bool sameNames = stackName == _stackName && storeName == _storeName;
  _stackName = stackName;
  Stack* s = stack();
  if(!s) {
    _shownStack = _shownStore = nullptr;
    return;
  }
  _storeName = storeName;
  Store* t = store();
  // The same store holding another file (opened into it, or resized) is shown anew too.
  const bool same = sameNames && s == _shownStack && t == _shownStore && t && shownData(*t) == _shownData;
  _shownStack = s;
  _shownStore = t;
  if(t && !same)
    reload();
}

void StoreWidget::reload()
{
  // The controls keep their signals: a handler finds an equal flag, a slider writes back the
  // value its position stands for. Each step looks the store up again.
  Store* t = store();
  if(!t)
    return;
  ui.labels->setChecked(t->labels());
  if((t = store()))
    ui.bits16->setChecked(t->is16Bits);
  if((t = store()))
    ui.clipVoxels->setChecked(t->clipVoxels);
  if((t = store()))
    ui.clipLabels->setChecked(t->clipLabels);
  if((t = store()))
    ui.shading->setChecked(t->shading);
  if((t = store()))
    ui.brightness->setValue(int(t->brightness * 10000.0));
  if((t = store()))
    ui.opacity->setValue(int(t->opacity * 10000.0));
  if((t = store())) {
    ui.stackSize->setText(stackSizeText(t->stackSize(), t->stackStep()));
    _shownData = shownData(*t);
  }
  if((t = store()))
    _editor.setTransferFunction(t->transferFct());
}

void StoreWidget::setFlag(bool Store::*flag, bool on)
{
  Store* t = store();
  if(!t || t->*flag == on)
    return;
  t->*flag = on;
  _process->updateViewer();
}

void StoreWidget::labelsToggled(bool on)
{
  Store* t = store();
  if(!t || t->labels() == on)
    return;
  t->setLabels(on);
  _process->updateViewer();
}

void StoreWidget::bits16Toggled(bool on) { setFlag(&Store::is16Bits, on); }
void StoreWidget::clipVoxelsToggled(bool on) { setFlag(&Store::clipVoxels, on); }
void StoreWidget::clipLabelsToggled(bool on) { setFlag(&Store::clipLabels, on); }
void StoreWidget::shadingToggled(bool on) { setFlag(&Store::shading, on); }

void StoreWidget::setLevel(float Store::*level, int position)
{
  Store* t = store();
  if(!t)
    return;
  const double v = position / 10000.0;
  if(v == double(t->*level))
    return;
  t->*level = float(std::clamp(v, 0.0, 1.0));
  _process->updateViewer();
}

void StoreWidget::brightnessChanged(int position) { setLevel(&Store::brightness, position); }
void StoreWidget::opacityChanged(int position) { setLevel(&Store::opacity, position); }

void StoreWidget::colorMapClicked()
{
  if(!store())
    return;
  editTransferFunction();
  _process->updateViewer();
}

void StoreWidget::editTransferFunction()
{
  Store* t = store();
  if(!t)
    return;
  // A histogram of voxels that changed since it was made is made again.
  if(t->histogram().empty() || t->histogramStale())
    t->updateHistogram(65536);
  _editor.changeHistogram(t->histogram());
  _editor.changeBounds(t->bounds());
  // The editor serves every store: one of integer voxels gets the default range back, and so
  // does one of ranked values, which no linear range names.
  const FloatMapping& floats = t->floatMapping();
  const bool linear = floats.mapped && !floats.ranked;
  _editor.changeValueRange(linear ? std::make_pair(floats.low, floats.high) : std::make_pair(0.0, 65535.0));
  _editor.setTransferFunction(t->transferFct());
  _editor.setDefaultTransferFunction(t->rangeTransferFct());
  const int result = _editor.exec();
  // The store may have gone while the editor was open.
  t = store();
  if(result == QDialog::Accepted && t) {
    t->setTransferFct(_editor.transferFunction());
    _process->updateViewer();
  }
}

void StoreWidget::transferFunctionChanged(const TransferFunction& fct)
{
  Store* t = store();
  if(!t)
    return;
  t->setTransferFct(fct);
  _process->updateViewer();
}

}
