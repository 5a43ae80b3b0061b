#pragma once

#include "ui_StackWidget.h"

#include "geom/Vector.h"

#include <QString>
#include <QWidget>

namespace vlt {

class Process;
class Stack;

// "512x512x100    0.5x0.5x1µm": voxel counts, then voxel size in the shortest form.
QString stackSizeText(const Vector<3, unsigned>& size, const Vector<3, double>& step);

// Display switches and scale factors of one stack, looked up by name on every action so a stack
// removed by a process is simply not found.
class StackWidget : public QWidget {
  Q_OBJECT
public:
  explicit StackWidget(QWidget* parent = nullptr);

  void initialize(Process* process) { _process = process; }
  const QString& stackName() const { return _stackName; }

  Ui_StackWidget ui;

public Q_SLOTS:
  void setStack(const QString& name);
  void reload();
  void showTransToggled(bool on);
  void showBBoxToggled(bool on);
  void showScaleToggled(bool on);
  void tieScalesToggled(bool on);
  void scaleXChanged(int position) { scaleChanged(0, position); }
  void scaleYChanged(int position) { scaleChanged(1, position); }
  void scaleZChanged(int position) { scaleChanged(2, position); }

private:
  Stack* stack() const;
  void scaleChanged(int axis, int position);
  void enableScales(bool on);

  Process* _process = nullptr;
  QString _stackName;
};

}
