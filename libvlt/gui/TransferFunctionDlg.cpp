/*
 * Edits a transfer function through a table and a picture that both show the same _fct. Each edit
 * changes _fct and ends in changed(), which refills the table and the picture and then emits
 * changedTransferFunction; setTransferFunction refreshes them without the signal. A table row is
 * the index of a point in _fct.points(), so rows are checked before use and looked up again after
 * a point is added or moved. Positions are held as 0 to 1 and converted by valueOf and positionOf
 * only for display and typed input.
 */
#include "gui/TransferFunctionDlg.h"

#include "gui/TransferFunctionView.h"

#include <QColor>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vlt {

namespace {

enum Column { PositionColumn = 0, ColorColumn = 1 };

QString colorText(const Color<float>& c)
{
  const Color<unsigned char> b(c);
  return QString("%1 %2 %3 %4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

}

TransferFunctionDlg::TransferFunctionDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
  setWindowTitle("Transfer function");
  auto* layout = new QVBoxLayout(this);

  _range = new QLabel(this);
  layout->addWidget(_range);

  _view = new TransferFunctionView(this);
  _view->setObjectName("transferFunctionView");
  layout->addWidget(_view, 1);

  _table = new QTableWidget(0, 2, this);
  _table->setHorizontalHeaderLabels({"Position", "Colour (RGBA)"});
  _table->horizontalHeader()->setStretchLastSection(true);
  _table->verticalHeader()->hide();
  _table->setSelectionBehavior(QAbstractItemView::SelectRows);
  _table->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(_table);

  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton("Add", this);
  auto* remove = new QPushButton("Remove", this);
  auto* color = new QPushButton("Colour...", this);
  add->setObjectName("addPoint");
  remove->setObjectName("removePoint");
  color->setObjectName("editColor");
  for(QPushButton* b : {add, remove, color}) {
    // Push buttons in a dialog are auto-default, so Enter, as when finishing a table edit, could
    // otherwise press one of these.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  layout->addLayout(buttons);

  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, this);
  layout->addWidget(box);

  connect(add, &QPushButton::clicked, this, &TransferFunctionDlg::addPoint);
  connect(remove, &QPushButton::clicked, this, &TransferFunctionDlg::removePoint);
  connect(color, &QPushButton::clicked, this, &TransferFunctionDlg::editColor);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(box->button(QDialogButtonBox::Reset), &QPushButton::clicked, this, &TransferFunctionDlg::reset);
  connect(_view, &TransferFunctionView::pointDragged, this, &TransferFunctionDlg::dragPoint);
  connect(_table, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
    if(column == ColorColumn)
      editColor();
  });
  // The edit is applied after the table has finished with the item, since applying it refills
  // the table and may drop that row.
  connect(_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if(item->column() != PositionColumn)
      return;
    const int row = item->row();
    const QString text = item->text();
    QMetaObject::invokeMethod(this, [this, row, text] { positionEdited(row, text); }, Qt::QueuedConnection);
  });

  fillTable(-1);
  showRange();
}

void TransferFunctionDlg::setTransferFunction(const TransferFunction& fct)
{
  // The copy in _given is what reset returns to while no default has been set.
  _fct = _given = fct;
  fillTable(-1);
}

void TransferFunctionDlg::setDefaultTransferFunction(const TransferFunction& fct)
{
  _default = fct;
  _hasDefault = true;
}

void TransferFunctionDlg::changeHistogram(std::vector<double> histogram)
{
  _histogram = std::move(histogram);
  _view->setHistogram(_histogram);
  showRange();
}

void TransferFunctionDlg::changeBounds(std::pair<double, double> bounds)
{
  _bounds = bounds;
  // The values present with a twentieth of their span on either side; the whole range when they
  // hold a single value.
  const double lo = bounds.first / 65535.0, hi = bounds.second / 65535.0, margin = (hi - lo) / 20.0;
  // Bounds of 13107 and 26214 give 0.2 and 0.4 with a margin of 0.01, so the picture spans 0.19 to
  // 0.41. The limits keep the margin from reaching past 0 or 1.
  if(hi > lo)
    _view->setSpan(std::max(0.0, lo - margin), std::min(1.0, hi + margin));
  else
    _view->setSpan(0.0, 1.0);
  showRange();
}

void TransferFunctionDlg::changeValueRange(std::pair<double, double> range)
{
  // The strict comparison also keeps the divisor in positionOf from being zero.
  const bool usable = std::isfinite(range.first) && std::isfinite(range.second) && range.first < range.second;
  _valueRange = usable ? range : std::make_pair(0.0, 65535.0);
  // The points stay where they are, but their texts depend on the range, so the table is refilled
  // with the same row selected.
  fillTable(_table->currentRow());
  showRange();
}

// With a range of -1 to 3, position 0.25 becomes the value 0.
double TransferFunctionDlg::valueOf(double position) const
{
  return _valueRange.first + position * (_valueRange.second - _valueRange.first);
}

// Inverse of valueOf. A value outside the range gives a position below 0 or above 1, which
// movePoint allows for.
double TransferFunctionDlg::positionOf(double value) const
{
  return (value - _valueRange.first) / (_valueRange.second - _valueRange.first);
}

void TransferFunctionDlg::showRange()
{
  _range->setText(QString("Values %1 to %2, histogram of %3 bins")
                      .arg(valueOf(_bounds.first / 65535.0), 0, 'g')
                      .arg(valueOf(_bounds.second / 65535.0), 0, 'g')
                      .arg(_histogram.size()));
}

void TransferFunctionDlg::addPoint()
{
  // The middle of the widest of the gaps before the first point, between points and after the
  // last; the first of equal gaps wins.
  const auto& pts = _fct.points();
  double position = 0.5;
  if(!pts.empty()) {
    // The ends 0 and 1 count as edges: points at 0.2 and 0.9 leave gaps of 0.2, 0.7 and 0.1, so
    // the new point goes to 0.55.
    std::vector<double> edges{0.0};
    for(const TransferFunction::Point& p : pts)
      edges.push_back(p.first);
    edges.push_back(1.0);
    double widest = -1.0;
    for(size_t i = 0; i + 1 < edges.size(); ++i)
      if(edges[i + 1] - edges[i] > widest) {
        widest = edges[i + 1] - edges[i];
        position = (edges[i] + edges[i + 1]) / 2;
      }
  }
  // The colour is read before the point is added, so that it comes from the function as it was. An
  // empty function has no colour to give and starts with opaque white.
  const Color<float> color = _fct.empty() ? Color<float>(1.0f, 1.0f, 1.0f, 1.0f) : _fct.rgba(position);
  _fct.add_rgba_point(position, color);
  const auto& now = _fct.points();
  const auto it = std::find_if(now.begin(), now.end(), [&](const TransferFunction::Point& p) { return p.first == position; });
  changed(int(it - now.begin()));
}

void TransferFunctionDlg::removePoint()
{
  const int row = _table->currentRow();
  if(row < 0 || size_t(row) >= _fct.size())
    return;
  _fct.remove_point(_fct.points()[size_t(row)].first);
  // Selects the point that moved up into this row, or the new last one: removing row 2 of 3
  // selects row 1. Removing the only point gives -1, which selects nothing.
  changed(std::min(row, int(_fct.size()) - 1));
}

void TransferFunctionDlg::editColor()
{
  const int row = _table->currentRow();
  if(row < 0 || size_t(row) >= _fct.size())
    return;
  const QColor chosen = QColorDialog::getColor(convertToQColor(_fct.points()[size_t(row)].second), this,
                                               "Point colour", QColorDialog::ShowAlphaChannel);
  if(!chosen.isValid())
    return;
  Color<float> c;
  convertFromQColor(c, chosen);
  // The chooser runs its own event loop, during which the function can change; setPointColor
  // therefore checks the row again.
  setPointColor(row, c);
}

void TransferFunctionDlg::setPointColor(int row, const Color<float>& color)
{
  if(row < 0 || size_t(row) >= _fct.size())
    return;
  // Relies on an add at an existing position replacing that point, so the row stays the same.
  _fct.add_rgba_point(_fct.points()[size_t(row)].first, color);
  changed(row);
}

void TransferFunctionDlg::movePoint(int row, double position)
{
  if(row < 0 || size_t(row) >= _fct.size())
    return;
  // A copy, because the point is removed before its colour is used again.
  const TransferFunction::Point p = _fct.points()[size_t(row)];
  _fct.remove_point(p.first);
  _fct.add_rgba_point(position, p.second);
  const auto& now = _fct.points();
  // A typed 70000 in the default range gives position 1.068, so the point is looked for at 1.0. If
  // no point is found there, no row is selected.
  const auto it = std::find_if(now.begin(), now.end(), [&](const TransferFunction::Point& q) {
    return q.first == std::clamp(position, 0.0, 1.0);
  });
  changed(it == now.end() ? -1 : int(it - now.begin()));
}

void TransferFunctionDlg::dragPoint(int row, double position, double opacity)
{
  if(row < 0 || size_t(row) >= _fct.size() || !std::isfinite(position) || !std::isfinite(opacity))
    return;
  const auto& pts = _fct.points();
  const TransferFunction::Point p = pts[size_t(row)];
  // The limits are the nearest doubles inside the two neighbours, so positions stay distinct and
  // the order holds. With neighbours at 0.2 and 0.6, a drag to 0.9 stops just below 0.6. They are
  // worked out before the removal, which shifts the indices. If no room is left between them, the
  // point keeps its position and only the opacity changes.
  const double low = row > 0 ? std::nextafter(pts[size_t(row) - 1].first, 1.0) : 0.0;
  const double high = size_t(row) + 1 < pts.size() ? std::nextafter(pts[size_t(row) + 1].first, 0.0) : 1.0;
  Color<float> color = p.second;
  color[3] = float(std::clamp(opacity, 0.0, 1.0));
  _fct.remove_point(p.first);
  _fct.add_rgba_point(low <= high ? std::clamp(position, low, high) : p.first, color);
  changed(row);
}

void TransferFunctionDlg::positionEdited(int row, const QString& text)
{
  bool ok = false;
  const double value = text.toDouble(&ok);
  if(ok && std::isfinite(value))
    movePoint(row, positionOf(value));
  else
    fillTable(row);  // shows the old position again
}

void TransferFunctionDlg::reset()
{
  const TransferFunction& target = _hasDefault ? _default : _given;
  // Nothing is emitted when there is nothing to undo.
  if(_fct == target)
    return;
  _fct = target;
  changed(-1);
}

// Common end of the edits: the widgets are brought up to date before the signal, so a receiver
// finds the dialog already showing the new function.
void TransferFunctionDlg::changed(int selectRow)
{
  fillTable(selectRow);
  Q_EMIT changedTransferFunction(_fct);
}

void TransferFunctionDlg::fillTable(int selectRow)
{
  _view->setTransferFunction(_fct);
  // Setting items emits itemChanged, which would queue positionEdited for each row and move points
  // to their displayed, rounded values.
  const QSignalBlocker block(_table);
  const auto& pts = _fct.points();
  _table->setRowCount(int(pts.size()));
  for(size_t i = 0; i < pts.size(); ++i) {
    auto* position = new QTableWidgetItem(QString::number(valueOf(pts[i].first), 'g', 6));
    auto* color = new QTableWidgetItem(colorText(pts[i].second));
    // Colour text is not typed in; a double click on the cell opens the chooser instead.
    color->setFlags(color->flags() & ~Qt::ItemIsEditable);
    QColor opaque = convertToQColor(pts[i].second);
    // Drawn without transparency so that the colour of a fully transparent point can still be
    // seen.
    opaque.setAlpha(255);
    color->setBackground(opaque);
    color->setForeground(opaque.lightnessF() < 0.5 ? Qt::white : Qt::black);
    _table->setItem(int(i), PositionColumn, position);
    _table->setItem(int(i), ColorColumn, color);
  }
  // With -1 or a row past the end, the table's current cell is left alone.
  if(selectRow >= 0 && selectRow < _table->rowCount())
    _table->setCurrentCell(selectRow, PositionColumn);
}

}
