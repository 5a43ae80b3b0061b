/*
 * Owns the data record together with the stacks and meshes its maps point to, and gives the base
 * class a plain pointer to it.
 */
#include "core/SetupProcess.h"

#include "core/ProcessData.h"
#include "data/Mesh.h"
#include "data/Stack.h"

namespace vlt {

SetupProcess::SetupProcess() : SetupProcess(std::make_unique<ProcessData>()) {}

SetupProcess::SetupProcess(std::unique_ptr<ProcessData> data) : _owned(std::move(data))
{
  setProcessData(_owned.get());
}

SetupProcess::~SetupProcess()
{
  if(!_owned)
    return;
  // The maps hold plain pointers, so the objects must be deleted here, while the record still
  // exists.
  qDeleteAll(_owned->stacks);
  _owned->stacks.clear();
  qDeleteAll(_owned->meshes);
  _owned->meshes.clear();
}

void SetupProcess::resetModified()
{
  if(!_owned)
    return;
  _owned->actingFile.clear();
  _owned->spareText.clear();
  for(Stack* stack : qAsConst(_owned->stacks))
    if(stack)
      stack->resetModified();
  for(Mesh* mesh : qAsConst(_owned->meshes))
    if(mesh)
      mesh->resetModified();
  _owned->cuttingSurface.modified = false;
}

}
