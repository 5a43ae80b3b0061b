#include "core/ProcessParms.h"

#include "base/Environment.h"
#include "base/QStringStream.h"

#include <QRegularExpression>

#include <iostream>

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
    const int i = *found;
    _descs[i] = description;
    _defaults[i] = defaultValue;
    _values[i] = defaultValue;
    _choices[i] = choices;
    return;
  }
  index = qBound(0, index, _names.size());
  _names.insert(index, name);
  _descs.insert(index, description);
  _defaults.insert(index, defaultValue);
  _values.insert(index, defaultValue);
  _choices.insert(index, choices);
  reindex();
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
  if(found != _position.constEnd())
    _defaults[*found] = value;
}

QString ProcessParms::parm(const QString& name) const
{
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
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  return parm(name).split(separators, Qt::SkipEmptyParts);
}

void ProcessParms::setParm(const QString& name, const QString& value)
{
  const auto found = _position.constFind(name);
  if(found == _position.constEnd()) {
    if(DEBUG)
      std::cerr << "ProcessParms::setParm Unknown parameter: " << name << std::endl;
    return;
  }
  _values[*found] = value;
}

bool ProcessParms::setParms(const QStringList& values)
{
  if(values.size() != _names.size())
    return false;
  _values = values;
  return true;
}

QStringList ProcessParms::booleanChoice() { return {"Yes", "No"}; }
QStringList ProcessParms::dimChoice() { return {"Vertices", "Faces", "Volumes", "All"}; }
QStringList ProcessParms::dimensionChoice() { return {"Vertices", "Edges", "Faces", "Volumes"}; }

}
