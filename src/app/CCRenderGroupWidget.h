#pragma once

#include "ui_CCRenderGroupWidget.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace vlt {

class ColorMap;

// One render group of a cell complex: whether it is drawn, what it is coloured by, and a button
// for the colour map of that choice.
class CCRenderGroupWidget : public QWidget {
  Q_OBJECT
public:
  CCRenderGroupWidget(QWidget* parent, const QString& group);

  const QString& groupName() const { return _group; }
  bool rowEnabled() const { return _enabled; }

  // Sets the check box while the row is enabled.
  void setChecked(bool on);
  // The row is usable when asked to be and it has choices; disabling keeps the check state.
  // The row widget itself stays enabled; its controls follow.
  void setEnabled(bool on);
  QString currentChoice() const;
  // Makes the first item equal to the choice current; false when there is none.
  bool setRCTo(const QString& choice);
  // Fills the choices and returns the one shown.
  QString updateChoices(const QStringList& choices, const QString& choice);
  // The row was told about a colour map: its button works while the row is enabled.
  void updateCmapEnabled(const ColorMap& map);

  Ui_CCRenderGroupWidget ui;

Q_SIGNALS:
  void toggled(bool on);
  void indexChanged(const QString& choice);
  void colorMapClicked();

private:
  void updateControls();

  QString _group;
  bool _hasColorMap = false;
  bool _enabled = false;
};

}
