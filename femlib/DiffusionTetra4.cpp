// Diffusion kernels of the linear tetrahedron.

#include "DiffusionTetra4.h"

#include "DiffusionAssembly.hpp"
#include "FemTetra.h"

#include <cmath>

namespace vlt::fem {

// xi: the 2-point Gauss-Jacobi nodes for the weight (1 - x)^2 on [0, 1], larger first, in their
// short tabulated form; eta = s (1 - xi) with the nodes s for the weight (1 - x); zeta =
// t (1 - xi)(1 - s) with the Gauss-Legendre nodes t, smaller first. Constant-initialised.
constexpr Point3d GaussPointsTetra[8] = {
  Point3d(0.544151844, 0.293998800648746, 0.03420279323468),
  Point3d(0.544151844, 0.293998800648746, 0.127646562116573),
  Point3d(0.544151844, 0.070679724151254, 0.081395667016765),
  Point3d(0.544151844, 0.070679724151254, 0.303772764831981),
  Point3d(0.1225148227, 0.565933165063089, 0.065838687051064),
  Point3d(0.1225148227, 0.565933165063089, 0.245713325185847),
  Point3d(0.1225148227, 0.136054976776911, 0.156682637329037),
  Point3d(0.1225148227, 0.136054976776911, 0.584747563194052),
};
// Entry g belongs to point g above. The weights sum to 1/6, the volume of the reference
// tetrahedron, so that scaling them by |detJ| makes them sum to the element's volume.
constexpr double GaussWeightsTetra[8] = {0.009169429925531, 0.009169429925531, 0.016027040599469,
                                         0.016027040599469, 0.021157006463867, 0.021157006463867,
                                         0.036979856361133, 0.036979856361133};

using Matrix4x4 = Matrix<4, 4, double>;
using Vector4 = Vector<4, double>;

// Evaluates the linear shape functions N at xi, and their gradients B with x, y, z as rows and the
// nodes as columns. Only N depends on xi; B and detJ are constant over the element.
void getTetraFEMcoeffIsoparm(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3,
                             const Point3d& xi, Vector4& N, Matrix<3, 4, double>& B, double& detJ)
{
  // Node 0 takes the remainder, so the four values sum to one: xi = (0.25, 0.25, 0.25) gives 0.25
  // for each node.
  N = Vector4(1 - xi[0] - xi[1] - xi[2], xi[0], xi[1], xi[2]);
  const Point3d e1 = p1 - p0, e2 = p2 - p0, e3 = p3 - p0;
  // J has the edge vectors as rows: J(a, b) = d x_b / d xi_a.
  detJ = e1 * (e2 ^ e3);
  // Relies on starting as zeros: a flat element with detJ 0 skips the division, gets zero
  // gradients and adds nothing.
  Matrix3d Jinv;
  if(detJ != 0) {  // a NaN determinant counts as not zero
    // The inverse by cofactors: its columns are the cross products of the other two rows.
    const Point3d c0 = e2 ^ e3, c1 = e3 ^ e1, c2 = e1 ^ e2;
    // Jinv(r, c) is the derivative of xi_c with respect to x_r, which is why its columns can serve
    // directly as gradients below.
    for(std::size_t r = 0; r < 3; ++r) {
      Jinv(r, 0) = c0[r] / detJ;
      Jinv(r, 1) = c1[r] / detJ;
      Jinv(r, 2) = c2[r] / detJ;
    }
  }
  for(std::size_t r = 0; r < 3; ++r) {
    // As N0 is one minus the other three, its gradient is minus their sum. Each row of B thus sums
    // to zero, and a uniform field has no gradient. For the corner tetrahedron with unit edges
    // along the axes, row 0 is (-1, 1, 0, 0).
    B(r, 0) = -(Jinv(r, 0) + Jinv(r, 1) + Jinv(r, 2));
    B(r, 1) = Jinv(r, 0);
    B(r, 2) = Jinv(r, 1);
    B(r, 3) = Jinv(r, 2);
  }
}

namespace {

// Calls point(N, B, w) at each of the eight Gauss points, with w already scaled to the element's
// volume, so a callback only has to sum w times its integrand.
template <typename F>
void forGaussPoints(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3, F&& point)
{
  for(std::size_t g = 0; g < 8; ++g) {
    Vector4 N;
    Matrix<3, 4, double> B;
    double detJ = 0;
    getTetraFEMcoeffIsoparm(p0, p1, p2, p3, GaussPointsTetra[g], N, B, detJ);
    // detJ is negative when the nodes are ordered the other way round. The volume needs its
    // magnitude, while the gradients were formed with the signed value and stay correct.
    point(N, B, GaussWeightsTetra[g] * std::fabs(detJ));
  }
}

// The element's positions: through its cached index records where they are bound (the diffusion
// provider binds them with the solver caches), else looked up without inserting.
struct Positions
{
  // With false, diffusion::jacobian takes closedK(), the same stiffness as timeDerivative, so the
  // Jacobian matches the derivative it belongs to.
  static constexpr bool gaussJacobian = false;  // the diffusion-only Jacobian's stiffness
  Point3d p[4];
  Positions(const MorphogenTetra& e, const IndexAttr& indexAttr)
  {
    for(std::size_t i = 0; i < 4; ++i)
      p[i] = e.indexData[i] ? e.indexData[i]->pos : indexAttr[e.vertices[i]].pos;
  }
  Matrix4x4 closedK() const { return tetraBasisPartials(p[0], p[1], p[2], p[3]); }
  Matrix4x4 gaussK() const { return tetraBasisPartialsGauss(p[0], p[1], p[2], p[3]); }
  Matrix4x4 mass() const { return tetraDecayTerm(p[0], p[1], p[2], p[3]); }
  Vector4 load() const { return tetraProdTerm(p[0], p[1], p[2], p[3]); }
};

} // namespace

// Integrates grad Ni . grad Nj by summing over the Gauss points. The integrand is constant here,
// so the result agrees with tetraBasisPartials up to rounding. For the unit corner tetrahedron
// node 0 has gradient (-1, -1, -1), so K(0, 0) is 3/6 = 0.5 and K(0, 1) is -1/6.
Matrix4x4 tetraBasisPartialsGauss(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3)
{
  Matrix4x4 K;
  forGaussPoints(p0, p1, p2, p3, [&](const Vector4&, const Matrix<3, 4, double>& B, double w) {
    for(std::size_t i = 0; i < 4; ++i)
      for(std::size_t j = 0; j < 4; ++j)
        K(i, j) += w * (B(0, i) * B(0, j) + B(1, i) * B(1, j) + B(2, i) * B(2, j));
  });
  return K;
}

Matrix4x4 tetraBasisPartials(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3)
{
  const Point3d e1 = p1 - p0, e2 = p2 - p0, e3 = p3 - p0;
  const Vector<12, double> G = basisGradientTetra(e1, e2, e3);
  // One sixth of the absolute triple product of the edges is the volume, whichever way the nodes
  // are ordered.
  const double V = std::fabs((e1 ^ e2) * e3) * 0.16666666666666666;
  Matrix4x4 K;
  // G holds three gradient components per node, those of node i starting at 3 * i.
  for(std::size_t i = 0; i < 4; ++i)
    for(std::size_t j = 0; j < 4; ++j)
      K(i, j) = V * (G[3 * i] * G[3 * j] + G[3 * i + 1] * G[3 * j + 1] + G[3 * i + 2] * G[3 * j + 2]);
  return K;
}

// Integrates Ni Nj, without the decay constant, which the assembly multiplies in. The products are
// quadratic and the rule integrates them up to rounding: volume/10 on the diagonal and volume/20
// elsewhere, so that all sixteen entries sum to the volume.
Matrix4x4 tetraDecayTerm(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3)
{
  Matrix4x4 M;
  forGaussPoints(p0, p1, p2, p3, [&](const Vector4& N, const Matrix<3, 4, double>&, double w) {
    for(std::size_t i = 0; i < 4; ++i)
      for(std::size_t j = 0; j < 4; ++j)
        M(i, j) += w * N[i] * N[j];
  });
  return M;
}

// Integrates each Ni, which gives every node a quarter of the volume; the production rate is
// applied later by the assembly.
Vector4 tetraProdTerm(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3)
{
  Vector4 F;
  forGaussPoints(p0, p1, p2, p3, [&](const Vector4& N, const Matrix<3, 4, double>&, double w) {
    for(std::size_t i = 0; i < 4; ++i)
      F[i] += w * N[i];
  });
  return F;
}

// Adds -D K to the element's Jacobian entries. The problem is linear, so the concentrations are
// not read; a null morphogenAttr still throws a QString before anything is added. indexAttr must
// not be null, since the kernel dereferences it.
bool calcDiffusionJacobian(const MorphogenTetra& element, const IndexAttr* indexAttr,
                           const MorphogenAttr* morphogenAttr, double D)
{
  return diffusion::jacobian<Positions>(element, indexAttr, morphogenAttr, D);
}

// Takes no production rate: constant production does not depend on the concentrations and so drops
// out of the Jacobian.
bool calcDiffusionProdDecayJacobian(const MorphogenTetra& element, const IndexAttr* indexAttr,
                                    const MorphogenAttr* morphogenAttr, double D, double decay)
{
  return diffusion::prodDecayJacobian<Positions>(element, indexAttr, morphogenAttr, D, decay);
}

// Runs the production and decay kernel with both constants zero, which makes timeDerivative skip
// the mass and load integrals.
bool calcDiffusionDerivatives(const MorphogenTetra& element, const IndexAttr* indexAttr,
                              const MorphogenAttr* morphogenAttr, double D)
{
  return diffusion::derivatives<Positions>(element, indexAttr, morphogenAttr, D);
}

bool calcDiffusionProdDecayDerivatives(const MorphogenTetra& element, const IndexAttr* indexAttr,
                                       const MorphogenAttr* morphogenAttr, double D, double P, double decay)
{
  return diffusion::prodDecayDerivatives<Positions>(element, indexAttr, morphogenAttr, D, P, decay);
}

// Reads the concentrations through four bound records instead of map lookups. They must be
// non-null and in the order of element.vertices.
bool calcDiffusionProdDecayDerivatives(const MorphogenTetra& element, const IndexAttr& indexAttr,
                                       const MorphogenData* const* values, double D, double P, double decay)
{
  return diffusion::prodDecayDerivatives<Positions>(element, indexAttr, values, D, P, decay);
}

bool calcDiffusionProdDecayDerivativesDirect(const MorphogenTetra& element, const IndexAttr* indexAttr,
                                             const MorphogenAttr* morphogenAttr,
                                             const MorphogenDirichletAttr* dirichletAttr, double D, double P,
                                             double decay)
{
  // Passing the address of P selects the branch with mass and load even when P is 0, so decay
  // still counts without production.
  return diffusion::direct<Positions>(element, indexAttr, morphogenAttr, dirichletAttr, D, &P, decay);
}

bool calcDiffusionDerivativesDirect(const MorphogenTetra& element, const IndexAttr* indexAttr,
                                    const MorphogenAttr* morphogenAttr, const MorphogenDirichletAttr* dirichletAttr,
                                    double D)
{
  // The null production pointer selects pure diffusion with the closed-form stiffness. A fixed
  // neighbour of value 2 with D = 1 and K(i, j) = -1/6 adds 1/3 to the free node i.
  return diffusion::direct<Positions>(element, indexAttr, morphogenAttr, dirichletAttr, D, nullptr, 0);
}

} // namespace vlt::fem
