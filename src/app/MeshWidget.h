#pragma once

#include "ui_MeshWidget.h"

#include <QString>
#include <QWidget>

namespace vlt {

class Mesh;
class Process;

// How the mesh of the selected stack is drawn. The panel keeps only the stack's name; every
// control writes into the mesh found now and asks for a redraw.
class MeshWidget : public QWidget {
  Q_OBJECT
public:
  explicit MeshWidget(QWidget* parent = nullptr);

  void initialize(Process* process);
  const QString& stackName() const { return _stackName; }
  // False while the mesh type carries no switches and levels of its own: the check boxes and
  // sliders then have nothing to write to and are disabled.

  Ui_MeshWidget ui;

public Q_SLOTS:
  void setStack(QString name);
  void reload();
  void cullingToggled(bool on);
  void blendingToggled(bool on);
  void cellClippingToggled(bool on);
  void shadingToggled(bool on);
  void opacityChanged(int position);
  void explodeChanged(int position);
  void brightnessChanged(int position);
  void loadSignalChoices();
  void loadHeatChoices();
  void loadLabelingChoices();
  void signalChanged(QString name);
  void heatChanged(QString name);
  void labelingChanged(QString name);

private:
  Mesh* mesh(int flags) const;
  // Writes a setting when it differs; false when nothing was written.
  bool writeSetting(int setting, double value);
  void choiceMade();

  Process* _process = nullptr;
  QString _stackName;
  bool _loadingSignal = false;
  bool _loadingLabeling = false;
  bool _loadingHeat = false;
};

}
