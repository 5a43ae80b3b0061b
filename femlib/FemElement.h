#pragma once

// Base templates of the finite elements kept in a mesh's per-cell attribute maps. An element
// finds its vertices in a fixed node order from the cell complex (setVertices) and caches
// pointers into the solver's per-vertex and per-edge records (initCache), so that its force and
// Jacobian contributions are added in place without look-ups. V is the solver's value type:
// Vector<3,double> for mechanics, Vector<1,double> for morphogen diffusion.
//
// Node orders: a triangle follows its face; a wedge lists its bottom triangle 0, 1, 2 and then
// the partners across the side edges of 2, 1, 0 as nodes 3, 4, 5; a tetra lists one face 0, 1, 2
// and the apex 3 on the side towards which (p2 - p0) x (p1 - p0) points.

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "geom/Geometry.h"
#include "solver/Solver.hpp"

#include <cstddef>

namespace vlt::fem {

using IndexAttr = AttrMap<CCIndex, CCIndexData>;

// Failure counters shared by the threads of one loop.
inline void atomicIncrement(int& counter) noexcept { __atomic_fetch_add(&counter, 1, __ATOMIC_RELAXED); }

// The normal component m of a tensor along the unit gradient g / |g|, as the tensor with first
// axis sign(m) g / |g| and values (|m|, 0, 0). A zero gradient or |m| < tol give zeros and false.
bool projectOnGradient(const Point3d& g, const SymmetricTensor& tensor, SymmetricTensor& out, double& magnitude,
                       double tol);

template <typename V> class ElementBase
{
public:
  using SolverT = Solver<V>;
  virtual ~ElementBase() = default;
  virtual bool setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell);
  // Extra solver graph edges the element needs; none by default.
  virtual bool addEdges(SolverT& solver);
};

// The binding fields of an element with n nodes.
template <typename V, std::size_t n> class ElementNodes : public ElementBase<V>
{
public:
  using SolverT = Solver<V>;
  using VertexData = typename SolverT::SolverVertexData;
  using Block = typename SolverT::Block;
  static constexpr std::size_t nodeCount = n;

  CCIndex vertices[n];                 // node order; UNDEF until set
  VertexData* vertexData[n] = {};      // the solver's record of each node
  V* derivatives[n] = {};              // the derivative accumulator of each node
  Block* jacobian[n][n] = {};          // (i, i) vertex block, (i, j) block of the edge i -> j

  bool verticesSet() const;
  bool cacheBound() const;
  // Whether every stored vertex is among the given cells.
  template <typename Set> bool verticesAmong(const Set& cells) const;

protected:
  void cacheVertex(SolverT& solver, std::size_t i);
  void cachePairs(SolverT& solver, std::size_t i);
};

template <typename V> class Triangle3Base : public ElementNodes<V, 3>
{
public:
  using typename ElementNodes<V, 3>::SolverT;
  bool setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell) override;
  virtual bool initCache(SolverT& solver);
};

// A triangle that also keeps its vertices' records in the index attribute.
template <typename V> class Triangle3 : public Triangle3Base<V>
{
public:
  // Also refreshes indexData when the vertices were kept.
  bool setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell) override;
  CCIndexData* indexData[3] = {};
};

template <typename V> class Wedge6Base : public ElementNodes<V, 6>
{
public:
  using typename ElementNodes<V, 6>::SolverT;
  bool setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell) override;
  bool addEdges(SolverT& solver) override;
  bool initCache(SolverT& solver);
};

template <typename V> class Wedge6 : public Wedge6Base<V>
{
public:
  bool setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell) override;
  CCIndexData* indexData[6] = {};
};

template <typename V> class Tetra4Base : public ElementNodes<V, 4>
{
public:
  using typename ElementNodes<V, 4>::SolverT;
  bool setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell) override;
  bool initCache(SolverT& solver);
};

template <typename V> class Tetra4 : public Tetra4Base<V>
{
public:
  bool setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell) override;
  CCIndexData* indexData[4] = {};
};

template <typename V, std::size_t n> bool ElementNodes<V, n>::verticesSet() const
{
  for(const CCIndex& v : vertices)
    if(v == CCIndex::UNDEF)
      return false;
  return true;
}

template <typename V, std::size_t n> bool ElementNodes<V, n>::cacheBound() const
{
  for(const VertexData* d : vertexData)
    if(!d)
      return false;
  return true;
}

template <typename V, std::size_t n>
template <typename Set>
bool ElementNodes<V, n>::verticesAmong(const Set& cells) const
{
  for(const CCIndex& v : vertices)
    if(cells.find(v) == cells.end())
      return false;
  return true;
}

#define VLT_FEM_ELEMENT_INSTANCES(KW, V)                                                                           \
  KW class ElementBase<V>;                                                                                         \
  KW class ElementNodes<V, 3>;                                                                                     \
  KW class ElementNodes<V, 4>;                                                                                     \
  KW class ElementNodes<V, 6>;                                                                                     \
  KW class Triangle3Base<V>;                                                                                       \
  KW class Triangle3<V>;                                                                                           \
  KW class Wedge6Base<V>;                                                                                          \
  KW class Wedge6<V>;                                                                                              \
  KW class Tetra4Base<V>;                                                                                          \
  KW class Tetra4<V>;

VLT_FEM_ELEMENT_INSTANCES(extern template, Point3d)
VLT_FEM_ELEMENT_INSTANCES(extern template, Point1d)

} // namespace vlt::fem
