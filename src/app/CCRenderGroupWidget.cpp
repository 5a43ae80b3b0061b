/*
 * Keeps one row of controls in step with an enabled flag and a list of choices, and passes the
 * controls' signals on to the owner. updateControls() derives the state of the controls from that
 * flag. Fill the choices before enabling or checking the row, since a row without choices refuses
 * both.
 */
#include "CCRenderGroupWidget.h"

#include <algorithm>

namespace vlt {

CCRenderGroupWidget::CCRenderGroupWidget(QWidget* parent, const QString& group) : QWidget(parent), _group(group)
{
  ui.setupUi(this);
  ui.visibleName->setText(group);
  connect(ui.visibleName, &QCheckBox::toggled, this, &CCRenderGroupWidget::toggled);
  connect(ui.renderChoose, &QComboBox::currentTextChanged, this, &CCRenderGroupWidget::indexChanged);
  connect(ui.colorMapButton, &QPushButton::clicked, this, &CCRenderGroupWidget::colorMapClicked);
  updateControls();
}

void CCRenderGroupWidget::setChecked(bool on)
{
  if(_enabled)
    ui.visibleName->setChecked(on);
}

void CCRenderGroupWidget::setEnabled(bool on)
{
  _enabled = on && ui.renderChoose->count() > 0;
  updateControls();
}

void CCRenderGroupWidget::updateControls()
{
  ui.visibleName->setEnabled(_enabled);
  ui.renderChoose->setEnabled(_enabled);
  ui.colorMapButton->setEnabled(_enabled && _hasColorMap);
}

QString CCRenderGroupWidget::currentChoice() const { return ui.renderChoose->currentText(); }

bool CCRenderGroupWidget::setRCTo(const QString& choice)
{
  const int i = ui.renderChoose->findText(choice, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if(i < 0)
    return false;
  ui.renderChoose->setCurrentIndex(i);
  return true;
}

QString CCRenderGroupWidget::updateChoices(const QStringList& choices, const QString& choice)
{
  if(choices.isEmpty()) {
    ui.renderChoose->clear();
    setEnabled(false);
    return choice;
  }
  QStringList shown;
  for(int i = 0; i < ui.renderChoose->count(); ++i)
    shown << ui.renderChoose->itemText(i);
  // An unchanged list is not refilled, which spares the signals that clear() and addItems() would
  // send.
  if(shown == choices) {
    setRCTo(choice);
    setEnabled(true);
    return choice;
  }
  ui.renderChoose->clear();
  ui.renderChoose->addItems(choices);
  // A choice not in the list gives index -1, raised to 0: with choices A and B and the choice C,
  // the row shows and returns A.
  ui.renderChoose->setCurrentIndex(std::max(0, int(choices.indexOf(choice))));
  const QString current = ui.renderChoose->currentText();
  setRCTo(current);
  setEnabled(true);
  return current;
}

void CCRenderGroupWidget::updateCmapEnabled(const ColorMap&)
{
  _hasColorMap = true;
  updateControls();
}

}
