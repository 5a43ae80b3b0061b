#pragma once

// The time derivative of a concentration over the solver graph's vertices, assembled once from
// the elements and applied as compressed rows:
//   dx_i += -D sum_j k_ij (c_j - c_i) - decay (sum_j m_ij c_j) + P f_i,
// k and m the element stiffnesses and masses summed per pair of graph neighbours, f the loads.
// The sums hold for the positions at assembly: a moved vertex or a changed graph makes the
// operator stale, and the provider assembles it again.

#include "MorphogenData.h"

#include "algo/CellNeighbors.h"

#include <vector>

namespace vlt::fem {

class MorphogenOperator {
public:
  // Sums the elements' matrices along the rows of graph (its bound vertices and neighbours);
  // positions are the elements' vertex records in indexAttr, keyed by graph position. False, and
  // nothing kept, when a node of an element is not a graph vertex or two nodes of one element are
  // not graph neighbours.
  template <typename Element>
  bool assemble(const std::vector<const Element*>& elements, const CellNeighbors& graph, const IndexAttr& indexAttr);
  void clear();

  // True when assembled for graph and no vertex moved since; then also takes the concentrations
  // values[i] (along the graph) for apply, in the same pass.
  bool current(const CellNeighbors& graph, const std::vector<MorphogenData*>& values) const;

  // Adds the derivative of the concentrations current() took to dx[i] on the solver's threads.
  void apply(const std::vector<double*>& dx, double D, double P, double decay) const;

private:
  const CellNeighbors* _graph = nullptr;
  std::size_t _rows = 0;
  std::vector<double> _k, _m;       // along the graph's neighbour entries
  std::vector<double> _mDiag, _f;  // per vertex
  std::vector<const CCIndexData*> _position;
  std::vector<Point3d> _at;  // positions at assembly
  mutable std::vector<double> _c;
};

} // namespace vlt::fem
