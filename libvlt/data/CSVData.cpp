// The CSV table, its text and payload forms; the table attribute is compiled here once so its type
// information is unique across libraries.

#include "data/CSVData.h"

#include "data/AttributesImpl.h"
#include "io/Csv.h"

namespace vlt {

void CSVData::clear()
{
  _columns.clear();
  _rows.clear();
}

void CSVData::addColumn(const QString& name, bool flag) { _columns.push_back(Column{name, flag}); }

// The field count is not checked against the columns, so rows may differ in length.
void CSVData::addRow(const QStringList& fields) { _rows.push_back(fields); }

QStringList CSVData::columnList() const
{
  QStringList names;
  names.reserve(int(_columns.size()));
  for(const Column& c : _columns)
    names << c.name;
  return names;
}

unsigned CSVData::column(const QString& name) const
{
  // The first of several equal names wins. An unknown name gives the number of columns, which
  // callers must test for before using the result as an index.
  for(std::size_t i = 0; i < _columns.size(); ++i)
    if(_columns[i].name == name)
      return unsigned(i);
  return unsigned(_columns.size());
}

bool operator==(const CSVData& a, const CSVData& b) { return a._columns == b._columns && a._rows == b._rows; }

namespace {

void appendLine(QByteArray& out, const QStringList& fields)
{
  for(int i = 0; i < fields.size(); ++i) {
    if(i > 0)
      out += ',';
    out += csvField(fields[i]).toUtf8();
  }
  out += '\n';
}

}

// The column flags have no place in the text; only the payload form written by writeAttr keeps
// them.
QByteArray CSVData::toCsv() const
{
  QByteArray out;
  appendLine(out, columnList());
  for(const QStringList& row : _rows)
    appendLine(out, row);
  return out;
}

void CSVData::fromCsv(const QByteArray& utf8)
{
  const QString text = QString::fromUtf8(utf8);
  // Both pointers look into text, which must therefore outlive the loop.
  const QChar* at = text.constData();
  const QChar* const end = at + text.size();
  // Built aside and moved in at the end, so old contents are replaced, not extended. Empty input
  // never enters the loop and leaves an empty table.
  CSVData table;
  QStringList fields;
  // The text's last line end closes the last record, as a line reader would see it.
  for(bool header = true; at < end; header = false) {
    parseCsvRecord(at, end, fields);
    if(header)
      for(const QString& name : fields)
        table.addColumn(name, false);
    else
      table.addRow(fields);
  }
  *this = std::move(table);
}

// The order and integer widths here are the format that readAttr expects: a 32-bit column count,
// name and flag per column, a 64-bit row count, then the rows. Change both functions together.
bool writeAttr(const CSVData& table, QByteArray& bytes)
{
  const QStringList names = table.columnList();
  writePOD(quint32(names.size()), bytes);
  for(int i = 0; i < names.size(); ++i) {
    writeAttr(names[i], bytes);
    writeAttr(table.columnFlag(unsigned(i)), bytes);
  }
  writePOD(quint64(table.rows()), bytes);
  for(quint64 r = 0; r < table.rows(); ++r) {
    const QStringList& row = table[unsigned(r)];
    // Each row carries its own field count because it need not match the number of columns.
    writePOD(quint32(row.size()), bytes);
    for(const QString& f : row)
      writeAttr(f, bytes);
  }
  return true;
}

bool readAttr(CSVData& table, const QByteArray& bytes, std::size_t& pos)
{
  const auto bounded = [&](quint64 count, std::size_t leastBytes) {
    // Tests a count against the bytes left before anything is reserved or looped over. Dividing
    // avoids the overflow that count * leastBytes could have: with 12 bytes left and at least 5
    // per column, 12 / 5 = 2, so a count of 3 is refused.
    if(count > payload::left(bytes, pos) / leastBytes)
      payload::fail("ReadPODVector Error reading past end of attribute");
  };
  CSVData read;
  // Reading advances this copy; pos and table are set only after the last row, so a read that
  // breaks off earlier changes neither.
  std::size_t at = pos;
  quint32 nc = 0;
  readPOD(nc, bytes, at);
  bounded(nc, 5);  // an empty name and the flag
  for(quint32 i = 0; i < nc; ++i) {
    QString name;
    bool flag = false;
    readAttr(name, bytes, at);
    readAttr(flag, bytes, at);
    read.addColumn(name, flag);
  }
  quint64 nr = 0;
  readPOD(nr, bytes, at);
  bounded(nr, 4);  // a field count
  for(quint64 r = 0; r < nr; ++r) {
    quint32 nf = 0;
    readPOD(nf, bytes, at);
    bounded(nf, 4);  // an empty field
    QStringList row;
    row.reserve(int(nf));
    for(quint32 f = 0; f < nf; ++f) {
      QString field;
      readAttr(field, bytes, at);
      row << field;
    }
    read.addRow(row);
  }
  table = std::move(read);
  pos = at;
  return true;
}

template class Attributes::Attribute<QString, CSVData>;

}
