#pragma once

// The air mesh provider: the penalty forces of the air triangles of "Element Attribute", and the
// vertex positions copied between the mesh and the solver, kept in the plane z = 0.

#include "AirTriangle3.h"
#include "VLTProcessFem.h"

#include <vector>

namespace vlt::fem {

class AirMesh2dDerivs : public PositionDerivs {
public:
  explicit AirMesh2dDerivs(const Process& parent) : PositionDerivs(parent) {}

  bool initialize(Mesh& mesh) override;
  using FemSolverDerivs::initialize;
  void getValues(const Solver3& solver, VertexAttr& vertexData) override;
  void setValues(const Solver3& solver, VertexAttr& vertexData) override;
  void initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  void calcDerivatives(const Solver3& solver, VertexAttr& vertexData) override;
  void calcJacobian(const Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  using SolverDerivs3::calcDerivatives;
  using SolverDerivs3::calcJacobian;
  using SolverDerivs3::getValues;
  using SolverDerivs3::setValues;

  AttrMap<CCIndex, AirTriangle3>* elementAttr = nullptr;
  AirMaterial3 material;
  std::vector<CCIndex> faces;
  std::vector<AirTriangle3*> boundFaces;  // the elements of `faces`, bound by initDerivs
  double delta = 1e-8;
  bool analyticJacobian = false;
};

}
