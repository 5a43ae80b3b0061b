#pragma once

// A progress display standing in for the window's: it asks the running process to stop once the
// progress reaches a step, and keeps the maximum the process started it with. The request ends
// with it, so later runs are not cancelled.

#include "base/Progress.h"

namespace vlt::test {

class CancelAt : public ProgressSink {
public:
  explicit CancelAt(int step) : _step(step) { Progress::instance().setSink(this); }
  ~CancelAt() override
  {
    Progress::instance().setSink(nullptr);
    progressClearCancel();
  }
  CancelAt(const CancelAt&) = delete;
  CancelAt& operator=(const CancelAt&) = delete;

  void start(const QString&, int max, bool) override { maximum = max; }
  // The request is seen at the process's next poll.
  void advance(int step) override
  {
    if(step >= _step)
      progressCancel();
  }
  void setMessage(const QString&) override {}
  void setMaximum(int) override {}
  void stop() override {}

  int maximum = 0;

private:
  int _step;
};

}
