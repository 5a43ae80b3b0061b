#pragma once

#include "core/Process.h"

#include <memory>

namespace vlt {

// The never-run process that owns the shared data record; every other process is made with it
// (or one of its children) as parent.
class SetupProcess : public Process {
  Q_OBJECT
public:
  SetupProcess();
  // Takes ownership of the record.
  explicit SetupProcess(std::unique_ptr<ProcessData> data);
  ~SetupProcess() override;

  // Clears the modification marks of the record's texts.
  void resetModified();

private:
  std::unique_ptr<ProcessData> _owned;
};

}
