#include "StackProcessSegmentation.hpp"

#include "CImgBridge.hpp"
#include "StackProcessFrame.hpp"

#include "algo/VoxelKernels.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "core/Registration.h"
#include "data/OutputStore.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace vlt {

namespace {

// The store "Labels" names in the stack, or the stack's other store when it is empty.
Store& labelsParm(const Process& process, Stack& stack)
{
  const QString name = process.parm("Labels");
  Store* labels = name.isEmpty() ? stack.otherStore() : stack.getStore(name, Stack::CurrentStore);
  if(!labels)
    throw QString("%1::run No labels store or bad store name: %2").arg(process.name()).arg(name);
  return *labels;
}

// Numbered labels end at 65534.
void requireStartLabel(const Process& process, uint startLabel)
{
  if(startLabel > 65534)
    throw QString("%1::run Start Label must be at most 65534, not %2").arg(process.name()).arg(startLabel);
}

void pollCancel()
{
  if(!progressAdvance(0, 1000))
    userCancel();
}

constexpr size_t LabelCount = 65536;

// Faces between two different labels: the sum of both voxels' intensities over those faces and
// their number, in 64 bits (a bright boundary of some 33000 faces overflows 32).
struct Contact {
  uint64_t sum = 0;
  uint64_t faces = 0;
};

// What a consolidation pass gathers over the faces (6-neighbours) of the label store: per label
// its contacts by neighbouring label in ascending order (both directions), and the intensity sum
// and count of its interior voxels (those without a neighbour of another label).
struct Contacts {
  std::vector<std::map<ushort, Contact>> table = std::vector<std::map<ushort, Contact>>(LabelCount);
  std::vector<uint64_t> interiorSum = std::vector<uint64_t>(LabelCount);
  std::vector<uint64_t> interiorCount = std::vector<uint64_t>(LabelCount);

  void clear()
  {
    for(auto& neighbours : table)
      neighbours.clear();
    std::fill(interiorSum.begin(), interiorSum.end(), 0);
    std::fill(interiorCount.begin(), interiorCount.end(), 0);
  }
  bool empty() const
  {
    return std::all_of(table.begin(), table.end(), [](const std::map<ushort, Contact>& m) { return m.empty(); });
  }
};

// Walks the voxels slice by slice (cancel is polled after each) and counts every face once. With
// `background` false, faces with label 0 are left out.
void gatherContacts(const Vector<3, int>& size, const ushort* signal, const ushort* labels, bool background,
                    Contacts& contacts)
{
  contacts.clear();
  const size_t X = size_t(size[0]), Y = size_t(size[1]), Z = size_t(size[2]);
  const size_t dy = X, dz = X * Y;
  const auto meet = [&](size_t i, size_t n) {
    const ushort a = labels[i], b = labels[n];
    if(!background && (a == 0 || b == 0))
      return;
    const uint64_t s = uint64_t(signal[i]) + signal[n];
    Contact& ab = contacts.table[a][b];
    Contact& ba = contacts.table[b][a];
    ab.sum += s;
    ba.sum += s;
    ++ab.faces;
    ++ba.faces;
  };
  for(size_t z = 0; z < Z; ++z) {
    for(size_t y = 0; y < Y; ++y)
      for(size_t x = 0; x < X; ++x) {
        const size_t i = x + X * (y + Y * z);
        const ushort a = labels[i];
        bool interior = true;
        if(x + 1 < X && labels[i + 1] != a) {
          meet(i, i + 1);
          interior = false;
        }
        if(y + 1 < Y && labels[i + dy] != a) {
          meet(i, i + dy);
          interior = false;
        }
        if(z + 1 < Z && labels[i + dz] != a) {
          meet(i, i + dz);
          interior = false;
        }
        interior = interior && !(x > 0 && labels[i - 1] != a) && !(y > 0 && labels[i - dy] != a)
                   && !(z > 0 && labels[i - dz] != a);
        if(interior) {
          contacts.interiorSum[a] += signal[i];
          ++contacts.interiorCount[a];
        }
      }
    pollCancel();
  }
}

// Gives every voxel whose label has a new one (non-zero) that label, one lookup per voxel; cancel
// is polled at the start of each row.
void relabel(ushort* labels, const Vector<3, int>& size, const std::vector<ushort>& newLabel)
{
  const size_t X = size_t(size[0]), rows = size_t(size[1]) * size_t(size[2]);
  for(size_t row = 0; row < rows; ++row) {
    pollCancel();
    ushort* v = labels + row * X;
    for(size_t x = 0; x < X; ++x)
      if(v[x] != 0 && newLabel[v[x]] != 0)
        v[x] = newLabel[v[x]];
  }
}

float mean(uint64_t sum, uint64_t count) { return float(double(sum) / double(count)); }

}

// ---- WatershedStack ---------------------------------------------------------------------------

WatershedStack::WatershedStack(const Process& parent) : Process(parent)
{
  setName("Stack/Segmentation/Watershed3D");
  setDesc("3D Watershed on the current labeled stack.");
  setIcon(QIcon(":/images/SegmentMesh.png"));
  addStackStoreParms(*this);
  addParm("Labels", "Other store name with seeds, empty for other", "");
}

bool WatershedStack::run()
{
  Stack& stack = parmStack();
  Store& signal = parmStore(stack);
  return run(signal, labelsParm(*this, stack));
}

bool WatershedStack::run(const Store& signal, Store& labels)
{
  // A label store without voxels has nothing to grow.
  const VoxelGrid grid = labels.size() > 0 ? requireStoreGrid(*this, signal, labels) : VoxelGrid();
  const size_t n = size_t(grid.size[0]) * size_t(grid.size[1]) * size_t(grid.size[2]);
  // Without a seed the flood would leave every voxel as it is.
  const HostVector<ushort>& seeds = labels.data();
  if(n > 0 && std::all_of(seeds.begin(), seeds.begin() + ptrdiff_t(n), [](ushort v) { return v == 0; }))
    return setErrorMessage(QString("%1::run Store %2 holds no seed: every voxel is 0 (\"Labels\" names the store "
                                   "with the seeds, empty for the other store)")
                             .arg(name(), labels.name()));
  // The flood takes the highest priority first: darkest signal first. A copy, so that the label
  // store may be the signal store.
  HostVector<ushort> priority(n);
  const HostVector<ushort>& in = signal.data();
  for(size_t i = 0; i < n; ++i)
    priority[i] = ushort(65535 - in[i]);
  if(progressCanceled())
    userCancel();
  if(n > 0)
    cimgWatershed(labels.data().data(), priority.data(),
                  Vector<3, unsigned>(unsigned(grid.size[0]), unsigned(grid.size[1]), unsigned(grid.size[2])));
  labels.changed();
  return true;
}

// ---- ConsolidateRegions -----------------------------------------------------------------------

ConsolidateRegions::ConsolidateRegions(const Process& parent) : Process(parent)
{
  setName("Stack/Segmentation/Consolidate Regions");
  setDesc("Consilodate regions after watershed overseeding");
  setIcon(QIcon(":/images/Consolidate.png"));
  addStackStoreParms(*this);
  addParm("Labels", "Other store name with labels, empty for other", "");
  addParm("Threshold", "Threshold for consolidation", "5000");
  addParm("Min Voxels", "Minimum voxels to consider for consolidation", "100");
}

bool ConsolidateRegions::run()
{
  Stack& stack = parmStack();
  Store& input = parmStore(stack);
  Store& labels = labelsParm(*this, stack);
  const uint minVoxels = parmUInt("Min Voxels");
  const uint threshold = parmVoxelLevel<uint>(*this, input, "Threshold", ThresholdTest::Reaches);
  return run(input, labels, threshold, minVoxels);
}

bool ConsolidateRegions::run(const Store& input, Store& labels, uint threshold, uint minVoxels)
{
  const VoxelGrid grid = requireStoreGrid(*this, input, labels);
  progressStart("Consolidating regions", 0, true);
  Contacts contacts;
  for(;;) {
    gatherContacts(grid.size, input.data().data(), labels.data().data(), false, contacts);

    // Each label into its smallest larger neighbour over a boundary that is long and dark enough:
    // more than minVoxels sightings (two per face), mean voxel intensity below threshold.
    std::vector<ushort> newLabel(LabelCount, 0);
    size_t merged = 0;
    for(size_t j = 1; j < LabelCount; ++j)
      for(auto it = contacts.table[j].upper_bound(ushort(j)); it != contacts.table[j].end(); ++it) {
        const uint64_t sightings = 2 * it->second.faces;
        if(sightings > minVoxels && it->second.sum / sightings < threshold) {
          newLabel[j] = it->first;
          ++merged;
          break;
        }
      }

    relabel(labels.data().data(), grid.size, newLabel);
    setStatus(QString("%1 regions consolidated").arg(merged), true);
    if(merged == 0)
      break;
  }
  labels.changed();
  return true;
}

// ---- ConsolidateRegionsNormalized -------------------------------------------------------------

ConsolidateRegionsNormalized::ConsolidateRegionsNormalized(const Process& parent) : Process(parent)
{
  setName("Stack/Segmentation/Consolidate Regions Normalized");
  setDesc("Consolidate regions with normalization (slower)");
  setIcon(QIcon(":/images/Consolidate.png"));
  addStackStoreParms(*this);
  addParm("Labels", "Other store name with labels, empty for other", "");
  addParm("Tolerance", "Tolerance for consolidation", "0.3");
}

bool ConsolidateRegionsNormalized::run()
{
  Stack& stack = parmStack();
  Store& input = parmStore(stack);
  Store& labels = labelsParm(*this, stack);
  return run(input, labels, parmFloat("Tolerance"));
}

bool ConsolidateRegionsNormalized::run(const Store& input, Store& labels, float tolerance)
{
  const VoxelGrid grid = requireStoreGrid(*this, input, labels);
  progressStart("Consolidating regions", 0, true);
  Contacts contacts;
  std::vector<uint64_t> boundarySum(LabelCount), boundaryFaces(LabelCount);
  size_t total = 0;
  for(;;) {
    if(grid.size[2] == 0)
      throw QString("Error::Consolidate regions: No cells");
    // The background takes part in the boundaries, never in a merge.
    gatherContacts(grid.size, input.data().data(), labels.data().data(), true, contacts);
    if(contacts.empty())
      throw QString("Error::Consolidate regions: No cells");

    uint64_t light = 0;
    for(size_t a = 0; a < LabelCount; ++a) {
      boundarySum[a] = boundaryFaces[a] = 0;
      for(const auto& c : contacts.table[a]) {
        boundarySum[a] += c.second.sum;
        boundaryFaces[a] += c.second.faces;
      }
      light += boundarySum[a];
    }
    if(light == 0)
      throw QString("Error::Consolidate regions: No light in image");

    // Means per face of the pair sums: over a's boundary, and over a's boundary without its faces
    // with b (not a number when b is a's only neighbour).
    const auto boundaryMean = [&](size_t a) { return mean(boundarySum[a], boundaryFaces[a]); };
    const auto otherMean = [&](size_t a, const Contact& ab) {
      return mean(boundarySum[a] - ab.sum, boundaryFaces[a] - ab.faces);
    };

    // A pair merges when the contrast of its common boundary over a's interior stays below
    // tolerance times the other boundaries of both; a label already chosen as a target stays
    // this pass, otherwise its last qualifying neighbour wins.
    std::vector<ushort> merge(LabelCount, 0);
    std::vector<bool> target(LabelCount, false);
    size_t targets = 0;
    for(size_t a = 1; a < LabelCount; ++a) {
      const std::map<ushort, Contact>& neighbours = contacts.table[a];
      const float interior =
        contacts.interiorCount[a] > 0 ? mean(contacts.interiorSum[a], contacts.interiorCount[a]) : 0.0f;
      for(const auto& nb : neighbours) {
        const size_t b = nb.first;
        if(b == 0)
          continue;
        const float d = std::max(mean(nb.second.sum, nb.second.faces) - interior, 0.0f);
        const float r1 = d / (neighbours.size() == 1 ? boundaryMean(b) : otherMean(a, nb.second));
        const float r2 = d / (contacts.table[b].size() == 1 ? boundaryMean(a) : otherMean(b, nb.second));
        if(tolerance > r1 && tolerance > r2 && !target[a]) {
          merge[a] = ushort(b);
          if(!target[b]) {
            target[b] = true;
            ++targets;
          }
        }
      }
    }

    relabel(labels.data().data(), grid.size, merge);
    total += targets;
    setStatus(QString("%1 regions consolidated").arg(total), true);
    if(targets == 0)
      break;
  }
  labels.changed();
  return true;
}

// ---- LocalMaximaStack -------------------------------------------------------------------------

LocalMaximaStack::LocalMaximaStack(const Process& parent) : Process(parent)
{
  setName("Stack/Segmentation/Local Maxima");
  setDesc("Find local maxima and possibly number them");
  setIcon(QIcon(":/images/LocalMaxima.png"));
  addStackStoreParms(*this);
  addParm("Labels", "Other store name with labels", "Labels");
  addParm("X Radius", "Radius in X axis in microns", "1");
  addParm("Y Radius", "Radius in Y axis in microns", "1");
  addParm("Z Radius", "Radius in Z axis in microns", "1");
  addParm("Start Label", "Starting label number", "2");
  addParm("Min Color", "Minimum color", "10000");
}

bool LocalMaximaStack::run()
{
  Stack& stack = parmStack();
  Store& input = parmStore(stack);
  const Vector<3, float> radius(parmFloat("X Radius"), parmFloat("Y Radius"), parmFloat("Z Radius"));
  const uint startLabel = parmUInt("Start Label");
  const uint minColor = parmVoxelLevel<uint>(*this, input, "Min Color", ThresholdTest::Reaches);
  requireStartLabel(*this, startLabel);
  // A label store made for a run that fails goes again.
  OutputStore labels(stack, parm("Labels"), 0);
  return labels.keepIf(run(input, *labels.store(), radius, startLabel, minColor));
}

bool LocalMaximaStack::run(const Store& input, Store& labels, Vector<3, float> radius, uint startLabel, uint minColor)
{
  requireStartLabel(*this, startLabel);
  // The label store is sized here: only the input must hold its stack's voxels.
  const VoxelGrid grid = requireStoreGrid(*this, input, input);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort> result(in.size());
  if(dilateGPU(grid.size, voxelRadius(radius, grid.step), false, in, result) != 0)
    return voxelKernelFailed(*this);

  // The neighbourhood maxima are overwritten with the result, which becomes the label store's
  // voxels once every maximum has its label (the label store may be the input).
  uint counter = startLabel;
  size_t count = 0;
  for(size_t j = 0; j < result.size(); ++j) {
    const ushort d = result[j];
    if(d == 0 || in[j] != d || d < minColor) {
      result[j] = 0;
      continue;
    }
    ++count;
    if(startLabel == 0) {
      result[j] = 65423;
      continue;
    }
    result[j] = ushort(counter++);
    if(counter == 65535)
      throw QString("Too many local maxima to label");
  }
  labels.data().swap(result);
  setStatus(QString("%1 pixels in local maxima").arg(count), true);
  labels.changed();
  labels.setLabels(startLabel != 0);
  labels.setFile("");
  labels.setFloatMapping(FloatMapping());  // Maxima or their labels: no values of any file.
  return true;
}

// ---- ThresholdLabelDelete ---------------------------------------------------------------------

ThresholdLabelDelete::ThresholdLabelDelete(const Process& parent) : Process(parent)
{
  setName("Stack/Segmentation/Delete Labels by Threshold");
  setDesc("Delete Labels above/below voxel thresholds");
  setIcon(QIcon(":/images/DeleteLabel.png"));
  addStackStoreParms(*this);
  addParm("Min Voxels", "Minimum voxels of label", "1000");
  addParm("Max Voxels", "Maximum voxels of label, 0 for no limit", "0");
}

bool ThresholdLabelDelete::run()
{
  Store& store = parmStore(parmStack());
  const uint maxVoxels = uint(parmInt("Max Voxels"));
  const uint minVoxels = uint(parmInt("Min Voxels"));
  return run(store, store, minVoxels, maxVoxels);
}

bool ThresholdLabelDelete::run(const Store& input, Store& output, uint minVoxels, uint maxVoxels)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  const HostVector<ushort>& in = input.data();
  // Counts in 64 bits: a background of more than 2^32 voxels must not wrap into range.
  std::vector<uint64_t> count(65536, 0);
  for(size_t i = 0; i < n; ++i)
    ++count[in[i]];
  auto outOfBounds = [&](uint64_t c) { return c < minVoxels || (maxVoxels != 0 && c > maxVoxels); };

  // The labels deleted take the level of the value 0.
  std::vector<bool> kept(65536, false);
  bool clears = false;
  for(size_t l = 0; l < 65536; ++l)
    if(count[l] != 0) {
      kept[l] = !outOfBounds(count[l]);
      clears = clears || !kept[l];
    }
  const ClearedLevel cleared(*this, input, input.floatMapping(), std::move(kept));
  const ushort zero = clears ? cleared.level() : 0;
  HostVector<ushort>& out = output.data();
  for(size_t i = 0; i < n; ++i) {
    const ushort label = in[i];
    out[i] = outOfBounds(count[label]) ? zero : label;
  }
  // The background is counted like a label when its count is out of bounds.
  size_t deleted = 0;
  for(const uint64_t c : count)
    if(c != 0 && outOfBounds(c))
      ++deleted;
  setStatus(QString("%2 labels cleared").arg(deleted), true);
  output.changed();
  output.setLabels(true);
  output.setFile(QString());
  if(&input == &output)
    cleared.apply(output);
  return true;
}

// ---- FillLabelStack ---------------------------------------------------------------------------

FillLabelStack::FillLabelStack(const Process& parent) : Process(parent)
{
  setName("Stack/Segmentation/Fill Label");
  setDesc("Replace a label with another one");
  setIcon(QIcon(":/images/FillLabel.png"));
  addStackStoreParms(*this);
  addParm("Filled Label", "Label to fill", "1");
  addParm("New Label", "Value to fill it with", "0");
}

bool FillLabelStack::run()
{
  Store& store = parmStore(parmStack());
  // Labels of the file's on a store read from floats: the filled label's level empties, and a new
  // label no level holds takes one of its own.
  FloatMapping values = store.floatMapping();
  const ushort filledLabel = parmHeldLevel<ushort>(*this, store, "Filled Label");
  const ushort newLabel = parmWrittenLevel<ushort>(*this, store, "New Label", values, filledLabel);
  if(!run(store, store, filledLabel, newLabel))
    return false;
  if(values.mapped && newLabel != filledLabel)
    values.emptyLevels(filledLabel, filledLabel);
  store.setFloatMapping(values);
  return true;
}

bool FillLabelStack::run(const Store& input, Store& output, ushort filledLabel, ushort newLabel)
{
  if(&input != &output) {
    output.data() = input.data();
    output.copyMetaData(input, Store::InputValues);
  }
  HostVector<ushort>& out = output.data();
  const size_t n = out.size();
  const int chunks = std::max(QThread::idealThreadCount(), 2);
  const size_t chunk = (n + size_t(chunks) - 1) / size_t(chunks);
#pragma omp parallel for schedule(static)
  for(int c = 0; c < chunks; ++c) {
    const size_t end = std::min(n, size_t(c + 1) * chunk);
    for(size_t i = size_t(c) * chunk; i < end; ++i)
      if(out[i] == filledLabel)
        out[i] = newLabel;
  }
  output.changed();
  return true;
}

// ---- EraseAtBorderStack -----------------------------------------------------------------------

EraseAtBorderStack::EraseAtBorderStack(const Process& parent) : Process(parent)
{
  setName("Stack/Segmentation/Erase at Border");
  setDesc("Erase any labelled region touching the border of the image");
  setIcon(QIcon(":/images/EraseLabel.png"));
  addStackStoreParms(*this);
}

bool EraseAtBorderStack::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store);
}

bool EraseAtBorderStack::run(const Store& input, Store& output)
{
  const Stack* stack = output.stack();
  if(!stack)
    return setErrorMessage(QString("%1::run No stack").arg(name()));
  const size_t n = requireStoreVoxels(*this, input, output);
  const ptrdiff_t sx = stack->size().x(), sy = stack->size().y(), sz = stack->size().z();
  const int threads = std::max(1, vltOmpNumThreads);

  // Entry l tells whether label l is erased. Several threads may mark one label; every mark is the same.
  const std::unique_ptr<std::atomic<bool>[]> erased(new std::atomic<bool>[65536]);
#pragma omp parallel for schedule(static) num_threads(threads)
  for(int l = 0; l < 65536; ++l)
    erased[size_t(l)].store(false, std::memory_order_relaxed);
  progressStart("Erasing border labels", int(std::min<size_t>(n, INT_MAX)), true);

  const HostVector<ushort>& in = input.data();
  auto mark = [&](ptrdiff_t x, ptrdiff_t y, ptrdiff_t z) {
    erased[in[size_t(x + sx * (y + sy * z))]].store(true, std::memory_order_relaxed);
  };
  if(n > 0) {
#pragma omp parallel for schedule(static) num_threads(threads)
    for(ptrdiff_t y = 0; y < sy; ++y)
      for(ptrdiff_t x = 0; x < sx; ++x) {
        mark(x, y, 0);
        mark(x, y, sz - 1);
      }
#pragma omp parallel for schedule(static) num_threads(threads)
    for(ptrdiff_t z = 0; z < sz; ++z)
      for(ptrdiff_t x = 0; x < sx; ++x) {
        mark(x, 0, z);
        mark(x, sy - 1, z);
      }
#pragma omp parallel for schedule(static) num_threads(threads)
    for(ptrdiff_t z = 0; z < sz; ++z)
      for(ptrdiff_t y = 0; y < sy; ++y) {
        mark(0, y, z);
        mark(sx - 1, y, z);
      }
  }

  // The erased labels take the level of the value 0.
  std::vector<bool> kept = heldLevels(in);
  for(size_t l = 0; l < 65536; ++l)
    kept[l] = kept[l] && !erased[l].load(std::memory_order_relaxed);
  const ClearedLevel cleared(*this, input, input.floatMapping(), std::move(kept));
  // Every voxel on a face is erased: a stack with voxels clears some.
  const ushort zero = n > 0 ? cleared.level() : 0;
  HostVector<ushort>& out = output.data();
  const ptrdiff_t count = ptrdiff_t(n);
#pragma omp parallel for schedule(static) num_threads(threads)
  for(ptrdiff_t i = 0; i < count; ++i) {
    const ushort v = in[size_t(i)];
    out[size_t(i)] = erased[v].load(std::memory_order_relaxed) ? zero : v;
  }
  output.changed();
  output.copyMetaData(input, Store::InputValues);
  cleared.apply(output);
  return true;
}

// ---- StackRelabel -----------------------------------------------------------------------------

StackRelabel::StackRelabel(const Process& parent) : Process(parent)
{
  setName("Stack/Segmentation/Relabel");
  setDesc("Relabel a 3D stack to use consecutive labels.\nThe cells are shuffled so each relabling will be different.");
  setIcon(QIcon(":/images/Relabel.png"));
  addStackStoreParms(*this);
  addParm("Start Label", "Starting label number", "1");
  addParm("Step", "Steps between labels", "1");
  addParm("Random", "Use random ordering", "Yes", ProcessParms::booleanChoice());
}

bool StackRelabel::run()
{
  Stack& stack = parmStack();
  Store& store = parmStore(stack);
  const bool random = stringToBool(parm("Random"));
  const int step = parmInt("Step");
  const int start = parmInt("Start Label");
  return run(stack, store, store, start, step, random);
}

bool StackRelabel::run(Stack& stack, const Store& input, Store& output, int startLabel, int step, bool random)
{
  if(input.size() != output.size())
    return setErrorMessage(QString("%1::run Input/output store size mismatch").arg(name()));
  if(startLabel < 1)
    return setErrorMessage(QString("%1::run Start Label must be at least 1, not %2").arg(name()).arg(startLabel));
  if(step < 1)
    return setErrorMessage(QString("%1::run Step must be at least 1, not %2").arg(name()).arg(step));
  constexpr std::size_t uncounted = std::numeric_limits<std::size_t>::max();
  std::size_t labels = uncounted;
  const int highest = relabelImage(input.data(), output.data(), startLabel, step, random, &labels);
  if(highest == 0) {
    // The renumbering gives no reason: tell the ones left apart.
    if(labels == 0)
      return setErrorMessage(QString("%1::run Stack %2 holds no label: every voxel of store %3 is 0")
                               .arg(name(), stack.name(), input.name()));
    if(labels != uncounted && startLabel + (long long)(labels - 1) * step > 65535)
      return setErrorMessage(QString("%1::run %2 labels from %3 in steps of %4 would pass the highest label 65535")
                               .arg(name())
                               .arg(labels)
                               .arg(startLabel)
                               .arg(step));
    return setErrorMessage(QString("%1::run Not enough memory to renumber the labels").arg(name()));
  }
  output.changed();
  output.copyMetaData(input, Store::NewValues);  // New label numbers: no values of the input's file.
  stack.labelCounter = highest;
  setStatus(QString("Highest label: %2").arg(highest), true);
  return true;
}

// In the menu's order.
VLT_REGISTER_PROCESS(WatershedStack);
VLT_REGISTER_PROCESS(ConsolidateRegions);
VLT_REGISTER_PROCESS(ConsolidateRegionsNormalized);
VLT_REGISTER_PROCESS(LocalMaximaStack);
VLT_REGISTER_PROCESS(ThresholdLabelDelete);
VLT_REGISTER_PROCESS(FillLabelStack);
VLT_REGISTER_PROCESS(EraseAtBorderStack);
VLT_REGISTER_PROCESS(StackRelabel);

}
