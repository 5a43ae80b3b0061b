#pragma once

#include "data/CSVData.h"

#include <QAbstractTableModel>

namespace vlt {

// A CSV table shown read-only: columns by their names, rows numbered from 0. The model shows its
// own copy, so a table that is refilled or goes away with its mesh cannot pull the rows from under
// an open view.
class CSVDataModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit CSVDataModel(QObject* parent = nullptr);

  void setCSVData(const CSVData& table);
  const CSVData& csvData() const { return _table; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  CSVData _table;
};

}
