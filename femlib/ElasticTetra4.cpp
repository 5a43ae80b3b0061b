#include "ElasticTetra4.h"

#include "Fem.h"
#include "FemElementPayload.hpp"
#include "FemSmallMatrix.h"
#include "FemTetra.h"

#include "base/AtomicDouble.h"
#include "base/QStringStream.h"

#include <QString>

#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

namespace vlt::fem {

namespace {

using Field = AttrMap<CCIndex, double>;

void positions(const ElasticTetra4& e, const IndexAttr& ia, Point3d p[4])
{
  for(int i = 0; i < 4; ++i)
    p[i] = ia[e.vertices[i]].pos;
}

// The unit direction of an angle form.
Point3d direction(const Point4d& a) { return Point3d(a[0] * a[3], a[1] * a[3], a[2]); }

// Material inputs of the kernels with the isotropic fallback of an element without fibre.
struct TetraMaterial
{
  double E1, E2, nu;
  Point4d a;
  TetraMaterial(const ElasticTetra4& e, const TransIsoMaterial& m) : nu(m.poisson)
  {
    if(norm(e.e2Dir) <= 0.999999) {
      E1 = E2 = (m.youngE1E3 + m.youngE2) / 2;
      a = Point4d(1, 0, 1, 0);
    } else {
      E1 = m.youngE1E3;
      E2 = m.youngE2;
      a = e.e2Dir;
    }
  }
};

Matrix<4, 3, double> forces(const Point3d p[4], const Vector<6, double>& L, const TetraMaterial& m)
{
  Matrix<4, 3, double> f;
  calcDerivsTetra(p[0], p[1], p[2], p[3], L[0], L[1], L[2], L[3], L[4], L[5], m.E1, m.E2, m.nu, m.a, f);
  return f;
}

bool solverValues(const ElasticTetra4& e, Point3d p[4])
{
  if(!e.cacheBound()) {
    std::cerr << "calcDerivatives(tetra) X value cache not set" << std::endl;
    return false;
  }
  for(int i = 0; i < 4; ++i)
    p[i] = e.vertexData[i]->x;
  return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reference configuration and directions

bool ElasticTetra4::setRefCfgToCurrent(const IndexAttr& indexAttr, bool setOriginal)
{
  if(!verticesSet()) {
    std::cerr << "FemTetra::Element::setRefCfgToCurrent Called before vertices set" << std::endl;
    return false;
  }
  Point3d p[4];
  positions(*this, indexAttr, p);
  for(int i = 0; i < 3; ++i) {
    restLen[i] = norm(p[i] - p[(i + 1) % 3]);
    restLen[3 + i] = norm(p[i] - p[3]);
  }
  if(setOriginal)
    origLen = restLen;
  return true;
}

namespace {
bool setVectorDir(ElasticTetra4& e, Point4d& stored, const IndexAttr& ia, const Point3d& dir, int mode, double tol,
                  const char* unsetText, const char* failText)
{
  if(!e.verticesSet()) {
    std::cerr << unsetText;
    return false;
  }
  Point3d p[4];
  positions(e, ia, p);
  if(mode == 0)
    stored = tetraCurrDirToRefCosSinCos(p[0], p[1], p[2], p[3], e.restLen, dir, tol);
  if(norm(stored) >= tol)
    return true;
  if(Verbose > 0)
    std::cerr << failText << std::endl;
  return false;
}
} // namespace

bool ElasticTetra4::setE2Dir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol)
{
  return setVectorDir(*this, e2Dir, indexAttr, dir, mode, tol, "FemTetra::Element::setE2Dir Vertices not set",
                      "ElasticTetra4::setE2Dir::run failed to assigned anisotropy. This should not happen with Tetra");
}

bool ElasticTetra4::setKParDir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol)
{
  return setVectorDir(*this, kParDir, indexAttr, dir, mode, tol, "FemTetra::Element::setKParDir Vertices not set",
                      "ElasticTetra4::setKParDir::run failed to assigned anisotropy. This should not happen with "
                      "Tetra");
}

bool ElasticTetra4::setKPerDir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol)
{
  if(!verticesSet()) {
    std::cerr << "FemTetra::Element::setKper2Dir Vertices not set";
    return false;
  }
  Point3d p[4];
  positions(*this, indexAttr, p);
  if(mode == 0)
    kPerDir = tetraCurrDirToRefCosSinCos(p[0], p[1], p[2], p[3], restLen, dir, tol);
  if(norm(kParDir) <= 0)
    throw QString("ElasticTetra4::setKPerDir: KPar Direction needs to be assigned first, please do so");
  if(std::fabs(direction(kParDir) * direction(kPerDir)) >= 1 - tol)
    throw QString("ElasticTetra4::setKPerDir: KPar and KPer direction are nearly parallel as assigned by the user. "
                  "The algorithm can orthogonalize KPer, but not from such condition.");
  if(norm(kPerDir) <= tol) {
    if(Verbose > 0)
      std::cerr << "ElasticTetra4::setKPerDir::run failed to assigned anisotropy. This should not happen with Tetra"
                << std::endl;
    return false;
  }
  return true;
}

namespace {

struct MorphogenTexts
{
  const char* unset;
  const char* zeroGradient;
  const char* notAssigned;
};

bool setMorphogenDir(ElasticTetra4& e, Point4d& stored, const IndexAttr& ia, const Field* m1, const Field* m2,
                     const Field* m3, int mode, double tol, const MorphogenTexts& texts)
{
  if(!e.verticesSet()) {
    std::cerr << texts.unset;
    return false;
  }
  Point3d p[4];
  positions(e, ia, p);
  std::vector<double> s(4);
  for(int j = 0; j < 4; ++j) {
    for(const Field* f : {m1, m2, m3})
      if(f)
        s[j] += (*f)[e.vertices[j]];
    s[j] *= 0.5;
  }
  const Point3d g = tetraGradient({p[0], p[1], p[2], p[3]}, s, tol);
  if(norm(g) < tol) {
    stored = Point4d();
    if(Verbose > 0)
      std::cerr << texts.zeroGradient << std::endl;
    return false;
  }
  if(mode == 0)
    stored = tetraCurrDirToRefCosSinCos(p[0], p[1], p[2], p[3], e.restLen, g / norm(g), tol);
  if(norm(stored) <= tol) {
    if(Verbose > 0)
      std::cerr << texts.notAssigned << std::endl;
    return false;
  }
  return true;
}

} // namespace

bool ElasticTetra4::setE2DirMorphogens(const IndexAttr& indexAttr, const Field* m1, const Field* m2,
                                       const Field* m3, int mode, double tol)
{
  static const MorphogenTexts texts = {
    "FemTriangle::Element::setE2Dir Vertices not set",
    "ElasticTetra4::setE2DirMorphogens the diffusion gradient was not defined or is zero, assigning isotropic "
    "properties",
    "ElasticTetra4::setE2DirMorphogens. It was not possible to assign the anisotropy angle for E2 tetra, this should "
    "not happen"};
  return setMorphogenDir(*this, e2Dir, indexAttr, m1, m2, m3, mode, tol, texts);
}

bool ElasticTetra4::setKParDirMorphogens(const IndexAttr& indexAttr, const Field* m1, const Field* m2,
                                         const Field* m3, int mode, double tol)
{
  static const MorphogenTexts texts = {
    "FemTetra::Element::setE2Dir Vertices not set",
    "ElasticTetra4::setKparDirMorphogens the diffusion gradient was not defined or is zero, assigning isotropic "
    "properties",
    "It was not possible to assign the anisotropy angle for kPar tetra, assigning isotropic properties"};
  return setMorphogenDir(*this, kParDir, indexAttr, m1, m2, m3, mode, tol, texts);
}

bool ElasticTetra4::setKPerDirMorphogens(const IndexAttr& indexAttr, const Field* m1, const Field* m2,
                                         const Field* m3, int mode, double tol)
{
  static const MorphogenTexts texts = {
    "FemTetra::Element::setKPerDir Vertices not set",
    "ElasticTetra4::setKperDirMorphogens the diffusion gradient was not defined or is zero, assigning isotropic "
    "properties",
    "ElasticTetra4::setKperDirMorphogens It was not possible to assign the anisotropy angle for kPer tetra, "
    "isotropic condition will be assigned, this should not happen"};
  if(!setMorphogenDir(*this, kPerDir, indexAttr, m1, m2, m3, mode, tol, texts))
    return false;
  if(norm(kParDir) <= tol) {
    if(Verbose > 0)
      std::cerr << "ElasticTetra4::setKPerDirMorphogens gradient for Kpar is zero or not assigned. Isotropic Kper "
                   "condition will be assigned"
                << std::endl;
    kPerDir = Point4d();
    return false;
  }
  if(std::fabs(direction(kParDir) * direction(kPerDir)) >= 1 - tol) {
    kPerDir = Point4d();
    if(Verbose > 0)
      std::cerr << "ElasticTetra4::setKPerDirMorphogen: KPar and KPer direction are nearly parallel as assigned by "
                   "the user. The algorithm can orthogonalize KPer, but not from such condition. Isotropic "
                   "conditions will be assigned"
                << std::endl;
    return false;
  }
  return true;
}

namespace {
bool directionOnCurrent(ElasticTetra4& e, const IndexAttr& ia, const Point4d& dir, Point3d& current, int& failures,
                        double tol)
{
  if(!e.verticesSet())
    throw QString("calcStressStrain(tetra) Element not initialized");
  if(dir == Point4d())
    current = Point3d();
  else {
    Point3d p[4];
    positions(e, ia, p);
    current = tetraRefCosSinToCurrDir(p[0], p[1], p[2], p[3], e.restLen, dir, tol);
  }
  if(norm(current) <= tol)
    atomicIncrement(failures);
  return true;
}
} // namespace

bool computeE2OnCurrent(ElasticTetra4& element, const IndexAttr& indexAttr, int& failures, double tol)
{
  return directionOnCurrent(element, indexAttr, element.e2Dir, element.e2DirCurrent, failures, tol);
}

bool computeKParOnCurrent(ElasticTetra4& element, const IndexAttr& indexAttr, int& failures, double tol)
{
  return directionOnCurrent(element, indexAttr, element.kParDir, element.kParDirCurrent, failures, tol);
}

bool findProjTensor2FieldGrad(const ElasticTetra4& element, const IndexAttr& indexAttr, SymmetricTensor& tensor,
                              const Field& field, SymmetricTensor& out, double& magnitude, double tol)
{
  if(!element.verticesSet())
    throw QString("FemTriangle::Element::findProjTensor2FieldGrad Vertices not set");
  Point3d p[4];
  positions(element, indexAttr, p);
  std::vector<double> values(4);
  for(int j = 0; j < 4; ++j)
    values[j] = field[element.vertices[j]];
  return projectOnGradient(tetraGradient({p[0], p[1], p[2], p[3]}, values, tol), tensor, out, magnitude, tol);
}

// ---------------------------------------------------------------------------------------------
// Forces, Jacobians and energy

bool hasReferenceShape(const ElasticTetra4& element)
{
  for(std::size_t i = 0; i < 6; ++i)
    if(!(element.restLen[i] > 0))
      return false;
  return true;
}

QString referenceShapeProblem(const ElasticTetra4& element)
{
  // 144 V^2 from the squared edge lengths (Cayley-Menger), opposite edges paired as (a, f),
  // (b, e), (c, d); zero when it does not exceed the rounding of its terms.
  const Vector<6, double>& l = element.restLen;
  const double a = l[0] * l[0], d = l[1] * l[1], b = l[2] * l[2], c = l[3] * l[3], e = l[4] * l[4], f = l[5] * l[5];
  const double v2 = a * f * (b + c + d + e - a - f) + b * e * (a + c + d + f - b - e) + c * d * (a + b + e + f - c - d)
                    - a * b * d - a * c * e - b * c * f - d * e * f;
  const double sum = a + b + c + d + e + f;
  const double terms = (a * f + b * e + c * d) * sum + a * b * d + a * c * e + b * c * f + d * e * f;
  if(!(v2 > 64 * std::numeric_limits<double>::epsilon() * terms))
    return "degenerate reference shape: the tetrahedron has zero volume";
  return QString();
}

bool calcDerivs(const ElasticTetra4& element, const TransIsoMaterial& material)
{
  Point3d p[4];
  if(!solverValues(element, p))
    return false;
  const Matrix<4, 3, double> f = forces(p, element.restLen, TetraMaterial(element, material));
  for(int i = 0; i < 4; ++i) {
    if(!element.derivatives[i]) {
      std::cerr << "calcDerivatives(tetra) Dx value cache not set" << std::endl;
      return false;
    }
    for(int c = 0; c < 3; ++c)
      atomicAdd((*element.derivatives[i])[c], f(i, c));
  }
  return true;
}

bool calcJac(const ElasticTetra4& element, const TransIsoMaterial& material, double delta, bool analytic)
{
  Point3d p[4];
  if(!solverValues(element, p))
    return false;
  const TetraMaterial m(element, material);
  const Vector<6, double>& L = element.restLen;
  auto block = [&element](int b, int a) -> Matrix3d& {
    if(!element.jacobian[b][a])
      throw QString("calcDerivatives(tetra) J value cache not set");
    return *element.jacobian[b][a];
  };
  if(analytic) {
    Matrix<12, 12, double> K;
    calcJacobianTetra(p[0], p[1], p[2], p[3], L[0], L[1], L[2], L[3], L[4], L[5], m.E1, m.E2, m.nu, m.a, K);
    for(int a = 0; a < 4; ++a)
      for(int i = 0; i < 3; ++i)
        for(int b = 0; b < 4; ++b)
          for(int j = 0; j < 3; ++j)
            atomicAdd(block(b, a)(j, i), -K(3 * b + j, 3 * a + i));
    return true;
  }
  for(int a = 0; a < 4; ++a)
    for(int i = 0; i < 3; ++i) {
      const double old = p[a][i];
      p[a][i] = old - delta;
      const Matrix<4, 3, double> fm = forces(p, L, m);
      p[a][i] = old + delta;
      const Matrix<4, 3, double> fp = forces(p, L, m);
      p[a][i] = old;
      for(int b = 0; b < 4; ++b)
        for(int j = 0; j < 3; ++j)
          atomicAdd(block(b, a)(j, i), (fp(b, j) - fm(b, j)) / (2 * delta));
    }
  return true;
}

bool calcStrainEnergy(const ElasticTetra4& element, const TransIsoMaterial& material, double& energy,
                      double& isotropicEnergy)
{
  Point3d p[4];
  for(int i = 0; i < 4; ++i)
    p[i] = element.vertexData[i]->x;
  const TetraMaterial m(element, material);
  const Vector<6, double>& L = element.restLen;
  calcStrainEnergyTetra(p[0], p[1], p[2], p[3], L[0], L[1], L[2], L[3], L[4], L[5], m.E1, m.E2, m.nu, m.a, energy,
                        isotropicEnergy);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Growth

bool growElement(ElasticTetra4& element, const GrowthExt& growth, const IndexAttr& indexAttr, double dt,
                 int& e2Failures, int& kParFailures, double tol)
{
  if(!element.verticesSet())
    throw QString("calcStressStrain(tetra) Element not initialized");
  Point3d x[4], X[4];
  positions(element, indexAttr, x);
  const Vector<6, double>& L = element.restLen;
  double volume = 0;
  projectBaseinXYplane(L[0], L[1], L[2], L[3], L[4], L[5], X[0], X[1], X[2], X[3], volume, x[0], x[1], x[2], x[3]);
  const bool hasE2 = norm(element.e2Dir) > 0;
  Point3d e = direction(element.e2Dir);
  enum Mode { Isotropic, KParOnly, KParKPer };
  const Mode mode = norm(element.kPerDir) > 0 ? KParKPer : (norm(element.kParDir) > 0 ? KParOnly : Isotropic);
  const GrowthExt& g = growth;
  // Directional rates, strain rates and thresholds along x (KPer), y (KOrt) and z (KPar).
  Point3d rate, strainRate, thresh;
  if(mode == Isotropic) {
    const double r = (g.kPar + g.kPer + g.kOrt) / 3, s = (g.kParStrain + g.kPerStrain + g.kOrtStrain) / 3,
                 t = (g.kParStrainThresh + g.kPerStrainThresh + g.kOrtStrainThresh) / 3;
    rate = Point3d(r, r, r);
    strainRate = Point3d(s, s, s);
    thresh = Point3d(t, t, t);
  } else {
    const Point4d& a = element.kParDir;
    Matrix3d R;
    rotateAnisotTransZ(X[0], X[1], X[2], X[3], R, a[1], a[3], a[0], a[2]);
    e = R * e;
    if(mode == KParOnly) {
      const double r = (g.kPer + g.kOrt) / 2, s = (g.kPerStrain + g.kOrtStrain) / 2;
      rate = Point3d(r, r, g.kPar);
      strainRate = Point3d(s, s, g.kParStrain);
    } else {
      const Point3d k = R * direction(element.kPerDir);
      if(k[2] >= tol)
        std::cerr << "kPer direction is not orthogonal to kPar direction, this will be now corrected" << std::endl;
      // A KPer along KPar has no orthogonal part to turn onto x: the frame then stays as it is.
      if(std::hypot(k[0], k[1]) > 0) {
        Matrix3d Q;
        rotateDirParall2X(Point3d(k[0], k[1], 0), Q);
        for(int i = 1; i < 4; ++i)
          X[i] = Q * X[i];
        e = Q * e;
      }
      rate = Point3d(g.kPer, g.kOrt, g.kPar);
      strainRate = Point3d(g.kPerStrain, g.kOrtStrain, g.kParStrain);
    }
    thresh = Point3d(g.kPerStrainThresh, g.kOrtStrainThresh, g.kParStrainThresh);
  }
  Matrix3d G;
  bool applied = false;
  if(g.kPar != 0 || g.kPer != 0 || g.kOrt != 0) {
    for(int i = 0; i < 3; ++i)
      G(i, i) += rate[i];
    applied = true;
  }
  if(g.kParStrain != 0 || g.kPerStrain != 0 || g.kOrtStrain != 0 || g.kIsoStrain != 0) {
    Matrix<6, 12, double> B;
    Matrix<3, 12, double> Ga[3];
    getFEMcoeff(X[0], X[1], X[2], X[3], B, Ga[0], Ga[1], Ga[2]);
    Matrix3d F;
    for(int r = 0; r < 3; ++r)
      for(int a = 0; a < 3; ++a)
        for(int n = 0; n < 4; ++n)
          F(r, a) += x[n][r] * Ga[a](0, 3 * n);
    const Matrix3d E = (F.transpose() * F - Matrix3d::identity()) * 0.5;
    auto eng = [](double l) { return l > 0 ? std::sqrt(2 * l + 1) - 1 : 0.0; };
    if(g.kIsoStrain != 0) {
      Point3d values;
      Matrix3d vectors;
      detail::symmetricEigen3(E, values, vectors);
      for(int k = 0; k < 3; ++k) {
        const double s = g.kIsoStrain * std::max(eng(values[k]) - g.kIsoStrainThresh, 0.0);
        for(int i = 0; i < 3; ++i)
          for(int j = 0; j < 3; ++j)
            G(i, j) += s * vectors(i, k) * vectors(j, k);
      }
    }
    if(g.kParStrain != 0 || g.kPerStrain != 0 || g.kOrtStrain != 0)
      for(int i = 0; i < 3; ++i)
        G(i, i) += strainRate[i] * std::max(eng(E(i, i)) - thresh[i], 0.0);
    applied = true;
  }
  if(g.kIso != 0)
    for(int i = 0; i < 3; ++i)
      G(i, i) += g.kIso;
  const Matrix3d M = Matrix3d::identity() + dt * G;
  if(!stretchesEveryDirection(M))
    return false;
  for(int i = 1; i < 4; ++i)
    X[i] = M * X[i];
  if(applied) {
    auto express = [&](const Point3d& v, Point4d& out) {
      const Point3d d = v / norm(v);
      mapDirToSphericalLocalAngles(d, X[0], X[1], X[2], out, tol);
      return out != Point4d();
    };
    if(hasE2 && !express(M * e, element.e2Dir))
      atomicIncrement(e2Failures);
    if(mode != Isotropic) {
      if(!express(M * Point3d(0, 0, 1), element.kParDir)) {
        atomicIncrement(kParFailures);
        std::cerr << "Tetra: Problem with growth Par anisotropy update after growth" << std::endl;
      }
      if(!express(M * Point3d(1, 0, 0), element.kPerDir)) {
        atomicIncrement(kParFailures);
        std::cerr << "Tetra: Problem with growth Per anisotropy update after growth" << std::endl;
      }
    }
  }
  element.restLen = Vector<6, double>(norm(X[1] - X[0]), norm(X[2] - X[1]), norm(X[2] - X[0]), norm(X[3] - X[0]),
                                      norm(X[3] - X[1]), norm(X[3] - X[2]));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Read-outs

bool calcStressStrain(IndexAttr& indexAttr, ElasticTetra4& element, const TransIsoMaterial& material, bool biot)
{
  // What the tetra cannot compute is the same for every element: the stress display says it once
  // per run.
  if(biot)
    return false;
  if(!element.verticesSet()) {
    std::cerr << "calcStressStrain(tetra) Element not initialized" << std::endl;
    return false;
  }
  const TetraMaterial m(element, material);
  Point3d p[4];
  for(int i = 0; i < 4; ++i)
    p[i] = indexAttr[element.vertices[i]].pos;
  const Vector<6, double>& L = element.restLen;
  calcCauchyStressTetra(p[0], p[1], p[2], p[3], L[0], L[1], L[2], L[3], L[4], L[5], m.E1, m.E2, m.nu, m.a,
                        element.stress, element.strain);
  return true;
}

std::pair<double, double> calcNormalStressStrainToElemeFace(IndexAttr&, ElasticTetra4&, const TransIsoMaterial&,
                                                            double&)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {nan, nan};
}

bool calcCumulativeGrowthStrain(IndexAttr&, ElasticTetra4&, Matrix3d&, Matrix3d&) { return false; }

void ElasticTetra4::Subdivide::splitCellUpdate(unsigned short dim, const CCStructure&,
                                               const ccf::SplitStructG<CCIndex>&, CCIndex, CCIndex, double)
{
  if(!indexAttr)
    std::cerr << "ElasticTetra4::Subdivide::splitCellUpdate Error, indexAttr not set" << std::endl;
  else if(dim == 3)
    std::cerr << "ElasticTetra4::Subdivide::splitCellUpdate Tetra records do not follow cell division, not available"
              << std::endl;
}

// ---------------------------------------------------------------------------------------------
// Stored form

namespace {
const auto storedFields = [](auto& e, auto& op) {
  op(e.stress);
  op(e.strain);
  op(e.e2Dir);
  op(e.e2DirCurrent);
  op(e.kParDir);
  op(e.kParDirCurrent);
  op(e.kPerDir);
  op(e.kPerDirCurrent);
  op(e.vertices);
  op(e.restLen);
  op(e.origLen);
};
} // namespace

VLT_FEM_STORED_FORM(ElasticTetra4, storedFields)

} // namespace vlt::fem
