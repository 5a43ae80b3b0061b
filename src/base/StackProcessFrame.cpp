#include "StackProcessFrame.hpp"

#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "core/Process.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <algorithm>
#include <climits>
#include <cmath>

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

VoxelGrid requireStoreGrid(const Process& process, const Store& input, const Store& output)
{
  requireStoreVoxels(process, input, output);
  VoxelGrid grid;
  if(const Stack* stack = output.stack() ? output.stack() : input.stack())
    for(size_t k = 0; k < 3; ++k) {
      grid.size[k] = int(stack->size()[k]);
      grid.step[k] = float(stack->step()[k]);
    }
  return grid;
}

Vector<3, int> voxelRadius(const Vector<3, float>& radius, const Vector<3, float>& step)
{
  Vector<3, int> voxels;
  for(size_t k = 0; k < 3; ++k)
    if(radius[k] > 0.0f && step[k] > 0.0f) {
      const float r = std::ceil(radius[k] / step[k]);
      voxels[k] = r < float(INT_MAX) ? int(r) : INT_MAX;
    }
  return voxels;
}

const Stack& requireStackVoxels(const Process& process, const Store& input, const Store& output)
{
  const Stack* stack = input.stack();
  if(!stack)
    throw QString("%1::run No stack").arg(process.name());
  if(input.size() != stack->storeSize() || output.size() != stack->storeSize())
    throw QString("%1::run Input/output store size mismatch").arg(process.name());
  return *stack;
}

QString thresholdMissedText(const Process& process, const Store& store, double threshold, ThresholdTest test)
{
  const QString missed =
    test == ThresholdTest::Reaches ? "No voxel reaches the threshold %2" : "No voxel is above the threshold %2";
  const HostVector<ushort>& v = store.data();
  QString values = "the stack holds no voxels";
  if(!v.empty()) {
    const auto range = std::minmax_element(v.begin(), v.end());
    values = QString("the stack's values are %1 to %2").arg(*range.first).arg(*range.second);
  }
  return QString("%1::run " + missed + "; %3").arg(process.name()).arg(threshold).arg(values);
}

void requireVoxelPasses(const Process& process, const Store& store, double threshold, ThresholdTest test)
{
  const HostVector<ushort>& v = store.data();
  if(v.empty())
    return;
  const double top = *std::max_element(v.begin(), v.end());
  if(test == ThresholdTest::Reaches ? top < threshold : top <= threshold)
    throw thresholdMissedText(process, store, threshold, test);
}

bool voxelKernelFailed(Process& process)
{
  if(progressCanceled())
    userCancel();
  return process.setErrorMessage("Error while running voxel kernel");
}

void addNhbdParms(Process& process, const QString& radius)
{
  process.addParm("X Radius", "Radius in X axis", radius);
  process.addParm("Y Radius", "Radius in Y axis", radius);
  process.addParm("Z Radius", "Radius in Z axis", radius);
  process.addParm("Round Nhbd", "Use a round (Ellipsoidal) neighborhood", "No", ProcessParms::booleanChoice());
}

NhbdParms readNhbdParms(const Process& process)
{
  NhbdParms p;
  p.round = stringToBool(process.parm("Round Nhbd"));
  p.zRadius = uint(process.parmInt("Z Radius"));
  p.yRadius = uint(process.parmInt("Y Radius"));
  p.xRadius = uint(process.parmInt("X Radius"));
  return p;
}

Vector<3, int> requireRadii(const Process& process, uint xRadius, uint yRadius, uint zRadius)
{
  if(xRadius > uint(INT_MAX) || yRadius > uint(INT_MAX) || zRadius > uint(INT_MAX))
    throw QString("%1::run Radii must be >= 0").arg(process.name());
  return Vector<3, int>(int(xRadius), int(yRadius), int(zRadius));
}

}
