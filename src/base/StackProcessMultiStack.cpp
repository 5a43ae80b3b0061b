#include "StackProcessMultiStack.hpp"

#include "StackProcessFrame.hpp"

#include "base/Environment.h"
#include "core/Registration.h"
#include "data/OutputStore.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "geom/FrameMatrix.h"

#include <QGLViewer/manipulatedFrame.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vlt {

namespace {

using Matrix4 = Matrix<4, 4, double>;
// Voxel boxes in 64 bits: a far-away projected corner must not wrap around.
using VoxelBox = BoundingBox<3, qint64>;
// The voxels of every store while the stack changes its canvas, by store name.
using SavedStores = std::map<QString, HostVector<ushort>>;

// Threads for a loop over that many voxels: small volumes are not worth waking the others.
int threadCount(size_t voxels) { return voxels < (size_t(1) << 16) ? 1 : std::max(1, vltOmpNumThreads); }

Matrix4 inverted(const Matrix4& m)
{
  // A frame holds a rigid motion, which always has an inverse.
  Matrix4 inv = Matrix4::identity();
  inverse(m, inv);
  return inv;
}

// The 8 corners that stand for the box of a stack in its own coordinates: the centre of voxel 0
// and one step beyond the centre of the voxel at the upper corner, per axis.
std::vector<Vector<3, double>> boxCorners(const Stack& stack)
{
  const Vector<3, double> lower = stack.imageToWorld(Vector<3, unsigned>(0, 0, 0));
  const Vector<3, double> upper = stack.imageToWorld(stack.size()) + stack.step();
  std::vector<Vector<3, double>> corners;
  for(int c = 0; c < 8; ++c)
    corners.emplace_back(c & 1 ? upper[0] : lower[0], c & 2 ? upper[1] : lower[1], c & 4 ? upper[2] : lower[2]);
  return corners;
}

// The canvas of that many voxels per axis; false when a count is no finite number or no store
// could hold the voxels.
bool canvasSize(const Vector<3, double>& counts, Vector<3, unsigned>& size)
{
  for(size_t k = 0; k < 3; ++k) {
    if(!(counts[k] >= 0 && counts[k] <= double(UINT_MAX)))
      return false;
    size[k] = unsigned(counts[k]);
  }
  size_t voxels = 0;
  return Stack::voxelCount(size, voxels) && voxels <= HostVector<ushort>::max_size();
}

QString canvasTooLarge(const QString& process, const Vector<3, double>& counts)
{
  return QString("%1::run Canvas too large: %2 %3 %4").arg(process).arg(counts[0]).arg(counts[1]).arg(counts[2]);
}

QString storeVoxelsMismatch(const QString& process, const Store& store)
{
  const Stack* stack = store.stack();
  return QString("%1::run Store %2 holds %3 voxels, its stack %4 has %5")
    .arg(process, store.name())
    .arg(store.size())
    .arg(stack ? stack->name() : QString())
    .arg(stack ? stack->storeSize() : 0);
}

// The stacks and stores of a projection and their parameters: "Stack" (empty: the current stack),
// the destination store named by storeParm (made when missing), "Other Stack" (empty: the other
// stack) and "Other Store" (empty: its current store).
void addProjectionParms(Process& p, const QString& storeParm)
{
  p.addParm("Stack", "Stack name, empty for current", "");
  p.addParm(storeParm, "Store name in Stack to create/project into", "Project");
  p.addParm("Other Stack", "Stack name, empty for other", "");
  p.addParm("Other Store", "Store name, empty for current Store in other Stack", "");
}

struct Projection {
  Stack& stack;
  Stack& other;
  Store& otherStore;
};

// The stack, the other stack and its store; the store the projection goes into (made when new)
// is the caller's OutputStore, looked up once these are found, so that a refused or failed
// projection makes no store.
Projection projectionParms(Process& p)
{
  Stack& stack = p.parmStack();
  Stack* other = p.getStack(p.parm("Other Stack"), Process::OtherStack);
  if(!other)
    throw QString("%1::run No other stack or bad stack name: %2").arg(p.name(), p.parm("Other Stack"));
  Store* otherStore = other->getStore(p.parm("Other Store"), Stack::CurrentStore);
  if(!otherStore)
    throw QString("%1::run No other store or bad store name: %2").arg(p.name(), p.parm("Other Store"));
  return {stack, *other, *otherStore};
}

// Takes the voxels out of every store and gives the stack the new size, its stores zero-filled.
// When the new canvas cannot be allocated, every store gets its voxels back and the error goes on.
SavedStores takeVoxels(Stack& stack, const Vector<3, unsigned>& size)
{
  const Vector<3, unsigned> oldSize = stack.size();
  SavedStores saved;
  for(Store* store : stack.stores())
    saved[store->name()].swap(store->data());
  try {
    stack.setSize(size);
  } catch(...) {
    for(Store* store : stack.stores())
      store->data().swap(saved[store->name()]);
    stack.setSize(oldSize);
    throw;
  }
  return saved;
}

// The continuous voxel coordinate of the source at the centre of each destination voxel of a box
// (z divided among the threads), handed to the sample rule with the destination voxel. The point
// goes through the matrix in double precision; an affine matrix skips the division by a fourth
// component that is exactly 1, which changes no bit.
template <typename Sample>
void resampleBox(const Stack& destination, Store& store, const VoxelBox& box, const Matrix4& toSource,
                 const Sample& sample)
{
  const size_t X = destination.size()[0], Y = destination.size()[1];
  const Vector<3, double> origin = destination.origin(), step = destination.step();
  ushort* out = store.data().data();
  const VoxelBox b = box;
  const Vector<3, qint64> extent = b.size();
  std::vector<double> px(static_cast<size_t>(extent[0]));
  for(qint64 x = b.pmin()[0]; x < b.pmax()[0]; ++x)
    px[size_t(x - b.pmin()[0])] = origin[0] + (double(x) + 0.5) * step[0];
  const Matrix4& m = toSource;
  const bool affine = m(3, 0) == 0 && m(3, 1) == 0 && m(3, 2) == 0 && m(3, 3) == 1;
#pragma omp parallel for schedule(static) num_threads(threadCount(size_t(extent[0] * extent[1] * extent[2])))
  for(qint64 z = b.pmin()[2]; z < b.pmax()[2]; ++z) {
    const double pz = origin[2] + (double(z) + 0.5) * step[2];
    for(qint64 y = b.pmin()[1]; y < b.pmax()[1]; ++y) {
      const double py = origin[1] + (double(y) + 0.5) * step[1];
      ushort* row = out + X * (size_t(y) + Y * size_t(z));
      for(qint64 x = b.pmin()[0]; x < b.pmax()[0]; ++x) {
        const Vector<3, double> p(px[size_t(x - b.pmin()[0])], py, pz);
        Vector<3, float> c;
        if(affine)
          for(size_t k = 0; k < 3; ++k)
            c[k] = float(m(k, 0) * p[0] + m(k, 1) * p[1] + m(k, 2) * p[2] + m(k, 3));
        else
          c = Vector<3, float>(multiplyPoint(m, p));
        sample(c, row[x]);
      }
    }
  }
}

// A source volume as the kernels read it.
struct Source {
  const ushort* data;
  qint64 size[3];

  Source(const HostVector<ushort>& voxels, const Vector<3, unsigned>& s) : data(voxels.data()), size{s[0], s[1], s[2]} {}

  // Whether c can reach a voxel: (-1, size) on every axis (false for a coordinate that is no number).
  bool near(const Vector<3, float>& c) const
  {
    for(size_t k = 0; k < 3; ++k)
      if(!(c[k] > -1.0f && c[k] < float(size[k])))
        return false;
    return true;
  }
  ushort at(qint64 x, qint64 y, qint64 z) const { return data[size_t(x + size[0] * (y + size[1] * z))]; }
};

// floor(c) for a c that near() accepted, without a call into the maths library: the truncation
// of a float is a float, so this is exactly floor.
inline qint64 floorIndex(float c)
{
  const qint64 i = qint64(c);
  return float(i) > c ? i - 1 : i;
}

// Nearest voxel; a fraction of exactly one half goes down. Voxels outside keep their value.
struct Nearest {
  Source src;
  void operator()(const Vector<3, float>& c, ushort& value) const
  {
    if(!src.near(c))
      return;
    qint64 n[3];
    for(size_t k = 0; k < 3; ++k) {
      const qint64 f = floorIndex(c[k]);
      n[k] = f + (c[k] - float(f) > 0.5f ? 1 : 0);
      if(n[k] < 0 || n[k] >= src.size[k])
        return;
    }
    value = src.at(n[0], n[1], n[2]);
  }
};

// Trilinear in single precision, neighbours outside the source counting as 0, so values fade to 0
// across the border; truncated toward zero. Voxels with no neighbour inside keep their value.
struct Trilinear {
  Source src;
  void operator()(const Vector<3, float>& c, ushort& value) const
  {
    if(!src.near(c))
      return;
    qint64 b[3];
    float t[3];
    bool inner = true;
    for(size_t k = 0; k < 3; ++k) {
      b[k] = floorIndex(c[k]);
      t[k] = c[k] - float(b[k]);
      inner = inner && b[k] >= 0 && b[k] + 1 < src.size[k];
    }
    float sum = 0.0f;
    for(int dz = 0; dz < 2; ++dz)
      for(int dy = 0; dy < 2; ++dy)
        for(int dx = 0; dx < 2; ++dx) {
          const qint64 x = b[0] + dx, y = b[1] + dy, z = b[2] + dz;
          if(!inner && (x < 0 || y < 0 || z < 0 || x >= src.size[0] || y >= src.size[1] || z >= src.size[2]))
            continue;
          const float w = (dx ? t[0] : 1.0f - t[0]) * (dy ? t[1] : 1.0f - t[1]) * (dz ? t[2] : 1.0f - t[2]);
          sum += w * float(src.at(x, y, z));
        }
    value = ushort(std::min(sum, 65535.0f));
  }
};

void resample(const Stack& destination, Store& store, const HostVector<ushort>& source,
              const Vector<3, unsigned>& sourceSize, const VoxelBox& box, const Matrix4& toSource)
{
  const Source src(source, sourceSize);
  if(store.labels())
    resampleBox(destination, store, box, toSource, Nearest{src});
  else
    resampleBox(destination, store, box, toSource, Trilinear{src});
}

// Puts the stack on a new canvas and resamples every store onto all of it; fromReference maps the
// reference system into the stack's coordinates before the change. Voxels no source voxel
// reaches are 0.
void projectStack(const Process& process, Stack& stack, const Matrix4& fromReference, const Vector<3, double>& origin,
                  const Vector<3, unsigned>& size, const Vector<3, double>& step)
{
  const Matrix4 toSource = stack.worldToImage() * fromReference;
  const Vector<3, unsigned> oldSize = stack.size();
  const size_t oldCount = stack.storeSize();
  SavedStores saved = takeVoxels(stack, size);
  stack.setStep(step);
  stack.setOrigin(origin);
  const VoxelBox all(Vector<3, qint64>(0, 0, 0), Vector<3, qint64>(size[0], size[1], size[2]));
  for(Store* store : stack.stores()) {
    // A store that held no voxels of its own is 0 on the new canvas.
    const HostVector<ushort>& old = saved[store->name()];
    if(old.size() == oldCount) {
      // Interpolation computes with the values (labels are taken from the nearest voxel).
      std::optional<ValueVoxels> values;
      if(!store->labels()) {
        values.emplace(process, store->name(), old, store->floatMapping());
        values->setMapping(*store);
      }
      resample(stack, *store, values ? values->data() : old, oldSize, all, toSource);
    }
    store->setFile(store->file());
    store->changed();
  }
}

}

// ---- ProjectStore -----------------------------------------------------------------------------

ProjectStore::ProjectStore(const Process& parent) : Process(parent)
{
  setName("Stack/MultiStack/Align Canvas");
  setDesc("Expand the canvas of the first stack so the second one can be drawn onto it.\n"
          "The 'Project Store' is created in the current stack containing the projection\n"
          "of the other stack onto the extended canvas, keeping the resolution of the current stack.\n");
  setIcon(QIcon(":/images/AlignCanvas.png"));
  addProjectionParms(*this, "Store");
}

bool ProjectStore::run()
{
  const Projection p = projectionParms(*this);
  OutputStore store(p.stack, parm("Store"), 0);
  return store.keepIf(run(p.stack, *store.store(), p.other, p.otherStore));
}

bool ProjectStore::run(Stack& stack, Store& store, const Stack& other, const Store& otherStore)
{
  // The kernels would read the voxels that the same pass writes.
  if(&store == &otherStore)
    return setErrorMessage(QString("%1::run Store %2 cannot be projected onto itself").arg(name(), store.name()));
  if(!otherStore.matchesStack())
    return setErrorMessage(storeVoxelsMismatch(name(), otherStore));

  // From the other stack's coordinates into the stack's, through the reference system.
  const Matrix4 F = frameMatrix(stack.activeFrame()), G = frameMatrix(other.activeFrame());
  const Matrix4 toStack = inverted(F) * G;

  // The voxels of the stack that the other stack's box covers.
  VoxelBox projected;
  Vector<3, double> far(0, 0, 0);
  for(const Vector<3, double>& corner : boxCorners(other)) {
    const Vector<3, double> c = stack.worldToImage<double>(multiplyPoint(toStack, corner));
    for(size_t k = 0; k < 3; ++k) {
      if(!(std::fabs(c[k]) < 4e18)) {
        far[k] = c[k];
        continue;
      }
      const qint64 i = qint64(c[k]);
      projected.pmin()[k] = std::min(projected.pmin()[k], i);
      if(i >= projected.pmax()[k])
        projected.pmax()[k] = i + 1;
    }
  }
  const BoundingBox<3, int> own = stack.boundingBox();
  const VoxelBox canvas = projected | VoxelBox(Vector<3, qint64>(own.pmin()), Vector<3, qint64>(own.pmax()));
  const Vector<3, qint64> shift = -canvas.pmin();
  Vector<3, double> counts;
  for(size_t k = 0; k < 3; ++k)
    counts[k] = far[k] != 0 ? far[k] : double(canvas.pmax()[k] - canvas.pmin()[k]);
  Vector<3, unsigned> size;
  if(!canvasSize(counts, size))
    return setErrorMessage(canvasTooLarge(name(), counts));
  if(shift[0] < 0 || shift[1] < 0 || shift[2] < 0)
    return setErrorMessage(
      QString("Error, computed invalid shift of (%1,%2,%3)").arg(shift[0]).arg(shift[1]).arg(shift[2]));
  const VoxelBox destination(projected.pmin() + shift, projected.pmax() + shift);

  std::cerr << "obbox = " << projected.pmin() << " -- " << projected.pmax() << "\n"
            << "bbox = " << canvas.pmin() << " -- " << canvas.pmax() << "\n"
            << "new size = " << size << "\n"
            << "shift = " << shift << "\n"
            << "box from " << destination.pmin() << " to " << destination.pmax() << std::endl;

  // Every store moves into the larger canvas by the shift; the margin is 0.
  if(size != stack.size()) {
    const Vector<3, unsigned> oldSize = stack.size();
    const size_t oldCount = stack.storeSize();
    Vector<3, double> origin = stack.origin();
    for(size_t k = 0; k < 3; ++k)
      origin[k] += double(canvas.pmin()[k]) * stack.step()[k];
    SavedStores saved = takeVoxels(stack, size);
    stack.setOrigin(origin);
    std::vector<std::pair<const ushort*, ushort*>> moves;
    for(Store* s : stack.stores()) {
      const HostVector<ushort>& old = saved[s->name()];
      if(old.size() == oldCount)
        moves.emplace_back(old.data(), s->data().data());
    }
    const size_t X = oldSize[0], Y = oldSize[1], NX = size[0], NY = size[1];
    const long Z = long(oldSize[2]);
#pragma omp parallel for schedule(static) num_threads(threadCount(oldCount * moves.size()))
    for(long z = 0; z < Z; ++z)
      for(const auto& move : moves)
        for(size_t y = 0; y < Y; ++y)
          std::copy_n(move.first + X * (y + Y * size_t(z)), X,
                      move.second + size_t(shift[0]) + NX * (y + size_t(shift[1]) + NY * (size_t(z) + size_t(shift[2]))));
  }

  // From the stack's coordinates (after the move) to the other stack's continuous voxel coordinates.
  const Matrix4 toOther = other.worldToImage() * inverted(G) * F;
  std::cerr << "Translate into " << multiplyPoint(toOther, stack.imageToWorld(destination.pmin())) << " to "
            << multiplyPoint(toOther, stack.imageToWorld(destination.pmax())) << std::endl;
  std::optional<ValueVoxels> values;
  if(!otherStore.labels())
    values.emplace(*this, otherStore);
  resample(stack, store, values ? values->data() : otherStore.data(), other.size(), destination, toOther);
  store.copyMetaData(otherStore, Store::InputValues);
  if(values)
    values->setMapping(store);
  for(Store* s : stack.stores())
    s->changed();
  return true;
}

// ---- AlignCanvas ------------------------------------------------------------------------------

AlignCanvas::AlignCanvas(const Process& parent) : Process(parent)
{
  setName("Stack/MultiStack/Align Canvas");
  setDesc("Align two stack's canvases. Expand the canvases so they can contain all the data, and\n"
          "then align them with the axis of the reference system.\n");
  setIcon(QIcon(":/images/AlignCanvas.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Other Stack", "Stack name, empty for other", "");
}

bool AlignCanvas::run()
{
  Stack& stack = parmStack();
  Stack* other = getStack(parm("Other Stack"), OtherStack);
  if(!other)
    throw QString("%1::run No other stack or bad stack name: %2").arg(name(), parm("Other Stack"));
  return run(stack, *other);
}

bool AlignCanvas::run(Stack& stack1, Stack& stack2)
{
  Stack* const stacks[2] = {&stack1, &stack2};
  Matrix4 fromReference[2];
  BoundingBox<3, double> boxes[2];
  for(size_t s = 0; s < 2; ++s) {
    const Matrix4 toReference = frameMatrix(stacks[s]->activeFrame());
    fromReference[s] = inverted(toReference);
    for(const Vector<3, double>& corner : boxCorners(*stacks[s]))
      boxes[s] |= multiplyPoint(toReference, corner);
  }
  Vector<3, double> step;
  for(size_t k = 0; k < 3; ++k)
    step[k] = std::min(stack1.step()[k], stack2.step()[k]);
  const BoundingBox<3, double> box = boxes[0] | boxes[1];
  std::cerr << "BBox1 = " << boxes[0] << "\nBBox2 = " << boxes[1] << "\nBBox = " << box << std::endl;

  Vector<3, double> counts;
  for(size_t k = 0; k < 3; ++k)
    counts[k] = std::ceil((box.pmax()[k] - box.pmin()[k]) / step[k]);
  Vector<3, unsigned> size;
  if(!canvasSize(counts, size))
    return setErrorMessage(canvasTooLarge(name(), counts));

  projectStack(*this, stack1, fromReference[0], box.pmin(), size, step);
  if(&stack2 != &stack1)
    projectStack(*this, stack2, fromReference[1], box.pmin(), size, step);
  setFrameMatrix(stack1.activeFrame(), Matrix4::identity());
  setFrameMatrix(stack2.activeFrame(), Matrix4::identity());
  return true;
}

// ---- CombineStores ----------------------------------------------------------------------------

namespace {

// The rules: d is the destination value, changed in place, s the source value of the same voxel.
namespace combine {
inline void max(ushort& d, ushort s) { d = std::max(d, s); }
inline void min(ushort& d, ushort s) { d = std::min(d, s); }
inline void average(ushort& d, ushort s) { d = ushort((unsigned(d) + unsigned(s)) / 2); }
// Both values as fractions of full scale, multiplied in single precision.
inline void product(ushort& d, ushort s) { d = ushort(float(d) / 65535.0f * (float(s) / 65535.0f) * 65535.0f); }
inline void add(ushort& d, ushort s) { d = ushort(std::min(unsigned(d) + unsigned(s), 65535u)); }
inline void subtract(ushort& d, ushort s) { d = s > d ? ushort(s - d) : ushort(0); }
}

const char* const methods[] = {"max", "min", "average", "product", "add", "subtract"};

int methodIndex(const QString& lower)
{
  for(int i = 0; i < 6; ++i)
    if(lower == methods[i])
      return i;
  return -1;
}

template <typename Rule> void combineStores(const HostVector<ushort>& source, HostVector<ushort>& destination, Rule rule)
{
  const ushort* s = source.data();
  ushort* d = destination.data();
  const long n = long(source.size());
#pragma omp parallel for schedule(static) num_threads(threadCount(source.size()))
  for(long i = 0; i < n; ++i)
    rule(d[i], s[i]);
}

QString labelMismatch(const QString& process)
{
  return QString("%1::run One store is labeled and the other is not, cannot combine").arg(process);
}

}

CombineStores::CombineStores(const Process& parent) : Process(parent)
{
  setName("Stack/MultiStack/Combine Stacks");
  setDesc("Combine the values of two stores");
  setIcon(QIcon(":/images/CombineStacks.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for current", "");
  addParm("Other Store", "Other store name, empty for other", "");
  addParm("Method", "The method to combine", "Average", {"Max", "Min", "Average", "Product", "Add", "Subtract"});
}

bool CombineStores::run()
{
  Stack& stack = parmStack();
  Store& store = parmStore(stack);
  Store* other = stack.getStore(parm("Other Store"), Stack::OtherStore);
  if(!other)
    throw QString("%1::run No other store or bad store name: %2").arg(name(), parm("Other Store"));
  if(store.labels() != other->labels())
    throw labelMismatch(name());
  return run(store, *other, parm("Method"));
}

void CombineStores::checkMethod(const QString& method) const
{
  if(methodIndex(method.toLower()) < 0)
    throw QString("%1::run Unknown combine method: %2").arg(name(), method.toLower());
}

bool CombineStores::run(const Store& source, Store& destination, QString method)
{
  checkMethod(method);
  if(source.size() != destination.size())
    throw QString("%1::run Stores %2 and %3 hold different numbers of voxels: %4 and %5")
      .arg(name(), source.name(), destination.name())
      .arg(source.size())
      .arg(destination.size());
  // Both stores on one scale of their values: max and min go by the voxels' order on it, the
  // others compute with the values and need it linear.
  const int m = methodIndex(method.toLower());
  const SharedScale scale(*this, source, destination, m < 2);
  const HostVector<ushort>& s = scale.first();
  if(scale.rescaled()) {
    destination.data() = scale.second();
    scale.setMapping(destination);
  }
  HostVector<ushort>& d = destination.data();
  switch(m) {
  case 0: combineStores(s, d, [](ushort& a, ushort b) { combine::max(a, b); }); break;
  case 1: combineStores(s, d, [](ushort& a, ushort b) { combine::min(a, b); }); break;
  case 2: combineStores(s, d, [](ushort& a, ushort b) { combine::average(a, b); }); break;
  case 3: combineStores(s, d, [](ushort& a, ushort b) { combine::product(a, b); }); break;
  case 4: combineStores(s, d, [](ushort& a, ushort b) { combine::add(a, b); }); break;
  default: combineStores(s, d, [](ushort& a, ushort b) { combine::subtract(a, b); }); break;
  }
  destination.changed();
  return true;
}

// ---- MergeStacks ------------------------------------------------------------------------------

MergeStacks::MergeStacks(const Process& parent) : Process(parent)
{
  setName("Stack/MultiStack/Merge Stacks");
  setDesc("Merge the main store of the current stack with the current store of the other one.\n"
          "The current stack will be resampled if required.");
  setIcon(QIcon(":/images/MergeStacks.png"));
  addProjectionParms(*this, "Project Store");
  addParm("Method", "The method used to merge", "Max", {"Max", "Min", "Average", "Product"});
}

bool MergeStacks::run()
{
  const Projection p = projectionParms(*this);
  OutputStore store(p.stack, parm("Project Store"), 0);
  return store.keepIf(run(p.stack, *store.store(), p.other, p.otherStore, parm("Method")));
}

bool MergeStacks::run(Stack& stack, Store& store, const Stack& other, const Store& otherStore, const QString& method)
{
  // The main store is combined into the projection, both on the grown canvas.
  Store* main = stack.hasStore(Stack::MainStore) ? stack.getStore(Stack::MainStore) : nullptr;
  if(!main)
    throw QString("%1::run Stack %2 has no store %3").arg(name(), stack.name(), Stack::MainStore);
  if(main == &store)
    throw QString("%1::run The projection cannot go into store %2").arg(name(), Stack::MainStore);
  if(store.labels() != otherStore.labels() || main->labels() != otherStore.labels())
    throw labelMismatch(name());
  if(!main->matchesStack())
    throw storeVoxelsMismatch(name(), *main);

  CombineStores combine(*this);
  combine.checkMethod(method);
  ProjectStore project(*this);
  if(!project.run(stack, store, other, otherStore))
    return setErrorMessage(project.errorMessage());
  return combine.run(*main, store, method);
}

// ---- CopyStore --------------------------------------------------------------------------------

CopyStore::CopyStore(const Process& parent) : Process(parent)
{
  setName("Stack/MultiStack/Copy Store");
  setDesc("Copy store to another name");
  setIcon(QIcon(":/images/CopyMainToWork.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for current", "");
  addParm("New Store", "New store name, empty for next name", "");
}

bool CopyStore::run()
{
  Stack& stack = parmStack();
  Store& source = parmStore(stack);
  const QString target = parm("New Store").isEmpty() ? stack.nextStoreName() : parm("New Store");
  Store* destination = stack.getStore(target, Stack::CreateStore);
  if(!destination)
    throw QString("%1::run Unable to create store: %2").arg(name(), parm("New Store"));
  return run(source, *destination);
}

bool CopyStore::run(const Store& source, Store& destination)
{
  if(&source == &destination)
    return setErrorMessage(QString("%1::run Store %2 cannot be copied onto itself").arg(name(), source.name()));
  destination.data() = source.data();
  destination.changed();
  destination.copyMetaData(source, Store::InputValues);
  // Neither file holds the copy: saved without a name it would replace one of them.
  destination.setFile();
  return true;
}

// ProjectStore is not registered: its menu path is AlignCanvas's, which would replace it and be
// reported as a dropped process at start-up. MergeStacks builds it directly.
VLT_REGISTER_PROCESS(AlignCanvas);
VLT_REGISTER_PROCESS(CombineStores);
VLT_REGISTER_PROCESS(MergeStacks);
VLT_REGISTER_PROCESS(CopyStore);

}
