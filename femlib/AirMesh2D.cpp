/*
 * Feeds the solver the penalty forces of the air triangles and carries vertex positions between
 * mesh and solver. initialize must come first, as it binds the element map and reads the
 * parameters; initDerivs then registers the triangles' edges and collects the usable elements into
 * boundFaces. calcDerivatives and calcJacobian walk that list in parallel and leave the arithmetic
 * to calcDerivs and calcJac, while setValues brings the solved positions back to the mesh.
 */
#include "AirMesh2D.h"

#include "base/StringParsers.h"
#include "data/Mesh.h"
#include "solver/ParallelBlocks.hpp"

#include <iostream>

namespace vlt::fem {

namespace {

// Text that does not parse as a number yields the fallback: "abc" for "Delta" gives 1e-8.
double numberOr(const QString& text, double fallback)
{
  bool ok = false;
  const double x = text.toDouble(&ok);
  return ok ? x : fallback;
}

}

bool AirMesh2dDerivs::initialize(Mesh& mesh)
{
  bindPositions(mesh);
  elementAttr = &mesh.attributes.attrMap<CCIndex, AirTriangle3>(parm("Element Attribute"), true);
  analyticJacobian = stringToBool(parm("Analytic Jacobian"));
  delta = numberOr(parm("Delta"), 1e-8);
  material.thresholdArea = numberOr(parm("Threshold Area"), 5);
  material.constraintStrength = numberOr(parm("Constraint Strength"), 1);
  return true;
}

void AirMesh2dDerivs::getValues(const Solver3& solver, VertexAttr& vertexData)
{
  if(!indexAttr) {
    std::cerr << "AirMesh2dDerivs::getValues: Index attribute map not set" << std::endl;
    return;
  }
  // A true result means the bound records have supplied the positions; otherwise each vertex is
  // looked up in the index map below.
  if(forBoundRecords(solver, vertexData, positions(solver),
                     [](Solver3::SolverVertexData& d, const CCIndexData& r) { d.x = r.pos; }))
    return;
  const std::vector<CCIndex>& vertices = solver.graph.cellsOfDimension(0);
  parallelBlocks(vertices.size(), ompGetSet ? solverThreads() : 1, [&](std::size_t i) {
    vertexData[vertices[i]].x = (*indexAttr)[vertices[i]].pos;
    return true;
  });
}

void AirMesh2dDerivs::setValues(const Solver3& solver, VertexAttr& vertexData)
{
  if(!indexAttr) {
    std::cerr << "AirMesh2dDerivs::setValues: Index attribute map not set" << std::endl;
    return;
  }
  auto set = [](const Solver3::SolverVertexData& d, CCIndexData& r) {
    r.pos = d.x;
    r.pos[2] = 0;
  };
  if(forBoundRecords(solver, vertexData, positions(solver), set))
    return;
  const std::vector<CCIndex>& vertices = solver.graph.cellsOfDimension(0);
  parallelBlocks(vertices.size(), ompGetSet ? solverThreads() : 1, [&](std::size_t i) {
    set(vertexData[vertices[i]], (*indexAttr)[vertices[i]]);
    return true;
  });
}

void AirMesh2dDerivs::initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr&)
{
  if(!elementAttr) {
    std::cerr << "AirMesh2dDerivs::initDerivs: Element attribute map not set" << std::endl;
    return;
  }
  // Emptied first, so that a repeated call does not list an element twice and double its forces.
  faces.clear();
  boundFaces.clear();
  for(auto& entry : *elementAttr) {
    AirTriangle3& e = entry.second;
    if(!e.verticesSet()) {
      std::cerr << "AirMesh2dDerivs::initDerivs: Uninitialized element found: " << entry.first << std::endl;
      // A skipped element enters neither list and so exerts no force.
      continue;
    }
    solver.addEdge(e.vertices[1], e.vertices[0]);
    solver.addEdge(e.vertices[2], e.vertices[1]);
    solver.addEdge(e.vertices[0], e.vertices[2]);
    e.initCache(solver);
    faces.push_back(entry.first);
    // The pointer leads into the map's own entry, so initDerivs must run again once elements are
    // removed from the map.
    boundFaces.push_back(&e);
  }
  getValues(solver, vertexData);
}

void AirMesh2dDerivs::calcDerivatives(const Solver3&, VertexAttr&)
{
  if(!elementAttr) {
    std::cerr << "AirMesh2dDerivs::calcDerivatives: Element attribute map not set" << std::endl;
    return;
  }
  parallelBlocks(faces.size(), solverThreads(), [&](std::size_t i) {
    calcDerivs(*boundFaces[i], material);
    return true;
  });
}

void AirMesh2dDerivs::calcJacobian(const Solver3&, VertexAttr&, EdgeAttr&)
{
  if(!elementAttr) {
    std::cerr << "AirMesh2dDerivs::calcJacobian: Element attribute map not set" << std::endl;
    return;
  }
  // delta matters only when analyticJacobian is false.
  parallelBlocks(faces.size(), solverThreads(), [&](std::size_t i) {
    calcJac(*boundFaces[i], material, delta, analyticJacobian);
    return true;
  });
}

}
