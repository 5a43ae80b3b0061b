#pragma once

#include "data/TransferFunction.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace vlt {

// The picture of a store's colour map over its values: the histogram of the voxels (log counts) in
// grey, the function's opacity as a curve over it, and its colours as a band along the foot.
// The picture spans the positions of setSpan from left to right (at first 0 to 1, the whole range
// of the histogram), so that 8-bit values do not crowd into the first column.
class TransferFunctionView : public QWidget {
  Q_OBJECT
public:
  explicit TransferFunctionView(QWidget* parent = nullptr);

  void setTransferFunction(const TransferFunction& fct);
  void setHistogram(const std::vector<double>& histogram);
  // The positions (0 to 1) at the left and right edge; a span that is empty or reversed shows 0 to 1.
  void setSpan(double first, double last);
  std::pair<double, double> span() const { return {_first, _last}; }

  // The height of each of `columns` columns, from 0 to 1: the log of one more than the count of
  // the bins falling into the column, over that of the fullest column. All 0 without counts.
  static std::vector<double> columnHeights(const std::vector<double>& histogram, int columns);
  // The same over the bins from `first` to `last` (positions 0 to 1 of the histogram's range).
  static std::vector<double> columnHeights(const std::vector<double>& histogram, int columns, double first,
                                           double last);

  QSize sizeHint() const override { return {400, 150}; }
  QSize minimumSizeHint() const override { return {120, 60}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TransferFunction _fct;
  std::vector<double> _histogram;
  double _first = 0.0, _last = 1.0;
};

}
