#pragma once

#include "data/ComplexRecord.h"

#include <QString>
#include <QThread>

#include <optional>

namespace vlt {

class Process;
struct ProcessData;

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
  // What the meshes held when the run began; made by run(), so there only while or after it runs.
  ComplexRecord* record() { return _record ? &*_record : nullptr; }

  // Ends the idle OpenMP team of the calling thread. While the threads of all teams outnumber the
  // cores, OpenMP lets idle threads sleep at once, and a run of short parallel loops then waits
  // for a wake-up at every loop: the window's own team must not stay beside the worker's. The
  // constructor does this on the thread that makes the worker (the window's); the window does it
  // again after each refresh of a run, and the worker's timer on that thread every
  // releaseInterval milliseconds while the worker runs.
  static void releaseIdleTeam();
  static constexpr int releaseInterval = 50;

protected:
  void run() override;

private:
  QString perform();
  // After a successful run: what it made becomes current (see ComplexRecord) and, in a program
  // without a current stack, the stack whose mesh it filled.
  void makeNewCurrent(ProcessData& data);

  Process* _process;
  int _action;
  QString _error;
  std::optional<ComplexRecord> _record;
};

}
