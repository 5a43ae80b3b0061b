/*
 * Draws a histogram, a colour band and the opacity curve of a transfer function over the span
 * _first to _last, and turns mouse drags into signals. placeOf and valueAt convert between
 * function and widget coordinates, so painting and picking agree. A drag changes nothing here: it
 * emits pointDragged, and the picture follows once setTransferFunction hands back the edited
 * function. _dragged is an index into the points and is valid only while the drag leaves their
 * order alone.
 */
#include "gui/TransferFunctionView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vlt {

namespace {
constexpr int bandHeight = 10;  // the colour band at the foot
constexpr double grabRadius = 6.0;  // how near a press must come to a point to take it
}

TransferFunctionView::TransferFunctionView(QWidget* parent) : QWidget(parent)
{
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TransferFunctionView::setTransferFunction(const TransferFunction& fct)
{
  _fct = fct;
  update();
}

void TransferFunctionView::setHistogram(const std::vector<double>& histogram)
{
  _histogram = histogram;
  update();
}

void TransferFunctionView::setSpan(double first, double last)
{
  // Written as a negated condition so that NaN also falls back to the full span. Keeping first
  // below last means placeOf never divides by zero.
  if(!(first >= 0.0 && last <= 1.0 && first < last)) {
    first = 0.0;
    last = 1.0;
  }
  _first = first;
  _last = last;
  update();
}

std::vector<double> TransferFunctionView::columnHeights(const std::vector<double>& histogram, int columns)
{
  return columnHeights(histogram, columns, 0.0, 1.0);
}

std::vector<double> TransferFunctionView::columnHeights(const std::vector<double>& histogram, int columns,
                                                        double first, double last)
{
  std::vector<double> heights(size_t(std::max(columns, 0)), 0.0);
  if(heights.empty() || histogram.empty())
    return heights;
  // The bins of the span: from the one holding `first` to the one holding `last`.
  const size_t bins = histogram.size();
  // Position 1.0 would give an index one past the end, hence the limit to the last bin.
  const auto binOf = [bins](double p) { return std::min(bins - 1, size_t(std::clamp(p, 0.0, 1.0) * double(bins))); };
  // With 10 bins, a span of 0.25 to 0.5 runs from bin 2 to bin 5, so n is 4.
  const size_t start = binOf(first), n = std::max(binOf(last), start) - start + 1, m = heights.size();
  // Each column sums the bins of its share of the span; with fewer bins than columns a bin
  // spans several columns.
  for(size_t c = 0; c < m; ++c) {
    // With 10 bins on 4 columns, column 1 sums bins 2 to 4. With 4 bins on 8 columns, columns 2
    // and 3 both show bin 1; the max gives each column at least one bin.
    const size_t from = c * n / m, to = std::max(from + 1, (c + 1) * n / m);
    for(size_t i = from; i < to; ++i)
      heights[c] += std::max(histogram[start + i], 0.0);
  }
  const double fullest = *std::max_element(heights.begin(), heights.end());
  // All counts are zero here, and scaling would divide by log1p(0), which is 0.
  if(fullest <= 0.0)
    return heights;
  // Counts span orders of magnitude (a background peak beside a few bright cells): a log scale
  // keeps the small ones in sight.
  const double top = std::log1p(fullest);
  // Sums of 9 and 99 become 0.5 and 1, where a linear scale would give about 0.09 and 1.
  for(double& h : heights)
    h = std::log1p(h) / top;
  return heights;
}

int TransferFunctionView::plotHeight() const { return std::max(height() - bandHeight, 1); }

QPointF TransferFunctionView::placeOf(double position, double opacity) const
{
  // x is not limited, so a position outside the span lands outside the widget; callers that need a
  // visible point test the span first.
  const double x = (position - _first) / (_last - _first) * (width() - 1);
  const double y = (1.0 - std::clamp(opacity, 0.0, 1.0)) * (plotHeight() - 1);
  return {x, y};
}

// Inverse of placeOf inside the widget. A place outside counts as the nearest edge, so a drag
// beyond the border yields the end of the span or opacity 0 or 1. A widget one pixel wide or high
// would divide by zero, hence the fixed results.
std::pair<double, double> TransferFunctionView::valueAt(const QPointF& place) const
{
  const double across = width() > 1 ? std::clamp(place.x() / (width() - 1), 0.0, 1.0) : 0.0;
  const double up = plotHeight() > 1 ? 1.0 - std::clamp(place.y() / (plotHeight() - 1), 0.0, 1.0) : 1.0;
  return {_first + across * (_last - _first), up};
}

void TransferFunctionView::mousePressEvent(QMouseEvent* event)
{
  _dragged = -1;
  if(event->button() != Qt::LeftButton)
    return;
  // The nearest drawn point within reach.
  double nearest = grabRadius;
  const auto& pts = _fct.points();
  for(size_t i = 0; i < pts.size(); ++i) {
    if(pts[i].first < _first || pts[i].first > _last)
      continue;
    const QPointF d = placeOf(pts[i].first, pts[i].second[3]) - event->localPos();
    const double distance = std::hypot(d.x(), d.y());
    // On equal distance the later point wins, which is also the one painted on top.
    if(distance <= nearest) {
      nearest = distance;
      _dragged = int(i);
    }
  }
}

void TransferFunctionView::mouseMoveEvent(QMouseEvent* event)
{
  if(_dragged < 0)
    return;
  const std::pair<double, double> at = valueAt(event->localPos());
  Q_EMIT pointDragged(_dragged, at.first, at.second);
}

void TransferFunctionView::mouseReleaseEvent(QMouseEvent* event)
{
  if(event->button() == Qt::LeftButton)
    _dragged = -1;
}

void TransferFunctionView::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const int w = width();
  const int plot = plotHeight();
  p.fillRect(rect(), Qt::white);

  // One height for each pixel column, so x indexes it directly below.
  const std::vector<double> heights = columnHeights(_histogram, w, _first, _last);
  const QColor bars(150, 155, 165);
  for(int x = 0; x < w; ++x) {
    const int bar = int(std::lround(heights[size_t(x)] * plot));
    if(bar > 0)
      p.fillRect(x, plot - bar, 1, bar, bars);
  }

  const auto positionAt = [this](int x) { return valueAt(QPointF(x, 0)).first; };
  for(int x = 0; x < w; ++x) {
    const Color<float> c = _fct.rgba(positionAt(x));
    // The band leaves out the alpha, so colours show even where the function is transparent.
    p.fillRect(x, plot, 1, bandHeight, QColor::fromRgbF(c[0], c[1], c[2]));
  }

  if(_fct.empty())
    return;
  QPainterPath curve;
  for(int x = 0; x < w; ++x) {
    // Only y is used, so the position passed in does not matter.
    const double y = placeOf(0.0, _fct.rgba(positionAt(x))[3]).y();
    if(x == 0)
      curve.moveTo(x, y);
    else
      curve.lineTo(x, y);
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 40, 40), 2));
  p.drawPath(curve);
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(120, 20, 20), 1));
  // The same span test as in mousePressEvent, so only points that are drawn can be grabbed.
  for(const TransferFunction::Point& pt : _fct.points())
    if(pt.first >= _first && pt.first <= _last)
      p.drawEllipse(placeOf(pt.first, pt.second[3]), 3.5, 3.5);
}

}
