#include "StackProcessSegmentation.hpp"

#include "CImgBridge.hpp"
#include "StackProcessFrame.hpp"

#include "algo/VoxelKernels.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/Registration.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <algorithm>
#include <cstdint>
#include <map>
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
  const uint minVoxels = parm("Min Voxels").toUInt();
  const uint threshold = parm("Threshold").toUInt();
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
  return run(input, labels, parm("Tolerance").toFloat());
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
  const QString name = parm("Labels");
  Store* labels = stack.getStore(name, Stack::CreateStore);
  if(!labels)
    throw QString("%1::run Unable to create labels store: %2").arg(this->name()).arg(name);
  const Vector<3, float> radius(parm("X Radius").toFloat(), parm("Y Radius").toFloat(), parm("Z Radius").toFloat());
  return run(input, *labels, radius, parm("Start Label").toUInt(), parm("Min Color").toUInt());
}

bool LocalMaximaStack::run(const Store& input, Store& labels, Vector<3, float> radius, uint startLabel, uint minColor)
{
  if(startLabel > 65534)
    throw QString("%1::run Start Label must be at most 65534, not %2").arg(name()).arg(startLabel);
  // The label store is sized here: only the input must hold its stack's voxels.
  const VoxelGrid grid = requireStoreGrid(*this, input, input);
  const HostVector<ushort>& in = input.data();
  HostVector<ushort> result(in.size());
  if(dilateGPU(grid.size, voxelRadius(radius, grid.step), false, in, result) != 0)
    return voxelKernelFailed(*this);

  // The neighbourhood maxima are overwritten with the result, which then becomes the label
  // store's voxels (the label store may be the input).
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
    if(counter == 65535) {
      std::fill(result.begin() + ptrdiff_t(j + 1), result.end(), ushort(0));
      labels.data().swap(result);
      throw QString("Too many local maxima to label");
    }
  }
  labels.data().swap(result);
  setStatus(QString("%1 pixels in local maxima").arg(count), true);
  labels.changed();
  labels.setLabels(startLabel != 0);
  labels.setFile("");
  return true;
}

// In the menu's order.
VLT_REGISTER_PROCESS(WatershedStack);
VLT_REGISTER_PROCESS(ConsolidateRegions);
VLT_REGISTER_PROCESS(ConsolidateRegionsNormalized);
VLT_REGISTER_PROCESS(LocalMaximaStack);

}
