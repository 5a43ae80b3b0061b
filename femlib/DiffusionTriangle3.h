#pragma once

// Diffusion, production and decay on linear membrane triangles: the element stiffness K
// (integral of grad Na . grad Nb), consistent mass M (integral of Na Nb) and load F (integral of
// Na) in the triangle's own plane, and the kernels that add one element's share to the solver's
// derivatives or Jacobian through the element's cached pointers. Node order is the element's:
// the shape functions N0 = xi, N1 = eta, N2 = 1 - xi - eta belong to its vertices 0, 1, 2.
//
// Every kernel reads the attributes without inserting, adds with lock-free additions (elements
// on several threads share entries) and returns true; a null morphogen attribute (and, for the
// direct kernels, a null Dirichlet attribute) throws before anything is added.

#include "MorphogenData.h"

namespace vlt::fem {

// The three-point rule on the reference triangle (area 1/2); the weights are the literal
// 0.1666666666666667.
extern const Point2d GaussPointsTriangle[3];
extern const double GaussWeightsTriangle[3];

// Shape values N, their x and y derivatives dN (rows) and det J at the reference point xi of the
// plane triangle (0, a, b); dN is zero when det J is.
void getTriangleIsoparmFEMcoeff(const Point2d& a, const Point2d& b, Point3d& N, const Point2d& xi,
                                Matrix<2, 3, double>& dN, double& detJ);

// K by the Gauss rule, and in closed form from the edge vectors e1 = X1 - X0, e2 = X2 - X0.
Matrix3d triangleBasisPartialsGauss(const Point3d& X0, const Point3d& X1, const Point3d& X2);
Matrix3d triangleBasisPartials(const Point3d& e1, const Point3d& e2);
Matrix3d triangleDecayTerm(const Point3d& X0, const Point3d& X1, const Point3d& X2);
Point3d triangleProdTerm(const Point3d& X0, const Point3d& X1, const Point3d& X2);

// J += -D K.
bool calcDiffusionJacobian(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                           const MorphogenAttr* morphogenAttr, double D);
// J += -D K - decay M (production does not depend on the concentration).
bool calcDiffusionProdDecayJacobian(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                                    const MorphogenAttr* morphogenAttr, double D, double decay);
// dx_i += -D (K c)_i, as the sum of the differences to the other nodes.
bool calcDiffusionDerivatives(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                              const MorphogenAttr* morphogenAttr, double D);
// dx_i += -D (K c)_i - decay (M c)_i + P F_i: the time derivative whose Jacobian is
// calcDiffusionProdDecayJacobian's.
bool calcDiffusionProdDecayDerivatives(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                                       const MorphogenAttr* morphogenAttr, double D, double P, double decay);
// The same with the nodes' concentration records bound (values[i] that of node i), which are read
// as they are.
bool calcDiffusionProdDecayDerivatives(const MorphogenTriangle& element, const IndexAttr& indexAttr,
                                       const MorphogenData* const* values, double D, double P, double decay);
// The right-hand side of the steady state at free nodes: P F_i - sum over fixed j of
// (D K_ij + decay M_ij) g_j.
bool calcDiffusionProdDecayDerivativesDirect(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                                             const MorphogenAttr* morphogenAttr,
                                             const MorphogenDirichletAttr* dirichletAttr, double D, double P,
                                             double decay);
// The same without production and decay: -D sum over fixed j of K_ij g_j.
bool calcDiffusionDerivativesDirect(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                                    const MorphogenAttr* morphogenAttr, const MorphogenDirichletAttr* dirichletAttr,
                                    double D);

} // namespace vlt::fem
