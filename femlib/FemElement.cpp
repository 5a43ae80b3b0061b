/*
 * Binds triangles, wedges and tetras to the cell complex and to the solver's storage, and projects
 * a tensor on a gradient. Control runs in a fixed order: setVertices fills the node array from a
 * cell, a wedge's addEdges then asks the solver for its node pairs, and initCache last stores
 * pointers to the vertex and edge records. The node array is the shared state: every later step
 * indexes by it, so its order must not change between them. Topology that does not fit is reported
 * on standard error and gives false.
 */
#include "FemElement.h"

#include "cc/CellTupleG.h"

#include <cmath>
#include <iostream>

namespace vlt::fem {

// The outputs are cleared first, so each false return leaves zeros. Example: g = (0, 0, 2) and a
// tensor whose zz is -3 give gHat = (0, 0, 1) and m = -3, hence magnitude 3 and first axis (0, 0,
// -1); the sign lives in the axis.
bool projectOnGradient(const Point3d& g, const SymmetricTensor& tensor, SymmetricTensor& out, double& magnitude,
                       double tol)
{
  out = SymmetricTensor();
  magnitude = 0;
  // An exact test is enough here: it only keeps the division by the norm from a zero gradient.
  if(g == Point3d())
    return false;
  const Point3d gHat = g / norm(g);
  const double m = gHat * (tensor.toMatrix() * gHat);
  if(std::fabs(m) < tol)
    return false;
  magnitude = std::fabs(m);
  out = SymmetricTensor(m < 0 ? -gHat : gHat, Point3d(), Point3d(magnitude, 0, 0));
  return true;
}

template <typename V> bool ElementBase<V>::setVertices(const CCStructure&, IndexAttr&, CCIndex) { return false; }

// For triangles and tetras, which inherit this, false means that nothing was added: their nodes
// are already joined pairwise by cell edges. A wedge returns false for a failure instead.
template <typename V> bool ElementBase<V>::addEdges(SolverT&) { return false; }

// All three pointers lead into one solver record, so they hold only while that record stays in
// place.
template <typename V, std::size_t n> void ElementNodes<V, n>::cacheVertex(SolverT& solver, std::size_t i)
{
  VertexData& d = solver.vertexAttr[vertices[i]];
  vertexData[i] = &d;
  derivatives[i] = &d.dx;
  jacobian[i][i] = &d.jacobian;
}

// Needs every node set, not just node i. The blocks for i to j and j to i come from opposite
// oriented edges and are separate, so a triangle binds 6 of them.
template <typename V, std::size_t n> void ElementNodes<V, n>::cachePairs(SolverT& solver, std::size_t i)
{
  for(std::size_t j = 0; j < n; ++j)
    if(j != i)
      jacobian[i][j] = &solver.edgeAttr[solver.graph.orientedEdge(vertices[i], vertices[j])].jacobian;
}

template <typename V> bool Triangle3Base<V>::setVertices(const CCStructure& cs, IndexAttr&, CCIndex cell)
{
  // Nodes already set are kept without looking at the cell, which preserves their order.
  if(this->verticesSet())
    return true;
  const std::vector<CCIndex> vs = cs.faceVertices(cell);
  if(vs.size() != 3) {
    std::cerr << "Triangle3::setVertices Invalid triangle, size " << vs.size();
    return false;
  }
  for(std::size_t i = 0; i < 3; ++i)
    this->vertices[i] = vs[i];
  return true;
}

template <typename V> bool Triangle3Base<V>::initCache(SolverT& solver)
{
  // All vertex records first, so that an undefined vertex leaves no pair block cached.
  for(std::size_t i = 0; i < 3; ++i) {
    if(this->vertices[i] == CCIndex::UNDEF) {
      std::cerr << "Triangle3::initCache Vertex undefined" << std::endl;
      return false;
    }
    this->cacheVertex(solver, i);
  }
  for(std::size_t i = 0; i < 3; ++i)
    this->cachePairs(solver, i);
  return true;
}

template <typename V> bool Triangle3<V>::setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell)
{
  const bool ok = Triangle3Base<V>::setVertices(cs, indexAttr, cell);
  // Taken again even if the base kept its nodes: an element read from storage has vertices but
  // null pointers.
  if(ok)
    for(std::size_t i = 0; i < 3; ++i)
      indexData[i] = &indexAttr[this->vertices[i]];
  return ok;
}

template <typename V> bool Wedge6Base<V>::setVertices(const CCStructure& cs, IndexAttr&, CCIndex cell)
{
  const unsigned short dim = cs.dimensionOf(cell);
  if(dim != 3) {
    std::cerr << "FemWedge::Element::initialize Cell index has wrong dimension " << dim << std::endl;
    return false;
  }
  const auto vs = cs.incidentCells(cell, 0);
  if(vs.size() != 6) {
    std::cerr << "FemWedge::Element::initialize Volume has " << vs.size() << " vertices, not a wedge" << std::endl;
    return false;
  }
  // Kept nodes retain their numbering; choosing a bottom triangle anew could renumber them.
  if(this->verticesAmong(vs))
    return true;
  const auto faces = cs.bounds(cell);
  if(faces.size() != 5) {
    std::cerr << "FemWedge::Element::initialize Volume has " << faces.size() << " faces, not a wedge" << std::endl;
    return false;
  }
  int tris = 0, quads = 0;
  CCIndex bottom, bottomEdge;
  for(const CCIndex f : faces) {
    const auto edges = cs.bounds(f);
    if(edges.size() == 3) {
      // The first triangle met becomes the bottom, so which end holds nodes 0 to 2 depends on the
      // iteration order of the faces.
      if(tris++ == 0) {
        bottom = f;
        bottomEdge = *edges.begin();
      }
    } else if(edges.size() == 4)
      ++quads;
    else {
      std::cerr << "FemWedge::Element::initialize Volume has face with " << edges.size() << " edges, not a wedge"
                << std::endl;
      return false;
    }
  }
  if(tris != 2 || quads != 3) {
    std::cerr << "FemWedge::Element::initialize Volume has " << tris << " tris and " << quads
              << " quads, not a wedge" << std::endl;
    return false;
  }
  ccf::CellTupleG t(cs, bottomEdge, bottom, cell);
  // Flipping one dimension reverses the orientation. Starting from the same sign each time gives
  // the nodes one handedness, whichever triangle and edge were picked; otherwise some wedges would
  // be numbered as mirror images.
  if(t.totalOrientation() == 1)
    t.flip(1);
  CCIndex (&v)[6] = this->vertices;
  // The flips move t itself. It starts on edge v0-v1; each flip(0, 1) steps to the next vertex and
  // turns onto the next edge, so after v2 it stands on edge v2-v0.
  v[0] = t.vertex();
  v[1] = t.flip(0, 1).vertex();
  v[2] = t.flip(0, 1).vertex();
  // Onto the side quadrilateral, along its side edge to the other triangle, onto that triangle.
  t.flip(2, 1, 0).flip(1, 2, 1);
  // The tuple is now at the partner of v2, turned towards that of v1, so the same steps reach the
  // partners of v1 and then v0.
  v[3] = t.vertex();
  v[4] = t.flip(0, 1).vertex();
  v[5] = t.flip(0, 1).vertex();
  return true;
}

// Six nodes form 15 pairs but a wedge has only 9 edges; the 6 diagonals of its quadrilaterals need
// graph edges too, since cachePairs looks up every pair. Both directions are requested, 30 calls
// in all.
template <typename V> bool Wedge6Base<V>::addEdges(SolverT& solver)
{
  for(std::size_t i = 0; i < 6; ++i)
    for(std::size_t j = 0; j < 6; ++j) {
      if(i == j)
        continue;
      if(this->vertices[i] == CCIndex::UNDEF || this->vertices[j] == CCIndex::UNDEF) {
        std::cerr << "FemWedge::Element::addEdges Vertex list not initialized" << std::endl;
        return false;
      }
      solver.addEdge(this->vertices[i], this->vertices[j]);
    }
  return true;
}

template <typename V> bool Wedge6Base<V>::initCache(SolverT& solver)
{
  for(std::size_t i = 0; i < 6; ++i) {
    if(this->vertices[i] == CCIndex::UNDEF) {
      std::cerr << "FemWedge::Element::initCache Vertex list not initialized" << std::endl;
      return false;
    }
    this->cacheVertex(solver, i);
    this->cachePairs(solver, i);
  }
  return true;
}

template <typename V> bool Wedge6<V>::setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell)
{
  const bool ok = Wedge6Base<V>::setVertices(cs, indexAttr, cell);
  if(ok)
    for(std::size_t i = 0; i < 6; ++i)
      indexData[i] = &indexAttr[this->vertices[i]];
  return ok;
}

template <typename V> bool Tetra4Base<V>::setVertices(const CCStructure& cs, IndexAttr&, CCIndex cell)
{
  const unsigned short dim = cs.dimensionOf(cell);
  if(dim != 3) {
    std::cerr << "FemTetra::Element::initialize Cell index has wrong dimension " << dim << std::endl;
    return false;
  }
  const auto vs = cs.incidentCells(cell, 0);
  if(vs.size() != 4) {
    std::cerr << "FemTetra::Element::initialize Volume has " << vs.size() << " vertices, not a tetra" << std::endl;
    return false;
  }
  if(this->verticesAmong(vs))
    return true;
  const auto faces = cs.bounds(cell);
  if(faces.size() != 4) {
    std::cerr << "FemTetra::Element::initialize Volume has " << faces.size() << " faces, not a tetra" << std::endl;
    return false;
  }
  ccf::CellTupleG t(cs, cell);
  // Swapping the vertex on the same edge fixes the handedness, as in the wedge.
  if(t.totalOrientation() == 1)
    t.flip(0);
  CCIndex (&v)[4] = this->vertices;
  v[0] = t.vertex();
  v[1] = t.flip(0).vertex();
  // Turns at v1 onto the face's next edge and crosses it.
  v[2] = t.flip(1, 0).vertex();
  // Moves to the neighbouring face across edge v1-v2, turns onto its other edge at v2 and follows
  // that to the apex.
  v[3] = t.flip(2, 1, 0).vertex();
  return true;
}

template <typename V> bool Tetra4Base<V>::initCache(SolverT& solver)
{
  for(std::size_t i = 0; i < 4; ++i) {
    if(this->vertices[i] == CCIndex::UNDEF) {
      std::cerr << "FemTetra::Element::initCache Vertex list not initialized" << std::endl;
      return false;
    }
    this->cacheVertex(solver, i);
    this->cachePairs(solver, i);
  }
  return true;
}

template <typename V> bool Tetra4<V>::setVertices(const CCStructure& cs, IndexAttr& indexAttr, CCIndex cell)
{
  const bool ok = Tetra4Base<V>::setVertices(cs, indexAttr, cell);
  if(ok)
    for(std::size_t i = 0; i < 4; ++i)
      indexData[i] = &indexAttr[this->vertices[i]];
  return ok;
}

// The member templates are defined only in this source, so a further value type needs a line here
// and its extern counterpart in the header.
VLT_FEM_ELEMENT_INSTANCES(template, Point3d)
VLT_FEM_ELEMENT_INSTANCES(template, Point1d)

} // namespace vlt::fem
