/*
 * Keeps a process's parameters as parallel lists of strings with a hash from name to position, and
 * converts them to numbers when read. A value its choices refuse is still stored: checkChoices
 * notes the first such position, and parm throws for it whichever name is asked. The list and
 * number readers take their text from parm and so share that check. Code that changes the names
 * must call reindex; code that changes values, defaults or choices must call checkChoices.
 */
#include "core/ProcessParms.h"

#include "base/Environment.h"
#include "base/QStringStream.h"

#include <QRegularExpression>

#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

namespace vlt {

ProcessParms::ProcessParms() : _icon(QStringLiteral(":/images/Default.png")) {}

ProcessParms::~ProcessParms() = default;

QString ProcessParms::sortname() const { return _prefix + _name; }

void ProcessParms::addParm(const QString& name, const QString& description, const QString& defaultValue,
                           const QStringList& choices)
{
  insertParm(_names.size(), name, description, defaultValue, choices);
}

void ProcessParms::insertParm(int index, const QString& name, const QString& description,
                              const QString& defaultValue, const QStringList& choices)
{
  const auto found = _position.constFind(name);
  if(found != _position.constEnd()) {
    // The index asked for is ignored here, and the current value is lost to the new default.
    const int i = *found;
    _descs[i] = description;
    _defaults[i] = defaultValue;
    _values[i] = defaultValue;
    _choices[i] = choices;
    checkChoices();
    return;
  }
  // Clamped: -1 inserts at the front, and an index past the end appends.
  index = qBound(0, index, _names.size());
  _names.insert(index, name);
  _descs.insert(index, description);
  _defaults.insert(index, defaultValue);
  _values.insert(index, defaultValue);
  _choices.insert(index, choices);
  // The entries behind the new one have moved up by one, so the old hash would lead setParm to the
  // wrong value.
  reindex();
  checkChoices();
}

void ProcessParms::reindex()
{
  _position.clear();
  for(int i = 0; i < _names.size(); ++i)
    _position.insert(_names[i], i);
}

void ProcessParms::setParmDefault(const QString& name, const QString& value)
{
  const auto found = _position.constFind(name);
  if(found != _position.constEnd()) {
    _defaults[*found] = value;
    // The default counts as an accepted value. With choices A and B and the value and default both
    // "C", a new default "A" makes the held "C" refused.
    checkChoices();
  }
}

std::optional<QString> ProcessParms::choiceNamed(int index, const QString& value) const
{
  if(index < 0 || index >= _choices.size())
    return value;
  // A process's own default is a value it takes, also one it keeps outside its choices.
  QStringList choices = _choices[index];
  if(choices.isEmpty() || choices.contains(value) || value == _defaults[index])
    return value;
  // A list of "Yes" and "No" takes the words stringToBool reads as they are written.
  static const QStringList yesNo = {"t", "true", "on", "yes", "y", "1", "f", "false", "off", "no", "n", "0"};
  if(choices.contains(QLatin1String("Yes")) && choices.contains(QLatin1String("No")) && yesNo.contains(value.toLower()))
    return value;
  // A view file, task or older window may hold a choice in another case ("auto", "faces"): it
  // names that choice when it names no other.
  choices << _defaults[index];
  // The default is often one of the choices already. Left in twice, "Auto" would match "auto" two
  // times and be taken as ambiguous.
  choices.removeDuplicates();
  std::optional<QString> named;
  for(const QString& choice : choices)
    if(choice.compare(value, Qt::CaseInsensitive) == 0) {
      // Choices that differ only in case, such as "Abc" and "ABC", leave "abc" without a single
      // meaning, so it names none.
      if(named)
        return std::nullopt;
      named = choice;
    }
  return named;
}

bool ProcessParms::takesValue(int index, const QString& value) const { return choiceNamed(index, value).has_value(); }

void ProcessParms::storeValue(int index, const QString& value)
{
  // A value that names no choice is kept as given, so that requireChoices can quote it in its
  // message.
  _values[index] = choiceNamed(index, value).value_or(value);
}

void ProcessParms::checkChoices()
{
  // Must be reset first, since the loop runs only while nothing has been refused.
  _refused = -1;
  for(int i = 0; i < _values.size() && _refused < 0; ++i)
    if(!takesValue(i, _values[i]))
      _refused = i;
}

void ProcessParms::requireChoices() const
{
  if(_refused >= 0)
    throw QString("Parameter '%1' must be one of '%2', got '%3'")
      .arg(_names[_refused], _choices[_refused].join("', '"), _values[_refused]);
}

QString ProcessParms::parm(const QString& name) const
{
  // Comes before the lookup, so a refused value of another parameter throws here even when the
  // name is unknown.
  requireChoices();
  const auto found = _position.constFind(name);
  if(found == _position.constEnd()) {
    if(DEBUG)
      std::cerr << "ProcessParms::parm Unknown parameter: " << name << std::endl;
    return QString();
  }
  return _values[*found];
}

QStringList ProcessParms::parmList(const QString& name) const
{
  // A run of separators counts as one: "1, 2,,3" gives "1", "2" and "3".
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  return parm(name).split(separators, Qt::SkipEmptyParts);
}

namespace {

[[noreturn]] void notANumber(const QString& name, const QString& text, bool whole)
{
  throw QString("Parameter '%1' must be a %2number, got '%3'").arg(name, whole ? "whole " : "", text);
}

// A whole number the parameter cannot take is refused with the range it can.
[[noreturn]] void outOfRange(const QString& name, const QString& text, qlonglong low, qlonglong high)
{
  throw QString("Parameter '%1' must be a whole number from %2 to %3, got '%4'").arg(name).arg(low).arg(high).arg(text);
}

// An integer parameter also takes an integral number written with a fraction or exponent ("2.0",
// "1e3"), as a field edited by a spin box or a script may write it.
qlonglong wholeNumber(const ProcessParms& parms, const QString& name, qlonglong low, qlonglong high)
{
  // An undeclared name returns before parm is called, so it reads as 0 even while another
  // parameter holds a refused value.
  if(!parms.hasParm(name))
    return 0;
  const QString text = parms.parm(name);
  const QString trimmed = text.trimmed();
  bool ok = false;
  qlonglong value = trimmed.toLongLong(&ok, 10);
  // "1e3" fails as an integer and is read here as 1000. Empty text fails both ways and is refused.
  if(!ok) {
    const double real = trimmed.toDouble(&ok);
    if(!ok)
      notANumber(name, text, false);
    // "inf" and "nan" parse as doubles, so they are refused here together with fractions such as
    // "2.5".
    if(!std::isfinite(real) || real != std::floor(real))
      notANumber(name, text, true);
    // Must come before the conversion below: turning a double such as 1e30 into a qlonglong that
    // cannot hold it is undefined.
    if(real < double(low) || real > double(high))
      outOfRange(name, text, low, high);
    value = qlonglong(real);
  }
  // Catches plain integers, which skip the check above: "70000" read by parmUShort is refused with
  // the range 0 to 65535, and "-1" read by parmUInt does not wrap round.
  if(value < low || value > high)
    outOfRange(name, text, low, high);
  return value;
}

}

double ProcessParms::parmDouble(const QString& name) const
{
  // A parameter the process does not declare reads as 0, as it always has: some shared readers
  // serve processes of which only a few declare it.
  if(!hasParm(name))
    return 0.0;
  const QString text = parm(name);
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if(!ok || !std::isfinite(value))
    notANumber(name, text, false);
  return value;
}

float ProcessParms::parmFloat(const QString& name) const
{
  const double value = parmDouble(name);
  // "1e39" is a finite double but beyond the largest float, about 3.4e38, so it is refused rather
  // than converted.
  if(std::fabs(value) > double(std::numeric_limits<float>::max()))
    notANumber(name, parm(name), false);
  return float(value);
}

int ProcessParms::parmInt(const QString& name) const
{
  return int(wholeNumber(*this, name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

uint ProcessParms::parmUInt(const QString& name) const
{
  return uint(wholeNumber(*this, name, 0, std::numeric_limits<uint>::max()));
}

ushort ProcessParms::parmUShort(const QString& name) const
{
  return ushort(wholeNumber(*this, name, 0, std::numeric_limits<ushort>::max()));
}

QList<double> ProcessParms::parmNumbers(const QString& name) const
{
  QList<double> numbers;
  // An empty value or an undeclared name gives an empty list, whereas parmDouble throws for the
  // first and returns 0 for the second.
  for(const QString& part : parmList(name)) {
    bool ok = false;
    const double value = part.toDouble(&ok);
    // The message quotes the whole value, not just the part that failed.
    if(!ok || !std::isfinite(value))
      notANumber(name, parm(name), false);
    numbers << value;
  }
  return numbers;
}

void ProcessParms::setParm(const QString& name, const QString& value)
{
  const auto found = _position.constFind(name);
  if(found == _position.constEnd()) {
    if(DEBUG)
      std::cerr << "ProcessParms::setParm Unknown parameter: " << name << std::endl;
    return;
  }
  storeValue(*found, value);
  // Looks at all parameters again: this value may have been the refused one, and a later one may
  // now be the first.
  checkChoices();
}

bool ProcessParms::setParms(const QStringList& values)
{
  if(values.size() != _names.size())
    return false;
  for(int i = 0; i < values.size(); ++i)
    storeValue(i, values[i]);
  checkChoices();
  return true;
}

// choiceNamed looks for exactly these two spellings before it accepts words such as "true" or
// "off".
QStringList ProcessParms::booleanChoice() { return {"Yes", "No"}; }
QStringList ProcessParms::dimChoice() { return {"Vertices", "Faces", "Volumes", "All"}; }
QStringList ProcessParms::dimensionChoice() { return {"Vertices", "Edges", "Faces", "Volumes"}; }

}
