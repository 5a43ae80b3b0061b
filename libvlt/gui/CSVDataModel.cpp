/*
 * Serves a CSV table to Qt views as a flat grid. A model reset announces a new table, after which
 * views ask for sizes, cells and headers again.
 */
#include "gui/CSVDataModel.h"

#include <algorithm>
#include <limits>

namespace vlt {

CSVDataModel::CSVDataModel(QObject* parent) : QAbstractTableModel(parent) {}

void CSVDataModel::setCSVData(const CSVData& table)
{
  // The copy must sit between the two reset calls, so that views drop indexes into the old table.
  beginResetModel();
  _table = table;
  endResetModel();
}

int CSVDataModel::rowCount(const QModelIndex& parent) const
{
  constexpr quint64 most = quint64(std::numeric_limits<int>::max());
  // Qt counts in int, so a larger 64-bit count is capped before the cast. Cells have no children,
  // hence 0 under a valid parent.
  return parent.isValid() ? 0 : int(std::min(_table.rows(), most));
}

int CSVDataModel::columnCount(const QModelIndex& parent) const
{
  constexpr quint64 most = quint64(std::numeric_limits<int>::max());
  return parent.isValid() ? 0 : int(std::min(_table.columns(), most));
}

QVariant CSVDataModel::data(const QModelIndex& index, int role) const
{
  if(!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || index.row() >= rowCount())
    return QVariant();
  // A short row shows empty cells past its last field.
  return _table[unsigned(index.row())].value(index.column());
}

QVariant CSVDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if(role != Qt::DisplayRole)
    return QVariant();
  if(orientation == Qt::Vertical)
    return section;
  return _table.columnList().value(section);
}

}
