#pragma once

// Cells from a membrane signal: the vertex and face watersheds, the fusion of over-segmented
// labels and the pipeline that runs them from blur to fusion. Register in
// MeshProcessSegmentation.cpp.

#include "SignalProcess.hpp"

#include "algo/BorderDistance.h"
#include "algo/CellNeighbors.h"
#include "cc/CCIndex.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vlt {

class CCStructure;
class FaceVertexLabels;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// A watershed queue of the cells of a binding: lowest key first, equal keys in the order queued,
// each cell at most once. The cells queued stay queued across a new binding (rebind). A NaN key
// has no place in that order: callers never queue one.
template <typename Key> class WatershedQueue {
public:
  using Position = CellNeighbors::Position;

  void clear()
  {
    _heap.clear();
    std::fill(_queued.begin(), _queued.end(), 0);
    _order = 0;
  }
  bool empty() const { return _heap.empty(); }
  std::size_t size() const { return _heap.size(); }
  // Finds the queued cells in a new binding; those no longer bound leave with position None.
  void rebind(const CellNeighbors& bound)
  {
    _queued.assign(bound.size(), 0);
    for(Entry& e : _heap) {
      e.position = bound.position(e.cell);
      if(e.position != CellNeighbors::None)
        _queued[e.position] = 1;
    }
  }
  bool queued(Position p) const { return _queued[p] != 0; }
  void push(Key key, Position p, CCIndex c)
  {
    _queued[p] = 1;
    _heap.push_back({key, p, _order++, c});
    std::push_heap(_heap.begin(), _heap.end(), Later());
  }
  // Takes the first cell off the queue and gives its position.
  Position pop()
  {
    std::pop_heap(_heap.begin(), _heap.end(), Later());
    const Position p = _heap.back().position;
    _heap.pop_back();
    if(p != CellNeighbors::None)
      _queued[p] = 0;
    return p;
  }

private:
  struct Entry {
    Key key;
    Position position;
    std::uint64_t order;
    CCIndex cell;
  };
  // The heap's order: the entry that leaves later compares greater.
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const
    {
      return b.key < a.key || (!(a.key < b.key) && a.order > b.order);
    }
  };
  std::vector<Entry> _heap;
  std::vector<char> _queued;
  std::uint64_t _order = 0;
};

// What a watershed reads and writes through its binding: the index records and signal values of
// the bound cells (taken once per launch, and again for another signal map), and dense copies of
// their labels and signal values made at the start of every step; the labels a step sets go back
// to the records when it returns.
struct WatershedRecords {
  std::vector<CCIndexData*> index;
  std::vector<const double*> values;
  const AttrMap<CCIndex, double>* signal = nullptr;
  // Label and signal of a cell side by side: the queue visits cells out of order.
  struct Cell {
    double key;
    int label;
  };
  std::vector<Cell> cells;
  std::vector<CellNeighbors::Position> labelled;

  void take(const CellNeighbors& bound, AttrMap<CCIndex, CCIndexData>& indexAttr,
            const AttrMap<CCIndex, double>& signalMap);
  void read();
  // A later step of a launch: the records again for another signal map, then the dense copies.
  void resume(const CellNeighbors& bound, AttrMap<CCIndex, CCIndexData>& indexAttr,
              const AttrMap<CCIndex, double>& signalMap);
  int label(CellNeighbors::Position p) const { return cells[p].label; }
  double key(CellNeighbors::Position p) const { return cells[p].key; }
  void set(CellNeighbors::Position p, int label)
  {
    cells[p].label = label;
    labelled.push_back(p);
  }
  void write();
};

// "Mesh/Segmentation/Watershed Segmentation": labels grow over the vertices from the labelled
// faces, lowest signal first; a vertex reached by two labels becomes -1. A vertex whose signal is
// not finite is never reached: it keeps what the faces seed it with, and the last step names how
// many were left out unlabelled.
class SegmentMesh : public SignalProcess {
  Q_OBJECT
public:
  SegmentMesh(const Process& parent);
  ~SegmentMesh() override;

  bool initialize(QWidget* parent) override;
  bool step() override;
  // The first call after construction or initialize resets the active vertices and seeds them
  // from the faces. Handles at most steps queue entries (0: no limit); true while entries remain.
  // When the queue runs empty the face watershed fills the corners ("Fill Corners").
  bool step(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const AttrMap<CCIndex, double>& signal,
            unsigned int steps);
  // The active vertices of the launch whose signal is not finite and that no flooding reached.
  std::size_t verticesLeftOut() const { return _leftOut; }

private:
  bool _restart = true;
  CellNeighbors _neighbors;
  std::unique_ptr<FaceVertexLabels> _faceLabels;
  WatershedRecords _records;
  WatershedQueue<double> _queue;
  std::size_t _leftOut = 0;
};

// "Mesh/Segmentation/Watershed Segmentation Faces": the watershed on the faces; a face takes the
// label of its labelled neighbour with the lowest signal, and only a face that took one spreads
// further. Faces whose signal is not finite are left out as in the vertex watershed.
class SegmentMeshFaces : public SignalProcess {
  Q_OBJECT
public:
  SegmentMeshFaces(const Process& parent);
  ~SegmentMeshFaces() override;

  bool initialize(QWidget* parent) override;
  bool step() override;
  // Seeds are the labelled faces as they are, added to what an interrupted launch left queued;
  // keys are single precision. At most steps entries (0: no limit); true while entries remain.
  bool step(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const AttrMap<CCIndex, double>& signal,
            unsigned int steps);

private:
  bool _restart = true;
  CellNeighbors _neighbors;
  WatershedRecords _records;
  WatershedQueue<float> _queue;
  std::size_t _leftOut = 0;
};

// "Mesh/Segmentation/Combine Labels": neighbouring labels whose shared border is dim against
// their interiors are fused, the smaller label into the larger.
class MeshCombineRegions : public SignalProcess {
  Q_OBJECT
public:
  MeshCombineRegions(const Process& parent);
  ~MeshCombineRegions() override;

  bool initialize(QWidget* parent) override;
  bool step() override;
  // One round of measurements and fusions; true when a label of the active faces was fused, so
  // a step whose only fusions are of labels outside them (beyond the selection) fuses nothing and
  // ends the steps. The border data is made on the first step after initialize and refreshed for
  // the grown regions after every step that fused. Does not stop at the step limit itself:
  // step() does.
  bool step(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const AttrMap<CCIndex, double>& signal,
            double borderDistance, double threshold);

  // What initialize sets: the step limit and a step count of 0.
  void restart(int maxSteps);
  // A text each step's status names beside its count of regions (none when empty).
  void setStatusNote(const QString& note);

private:
  int _stepCount = 0;
  int _stepLimit = 0;
  BorderDistance _border;
  QString _statusNote;
};

// "Mesh/Segmentation/Auto Segmentation": blur, clear and seed, blur lightly, optionally
// normalise, watershed and fusion; the signal gets its values back at the end.
class MeshAutoSegment : public SignalProcess {
  Q_OBJECT
public:
  MeshAutoSegment(const Process& parent);
  ~MeshAutoSegment() override;

  bool run() override;
  // Every vertex's signal (0 for one without) and every face entry the filters overwrite is given
  // back at the end, also when a stage throws or a cancel ends the run; labels stay as far as
  // they got. Seeds whose labels would pass the largest label refuse the run before the labels
  // are cleared.
  bool run(Mesh& mesh, const QString& ccName, const QString& signalName, bool update, bool normalize,
           double blurCellRadius, double autoSeedRadius, double blurBordersRadius, double normalizationRadius,
           double borderDistance, double combineThreshold);
};

} // namespace vlt
