/*
 * Clips, mirrors, pads, scales, shifts and crops voxel stacks, or changes just their step and
 * origin. Each run() without arguments reads the parameters and calls the typed run that does the
 * work. The operations that can change the stack's size prepare new voxels for its stores first
 * and hand them over in commitCanvas, so a throw or a cancel before that call leaves the stack as
 * it was. Where voxels are emptied, ClearedLevel gives the level that stands for the value 0, and
 * its apply() follows once the store holds its new voxels.
 */
#include "StackProcessCanvas.hpp"

#include "CImgBridge.hpp"
#include "StackProcessFrame.hpp"

#include "algo/VoxelKernels.h"
#include "base/ConcurrentSet.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "core/Registration.h"
#include "data/Clip.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "geom/FrameMatrix.h"

#include <QGLViewer/manipulatedFrame.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace vlt {

namespace {

// A full-volume walk over a store that holds fewer voxels than its stack would read past its end.
void requireStackVoxels(const Process& p, const Store& store, const Stack& stack)
{
  if(store.size() != stack.storeSize())
    throw QString("%1::run Store %2 holds %3 voxels, its stack %4 has %5")
      .arg(p.name(), store.name())
      .arg(store.size())
      .arg(stack.name())
      .arg(stack.storeSize());
}

// The voxel count of a canvas, or a thrown message when no store could hold it.
size_t canvasCount(const Process& p, const Vector<3, unsigned>& size)
{
  size_t count = 0;
  // The vector's own limit is tested too, because the callers go on to allocate vectors of this
  // count.
  if(!Stack::voxelCount(size, count) || count > HostVector<ushort>::max_size())
    throw QString("%1::run Canvas too large: %2 %3 %4").arg(p.name()).arg(size[0]).arg(size[1]).arg(size[2]);
  return count;
}

// New voxels of every store, by store name.
using StoreData = std::map<QString, HostVector<ushort>>;

// Hands the prepared voxels to their stores, then gives the stack its new size (which keeps them,
// as each holds the new count) and marks every store changed.
void commitCanvas(Stack& stack, StoreData& prepared, const Vector<3, unsigned>& size)
{
  // Swapping copies no voxels, and a store without an entry in the map keeps what it has.
  for(Store* store : stack.stores()) {
    const auto it = prepared.find(store->name());
    if(it != prepared.end())
      store->data().swap(it->second);
  }
  // After the swaps the map holds the old voxels, which are freed here before the stack takes its
  // new size.
  prepared.clear();
  stack.setSize(size);
  for(Store* store : stack.stores())
    store->changed();
}

// The progress display counts in int, so larger row counts are held at INT_MAX instead of wrapping
// to negative values.
int progressValue(quint64 v) { return int(std::min<quint64>(v, INT_MAX)); }

using LabelSet = ConcurrentSet<int, ScalableAllocator<int>>;

}

// ---- ClipStack --------------------------------------------------------------------------------

ClipStack::ClipStack(const Process& parent) : Process(parent)
{
  // The name is also the prefix of the messages thrown below, through name().
  setName("Stack/Canvas/Clip Stack");
  setDesc("Trim stack to clipping planes");
  setIcon(QIcon(":/images/ClipStack.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for current", "");
  // run() looks the value up by this exact text, so the two have to be changed together.
  addParm("Labels", "Trim whole labels", "No", booleanChoice());
}

bool ClipStack::run()
{
  Stack& stack = parmStack();
  Store& store = parmStore(stack);
  const bool labels = stringToBool(parm("Labels"));
  if(labels && !store.labels())
    throw QString("%1::run Only labeled stacks can trim by label").arg(name());
  // Input and output are the same store, so the typed run has to work in place.
  return run(store, store, labels);
}

bool ClipStack::run(const Store& input, Store& output, bool labels)
{
  Stack* stack = output.stack();
  if(!stack)
    throw QString("%1::run Invalid stack").arg(name());
  // Checked before allocate(), so that a mismatch is refused while the output is still untouched.
  requireStackVoxels(*this, input, *stack);
  output.allocate();

  // A plane takes part when it clips or shows its grid.
  const Clip* clips[3] = {clip1(), clip2(), clip3()};
  Vector<3, unsigned> use;
  for(size_t i = 0; i < 3; ++i)
    use[i] = clips[i]->enabled ? 1u : (clips[i]->grid ? 1u : 0u);

  // Each slab's two equations carried from plane coordinates into stack coordinates: a point s of
  // the stack lies at P s in plane coordinates, so e . (P s) = (P^T e) . s.
  const Matrix<4, 4, double> toWorld = frameMatrix(stack->activeFrame());
  // Planes 2i and 2i + 1 are the two sides of clip i, so the third clip fills entries 4 and 5.
  ClipPlanes planes(6);
  for(size_t i = 0; i < 3; ++i) {
    // Read from right to left: stack coordinates to world, then world to the coordinates of the
    // plane. The product is the P of the formula above.
    const Matrix<4, 4, double> toPlane = frameMatrix(clips[i]->frame.worldInverse()) * toWorld;
    const std::array<double, 4> sides[2] = {clips[i]->normalFormPos(), clips[i]->normalFormNeg()};
    for(size_t side = 0; side < 2; ++side) {
      const Vector<4, double> e(sides[side][0], sides[side][1], sides[side][2], sides[side][3]);
      planes[2 * i + side] = Vector<4, float>(transpose(toPlane) * e);
    }
  }

  const Vector<3, unsigned>& size = stack->size();
  const Vector<3, float> step(stack->step()), origin(stack->origin());
  const HostVector<ushort>& in = input.data();
  const ClipSlabs slabs(step, origin, use, planes);
  const size_t X = size[0], Y = size[1];
  const long Z = long(size[2]);
  if(!labels) {
    // The voxels outside take the level of the value 0 of the levels those inside keep.
    std::vector<bool> kept(65536, false);
    // Stays false for a store without a float mapping, which skips the scan and gets plain 0
    // outside. The scan runs on one thread: vector<bool> packs its flags into shared words, which
    // threads could not write without a race.
    bool clears = false;
    if(input.floatMapping().mapped)
      for(size_t z = 0, i = 0; z < size_t(Z); ++z)
        for(size_t y = 0; y < Y; ++y)
          for(size_t x = 0; x < X; ++x, ++i) {
            if(slabs.inside(x, y, z))
              kept[in[i]] = true;
            else
              clears = true;
          }
    const ClearedLevel cleared(*this, input, input.floatMapping(), std::move(kept));
    // level() can refuse, so it is asked only if some voxel really gets cleared. A clip that
    // leaves all voxels inside cannot fail here.
    const ushort zero = clears ? cleared.level() : 0;
    // A result other than 0 means the clip failed, and the throw comes before any metadata is
    // copied.
    if(clipStackGPU(Vector<3, int>(size), step, origin, use, planes, in, output.data(), zero) != 0)
      throw QString("%1::run Stack %2 too large to clip").arg(name(), stack->name());
    output.copyMetaData(input, Store::InputValues);
    // Follows copyMetaData, so the input's metadata cannot replace what this sets on the output.
    cleared.apply(output);
  } else {
    // Pass 1: the value of every voxel outside; each thread inserts a value once.
    LabelSet outside;
#pragma omp parallel num_threads(std::max(1, vltOmpNumThreads))
    {
      // Private to the thread, so it needs no locking. It limits each thread to one insert per
      // value into the shared set.
      std::vector<bool> seen(65536, false);
#pragma omp for schedule(static)
      for(long z = 0; z < Z; ++z)
        for(size_t y = 0; y < Y; ++y) {
          const size_t row = X * (y + Y * size_t(z));
          for(size_t x = 0; x < X; ++x) {
            const ushort v = in[row + x];
            // The cheap table lookup comes first: once a value is known to lie outside, its other
            // voxels skip the plane test.
            if(!seen[v] && !slabs.inside(x, y, size_t(z))) {
              seen[v] = true;
              outside.insert(v);
            }
          }
        }
    }
    // Pass 2: those labels go everywhere.
    std::vector<char> drop(65536, 0);
    // The set is flattened into a table, so pass 2 needs one array read per voxel. The threads
    // share the table there because none of them writes to it.
    for(const int v : outside)
      drop[size_t(v)] = 1;
    outside.clear();
    ClearingWrite out(input, output);
#pragma omp parallel for schedule(static) num_threads(std::max(1, vltOmpNumThreads))
    for(long z = 0; z < Z; ++z) {
      // Each thread owns whole z slices, so no index is put twice and an in-place run reads in[i]
      // before any other thread could have replaced it.
      const size_t first = X * Y * size_t(z);
      for(size_t i = first; i < first + X * Y; ++i)
        out.put(i, drop[in[i]], in[i]);
    }
    // The parallel loop ends with a barrier, so all voxels have been put by the time of the
    // commit.
    out.commit(*this, input, output);
  }
  setStatus(QString("Stack %1 clipped to intersection of clipping planes").arg(stack->name()), true);
  output.changed();
  return true;
}

// ---- ReverseStack -----------------------------------------------------------------------------

ReverseStack::ReverseStack(const Process& parent) : Process(parent)
{
  setName("Stack/Canvas/Reverse Axes");
  setDesc("Reverse the direction of the selected axes.\nPress the A-key to display the stack axes.");
  setIcon(QIcon(":/images/Resize.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for current", "");
  addParm("X", "Reverse the X axis", "No", booleanChoice());
  addParm("Y", "Reverse the Y axis", "No", booleanChoice());
  addParm("Z", "Reverse the Z axis", "Yes", booleanChoice());
}

bool ReverseStack::run()
{
  Stack& stack = parmStack();
  Store& store = parmStore(stack);
  return run(store, store, stringToBool(parm("X")), stringToBool(parm("Y")), stringToBool(parm("Z")));
}

// The output comes first here, unlike in ClipStack::run, so take care with the order when calling
// it with two stores.
bool ReverseStack::run(Store& output, const Store& input, bool x, bool y, bool z)
{
  Stack* stack = output.stack();
  if(!stack)
    throw QString("%1::run Store has invalid stack").arg(name());
  // With no axis selected the output is left alone and is not marked changed.
  if(!x && !y && !z)
    return true;
  requireStackVoxels(*this, input, *stack);

  const size_t X = stack->size()[0], Y = stack->size()[1], Z = stack->size()[2];
  const bool inPlace = &output == &input;
  if(!inPlace)
    output.allocate();
  const ushort* src = input.data().data();
  // Taken after allocate(), since a pointer from before it could be left dangling.
  ushort* dst = output.data().data();
  // Row r = y + Y z goes to row r' of the mirrored y and z, reversed when x is. In place each pair
  // of rows is handled once, from the lower of the two.
  for(size_t k = 0; k < Z; ++k)
    for(size_t j = 0; j < Y; ++j) {
      const size_t row = j + Y * k;
      // The mapping is its own inverse, which is what makes swapping in pairs possible. With Y =
      // 4, Z = 3 and both axes reversed, row 1 (j = 1, k = 0) maps to 2 + 4 * 2 = 10, and row 10
      // (j = 2, k = 2) maps back to 1.
      const size_t mirrored = (y ? Y - 1 - j : j) + Y * (z ? Z - 1 - k : k);
      const ushort* a = src + X * row;
      ushort* b = dst + X * mirrored;
      if(!inPlace) {
        if(x)
          std::reverse_copy(a, a + X, b);
        else
          std::copy(a, a + X, b);
      } else if(row == mirrored) {
        if(x)
          std::reverse(b, b + X);
      } else if(row < mirrored) {
        // Rows above their mirror image match no branch: they were swapped from the lower row, and
        // a second swap would undo that.
        ushort* r = dst + X * row;
        // The reverse iterator starts at the last voxel of b, so with X = 3 the swaps are r[0]
        // with b[2], r[1] with b[1] and r[2] with b[0]. That exchanges and reverses both rows in
        // one go.
        if(x)
          std::swap_ranges(r, r + X, std::reverse_iterator<ushort*>(b + X));
        else
          std::swap_ranges(r, r + X, b);
      }
    }
  if(!inPlace)
    output.copyMetaData(input, Store::InputValues);
  output.changed();
  return true;
}

// ---- ChangeVoxelSize --------------------------------------------------------------------------

ChangeVoxelSize::ChangeVoxelSize(const Process& parent) : Process(parent)
{
  setName("Stack/Canvas/Change Voxel Size");
  setDesc("Change the size of a voxel (i.e. doesn't change the data)");
  setIcon(QIcon(":/images/Resize.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("X", "Size in X axis in microns", "1.0");
  addParm("Y", "Size in Y axis in microns", "1.0");
  addParm("Z", "Size in Z axis in microns", "1.0");
}

bool ChangeVoxelSize::run()
{
  Stack& stack = parmStack();
  const Vector<3, double> step(double(parmFloat("X")), double(parmFloat("Y")), double(parmFloat("Z")));
  return run(stack, step);
}

bool ChangeVoxelSize::run(Stack& stack, Vector<3, double> step)
{
  const Vector<3, double> old = stack.step();
  Vector<3, double> origin = stack.origin();
  // Going from step 0.5 to 2.0 multiplies an origin of 10 by 4 and gives 40, which is 20 voxels
  // both before and after.
  for(size_t k = 0; k < 3; ++k) {
    // Zero or a negative size keeps the old step. The ratio below is then 1, so the origin on that
    // axis stays too.
    if(step[k] <= 0)
      step[k] = old[k];
    // The origin measured in voxels stays.
    origin[k] *= step[k] / old[k];
  }
  stack.setStep(step);
  stack.setOrigin(origin);
  // The voxels are the same, but the stores are still told, as their geometry is new.
  for(Store* store : stack.stores())
    store->changed();
  return true;
}

// ---- ResizeCanvas -----------------------------------------------------------------------------

ResizeCanvas::ResizeCanvas(const Process& parent) : Process(parent)
{
  setName("Stack/Canvas/Resize Canvas");
  setDesc("Resize the stack to add or remove voxels.\nMake sure BBox is checked on before running.");
  setIcon(QIcon(":/images/Resize.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Relative", "If false X, Y and Z are final size, otherwise will add/subtract\n0 means do not scale that dimension",
          "Yes", booleanChoice());
  addParm("Center", "New canvas centered as the old one, or else use the bottom\nleft corner as reference.", "Yes",
          booleanChoice());
  addParm("X", "Size in X direction", "0");
  addParm("Y", "Size in Y direction", "0");
  addParm("Z", "Size in Z direction", "0");
}

bool ResizeCanvas::run()
{
  Stack& stack = parmStack();
  const Vector<3, int> size(parmInt("X"), parmInt("Y"), parmInt("Z"));
  return run(stack, stringToBool(parm("Relative")), stringToBool(parm("Center")), size);
}

bool ResizeCanvas::run(Stack& stack, bool relative, bool center, Vector<3, int> size)
{
  const Vector<3, unsigned> old = stack.size();
  // In 64 bits: a relative change can leave the 32-bit range either way.
  qint64 wanted[3];
  // Relative: 100 voxels and -30 give 70, and 0 keeps the axis. Absolute: a positive number is the
  // new size, while 0 or less keeps the old one.
  for(size_t k = 0; k < 3; ++k)
    wanted[k] = relative ? qint64(old[k]) + size[k] : (size[k] > 0 ? size[k] : qint64(old[k]));
  // An unchanged size ends the run before any store is copied or marked changed.
  if(wanted[0] == old[0] && wanted[1] == old[1] && wanted[2] == old[2])
    return true;
  // A size of exactly 0 passes, as with -100 on 100 voxels.
  if(wanted[0] < 0 || wanted[1] < 0 || wanted[2] < 0)
    throw QString("Negative size");
  Vector<3, unsigned> newSize;
  for(size_t k = 0; k < 3; ++k) {
    // Old and new sizes are both handed to resize() as int vectors, so neither may exceed INT_MAX.
    if(wanted[k] > INT_MAX || old[k] > unsigned(INT_MAX))
      throw QString("%1::run Canvas too large: %2 %3 %4").arg(name()).arg(wanted[0]).arg(wanted[1]).arg(wanted[2]);
    newSize[k] = unsigned(wanted[k]);
  }
  const size_t count = canvasCount(*this, newSize);

  // The voxels the canvas gains hold 0, each store's level of it.
  const bool grows = count > 0 && (newSize[0] > old[0] || newSize[1] > old[1] || newSize[2] > old[2]);
  StoreData prepared;
  std::vector<std::pair<Store*, ClearedLevel>> padded;
  for(Store* store : stack.stores())
    if(store->matchesStack()) {
      // The reference holds only until the next emplace_back, which may move the elements, so it
      // is used within this step.
      const ClearedLevel& zero = padded.emplace_back(store, ClearedLevel(*this, *store)).second;
      // The level of 0 is asked for only when an axis grows, since a pure crop has no voxels to
      // fill and should not fail over it. The store's own voxels stay in place until all stores
      // are prepared.
      prepared[store->name()] =
        resize(store->data(), Vector<3, int>(old), Vector<3, int>(newSize), center, grows ? zero.level() : 0);
    } else
      prepared[store->name()] = HostVector<ushort>(count);
  commitCanvas(stack, prepared, newSize);
  // Waits for the commit, as until then the stores still hold their old voxels.
  for(const auto& store : padded)
    store.second.apply(*store.first);
  return true;
}

// ---- ScaleStack -------------------------------------------------------------------------------

ScaleStack::ScaleStack(const Process& parent) : Process(parent)
{
  setName("Stack/Canvas/Scale Stack");
  setDesc("Scale the stack, 0 means don't scale that dimension.\nIf not scaling by percent, the parameter indicates "
          "the new size");
  setIcon(QIcon(":/images/Scale.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Percent", "Scale in percent", "Yes", booleanChoice());
  addParm("X", "Size in X direction", "0.0");
  addParm("Y", "Size in Y direction", "0.0");
  addParm("Z", "Size in Z direction", "0.0");
}

bool ScaleStack::run()
{
  Stack& stack = parmStack();
  const Vector<3, double> scale(parmDouble("X"), parmDouble("Y"), parmDouble("Z"));
  return run(stack, scale, stringToBool(parm("Percent")));
}

bool ScaleStack::run(Stack& stack, Vector<3, double> scale, bool percent)
{
  // One positive component is enough to go on; the others then keep their axis.
  if(scale[0] <= 0 && scale[1] <= 0 && scale[2] <= 0)
    return setErrorMessage("Error, no rescale specified.");
  const Vector<3, unsigned> size = stack.size();
  Vector<3, double> step = stack.step();
  Vector<3, unsigned> newSize;
  for(size_t k = 0; k < 3; ++k) {
    // At 50 percent, 200 voxels of step 0.5 give n = 100 and a step of 1.0. For 0 or less, both
    // the size and the step of the axis stay.
    double n = percent ? size[k] / 100.0 * scale[k] : scale[k];
    // The step follows the untruncated size, so the extent is kept exactly.
    if(n > 0)
      step[k] = size[k] / n * step[k];
    else
      n = size[k];
    // 4294967296 is one more than the largest 32-bit unsigned value, and converting such a number
    // to unsigned would be undefined. The negated test also refuses infinity.
    if(!(n < 4294967296.0))
      throw QString("%1::run Scaled size too large: %2").arg(name()).arg(n);
    newSize[k] = unsigned(std::floor(n));
  }
  std::cerr << "Size:" << size[0] << " " << size[1] << " " << size[2] << std::endl;
  const size_t count = canvasCount(*this, newSize);

  StoreData prepared;
  // The interpolation computes with the voxels' values; labels are taken from the nearest voxel.
  std::vector<std::pair<Store*, FloatMapping>> linear;
  // The size can stay the same while the step changes: 100.5 asked of 100 voxels is cut to 100.
  // The map then stays empty and the stores keep their voxels.
  if(newSize != size)
    for(Store* store : stack.stores()) {
      // The lookup makes the entry, so the store is swapped at the commit even if it stays empty.
      // That happens when the count is 0, for example at 0.5 percent of 100 voxels, where 0.5 is
      // cut to 0.
      HostVector<ushort>& resampled = prepared[store->name()];
      if(count == 0)
        continue;
      // A store without the stack's voxels counts as zero.
      if(stack.empty() || !store->matchesStack())
        resampled = HostVector<ushort>(count);
      else if(store->labels())
        resampled = cimgResize(store->data().data(), size, newSize, false);
      else {
        const ValueVoxels values(*this, *store);
        resampled = cimgResize(values.data().data(), size, newSize, true);
        // The mapping is kept aside until the commit. Set now, it would describe the old voxels
        // wrongly if a later store threw.
        if(values.rescaled())
          linear.emplace_back(store, values.mapping());
      }
    }
  commitCanvas(stack, prepared, newSize);
  // By now the stores hold the resampled voxels these mappings belong to.
  for(const auto& scaled : linear)
    scaled.first->setFloatMapping(scaled.second);
  stack.setStep(step);
  return true;
}

// ---- ShiftStack -------------------------------------------------------------------------------

ShiftStack::ShiftStack(const Process& parent) : Process(parent)
{
  setName("Stack/Canvas/Shift Stack");
  setDesc("Shift both stores of the stack to within the canvas.");
  setIcon(QIcon(":/images/Shift.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Origin", "Relative to the origin", "No", booleanChoice());
  addParm("X", "Amount in X direction", "0");
  addParm("Y", "Amount in Y direction", "0");
  addParm("Z", "Amount in Z direction", "0");
}

bool ShiftStack::run()
{
  Stack& stack = parmStack();
  const Vector<3, int> shift(parmInt("X"), parmInt("Y"), parmInt("Z"));
  return run(stack, stringToBool(parm("Origin")), shift);
}

bool ShiftStack::run(Stack& stack, bool origin, Vector<3, int> shift)
{
  // Only the origin moves in this mode, by whole numbers as the shift is integer. No store is
  // changed or marked.
  if(origin) {
    // The amounts are micrometres here, whatever the voxel size.
    stack.setOrigin(stack.origin() + Vector<3, double>(shift));
    return true;
  }
  // The voxels shifted in hold 0, each store's level of it, found for every store before any moves.
  const Vector<3, unsigned> size = stack.size();
  // An empty stack or a shift of zero on all axes moves nothing, so no level is looked up and
  // nothing can be refused.
  const bool shifts = !stack.empty() && (shift[0] != 0 || shift[1] != 0 || shift[2] != 0);
  std::vector<std::pair<Store*, ClearedLevel>> moved;
  for(Store* store : stack.stores())
    if(store->size() != 0 && store->matchesStack() && shifts)
      moved.emplace_back(store, ClearedLevel(*this, *store)).second.level();  // a refusal comes here
  for(Store* store : stack.stores()) {
    if(store->size() != 0) {
      // A store without the stack's voxels counts as zero.
      if(!store->matchesStack())
        store->allocate();
      else if(!stack.empty())
        cimgShift(store->data().data(), size, shift);
    }
  }
  // Covers just the stores that were really shifted; those allocated afresh above are not in the
  // list.
  for(const auto& store : moved) {
    const ushort zero = store.second.level();
    HostVector<ushort>& voxels = store.first->data();
    // Voxel i was filled from i - shift, so it is new if that source lies off the canvas. With
    // size 10, a shift of 3 marks 0 to 2 (sources -3 to -1) and a shift of -3 marks 7 to 9
    // (sources 10 to 12). The signed 64-bit type keeps the negative sources from wrapping.
    const auto outside = [&](size_t k, size_t i) {
      return qint64(i) - shift[k] < 0 || qint64(i) - shift[k] >= qint64(size[k]);
    };
    if(zero != 0)  // the shift wrote 0
      for(size_t z = 0, i = 0; z < size[2]; ++z)
        for(size_t y = 0; y < size[1]; ++y)
          for(size_t x = 0; x < size[0]; ++x, ++i)
            if(outside(0, x) || outside(1, y) || outside(2, z))
              voxels[i] = zero;
    store.second.apply(*store.first);
  }
  for(Store* store : stack.stores())
    store->changed();
  return true;
}

// ---- AutoTrim ---------------------------------------------------------------------------------

AutoTrim::AutoTrim(const Process& parent) : Process(parent)
{
  setName("Stack/Canvas/AutoTrim");
  setDesc("Trim stack boundary box (BBox) to keep only non-empty part.\nA voxel is considered empty if its intensity "
          "is less or equal to the threshold.");
  setIcon(QIcon(":/images/AutoTrim.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for current", "");
  addParm("Threshold", "Voxels below this threshold are considered empty.", "0");
}

bool AutoTrim::run()
{
  Stack& stack = parmStack();
  Store& store = parmStore(stack);
  // Exceeds has to agree with the test v > threshold in the typed run: a voxel equal to the
  // threshold is empty.
  const int threshold = parmVoxelLevel<int>(*this, store, "Threshold", ThresholdTest::Exceeds, AboveValues::Refused);
  return run(stack, store, threshold);
}

bool AutoTrim::run(Stack& stack, Store& store, int threshold)
{
  requireStackVoxels(*this, store, stack);
  const Vector<3, unsigned> size = stack.size();
  const size_t X = size[0], Y = size[1], Z = size[2];
  const quint64 rows = quint64(Y) * Z;
  // The display is laid out for twice the rows: the scan takes the first half, and the cropping
  // counts on from there.
  progressStart("Auto-trim stack", progressValue(2 * rows), true);
  // Rows between two progress polls; at least one on small stacks.
  const quint64 interval = std::max<quint64>(1, 2 * rows / 100);
  quint64 row = 0;
  // Cropping advances row by a whole slice at a time and can jump over a multiple of the interval,
  // so quotients are compared. With an interval of 20, going from 15 to 45 changes the quotient
  // from 0 to 2 and polls.
  const auto poll = [&](quint64 before) {
    if(before / interval != row / interval && !progressAdvance(progressValue(row), 1000))
      userCancel();
  };

  // The box of the content voxels, [lo, hi] per axis; a stack without voxels has none.
  const unsigned none = std::numeric_limits<unsigned>::max();
  // Starting lo at the maximum and hi at 0 lets the first row with content set both, and leaves lo
  // above hi if there is none.
  Vector<3, unsigned> lo(none, none, none), hi(0u, 0u, 0u);
  const ushort* data = store.data().data();
  for(size_t z = 0; z < Z; ++z)
    for(size_t y = 0; y < Y; ++y, ++row) {
      // Here row grows by one, so each multiple of the interval is met exactly and the remainder
      // is enough.
      if(row % interval == 0 && !progressAdvance(progressValue(row), 1000))
        userCancel();
      const ushort* r = data + X * (y + Y * z);
      const auto content = [threshold](ushort v) { return int(v) > threshold; };
      const ushort* first = std::find_if(r, r + X, content);
      if(first == r + X)
        continue;
      // Searches backwards from the end of the row down to and including first, so it always finds
      // a voxel. base() points one past the hit, hence the - 1: in the row 0 0 9 5 0 with
      // threshold 0, first is index 2, base() index 4 and last index 3.
      const ushort* last = std::find_if(std::reverse_iterator<const ushort*>(r + X),
                                        std::reverse_iterator<const ushort*>(first), content)
                             .base() - 1;
      const Vector<3, unsigned> a(unsigned(first - r), unsigned(y), unsigned(z));
      const Vector<3, unsigned> b(unsigned(last - r), unsigned(y), unsigned(z));
      for(size_t k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], a[k]);
        hi[k] = std::max(hi[k], b[k]);
      }
    }
  // Testing one axis is enough, because a row with content updates all three together.
  if(lo[0] > hi[0])
    throw thresholdMissedText(*this, store, threshold, ThresholdTest::Exceeds);

  // Both ends belong to the box, so lo = 2 and hi = 3 make 2 voxels.
  const Vector<3, unsigned> newSize(hi[0] - lo[0] + 1, hi[1] - lo[1] + 1, hi[2] - lo[2] + 1);
  // A box as large as the stack can only start at 0, so comparing sizes settles it without looking
  // at lo.
  if(newSize == size) {
    setStatus("No change done, the volume already occupies the whole space.");
    return true;
  }

  const size_t count = canvasCount(*this, newSize);
  StoreData prepared;
  // The box comes from one store but applies to all of them, so content of the other stores
  // outside it is lost.
  for(Store* other : stack.stores()) {
    HostVector<ushort>& cropped = prepared[other->name()];
    cropped = HostVector<ushort>(count);
    // A store without the stack's voxels counts as zero.
    const bool full = other->matchesStack();
    const ushort* src = other->data().data();
    for(size_t z = 0; z < newSize[2]; ++z) {
      // Copies the part of each row inside the box. The source index is offset by lo on each axis
      // and uses the old row length and slice height, the target index the new ones.
      if(full)
        for(size_t y = 0; y < newSize[1]; ++y)
          std::copy_n(src + lo[0] + X * (lo[1] + y + Y * (lo[2] + z)), newSize[0],
                      cropped.data() + newSize[0] * (y + newSize[1] * z));
      const quint64 before = row;
      row += newSize[1];
      // A cancel throws here, before the commit, so only the prepared copies are lost.
      poll(before);
    }
  }
  commitCanvas(stack, prepared, newSize);
  Vector<3, double> origin = stack.origin();
  // Moves the origin by the voxels cut off at the low end, so the remaining ones keep their
  // position: lo = 4 at step 0.5 adds 2.0.
  for(size_t k = 0; k < 3; ++k)
    origin[k] += lo[k] * stack.step()[k];
  stack.setOrigin(origin);
  return true;
}

VLT_REGISTER_PROCESS(ClipStack);
VLT_REGISTER_PROCESS(ReverseStack);
VLT_REGISTER_PROCESS(ChangeVoxelSize);
VLT_REGISTER_PROCESS(ResizeCanvas);
VLT_REGISTER_PROCESS(ScaleStack);
VLT_REGISTER_PROCESS(ShiftStack);
VLT_REGISTER_PROCESS(AutoTrim);

}
