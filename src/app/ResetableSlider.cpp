/*
 * Keeps a default value for a slider and returns to it on a double click, and places sliders from
 * stored numbers. The double click only emits reset; the connection made in both constructors
 * turns that into resetValue, so other listeners can react to the same signal.
 */
#include "ResetableSlider.h"

#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

ResetableSlider::ResetableSlider(QWidget* parent) : QSlider(parent) { connectSelf(); }

ResetableSlider::ResetableSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
  connectSelf();
}

void ResetableSlider::connectSelf()
{
  connect(this, &QSlider::rangeChanged, this, &ResetableSlider::checkDefaultValue);
  connect(this, &ResetableSlider::reset, this, &ResetableSlider::resetValue);
}

void ResetableSlider::setValueAsDefault() { setDefaultValue(value()); }

void ResetableSlider::setDefaultValue(int val)
{
  if(val >= minimum() && val <= maximum())
    _default = val;
}

void ResetableSlider::resetValue() { setValue(_default); }

// For example, a default of 50 becomes 60 when the range changes to 60..80.
void ResetableSlider::checkDefaultValue(int min, int max) { _default = std::min(std::max(_default, min), max); }

void ResetableSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
  // The base handler is not called, as it would treat the event as another mouse press.
  Q_EMIT reset();
  event->accept();
}

void showOnSlider(QAbstractSlider* slider, double position)
{
  if(position >= slider->minimum() && position <= slider->maximum()) {
    slider->setValue(int(position));
    return;
  }
  // A NaN position also ends here, as it fails both comparisons above, and is shown at the
  // minimum.
  const QSignalBlocker block(slider);
  slider->setValue(position > slider->maximum() ? slider->maximum() : slider->minimum());
}
