/*
 * Labels mesh cells by flooding a signal outward from seed labels, fuses regions whose shared wall
 * is weak against their interiors, and chains blurring, seeding, flooding and fusion into one run.
 * Flooding works on copies: the records hold each bound cell's signal and label, the step loops
 * pop cells from a queue keyed on the signal, label them and queue their neighbours, and write()
 * puts the new labels back before a step call returns. Vertices and faces flood by different
 * rules: a vertex between two labels becomes a -1 boundary, a face takes the label of its
 * neighbour of lowest signal. Neighbours, queue and records persist between step calls, so the
 * first call after initialize sets them up and later ones resume. MeshAutoSegment drives the step
 * overloads in loops and gives the signal its old values back at the end.
 */
#include "MeshProcessSegmentationWatershed.hpp"

#include "MeshProcessSegmentationLabels.hpp"
#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessSignalSeeding.hpp"

#include "algo/CellSets.h"
#include "algo/LabelPropagation.h"
#include "algo/UpdateGeometry.h"
#include "base/ConcurrentSet.h"
#include "base/StringParsers.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vlt {

namespace {

// A cell whose signal is not finite is never queued: a NaN key would break the queue's order,
// and an infinite one stands for no signal as much as a NaN does.
bool floodable(const WatershedRecords& records, CellNeighbors::Position p)
{
  // Exactly 0 means unlabelled. A boundary vertex at -1 fails this test, so it is not flooded a
  // second time.
  return records.label(p) == 0 && std::isfinite(records.key(p));
}

// Queues every neighbour of the cell at p that is unlabelled, of finite signal and not queued yet,
// in ascending index order.
template <typename Key>
void queueUnlabelled(const CellNeighbors& bound, const WatershedRecords& records, CellNeighbors::Position p,
                     WatershedQueue<Key>& queue)
{
  // The queued test keeps a cell from entering twice when several labelled neighbours reach it
  // before it is popped.
  for(CellNeighbors::Position n : bound.neighbors(p))
    if(floodable(records, n) && !queue.queued(n))
      queue.push(Key(records.key(n)), n, bound.cell(n));
}

// The unlabelled cells among the listed ones that no flooding reaches for their signal.
std::size_t leftOut(const WatershedRecords& records, const std::vector<CellNeighbors::Position>& listed)
{
  // Adds 1 for each cell that is both unlabelled and non-finite. A cell that carries a label is
  // not counted, whatever its signal.
  std::size_t n = 0;
  for(CellNeighbors::Position p : listed)
    n += records.label(p) == 0 && !std::isfinite(records.key(p));
  return n;
}

// The active faces are listed anew on each call, not kept from the restart.
void faceLabelsFromActiveVertices(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                  const FaceVertexLabels& labels)
{
  labels.faceLabelsFromVertices(indexAttr, activeFaces(cs, indexAttr));
}

// What a stepping process works on: the current mesh, its current complex and the "Signal"
// parameter or the current signal. The texts: "No mesh selected" and "No signal name" after
// `where`, noCC (after ccWhere) for a mesh without a complex.
SignalTarget stepTarget(const SignalProcess& p, const char* where, const char* ccWhere, const QString& noCC)
{
  // The checks run from mesh to complex to signal, and updateProperties comes after all of them,
  // so a failed check throws before the mesh is marked for an update.
  SignalTarget t;
  t.mesh = p.currentMesh();
  if(!t.mesh)
    throw p.errorText("No mesh selected", where);
  t.cc = t.mesh->ccName();
  if(t.cc.isEmpty())
    throw p.errorText(noCC, ccWhere);
  // The parameter wins over the mesh's current signal; an empty parameter falls back to it. The
  // existence test then covers both sources.
  t.signal = p.parm("Signal").isEmpty() ? t.mesh->signal() : p.parm("Signal");
  if(t.signal.isEmpty())
    throw p.errorText("No signal name", where);
  if(!t.mesh->signalExists(t.signal))
    throw p.errorText(QString("No signal named: %1").arg(t.signal), where);
  t.mesh->updateProperties(t.cc);
  return t;
}

} // namespace

// Looks up each bound cell's label entry and signal entry once, so that read() and write() reach
// them by position without a map lookup. The address of the signal map is kept for resume() to
// compare.
void WatershedRecords::take(const CellNeighbors& bound, AttrMap<CCIndex, CCIndexData>& indexAttr,
                            const AttrMap<CCIndex, double>& signalMap)
{
  index = bound.records(indexAttr);
  values = bound.records(signalMap);
  signal = &signalMap;
}

// Looks the entries up again only when another signal map is passed, which is judged by address.
// With the same map the stored pointers are used as they are, so they must still be valid. Signal
// and labels are read again in either case, so edits made between two steps are seen.
void WatershedRecords::resume(const CellNeighbors& bound, AttrMap<CCIndex, CCIndexData>& indexAttr,
                              const AttrMap<CCIndex, double>& signalMap)
{
  if(signal != &signalMap)
    take(bound, indexAttr, signalMap);
  read();
}

// Copies signal and label of each bound cell side by side. The list of pending labels is emptied
// because the copies now agree with the mesh, so labels set but not yet written are dropped:
// write() has to come first.
void WatershedRecords::read()
{
  cells.resize(index.size());
  CellNeighbors::forEach(index.size(), [&](std::size_t i) { cells[i] = {*values[i], index[i]->label}; });
  labelled.clear();
}

// Writes back only the positions listed as labelled, so its cost follows the work of the step and
// not the size of the mesh. Until it runs, the mesh still shows the old labels.
void WatershedRecords::write()
{
  for(CellNeighbors::Position p : labelled)
    index[p]->label = cells[p].label;
  labelled.clear();
}

// ---- SegmentMesh ----------------------------------------------------------------------------

SegmentMesh::SegmentMesh(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Watershed Segmentation");
  setDesc("Segment the mesh signal into cells (labels) using the watershed algorithm.");
  setIcon(QIcon(":/images/SegmentMesh.png"));
  addParm("Steps", "Steps between visualization, increase to run faster", "200000");
  addParm("Fill Corners",
          "Fill corners by performing one step of face based segmentation after running the vertex based segmentation",
          "Yes", booleanChoice());
  addParm("Signal", "Signal to use, empty for current signal", "");
}

SegmentMesh::~SegmentMesh() = default;

// Only raises the flag. The queue and the neighbours are built by the next step, which knows the
// complex and the signal.
bool SegmentMesh::initialize(QWidget*)
{
  _restart = true;
  return true;
}

bool SegmentMesh::step()
{
  const SignalTarget t = stepTarget(*this, ":step", "::step", "No mesh selected");
  const uint steps = parmUInt("Steps");
  return step(t.cs(), t.indexAttr(), t.values(), steps);
}

// Returns true while there is more to flood and false when the flooding is finished. The first
// call after a restart seeds the queue from the labelled faces; later calls go on with the queue
// as it was left.
bool SegmentMesh::step(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                       const AttrMap<CCIndex, double>& signal, unsigned int steps)
{
  if(_restart) {
    _restart = false;
    _faceLabels = std::make_unique<FaceVertexLabels>(cs);
    const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
    _neighbors.bind(cs, 0, vertices);
    _queue.rebind(_neighbors);
    _queue.clear();
    _records.take(_neighbors, indexAttr, signal);
    const std::vector<CellNeighbors::Position> active = _neighbors.positions(vertices);
    // Old vertex labels, boundaries at -1 included, are wiped first, so the seeds come from the
    // face labels alone.
    CellNeighbors::forEach(active.size(), [&](std::size_t i) { _records.index[active[i]]->label = 0; });
    _faceLabels->vertexLabelsFromFaces(indexAttr, vertices);
    // The copies are taken only now. Read any earlier, they would miss the labels just derived
    // from the faces, and no seed would be found.
    _records.read();
    // Counted once per restart, after seeding, so a non-finite vertex that received a label from
    // its faces is not reported as left out.
    _leftOut = leftOut(_records, active);
    for(CellNeighbors::Position p : active) {
      if(!progressAdvance(0, 1000))
        userCancel();
      if(_records.label(p) > 0)
        queueUnlabelled(_neighbors, _records, p, _queue);
    }
  } else
    _records.resume(_neighbors, indexAttr, signal);

  // Both counters cover this call only: `labelled` tells whether the faces need new labels,
  // `handled` is held against the step limit.
  std::size_t labelled = 0, handled = 0;
  // The way out with work remaining: the labels so far reach the mesh and its faces, so an
  // intermediate state can be drawn, and the queue stays as it is for the next call.
  auto pause = [&] {
    _records.write();
    if(labelled > 0)
      faceLabelsFromActiveVertices(cs, indexAttr, *_faceLabels);
    return true;
  };
  while(!_queue.empty()) {
    if(!progressAdvance(0, 1000))
      return pause();
    const CellNeighbors::Position p = _queue.pop();
    // A popped entry without a bound position is skipped and does not count towards the step
    // limit.
    if(p == CellNeighbors::None)
      continue;
    // Only positive labels vote. Neighbours 0, 4, -1, 4 give 4; neighbours 4, 7 give a conflict
    // and the vertex becomes -1, part of the line between the two regions.
    int candidate = 0;
    bool conflict = false;
    for(CellNeighbors::Position n : _neighbors.neighbors(p)) {
      const int label = _records.label(n);
      if(label <= 0)
        continue;
      if(candidate == 0)
        candidate = label;
      else if(label != candidate)
        conflict = true;
    }
    // With no positive neighbour the vertex stays 0 and queues nothing. A vertex in conflict still
    // queues its neighbours, although its own -1 gives them no label.
    if(candidate > 0) {
      _records.set(p, conflict ? -1 : candidate);
      ++labelled;
      queueUnlabelled(_neighbors, _records, p, _queue);
    }
    // Tested before the step limit, so a flooding that ends exactly on the limit finishes in this
    // call: with 5 steps allowed and the queue emptied by the fifth vertex, the closing work below
    // runs at once instead of after a pause.
    if(_queue.empty())
      break;
    // A limit of 0 means no limit, and `handled` is then not even incremented.
    if(steps > 0 && ++handled >= steps)
      return pause();
  }
  _records.write();

  if(stringToBool(parm("Fill Corners"))) {
    // A limit of 0 lets the face pass run in this one call until its queue is empty or progress is
    // stopped. initialize is not called on this local process, so it depends on _restart being
    // true from construction.
    SegmentMeshFaces faces(*this);
    faces.step(cs, indexAttr, signal, 0);
  }
  if(labelled > 0)
    faceLabelsFromActiveVertices(cs, indexAttr, *_faceLabels);
  if(_leftOut > 0)
    setStatus(QString("Watershed Segmentation: %1 vertices with a non-finite signal left out").arg(qulonglong(_leftOut)),
              true);
  return false;
}

// ---- SegmentMeshFaces -----------------------------------------------------------------------

SegmentMeshFaces::SegmentMeshFaces(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Watershed Segmentation Faces");
  setDesc("Segment the mesh signal into cells (labels) using the watershed algorithm.\nThis version operates "
          "directly on the faces");
  setIcon(QIcon(":/images/SegmentMesh.png"));
  addParm("Steps", "Steps between visualization, increase to run faster", "50000");
  addParm("Signal", "Signal to use, empty for current signal", "");
}

SegmentMeshFaces::~SegmentMeshFaces() = default;

bool SegmentMeshFaces::initialize(QWidget*)
{
  _restart = true;
  return true;
}

bool SegmentMeshFaces::step()
{
  const SignalTarget t = stepTarget(*this, ":run", ":run", "No cell complex");
  const uint steps = parmUInt("Steps");
  return step(t.cs(), t.indexAttr(), t.values(), steps);
}

// Floods faces from the rim of the labelled area inwards. Only open faces and the labelled faces
// touching them are bound, so the interiors of finished regions cost nothing in the flooding
// itself.
bool SegmentMeshFaces::step(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                            const AttrMap<CCIndex, double>& signal, unsigned int steps)
{
  if(_restart) {
    _restart = false;
    const std::vector<CCIndex> faces = activeFaces(cs, indexAttr);
    // Unlabelled faces, then the labelled faces beside one of them: the second pass reads the
    // first pass's faces only, so it works on a copy.
    ConcurrentSet<CCIndex> open;
    // Any label below 1 counts as open here, but only faces at exactly 0 can be queued. A face at
    // -1 is bound and keeps its label.
    parallelCells(faces.size(), [&](std::size_t i) {
      if(indexAttr[faces[i]].label < 1)
        open.insert(faces[i]);
    });
    const ConcurrentSet<CCIndex> unlabelled = open;
    parallelCells(faces.size(), [&](std::size_t i) {
      if(indexAttr[faces[i]].label < 1)
        return;
      for(CCIndex n : cs.neighbors(faces[i]))
        if(unlabelled.count(n)) {
          open.insert(faces[i]);
          return;
        }
    });
    const std::vector<CCIndex> candidates(open.begin(), open.end());
    _neighbors.bind(cs, 2, candidates);
    _queue.rebind(_neighbors);
    _records.take(_neighbors, indexAttr, signal);
    _records.read();
    const std::vector<CellNeighbors::Position> listed = _neighbors.positions(candidates);
    _leftOut = leftOut(_records, listed);
    // The labelled rim faces are the sources: they are not queued themselves, only their
    // unlabelled neighbours are.
    for(CellNeighbors::Position p : listed)
      if(_records.label(p) > 0)
        queueUnlabelled(_neighbors, _records, p, _queue);
  } else
    _records.resume(_neighbors, indexAttr, signal);

  std::size_t handled = 0;
  while(!_queue.empty() && progressAdvance(0, 1000)) {
    // A face queued before the complex changed may no longer be bound: it takes nothing.
    const CellNeighbors::Position p = _queue.pop();
    if(p != CellNeighbors::None) {
      // Takes the label of the labelled neighbour with the lowest signal. With label 3 at 40,
      // label 5 at 25 and an unlabelled face at 10 the result is 5. On a tie the first neighbour
      // stays, and NaN or positive infinity never passes the comparison. No -1 is made here, so
      // regions of faces meet directly.
      double best = std::numeric_limits<double>::max();
      int chosen = 0;
      for(CellNeighbors::Position n : _neighbors.neighbors(p)) {
        const int label = _records.label(n);
        if(label <= 0)
          continue;
        const double value = _records.key(n);
        if(value < best) {
          best = value;
          chosen = label;
        }
      }
      // A face that takes nothing (its labelled neighbours have no finite signal) queues
      // nothing either: two such faces would otherwise queue each other for ever.
      if(chosen > 0) {
        _records.set(p, chosen);
        queueUnlabelled(_neighbors, _records, p, _queue);
      }
    }
    // Unlike in the vertex version, a popped entry without a bound face counts towards the limit
    // too.
    if(steps > 0 && ++handled >= steps)
      break;
  }
  _records.write();
  setStatus(QString("Segmenting mesh, %1 vertices left in queue").arg(_queue.size()), true);
  if(_queue.empty() && _leftOut > 0)
    setStatus(
      QString("Watershed Segmentation Faces: %1 faces with a non-finite signal left out").arg(qulonglong(_leftOut)),
      true);
  // A loop stopped through the progress bar also returns true when faces are still queued; the
  // labels found until then have been written.
  return !_queue.empty();
}

// ---- MeshCombineRegions ---------------------------------------------------------------------

namespace {

using LabelPair = std::pair<int, int>;

// Sums of signal x area and of area.
struct Sums {
  // Dividing the first by the second gives a mean weighted by area: signal 10 on area 2 and 40 on
  // area 1 sum to 60 over 3, a mean of 20.
  double signal = 0, area = 0;
  void add(double s, double a)
  {
    signal += s;
    area += a;
  }
  void add(const Sums& o) { add(o.signal, o.area); }
};

// The measurements of one fusion step, per label and per touching pair.
struct CombineTables {
  // `interior` holds the faces away from walls, `labelBorder` the wall faces of a label towards
  // all its neighbours together.
  std::map<int, Sums> interior, labelBorder;
  // Keyed with the smaller label first, so the faces on both sides of a wall add to the same
  // entry.
  std::map<LabelPair, Sums> pairBorder;

  void merge(const CombineTables& o)
  {
    // A label or pair not yet in the target starts from zero sums, which operator[] creates.
    for(const auto& e : o.interior)
      interior[e.first].add(e.second);
    for(const auto& e : o.labelBorder)
      labelBorder[e.first].add(e.second);
    for(const auto& e : o.pairBorder)
      pairBorder[e.first].add(e.second);
  }
};

} // namespace

MeshCombineRegions::MeshCombineRegions(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Combine Labels");
  setDesc("Combine over-segmented regions, based on mesh signal.");
  setIcon(QIcon(":/images/Merge.png"));
  addParm("Border Distance", "Half of the cell border width on the mesh.", "1.5");
  addParm("Threshold", "Signal threshold to merge cells, higher means more merging.", "1.2");
  addParm("Signal", "Signal to use, empty for current signal", "");
  addParm("Max Steps", "Maximum steps to run", "10");
}

MeshCombineRegions::~MeshCombineRegions() = default;

void MeshCombineRegions::setStatusNote(const QString& note) { _statusNote = note; }

// Besides setting the limit, a count of 0 makes the next step update the face geometry and measure
// the borders of all active faces.
void MeshCombineRegions::restart(int maxSteps)
{
  _stepLimit = maxSteps;
  _stepCount = 0;
}

bool MeshCombineRegions::initialize(QWidget*)
{
  restart(parmInt("Max Steps"));
  return true;
}

// The limit is tested here, while the count goes up in the overload that does the work.
bool MeshCombineRegions::step()
{
  if(_stepCount >= _stepLimit)
    return false;
  const SignalTarget t = stepTarget(*this, ":run", ":run", "No cell complex");
  const double borderDistance = parmDouble("Border Distance"), threshold = parmDouble("Threshold");
  return step(t.cs(), t.indexAttr(), t.values(), borderDistance, threshold);
}

// One round of fusion: measure interiors and walls, choose the pairs to fuse, relabel, then
// refresh the border data. Returns false, with the labels unchanged, when nothing is to be fused.
bool MeshCombineRegions::step(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                              const AttrMap<CCIndex, double>& signal, double borderDistance, double threshold)
{
  progressStart("Combine Regions", 0, true);
  const std::vector<CCIndex> faces = activeFaces(cs, indexAttr);
  if(_stepCount++ == 0) {
    if(!progressAdvance(0, 1000))
      userCancel();
    std::cerr << "Combine started on " << faces.size() << " faces" << std::endl;
    // Comes before the measuring because data.measure is the area that weights every sum below.
    updateFaceGeometry(cs, indexAttr, faces);
    _border.init(cs, indexAttr, faces, true);
  }

  // Each thread sums into its own tables over its block of faces; the tables are merged in
  // thread order, so every sum is exact and the same for any thread count where the values allow.
  const int threads = vltOmpNumThreads > 0 ? vltOmpNumThreads : 1;
  std::vector<CombineTables> partial(std::size_t(threads) + 1);
  std::vector<std::vector<int>> duplicates(partial.size());
  detail::forEachBlock(faces.size(), [&](std::size_t begin, std::size_t end) {
    const std::size_t t = std::size_t(omp_get_thread_num());
    // Each thread writes to the table of its own number, so the loop needs no lock.
    CombineTables& tables = partial[t];
    for(std::size_t i = begin; i < end; ++i) {
      const CCIndex f = faces[i];
      const CCIndexData& data = indexAttr[f];
      const int l = data.label;
      if(l <= 0)
        continue;
      // A face whose signal is not finite measures nothing: it would make every mean it
      // entered NaN, and a label with a NaN mean is never fused.
      const bool measured = std::isfinite(signal[f]);
      const double dist = _border.distance[f], value = signal[f] * data.measure;
      // Both comparisons include equality, so a face lying exactly at the border distance counts
      // as interior and as border.
      if(dist >= borderDistance && measured)
        tables.interior[l].add(value, data.measure);
      if(dist <= borderDistance) {
        const int a = _border.acrossLabel[f];
        // A wall with the same label on both sides separates nothing, so it is reported and kept
        // out of the sums. The test stands before the one for a finite signal, so such a wall is
        // reported even where the signal is NaN.
        if(a == l) {
          duplicates[t].push_back(l);
          continue;
        }
        if(!measured)
          continue;
        const LabelPair pair = std::minmax(l, a);
        tables.pairBorder[pair].add(value, data.measure);
        // The face counts for the border of both labels, whichever one it carries.
        tables.labelBorder[pair.first].add(value, data.measure);
        tables.labelBorder[pair.second].add(value, data.measure);
      }
    }
  });
  CombineTables tables;
  for(std::size_t t = 0; t < partial.size(); ++t) {
    tables.merge(partial[t]);
    for(int l : duplicates[t])
      std::cerr << errorText(QString("Wall found with duplicate label: %1").arg(l)) << std::endl;
  }

  // 0 stands for a label without interior faces, such as one narrower than the border distance. If
  // both labels of a pair lack an interior, the pair is skipped below, which also avoids a
  // division by zero.
  auto interiorMean = [&](int l) {
    const auto it = tables.interior.find(l);
    return it == tables.interior.end() || it->second.area == 0 ? 0.0 : it->second.signal / it->second.area;
  };
  std::map<int, int> merge;
  for(const auto& e : tables.pairBorder) {
    const int p = e.first.first, q = e.first.second;
    if(e.second.area == 0)
      continue;
    const double m = (interiorMean(p) + interiorMean(q)) * 0.5;
    if(m == 0)
      continue;
    const double pairMean = e.second.signal / e.second.area;
    // An entry exists for every pair reached here, since the loop above adds to labelBorder
    // whenever it adds to pairBorder.
    const Sums& border = tables.labelBorder[p];
    const double labelMean = border.signal / border.area;
    // The wall's contrast to the interiors times its strength relative to all walls of p. With
    // interiors at 10 and both border means at 11 the ratio is 121 / 110 = 1.1, below 1.2, so the
    // pair fuses; with both at 30 it is 3 and the wall stays. A wall at 12 among walls averaging
    // 24 gives 144 / 240 = 0.6. Pairs come in ascending order, so if (3, 5) and (3, 8) both pass,
    // 3 becomes 8.
    if(threshold > pairMean * pairMean / (m * labelMean))
      merge[p] = q;
  }
  // Only a label that the listed faces carry can fuse: one that lies outside them alone (beyond
  // the selection) would be found again at every step, and fusing it changes nothing.
  std::set<int> carried;
  for(CCIndex f : faces)
    carried.insert(indexAttr[f].label);
  for(auto it = merge.begin(); it != merge.end();)
    it = carried.count(it->first) ? std::next(it) : merge.erase(it);
  if(merge.empty())
    return false;

  const QString found = QString("Found %1 regions to combine").arg(merge.size());
  setStatus(_statusNote.isEmpty() ? found : found + ", " + _statusNote, true);
  // Each face is looked up once with its old label, so chains are not followed within a step: with
  // 1 to 2 and 2 to 3, faces of 1 become 2 and faces of 2 become 3. As p is below q, a fusion only
  // ever raises labels.
  parallelCells(faces.size(), [&](std::size_t i) {
    CCIndexData& data = indexAttr[faces[i]];
    const auto it = merge.find(data.label);
    if(it != merge.end())
      data.label = it->second;
  });
  if(!progressAdvance(0, 1000))
    userCancel();

  // The grown regions, and the faces that saw a fused label across their border, are measured
  // again after every fusing step, so a later step never reads a border or a label that has gone.
  std::set<int> grown;
  for(const auto& e : merge)
    grown.insert(e.second);
  std::vector<CCIndex> changed;
  // _border.acrossLabel still holds the labels from before this fusion, which is what lets the
  // faces across from a fused label be found.
  for(CCIndex f : faces)
    if(grown.count(indexAttr[f].label) || merge.count(_border.acrossLabel[f]))
      changed.push_back(f);
  std::cerr << "Updating " << changed.size() << " faces to check" << std::endl;
  _border.init(cs, indexAttr, changed, false);
  return true;
}

// ---- MeshAutoSegment ------------------------------------------------------------------------

namespace {

// The signal entries of the vertices (0 for one without, which then gets an entry) and of the
// faces, saved when made and given back by restore() and, at the latest, by the destructor.
class SavedSignal {
public:
  // Must be made before the first blur, since it records whatever the map holds at that moment.
  SavedSignal(const CCStructure& cs, AttrMap<CCIndex, double>& signal)
      : _signal(signal), _vertices(cs.cellsOfDimension(0)), _faces(cs.cellsOfDimension(2)),
        _vertexValues(_vertices.size(), 0.0), _faceValues(_faces.size(), 0.0), _faceHad(_faces.size(), 0)
  {
    parallelCells(_vertices.size(), [&](std::size_t i) { _vertexValues[i] = _signal[_vertices[i]]; });
    // Faces are looked up with find, which adds no entry, so restore() can tell a face that had a
    // value from one that gained it later.
    for(std::size_t i = 0; i < _faces.size(); ++i) {
      const auto it = _signal.find(_faces[i]);
      if(it != _signal.end()) {
        _faceHad[i] = 1;
        _faceValues[i] = it->second;
      }
    }
  }
  // A copy would write the saved values back a second time, at the end of its own life.
  SavedSignal(const SavedSignal&) = delete;
  SavedSignal& operator=(const SavedSignal&) = delete;
  ~SavedSignal() { restore(); }

  // The vertices only, as the seeding needs them back unblurred.
  void restoreVertices()
  {
    parallelCells(_vertices.size(), [&](std::size_t i) { _signal[_vertices[i]] = _vertexValues[i]; });
  }
  // May run more than once: it writes the same values again, and run() relies on that, as the
  // destructor follows its explicit call.
  void restore()
  {
    restoreVertices();
    for(std::size_t i = 0; i < _faces.size(); ++i)
      if(_faceHad[i])
        _signal[_faces[i]] = _faceValues[i];
      else
        _signal.erase(_faces[i]);
  }

private:
  // Held by reference, so the map has to outlive this object.
  AttrMap<CCIndex, double>& _signal;
  const std::vector<CCIndex> _vertices, _faces;
  std::vector<double> _vertexValues, _faceValues;
  std::vector<char> _faceHad;
};

} // namespace

MeshAutoSegment::MeshAutoSegment(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Segmentation/Auto Segmentation");
  setDesc("Auto-Segmentation of the mesh surface based on signal. Combines blurring, auto-seeding, label "
          "propagation by watershed and fusion of over-segmented cells.");
  setIcon(QIcon(":/images/SegmentMesh.png"));
  addParm("Update", "Option to update mesh drawing while running processes.", "Yes", booleanChoice());
  addParm("Normalize",
          "Option to normalize mesh signal before merging the cells. Most useful in case of low contrast mesh signal.",
          "No", booleanChoice());
  addParm("Blur Cell Radius",
          "Radius used for gaussian blur of mesh signal. In normal cases, should be equal to auto-seed radius.", "2.0");
  addParm("Auto-Seed Radius",
          "Radius used for auto-seeding the mesh in microns, based on local minima of signal.  Should be equal to "
          "radius of smallest cells.",
          "2.0");
  addParm("Blur Borders Radius",
          "Radius in microns used for Gaussian blur of signal on cell borders before watershed segmentation. Use "
          "small values (roughly, half the border width) to avoid border signal distortion.",
          "1.0");
  addParm("Normalization Radius",
          "Radius in microns used for local normalization of signal. The approximate radius of largest cells usually "
          "works well.",
          "5.0");
  addParm("Border Distance",
          "Half of the cell border width in microns after blurring. Used for fusion of over-segmented cells.", "1.0");
  addParm("Combine Threshold",
          "Ratio of border signal over internal signal. If the borders between 2 cells have a ratio below the "
          "threshold, the cells are fused.",
          "1.1");
  addParm("Signal", "Signal to use, empty for current signal", "");
}

MeshAutoSegment::~MeshAutoSegment() = default;

bool MeshAutoSegment::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh || mesh->ccName().isEmpty())
    throw errorText("No mesh selected", ":run");
  const QString signal = requireInputSignal(*mesh, parm("Signal"), "No signal name", ":run");
  const double combineThreshold = parmDouble("Combine Threshold");
  const double borderDistance = parmDouble("Border Distance");
  const double normalizationRadius = parmDouble("Normalization Radius");
  const double blurBordersRadius = parmDouble("Blur Borders Radius");
  const double autoSeedRadius = parmDouble("Auto-Seed Radius");
  const double blurCellRadius = parmDouble("Blur Cell Radius");
  return run(*mesh, mesh->ccName(), signal, stringToBool(parm("Update")), stringToBool(parm("Normalize")),
             blurCellRadius, autoSeedRadius, blurBordersRadius, normalizationRadius, borderDistance, combineThreshold);
}

// The blurs and the normalization work on the signal map itself, so all of it happens inside the
// life of `saved`. Leaving that block by an exception gives the signal back too, but labels
// already changed stay changed.
bool MeshAutoSegment::run(Mesh& mesh, const QString& ccName, const QString& signalName, bool update, bool normalize,
                          double blurCellRadius, double autoSeedRadius, double blurBordersRadius,
                          double normalizationRadius, double borderDistance, double combineThreshold)
{
  CCStructure& cs = mesh.ccStructure(ccName);
  AttrMap<CCIndex, CCIndexData>& indexAttr = mesh.indexAttr();
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(signalName);
  auto refresh = [&] {
    if(!update)
      return;
    mesh.updateProperties(ccName);
    updateState();
    updateViewer();
  };
  if(update) {
    CCDrawParms& draw = mesh.drawParms(ccName);
    draw.setRenderChoice("Faces", "Labels");
    draw.setGroupVisible("Faces", true);
    updateState();
    updateViewer();
  }

  {
    SavedSignal saved(cs, signal);
    MeshGaussianBlur(*this).run(cs, indexAttr, signal, blurCellRadius);
    // The seeds are found before the labels are cleared: seeds whose labels would pass the largest
    // label refuse the run with the labels as they were (the signal comes back with `saved`).
    MeshLocalMinima seeding(*this);
    const std::vector<CCIndex> seeds = seeding.minima(cs, indexAttr, signal, autoSeedRadius);
    MeshLocalMinima::requireSeedLabels(mesh, seeds.size());
    MeshSegmentClear(*this).run(cs, indexAttr);
    refresh();
    seeding.seeds(mesh, cs, indexAttr, seeds);
    refresh();
    // Without this the second blur would work on top of the first. With radii 2.0 and 1.0, the
    // watershed is meant to see the original vertex signal blurred by 1.0 only.
    saved.restoreVertices();
    MeshGaussianBlur(*this).run(cs, indexAttr, signal, blurBordersRadius);
    refresh();
    if(normalize) {
      MeshNormalize(*this).run(cs, indexAttr, signal, normalizationRadius);
      refresh();
    }

    // Between steps: the labels are marked for re-colouring even without update.
    auto betweenSteps = [&] {
      mesh.updateProperties(ccName);
      if(!progressAdvance(0, 1000))
        userCancel();
      if(update) {
        updateState();
        updateViewer();
      }
    };
    // Built fresh for each run and not initialized, so its first step must find _restart true from
    // construction. "Steps" is the watershed's own parameter; this process has none of that name.
    SegmentMesh watershed(*this);
    while(watershed.step(cs, indexAttr, signal, watershed.parmUInt("Steps")))
      betweenSteps();
    // The fusion's status replaces the watershed's: it names the vertices left out beside its own.
    MeshCombineRegions fusion(*this);
    // Set before the first fusion step, because the note is added to the status at the moment the
    // status is written.
    if(watershed.verticesLeftOut() > 0)
      fusion.setStatusNote(
        QString("%1 vertices with a non-finite signal left out").arg(qulonglong(watershed.verticesLeftOut())));
    // Starts the fusion from a count of 0, so its first step measures the borders of the labels
    // the watershed has just made.
    fusion.restart(fusion.parmInt("Max Steps"));
    while(fusion.step(cs, indexAttr, signal, borderDistance, combineThreshold))
      betweenSteps();
    // Comes after the last fusion step, which still reads the blurred signal, and before the final
    // update, so that the mesh is marked with its original signal in place.
    saved.restore();
  }
  mesh.updateProperties(ccName);
  return true;
}

} // namespace vlt
