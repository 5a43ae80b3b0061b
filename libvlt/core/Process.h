#pragma once

#include "core/ProcessParms.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace vlt {

struct ProcessData;

// Base of every process. A process is built once by its factory with a parent process, whose
// shared data record it then uses; its string parameters come from ProcessParms.
class Process : public QObject, public virtual ProcessParms {
  Q_OBJECT
public:
  enum ProcessAction { run_action = 0, step_action = 1, rewind_action = 2 };

  // The new process shares the parent's data record.
  Process(const Process& parent);
  ~Process() override;

  // Called on the GUI thread before run() or step(); may show dialogs.
  virtual bool initialize(QWidget* parent);
  // Calls step() until it returns false or the user cancels, refreshing state and view after each
  // step; the result is that of a final progress poll.
  virtual bool run();
  virtual bool step();
  virtual bool rewind(QWidget* parent);
  virtual bool finalize(QWidget* parent);
  virtual int numParms() const;

  // The registered process of that menu path ("_" and blank compare equal), with the parameter
  // values the registry holds, or null.
  Process* getProcess(const QString& name) const;
  template <typename P> bool getProcess(const QString& name, P*& process) const
  {
    process = dynamic_cast<P*>(getProcess(name));
    return process != nullptr;
  }

  // Takes the values the registry holds for this process when their count fits.
  void setCurrentParms();

  // Stores the message and returns false, so `return setErrorMessage(...)` fails a process.
  bool setErrorMessage(const QString& text);
  const QString& errorMessage() const { return _errorMessage; }
  void clearErrorMessage() { _errorMessage.clear(); }
  void setStatus(const QString& text, bool alsoPrint = true) const;

  // One line of script that repeats this call with the given values (for the macro log).
  QString pythonCall(const QStringList& values) const;

  // Ask the window to refresh its panels from the data, and to redraw the view. From the worker
  // thread they return when the window is done.
  bool updateState();
  bool updateViewer();
  // Delivers a command to the window (on the GUI thread) and returns its result.
  bool systemCommand(int code, const QStringList& args = QStringList());

  ProcessData* processData() const { return _data; }

protected:
  // For the set-up process, which owns the record (see SetupProcess).
  Process();
  void setProcessData(ProcessData* data) { _data = data; }

private:
  ProcessData* _data = nullptr;
  QString _errorMessage;
};

}

Q_DECLARE_METATYPE(vlt::Process*)
