#pragma once

// Comma-separated text as spreadsheets exchange it: a field holding a comma, a double quote or a
// line end is quoted, with its double quotes doubled; every other field is written as it stands.

#include <QString>
#include <QStringList>

class QTextStream;

namespace vlt {

// The field as written: quoted only when it must be.
QString csvField(const QString& text);

// Reads the next record: its fields split at every comma outside quotes, empty fields kept, quoted
// fields unquoted (a quoted field may span lines). A carriage return before the line feed is
// dropped. An empty line gives one empty field. False, with no fields, at the end of the stream.
bool readCsvRecord(QTextStream& in, QStringList& fields);

// The same over text in memory: reads the record that starts at `at`, up to the line feed that
// ends it outside quotes or to `end`, and moves `at` past that line feed. A field is quoted only
// when it starts with a quote; a quote elsewhere is an ordinary character. False when the text
// ended inside a quoted field (what was read is in fields).
bool parseCsvRecord(const QChar*& at, const QChar* end, QStringList& fields);

} // namespace vlt
