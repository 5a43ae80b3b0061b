#pragma once

// Principal curvatures of a mesh surface at its vertices, as a signal, an axis attribute and a
// CSV table.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <QString>

#include <vector>

namespace vlt {

class CCStructure;
class SymmetricTensor;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The fit at the i-th vertex of a list: its neighbourhood (the vertices within the radius, or the
// adjacent ones for a radius of 0 or less; with onlySelected the unselected neighbours are left
// out, never the vertex itself) goes to calcCurvature, which fills element i of both vectors.
class MeshProjectCurvatureOp {
public:
  MeshProjectCurvatureOp(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                         const std::vector<CCIndex>& vertices, double radius, bool onlySelected,
                         std::vector<Matrix<2, 3, double>>& directions, std::vector<Vector<2, double>>& curvatures);
  void operator()(int i) const;

private:
  const CCStructure& _cs;
  const AttrMap<CCIndex, CCIndexData>& _indexAttr;
  const std::vector<CCIndex>& _vertices;
  double _radius;
  bool _onlySelected;
  std::vector<Matrix<2, 3, double>>& _directions;
  std::vector<Vector<2, double>>& _curvatures;
};

// "Mesh/Signal/Project Mesh Curvature".
class MeshProjectCurvature : public SignalProcess {
  Q_OBJECT
public:
  MeshProjectCurvature(const Process& parent);
  ~MeshProjectCurvature() override;

  bool run() override;
  // Over the active vertices: the fit (cancellable; a cancel leaves signal, axis and file as they
  // were), then for each vertex the measure of `type` into the signal ("Minimal", "Maximal",
  // "Gaussian" k1 k2, "SumSquare" k1^2 + k2^2, "Average" (k1 + k2) / 2, "SignedAverageAbs"
  // (|k1| + |k2|) / 2 with the sign of the curvature larger in magnitude; any other type writes
  // no value) and, when axis is given, (first direction, second direction, (k1, k2, 0)). With a
  // file name, one CSV row per active vertex; a file that cannot be written is recorded with
  // setErrorMessage and the run goes on. updateNormals recomputes the face geometry and vertex
  // normals first.
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, SymmetricTensor>* axis,
           AttrMap<CCIndex, double>& signal, const QString& output, const QString& type, double radius,
           bool onlySelected, bool updateNormals);
  bool finalize(QWidget* parent) override;

private:
  ShownSignal _shown{ShownSignal::Notice::Properties};
};

} // namespace vlt
