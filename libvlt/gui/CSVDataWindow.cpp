/*
 * Shows a CSV table in a top-level window and turns picked rows into labels. The menu action runs
 * selectPickedLabels, which gathers them through pickedLabels and emits them to connected slots.
 */
#include "gui/CSVDataWindow.h"

#include "gui/CSVDataModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace vlt {

CSVDataWindow::CSVDataWindow(QWidget* parent)
  : QWidget(parent, Qt::Window), _model(new CSVDataModel(this)), _view(new QTableView(this))
{
  // Closing deletes the window with its child model and view, so pointers kept to them dangle
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  _view->setModel(_model);
  _view->setSelectionBehavior(QAbstractItemView::SelectRows);
  _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_view);
  connect(_view, &QWidget::customContextMenuRequested, this, &CSVDataWindow::showContextMenu);
  resize(640, 480);
}

std::vector<int> CSVDataWindow::pickedLabels() const
{
  const CSVData& table = _model->csvData();
  unsigned col = table.column("Label");
  if(col == table.columns())
    col = 0;
  std::vector<int> rows;
  for(const QModelIndex& i : _view->selectionModel()->selectedRows())
    rows.push_back(i.row());
  // The selection comes in no guaranteed row order, so sort first: rows 5, 2, 3 holding 7, 4, 7
  // give labels 4, 7.
  std::sort(rows.begin(), rows.end());
  std::vector<int> labels;
  std::set<int> seen;
  for(const int r : rows) {
    const QStringList& row = table[unsigned(r)];
    bool ok = false;
    // A row too short for this column yields an empty string, which fails to parse and is skipped.
    const int label = row.value(int(col)).toInt(&ok, 10);
    if(ok && seen.insert(label).second)
      labels.push_back(label);
  }
  return labels;
}

void CSVDataWindow::selectPickedLabels() { Q_EMIT selectLabels(pickedLabels()); }

void CSVDataWindow::showContextMenu(const QPoint& at)
{
  QMenu menu(this);
  menu.addAction("Select labels", this, &CSVDataWindow::selectPickedLabels);
  menu.exec(_view->viewport()->mapToGlobal(at));
}

}
