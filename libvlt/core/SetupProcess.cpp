#include "core/SetupProcess.h"

#include "core/ProcessData.h"

namespace vlt {

SetupProcess::SetupProcess() : SetupProcess(std::make_unique<ProcessData>()) {}

SetupProcess::SetupProcess(std::unique_ptr<ProcessData> data) : _owned(std::move(data))
{
  setProcessData(_owned.get());
}

SetupProcess::~SetupProcess() = default;

void SetupProcess::resetModified()
{
  if(!_owned)
    return;
  _owned->actingFile.clear();
  _owned->spareText.clear();
}

}
