#pragma once

#include <QDialog>

class QColor;
class QDoubleSpinBox;
class QPushButton;
class QTableWidget;

namespace vlt {

class ColorMap;

// Editor of a colour map in place: one table row per colour (a button that opens a colour chooser)
// and one per channel (its lower and upper bound). Every change is written into the map at once and
// announced with update(), so the display follows while the dialog is open.
class ColorEditDlg : public QDialog {
  Q_OBJECT
public:
  ColorEditDlg(ColorMap& map, QWidget* parent = nullptr);

  const ColorMap& colorMap() const { return _map; }
  QTableWidget* colorTable() const { return _colors; }
  QTableWidget* boundTable() const { return _bounds; }

public Q_SLOTS:
  // Sets colour index of the map; false (and no change) for an index outside the map or an
  // invalid colour.
  bool setColor(int index, const QColor& color);
  // Sets the lower (end 0) or upper (end 1) bound of a channel; false for an unknown channel or
  // end, or a value that is not finite.
  bool setBound(int channel, int end, double value);

Q_SIGNALS:
  void update();

private:
  void chooseColor(int index);
  void showColor(int index);

  ColorMap& _map;
  QTableWidget* _colors = nullptr;
  QTableWidget* _bounds = nullptr;
};

}
