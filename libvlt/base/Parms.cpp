/*
 * Parses section and key text once, at construction, into lists of strings and converts them only
 * when a reader asks for a type. A section has the same position in _order and _keys, and _index
 * maps its name to that position. Single-value readers go through lastValue and list readers
 * through extractValues; both end in find. Values are handed out as stored, so in a marked file
 * the caller still has to pass them through decoded().
 */
#include "base/Parms.h"

#include <QFile>

namespace vlt {

namespace {

// Position of a comment start in the line, or -1. "//" counts at the start of the line or after
// a blank, so values such as URLs keep their double slashes.
int commentStart(const QStringRef& line)
{
  for(int pos = line.indexOf(QLatin1String("//")); pos >= 0; pos = line.indexOf(QLatin1String("//"), pos + 1))
    if(pos == 0 || line.at(pos - 1).isSpace())
      return pos;
  return -1;
}

}

Parms::Parms(const QString& file, int verb) : verbosity(verb)
{
  QFile f(file);
  // A missing file, or one that cannot be read, is an empty parameter set. ReadOnly never creates.
  if(file.isEmpty() || !f.open(QIODevice::ReadOnly))
    return;
  parse(QString::fromUtf8(f.readAll()));
}

Parms Parms::fromText(const QString& text, int verb)
{
  Parms p;
  p.verbosity = verb;
  p.parse(text);
  return p;
}

// Doubling the backslash keeps the encoding reversible: otherwise a backslash followed by the
// letter n in the value would come back as a line feed.
QString Parms::escape(const QString& value)
{
  QString out;
  out.reserve(value.size());
  for(const QChar c : value) {
    if(c == QLatin1Char('\\'))
      out += QLatin1String("\\\\");
    else if(c == QLatin1Char('\n'))
      out += QLatin1String("\\n");
    else if(c == QLatin1Char('\r'))
      out += QLatin1String("\\r");
    else
      out += c;
  }
  return out;
}

QString Parms::unescape(const QString& value)
{
  if(!value.contains(QLatin1Char('\\')))
    return value;
  QString out;
  out.reserve(value.size());
  for(int i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    const QChar next = i + 1 < value.size() ? value.at(i + 1) : QChar();
    // Each pair is consumed whole, left to right, so two backslashes followed by n give one
    // backslash and the letter n, not a line feed. A backslash at the end has a null next, matches
    // nothing and is kept.
    if(c == QLatin1Char('\\') && (next == QLatin1Char('\\') || next == QLatin1Char('n') || next == QLatin1Char('r'))) {
      out += next == QLatin1Char('n') ? QLatin1Char('\n') : next == QLatin1Char('r') ? QLatin1Char('\r') : next;
      ++i;
    } else
      out += c;
  }
  return out;
}

void Parms::parse(const QString& text)
{
  int current = -1;
  for(QStringRef line : text.splitRef(QLatin1Char('\n'))) {
    const int comment = commentStart(line);
    // Cut before the header test, which needs the line to end in a bracket: "[Main] // x" still
    // opens Main.
    if(comment >= 0)
      line = line.left(comment);
    // Also removes the carriage return left by CRLF line ends, as the file is opened without text
    // translation.
    line = line.trimmed();
    if(line.isEmpty())
      continue;
    if(line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const QString name = line.mid(1, line.size() - 2).trimmed().toString();
      const auto it = _index.constFind(name);
      if(it != _index.constEnd())
        current = it.value();
      else {
        // The index is taken before the slot is added, so it equals the new slot's position;
        // _order, _index and _keys must grow together.
        current = int(_keys.size());
        _index.insert(name, current);
        _order << name;
        _keys.emplace_back();
      }
      continue;
    }
    const int colon = line.indexOf(QLatin1Char(':'));
    // Lines before the first header and lines without a key are not part of any section.
    if(current < 0 || colon < 0)
      continue;
    const QString key = line.left(colon).trimmed().toString();
    // The first use of a key creates its list and appends at once, so a stored list is never empty
    // and last() needs no check. "key:" stores an empty value.
    _keys[size_t(current)][key] << line.mid(colon + 1).trimmed().toString();
  }
  // Runs after the last line because the mark may stand in any section. One section whose last
  // mark is true is enough; a false elsewhere does not undo it.
  for(const auto& keys : _keys) {
    const auto mark = keys.constFind(escapedKey());
    if(mark != keys.constEnd() && mark->last().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      _escaped = true;
  }
}

const QStringList* Parms::find(const QString& section, const QString& key) const
{
  const auto s = _index.constFind(section);
  if(s == _index.constEnd())
    return nullptr;
  const auto& keys = _keys[size_t(s.value())];
  const auto k = keys.constFind(key);
  return k == keys.constEnd() ? nullptr : &k.value();
}

bool Parms::extractValues(const QString& section, const QString& key, QStringList& values) const
{
  const QStringList* found = find(section, key);
  if(!found)
    return false;
  values = *found;
  return true;
}

QStringList Parms::sections(const QString& prefix) const
{
  QStringList result;
  for(const QString& name : _order)
    if(name.startsWith(prefix))
      result << name;
  return result;
}

const QString* Parms::lastValue(const QString& section, const QString& key) const
{
  const QStringList* values = find(section, key);
  if(!values) {
    if(checkExist && verbosity > 2)
      std::cerr << "Parms::operator():Error key not found [" << section << "]" << key << std::endl;
    return nullptr;
  }
  if(values->size() > 1 && verbosity > 1)
    std::cerr << "Parms::operator():Warning multiple value for key [" << section << "]" << key
              << ", last one used." << std::endl;
  return &values->last();
}

void Parms::reportBadValue(const QString& section, const QString& key, const QString& value) const
{
  if(verbosity > 0)
    std::cerr << "Parms::operator():Error getting value for key [" << section << "]" << key << " value " << value
              << std::endl;
}

void Parms::reportBadListValue(const QString& section, const QString& key, const QString& value) const
{
  if(verbosity > 2)
    std::cerr << "Parms::all:Error reading key [" << section << "]" << key << " with value " << value << std::endl;
}

bool Parms::operator()(const QString& section, const QString& key, QString& value) const
{
  const QString* text = lastValue(section, key);
  if(!text)
    return false;
  value = *text;
  return true;
}

bool Parms::operator()(const QString& section, const QString& key, bool& value) const
{
  const QString* text = lastValue(section, key);
  if(!text)
    return false;
  if(text->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    value = true;
  else if(text->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    value = false;
  else {
    reportBadValue(section, key, *text);
    return false;
  }
  return true;
}

bool Parms::operator()(const QString& section, const QString& key, int& value) const
{
  const QString* text = lastValue(section, key);
  if(!text)
    return false;
  bool ok = false;
  // The whole text must be a decimal int: "12 px", "1.5" and out-of-range numbers fail. toInt
  // returns 0 then, hence the local variable.
  const int v = text->toInt(&ok);
  if(!ok) {
    reportBadValue(section, key, *text);
    return false;
  }
  value = v;
  return true;
}

bool Parms::operator()(const QString& section, const QString& key, double& value) const
{
  const QString* text = lastValue(section, key);
  if(!text)
    return false;
  bool ok = false;
  const double v = text->toDouble(&ok);
  if(!ok) {
    reportBadValue(section, key, *text);
    return false;
  }
  value = v;
  return true;
}

bool Parms::all(const QString& section, const QString& key, std::vector<QString>& values)
{
  QStringList texts;
  if(!extractValues(section, key, texts))
    return false;
  values.assign(texts.begin(), texts.end());
  return true;
}

bool Parms::all(const QString& section, const QString& key, QStringList& values)
{
  return extractValues(section, key, values);
}

// True means the key exists, not that anything converted: "3", "x", "5" gives 3 and 5, and a key
// with only bad values leaves an empty vector. The lookup bypasses lastValue, so a missing key is
// not reported.
bool Parms::all(const QString& section, const QString& key, std::vector<int>& values)
{
  QStringList texts;
  if(!extractValues(section, key, texts))
    return false;
  values.clear();
  for(const QString& text : texts) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if(ok)
      values.push_back(v);
    else
      reportBadListValue(section, key, text);
  }
  return true;
}

bool Parms::all(const QString& section, const QString& key, std::vector<bool>& values)
{
  QStringList texts;
  if(!extractValues(section, key, texts))
    return false;
  values.clear();
  for(const QString& text : texts) {
    // A skipped text leaves no gap, so later elements move up and positions no longer match the
    // file's entries.
    if(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      values.push_back(true);
    else if(text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
      values.push_back(false);
    else
      reportBadListValue(section, key, text);
  }
  return true;
}

}
