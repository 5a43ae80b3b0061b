// Diffusion kernels of the linear membrane triangle.

#include "DiffusionTriangle3.h"

#include "DiffusionAssembly.hpp"
#include "FemTriangle.h"

#include <cmath>

namespace vlt::fem {

// Constant-initialised, so that model plug-ins calling the kernels from their own static
// initialisers see the tables filled.
constexpr Point2d GaussPointsTriangle[3] = {Point2d(1.0 / 6.0, 1.0 / 6.0), Point2d(2.0 / 3.0, 1.0 / 6.0),
                                            Point2d(1.0 / 6.0, 2.0 / 3.0)};
// The three weights add up to 1/2, the reference triangle's area, so a constant integrates to the
// real area once |det J| is applied. The header's extern declarations give these constexpr arrays
// external linkage; without them they would be private to this source file.
constexpr double GaussWeightsTriangle[3] = {0.1666666666666667, 0.1666666666666667, 0.1666666666666667};

void getTriangleIsoparmFEMcoeff(const Point2d& a, const Point2d& b, Point3d& N, const Point2d& xi,
                                Matrix<2, 3, double>& dN, double& detJ)
{
  // x(xi, eta) = xi 0 + eta a + (1 - xi - eta) b.
  N = Point3d(xi[0], xi[1], 1 - xi[0] - xi[1]);
  // The columns of the Jacobian are dx/dxi = -b and dx/deta = a - b, whose determinant reduces to
  // this. Its sign follows the winding of (0, a, b) and its size is twice the area.
  detJ = a[0] * b[1] - a[1] * b[0];
  Matrix2d Jinv;
  // Only an exact zero is caught, and Jinv then keeps its initial zeros. Jinv is the transposed
  // inverse: the row is the spatial direction, the column the reference coordinate. With a = (1,
  // 0), b = (0, 1) the determinant is 1 and the gradients come out as (-1, -1), (1, 0) and (0, 1).
  if(detJ != 0) {
    Jinv(0, 0) = (a[1] - b[1]) / detJ;
    Jinv(0, 1) = b[1] / detJ;
    Jinv(1, 0) = (b[0] - a[0]) / detJ;
    Jinv(1, 1) = -b[0] / detJ;
  }
  for(std::size_t r = 0; r < 2; ++r) {
    dN(r, 0) = Jinv(r, 0);
    dN(r, 1) = Jinv(r, 1);
    // N2 is 1 - N0 - N1, so each row of dN sums to zero and a constant concentration has no
    // gradient.
    dN(r, 2) = -Jinv(r, 0) - Jinv(r, 1);
  }
}

namespace {

// Calls point(N, dN, w) for each Gauss point of the triangle turned into the xy-plane, w the
// point's weight times |det J|.
template <typename F> void forGaussPoints(const Point3d& X0, const Point3d& X1, const Point3d& X2, F&& point)
{
  const Point3d e1 = X1 - X0, e2 = X2 - X0;
  // Turning the normal onto z lets the third coordinate be dropped while lengths and areas stay
  // the same. The gradients are then in this turned frame, which is enough because the callers use
  // only their dot products.
  const Matrix3d R = rotateTriangleInPlane(e1, e2, Point3d(0, 0, 1));
  const Point3d q1 = R * e1, q2 = R * e2;
  const Point2d p1(q1[0], q1[1]), p2(q2[0], q2[1]);
  for(std::size_t g = 0; g < 3; ++g) {
    Point3d N;
    Matrix<2, 3, double> dN;
    double detJ = 0;
    getTriangleIsoparmFEMcoeff(p1, p2, N, GaussPointsTriangle[g], dN, detJ);
    // The absolute value keeps the weight independent of winding. A right triangle with legs of 1
    // has det J = 1, so each point weighs 1/6 and the sum is its area, 0.5.
    point(N, dN, GaussWeightsTriangle[g] * std::fabs(detJ));
  }
}

// The element's positions: through its cached index records where they are bound (the diffusion
// provider binds them with the solver caches), else looked up without inserting.
struct Positions
{
  static constexpr bool gaussJacobian = true;  // the diffusion-only Jacobian's stiffness
  Point3d X[3];
  Positions(const MorphogenTriangle& e, const IndexAttr& indexAttr)
  {
    // The choice is made node by node, so an element with only some records bound still works.
    // Positions are copied here, and later moves of a node do not reach this object.
    for(std::size_t i = 0; i < 3; ++i)
      X[i] = e.indexData[i] ? e.indexData[i]->pos : indexAttr[e.vertices[i]].pos;
  }
  Matrix3d closedK() const { return triangleBasisPartials(X[1] - X[0], X[2] - X[0]); }
  Matrix3d gaussK() const { return triangleBasisPartialsGauss(X[0], X[1], X[2]); }
  Matrix3d mass() const { return triangleDecayTerm(X[0], X[1], X[2]); }
  Point3d load() const { return triangleProdTerm(X[0], X[1], X[2]); }
};

} // namespace

Matrix3d triangleBasisPartialsGauss(const Point3d& X0, const Point3d& X1, const Point3d& X2)
{
  // The loop only adds, so K has to start at zero. The gradients are constant over the element,
  // hence the three points contribute equally and the result agrees with the closed form up to
  // rounding.
  Matrix3d K;
  forGaussPoints(X0, X1, X2, [&](const Point3d&, const Matrix<2, 3, double>& dN, double w) {
    for(std::size_t a = 0; a < 3; ++a)
      for(std::size_t b = 0; b < 3; ++b)
        K(a, b) += w * (dN(0, a) * dN(0, b) + dN(1, a) * dN(1, b));
  });
  return K;
}

Matrix3d triangleBasisPartials(const Point3d& e1, const Point3d& e2)
{
  Matrix3d R;
  const Matrix<3, 2, double> G = basisGradientInPlane(e1, e2, R);
  // The area comes from the cross product, so it does not depend on winding. For the right
  // triangle with unit legs, A = 0.5 and K has the rows (1, -0.5, -0.5), (-0.5, 0.5, 0), (-0.5, 0,
  // 0.5).
  const double A = 0.5 * norm(e1 ^ e2);
  Matrix3d K;
  for(std::size_t a = 0; a < 3; ++a)
    for(std::size_t b = 0; b < 3; ++b)
      K(a, b) = A * (G(a, 0) * G(b, 0) + G(a, 1) * G(b, 1));
  return K;
}

Matrix3d triangleDecayTerm(const Point3d& X0, const Point3d& X1, const Point3d& X2)
{
  Matrix3d M;
  // Na Nb is quadratic, which this rule integrates exactly: area/6 on the diagonal and area/12
  // elsewhere. The diagonal, for instance, is (1/36 + 16/36 + 1/36) / 6 times |det J|, that is
  // |det J| / 12.
  forGaussPoints(X0, X1, X2, [&](const Point3d& N, const Matrix<2, 3, double>&, double w) {
    for(std::size_t a = 0; a < 3; ++a)
      for(std::size_t b = 0; b < 3; ++b)
        M(a, b) += w * N[a] * N[b];
  });
  return M;
}

Point3d triangleProdTerm(const Point3d& X0, const Point3d& X1, const Point3d& X2)
{
  Point3d F;
  // Each shape function takes the values 1/6, 1/6 and 2/3 at the points, so every node receives a
  // third of the area.
  forGaussPoints(X0, X1, X2, [&](const Point3d& N, const Matrix<2, 3, double>&, double w) {
    for(std::size_t a = 0; a < 3; ++a)
      F[a] += w * N[a];
  });
  return F;
}

bool calcDiffusionJacobian(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                           const MorphogenAttr* morphogenAttr, double D)
{
  return diffusion::jacobian<Positions>(element, indexAttr, morphogenAttr, D);
}

bool calcDiffusionProdDecayJacobian(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                                    const MorphogenAttr* morphogenAttr, double D, double decay)
{
  return diffusion::prodDecayJacobian<Positions>(element, indexAttr, morphogenAttr, D, decay);
}

bool calcDiffusionDerivatives(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                              const MorphogenAttr* morphogenAttr, double D)
{
  return diffusion::derivatives<Positions>(element, indexAttr, morphogenAttr, D);
}

bool calcDiffusionProdDecayDerivatives(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                                       const MorphogenAttr* morphogenAttr, double D, double P, double decay)
{
  return diffusion::prodDecayDerivatives<Positions>(element, indexAttr, morphogenAttr, D, P, decay);
}

bool calcDiffusionProdDecayDerivatives(const MorphogenTriangle& element, const IndexAttr& indexAttr,
                                       const MorphogenData* const* values, double D, double P, double decay)
{
  return diffusion::prodDecayDerivatives<Positions>(element, indexAttr, values, D, P, decay);
}

bool calcDiffusionProdDecayDerivativesDirect(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                                             const MorphogenAttr* morphogenAttr,
                                             const MorphogenDirichletAttr* dirichletAttr, double D, double P,
                                             double decay)
{
  // P goes by address so that a null pointer can stand for no production; the address is that of
  // this call's own parameter and is valid only until the return.
  return diffusion::direct<Positions>(element, indexAttr, morphogenAttr, dirichletAttr, D, &P, decay);
}

bool calcDiffusionDerivativesDirect(const MorphogenTriangle& element, const IndexAttr* indexAttr,
                                    const MorphogenAttr* morphogenAttr, const MorphogenDirichletAttr* dirichletAttr,
                                    double D)
{
  return diffusion::direct<Positions>(element, indexAttr, morphogenAttr, dirichletAttr, D, nullptr, 0);
}

} // namespace vlt::fem
