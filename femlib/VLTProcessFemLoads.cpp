// Pressure, edge-pressure and Neumann loads on membrane faces.

#include "FemAttrLookup.h"
#include "FemAttributes.h"
#include "FemTriangle.h"
#include "VLTProcessFem.h"

#include "base/AtomicDouble.h"
#include "data/Mesh.h"
#include "solver/ParallelBlocks.hpp"

#include <cmath>
#include <iostream>

namespace vlt::fem {

namespace {

// Rows stand for nodes: the face's load is shared equally by its three corners.
Matrix3d sameRows(const Point3d& f)
{
  Matrix3d m;
  m[0] = m[1] = m[2] = f;
  return m;
}

}

// The cross product has twice the triangle's area as its length, so a third of the load per node
// means dividing by 6. For corners (0,0,0), (1,0,0), (0,1,0) and value 6, each node gets (0, 0,
// 1), in total 3 = 6 * 0.5. Reversing the node order flips the force.
template <> Matrix3d LoadDerivs<Pressure>::loadForces(const Point3d x[3], const Pressure& load)
{
  const Point3d f = (load.value / 6.0) * ((x[1] - x[0]) ^ (x[2] - x[0]));
  return sameRows(f);
}

template <> Matrix3d LoadDerivs<PressureEdge>::loadForces(const Point3d x[3], const PressureEdge& load)
{
  return computeEdgePressureForce(x[0], x[1], x[2], load.value);
}

// Here the force keeps its given direction while the face turns; only its size follows the area.
// The direction is not normalised, so its length scales the load.
template <> Matrix3d LoadDerivs<Neumann>::loadForces(const Point3d x[3], const Neumann& load)
{
  const Point3d f = (load.amount / 6.0 * norm((x[1] - x[0]) ^ (x[2] - x[0]))) * load.direction;
  return sameRows(f);
}

template <typename Record> bool LoadDerivs<Record>::initialize(Mesh& mesh)
{
  bindPositions(mesh);
  conditionAttr = attrMapOr(mesh.attributes, parm(conditionParm), noLoads);
  elementAttr = attrMapOr(mesh.attributes, parm("Element Attribute"), noElements);
  return true;
}

// Rebuilds the load list from the condition records, so changed loads reach the solver only
// through another call. Faces without a usable element are reported and left out.
template <typename Record> void LoadDerivs<Record>::initDerivs(Solver3& solver, VertexAttr&, EdgeAttr&)
{
  if(!indexAttr)
    throw QString("%1::initDerivs Index attribute empty").arg(name());
  if(!elementAttr)
    throw QString("%1::initDerivs Element attribute empty").arg(name());
  if(!conditionAttr)
    throw QString("%1::initDerivs %2").arg(name(), missingMessage);
  loads.clear();
  for(const auto& entry : *conditionAttr) {
    // A plain look-up: a loaded face without an element must not leave an empty record behind.
    const auto it = elementAttr->find(entry.first);
    if(it == elementAttr->end() || !it->second.verticesSet()) {
      std::cerr << name().toStdString() << "::initDerivs Uninitialized element found (cell):" << entry.first
                << std::endl;
      continue;
    }
    // Fills the element's cached solver pointers, which loadElement later requires.
    it->second.initCache(solver);
    loads.emplace_back(entry.first, entry.second);
  }
  bindElements();
}

// Caches one element pointer per load, null where none is found, to spare the parallel loops a map
// look-up. The stored map size lets the calculations notice added or removed elements and bind
// again.
template <typename Record> void LoadDerivs<Record>::bindElements()
{
  loadElements.assign(loads.size(), nullptr);
  for(std::size_t i = 0; i < loads.size(); ++i) {
    const auto it = elementAttr->find(loads[i].first);
    if(it != elementAttr->end())
      loadElements[i] = &it->second;
  }
  elementCount = elementAttr->size();
}

// Returns null for a load that must be skipped. Positions are needed in both cases, derivative
// pointers only for forces and block pointers only for the Jacobian; the search stops at the first
// gap, so each element prints one message.
template <typename Record>
const ElasticTriangle3* LoadDerivs<Record>::loadElement(std::size_t i, const char* operation, bool needJacobian) const
{
  if(!loadElements[i])
    return nullptr;
  const ElasticTriangle3& e = *loadElements[i];
  const char* missing = nullptr;
  for(std::size_t k = 0; k < 3 && !missing; ++k) {
    if(!e.vertexData[k])
      missing = "Vertex cache not set";
    else if(!needJacobian && !e.derivatives[k])
      missing = "Derivatives cache not set";
    for(std::size_t j = 0; j < 3 && needJacobian && !missing; ++j)
      if(!e.jacobian[k][j])
        missing = "Jacobian cache not set";
  }
  if(missing) {
    std::cerr << name().toStdString() << "::" << operation << " " << missing << std::endl;
    return nullptr;
  }
  return &e;
}

template <typename Record> void LoadDerivs<Record>::calcDerivatives(const Solver3&, VertexAttr&)
{
  if(!indexAttr)
    throw QString("%1::calcDerivatives Index attribute empty").arg(name());
  if(!elementAttr)
    throw QString("%1::calcDerivatives Element attribute empty").arg(name());
  // Must happen before the parallel loop, since it rewrites the pointer list that the threads
  // read.
  if(elementCount != elementAttr->size() || loadElements.size() != loads.size())
    bindElements();
  parallelBlocks(loads.size(), solverThreads(), [&](std::size_t i) {
    const ElasticTriangle3* e = loadElement(i, "calcDerivs", false);
    if(!e)
      return true;
    const Point3d x[3] = {e->vertexData[0]->x, e->vertexData[1]->x, e->vertexData[2]->x};
    const Matrix3d f = loadForces(x, loads[i].second);
    // Neighbouring faces add to the same nodes from different threads, hence the atomic addition.
    for(std::size_t k = 0; k < 3; ++k)
      for(std::size_t c = 0; c < 3; ++c)
        atomicAdd((*e->derivatives[k])[c], f[k][c]);
    return true;
  });
}

template <typename Record> void LoadDerivs<Record>::calcJacobian(const Solver3&, VertexAttr&, EdgeAttr&)
{
  if(!indexAttr)
    throw QString("%1::calcJacobian Index attribute empty").arg(name());
  if(!elementAttr)
    throw QString("%1::calcJacobian Element attribute empty").arg(name());
  // Read on each call, so a changed value applies at once. It must be positive because the
  // differences are divided by 2 * delta.
  const double delta = parmDouble("Delta");
  if(!(delta > 0))
    throw QString("%1::calcJacobian Invalid delta %2").arg(name()).arg(delta);
  if(elementCount != elementAttr->size() || loadElements.size() != loads.size())
    bindElements();
  parallelBlocks(loads.size(), solverThreads(), [&](std::size_t i) {
    const ElasticTriangle3* e = loadElement(i, "calcJacobian", true);
    if(!e)
      return true;
    // A copy of the positions: the solver's values stay untouched while other threads read them.
    Point3d x[3] = {e->vertexData[0]->x, e->vertexData[1]->x, e->vertexData[2]->x};
    for(std::size_t j = 0; j < 3; ++j)
      for(std::size_t c = 0; c < 3; ++c) {
        const double at = x[j][c];
        x[j][c] = at - delta;
        const Matrix3d minus = loadForces(x, loads[i].second);
        x[j][c] = at + delta;
        const Matrix3d plus = loadForces(x, loads[i].second);
        x[j][c] = at;
        // Column c of block (k, j) is the change of node k's force with coordinate c of node j.
        // For the pressure load the force is linear in any single coordinate, so the central
        // difference is exact up to rounding.
        for(std::size_t k = 0; k < 3; ++k)
          for(std::size_t r = 0; r < 3; ++r)
            atomicAdd((*e->jacobian[k][j])(r, c), (plus[k][r] - minus[k][r]) / (2 * delta));
      }
    return true;
  });
}

// The member templates are defined in this source file, so each record type needs an instantiation
// here, along with its own loadForces above.
template class LoadDerivs<Pressure>;
template class LoadDerivs<PressureEdge>;
template class LoadDerivs<Neumann>;

}
