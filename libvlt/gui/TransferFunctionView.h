#pragma once

#include "data/TransferFunction.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace vlt {

// The picture of a store's colour map over its values: the histogram of the voxels (log counts) in
// grey, the function's opacity as a curve over it, and its colours as a band along the foot.
// The picture spans the positions of setSpan from left to right (at first 0 to 1, the whole range
// of the histogram), so that 8-bit values do not crowd into the first column. A point is dragged
// with the left button: pointDragged reports where the mouse puts it (position across, opacity up);
// the view changes nothing itself.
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

Q_SIGNALS:
  void pointDragged(int index, double position, double opacity);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  // The height of the curve's area above the colour band.
  int plotHeight() const;
  // Where a point is drawn, and the position and opacity at a place of the picture.
  QPointF placeOf(double position, double opacity) const;
  std::pair<double, double> valueAt(const QPointF& place) const;

  TransferFunction _fct;
  std::vector<double> _histogram;
  double _first = 0.0, _last = 1.0;
  int _dragged = -1;  // the point held by the mouse
};

}
