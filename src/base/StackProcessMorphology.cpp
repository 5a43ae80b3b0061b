#include "StackProcessMorphology.hpp"

#include "StackProcessFrame.hpp"

#include "algo/VoxelKernels.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/Registration.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vlt {

namespace {

// The label erosion of erodeGPU, for a store of mapped values where 0 is no level of its own:
// `eroded` holds the labels, those cleared at level 0 and marked in `cleared`. A voxel at level 0
// keeps it either way: a second erosion of the voxels at level 0 alone tells which of them go.
int erodeMappedLabels(const Vector<3, int>& size, const Vector<3, int>& radius, bool round,
                      const HostVector<ushort>& in, HostVector<ushort>& eroded, std::vector<unsigned char>& cleared)
{
  const size_t n = in.size();
  HostVector<ushort> lowest(n), lowestKept(n);
  eroded.resizeForOverwrite(n);
  for(size_t i = 0; i < n; ++i)
    lowest[i] = in[i] == 0 ? 65535 : 0;
  if(const int failed = erodeGPU(size, radius, true, round, in, eroded))
    return failed;
  if(const int failed = erodeGPU(size, radius, true, round, lowest, lowestKept))
    return failed;
  cleared.resize(n);
  for(size_t i = 0; i < n; ++i)
    cleared[i] = in[i] == 0 ? lowestKept[i] != 65535 : eroded[i] == 0;
  return 0;
}

// The low 16 bits of x truncated toward zero; 0 for what no 64-bit integer holds.
ushort low16Bits(float x)
{
  if(!(std::fabs(x) < 9.2e18f))
    return 0;
  return ushort(uint64_t(int64_t(x)));
}

// The neighbourhood processes read the same four parameters and work in place.
template <typename P> bool runInPlace(P& process)
{
  Store& store = process.parmStore(process.parmStack());
  const NhbdParms n = readNhbdParms(process);
  return process.run(store, store, n.xRadius, n.yRadius, n.zRadius, n.round);
}

// Each label's region is cut out of its bounding box (one voxel longer on every axis, so that
// the mask always ends in background) and opened, eroded or closed on its own. The labels are
// rewritten in a copy that replaces the output's voxels at the end, so a stop (polled per label)
// leaves the output as it was.
enum class LabelAction { Open, Erode, Close };

bool openCloseStack(Process& process, const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius,
                    bool roundNhbd, LabelAction action)
{
  const Stack& stack = requireStackVoxels(process, input, output);
  const Vector<3, int> radius = requireRadii(process, xRadius, yRadius, zRadius);
  const size_t sx = stack.size().x(), sy = stack.size().y(), sz = stack.size().z();

  // Per label: lowest x, y, z, then one past the highest.
  std::vector<std::array<uint32_t, 6>> boxes(65536, {UINT32_MAX, UINT32_MAX, UINT32_MAX, 0, 0, 0});
  HostVector<ushort> out = input.data();
  // Working in place, each label sees the labels rewritten before it.
  const HostVector<ushort>& in = &input == &output ? out : input.data();
  size_t i = 0;
  for(uint32_t z = 0; z < sz; ++z)
    for(uint32_t y = 0; y < sy; ++y)
      for(uint32_t x = 0; x < sx; ++x, ++i) {
        const ushort v = in[i];
        if(v == 0)
          continue;
        std::array<uint32_t, 6>& b = boxes[v];
        b[0] = std::min(b[0], x);
        b[1] = std::min(b[1], y);
        b[2] = std::min(b[2], z);
        b[3] = std::max(b[3], x + 1);
        b[4] = std::max(b[4], y + 1);
        b[5] = std::max(b[5], z + 1);
      }

  for(uint label = 1; label < 65536; ++label) {
    const std::array<uint32_t, 6>& b = boxes[label];
    if(!(b[0] < b[3] && b[1] < b[4] && b[2] < b[5]))
      continue;
    if(progressCanceled())
      userCancel();
    const size_t bx = b[3] - b[0] + 1, by = b[4] - b[1] + 1, bz = b[5] - b[2] + 1;
    const Vector<3, int> boxSize(static_cast<int>(bx), static_cast<int>(by), static_cast<int>(bz));
    // The box's part inside the volume; its last layer may lie beyond the high faces.
    const size_t ex = std::min<size_t>(bx, sx - b[0]), ey = std::min<size_t>(by, sy - b[1]),
                 ez = std::min<size_t>(bz, sz - b[2]);
    auto forEachInside = [&](auto&& visit) {
      for(size_t lz = 0; lz < ez; ++lz)
        for(size_t ly = 0; ly < ey; ++ly) {
          const size_t at = b[0] + sx * (b[1] + ly + sy * (b[2] + lz));
          const size_t local = bx * (ly + by * lz);
          for(size_t lx = 0; lx < ex; ++lx)
            visit(at + lx, local + lx);
        }
    };

    HostVector<ushort> mask(bx * by * bz, ushort(0));
    forEachInside([&](size_t v, size_t m) { mask[m] = in[v] == label ? 1 : 0; });
    const bool labels = input.labels();
    auto check = [](int result, const char* kernel) {
      if(result == 0)
        return;
      if(progressCanceled())
        userCancel();
      throw QString("openCloseStack Error while running %1 process").arg(kernel);
    };
    auto erode = [&](bool asLabels) { check(erodeGPU(boxSize, radius, asLabels, roundNhbd, mask, mask), "erode"); };
    auto dilate = [&] { check(dilateGPU(boxSize, radius, roundNhbd, mask, mask), "dilate"); };
    switch(action) {
    case LabelAction::Open:
      erode(labels);
      dilate();
      break;
    case LabelAction::Erode:
      erode(labels);
      break;
    case LabelAction::Close:
      dilate();
      erode(false);
      break;
    }

    if(action == LabelAction::Close)
      forEachInside([&](size_t v, size_t m) {
        if(mask[m] == 1)
          out[v] = ushort(label);
      });
    else
      forEachInside([&](size_t v, size_t m) {
        if(out[v] == label)
          out[v] = ushort(label * mask[m]);
      });
  }
  if(!input.floatMapping().mapped) {
    output.data().swap(out);
    output.copyMetaData(input, Store::InputValues);
  } else {
    // Level 0 is the background above; the voxels a label left take the level of the value 0.
    const HostVector<ushort>& before = input.data();
    ClearingWrite write(input, output);
    for(size_t v = 0; v < out.size(); ++v)
      write.put(v, out[v] == 0 && before[v] != 0, out[v]);
    write.commit(process, input, output);
  }
  output.changed();
  return true;
}

}

// ---- EdgeDetect -------------------------------------------------------------------------------

EdgeDetect::EdgeDetect(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Edge Detect");
  setDesc("Do a multipass edge detection in Z direction.\nStack is turned into a mask (0 or fill value)");
  setIcon(QIcon(":/images/EdgeDetect.png"));
  addStackStoreParms(*this);
  addParm("Mask Store", "Store to create mask", "Edge Detect");
  addParm("Threshold", "Lower bound on signal considered inside the object.", "10000.0");
  addParm("Multiplier", "Multiplicative factor for the threshold.", "2.0");
  addParm("Adapt Factor", "Adaptive factor for threshold.", "0.3");
  addParm("Fill Value", "Value to fill the mask with.", "30000");
}

bool EdgeDetect::run()
{
  Stack& stack = parmStack();
  Store& input = parmStore(stack);
  const uint fill = parmUInt("Fill Value");
  const float adapt = parmFloat("Adapt Factor");
  const float multiplier = parmFloat("Multiplier");
  const float threshold =
    parmVoxelLevel<float>(*this, input, "Threshold", ThresholdTest::Exceeds, AboveValues::Refused);
  Store* mask = stack.getStore(parm("Mask Store"), Stack::CreateStore);
  if(!mask)
    throw QString("%1::run Unable to create mask store: %2").arg(name(), parm("Mask Store"));
  return run(input, *mask, threshold, multiplier, adapt, fill);
}

bool EdgeDetect::run(const Store& input, Store& mask, float threshold, float multiplier, float adaptFactor,
                     uint fillValue)
{
  // On a store read from floating-point voxels a level below 0 (a value below the lowest) lets
  // every voxel pass; other thresholds are taken by their low 16 bits.
  const bool everyVoxel = holdsFileNumbers(input) && threshold < 0.0f;
  const int t = everyVoxel ? -1 : low16Bits(threshold);
  const int a = everyVoxel ? -1 : low16Bits(threshold * adaptFactor);
  const ushort f = ushort(std::min(fillValue, 65535u));
  const Vector<3, int> size = requireStoreGrid(*this, input, mask).size;
  if(edgeDetectGPU(size, a, t, multiplier, f, input.data(), mask.data()) != 0)
    return voxelKernelFailed(*this);
  mask.copyMetaData(input, Store::NewValues);
  mask.changed();
  return true;
}

// ---- DilateStack ------------------------------------------------------------------------------

DilateStack::DilateStack(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Dilate");
  setDesc("Morphological dilation (max filter) on stack");
  setIcon(QIcon(":/images/Dilate.png"));
  addStackStoreParms(*this);
  addNhbdParms(*this, "1");
}

bool DilateStack::run() { return runInPlace(*this); }

bool DilateStack::run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd)
{
  const Vector<3, int> radius = requireRadii(*this, xRadius, yRadius, zRadius);
  const Vector<3, int> size = requireStoreGrid(*this, input, output).size;
  if(dilateGPU(size, radius, roundNhbd, input.data(), output.data()) != 0)
    return voxelKernelFailed(*this);
  output.copyMetaData(input, Store::InputValues);
  output.changed();
  return true;
}

// ---- ErodeStack -------------------------------------------------------------------------------

ErodeStack::ErodeStack(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Erode");
  setDesc("Morphological erosion on stack");
  setIcon(QIcon(":/images/Erode.png"));
  addStackStoreParms(*this);
  addNhbdParms(*this, "1");
}

bool ErodeStack::run() { return runInPlace(*this); }

bool ErodeStack::run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd)
{
  const Vector<3, int> radius = requireRadii(*this, xRadius, yRadius, zRadius);
  const Vector<3, int> size = requireStoreGrid(*this, input, output).size;
  if(input.labels() && input.floatMapping().mapped) {
    // The labels cleared take the level of the value 0.
    HostVector<ushort> eroded;
    std::vector<unsigned char> cleared;
    if(erodeMappedLabels(size, radius, roundNhbd, input.data(), eroded, cleared) != 0)
      return voxelKernelFailed(*this);
    ClearingWrite out(input, output);
    for(size_t i = 0; i < eroded.size(); ++i)
      out.put(i, cleared[i], eroded[i]);
    out.commit(*this, input, output);
  } else {
    if(erodeGPU(size, radius, input.labels(), roundNhbd, input.data(), output.data()) != 0)
      return voxelKernelFailed(*this);
    output.copyMetaData(input, Store::InputValues);
  }
  output.changed();
  return true;
}

// ---- OpeningStack -----------------------------------------------------------------------------

OpeningStack::OpeningStack(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Opening");
  setDesc("Morphological opening (i.e. erosion followed dilatation) on stack");
  setIcon(QIcon(":/images/Opening.png"));
  addStackStoreParms(*this);
  addNhbdParms(*this, "1");
}

bool OpeningStack::run() { return runInPlace(*this); }

bool OpeningStack::run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd)
{
  const Vector<3, int> radius = requireRadii(*this, xRadius, yRadius, zRadius);
  const Vector<3, int> size = requireStoreGrid(*this, input, output).size;
  // The erosion goes to a buffer of its own, so that a stop during the dilation leaves the output
  // as it was.
  HostVector<ushort> opened;
  opened.resizeForOverwrite(input.data().size());
  if(input.labels() && input.floatMapping().mapped) {
    // The labels grow back over the cleared voxels, at level 0 below them all; what is left of
    // those takes the level of the value 0. A voxel at level 0 after the dilation is a label where
    // a label at level 0 reached it.
    std::vector<unsigned char> cleared;
    if(erodeMappedLabels(size, radius, roundNhbd, input.data(), opened, cleared) != 0)
      return voxelKernelFailed(*this);
    HostVector<ushort> lowest(opened.size());
    for(size_t i = 0; i < opened.size(); ++i)
      lowest[i] = opened[i] == 0 && !cleared[i] ? 65535 : 0;
    if(dilateGPU(size, radius, roundNhbd, opened, opened) != 0 || dilateGPU(size, radius, roundNhbd, lowest, lowest) != 0)
      return voxelKernelFailed(*this);
    ClearingWrite out(input, output);
    for(size_t i = 0; i < opened.size(); ++i)
      out.put(i, opened[i] == 0 && lowest[i] != 65535, opened[i]);
    out.commit(*this, input, output);
  } else {
    if(erodeGPU(size, radius, input.labels(), roundNhbd, input.data(), opened) != 0 ||
       dilateGPU(size, radius, roundNhbd, opened, opened) != 0)
      return voxelKernelFailed(*this);
    output.data().swap(opened);
    output.copyMetaData(input, Store::InputValues);
  }
  output.changed();
  return true;
}

// ---- ClosingStack -----------------------------------------------------------------------------

ClosingStack::ClosingStack(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Closing");
  setDesc("Morphological closure (i.e. dilatation followed erosion) on stack");
  setIcon(QIcon(":/images/Closing.png"));
  addStackStoreParms(*this);
  addNhbdParms(*this, "1");
}

bool ClosingStack::run() { return runInPlace(*this); }

bool ClosingStack::run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd)
{
  const Vector<3, int> radius = requireRadii(*this, xRadius, yRadius, zRadius);
  const Vector<3, int> size = requireStoreGrid(*this, input, output).size;
  Vector<3, int> canvasSize;
  for(size_t k = 0; k < 3; ++k) {
    const int64_t s = int64_t(size[k]) + 2 * int64_t(radius[k]);
    if(s > INT_MAX)
      return voxelKernelFailed(*this);
    canvasSize[k] = int(s);
  }
  // The enlarged canvas is a buffer of its own: the output only ever receives the result cut
  // back to the stack's size, and keeps its voxels when a kernel fails.
  HostVector<ushort> canvas;
  try {
    canvas = resize(input.data(), size, canvasSize, true);
  } catch(const std::invalid_argument&) {
    return voxelKernelFailed(*this);
  }
  if(dilateGPU(canvasSize, radius, roundNhbd, canvas, canvas) != 0 ||
     erodeGPU(canvasSize, radius, false, roundNhbd, canvas, canvas) != 0)
    return voxelKernelFailed(*this);
  output.data() = resize(canvas, canvasSize, size, true);
  output.changed();
  output.copyMetaData(input, Store::InputValues);
  return true;
}

// ---- OpenStackLabel, ErodeStackLabel, CloseStackLabel -----------------------------------------

OpenStackLabel::OpenStackLabel(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Open by Label");
  setDesc("Morphological opening on a labeled stack");
  setIcon(QIcon(":/images/Opening.png"));
  addStackStoreParms(*this);
  addNhbdParms(*this, "1");
}

bool OpenStackLabel::run() { return runInPlace(*this); }

bool OpenStackLabel::run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd)
{
  return openCloseStack(*this, input, output, xRadius, yRadius, zRadius, roundNhbd, LabelAction::Open);
}

ErodeStackLabel::ErodeStackLabel(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Erode by Label");
  setDesc("Morphological erosion on a labeled stack");
  setIcon(QIcon(":/images/Opening.png"));
  addStackStoreParms(*this);
  addNhbdParms(*this, "1");
}

bool ErodeStackLabel::run() { return runInPlace(*this); }

bool ErodeStackLabel::run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd)
{
  return openCloseStack(*this, input, output, xRadius, yRadius, zRadius, roundNhbd, LabelAction::Erode);
}

CloseStackLabel::CloseStackLabel(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Close by Label");
  setDesc("Morphological closure on a labeled stack");
  setIcon(QIcon(":/images/Closing.png"));
  addStackStoreParms(*this);
  addNhbdParms(*this, "1");
}

bool CloseStackLabel::run() { return runInPlace(*this); }

bool CloseStackLabel::run(const Store& input, Store& output, uint xRadius, uint yRadius, uint zRadius, bool roundNhbd)
{
  return openCloseStack(*this, input, output, xRadius, yRadius, zRadius, roundNhbd, LabelAction::Close);
}

// In the menu's order (the masks, boundaries and repairs are in StackProcessMorphologyRepair.cpp).
VLT_REGISTER_PROCESS(EdgeDetect);
VLT_REGISTER_PROCESS(DilateStack);
VLT_REGISTER_PROCESS(ErodeStack);
VLT_REGISTER_PROCESS(OpeningStack);
VLT_REGISTER_PROCESS(ClosingStack);
VLT_REGISTER_PROCESS(FillHolesProcess);
VLT_REGISTER_PROCESS(OpenStackLabel);
VLT_REGISTER_PROCESS(ErodeStackLabel);
VLT_REGISTER_PROCESS(CloseStackLabel);
VLT_REGISTER_PROCESS(ApplyMaskToStack);
VLT_REGISTER_PROCESS(ApplyMaskLabels);
VLT_REGISTER_PROCESS(BoundaryFromLabels);
VLT_REGISTER_PROCESS(FixTopology);
VLT_REGISTER_PROCESS(TrimStackToBezier);

}
