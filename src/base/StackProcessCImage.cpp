#include "StackProcessCImage.hpp"

#include "CImgBridge.hpp"
#include "StackProcessFrame.hpp"

#include "core/Registration.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <functional>
#include <optional>

namespace vlt {

namespace {

// The family's typed run: output = input, then the filter over the output's voxels in place.
// A filter that computes with the voxels' values reads them as ValueVoxels gives them.
bool filterCopy(const Process& process, const Store& input, Store& output, Store::Values values,
                const std::function<void(ushort*, const Vector<3, unsigned>&)>& filter, bool computes = false)
{
  std::optional<ValueVoxels> scaled;
  if(computes)
    scaled.emplace(process, input);
  // A store put on a linear scale in place is checked first: a refused run leaves it as it was.
  if(scaled && scaled->rescaled() && &output == &input && input.size() > 0)
    requireStoreGrid(process, input, output);
  if(&output != &input || (scaled && scaled->rescaled()))
    output.data() = scaled ? scaled->data() : input.data();
  // A store without voxels (or a pair without a stack) is passed over; one that holds some must
  // hold its stack's count.
  if(output.size() > 0) {
    const VoxelGrid grid = requireStoreGrid(process, input, output);
    const Vector<3, unsigned> size(unsigned(grid.size[0]), unsigned(grid.size[1]), unsigned(grid.size[2]));
    if(size[0] > 0 && size[1] > 0 && size[2] > 0)
      filter(output.data().data(), size);
  }
  output.changed();
  output.copyMetaData(input, values);
  if(scaled && values == Store::InputValues)
    scaled->setMapping(output);
  return true;
}

}

// ---- CImgGaussianBlurStack --------------------------------------------------------------------

CImgGaussianBlurStack::CImgGaussianBlurStack(const Process& parent) : Process(parent)
{
  setName("Stack/CImage/Gaussian Blur");
  setDesc("CImage Gaussian Blur");
  setIcon(QIcon(":/images/Blur.png"));
  addStackStoreParms(*this);
  addParm("Radius", "Radius for Gaussian blur in voxels", "5");
}

bool CImgGaussianBlurStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store, parmUInt("Radius"));
}

bool CImgGaussianBlurStack::run(const Store& input, Store& output, uint radius)
{
  return filterCopy(*this, input, output, Store::InputValues,
                    [radius](ushort* voxels, const Vector<3, unsigned>& size) { cimgBlur(voxels, size, float(radius)); },
                    true);
}

// ---- CImgMedianBlurStack ----------------------------------------------------------------------

CImgMedianBlurStack::CImgMedianBlurStack(const Process& parent) : Process(parent)
{
  setName("Stack/CImage/Median Blur");
  setDesc("CImage Median Blur");
  setIcon(QIcon(":/images/Blur.png"));
  addStackStoreParms(*this);
  addParm("Radius", "Size of the median filter in voxels", "3");
}

bool CImgMedianBlurStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store, parmUInt("Radius"));
}

bool CImgMedianBlurStack::run(const Store& input, Store& output, uint radius)
{
  return filterCopy(*this, input, output, Store::InputValues,
                    [radius](ushort* voxels, const Vector<3, unsigned>& size) { cimgMedian(voxels, size, radius); });
}

// ---- CImgLaplaceStack -------------------------------------------------------------------------

CImgLaplaceStack::CImgLaplaceStack(const Process& parent) : Process(parent)
{
  setName("Stack/CImage/Laplace Transform");
  setDesc("CImage Laplace transform of stack");
  setIcon(QIcon(":/images/Laplace.png"));
  addStackStoreParms(*this);
}

bool CImgLaplaceStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store);
}

bool CImgLaplaceStack::run(const Store& input, Store& output)
{
  // Second derivatives: no values of the input's file.
  return filterCopy(*this, input, output, Store::NewValues, cimgLaplace, true);
}

// In the menu's order.
VLT_REGISTER_PROCESS(CImgGaussianBlurStack);
VLT_REGISTER_PROCESS(CImgMedianBlurStack);
VLT_REGISTER_PROCESS(CImgLaplaceStack);

}
