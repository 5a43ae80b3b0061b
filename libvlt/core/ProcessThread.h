#pragma once

#include <QString>
#include <QThread>

namespace vlt {

class Process;

// The worker thread of one run or step of a process. After finished() the error text is empty on
// success, "UserCancel" when the user stopped the process, and the failure's message otherwise.
class ProcessThread : public QThread {
  Q_OBJECT
public:
  // action: 0 run, 1 step.
  ProcessThread(Process* process, int action, QObject* parent = nullptr);

  Process* process() const { return _process; }
  int action() const { return _action; }
  const QString& errorText() const { return _error; }

protected:
  void run() override;

private:
  QString perform();

  Process* _process;
  int _action;
  QString _error;
};

}
