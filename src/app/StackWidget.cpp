#include "StackWidget.h"

#include "base/Units.h"
#include "ResetableSlider.h"

#include "core/Process.h"
#include "data/Stack.h"

#include <cmath>

namespace vlt {

namespace {

// Steps read from files are often floats widened to double: six significant digits show them as
// written rather than with the float's binary tail.
QString significant(double v) { return QString::number(v, 'g', 6); }

// Slider position and scale factor: position 0 is factor 1, the range covers 0 to 2.
double factorAt(int position) { return position / 10000.0 + 1.0; }
double positionOf(double factor) { return std::trunc((factor - 1.0) * 10000.0); }

}

QString stackSizeText(const Vector<3, unsigned>& size, const Vector<3, double>& step)
{
  return QString("%1x%2x%3    %4x%5x%6")
           .arg(size[0])
           .arg(size[1])
           .arg(size[2])
           .arg(significant(step[0]))
           .arg(significant(step[1]))
           .arg(significant(step[2]))
         + UM;
}

StackWidget::StackWidget(QWidget* parent) : QWidget(parent)
{
  ui.setupUi(this);
  connect(ui.showTrans, &QCheckBox::toggled, this, &StackWidget::showTransToggled);
  connect(ui.showBBox, &QCheckBox::toggled, this, &StackWidget::showBBoxToggled);
  connect(ui.showScale, &QCheckBox::toggled, this, &StackWidget::showScaleToggled);
  connect(ui.tieScales, &QCheckBox::toggled, this, &StackWidget::tieScalesToggled);
  connect(ui.scaleX, &QSlider::valueChanged, this, &StackWidget::scaleXChanged);
  connect(ui.scaleY, &QSlider::valueChanged, this, &StackWidget::scaleYChanged);
  connect(ui.scaleZ, &QSlider::valueChanged, this, &StackWidget::scaleZChanged);
}

Stack* StackWidget::stack() const { return _process ? _process->getStack(_stackName, Process::CurrentStack) : nullptr; }

void StackWidget::setStack(const QString& name)
{
  _stackName = name;
  if(!name.isEmpty())
    reload();
}

void StackWidget::reload()
{
  // The controls keep their signals: handlers find equal values, sliders snap the factor to their grid.
  if(!stack())
    return;
  ui.showTrans->setChecked(stack()->showTrans());
  ui.showBBox->setChecked(stack()->showBBox());
  ui.showScale->setChecked(stack()->showScale());
  ui.tieScales->setChecked(stack()->tieScales());
  // The stack may be gone after any handler that ran above; look it up before each step.
  if(Stack* s = stack())
    showOnSlider(ui.scaleX, positionOf(s->scale()[0]));
  if(Stack* s = stack())
    showOnSlider(ui.scaleY, positionOf(s->scale()[1]));
  if(Stack* s = stack())
    showOnSlider(ui.scaleZ, positionOf(s->scale()[2]));
  if(Stack* s = stack()) {
    enableScales(s->showScale());
    ui.stackSize->setText(stackSizeText(s->size(), s->step()));
  }
}

void StackWidget::enableScales(bool on)
{
  ui.tieScales->setEnabled(on);
  ui.scaleX->setEnabled(on);
  ui.scaleY->setEnabled(on);
  ui.scaleZ->setEnabled(on);
}

void StackWidget::showTransToggled(bool on)
{
  Stack* s = stack();
  if(!s || s->showTrans() == on)
    return;
  s->setShowTrans(on);
  _process->updateViewer();
}

void StackWidget::showBBoxToggled(bool on)
{
  Stack* s = stack();
  if(!s || s->showBBox() == on)
    return;
  s->setShowBBox(on);
  _process->updateViewer();
}

void StackWidget::showScaleToggled(bool on)
{
  Stack* s = stack();
  if(!s)
    return;
  enableScales(on);
  if(s->showScale() == on)
    return;
  s->setShowScale(on);
  _process->updateViewer();
}

void StackWidget::tieScalesToggled(bool on)
{
  Stack* s = stack();
  if(!s || s->tieScales() == on)
    return;
  s->setTieScales(on);
  _process->updateViewer();
}

void StackWidget::scaleChanged(int axis, int position)
{
  Stack* s = stack();
  if(!s)
    return;
  const double f = factorAt(position);
  if(f == s->scale()[axis])
    return;
  if(s->tieScales()) {
    s->setScale(Vector<3, double>(f, f, f));
    // The other sliders follow; their handlers then find their factors equal.
    ResetableSlider* sliders[] = {ui.scaleX, ui.scaleY, ui.scaleZ};
    for(int k = 0; k < 3; ++k)
      if(k != axis)
        sliders[k]->setValue(position);
  } else {
    Vector<3, double> scale = s->scale();
    scale[axis] = f;
    s->setScale(scale);
  }
  _process->updateViewer();
}

}
