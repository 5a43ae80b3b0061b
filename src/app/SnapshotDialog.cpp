/*
 * Builds the snapshot form and limits what can be entered through the ranges of its controls. The
 * controls are public, so a caller can fill them before running the dialog and read them after. OK
 * and Cancel only set the dialog's result; neither resets a value.
 */
#include "SnapshotDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

SnapshotDialog::SnapshotDialog(QWidget* parent) : QDialog(parent)
{
  setObjectName("SnapshotDialog");
  setWindowTitle(tr("Snapshot settings"));
  // The dialog owns each box as its parent. Width and height start at 1, since setRange lifts the
  // initial 0 to the lower limit.
  const auto spin = [this](const char* name, int low, int high) {
    auto* box = new QSpinBox(this);
    box->setObjectName(name);
    box->setRange(low, high);
    return box;
  };
  imageWidth = spin("imageWidth", 1, 32767);
  imageHeight = spin("imageHeight", 1, 32767);
  quality = spin("quality", 0, 100);
  quality->setValue(95);
  oversampling = new QDoubleSpinBox(this);
  oversampling->setObjectName("oversampling");
  oversampling->setRange(0.1, 64.0);
  // One decimal is the fewest that can hold the lower limit of 0.1, which keeps the factor above
  // zero.
  oversampling->setDecimals(1);
  oversampling->setValue(1.0);
  whiteBackground = new QCheckBox(tr("White background"), this);
  whiteBackground->setObjectName("whiteBackground");
  expandFrustum = new QCheckBox(tr("Widen the view to the image's shape"), this);
  expandFrustum->setObjectName("expandFrustum");
  expandFrustum->setChecked(true);

  // Made without a parent; addLayout below hands it to the dialog's main layout.
  auto* form = new QFormLayout;
  form->addRow(tr("Width"), imageWidth);
  form->addRow(tr("Height"), imageHeight);
  form->addRow(tr("Quality"), quality);
  form->addRow(tr("Oversampling"), oversampling);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(whiteBackground);
  layout->addWidget(expandFrustum);
  layout->addWidget(buttons);
}
