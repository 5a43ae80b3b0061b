#include "StackProcessFrame.hpp"

#include "core/Process.h"
#include "data/Stack.h"
#include "data/Store.h"

namespace vlt {

void addStackStoreParms(Process& process)
{
  process.addParm("Stack", "Stack name, empty for current", "");
  process.addParm("Store", "Store name, empty for current", "");
}

size_t requireStoreVoxels(const Process& process, const Store& input, const Store& output)
{
  const Stack* stack = output.stack() ? output.stack() : input.stack();
  const size_t count = stack ? stack->storeSize() : input.size();
  if(input.size() != count || output.size() != count)
    throw QString("%1::run Input/output store size mismatch").arg(process.name());
  return count;
}

bool voxelKernelFailed(Process& process) { return process.setErrorMessage("Error while running voxel kernel"); }

}
