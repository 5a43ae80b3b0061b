/*
 * Shows a colour model as an expanded tree and lets the user edit it in place through the standard
 * colour picker. Edits go straight into the model, so cancelling relies on a backup the model
 * keeps: it is taken on opening, renewed by Ok and Apply, and restored by Cancel. With a null
 * model the widgets are built but nothing is shown or changed.
 */
#include "ColorEditorDlg.h"

#include "data/Colors.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

ColorEditorDlg::ColorEditorDlg(vlt::Colors* c, QWidget* parent, Qt::WindowFlags flags)
  : QDialog(parent, flags), colors(c)
{
  if(objectName().isEmpty())
    setObjectName("ColorEditorDlg");
  resize(403, 467);
  setWindowTitle("System Colors Editor");
  verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName("verticalLayout");
  colorsView = new QTreeView(this);
  colorsView->setObjectName("colorsView");
  verticalLayout->addWidget(colorsView);
  buttonBox = new QDialogButtonBox(this);
  buttonBox->setObjectName("buttonBox");
  buttonBox->setOrientation(Qt::Horizontal);
  buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel |
                                QDialogButtonBox::Reset);
  verticalLayout->addWidget(buttonBox);
  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Finds the on_<object>_<signal> slots by object name, so it must run after the children exist
  // and have been named; renaming a child without its slot would break the link.
  QMetaObject::connectSlotsByName(this);

  if(!colors)
    return;
  colors->backupColors();
  colorsView->setModel(colors);
  for(int i = 0; i < colors->rowCount(); ++i)
    colorsView->expand(colors->index(i, 0));
  colorsView->resizeColumnToContents(0);
}

void ColorEditorDlg::on_colorsView_doubleClicked(const QModelIndex& idx)
{
  if(!colors)
    return;
  const QColor c = colors->data(idx, Qt::DecorationRole).value<QColor>();
  // Rows without a colour of their own yield an invalid QColor and open no picker.
  if(!c.isValid())
    return;
  const QColor chosen = QColorDialog::getColor(c, this, "Change color");
  if(chosen.isValid())
    colors->setData(idx, chosen, Qt::DecorationRole);
}

void ColorEditorDlg::on_buttonBox_clicked(QAbstractButton* btn)
{
  if(!colors)
    return;
  switch(buttonBox->buttonRole(btn)) {
  case QDialogButtonBox::RejectRole:
    colors->restoreColors();
    break;
  case QDialogButtonBox::AcceptRole:
  case QDialogButtonBox::ApplyRole:
    colors->backupColors();
    break;
  default:
    break;
  }
}
