#pragma once

// Orientations of line-like (fibrillar) structures of a vertex signal, per labelled cell.

#include "MeshProcessAxis.hpp"

namespace vlt {

// "Mesh/Cell Axis/Fibril Orientations". Lines run across the signal's gradient: on each triangle
// the in-plane gradient h, turned a quarter about the normal (r = n x h), adds a r r^T (a the
// area) to its cell's structure tensor; the principal directions and eigenvalues of the tensor's
// area mean are the cell axis. The eigenvalues sum to the mean of |h|^2, the first direction runs
// along the lines.
//
// Before the gradients the signal is blurred: each vertex takes the Gaussian-weighted mean
// (sigma = radius / 2) of the vertices closer than "Blur Radius" that the surface joins to it
// through such vertices (0: no blur).
// Triangles whose centre lies closer than "Border Size" to a vertex of the cell's border (where it
// meets another cell or the mesh's edge), where a wall's own signal would cross the lines, are
// left out of the tensor and of the inner area; a cell whose inner area is below "Min Ratio"
// times its whole area gets no axis, and the mean is over the inner area.
class FibrilOrientations : public SignalProcess {
public:
  explicit FibrilOrientations(const Process& parent);
  ~FibrilOrientations() override;
  bool run() override;
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
           const AttrMap<CCIndex, double>& signal, double borderSize, double minRatio, double blurRadius,
           AttrMap<int, SymmetricTensor>& axis);
};

} // namespace vlt
