#pragma once

// Cells from a membrane signal: the vertex and face watersheds, the fusion of over-segmented
// labels and the pipeline that runs them from blur to fusion. Register in
// MeshProcessSegmentation.cpp.

#include "SignalProcess.hpp"

#include "algo/BorderDistance.h"
#include "algo/CellNeighbors.h"
#include "cc/CCIndex.h"

#include <map>
#include <unordered_map>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// A watershed queue: lowest key first, equal keys in the order queued, each cell at most once.
template <typename Key> class WatershedQueue {
public:
  void clear()
  {
    _entries.clear();
    _queued.clear();
  }
  bool empty() const { return _entries.empty(); }
  std::size_t size() const { return _entries.size(); }
  bool queued(CCIndex c) const
  {
    const auto it = _queued.find(c);
    return it != _queued.end() && it->second;
  }
  void push(Key key, CCIndex c)
  {
    _queued[c] = true;
    _entries.emplace(key, c);
  }
  typename std::multimap<Key, CCIndex>::iterator front() { return _entries.begin(); }
  void pop(typename std::multimap<Key, CCIndex>::iterator it)
  {
    _queued[it->second] = false;
    _entries.erase(it);
  }

private:
  std::multimap<Key, CCIndex> _entries;
  std::unordered_map<CCIndex, bool> _queued;
};

// "Mesh/Segmentation/Watershed Segmentation": labels grow over the vertices from the labelled
// faces, lowest signal first; a vertex reached by two labels becomes -1.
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

private:
  bool _restart = true;
  CellNeighbors _neighbors;
  WatershedQueue<double> _queue;
};

// "Mesh/Segmentation/Watershed Segmentation Faces": the watershed on the faces; a face takes the
// label of its labelled neighbour with the lowest signal.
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
  WatershedQueue<float> _queue;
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
  // One round of measurements and fusions; true when a label was fused. The border data is made
  // on the first step after initialize and refreshed for the grown regions after every step that
  // fused. Does not stop at the step limit itself: step() does.
  bool step(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const AttrMap<CCIndex, double>& signal,
            double borderDistance, double threshold);

  // What initialize sets: the step limit and a step count of 0.
  void restart(int maxSteps);

private:
  int _stepCount = 0;
  int _stepLimit = 0;
  BorderDistance _border;
};

// "Mesh/Segmentation/Auto Segmentation": clear, blur and seed, blur lightly, optionally
// normalise, watershed and fusion; the signal gets its values back at the end.
class MeshAutoSegment : public SignalProcess {
  Q_OBJECT
public:
  MeshAutoSegment(const Process& parent);
  ~MeshAutoSegment() override;

  bool run() override;
  // Every vertex's signal (0 for one without) and every face entry the filters overwrite is given
  // back at the end, also when a stage throws or a cancel ends the run; labels stay as far as
  // they got.
  bool run(Mesh& mesh, const QString& ccName, const QString& signalName, bool update, bool normalize,
           double blurCellRadius, double autoSeedRadius, double blurBordersRadius, double normalizationRadius,
           double borderDistance, double combineThreshold);
};

} // namespace vlt
