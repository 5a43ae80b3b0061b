#pragma once

#include <QWidget>

#include <vector>

class QTableView;

namespace vlt {

class CSVDataModel;

// A window on one CSV table. The user picks rows and chooses "Select labels" from the table's
// context menu; the window then emits the labels those rows hold in the "Label" column (the first
// column when there is none), each once, in row order. Fields that are no decimal integer are
// left out.
class CSVDataWindow : public QWidget {
  Q_OBJECT
public:
  explicit CSVDataWindow(QWidget* parent);

  CSVDataModel* model() const { return _model; }
  QTableView* tableView() const { return _view; }

  // The labels of the picked rows, as emitted by selectLabels.
  std::vector<int> pickedLabels() const;

public Q_SLOTS:
  // Emits selectLabels with the labels of the picked rows.
  void selectPickedLabels();

Q_SIGNALS:
  void selectLabels(std::vector<int> labels);

private:
  void showContextMenu(const QPoint& at);

  CSVDataModel* _model;
  QTableView* _view;
};

}
