#pragma once

#include <QSlider>

class QAbstractSlider;
class QMouseEvent;

// Moves a slider to a position worked out from a stored value. Inside the range the slider's
// signal runs as usual (the stored value snaps to the slider's grid); a position outside it is
// shown at the end of the range without writing that end back, so showing a value never changes it.
void showOnSlider(QAbstractSlider* slider, double position);

// A slider that goes back to a default value when double-clicked. The default always lies within
// the range: values outside it are refused, and a range change pulls it inside.
class ResetableSlider : public QSlider {
  Q_OBJECT
public:
  explicit ResetableSlider(QWidget* parent = nullptr);
  ResetableSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

  int defaultValue() const { return _default; }

public Q_SLOTS:
  void setValueAsDefault();
  void setDefaultValue(int val);
  void resetValue();

Q_SIGNALS:
  void reset();

protected Q_SLOTS:
  void checkDefaultValue(int min, int max);

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void connectSelf();

  int _default = 0;
};
