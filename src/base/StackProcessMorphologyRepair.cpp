// The masks, label boundaries and repairs of "Stack/Morphology". Their registrations are in
// StackProcessMorphology.cpp, in the menu's order.

#include "StackProcessMorphology.hpp"

#include "PinchedEdges.hpp"
#include "StackProcessFrame.hpp"

#include "base/Environment.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace vlt {

// ---- FillHolesProcess -------------------------------------------------------------------------

namespace {

// One line of the height field (a row or a column) seen through a stride.
struct HeightLine {
  const int* h;
  size_t count, stride;
  int operator()(size_t i) const { return h[i * stride]; }
};

// The raised heights of the dips of one line: F(p) = v for every examined position p whose
// partners on both sides give an interpolated height v above h(p) (and, with `keepHigher`,
// above what F holds already). `round` adds 0.5 to the interpolation before truncating it.
void fillLine(const HeightLine& h, int* fill, size_t fillStride, int radius, int depth, bool depthSearch, bool round,
              bool keepHigher)
{
  const ptrdiff_t n = ptrdiff_t(h.count);
  ptrdiff_t a = 0;
  while(a < n && h(size_t(a)) == 0)
    ++a;
  if(a >= n - 1)
    return;
  ptrdiff_t b = n - 1;
  while(h(size_t(b)) == 0)
    --b;
  if(b < a + 3)
    return;

  // The partner of p in one direction: the first higher position, or with the depth search the
  // last of the positions that each rise more than `depth` above the one taken before.
  auto partner = [&](ptrdiff_t p, ptrdiff_t end, ptrdiff_t step, int h0, ptrdiff_t& at) {
    int best = h0;
    at = p;
    for(ptrdiff_t i = p + step; i != end + step; i += step) {
      const int hi = h(size_t(i));
      if(!depthSearch) {
        if(hi > h0) {
          at = i;
          return hi;
        }
      } else if(hi > best + depth) {
        best = hi;
        at = i;
      }
    }
    return best;
  };

  for(ptrdiff_t p = a + 1; p <= b - 2; ++p) {
    const int h0 = h(size_t(p));
    ptrdiff_t pL, pR;
    const int hL = partner(p, std::max<ptrdiff_t>(p - radius, a), -1, h0, pL);
    const int hR = partner(p, std::min<ptrdiff_t>(p + radius, b), +1, h0, pR);
    if(pL == p || pR == p)
      continue;
    const float t = float(float(p - pL) * float(hR - hL)) / float(pR - pL);
    const int v = hL + (round ? int(double(t) + 0.5) : int(t));
    int& f = fill[size_t(p) * fillStride];
    if(v > h0 && (!keepHigher || v > f))
      f = v;
  }
}

}

FillHolesProcess::FillHolesProcess(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Fill Holes");
  setDesc("Fill holes in stack.\nUse after Edge Detect.");
  setIcon(QIcon(":/images/FillHoles.png"));
  addStackStoreParms(*this);
  addParm("X Radius", "X Radius of hole", "10");
  addParm("Y Radius", "Y Radius of hole", "10");
  addParm("Threshold", "Minimal signal value to fill the hole.", "10000");
  addParm("Depth", "Depth, when set it uses closest pixel at least this much higher within the radius.", "0");
  addParm("Fill Value", "Filling value. Usually same as Edge Detect.", "30000");
}

bool FillHolesProcess::run()
{
  Store& store = parmStore(parmStack());
  FloatMapping values = store.floatMapping();
  if(!run(store, store, parmInt("X Radius"), parmInt("Y Radius"),
          parmVoxelLevel<int>(*this, store, "Threshold", ThresholdTest::Reaches), parmInt("Depth"),
          parmWrittenLevel<int>(*this, store, "Fill Value", values)))
    return false;
  store.setFloatMapping(values);
  return true;
}

bool FillHolesProcess::run(const Store& input, Store& output, int xRadius, int yRadius, int threshold, int depth,
                           int fillValue)
{
  requireStoreVoxels(*this, input, output);
  const Vector<3, unsigned> size = input.stackSize();
  const size_t sx = size.x(), sy = size.y(), sz = size.z();
  if(&input != &output && input.data().begin() != output.data().begin())
    output.data() = input.data();
  HostVector<ushort>& voxels = output.data();

  const int limitedDepth = int(std::min<int64_t>(depth, int64_t(sz)));
  const bool depthSearch = limitedDepth > 0;
  const int d = std::max(0, limitedDepth);

  std::vector<int> top(sx * sy, 0), fill(sx * sy, 0);
  // The last slice that qualifies is the top: walk the slices upward in storage order.
  for(size_t z = 0, i = 0; z < sz; ++z)
    for(size_t c = 0; c < sx * sy; ++c, ++i)
      if(int(voxels[i]) >= threshold)
        top[c] = int(z);

  if(xRadius >= 1)
    for(size_t y = 0; y < sy; ++y)
      fillLine(HeightLine{&top[sx * y], sx, 1}, &fill[sx * y], 1, xRadius, d, depthSearch, true, false);
  if(yRadius >= 1)
    for(size_t x = 0; x < sx; ++x)
      fillLine(HeightLine{&top[x], sy, sx}, &fill[x], sx, yRadius, d, depthSearch, false, true);

  // Only the raised columns are filled; an interpolated height never passes its higher partner,
  // so the bound is a guard only.
  const ushort value = ushort(std::min(std::max(fillValue, 0), 65535));
  for(size_t y = 0; y < sy; ++y)
    for(size_t x = 0; x < sx; ++x) {
      const int f = fill[x + sx * y];
      if(f <= 0)
        continue;
      for(size_t z = std::min<size_t>(size_t(f), sz - 1) + 1; z-- > 0;)
        voxels[x + sx * (y + sy * z)] = value;
    }
  output.copyMetaData(input, Store::InputValues);
  output.changed();
  return true;
}

// ---- ApplyMaskToStack -------------------------------------------------------------------------

ApplyMaskToStack::ApplyMaskToStack(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Apply Mask to Stack");
  setDesc("Apply a mask to an image");
  setIcon(QIcon(":/images/Mask.png"));
  addStackStoreParms(*this);
  addParm("Mask Store", "Mask store name, empty for other", "");
  addParm("Mode", "Mode to apply the mask", "Normal", QStringList({"Normal", "Invert", "Combine"}));
  addParm("Threshold", "Threshold voxel value", "0");
}

bool ApplyMaskToStack::run()
{
  Stack& stack = parmStack();
  Store& store = parmStore(stack);
  // The other store is the mask only when no name is given: a name of no store is refused.
  const QString maskName = parm("Mask Store");
  Store* mask = maskName.isEmpty() ? stack.otherStore() : stack.getStore(maskName, 0);
  if(!mask && !maskName.isEmpty())
    throw QString("%1::run No mask store named: %2").arg(name(), maskName);
  if(!mask)
    throw QString("%1::run No mask or other store").arg(name());
  return run(store, store, *mask, parm("Mode"),
             parmExceedsLevel<uint>(*this, *mask, "Threshold"));
}

bool ApplyMaskToStack::run(const Store& input, Store& output, const Store& mask, const QString& mode,
                           std::int64_t threshold)
{
  enum { Normal, Invert, Combine } how;
  if(mode == "Normal")
    how = Normal;
  else if(mode == "Invert")
    how = Invert;
  else if(mode == "Combine")
    how = Combine;
  else
    throw QString("%1::run Invalid mode: %2").arg(name(), mode);
  const size_t n = requireStoreVoxels(*this, input, output);
  requireStoreVoxels(*this, mask, output);

  // The input is copied first, so one store may be input, output and mask: each mask voxel is
  // read before the output voxel at its place is written.
  const HostVector<ushort> image = input.data();
  const HostVector<ushort>& m = mask.data();
  // The levels the output keeps voxels at: Combine writes the mask's beside the input's.
  std::vector<bool> kept(65536, false);
  bool clears = false;
  for(size_t i = 0; i < n; ++i) {
    const bool above = m[i] > threshold;
    if(how == Combine)
      kept[above ? m[i] : image[i]] = true;
    else if(above == (how == Normal))
      kept[image[i]] = true;
    else
      clears = true;
  }
  const ClearedLevel cleared(*this, input, input.floatMapping(), std::move(kept));
  const ushort zero = clears ? cleared.level() : 0;
  HostVector<ushort>& out = output.data();
  for(size_t i = 0; i < n; ++i) {
    const bool above = m[i] > threshold;
    switch(how) {
    case Normal: out[i] = above ? image[i] : zero; break;
    case Invert: out[i] = above ? zero : image[i]; break;
    case Combine: out[i] = above ? m[i] : image[i]; break;
    }
  }
  output.copyMetaData(input, Store::InputValues);
  cleared.apply(output);
  output.changed();
  return true;
}

// ---- ApplyMaskLabels --------------------------------------------------------------------------

ApplyMaskLabels::ApplyMaskLabels(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Apply Mask to Labels");
  setDesc("Apply mask in work stack to labels in main stack, replacing work");
  setIcon(QIcon(":/images/MaskLabels.png"));
  addStackStoreParms(*this);
  addParm("Invert", "Apply inverted", "No", ProcessParms::booleanChoice());
  addParm("Threshold", "Threshold voxel value", "1");
}

bool ApplyMaskLabels::run()
{
  Store& store = parmStore(parmStack());
  return run(store, store, stringToBool(parm("Invert")),
             parmVoxelLevel<uint>(*this, store, "Threshold", ThresholdTest::Reaches));
}

bool ApplyMaskLabels::run(const Store& input, Store& output, bool invert, uint threshold)
{
  const size_t n = requireStoreVoxels(*this, input, output);
  const HostVector<ushort>& labels = input.data();
  HostVector<ushort>& out = output.data();
  // The labels with a voxel under the mask; label 0 counts like any other.
  std::vector<bool> touched(65536, false);
  for(size_t i = 0; i < n; ++i)
    if(out[i] >= threshold)
      touched[labels[i]] = true;
  std::vector<bool> kept = heldLevels(labels);
  bool clears = false;
  for(size_t l = 0; l < 65536; ++l)
    if(kept[l] && touched[l] == invert) {
      kept[l] = false;
      clears = true;
    }
  const ClearedLevel cleared(*this, input, input.floatMapping(), std::move(kept));
  const ushort zero = clears ? cleared.level() : 0;
  for(size_t i = 0; i < n; ++i) {
    const ushort label = labels[i];
    out[i] = touched[label] != invert ? label : zero;
  }
  output.copyMetaData(input, Store::InputValues);
  cleared.apply(output);
  output.changed();
  return true;
}

// ---- BoundaryFromLabels -----------------------------------------------------------------------

BoundaryFromLabels::BoundaryFromLabels(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Boundary From Labels");
  setDesc("Create a boundary image from a labeled stack");
  setIcon(QIcon(":/images/EdgeDetect.png"));
  addStackStoreParms(*this);
  addParm("Output Store", "Store name for boundaries, empty for current", "Boundaries");
}

bool BoundaryFromLabels::run()
{
  Stack& stack = parmStack();
  Store& input = parmStore(stack);
  Store* output = stack.getStore(parm("Output Store"), Stack::CreateStore);
  if(!output)
    throw QString("%1::run Unable to create output store: %2").arg(name(), parm("Output Store"));
  return run(input, *output);
}

bool BoundaryFromLabels::run(const Store& input, Store& output)
{
  const Stack& stack = requireStackVoxels(*this, input, output);
  const HostVector<ushort> c = input.data();
  const ptrdiff_t sx = stack.size().x(), sy = stack.size().y(), sz = stack.size().z();
  HostVector<ushort>& out = output.data();
  const ptrdiff_t plane = sx * sy;

#pragma omp parallel for schedule(static) num_threads(std::max(1, vltOmpNumThreads))
  for(ptrdiff_t z = 0; z < sz; ++z)
    for(ptrdiff_t y = 0; y < sy; ++y)
      for(ptrdiff_t x = 0; x < sx; ++x) {
        const ptrdiff_t i = x + sx * (y + sy * z);
        const ushort v = c[size_t(i)];
        const bool boundary = (x > 0 && c[size_t(i - 1)] != v) || (x + 1 < sx && c[size_t(i + 1)] != v) ||
                              (y > 0 && c[size_t(i - sx)] != v) || (y + 1 < sy && c[size_t(i + sx)] != v) ||
                              (z > 0 && c[size_t(i - plane)] != v) || (z + 1 < sz && c[size_t(i + plane)] != v);
        out[size_t(i)] = boundary ? 65535 : 0;
      }
  output.copyMetaData(input, Store::NewValues);  // A mask: no values of the input's file.
  output.changed();
  return true;
}

// ---- FixTopology ------------------------------------------------------------------------------

namespace {

using Voxel = Vector<3, int>;

// The diagonal neighbours examined from a voxel, in this order: four corners and six edges, one
// of each opposite pair, so that every diagonal pair is seen from one of its two voxels.
const Voxel diagonals[10] = {{-1, -1, -1}, {+1, -1, -1}, {-1, +1, -1}, {-1, -1, +1}, {-1, -1, 0},
                             {0, -1, -1},  {-1, 0, -1},  {-1, +1, 0},  {0, +1, -1},  {-1, 0, +1}};
// From the fifth on the partners share an edge with the voxel. The fifth, the edge partner in
// the same slice, repairs two different labels instead of erasing them.
constexpr int firstEdge = 4, repairsDifferentLabels = 4;

const Voxel faces[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

struct Change {
  Voxel at;
  ushort label;
};
using Changes = std::vector<Change>;

// The label store a topology repair works on, in place. A checked change is made only when it
// pinches no edge that was whole, so that a repair leaves no new pinch behind the scan, nor one
// ahead of it whose repair would undo this one. The grid keeps the value each changed voxel had
// before its first change.
class LabelGrid {
public:
  LabelGrid(HostVector<ushort>& voxels, const Vector<3, unsigned>& size)
    : _v(voxels), _view{voxels.data(), Voxel(size)}
  {
  }

  bool inside(const Voxel& p) const { return _view.inside(p); }
  ushort operator[](const Voxel& p) const { return _view[p]; }

  // The most frequent label other than 0 and `own` among the face neighbours of p, the smaller
  // label on a tie; 0 with count 0 when there is none.
  ushort vote(const Voxel& p, ushort own, int& count) const
  {
    std::map<int, int> histogram;
    for(const Voxel& f : faces)
      if(inside(p + f))
        ++histogram[_view[p + f]];
    int best = 0;
    count = 0;
    for(const auto& [label, n] : histogram)
      if(label != 0 && label != own && n > count) {
        best = label;
        count = n;
      }
    return ushort(best);
  }

  // How many more face neighbours of p differ from it once it carries `label`.
  int boundaryGrowth(const Voxel& p, ushort label) const
  {
    const ushort own = _view[p];
    int growth = 0;
    for(const Voxel& f : faces)
      if(inside(p + f)) {
        const ushort n = _view[p + f];
        growth += int(n != label) - int(n != own);
      }
    return growth;
  }

  bool changesSomething(const Changes& changes) const
  {
    return std::any_of(changes.begin(), changes.end(), [&](const Change& c) { return _view[c.at] != c.label; });
  }

  void change(const Changes& changes)
  {
    for(const Change& c : changes) {
      const std::size_t i = _view.index(c.at);
      _first.emplace(i, _v[i]);
      _v[i] = c.label;
    }
  }

  // Makes the changes when they pinch no edge that was whole and, with `mustUnpinch`, close one
  // that was pinched; tells whether it made them.
  bool changeKeepingEdges(const Changes& changes, bool mustUnpinch = false)
  {
    _pairs.clear();
    for(const Change& c : changes)
      addEdgePairsAround(c.at);
    _whole.clear();
    for(const auto& [a, b] : _pairs)
      _whole.push_back(!_view.pinched(a, b));
    _before.clear();
    for(const Change& c : changes)
      _before.push_back({c.at, _view[c.at]});
    change(changes);
    bool unpinched = false;
    for(std::size_t i = 0; i < _pairs.size(); ++i) {
      const bool pinched = _view.pinched(_pairs[i].first, _pairs[i].second);
      if(_whole[i] && pinched) {
        change(_before);
        return false;
      }
      unpinched = unpinched || (!_whole[i] && !pinched);
    }
    if(mustUnpinch && !unpinched) {
      change(_before);
      return false;
    }
    return true;
  }

  // The voxels whose value now differs from the one before their first change.
  std::size_t changedVoxels() const
  {
    const auto changed = [&](const auto& first) { return _v[first.first] != first.second; };
    return std::size_t(std::count_if(_first.begin(), _first.end(), changed));
  }

private:
  // The edge pairs whose pinch a change of p can make: for each two face neighbours of p on
  // different axes, those two (p lies between them) and p with the edge neighbour beyond them.
  void addEdgePairsAround(const Voxel& p)
  {
    for(int i = 0; i < 6; ++i)
      for(int j = i + 1; j < 6; ++j) {
        const Voxel a = p + faces[i], b = p + faces[j];
        if(i / 2 == j / 2 || !inside(a) || !inside(b))
          continue;
        _pairs.push_back({a, b});
        _pairs.push_back({p, a + faces[j]});
      }
  }

  HostVector<ushort>& _v;
  const LabelVoxels _view;
  std::vector<std::pair<Voxel, Voxel>> _pairs;
  std::vector<bool> _whole;
  Changes _before;
  std::unordered_map<std::size_t, ushort> _first;
};

// The ways to repair the pair (at, partner), the preferred first. A mark above 0 marks both
// voxels; the mark 0 erases both, else the partner, else the voxel. The vote relabels the voxel
// with the stronger neighbourhood (the partner on a tie), else the other one, then erases the
// partner or the voxel. Every way of a vote changes one voxel, and none gives label 0 a label.
std::vector<Changes> repairWays(const LabelGrid& grid, const Voxel& at, const Voxel& partner, int markBad)
{
  if(markBad >= 0) {
    const ushort mark = ushort(markBad);
    if(mark != 0)
      return {{{partner, mark}, {at, mark}}};
    return {{{partner, 0}, {at, 0}}, {{partner, 0}}, {{at, 0}}};
  }
  const ushort o = grid[at];
  int ownCount, partnerCount;
  const ushort ownBest = grid.vote(at, o, ownCount), partnerBest = grid.vote(partner, o, partnerCount);
  const Changes own = {{at, ownBest}}, other = {{partner, partnerBest}};
  std::vector<Changes> ways;
  if(ownCount > partnerCount)
    ways = {own, other};
  else
    ways = {other, own};
  ways.push_back({{partner, 0}});
  ways.push_back({{at, 0}});
  return ways;
}

// How a run makes its changes. Marks above 0 are what the user asked to see: they are set
// unchecked, although two marked voxels across an edge pinch it. Other changes pinch no edge that
// was whole (but for the repair of a pinched edge that has no such way). A vote scans until a
// scan changes nothing, so each of its changes must bring the store closer to an end: an erase
// leaves fewer labelled voxels; a relabel pinches no edge and unpinches one or shortens the
// boundaries between labels (leaves fewer face neighbours of differing labels).
struct Rules {
  bool unchecked, vote;
};

// Makes the first way that changes a voxel and that the rules allow; false when there is none.
bool makeFirstSound(LabelGrid& grid, const std::vector<Changes>& ways, const Rules& rules)
{
  for(const Changes& way : ways) {
    if(!grid.changesSomething(way))
      continue;
    if(rules.unchecked) {
      grid.change(way);
      return true;
    }
    const bool relabel = rules.vote && way.front().label != 0;
    const bool mustUnpinch = relabel && grid.boundaryGrowth(way.front().at, way.front().label) >= 0;
    if(grid.changeKeepingEdges(way, mustUnpinch))
      return true;
  }
  return false;
}

// The first repair or erase that the voxel at `at` (of a label) needs, made; false when it needs
// none or none can be made.
bool repairVoxel(LabelGrid& grid, const Voxel& at, int markBad, const Rules& rules, uint64_t& fixed,
                 uint64_t& cleared)
{
  const ushort o = grid[at];
  for(int k = 0; k < 10; ++k) {
    const Voxel& d = diagonals[k];
    const Voxel partner = at + d;
    if(!grid.inside(partner))
      continue;
    const ushort p = grid[partner];
    // The face neighbours of `at` toward the partner.
    bool bridgeCarries = false, bridgesEmpty = true;
    for(std::size_t axis = 0; axis < 3; ++axis)
      if(d[axis] != 0) {
        Voxel b = at;
        b[axis] = partner[axis];
        bridgeCarries = bridgeCarries || grid[b] == o;
        bridgesEmpty = bridgesEmpty && grid[b] == 0;
      }

    const bool sameLabel = p == o && !bridgeCarries;
    const bool repair = sameLabel || (k == repairsDifferentLabels && p != 0 && bridgesEmpty);
    if(!repair && !(p != 0 && bridgesEmpty))
      continue;
    if(!repair) {
      // Two labels that only touch diagonally do not stop a mesh: they stay when erasing them
      // would pinch an edge.
      if(!grid.changeKeepingEdges({{partner, 0}, {at, 0}}))
        continue;
      ++cleared;
      return true;
    }
    const std::vector<Changes> ways = repairWays(grid, at, partner, markBad);
    // A vote that keeps both labels (the partner's own label is its best) repairs nothing and
    // leaves the voxel's other partners to be examined.
    if(!grid.changesSomething(ways.front()))
      continue;
    if(!makeFirstSound(grid, ways, rules)) {
      // A pinched edge itself is repaired even when every way pinches another edge: a vote
      // erases, so that its scans come to an end, and a mark moves the pinch on, for the scan
      // or the next run to meet there. Anything else stays as it is.
      if(!sameLabel || k < firstEdge)
        continue;
      const auto erases = [](const Changes& way) { return way.front().label == 0; };
      const auto way = rules.vote ? std::find_if(ways.begin(), ways.end(), erases) : ways.begin();
      grid.change(*way);
    }
    ++fixed;
    return true;
  }
  return false;
}

}

FixTopology::FixTopology(const Process& parent) : Process(parent)
{
  setName("Stack/Morphology/Fix Topology");
  setDesc("Remove topologically inconsistent voxels");
  setIcon(QIcon(":/images/FixTopology.png"));
  addStackStoreParms(*this);
  addParm("Mark Bad", "Mark bad voxels with this label, -1 not to mark", "-1");
}

bool FixTopology::run()
{
  Store& store = parmStore(parmStack());
  // A label of the file's on a store read from floats; below 0 marks nothing.
  FloatMapping values = store.floatMapping();
  const bool mark = !values.mapped || parmDouble("Mark Bad") >= 0;
  if(!run(store, store, mark ? parmWrittenLevel<int>(*this, store, "Mark Bad", values) : -1))
    return false;
  store.setFloatMapping(values);
  return true;
}

bool FixTopology::run(const Store& input, Store& output, int markBad)
{
  const Stack& stack = requireStackVoxels(*this, input, output);
  if(&input != &output)
    output.data() = input.data();
  LabelGrid grid(output.data(), stack.size());
  const int sx = int(stack.size().x()), sy = int(stack.size().y()), sz = int(stack.size().z());
  const Rules rules{markBad >= 0 && ushort(markBad) != 0, markBad < 0};

  uint64_t fixed = 0, cleared = 0;
  bool cancelled = false;
  for(bool again = true; again;) {
    bool changed = false;
    for(int z = 0; z < sz; ++z)
      for(int y = 0; y < sy; ++y) {
        if(!progressAdvance(0, 1000)) {
          cancelled = true;
          continue;
        }
        for(int x = 0; x < sx; ++x) {
          const Voxel at{x, y, z};
          if(grid[at] != 0 && repairVoxel(grid, at, markBad, rules, fixed, cleared))
            changed = true;
        }
      }
    again = rules.vote && changed && !cancelled;
  }
  if(!progressAdvance(0, 1000) || cancelled)
    userCancel();

  if(markBad < 0) {
    // A vote never labels a voxel of label 0, so each cleared pair stays cleared: the other
    // changed voxels are the fixed ones.
    const uint64_t fixedVoxels = grid.changedVoxels() - 2 * cleared;
    setStatus(QString("Fixed %1 voxels, cleared %2").arg(fixedVoxels).arg(cleared), true);
  } else
    setStatus(QString("Marked %1 voxels, cleared %2").arg(fixed).arg(cleared), true);
  output.copyMetaData(input, Store::InputValues);
  output.changed();
  return true;
}

}
