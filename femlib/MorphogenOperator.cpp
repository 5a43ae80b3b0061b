/*
 * Merges the small per-element matrices into compressed rows over the solver graph, then applies
 * those rows to a concentration vector in parallel. The calls run in a fixed order: assemble()
 * sums the rows and records where the vertices stood, current() confirms that nothing has moved
 * and copies the concentrations into _c, and apply() reads only _c and the stored sums. So apply()
 * may follow only a current() that returned true. The loops give each graph vertex its own row, so
 * threads never add to the same sum.
 */
#include "MorphogenOperator.h"

#include "DiffusionTetra4.h"
#include "DiffusionTriangle3.h"

#include "solver/ParallelBlocks.hpp"

#include <algorithm>
#include <atomic>

namespace vlt::fem {

void MorphogenOperator::clear()
{
  _graph = nullptr;
  _rows = 0;
  _k.clear();
  _m.clear();
  _mDiag.clear();
  _f.clear();
  _position.clear();
  _at.clear();
}

template <typename Element>
bool MorphogenOperator::assemble(const std::vector<const Element*>& elements, const CellNeighbors& graph,
                                 const IndexAttr& indexAttr)
{
  // Clearing first means every failing return below leaves _graph null, which current() then
  // reports as stale.
  clear();
  constexpr std::size_t n = Element::nodeCount;
  const std::size_t rows = graph.size();
  // The elements at each vertex with the vertex's node number, in the elements' order: each row
  // is summed by one thread in that order, so the sums are the same on any number of threads.
  std::vector<CellNeighbors::Position> node(elements.size() * n);
  // Counts go one place late, so the running sum turns start[i] into the beginning of row i.
  // Triangles (0,1,2) and (2,1,3) give counts 1, 2, 2, 1 and start 0, 1, 3, 5, 6.
  std::vector<std::size_t> start(rows + 1, 0);
  for(std::size_t e = 0; e < elements.size(); ++e)
    for(std::size_t a = 0; a < n; ++a) {
      node[e * n + a] = graph.position(elements[e]->vertices[a]);
      if(node[e * n + a] == CellNeighbors::None)
        return false;
      ++start[node[e * n + a] + 1];
    }
  for(std::size_t i = 0; i < rows; ++i)
    start[i + 1] += start[i];
  std::vector<std::size_t> incident(node.size()), fill(start.begin(), start.end() - 1);
  // Slot k encodes both element and node: with three nodes, k = 4 is element 1, node 1. Ascending
  // k keeps each row in element order.
  for(std::size_t k = 0; k < node.size(); ++k)
    incident[fill[node[k]]++] = k;

  std::vector<double> k(graph.entries(), 0.0), m(graph.entries(), 0.0), mDiag(rows, 0.0), f(rows, 0.0);
  std::vector<const CCIndexData*> position(rows, nullptr);
  std::atomic<bool> joined{true};
  parallelBlocks(rows, solverThreads(), [&](std::size_t i) {
    const auto row = graph.neighbors(CellNeighbors::Position(i));
    const std::size_t first = graph.rowBegin(CellNeighbors::Position(i));
    for(std::size_t r = start[i]; r < start[i + 1]; ++r) {
      const std::size_t e = incident[r] / n, a = incident[r] % n;
      const Element& element = *elements[e];
      // These record pointers outlive the call, because current() reads positions through them;
      // the records must stay in place.
      position[i] = element.indexData[a] ? element.indexData[a] : &indexAttr[element.vertices[a]];
      double K[n * n], M[n * n], F[n];
      // An element is evaluated again for each of its nodes, and only row a is used. The repeated
      // work spares any locking between rows.
      diffusionTerms(element, indexAttr, K, M, F);
      mDiag[i] += M[a * n + a];
      f[i] += F[a];
      for(std::size_t b = 0; b < n; ++b) {
        if(b == a)
          continue;
        const CellNeighbors::Position nb = node[e * n + b];
        // The search needs the row ascending by cell, not by graph position, hence the comparison
        // through graph.cell().
        const auto at = std::lower_bound(row.begin(), row.end(), nb, [&](CellNeighbors::Position x, CellNeighbors::Position y) {
          return graph.cell(x) < graph.cell(y);
        });
        if(at == row.end() || *at != nb) {
          joined = false;
          return false;
        }
        k[first + std::size_t(at - row.begin())] += K[a * n + b];
        m[first + std::size_t(at - row.begin())] += M[a * n + b];
      }
    }
    return true;
  });
  if(!joined)
    return false;
  // A vertex that no element touches has a null record, and current() skips its check.
  _at.assign(rows, Point3d());
  for(std::size_t i = 0; i < rows; ++i)
    if(position[i])
      _at[i] = position[i]->pos;
  _graph = &graph;
  _rows = rows;
  _k.swap(k);
  _m.swap(m);
  _mDiag.swap(mDiag);
  _f.swap(f);
  _position.swap(position);
  return true;
}

// The template body lives in this source file, so an element type used elsewhere needs its own
// instantiation here to link.
template bool MorphogenOperator::assemble(const std::vector<const MorphogenTriangle*>&, const CellNeighbors&,
                                          const IndexAttr&);
template bool MorphogenOperator::assemble(const std::vector<const MorphogenTetra*>&, const CellNeighbors&,
                                          const IndexAttr&);

bool MorphogenOperator::current(const CellNeighbors& graph, const std::vector<MorphogenData*>& values) const
{
  if(_graph != &graph || _rows != graph.size() || _k.size() != graph.entries() || values.size() != _rows)
    return false;
  _c.resize(_rows);
  std::atomic<bool> same{true};
  parallelBlocks(_rows, solverThreads(), [&](std::size_t i) {
    // The comparison is exact: the smallest change of a coordinate makes the operator stale.
    if(_position[i] && !(_position[i]->pos == _at[i])) {
      same = false;
      return false;
    }
    _c[i] = values[i]->value;
    return true;
  });
  return same;
}

void MorphogenOperator::apply(const std::vector<double*>& dx, double D, double P, double decay) const
{
  const CellNeighbors& graph = *_graph;
  const bool mass = decay != 0, load = P != 0;
  parallelBlocks(_rows, solverThreads(), [&](std::size_t i) {
    const double ci = _c[i];
    const auto row = graph.neighbors(CellNeighbors::Position(i));
    const std::size_t first = graph.rowBegin(CellNeighbors::Position(i));
    double diffusion = 0, decayed = 0;
    // The stiffness diagonal is not stored; differences replace it, so a uniform concentration
    // gives exactly zero. With k_ij = -0.5, c_j = 3 and c_i = 1 the sum is -1, and D = 2 adds +2
    // to dx_i.
    for(std::size_t k = 0; k < row.size(); ++k)
      diffusion += _k[first + k] * (_c[row[k]] - ci);
    if(mass) {
      decayed = _mDiag[i] * ci;
      for(std::size_t k = 0; k < row.size(); ++k)
        decayed += _m[first + k] * _c[row[k]];
    }
    *dx[i] += -D * diffusion - decay * decayed + (load ? P * _f[i] : 0.0);
    return true;
  });
}

} // namespace vlt::fem
