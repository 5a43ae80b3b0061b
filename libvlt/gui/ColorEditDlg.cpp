/*
 * Edits a colour map through two tables whose rows are made once, in the constructor, from the
 * map's colours and channels. A click on a colour button goes through chooseColor to setColor, and
 * an edited spin box goes to setBound; both check their input, write into the map, refresh the
 * widget and emit update(). The map is held by reference, so it has to outlive the dialog.
 */
#include "ColorEditDlg.h"

#include "data/ColorMap.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace vlt {

namespace {

QColor toQColor(const Color<unsigned char>& c) { return QColor(c[0], c[1], c[2], c[3]); }

QString channelName(const ColorMap::ChannelMap& ch, int i)
{
  // Channels count from 0 but are shown from 1, so an unnamed channel 0 reads "Channel 1".
  return ch.name.isEmpty() ? QString("Channel %1").arg(i + 1) : ch.name;
}

}

ColorEditDlg::ColorEditDlg(ColorMap& map, QWidget* parent) : QDialog(parent), _map(map)
{
  setWindowTitle("Colour Map");
  auto* layout = new QVBoxLayout(this);

  layout->addWidget(new QLabel("Colours", this));
  _colors = new QTableWidget(int(_map.colors.size()), 1, this);
  _colors->setHorizontalHeaderLabels({"Colour"});
  _colors->horizontalHeader()->setStretchLastSection(true);
  for(int i = 0; i < _colors->rowCount(); ++i) {
    auto* button = new QPushButton(_colors);
    connect(button, &QPushButton::clicked, this, [this, i] { chooseColor(i); });
    _colors->setCellWidget(i, 0, button);
    // showColor finds the button through the table, so this has to follow setCellWidget.
    showColor(i);
  }
  layout->addWidget(_colors);

  layout->addWidget(new QLabel("Bounds", this));
  _bounds = new QTableWidget(int(_map.channels.size()), 2, this);
  _bounds->setHorizontalHeaderLabels({"Lower", "Upper"});
  _bounds->horizontalHeader()->setStretchLastSection(true);
  const double big = std::numeric_limits<double>::max();
  for(int c = 0; c < _bounds->rowCount(); ++c) {
    _bounds->setVerticalHeaderItem(c, new QTableWidgetItem(channelName(_map.channels[c], c)));
    for(int end = 0; end < 2; ++end) {
      auto* spin = new QDoubleSpinBox(_bounds);
      spin->setDecimals(6);
      spin->setRange(-big, big);
      const double b = _map.channels[c].bounds[end];
      // A bound that is not finite cannot be shown; the spin box keeps 0 until it is edited.
      if(std::isfinite(b))
        spin->setValue(b);
      // Connected only after the starting value is set, so that filling the table neither rounds
      // the map's bounds nor emits update().
      connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
              [this, c, end](double v) { setBound(c, end, v); });
      _bounds->setCellWidget(c, end, spin);
    }
  }
  layout->addWidget(_bounds);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button reports through rejected, yet closing counts as acceptance because the
  // changes are already in the map.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
  layout->addWidget(buttons);
}

void ColorEditDlg::showColor(int index)
{
  auto* button = qobject_cast<QPushButton*>(_colors->cellWidget(index, 0));
  if(!button)
    return;
  const QColor c = toQColor(_map.colors[index]);
  button->setText(c.name(QColor::HexArgb));
  // The text carries the alpha as well, while the background uses the name without it and so is
  // opaque.
  button->setStyleSheet(QString("background-color: %1").arg(c.name()));
}

void ColorEditDlg::chooseColor(int index)
{
  if(index < 0 || std::size_t(index) >= _map.colors.size())
    return;
  const QColor c = QColorDialog::getColor(toQColor(_map.colors[index]), this, "Colour",
                                          QColorDialog::ShowAlphaChannel);
  if(c.isValid())
    setColor(index, c);
}

bool ColorEditDlg::setColor(int index, const QColor& color)
{
  if(index < 0 || std::size_t(index) >= _map.colors.size() || !color.isValid())
    return false;
  const Color<unsigned char> c(color.red(), color.green(), color.blue(), color.alpha());
  Color<unsigned char>& target = _map.colors[index];
  // An unchanged colour still counts as success but emits nothing, which spares listeners a
  // needless redraw.
  if(target[0] == c[0] && target[1] == c[1] && target[2] == c[2] && target[3] == c[3])
    return true;
  target = c;
  showColor(index);
  Q_EMIT update();
  return true;
}

bool ColorEditDlg::setBound(int channel, int end, double value)
{
  if(channel < 0 || std::size_t(channel) >= _map.channels.size() || end < 0 || end > 1
     || !std::isfinite(value))
    return false;
  double& bound = _map.channels[channel].bounds[end];
  if(bound == value)
    return true;
  bound = value;
  // The spin box keeps 6 decimals while the map keeps the full value: 0.12345678 is stored as
  // given and shown as 0.123457. Without the blocker, valueChanged would call setBound again with
  // the rounded number and overwrite the exact one.
  if(auto* spin = qobject_cast<QDoubleSpinBox*>(_bounds->cellWidget(channel, end))) {
    const QSignalBlocker block(spin);
    spin->setValue(value);
  }
  Q_EMIT update();
  return true;
}

}
