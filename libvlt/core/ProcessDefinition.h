#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace vlt {

class ProcessFactory;

// The program's record of one registered process: its texts and the master copy of its values.
struct ProcessDefinition {
  QString name;  // the menu path, "_" shown as blank
  QString sortName;
  QString description;
  QStringList parmNames;
  QStringList parmDescs;
  QStringList parms;
  QStringList parmDefaults;  // the process's own defaults, for "Reset to default"
  QIcon icon;
  QList<QStringList> parmChoice;
  std::shared_ptr<ProcessFactory> factory;
};

// The definitions by menu path, filled by the window; key order is the order of the trees.
extern QMap<QString, ProcessDefinition> processes;

// Menu paths compare with "_" and blank as equal; this is the form used as key.
QString processKey(const QString& name);

ProcessDefinition* getProcessDefinition(const QString& name);
bool validProcessName(const QString& name);
// True when the process exists and takes values.size() values. On a count mismatch of an
// existing process, *expected (when given) receives the count it takes.
bool checkProcessParms(const QString& name, const QStringList& values, quint64* expected = nullptr);
bool getProcessParms(const QString& name, QStringList& values);
bool getDefaultParms(const QString& name, QStringList& values);
// Splits a menu path into its first element, the folders between, and its last element.
bool getProcessText(const QString& path, QString& tab, QString& folder, QString& name);
// Menu paths of all definitions, in map order.
QStringList listProcesses();

}
