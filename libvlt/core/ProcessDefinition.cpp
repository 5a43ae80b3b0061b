/*
 * Looks up registered processes in one global map. Every lookup by name goes through
 * getProcessDefinition, which turns "_" into blanks first, so "Mesh/Cell_Axis" finds the entry
 * keyed "Mesh/Cell Axis". Entries must therefore be inserted under the processKey form, or no
 * lookup finds them.
 */
#include "core/ProcessDefinition.h"


namespace vlt {

QMap<QString, ProcessDefinition> processes;

QString processKey(const QString& name)
{
  QString key = name;
  key.replace('_', ' ');
  return key;
}

ProcessDefinition* getProcessDefinition(const QString& name)
{
  const auto it = processes.find(processKey(name));
  // Points into the map itself, so it must not be used after that entry is removed.
  return it == processes.end() ? nullptr : &it.value();
}

bool validProcessName(const QString& name) { return getProcessDefinition(name) != nullptr; }

bool checkProcessParms(const QString& name, const QStringList& values, quint64* expected)
{
  const ProcessDefinition* def = getProcessDefinition(name);
  if(!def)
    return false;
  if(values.size() == def->parmNames.size())
    return true;
  if(expected)
    *expected = quint64(def->parmNames.size());
  return false;
}

bool getProcessParms(const QString& name, QStringList& values)
{
  const ProcessDefinition* def = getProcessDefinition(name);
  if(!def)
    return false;
  values = def->parms;
  return true;
}

bool getDefaultParms(const QString& name, QStringList& values)
{
  const ProcessDefinition* def = getProcessDefinition(name);
  if(!def || def->parmDefaults.size() != def->parmNames.size())
    return false;
  values = def->parmDefaults;
  return true;
}

bool getProcessText(const QString& path, QString& tab, QString& folder, QString& name)
{
  const QStringList parts = path.split('/');
  if(parts.size() < 2 || parts.first().isEmpty() || parts.last().isEmpty())
    return false;
  tab = parts.first();
  name = parts.last();
  // "A/B/C/D" gives the folder "B/C"; "A/B" has nothing between and gives an empty folder.
  folder = parts.mid(1, parts.size() - 2).join('/');
  return true;
}

QStringList listProcesses() { return processes.keys(); }

}
