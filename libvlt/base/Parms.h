#pragma once

#include "base/QStringStream.h"
#include "geom/Color.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <iostream>
#include <type_traits>
#include <vector>

namespace vlt {

// Reader of the section/key parameter files (view files, task files, cell layer files).
//
// "[Name]" opens a section; a repeated header continues the same section. "key: value" lines
// split at the first ':'; key and value are trimmed. "//" at the start of a line or after a
// blank starts a comment, so "Stagger: 0 // Steele" reads 0 while "http://x" stays whole.
// A key may repeat: single readers use the last value, list readers every value in file order.
// A file that is missing or cannot be read parses as empty; nothing is ever created.
class Parms
{
public:
  explicit Parms(const QString& file, int verbosity = 1);

  // Parses text held in memory, in the same format as a file.
  static Parms fromText(const QString& text, int verbosity = 1);

  // A value fit for one line: a backslash is doubled, a line feed becomes \n and a carriage
  // return \r (backslash and letter).
  // unescape() undoes exactly these three and keeps any other backslash as it is.
  static QString escape(const QString& value);
  static QString unescape(const QString& value);

  // A writer of escaped values marks its file with this key, value "true", in a section of its
  // own; a file without the mark (older or written by hand) holds its values verbatim.
  static QLatin1String escapedKey() { return QLatin1String("EscapedValues"); }
  static QString escapedMark() { return QString(escapedKey()) + QLatin1String(": true\n"); }
  // Whether some section of the file carries the mark.
  bool escapedValues() const { return _escaped; }
  // A value as its writer meant it: unescaped in a marked file, as it stands in any other.
  QString decoded(const QString& value) const { return _escaped ? unescape(value) : value; }

  // 0 silent, 1 errors, 2 also multiple-value warnings, 3 also missing keys.
  int verbosity = 1;
  // Set while no default is at hand: plain lookups then report missing keys (verbosity above 2).
  // The readers with a default and the list readers clear it around their lookup.
  bool checkExist = true;

  // Every value of the key in file order; false (and `values` untouched) when there is none.
  bool extractValues(const QString& section, const QString& key, QStringList& values) const;

  // Names of the sections starting with the prefix, in order of first appearance.
  QStringList sections(const QString& prefix = QString()) const;

  // Converting lookups of the last value: true when found and converted, value untouched otherwise.
  bool operator()(const QString& section, const QString& key, QString& value) const;
  bool operator()(const QString& section, const QString& key, bool& value) const; // "true"/"false", any case
  bool operator()(const QString& section, const QString& key, int& value) const;
  bool operator()(const QString& section, const QString& key, double& value) const;

  // Typed reader of the last value through a text stream (unsigned integers with base prefix,
  // vectors and matrices as blank-separated numbers; components beyond the text keep their
  // contents). The stream status decides; the value is untouched on failure.
  template <typename T> bool operator()(const QString& section, const QString& key, T& value) const;

  // Reader with a default: the value always ends up set; true when the key was read.
  template <typename T>
  bool operator()(const QString& section, const QString& key, T& value, const std::common_type_t<T>& def);

  // List readers: the vector is replaced by the values that convert, in file order; values that
  // do not are skipped. False, with the vector untouched, when the key is absent.
  template <typename T> bool all(const QString& section, const QString& key, std::vector<T>& values);
  bool all(const QString& section, const QString& key, std::vector<QString>& values);
  bool all(const QString& section, const QString& key, std::vector<int>& values);
  bool all(const QString& section, const QString& key, std::vector<bool>& values);
  bool all(const QString& section, const QString& key, QStringList& values);

private:
  Parms() = default;
  void parse(const QString& text);

  const QStringList* find(const QString& section, const QString& key) const;
  // The last value of a key, with the multiple-value warning; null when the key is absent.
  const QString* lastValue(const QString& section, const QString& key) const;
  void reportBadValue(const QString& section, const QString& key, const QString& value) const;
  void reportBadListValue(const QString& section, const QString& key, const QString& value) const;

  // Stream readers behind the typed reader and the templated list reader.
  template <typename T> static void readStream(QTextStream& ts, T& value) { ts >> value; }
  // The first component, then more while text is left; `at(i)` gives component i.
  template <typename At> static void readComponents(QTextStream& ts, size_t count, At at);
  template <size_t N, typename T> static void readStream(QTextStream& ts, Vector<N, T>& v)
  {
    readComponents(ts, N, [&v](size_t i) -> T& { return v[i]; });
  }
  template <size_t N, size_t M, typename T> static void readStream(QTextStream& ts, Matrix<N, M, T>& m)
  {
    readComponents(ts, N * M, [&m](size_t k) -> T& { return m(k / M, k % M); });
  }
  // Up to four components over a colour that starts as all zeros.
  template <typename T> static void readStream(QTextStream& ts, Color<T>& c)
  {
    c = Color<T>();
    readComponents(ts, 4, [&c](size_t i) -> T& { return c[i]; });
  }

  // Sections in order of first appearance; the hash maps a name to its place.
  QStringList _order;
  std::vector<QHash<QString, QStringList>> _keys;
  QHash<QString, int> _index;
  bool _escaped = false;
};

template <typename At> void Parms::readComponents(QTextStream& ts, size_t count, At at)
{
  ts >> at(0);
  for(size_t i = 1; i < count && ts.status() == QTextStream::Ok; ++i) {
    ts.skipWhiteSpace();
    if(ts.atEnd())
      break;
    ts >> at(i);
  }
}

template <typename T> bool Parms::operator()(const QString& section, const QString& key, T& value) const
{
  const QString* text = lastValue(section, key);
  if(!text)
    return false;
  QString copy = *text;
  QTextStream ts(&copy, QIODevice::ReadOnly);
  T read = value;
  readStream(ts, read);
  if(ts.status() != QTextStream::Ok) {
    reportBadValue(section, key, *text);
    return false;
  }
  value = read;
  return true;
}

template <typename T>
bool Parms::operator()(const QString& section, const QString& key, T& value, const std::common_type_t<T>& def)
{
  checkExist = false;
  const bool found = (*this)(section, key, value);
  if(!found) {
    if(verbosity > 2)
      std::cerr << "Parms::operator()::Info key [" << section << "]" << key << " not found, using default value"
                << std::endl;
    value = def;
  }
  checkExist = true;
  return found;
}

template <typename T> bool Parms::all(const QString& section, const QString& key, std::vector<T>& values)
{
  checkExist = false;
  QStringList texts;
  if(!extractValues(section, key, texts)) {
    checkExist = true;
    return false;
  }
  values.clear();
  values.reserve(size_t(texts.size()));
  for(const QString& text : texts) {
    QString copy = text;
    QTextStream ts(&copy, QIODevice::ReadOnly);
    T element{};
    readStream(ts, element);
    if(ts.status() == QTextStream::Ok)
      values.push_back(element);
    else
      reportBadListValue(section, key, text);
  }
  checkExist = true;
  return true;
}

}
