#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

// The image settings of an interactive snapshot: its size in pixels, the writer's quality, the
// oversampling factor, a white background and whether the view is widened (rather than cropped)
// where the image's aspect ratio differs from the widget's. Made once and kept, so the controls
// the snapshot does not set keep their last values.
class SnapshotDialog : public QDialog {
  Q_OBJECT
public:
  explicit SnapshotDialog(QWidget* parent = nullptr);

  QSpinBox* imageWidth;
  QSpinBox* imageHeight;
  QSpinBox* quality;
  QDoubleSpinBox* oversampling;
  QCheckBox* whiteBackground;
  QCheckBox* expandFrustum;
};
