#pragma once

// Diffusion, production and decay on linear tetrahedra: the stiffness K (integral of
// grad Ni . grad Nj), consistent mass M (integral of Ni Nj) and load F (integral of Ni), and the
// kernels that add one element's share to the solver's derivatives or Jacobian through the
// element's cached pointers, with the same rules as the triangle's (DiffusionTriangle3.h). The
// shape functions are N = (1 - xi - eta - zeta, xi, eta, zeta) on the element's vertices 0 to 3.

#include "MorphogenData.h"

namespace vlt::fem {

// The eight-point conical product rule on the reference tetrahedron (volume 1/6), as tabulated:
// its weights sum to 0.1666666667.
extern const Point3d GaussPointsTetra[8];
extern const double GaussWeightsTetra[8];

// Shape values N, their gradients B (row r: d/dx_r, column i: node i) and det J = e1 . (e2 x e3)
// at the reference point xi; B is zero when det J is exactly zero.
void getTetraFEMcoeffIsoparm(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3,
                             const Point3d& xi, Vector<4, double>& N, Matrix<3, 4, double>& B, double& detJ);

Matrix<4, 4, double> tetraBasisPartialsGauss(const Point3d& p0, const Point3d& p1, const Point3d& p2,
                                             const Point3d& p3);
Matrix<4, 4, double> tetraBasisPartials(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3);
Matrix<4, 4, double> tetraDecayTerm(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3);
Vector<4, double> tetraProdTerm(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3);

bool calcDiffusionJacobian(const MorphogenTetra& element, const IndexAttr* indexAttr,
                           const MorphogenAttr* morphogenAttr, double D);
bool calcDiffusionProdDecayJacobian(const MorphogenTetra& element, const IndexAttr* indexAttr,
                                    const MorphogenAttr* morphogenAttr, double D, double decay);
bool calcDiffusionDerivatives(const MorphogenTetra& element, const IndexAttr* indexAttr,
                              const MorphogenAttr* morphogenAttr, double D);
bool calcDiffusionProdDecayDerivatives(const MorphogenTetra& element, const IndexAttr* indexAttr,
                                       const MorphogenAttr* morphogenAttr, double D, double P, double decay);
// The same with the nodes' concentration records bound (values[i] that of node i), which are read
// as they are.
bool calcDiffusionProdDecayDerivatives(const MorphogenTetra& element, const IndexAttr& indexAttr,
                                       const MorphogenData* const* values, double D, double P, double decay);
bool calcDiffusionProdDecayDerivativesDirect(const MorphogenTetra& element, const IndexAttr* indexAttr,
                                             const MorphogenAttr* morphogenAttr,
                                             const MorphogenDirichletAttr* dirichletAttr, double D, double P,
                                             double decay);
bool calcDiffusionDerivativesDirect(const MorphogenTetra& element, const IndexAttr* indexAttr,
                                    const MorphogenAttr* morphogenAttr, const MorphogenDirichletAttr* dirichletAttr,
                                    double D);

} // namespace vlt::fem
