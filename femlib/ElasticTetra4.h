#pragma once

// The four-node tetrahedron: a volume's element record with its reference and original edge
// lengths (0-1, 1-2, 2-0, 0-3, 1-3, 2-3), its directions E2, KPar and KPer as angle forms
// (cos phi, sin phi, cos theta, sin theta) in the reference frame, and the functions that give its
// forces, Jacobian, growth along three axes and read-outs.

#include "FemElement.h"
#include "FemGrowth.h"
#include "FemMaterial.h"

#include "cc/Subdivide.h"

#include <cstddef>
#include <utility>

class QByteArray;
class QString;

namespace vlt::fem {

class ElasticTetra4 : public Tetra4<Point3d>
{
public:
  Vector<6, double> restLen;
  Vector<6, double> origLen;
  Matrix3d stress; // rows: two principal directions, then the values
  Matrix3d strain;
  Point4d e2Dir;
  Point3d e2DirCurrent;
  Point4d kParDir;
  Point3d kParDirCurrent;
  Point4d kPerDir;
  Point3d kPerDirCurrent;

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

  // Tetra records do not follow a division: the hook reports that and changes nothing.
  class Subdivide : public vlt::Subdivide
  {
  public:
    IndexAttr* indexAttr = nullptr;
    void splitCellUpdate(unsigned short dim, const CCStructure& cs, const ccf::SplitStructG<CCIndex>& ss,
                         CCIndex a = CCIndex(), CCIndex b = CCIndex(), double s = 0.5) override;
  };
};

// Directions pushed into the current configuration; an element without the direction stores
// (0, 0, 0).
bool computeE2OnCurrent(ElasticTetra4& element, const IndexAttr& indexAttr, int& failures, double tol);
bool computeKParOnCurrent(ElasticTetra4& element, const IndexAttr& indexAttr, int& failures, double tol);
bool findProjTensor2FieldGrad(const ElasticTetra4& element, const IndexAttr& indexAttr, SymmetricTensor& tensor,
                              const AttrMap<CCIndex, double>& field, SymmetricTensor& out, double& magnitude,
                              double tol);

// Whether the reference configuration was set: no reference edge of zero length.
bool hasReferenceShape(const ElasticTetra4& element);
// Why the reference shape cannot be solved, or an empty text: zero volume within the rounding of the
// reference edge lengths.
QString referenceShapeProblem(const ElasticTetra4& element);
bool calcDerivs(const ElasticTetra4& element, const TransIsoMaterial& material);
bool calcJac(const ElasticTetra4& element, const TransIsoMaterial& material, double delta, bool analytic);
// The element's elastic energy and that of an isotropic material at the same strain.
bool calcStrainEnergy(const ElasticTetra4& element, const TransIsoMaterial& material, double& energy,
                      double& isotropicEnergy);

// Growth of the reference tetrahedron by M = I + dt K over one time step; false, leaving the
// element as it was, when M does not stretch every direction by more than zero.
bool growElement(ElasticTetra4& element, const GrowthExt& growth, const IndexAttr& indexAttr, double dt,
                 int& e2Failures, int& kParFailures, double tol);

// False, the record unchanged, for Biot strain (which the tetra does not compute; nothing printed)
// and for an element without vertices (printed).
bool calcStressStrain(IndexAttr& indexAttr, ElasticTetra4& element, const TransIsoMaterial& material, bool biot);
// The tetra computes no face-normal stress and no cumulative growth strain: these answer
// (NaN, NaN) and false, leaving their outputs as they were, and print nothing (the displays
// report it once per run).
std::pair<double, double> calcNormalStressStrainToElemeFace(IndexAttr& indexAttr, ElasticTetra4& element,
                                                            const TransIsoMaterial& material, double& tol);
bool calcCumulativeGrowthStrain(IndexAttr& indexAttr, ElasticTetra4& element, Matrix3d& growthStrain,
                                Matrix3d& strain);

// The stored form in a mesh file's attribute store (no pointers); every entry of an element map
// is written, so payloadEqual is always false.
bool readAttr(ElasticTetra4& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const ElasticTetra4& value, QByteArray& bytes);
bool payloadEqual(const ElasticTetra4& a, const ElasticTetra4& b);

} // namespace vlt::fem
