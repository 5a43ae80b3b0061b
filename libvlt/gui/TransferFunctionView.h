#pragma once

#include "data/TransferFunction.h"

#include <QWidget>

#include <vector>

namespace vlt {

// The picture of a store's colour map over its values: the histogram of the voxels (log counts) in
// grey, the function's opacity as a curve over it, and its colours as a band along the foot.
// Positions 0 to 1 run from left to right over the histogram's whole range.
class TransferFunctionView : public QWidget {
  Q_OBJECT
public:
  explicit TransferFunctionView(QWidget* parent = nullptr);

  void setTransferFunction(const TransferFunction& fct);
  void setHistogram(const std::vector<double>& histogram);

  // The height of each of `columns` columns, from 0 to 1: the log of one more than the count of
  // the bins falling into the column, over that of the fullest column. All 0 without counts.
  static std::vector<double> columnHeights(const std::vector<double>& histogram, int columns);

  QSize sizeHint() const override { return {400, 150}; }
  QSize minimumSizeHint() const override { return {120, 60}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TransferFunction _fct;
  std::vector<double> _histogram;
};

}
