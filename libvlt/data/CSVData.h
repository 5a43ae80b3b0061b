#pragma once

#include "data/Attributes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace vlt {

// A table of text values: named columns and rows of fields. Nothing is typed; a row may hold
// fewer or more fields than there are columns.
class CSVData {
public:
  void clear();
  // The flag is kept with the column and travels with it; the CSV reader passes false.
  void addColumn(const QString& name, bool flag);
  void addRow(const QStringList& fields);

  quint64 rows() const { return _rows.size(); }
  quint64 columns() const { return _columns.size(); }
  QStringList columnList() const;
  bool columnFlag(unsigned i) const { return i < _columns.size() && _columns[i].flag; }
  const QStringList& operator[](unsigned i) const { return _rows[i]; }
  // The index of the first column of that name, or columns() when there is none.
  unsigned column(const QString& name) const;

  // The table as CSV text in UTF-8: the header line, then one line per row, each ended by a line
  // feed. A field holding ",", a quote or a line break is quoted, its quotes doubled; others stand
  // as they are.
  QByteArray toCsv() const;
  // Replaces the table by CSV text (the reader of io/Csv.h): the first record gives the columns,
  // every later one a row (an empty line an empty field). A field that begins with a quote runs to
  // the closing quote, "," and line breaks included, with doubled quotes read as one; elsewhere a
  // quote is an ordinary character, so unquoted files read exactly as split at every ",".
  void fromCsv(const QByteArray& utf8);

  friend bool operator==(const CSVData& a, const CSVData& b);
  friend bool operator!=(const CSVData& a, const CSVData& b) { return !(a == b); }

private:
  struct Column {
    QString name;
    bool flag = false;
    bool operator==(const Column& o) const { return name == o.name && flag == o.flag; }
  };
  std::vector<Column> _columns;
  std::vector<QStringList> _rows;
};

// Payload form: 32-bit column count, each column as its name (32-bit UTF-8 byte count, bytes) and
// a flag byte; 64-bit row count, each row as a 32-bit field count and its fields. Every count is
// checked against the bytes left before anything is sized from it; the table is replaced only
// when the whole of it was read.
bool writeAttr(const CSVData& table, QByteArray& bytes);
bool readAttr(CSVData& table, const QByteArray& bytes, std::size_t& pos);

extern template class Attributes::Attribute<QString, CSVData>;

}
