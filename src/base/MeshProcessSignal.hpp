#pragma once

// Processes that put values into a mesh signal: projection of stack intensity onto the surface,
// setting the selected cells to one value, and area-weighted smoothing of a face signal. The
// library's "Mesh/Signal/" processes register in MeshProcessSignal.cpp; the arithmetic, the
// attribute management and the curvature have headers of their own.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"

#include <vector>

namespace vlt {

class CCStructure;
class Store;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Mesh/Signal/Project Signal": the intensity of the current stack's current store, sampled along
// each cell's negative normal between two depths, as a signal of the vertices and faces.
class MeshProjectSignal : public SignalProcess {
  Q_OBJECT
public:
  MeshProjectSignal(const Process& parent);
  ~MeshProjectSignal() override;

  bool run() override;
  // For each listed cell with position p and normal n: N + 1 samples from p - n maxDist to
  // p - n minDist, evenly spaced, N = 2 trunc(|voxel index difference of the two ends|) + 3. A
  // sample counts when its voxel (index trunc((w - origin) / step - 0.5) per axis) lies in the
  // stack. The cell gets the sum of the counted samples divided by N + 1, or with maxProject the
  // largest counted sample; a cell without a counted sample gets 0. Throws "No current stack or
  // store" unless the store holds its stack's voxels, at least one, and "No sample between Min
  // Dist and Max Dist lies in the stack" when no listed cell has one; the signal is then as it
  // was, as after a cancel. The complex is not consulted.
  bool run(const Store* store, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
           const std::vector<CCIndex>& cells, AttrMap<CCIndex, double>& signal, double minDist, double maxDist,
           bool maxProject);
  bool finalize(QWidget* parent) override;

private:
  ShownSignal _shown{ShownSignal::Notice::Signal};
};

// "Mesh/Signal/Smooth Mesh Signal": passes of area-weighted averaging of each face with its
// adjacent faces, then vertex values from the faces.
class MeshSmoothSignal : public SignalProcess {
  Q_OBJECT
public:
  MeshSmoothSignal(const Process& parent);
  ~MeshSmoothSignal() override;

  bool run() override;
  // Each pass replaces every face value s_f by (A_f s_f + sum A_g s_g) / (A_f + sum A_g) over
  // the faces g adjacent to f (A the face's measure), all from the previous pass's values; the
  // weighted sum stays when all areas are 0. The selection is not consulted.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           unsigned passes);
};

// "Mesh/Signal/Border Distance": each active face's distance from the nearest border between
// labels, written into a signal that is then shown on the faces.
class MeshBorderDistance : public SignalProcess {
  Q_OBJECT
public:
  MeshBorderDistance(const Process& parent);
  ~MeshBorderDistance() override;

  bool run() override;
  // Brings the active faces' geometry up to date and writes their distances (BorderDistance, 0
  // for a face whose region has no border); other entries of the signal stay.
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal);
};

// "Mesh/Signal/Set Mesh Signal": one value into the signal of every selected vertex, face and
// volume.
class MeshSetSignal : public SignalProcess {
  Q_OBJECT
public:
  MeshSetSignal(const Process& parent);
  ~MeshSetSignal() override;

  bool run() override;
  // Edges are left out; with nothing selected nothing is written.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           double value);
  bool finalize(QWidget* parent) override;

private:
  ShownSignal _shown{ShownSignal::Notice::Properties};
};

} // namespace vlt
