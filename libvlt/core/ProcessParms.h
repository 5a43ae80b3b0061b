#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vlt {

// A process's name (its menu path), texts, icon and ordered string parameters.
class ProcessParms {
public:
  ProcessParms();
  virtual ~ProcessParms();
  // Sort key of the process in its tree: the sort prefix followed by the name.
  virtual QString sortname() const;

  const QString& name() const { return _name; }
  void setName(const QString& name) { _name = name; }
  const QString& description() const { return _description; }
  void setDesc(const QString& description) { _description = description; }
  const QString& prefix() const { return _prefix; }
  void setPrefix(const QString& prefix) { _prefix = prefix; }
  const QIcon& icon() const { return _icon; }
  void setIcon(const QIcon& icon) { _icon = icon; }

  const QStringList& parmNames() const { return _names; }
  const QStringList& parmDescs() const { return _descs; }
  const QStringList& parmDefaults() const { return _defaults; }
  const QStringList& parms() const { return _values; }
  const QList<QStringList>& parmChoice() const { return _choices; }

  // Declares a parameter at the end. Declaring a name again replaces its description, default,
  // value and choices in place, so the parameter keeps its position and never appears twice.
  void addParm(const QString& name, const QString& description, const QString& defaultValue,
               const QStringList& choices = QStringList());
  // Declares a parameter at a position, shifting the later ones.
  void insertParm(int index, const QString& name, const QString& description, const QString& defaultValue,
                  const QStringList& choices = QStringList());
  void setParmDefault(const QString& name, const QString& value);

  // The current value; empty for an unknown name. While a parameter with a list of choices holds
  // a value outside it (and not its default), every read throws "Parameter '<name>' must be one
  // of '<choice>', ..., got '<text>'": the run that reads its parameters is refused before it
  // changes anything. A list of "Yes" and "No" also takes the other words stringToBool reads, and
  // their opposites, in any case ("yes", "true", "off", ...), as the dialogs and scripts write them.
  // A value set that names one choice in another case reads as that choice ("auto" as "Auto").
  QString parm(const QString& name) const;
  // Throws that refusal, for a run that reads no parameter.
  void requireChoices() const;
  // Whether the value is one the parameter at that position takes: any for one without choices,
  // else one of them (in any case) or its default.
  bool takesValue(int index, const QString& value) const;
  // The value the parameter at that position reads for a value set: the value itself when it is
  // one of the choices, the default or a yes/no word of a Yes/No list (or there are no choices),
  // else the one choice it equals in another case; none when it names none.
  std::optional<QString> choiceNamed(int index, const QString& value) const;
  // The current value split at blanks and commas, empty parts dropped.
  QStringList parmList(const QString& name) const;
  // The current value read as a number. A value that does not parse (a non-finite one for the
  // floating-point reads, a fraction or an out-of-range one for the integer reads) throws
  // "Parameter '<name>' must be a number, got '<text>'" (or "... a whole number ..."), so a typo
  // fails the run before it changes anything instead of running as 0.
  double parmDouble(const QString& name) const;
  float parmFloat(const QString& name) const;
  int parmInt(const QString& name) const;
  uint parmUInt(const QString& name) const;
  // A voxel value, 0..65535.
  ushort parmUShort(const QString& name) const;
  // The blank- or comma-separated numbers of a vector parameter; any part that is not a finite
  // number throws as parmDouble does.
  QList<double> parmNumbers(const QString& name) const;
  bool hasParm(const QString& name) const { return _position.contains(name); }
  // Unknown names are ignored.
  void setParm(const QString& name, const QString& value);
  // Sets the values in parameter order; returns false (and changes nothing) on a count mismatch.
  bool setParms(const QStringList& values);

  static QStringList booleanChoice();
  static QStringList dimChoice();
  static QStringList dimensionChoice();

private:
  void reindex();
  // Sets the value at that position, as the choice it names when it names one.
  void storeValue(int index, const QString& value);
  // Finds the first parameter whose value its choices refuse.
  void checkChoices();

  QString _name;
  QString _description;
  QString _prefix;
  QStringList _names;
  QStringList _descs;
  QStringList _values;
  QStringList _defaults;
  QList<QStringList> _choices;
  QHash<QString, int> _position;
  // The position of the first value outside its choices, or -1.
  int _refused = -1;
  QIcon _icon;
};

}
