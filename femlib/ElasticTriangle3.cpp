/*
 * Computes plane-stress elasticity, growth and division for a three-node membrane triangle whose
 * reference shape is just three edge lengths. Forces and Jacobians read positions from the bound
 * vertex cache, lay the current and reference triangles in one plane, go from F to strain to
 * stress, and add world-space results atomically to the bound entries. Direction setters, growth
 * and stress read-outs take positions from the index attribute instead. Directions are (cos, sin)
 * pairs in the reference frame, a zero pair meaning isotropic, so growth and division must
 * re-express them for the new shape. Vertices and reference lengths have to be set before the rest
 * is of use.
 */
#include "ElasticTriangle3.h"

#include "Fem.h"
#include "FemElementPayload.hpp"
#include "FemTriangle.h"

#include "base/AtomicDouble.h"
#include "base/QStringStream.h"
#include "cc/CCStructure.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace vlt::fem {

namespace {

// Absolute bound for lengths and length differences. For edges of ordinary size it is far below
// double rounding, so a length difference within it means practically equal numbers.
constexpr double TINY = 1e-25;

using Field = AttrMap<CCIndex, double>;

// Plane-stress constants of the transversely isotropic membrane: axis 1 across the fibre, 2 along
// it, 3 through the thickness. Without a fibre the in-plane moduli are their mean.
struct PlaneStress
{
  double E1 = 0, E2 = 0, E3 = 0, nu12 = 0, nu13 = 0;
  // Tensor shear strain is multiplied by G2, so the factor 2 of engineering shear is already
  // inside it.
  double C11 = 0, C12 = 0, C13 = 0, C22 = 0, C23 = 0, C33 = 0, G2 = 0; // G2 = 2 G

  PlaneStress(const TransIsoMaterial& m, bool fibre)
  {
    const double nu = m.poisson;
    E1 = fibre ? m.youngE1E3 : (m.youngE1E3 + m.youngE2) / 2;
    E2 = fibre ? m.youngE2 : E1;
    E3 = m.youngE1E3;
    // The two ratios add up to 2 nu. With nu = 0.3, youngE1E3 = 100 and youngE2 = 200 and a fibre,
    // nu12 = 0.3 * 100 / 200 = 0.15 and nu13 = 0.6 - 0.15 = 0.45.
    if(E1 != E2) {
      nu12 = nu * E1 / E2;
      nu13 = 2 * nu - nu12;
    } else
      nu12 = nu13 = nu;
    // Common denominator of the stiffnesses. For equal moduli the bracket is (1 + nu)^2 (1 - 2
    // nu), which reaches zero at nu = 0.5, so the Poisson ratio has to stay below that or the
    // constants are not finite.
    const double delta = (1 - 2 * nu * nu12 - nu13 * nu13 - 2 * nu * nu12 * nu13) / (E1 * E2 * E3);
    C11 = (1 - nu * nu12) / (E2 * E3 * delta);
    C12 = nu * (1 + nu13) / (E2 * E3 * delta);
    C13 = (nu13 + nu * nu12) / (E2 * E3 * delta);
    C22 = (1 - nu13 * nu13) / (E1 * E3 * delta);
    C23 = nu12 * (1 + nu13) / (E1 * E3 * delta);
    C33 = (1 - nu * nu12) / (E1 * E2 * delta);
    G2 = E1 / (1 + nu);
  }
  // Solves C13 e11 + C23 e22 + C33 e33 = 0 for e33, the condition that no stress acts through the
  // thickness. For equal moduli and nu = 0.3, a strain of 0.01 along one axis gives e33 = -0.01 *
  // 0.3 / 0.7, about -0.0043.
  double thicknessStrain(const Point3d& e) const { return -(C13 * e[0] + C23 * e[1]) / C33; }
  // Stress (11, 22, 12) of the in-plane strain (11, 22, 12 tensor shear).
  Point3d stress(const Point3d& e) const
  {
    const double e33 = thicknessStrain(e);
    return Point3d(C11 * e[0] + C12 * e[1] + C13 * e33, C12 * e[0] + C22 * e[1] + C23 * e33, G2 * e[2]);
  }
  void print() const
  {
    std::cerr << " " << std::endl
              << "Stiffness Matrix [0] " << C11 << " " << C12 << " " << C13 << " " << 0 << std::endl
              << "Stiffness Matrix [1] " << C12 << " " << C22 << " " << C23 << " " << 0 << std::endl
              << "Stiffness Matrix [2] " << 0 << " " << 0 << " " << 0 << " " << G2 << std::endl
              << " " << std::endl
              << "Gxy " << G2 / 2 << std::endl
              << "nuxy " << nu12 << std::endl
              << "nuzx " << nu13 << std::endl
              << " " << std::endl;
  }
};

// A stored direction is either a unit pair or zero, so a norm just under 1 separates the two while
// allowing for rounding.
bool hasFibre(const ElasticTriangle3& e) { return norm(e.e2Dir) > 0.999999; }
Point2d fibre(const ElasticTriangle3& e) { return hasFibre(e) ? e.e2Dir : Point2d(1, 0); }

// Rotation of the reference frame that takes the unit axis (c, s) onto +y.
Matrix2d toY(const Point2d& cs) { return Matrix2d(cs[1], -cs[0], cs[0], cs[1]); }

// rot takes world vectors into the triangle's plane, so its transpose brings a plane vector back
// to world space, with no component along the normal.
Point3d lifted(const Matrix3d& rot, const Point2d& v) { return rot.transpose() * Point3d(v[0], v[1], 0); }

// Positions of the three vertices; the look-up inserts nothing.
void positions(const ElasticTriangle3& e, const IndexAttr& ia, Point3d p[3])
{
  for(int i = 0; i < 3; ++i)
    p[i] = ia[e.vertices[i]].pos;
}
// Same look-up for the stress and growth-strain read-outs, which hold the index attribute
// non-const.
void positions(const ElasticTriangle3& e, IndexAttr& ia, Point3d p[3])
{
  for(int i = 0; i < 3; ++i)
    p[i] = ia[e.vertices[i]].pos;
}

bool restLengthZero(const Point3d& L) { return L[0] < TINY || L[1] < TINY || L[2] < TINY; }

// Whether every current edge length equals the reference one within the tolerance.
bool atRest(const Point3d p[3], const Point3d& L, bool strict)
{
  for(int i = 0; i < 3; ++i) {
    // Edge i runs from vertex i to vertex i + 1, the order in which restLen is stored (0-1, 1-2,
    // 2-0).
    const double d = std::fabs(norm(p[(i + 1) % 3] - p[i]) - L[i]);
    // The two forms differ only for a difference of exactly TINY, which counts as rest in the
    // loose form alone. Written as negations, both treat a NaN position as not at rest.
    if(strict ? !(d < TINY) : !(d <= TINY))
      return false;
  }
  return true;
}

// The membrane in its current plane: plane coordinates, reference coordinates (in the fibre frame
// when asked) and F.
struct PlaneState
{
  // Current (c) and reference (r) corners share one plane. The columns of Bx and By follow the
  // force vector f: entry 2i + k belongs to vertex i and plane axis k. Bx holds the derivatives of
  // the first column of F, By those of the second.
  Point2d c[3], r[3];
  Matrix3d rot;
  double area = 0;
  Matrix2d F;
  Matrix<3, 6, double> B;
  Matrix<2, 6, double> Bx, By;
};

void planeState(const Point3d p[3], const Point3d& L, const Matrix2d* frame, PlaneState& s)
{
  triPlaneCoordRefCurr(p[0], p[1], p[2], L[0], L[1], L[2], s.c[0], s.c[1], s.c[2], s.r[0], s.r[1], s.r[2], s.rot,
                       s.area, false);
  // Only the reference corners turn into the fibre frame, and this must happen before F is
  // computed. F then has the fibre as its second column, while the current corners still match
  // rot, which lifts results back to world space.
  if(frame)
    for(Point2d& r : s.r)
      r = *frame * r;
  triDeformationGradient(s.c[0], s.c[1], s.c[2], s.r[0], s.r[1], s.r[2], s.F, s.B, s.Bx, s.By);
}

Point3d greenStrain(const Matrix2d& F)
{
  // (F^T F - I) / 2, which a rigid rotation leaves at zero. A stretch of 1.1 along the first axis
  // gives (1.21 - 1) / 2 = 0.105.
  return Point3d((F(0, 0) * F(0, 0) + F(1, 0) * F(1, 0) - 1) / 2, (F(0, 1) * F(0, 1) + F(1, 1) * F(1, 1) - 1) / 2,
                 (F(0, 0) * F(0, 1) + F(1, 0) * F(1, 1)) / 2);
}

void rowsOf(const Matrix3d& X, Point3d p[3])
{
  for(int i = 0; i < 3; ++i)
    p[i] = Point3d(X(i, 0), X(i, 1), X(i, 2));
}

// Common preamble of the force and energy evaluations: false for a zero contribution.
bool preamble(const ElasticTriangle3& e, const Point3d p[3])
{
  // Callers answer both cases with a zero result, but only the missing reference shape is printed.
  // A triangle exactly at rest is skipped, so it contributes exact zeros and not rounding noise.
  if(restLengthZero(e.restLen)) {
    std::cerr << "calcStressStrain Error, restlength zero" << std::endl;
    return false;
  }
  return !atRest(p, e.restLen, true);
}

// Row i of the result is the world vector of vertex i, built from plane entries 2i and 2i + 1 of
// f.
Matrix3d lift(const Matrix3d& rot, const Vector<6, double>& f)
{
  Matrix3d out;
  for(int i = 0; i < 3; ++i) {
    const Point3d r = lifted(rot, Point2d(f[2 * i], f[2 * i + 1]));
    for(int k = 0; k < 3; ++k)
      out(i, k) = r[k];
  }
  return out;
}

// Positions come from the bound vertex cache, not from the index attribute, so forces and
// Jacobians see the values the cache holds at the time of the call. X is untouched when the cache
// is not bound.
bool currentValues(const ElasticTriangle3& e, Matrix3d& X, const char* who)
{
  if(!e.cacheBound()) {
    std::cerr << who << " X value cache not set" << std::endl;
    return false;
  }
  for(int i = 0; i < 3; ++i)
    for(int k = 0; k < 3; ++k)
      X(i, k) = e.vertexData[i]->x[k];
  return true;
}

// One null pointer is enough to refuse: addForces writes through all three without further checks.
bool derivativesBound(const ElasticTriangle3& e)
{
  for(const Point3d* d : e.derivatives)
    if(!d)
      return false;
  return true;
}

bool jacobianBound(const ElasticTriangle3& e)
{
  for(const auto& row : e.jacobian)
    for(const auto* b : row)
      if(!b)
        return false;
  return true;
}

// The forces are worked out on a local copy first and added only after both bindings are checked,
// so a refusal leaves the shared entries as they were. The entries are added to, never reset, so
// they must be zeroed before a new assembly.
template <typename Forces> bool addForces(const ElasticTriangle3& e, const TransIsoMaterial& m, Forces forces)
{
  Matrix3d X;
  if(!currentValues(e, X, "calcDerivatives(ElasticTriangle3)"))
    return false;
  if(!derivativesBound(e)) {
    std::cerr << "calcDerivatives(ElasticTriangle3) dX value cache not set" << std::endl;
    return false;
  }
  const Matrix3d f = forces(e, m, X);
  for(int i = 0; i < 3; ++i)
    for(int k = 0; k < 3; ++k)
      atomicAdd((*e.derivatives[i])[k], f(i, k));
  return true;
}

// Central differences of the forces into the blocks: block (m, k) entry (j, i) receives
// d force(m, j) / d x(k, i).
template <typename Forces>
bool addNumericJacobian(const ElasticTriangle3& e, const TransIsoMaterial& mat, double delta, Forces forces)
{
  Matrix3d X;
  if(!currentValues(e, X, "calcJac(ElasticTriangle3)"))
    return false;
  if(!jacobianBound(e)) {
    std::cerr << "calcJac(ElasticTriangle3) J value cache not set" << std::endl;
    return false;
  }
  for(int k = 0; k < 3; ++k)
    for(int i = 0; i < 3; ++i) {
      const double old = X(k, i);
      X(k, i) = old - delta;
      const Matrix3d fm = forces(e, mat, X);
      X(k, i) = old + delta;
      const Matrix3d fp = forces(e, mat, X);
      // Restored from the saved value, since adding and subtracting delta could leave a rounding
      // error that carries into the next column.
      X(k, i) = old;
      // One shifted coordinate fills column i of the three blocks (0, k), (1, k) and (2, k),
      // because moving vertex k changes the force on all three vertices.
      for(int m = 0; m < 3; ++m)
        for(int j = 0; j < 3; ++j)
          atomicAdd((*e.jacobian[m][k])(j, i), (fp(m, j) - fm(m, j)) / (2 * delta));
    }
  return true;
}

// Null fields are skipped. With all three null the sum is 0 at each vertex, the gradient vanishes
// and the caller stores the isotropic zero pair.
double fieldSum(CCIndex v, const Field* m1, const Field* m2, const Field* m3)
{
  double s = 0;
  for(const Field* m : {m1, m2, m3})
    if(m)
      s += (*m)[v];
  return s;
}

// The axes come back as the rows of vectors, which is how liftedTensor reads them.
Point2d symmetricStressAxes(const Matrix2d& sigma, Matrix2d& vectors)
{
  Point2d values;
  calcEigenV(sigma, vectors, values);
  return values;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reference configuration and directions

bool ElasticTriangle3::setRefCfgToCurrent(const IndexAttr& indexAttr, bool setOriginal)
{
  // Without vertices nothing is written, so earlier reference lengths survive a failed call.
  if(!verticesSet()) {
    std::cerr << "FemTriangle::Element::setRefCfgToCurrent Called before vertices set" << std::endl;
    return false;
  }
  Point3d p[3];
  positions(*this, indexAttr, p);
  for(int i = 0; i < 3; ++i)
    restLen[i] = norm(p[i] - p[(i + 1) % 3]);
  // origLen is the shape from which cumulative growth strain is measured, so setting it here
  // discards the growth recorded so far. The stored direction angles are not recomputed by this
  // method.
  if(setOriginal)
    origLen = restLen;
  return true;
}

// Mode 0 takes dir itself, mode 1 the in-plane direction perpendicular to it. Another mode leaves
// the stored pair alone and only reports whether it is usable.
bool ElasticTriangle3::setDir(Point2d& stored, const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol,
                              bool kPar)
{
  if(!verticesSet()) {
    std::cerr << (kPar ? QString("FemTriangle::Element::setKParDir Vertices not set")
                       : QString("FemTriangle::Element::setE2Dir Vertices not set"));
    return false;
  }
  Point3d p[3];
  positions(*this, indexAttr, p);
  if(mode == 0)
    stored = triCurrDirToRefCosSin(p[0], p[1], p[2], restLen, dir, tol);
  else if(mode == 1) {
    // The cross product with the triangle normal turns dir by a right angle within the plane. The
    // normal is not normalised, so k has the in-plane length of dir times twice the triangle's
    // area, and the test against tol below is on that product.
    const Point3d k = dir ^ ((p[1] - p[0]) ^ (p[2] - p[0]));
    stored = norm(k) < tol ? Point2d() : triCurrDirToRefCosSin(p[0], p[1], p[2], restLen, k, tol);
  }
  // A successful conversion gives a unit pair. When it falls short, the pair stays as stored and
  // the call returns false.
  if(norm(stored) <= 1 - tol) {
    if(Verbose > 0)
      std::cerr << (kPar ? "It was not possible to assign the anisotropy angle for Kpar, assigning isotropic "
                           "properties"
                         : "ElasticTriangle3::setE2Dir  It was not possible to assign the anisotropy angle for E2, "
                           "assigning isotropic properties")
                << std::endl;
    return false;
  }
  return true;
}

bool ElasticTriangle3::setE2Dir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol)
{
  return setDir(e2Dir, indexAttr, dir, mode, tol, false);
}

bool ElasticTriangle3::setKParDir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol)
{
  return setDir(kParDir, indexAttr, dir, mode, tol, true);
}

// A membrane keeps a single growth direction. KPer is the in-plane axis across KPar, so there is
// nothing separate to set.
bool ElasticTriangle3::setKPerDir(const IndexAttr&, const Point3d&, int, double)
{
  std::cerr << "Set KPer direction does not work on membrane elements" << std::endl;
  return false;
}

bool ElasticTriangle3::setDirMorphogens(Point2d& stored, const IndexAttr& indexAttr, const Field* m1,
                                        const Field* m2, const Field* m3, int mode, double tol, bool kPar)
{
  if(!verticesSet()) {
    std::cerr << (kPar ? QString("FemTriangle::Element::setKParDir Vertices not set")
                       : QString("FemTriangle::Element::setE2Dir Vertices not set"));
    return false;
  }
  // Only the KPar form throws on an unset reference shape; the E2 form goes on to the conversion.
  if(kPar && norm(restLen) <= 0)
    throw QString("The reference configuration has not been set, plese SetRefConfiguration before proceeding");
  Point3d p[3];
  positions(*this, indexAttr, p);
  std::vector<double> values(3);
  for(int j = 0; j < 3; ++j)
    values[j] = fieldSum(vertices[j], m1, m2, m3);
  // The call gets a copy, so tol keeps its value for the tests that follow.
  double threshold = tol;
  const Point3d g = triangleGradient({p[0], p[1], p[2]}, values, threshold);
  // Equal values at the three vertices, or no fields at all, have no gradient. The stored pair is
  // cleared, which makes the element isotropic and drops the direction it had before.
  if(norm(g) < tol) {
    stored = Point2d();
    if(Verbose > 0)
      std::cerr << (kPar ? "ElasticTriangle3::setKparDirMorphogens the diffusion gradient was not defined or is "
                           "zero, assigning isotropic properties."
                         : "ElasticTriangle3::setE2DirMorphogens the diffusion gradient was not defined or is zero, "
                           "assigning isotropic properties")
                << std::endl;
    return false;
  }
  const Point3d gHat = g / norm(g);
  if(mode == 0)
    stored = triCurrDirToRefCosSin(p[0], p[1], p[2], restLen, gHat, tol);
  else if(mode == 1) {
    // Perpendicular to the gradient within the plane. It is scaled by twice the area, hence the
    // check for a vanishing length before h is normalised.
    const Point3d h = gHat ^ ((p[1] - p[0]) ^ (p[2] - p[0]));
    if(norm(h) < tol) {
      stored = Point2d();
      if(Verbose > 0)
        std::cerr << "ElasticTriangle3::" << (kPar ? "setKParDirMorphogens" : "setE2DirMorphogens")
                  << " the direction orthogonal to the diffusion gradient was not defined, assigning isotropic "
                     "properties"
                  << std::endl;
      return false;
    }
    stored = triCurrDirToRefCosSin(p[0], p[1], p[2], restLen, h / norm(h), tol);
  }
  if(norm(stored) <= 1 - tol) {
    if(Verbose > 0)
      std::cerr << (kPar ? "It was not possible to assign the anisotropy angle for KPar, assigning isotropic "
                           "properties"
                         : "It was not possible to assigne the anisotropy angle for E2 ")
                << std::endl;
    return false;
  }
  return true;
}

bool ElasticTriangle3::setE2DirMorphogens(const IndexAttr& indexAttr, const Field* m1, const Field* m2,
                                          const Field* m3, int mode, double tol)
{
  return setDirMorphogens(e2Dir, indexAttr, m1, m2, m3, mode, tol, false);
}

bool ElasticTriangle3::setKParDirMorphogens(const IndexAttr& indexAttr, const Field* m1, const Field* m2,
                                            const Field* m3, int mode, double tol)
{
  return setDirMorphogens(kParDir, indexAttr, m1, m2, m3, mode, tol, true);
}

bool ElasticTriangle3::setKPerDirMorphogens(const IndexAttr&, const Field*, const Field*, const Field*, int, double)
{
  std::cerr << "Set KPer direction morphogens does not work on membrane elements" << std::endl;
  return false;
}

namespace {
// Unset vertices throw, but a direction that cannot be converted only raises the counter and the
// call still returns true. Callers therefore have to read failures to learn about it. The counter
// is raised atomically because elements may be handled in parallel.
bool directionOnCurrent(ElasticTriangle3& e, const IndexAttr& ia, const Point2d& dir, Point3d& current,
                        int& failures, double tol, const char* who)
{
  if(!e.verticesSet())
    throw QString("FemTriangle::Element::%1 Vertices not set").arg(who);
  Point3d p[3];
  positions(e, ia, p);
  current = triRefCosSinToCurrDir(p[0], p[1], p[2], e.restLen, dir, tol);
  if(norm(current) <= tol)
    atomicIncrement(failures);
  return true;
}
} // namespace

bool computeE2OnCurrent(ElasticTriangle3& element, const IndexAttr& indexAttr, int& failures, double tol)
{
  return directionOnCurrent(element, indexAttr, element.e2Dir, element.e2DirCurrent, failures, tol,
                            "computeE2OnCurrent");
}

bool computeKParOnCurrent(ElasticTriangle3& element, const IndexAttr& indexAttr, int& failures, double tol)
{
  return directionOnCurrent(element, indexAttr, element.kParDir, element.kParDirCurrent, failures, tol,
                            "computeKParOnCurrent");
}

// The gradient is that of the linear field through the three vertex values on the current
// triangle; the tensor is then projected on it.
bool findProjTensor2FieldGrad(const ElasticTriangle3& element, const IndexAttr& indexAttr, SymmetricTensor& tensor,
                              const Field& field, SymmetricTensor& out, double& magnitude, double tol)
{
  if(!element.verticesSet())
    throw QString("FemTriangle::Element::findProjTensor2FieldGrad Vertices not set");
  Point3d p[3];
  positions(element, indexAttr, p);
  std::vector<double> values(3);
  for(int j = 0; j < 3; ++j)
    values[j] = field[element.vertices[j]];
  double threshold = tol;
  const Point3d g = triangleGradient({p[0], p[1], p[2]}, values, threshold);
  return projectOnGradient(g, tensor, out, magnitude, tol);
}

// ---------------------------------------------------------------------------------------------
// Forces and Jacobians

bool hasReferenceShape(const ElasticTriangle3& element) { return !restLengthZero(element.restLen); }

QString referenceShapeProblem(const ElasticTriangle3& element)
{
  // Longest a: the factor b + c - a of Heron's formula vanishes for a flat triangle, and lengths
  // rounded to double cannot tell it from zero below a few units in the last place of a.
  double l[3] = {element.restLen[0], element.restLen[1], element.restLen[2]};
  // Sorting a local array leaves restLen in its edge order, on which the other methods depend.
  std::sort(l, l + 3);
  const double a = l[2], b = l[1], c = l[0];
  // Taking a - b first keeps the small difference exact for nearly flat triangles. Lengths 3, 4, 5
  // give 3 - (5 - 4) = 2 against a bound near 9e-15 and pass; 1, 2, 3 give 0 and are reported.
  // Three zero lengths compare 0 > 0 and are reported too.
  if(!(c - (a - b) > 8 * std::numeric_limits<double>::epsilon() * a))
    return "degenerate reference shape: the triangle has zero area";
  return QString();
}

// Returns the forces as minus the gradient of the elastic energy of a material linear in Green
// strain, one row per vertex. X is taken as an argument, not read from the cache, so that the
// Jacobian can call this with shifted positions.
Matrix3d calcDerivatives(const ElasticTriangle3& element, const TransIsoMaterial& material, const Matrix3d& X)
{
  Point3d p[3];
  rowsOf(X, p);
  if(!preamble(element, p))
    return Matrix3d();
  const PlaneStress c(material, hasFibre(element));
  // PlaneStress puts its stiff axis second, so the fibre has to lie on +y before strains are read.
  const Matrix2d frame = toY(fibre(element));
  PlaneState s;
  planeState(p, element.restLen, &frame, s);
  const Matrix2d& F = s.F;
  const Point3d S = c.stress(greenStrain(F));
  Vector<6, double> f;
  // Reference area times thickness is the volume over which the energy density is integrated; the
  // minus sign turns the energy gradient into a force.
  const double w = -s.area * element.thickness;
  for(int q = 0; q < 6; ++q) {
    // Derivative of the Green strain by plane coordinate q: dE = (dF^T F + F^T dF) / 2, written
    // out per component.
    const double dE11 = F(0, 0) * s.Bx(0, q) + F(1, 0) * s.Bx(1, q);
    const double dE22 = F(0, 1) * s.By(0, q) + F(1, 1) * s.By(1, q);
    const double dE12 = (F(0, 1) * s.Bx(0, q) + F(1, 1) * s.Bx(1, q) + F(0, 0) * s.By(0, q) + F(1, 0) * s.By(1, q)) / 2;
    // The shear term counts twice because the strain tensor holds it at both 12 and 21.
    f[q] = w * (S[0] * dE11 + S[1] * dE22 + 2 * S[2] * dE12);
  }
  return lift(s.rot, f);
}

bool calcDerivs(const ElasticTriangle3& element, const TransIsoMaterial& material)
{
  return addForces(element, material, [](const ElasticTriangle3& e, const TransIsoMaterial& m, const Matrix3d& X) {
    return calcDerivatives(e, m, X);
  });
}

// Only the numerical form exists for membranes. Asking for the analytic one is refused before
// anything is added.
bool calcJac(const ElasticTriangle3& element, const TransIsoMaterial& material, double Delta, bool analytic)
{
  if(analytic) {
    std::cerr << "calcJac(ElasticTriangle3) Triangle membranes cannot have analytic Jacobian" << std::endl;
    return false;
  }
  return addNumericJacobian(element, material, Delta,
                            [](const ElasticTriangle3& e, const TransIsoMaterial& m, const Matrix3d& X) {
                              return calcDerivatives(e, m, X);
                            });
}

// The material must have equal moduli, as no fibre frame is set up here. That check sits in
// calcDerivsBiotStrain and calcJacBiotStrain, not in this function.
Matrix3d calcDerivativesBiotStrain(const ElasticTriangle3& element, const TransIsoMaterial& material,
                                   const Matrix3d& X)
{
  Point3d p[3];
  rowsOf(X, p);
  if(!preamble(element, p))
    return Matrix3d();
  const PlaneStress c(material, hasFibre(element));
  PlaneState s;
  planeState(p, element.restLen, nullptr, s);
  Matrix2d Rp;
  polarDecomposition(s.F, Rp);
  // Turning the reference corners by the rotation part of F removes the rigid rotation. The
  // gradient must then be computed again: the new F is the symmetric stretch, and B belongs to the
  // turned corners.
  for(Point2d& r : s.r)
    r = Rp * r;
  triDeformationGradient(s.c[0], s.c[1], s.c[2], s.r[0], s.r[1], s.r[2], s.F, s.B, s.Bx, s.By);
  // Stretch minus identity, linear where Green strain is quadratic: a stretch of 1.1 gives 0.1
  // here and 0.105 there. F is symmetric now, so one shear entry is enough.
  const Point3d sigma = c.stress(Point3d(s.F(0, 0) - 1, s.F(1, 1) - 1, s.F(0, 1)));
  const Point3d sv(sigma[0], sigma[1], 2 * sigma[2]);
  Vector<6, double> f;
  for(int q = 0; q < 6; ++q)
    f[q] = -s.area * element.thickness * (s.B(0, q) * sv[0] + s.B(1, q) * sv[1] + s.B(2, q) * sv[2]);
  return lift(s.rot, f);
}

namespace {
// Exact comparison: moduli that differ in the last digit already count as anisotropic.
bool refuseAnisotropicBiot(const TransIsoMaterial& m, const char* who)
{
  if(m.youngE1E3 != m.youngE2) {
    std::cerr << QString("%1 Biot strain requires isotropic material").arg(who) << std::endl;
    return true;
  }
  return false;
}
Matrix3d biotForces(const ElasticTriangle3& e, const TransIsoMaterial& m, const Matrix3d& X)
{
  return calcDerivativesBiotStrain(e, m, X);
}
} // namespace

bool calcDerivsBiotStrain(const ElasticTriangle3& element, const TransIsoMaterial& material)
{
  if(refuseAnisotropicBiot(material, "calcDerivsBiotStrain"))
    return false;
  return addForces(element, material, biotForces);
}

bool calcJacBiotStrain(const ElasticTriangle3& element, const TransIsoMaterial& material, double Delta,
                       bool analytic)
{
  if(analytic) {
    std::cerr << "calcJacBiotStrain Triangle membranes cannot have analytic Jacobian" << std::endl;
    return false;
  }
  if(refuseAnisotropicBiot(material, "calcJacBiotStrain"))
    return false;
  return addNumericJacobian(element, material, Delta, biotForces);
}

double calcBiotStrainEnergy(const ElasticTriangle3& element, const TransIsoMaterial& material, const Matrix3d& X)
{
  Point3d p[3];
  rowsOf(X, p);
  // Zero is the true energy at rest; for a missing reference shape it only stands for no
  // contribution and comes with the printed message.
  if(!preamble(element, p))
    return 0;
  const double nu = material.poisson, E = material.youngE1E3;
  const double mu = E / (2 * (1 + nu)), lambda = E * nu / ((1 - 2 * nu) * (1 + nu));
  PlaneState s;
  planeState(p, element.restLen, nullptr, s);
  Matrix2d Rp;
  polarDecomposition(s.F, Rp);
  const Matrix2d eps = Rp.transpose() * s.F - Matrix2d::identity();
  const double tr = eps(0, 0) + eps(1, 1);
  return (mu * (eps(0, 0) * eps(0, 0) + 2 * eps(0, 1) * eps(1, 0) + eps(1, 1) * eps(1, 1)) + lambda / 2 * tr * tr)
         * element.thickness * s.area;
}

// Differentiates calcBiotStrainEnergy numerically, one coordinate at a time. X is passed by value,
// so the shifts never reach the caller.
Matrix3d calcDerivsBiotNumerically(const ElasticTriangle3& element, const TransIsoMaterial& material, Matrix3d X,
                                   double delta)
{
  Matrix3d f;
  for(int k = 0; k < 3; ++k)
    for(int i = 0; i < 3; ++i) {
      const double old = X(k, i);
      X(k, i) = old - delta;
      const double em = calcBiotStrainEnergy(element, material, X);
      X(k, i) = old + delta;
      const double ep = calcBiotStrainEnergy(element, material, X);
      X(k, i) = old;
      // Lower minus upper energy, so the result is already the force, minus the gradient.
      f(k, i) = (em - ep) / (2 * delta);
    }
  return f;
}

// Form for the bound cache; it fetches X and hands over to the overload below. On false, M and g
// are left untouched.
bool calcLagrangeIndentationDerivatives(const ElasticTriangle3& element, const Point3d& centre, double radius,
                                        double lambda, Matrix3d& M, Point3d& g)
{
  if(restLengthZero(element.restLen)) {
    std::cerr << "calcStressStrain Error, restlength zero" << std::endl;
    return false;
  }
  Matrix3d X;
  if(!currentValues(element, X, "calcLagrangeIndentationDerivatives(ElasticTriangle3)"))
    return false;
  return calcLagrangeIndentationDerivatives(element, X, centre, radius, lambda, M, g);
}

bool calcLagrangeIndentationDerivatives(const ElasticTriangle3& element, const Matrix3d& X, const Point3d& centre,
                                        double radius, double lambda, Matrix3d& M, Point3d& g)
{
  if(restLengthZero(element.restLen)) {
    std::cerr << "calcStressStrain Error, restlength zero" << std::endl;
    return false;
  }
  Point3d p[3];
  rowsOf(X, p);
  const Point3d cc = (p[0] + p[1] + p[2]) / 3.0;
  PlaneState s;
  planeState(p, element.restLen, nullptr, s);
  const double area = norm((p[1] - p[0]) ^ (p[2] - p[0])) / 2;
  // Assigned, not added: the first entry carries the constraint value, weighted with the current
  // area, and the other two are zero.
  g = Point3d(area * (normsq(cc - centre) - radius * radius), 0, 0);
  const Matrix2d& F = s.F;
  const double detF = det(F);
  const Point3d off = s.rot * (cc - centre);
  const Point2d d(off[0], off[1]);
  // Columns 1 and 2 are read below as the derivatives of each vertex's shape function along
  // reference x and y.
  const Matrix3d N = basisGradient(s.r[1] - s.r[0], s.r[2] - s.r[0]);
  const double gap = normsq(d) - radius * radius;
  for(int i = 0; i < 3; ++i) {
    const double b = N(i, 1), c = N(i, 2);
    // Change of det F when vertex i moves in the plane. Moving it along x adds b to F(0, 0) and c
    // to F(0, 1), so det F changes by F(1, 1) b - F(1, 0) c; the y entry follows in the same way.
    const Point2d dDet(F(1, 1) * b - F(1, 0) * c, F(0, 0) * c - F(0, 1) * b);
    // Product rule over area and distance. Current area is s.area times det F, and the centroid
    // follows one vertex by a third, so a move of 0.3 shifts it by 0.1.
    const Point2d m = lambda * s.area * (gap * dDet + detF * 2.0 * d * (1.0 / 3));
    const Point3d r = lifted(s.rot, m);
    for(int k = 0; k < 3; ++k)
      M(i, k) = r[k];
  }
  return true;
}

// Entry (i, j) is the dot product of axis i of the first frame with axis j of the second, so R
// turns components in the second frame into components in the first. The vectors of each pair must
// be non-zero and perpendicular; a pair that is not perpendicular is only reported and still used.
Matrix3d rotateXZ(Point3d x0, Point3d z0, Point3d x1, Point3d z1)
{
  if(std::fabs(x0 * z0) > 1e-12)
    std::cerr << "rotateXZ, bad initial vectors, dot product: " << x0 * z0 << std::endl;
  if(std::fabs(x1 * z1) > 1e-12)
    std::cerr << "rotateXZ, bad final vectors, dot product: " << x1 * z1 << std::endl;
  x0 = x0 / norm(x0);
  z0 = z0 / norm(z0);
  x1 = x1 / norm(x1);
  z1 = z1 / norm(z1);
  const Point3d a[3] = {x0, z0 ^ x0, z0}, b[3] = {x1, z1 ^ x1, z1};
  Matrix3d R;
  for(int i = 0; i < 3; ++i)
    for(int j = 0; j < 3; ++j)
      R(i, j) = a[i] * b[j];
  return R;
}

// Zero gives 0, and so does NaN, since both comparisons fail.
double sgn(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

// ---------------------------------------------------------------------------------------------
// Growth

Matrix2d AxisToYRotation(Point2d axis, double tol)
{
  if(tol > norm(axis))
    return Matrix2d::identity();
  return toY(axis);
}

// Turns Green strain into relative elongation: 0.105 gives sqrt(1.21) - 1 = 0.1. Compression and
// zero give 0, so shortened elements do not grow from strain.
double StrainToEngStrain(double E) { return E > 0 ? std::sqrt(2 * E + 1) - 1 : 0; }

namespace {

// Green strain of the current triangle against the (rotated) reference points: F, and the
// principal strains in the columns of S (directions in 0 and 1, values in 2).
void growthFrameStrain(const Point3d p[3], const Point3d& L, const Point2d R[3], Matrix2d& F, Matrix3d& S)
{
  Point2d c[3], r[3];
  Matrix3d rot;
  double area = 0;
  triPlaneCoordRefCurr(p[0], p[1], p[2], L[0], L[1], L[2], c[0], c[1], c[2], r[0], r[1], r[2], rot, area, true);
  // Strain is taken against the corners R passed in, not against the r just computed, so F and the
  // principal axes come out in the caller's rotated frame.
  triGreenStrain(c[0], c[1], c[2], R[0], R[1], R[2], F, S);
}

// The strain-driven part of the rate tensor (isotropic and directional rates). The isotropic
// rates of the two principal axes are returned for the warnings.
Matrix2d strainRates(const Growth& g, bool kPar, const Point3d p[3], const Point3d& L, const Point2d R[3],
                     Point2d& isoRates, Point2d& engPrincipal)
{
  Matrix2d K;
  Matrix2d F;
  Matrix3d S;
  growthFrameStrain(p, L, R, F, S);
  if(g.kIsoStrain != 0)
    for(int k = 0; k < 2; ++k) {
      const Point2d a(S(0, k), S(1, k));
      engPrincipal[k] = StrainToEngStrain(S(k, 2));
      // Only strain above the threshold drives growth. With kIsoStrain = 2, a threshold of 0.05
      // and an elongation of 0.1 the rate is 2 * 0.05 = 0.1.
      isoRates[k] = g.kIsoStrain * std::max(engPrincipal[k] - g.kIsoStrainThresh, 0.0);
      for(int i = 0; i < 2; ++i)
        for(int j = 0; j < 2; ++j)
          K(i, j) += isoRates[k] * a[i] * a[j];
    }
  if(g.kParStrain != 0 || g.kPerStrain != 0) {
    const Point3d E = greenStrain(F);
    double rPar = g.kParStrain, rPer = g.kPerStrain, tPar = g.kParStrainThresh, tPer = g.kPerStrainThresh;
    // Without a KPar direction there is no axis to tell the two rates apart, so both axes get the
    // mean rate and the mean threshold.
    if(!kPar) {
      rPar = rPer = (g.kParStrain + g.kPerStrain) / 2;
      tPar = tPer = (g.kParStrainThresh + g.kPerStrainThresh) / 2;
    }
    // R is turned so that KPar lies on y: the first strain is across it and takes the KPer rate,
    // the second is along it and takes the KPar rate.
    K(0, 0) += rPer * std::max(StrainToEngStrain(E[0]) - tPer, 0.0);
    K(1, 1) += rPar * std::max(StrainToEngStrain(E[1]) - tPar, 0.0);
  }
  return K;
}

Point3d flat(const Point2d& v) { return Point3d(v[0], v[1], 0); }

Point3d lengthsOf(const Point2d R[3])
{
  // Same edge order as restLen: 0-1, 1-2, 2-0.
  return Point3d(norm(R[1] - R[0]), norm(R[2] - R[1]), norm(R[2] - R[0]));
}

} // namespace

// Builds the reference corners from the stored lengths, stretches them by G = I + dt K and reads
// the lengths back. The element is written only after G has passed its check, so false means
// nothing changed.
bool growElement(ElasticTriangle3& element, const Growth& growth, const IndexAttr& indexAttr, double dt,
                 int& e2Failures, int& kParFailures, double tol)
{
  Point2d R[3];
  triLenToRef(element.restLen[0], element.restLen[1], element.restLen[2], R[0], R[1], R[2]);
  const bool kPar = norm(element.kParDir) > tol;
  // Growth is worked out with KPar on +y. The corners and E2 must turn by the same Q, or their
  // angle to each other would be lost.
  const Matrix2d Q = kPar ? toY(element.kParDir) : Matrix2d::identity();
  for(Point2d& r : R)
    r = Q * r;
  const Point2d e2 = Q * element.e2Dir;
  Matrix2d K;
  if(growth.kPar != 0 || growth.kPer != 0) {
    const double m = (growth.kPar + growth.kPer) / 2;
    // With kPar = 2 and kPer = 0, an element with a direction gets rates 0 and 2; without one it
    // gets 1 along both axes.
    K(0, 0) = kPar ? growth.kPer : m;
    K(1, 1) = kPar ? growth.kPar : m;
  }
  // Purely isotropic growth scales the triangle evenly and keeps all angles, so the stored
  // directions can stay. Any other rate may shear the shape and calls for new angles.
  const bool reoriented = growth.kPar != 0 || growth.kPer != 0 || growth.kParStrain != 0 || growth.kPerStrain != 0
                          || growth.kIsoStrain != 0;
  if(growth.kIsoStrain != 0 || growth.kParStrain != 0 || growth.kPerStrain != 0) {
    Point3d p[3];
    positions(element, indexAttr, p);
    Point2d iso, eng;
    K += strainRates(growth, kPar, p, element.restLen, R, iso, eng);
    if(growth.kIsoStrain != 0) {
      // Growth in one step beyond the strain that drives it is only reported; it is still applied.
      // The two values are filled by strainRates just when kIsoStrain is non-zero, hence the
      // enclosing test.
      if(eng[0] < dt * iso[0])
        std::cerr << "KPar growth:" << dt * iso[0] << " is greater than strain:" << eng[0] << std::endl;
      if(eng[1] < dt * iso[1])
        std::cerr << "KPer growth:" << dt * iso[1] << " is greater than strain:" << eng[1] << std::endl;
    }
  }
  if(growth.kIso != 0) {
    K(0, 0) += growth.kIso;
    K(1, 1) += growth.kIso;
  }
  const Matrix2d G = Matrix2d::identity() + dt * K;
  // With dt = 0.1 a rate of 2 gives a factor of 1.2, but a rate of -10 gives 0 and would flatten
  // the triangle. This has to come before the first write to the element.
  if(!stretchesEveryDirection(G))
    return false;
  for(Point2d& r : R)
    r = G * r;
  if(reoriented) {
    if(norm(element.e2Dir) > tol) {
      Point2d cs;
      // The direction is carried along by G like a material line, then measured again in the frame
      // of the grown corners. A failure is counted while the growth itself goes through.
      if(!getCosSinRef3Positions(flat(R[0]), flat(R[1]), flat(R[2]), flat((G * e2).normalized()), cs, tol))
        atomicIncrement(e2Failures);
      element.e2Dir = cs;
    }
    if(kPar) {
      Point2d cs;
      if(!getCosSinRef3Positions(flat(R[0]), flat(R[1]), flat(R[2]), flat((G * Point2d(0, 1)).normalized()), cs,
                                 tol))
        atomicIncrement(kParFailures);
      element.kParDir = cs;
    }
  }
  element.restLen = lengthsOf(R);
  return true;
}

// Sets Q as well as the rates, so growElementV2 has to call it before it rotates the corners. With
// kPar = 2, kPer = 0 and kIso = 1 the diagonal is (1, 3) with a direction and (2, 2) without.
Matrix2d GrowthTensorKParPer(const Growth& growth, const ElasticTriangle3& element, double tol, Matrix2d& Q)
{
  Q = AxisToYRotation(element.kParDir, tol);
  if(norm(element.kParDir) > tol)
    return Matrix2d(growth.kPer + growth.kIso, 0, 0, growth.kPar + growth.kIso);
  const double m = (growth.kPar + growth.kPer) / 2 + growth.kIso;
  return Matrix2d(m, 0, 0, m);
}

// R0, R1 and R2 must already be rotated by the Q of GrowthTensorKParPer, since the strain along
// KPar is read from the y axis. The result is a rate; the caller multiplies it by dt.
Matrix2d StrainBasedGrowthKParPer(const Growth& growth, const ElasticTriangle3& element, const Point3d& p0,
                                  const Point3d& p1, const Point3d& p2, double L0, double L1, double L2,
                                  const Point2d& R0, const Point2d& R1, const Point2d& R2, double tol)
{
  if(growth.kIsoStrain == 0 && growth.kParStrain == 0 && growth.kPerStrain == 0)
    return Matrix2d();
  const Point3d p[3] = {p0, p1, p2};
  const Point2d R[3] = {R0, R1, R2};
  Point2d iso, eng;
  return strainRates(growth, norm(element.kParDir) > tol, p, Point3d(L0, L1, L2), R, iso, eng);
}

// The points are the grown corners, while dir is the direction before growth, in the same rotated
// frame. Failure gives the zero pair, so the element turns isotropic for that direction.
Point2d UpdateDirection(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Matrix2d& G, Point2d dir,
                        const Point2d&, double tol)
{
  Point2d cs;
  if(!getCosSinRef3Positions(p0, p1, p2, flat((G * dir).normalized()), cs, tol)) {
    std::cerr << "Problem with updating direction" << std::endl;
    return Point2d();
  }
  return cs;
}

void GrowElementByTensor(ElasticTriangle3& element, const Matrix2d& G, const Matrix2d& Q, Point2d& R0, Point2d& R1,
                         Point2d& R2, double tol)
{
  // The corners are grown in place first, because the directions and lengths below are measured on
  // the new shape.
  R0 = G * R0;
  R1 = G * R1;
  R2 = G * R2;
  // The stored E2 angle belongs to the unrotated frame and needs Q; KPar lies on (0, 1) in the
  // rotated frame.
  element.e2Dir = UpdateDirection(flat(R0), flat(R1), flat(R2), G, Q * element.e2Dir, element.e2Dir, tol);
  element.kParDir = UpdateDirection(flat(R0), flat(R1), flat(R2), G, Point2d(0, 1), element.kParDir, tol);
  const Point2d R[3] = {R0, R1, R2};
  element.restLen = lengthsOf(R);
}

bool growElementV2(ElasticTriangle3& element, const Growth& growth, const IndexAttr& indexAttr, double dt,
                   double tol)
{
  Point2d R[3];
  triLenToRef(element.restLen[0], element.restLen[1], element.restLen[2], R[0], R[1], R[2]);
  Matrix2d Q;
  // Q is filled by this call and used in the next loop, so the two cannot change places.
  const Matrix2d constant = GrowthTensorKParPer(growth, element, tol, Q);
  for(Point2d& r : R)
    r = Q * r;
  Point3d p[3];
  positions(element, indexAttr, p);
  const Matrix2d S = StrainBasedGrowthKParPer(growth, element, p[0], p[1], p[2], element.restLen[0],
                                              element.restLen[1], element.restLen[2], R[0], R[1], R[2], tol);
  const Matrix2d G = Matrix2d::identity() + dt * (constant + S);
  GrowElementByTensor(element, G, Q, R[0], R[1], R[2], tol);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Outputs

namespace {

// Shared steps of the two stress outputs up to the deformation gradient; false with the result
// in `result` when the outputs stay zero.
bool stressSetup(IndexAttr& ia, ElasticTriangle3& e, const TransIsoMaterial& m, const char* unsetText, Point3d p[3],
                 PlaneState& s, bool& result)
{
  // Cleared before any check, so an element that fails or is at rest does not keep the values of
  // an earlier run.
  e.stress = SymmetricTensor();
  e.strain = SymmetricTensor();
  result = false;
  if(!e.verticesSet()) {
    std::cerr << unsetText << std::endl;
    return false;
  }
  if(restLengthZero(e.restLen)) {
    std::cerr << "calcStressStrain Error, restlength zero" << std::endl;
    return false;
  }
  positions(e, ia, p);
  // From here on an early return means success: a triangle at rest has zero stress and strain, and
  // the caller passes on true.
  result = true;
  if(atRest(p, e.restLen, false))
    return false;
  const PlaneStress c(m, hasFibre(e));
  if(Verbose > 1)
    c.print();
  const Matrix2d frame = toY(fibre(e));
  planeState(p, e.restLen, &frame, s);
  // The fibre lies on y in the reference frame, so F (0, 1) is its image in the current plane. It
  // is not normalised: its length is the fibre's stretch.
  e.e2DirCurrent = lifted(s.rot, s.F * Point2d(0, 1));
  return true;
}

// The argument is the squared stretch 2 e33 + 1, so e33 = -0.5 or less would mean no thickness
// left. That case is printed and answered with a fixed positive stretch, which keeps the division
// in cauchy finite.
double thicknessStretch(double squared)
{
  if(squared <= TINY) {
    std::cerr << QString("The Poisson effect is too big and violateds KL-zeroInThickness Stress, please reduce the "
                         "Poisson coefficient or increase the stiffness")
              << std::endl;
    return 0.31622776601683794;
  }
  return std::sqrt(squared);
}

SymmetricTensor liftedTensor(const Matrix3d& rot, const Matrix2d& axes, const Point3d& values)
{
  return SymmetricTensor(lifted(rot, Point2d(axes(0, 0), axes(0, 1))), lifted(rot, Point2d(axes(1, 0), axes(1, 1))),
                         values);
}

Matrix2d cauchy(const Matrix2d& F, const Point3d& S, double stretch3)
{
  const Matrix2d Sm(S[0], S[2], S[2], S[1]);
  // F S F^T divided by the volume ratio. The in-plane det F lacks the thickness direction, so its
  // stretch is multiplied in.
  return F * Sm * F.transpose() / (det(F) * stretch3);
}

} // namespace

bool calcStressStrain(IndexAttr& indexAttr, ElasticTriangle3& element, const TransIsoMaterial& material, bool biot)
{
  if(biot)
    return calcStressBiotStrain(indexAttr, element, material);
  Point3d p[3];
  PlaneState s;
  bool result = false;
  if(!stressSetup(indexAttr, element, material, "calcStressStrainTriangle Vertex in element not set", p, s, result))
    return result;
  const PlaneStress c(material, hasFibre(element));
  const Point3d E = greenStrain(s.F);
  const double e33 = c.thicknessStrain(E);
  const double l3 = thicknessStretch(2 * e33 + 1);
  Matrix2d axes;
  const Point2d sv = symmetricStressAxes(cauchy(s.F, c.stress(E), l3), axes);
  // The third value is zero because the thickness strain was chosen to cancel the stress through
  // the membrane.
  element.stress = liftedTensor(s.rot, axes, Point3d(sv[0], sv[1], 0));
  Matrix2d w;
  Point2d mu;
  // The eigenvalues of F F^T are squared stretches, and its eigenvectors lie in the current plane,
  // so they can be lifted directly. A value of 1.21 reads as a strain of 0.105.
  calcEigenV(s.F * s.F.transpose(), w, mu);
  element.strain = liftedTensor(s.rot, w, Point3d((mu[0] - 1) / 2, (mu[1] - 1) / 2, e33));
  return true;
}

bool calcStressBiotStrain(IndexAttr& indexAttr, ElasticTriangle3& element, const TransIsoMaterial& material)
{
  // Refused before stressSetup clears the tensors, so the element keeps its former stress and
  // strain.
  if(refuseAnisotropicBiot(material, "calcStressBiotStrain(ElasticTriangle3)"))
    return false;
  Point3d p[3];
  PlaneState s;
  bool result = false;
  if(!stressSetup(indexAttr, element, material, "calcStressBiotStrain(ElasticTriangle3) Vertex in element not set",
                  p, s, result))
    return result;
  const PlaneStress c(material, hasFibre(element));
  Matrix2d Rp;
  polarDecomposition(s.F, Rp);
  // U is symmetric and lies in the reference frame, so three entries describe the strain.
  const Matrix2d U = Rp.transpose() * s.F;
  const Point3d eps(U(0, 0) - 1, U(1, 1) - 1, U(0, 1));
  const double e33 = c.thicknessStrain(eps);
  const double l3 = 1 + e33;
  if(l3 <= TINY)
    thicknessStretch(l3);
  Matrix2d axes;
  const Point2d sv = symmetricStressAxes(cauchy(s.F, c.stress(eps), l3), axes);
  element.stress = liftedTensor(s.rot, axes, Point3d(sv[0], sv[1], 0));
  Matrix2d a;
  Point2d u;
  calcEigenV(U, a, u);
  // The eigenvectors of U are reference directions; Rp turns them into the current plane before
  // they are lifted to world space.
  const Point2d a1 = Rp * Point2d(a(0, 0), a(0, 1)), a2 = Rp * Point2d(a(1, 0), a(1, 1));
  element.strain = SymmetricTensor(lifted(s.rot, a1), lifted(s.rot, a2), Point3d(u[0] - 1, u[1] - 1, e33));
  return true;
}

bool calcCumulativeGrowthStrain(IndexAttr& indexAttr, ElasticTriangle3& element, Matrix3d& growthStrain,
                                Matrix3d& totalStrain)
{
  if(!element.verticesSet()) {
    std::cerr << "calcStressStrainTriangle Vertex in element not set" << std::endl;
    return false;
  }
  if(restLengthZero(element.restLen)) {
    std::cerr << "calcCumGrowth Error, restlength zero" << std::endl;
    return false;
  }
  if(restLengthZero(element.origLen)) {
    std::cerr << "calcCumGrowth Error, originrestlength zero" << std::endl;
    return false;
  }
  Point3d p[3];
  positions(element, indexAttr, p);
  const Point3d &L = element.restLen, &O = element.origLen;
  // Both the current and the reference lengths must match the original ones. A triangle back at
  // its original shape after its reference has grown still has growth strain and goes on to the
  // full computation.
  if(atRest(p, O, false) && std::fabs(L[0] - O[0]) <= TINY && std::fabs(L[1] - O[1]) <= TINY
     && std::fabs(L[2] - O[2]) <= TINY) {
    growthStrain = Matrix3d();
    totalStrain = Matrix3d();
    return true;
  }
  totalStrain = triGreenStrainCurr(p[0], p[1], p[2], O[0], O[1], O[2]);
  growthStrain = triGrowthStrainCurr(p[0], p[1], p[2], L[0], L[1], L[2], O[0], O[1], O[2]);
  return true;
}

// Answers zeros for a membrane whatever the element or material, and leaves the tolerance as it
// was.
std::pair<double, double> calcNormalStressStrainToElemeFace(IndexAttr&, ElasticTriangle3&, const TransIsoMaterial&,
                                                            double&)
{
  return {0.0, 0.0};
}

// ---------------------------------------------------------------------------------------------
// Division

void ElasticTriangle3::Subdivide::splitCellUpdate(unsigned short dim, const CCStructure& cs,
                                                  const ccf::SplitStructG<CCIndex>& ss, CCIndex, CCIndex, double)
{
  if(!indexAttr) {
    std::cerr << "ElasticTriangle3::Subdivide::splitCellUpdate Error, indexAttr not set" << std::endl;
    return;
  }
  // Only the division of a triangle matters; splits of other dimensions pass without effect.
  if(dim != 2)
    return;
  if(!elementAttr) {
    std::cerr << "ElasticTriangle3::Subdivide::splitCellUpdate Error, elementAttr not set" << std::endl;
    return;
  }
  const auto found = elementAttr->find(ss.parent);
  if(found == elementAttr->end())
    return;
  // A copy, so no reference into the map is held while the children are inserted.
  const ElasticTriangle3 P = found->second;
  // The shared corner s: the parent vertex at one end of the new edge.
  const auto ends = cs.edgeBounds(ss.membrane);
  int s = -1;
  for(int i = 0; i < 3; ++i) {
    const CCIndex v = P.vertices[i];
    if(v == CCIndex::UNDEF) {
      std::cerr << "ElasticTriangle3::Subdivide::splitCellUpdate Uninitialized vertex in parent element" << std::endl;
      return;
    }
    if(!cs.hasCell(v)) {
      std::cerr << "ElasticTriangle3::Subdivide::splitCellUpdate Parent element vertex not in cell complex"
                << std::endl;
      return;
    }
    if(v == ends.first || v == ends.second) {
      // The new edge must run from one parent corner to a new vertex on the opposite side. Two
      // shared corners are reported, none returns silently, and in both cases the parent record
      // stays.
      if(s >= 0) {
        std::cerr << "ElasticTriangle3::Subdivide::splitCellUpdate More than one shared vertex found" << std::endl;
        return;
      }
      s = i;
    }
  }
  if(s < 0)
    return;
  // The other end of the new edge is the new vertex, which lies between corners a and b.
  const CCIndex m = P.vertices[s] == ends.first ? ends.second : ends.first;
  const int a = (s + 1) % 3, b = (s + 2) % 3;
  const Point3d& L = P.restLen;
  Point2d r[3];
  // Starting the lengths at s puts s at r[0], a at r[1] and b at r[2].
  triLenToRef(L[s], L[a], L[b], r[0], r[1], r[2]);
  // Length of the new edge in the reference shape, with the opposite side cut in half whatever
  // split position was passed. Lengths 3, 4, 5 from s have a right angle at a, so d = sqrt(9 + 4),
  // about 3.606; the children get (3, 2, 3.606) and (3.606, 2, 5).
  const double d = norm(r[0] - (r[1] + r[2]) / 2.0);

  // Both children are built aside and stored at the end.
  const auto childVertices = cs.incidentCells(ss.childP, 0);
  // Corner a belongs to one child only, so finding it in childP settles which record goes to which
  // cell.
  const bool pHoldsA = childVertices.count(P.vertices[a]) > 0;
  ElasticTriangle3 withA, withB;
  for(ElasticTriangle3* c : {&withA, &withB}) {
    c->stress = P.stress;
    c->strain = P.strain;
    c->thickness = P.thickness;
  }
  // Corners run s, a, m here and s, m, b in the other child, which keeps the parent's orientation
  // and the 0-1, 1-2, 2-0 order of the lengths.
  withA.vertices[0] = P.vertices[s];
  withA.vertices[1] = P.vertices[a];
  withA.vertices[2] = m;
  withA.restLen = Point3d(L[s], L[a] / 2, d);
  withB.vertices[0] = P.vertices[s];
  withB.vertices[1] = m;
  withB.vertices[2] = P.vertices[b];
  withB.restLen = Point3d(d, L[a] / 2, L[b]);

  Point3d pp[3];
  for(int i = 0; i < 3; ++i)
    pp[i] = (*indexAttr)[P.vertices[i]].pos;
  // The angles refer to the parent's own edges and cannot be copied: withB starts at edge s-m, not
  // s-a. They go through world vectors on the current shape and are measured again in each child.
  const Point3d e2Curr = triRefCosSinToCurrDir(pp[0], pp[1], pp[2], L, P.e2Dir, 1e-5);
  const Point3d kParCurr = triRefCosSinToCurrDir(pp[0], pp[1], pp[2], L, P.kParDir, 1e-5);
  bool first = true;
  for(ElasticTriangle3* c : {&withA, &withB}) {
    Point3d cp[3];
    // Reads the position of the new vertex too, so it must be in the index attribute before this
    // hook runs.
    for(int i = 0; i < 3; ++i)
      cp[i] = (*indexAttr)[c->vertices[i]].pos;
    c->e2Dir = triCurrDirToRefCosSin(cp[0], cp[1], cp[2], c->restLen, e2Curr, 1e-5);
    c->kParDir = triCurrDirToRefCosSin(cp[0], cp[1], cp[2], c->restLen, kParCurr, 1e-5);
    if(Verbose > 0 && c->e2Dir == Point2d()) {
      std::cerr << "ElasticTriangle3::Subdivide::splitCellUpdate Failed to propagate E2 during subdivision"
                << std::endl;
      if(first)
        std::cerr << "e2Curr Dir is " << e2Curr[0] << " " << e2Curr[1] << " " << e2Curr[2] << std::endl;
    }
    if(Verbose > 0 && c->kParDir == Point2d())
      std::cerr << "ElasticTriangle3::Subdivide::splitCellUpdate Failed to propagate KPar during subdivision"
                << std::endl;
    first = false;
  }
  (*elementAttr)[pHoldsA ? ss.childP : ss.childN] = withA;
  (*elementAttr)[pHoldsA ? ss.childN : ss.childP] = withB;
  // Reached only after both children are stored; the earlier error returns leave the parent in
  // place.
  elementAttr->erase(ss.parent);
}

// ---------------------------------------------------------------------------------------------
// Stored form

namespace {
// One list of fields, visited in this order, so reordering or adding an entry changes the stored
// form. The parameter is auto& so that it accepts const and writable elements alike. The cache
// pointers for values, derivatives and Jacobian are not in it and have to be bound again after
// loading.
const auto storedFields = [](auto& e, auto& op) {
  op(e.stress);
  op(e.strain);
  op(e.e2Dir);
  op(e.e2DirCurrent);
  op(e.kParDir);
  op(e.kParDirCurrent);
  op(e.vertices);
  op(e.restLen);
  op(e.origLen);
  op(e.thickness);
};
} // namespace

VLT_FEM_STORED_FORM(ElasticTriangle3, storedFields)

} // namespace vlt::fem
