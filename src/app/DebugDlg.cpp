/*
 * Passes the peeling choices of a small form to fields of the viewer and repaints it after each
 * change. A null viewer leaves the form usable but without effect.
 */
#include "DebugDlg.h"

#include "VexolithViewer.h"
#include "ui_DebugDlg.h"

DebugDlg::DebugDlg(VexolithViewer* viewer, QWidget* parent, Qt::WindowFlags flags)
  : QDialog(parent, flags), viewer_(viewer), ui_(std::make_unique<Ui_DebugDlg>())
{
  ui_->setupUi(this);
  if(viewer_) {
    // Copies the form's starting state by hand, as the slots report only later changes.
    viewer_->debugPeelSlice = ui_->peeling->isChecked() ? ui_->peelingSlice->value() : -1;
    viewer_->debugPeelingType = ui_->peelingType->currentIndex();
  }
}

// Defined here, where Ui_DebugDlg is complete, as unique_ptr needs to delete it.
DebugDlg::~DebugDlg() = default;

void DebugDlg::on_peeling_toggled(bool on)
{
  if(!viewer_)
    return;
  viewer_->debugPeelSlice = on ? ui_->peelingSlice->value() : -1;
  viewer_->updateAll();
}

void DebugDlg::on_peelingSlice_valueChanged(int value)
{
  if(!viewer_)
    return;
  viewer_->debugPeelSlice = value;
  viewer_->updateAll();
}

void DebugDlg::on_peelingType_currentIndexChanged(int index)
{
  if(!viewer_)
    return;
  viewer_->debugPeelingType = index;
  viewer_->updateAll();
}
