#pragma once

// The constant-strain membrane triangle: a face's element record, its reference and original
// edge lengths, thickness and in-plane directions (fibre E2 and growth KPar, as (cos, sin) in the
// reference frame of triLenToRef), and the functions that give its forces, Jacobian, growth,
// stress and strain and follow its face's division.

#include "FemElement.h"
#include "FemGrowth.h"
#include "FemMaterial.h"

#include "cc/Subdivide.h"

#include <cstddef>
#include <utility>

class QByteArray;
class QString;

namespace vlt::fem {

class ElasticTriangle3 : public Triangle3Base<Point3d>
{
public:
  Point3d restLen;   // reference edge lengths, entry i from vertex i to vertex (i + 1) mod 3
  Point3d origLen;   // the same before any growth
  double thickness = 1.0;
  SymmetricTensor stress;
  SymmetricTensor strain;
  Point2d e2Dir;
  Point3d e2DirCurrent;
  Point2d kParDir;
  Point3d kParDirCurrent;

  bool setRefCfgToCurrent(const IndexAttr& indexAttr, bool setOriginal);
  bool setE2Dir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol);
  bool setKParDir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol);
  bool setKPerDir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol);
  bool setE2DirMorphogens(const IndexAttr& indexAttr, const AttrMap<CCIndex, double>* m1,
                          const AttrMap<CCIndex, double>* m2, const AttrMap<CCIndex, double>* m3, int mode,
                          double tol);
  bool setKParDirMorphogens(const IndexAttr& indexAttr, const AttrMap<CCIndex, double>* m1,
                            const AttrMap<CCIndex, double>* m2, const AttrMap<CCIndex, double>* m3, int mode,
                            double tol);
  bool setKPerDirMorphogens(const IndexAttr& indexAttr, const AttrMap<CCIndex, double>* m1,
                            const AttrMap<CCIndex, double>* m2, const AttrMap<CCIndex, double>* m3, int mode,
                            double tol);

  // Division hook: builds the records of the two halves of a split face from the parent's.
  class Subdivide : public vlt::Subdivide
  {
  public:
    IndexAttr* indexAttr = nullptr;
    AttrMap<CCIndex, ElasticTriangle3>* elementAttr = nullptr;
    void splitCellUpdate(unsigned short dim, const CCStructure& cs, const ccf::SplitStructG<CCIndex>& ss,
                         CCIndex a = CCIndex(), CCIndex b = CCIndex(), double s = 0.5) override;
  };

private:
  bool setDir(Point2d& stored, const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol, bool kPar);
  bool setDirMorphogens(Point2d& stored, const IndexAttr& indexAttr, const AttrMap<CCIndex, double>* m1,
                        const AttrMap<CCIndex, double>* m2, const AttrMap<CCIndex, double>* m3, int mode,
                        double tol, bool kPar);
};

bool computeE2OnCurrent(ElasticTriangle3& element, const IndexAttr& indexAttr, int& failures, double tol);
bool computeKParOnCurrent(ElasticTriangle3& element, const IndexAttr& indexAttr, int& failures, double tol);
bool findProjTensor2FieldGrad(const ElasticTriangle3& element, const IndexAttr& indexAttr, SymmetricTensor& tensor,
                              const AttrMap<CCIndex, double>& field, SymmetricTensor& out, double& magnitude,
                              double tol);

// Whether the reference configuration was set: no reference edge of zero length.
bool hasReferenceShape(const ElasticTriangle3& element);
// Why the reference shape cannot be solved, or an empty text: zero area within the rounding of the
// reference edge lengths.
QString referenceShapeProblem(const ElasticTriangle3& element);

// Forces (row i: vertex i) of the St. Venant-Kirchhoff membrane with current positions X (row i).
Matrix3d calcDerivatives(const ElasticTriangle3& element, const TransIsoMaterial& material, const Matrix3d& X);
// Add the forces at the solver's values to the cached accumulators, or the central-difference
// Jacobian (the analytic one is refused) to the cached blocks. An element whose cache is not
// bound adds nothing and answers false.
bool calcDerivs(const ElasticTriangle3& element, const TransIsoMaterial& material);
bool calcJac(const ElasticTriangle3& element, const TransIsoMaterial& material, double Delta, bool analytic);
// The co-rotational variant with the Biot strain, for isotropic materials only.
Matrix3d calcDerivativesBiotStrain(const ElasticTriangle3& element, const TransIsoMaterial& material,
                                   const Matrix3d& X);
bool calcDerivsBiotStrain(const ElasticTriangle3& element, const TransIsoMaterial& material);
bool calcJacBiotStrain(const ElasticTriangle3& element, const TransIsoMaterial& material, double Delta,
                       bool analytic);
double calcBiotStrainEnergy(const ElasticTriangle3& element, const TransIsoMaterial& material, const Matrix3d& X);
Matrix3d calcDerivsBiotNumerically(const ElasticTriangle3& element, const TransIsoMaterial& material, Matrix3d X,
                                   double delta);
// Contact of a spherical indenter in Lagrange-multiplier form: M row i the derivative of the
// contact term by vertex i, g the constraint value.
bool calcLagrangeIndentationDerivatives(const ElasticTriangle3& element, const Point3d& centre, double radius,
                                        double lambda, Matrix3d& M, Point3d& g);
// The same at the positions X (row i: vertex i) instead of the solver's values.
bool calcLagrangeIndentationDerivatives(const ElasticTriangle3& element, const Matrix3d& X, const Point3d& centre,
                                        double radius, double lambda, Matrix3d& M, Point3d& g);
Matrix3d rotateXZ(Point3d x0, Point3d z0, Point3d x1, Point3d z1);
double sgn(double x);

// Growth of the reference triangle by G = I + dt K over one time step; false, leaving the element
// as it was, when G does not stretch every direction by more than zero (stretchesEveryDirection).
bool growElement(ElasticTriangle3& element, const Growth& growth, const IndexAttr& indexAttr, double dt,
                 int& e2Failures, int& kParFailures, double tol);
bool growElementV2(ElasticTriangle3& element, const Growth& growth, const IndexAttr& indexAttr, double dt,
                   double tol);
Matrix2d AxisToYRotation(Point2d axis, double tol);
double StrainToEngStrain(double E);
Matrix2d GrowthTensorKParPer(const Growth& growth, const ElasticTriangle3& element, double tol, Matrix2d& Q);
Matrix2d StrainBasedGrowthKParPer(const Growth& growth, const ElasticTriangle3& element, const Point3d& p0,
                                  const Point3d& p1, const Point3d& p2, double L0, double L1, double L2,
                                  const Point2d& R0, const Point2d& R1, const Point2d& R2, double tol);
void GrowElementByTensor(ElasticTriangle3& element, const Matrix2d& G, const Matrix2d& Q, Point2d& R0, Point2d& R1,
                         Point2d& R2, double tol);
Point2d UpdateDirection(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Matrix2d& G, Point2d dir,
                        const Point2d& old, double tol);

// Cauchy stress and principal strains, stored in the record.
bool calcStressStrain(IndexAttr& indexAttr, ElasticTriangle3& element, const TransIsoMaterial& material, bool biot);
bool calcStressBiotStrain(IndexAttr& indexAttr, ElasticTriangle3& element, const TransIsoMaterial& material);
bool calcCumulativeGrowthStrain(IndexAttr& indexAttr, ElasticTriangle3& element, Matrix3d& growthStrain,
                                Matrix3d& totalStrain);
std::pair<double, double> calcNormalStressStrainToElemeFace(IndexAttr& indexAttr, ElasticTriangle3& element,
                                                            const TransIsoMaterial& material, double& tol);

// The stored form in a mesh file's attribute store (no pointers); every entry of an element map
// is written, so payloadEqual is always false.
bool readAttr(ElasticTriangle3& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const ElasticTriangle3& value, QByteArray& bytes);
bool payloadEqual(const ElasticTriangle3& a, const ElasticTriangle3& b);

} // namespace vlt::fem
