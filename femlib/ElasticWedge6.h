#pragma once

// The six-node wedge: a volume's element record with its reference and original configurations
// as vertex positions, its mid-surface directions (fibre E2 and growth KPar as (cos, sin) in the
// reference mid-surface frame), and the functions that give its forces, Jacobian, growth,
// read-outs and follow its volume's division. Through-thickness pairs are (0, 5), (1, 4), (2, 3).

#include "FemElement.h"
#include "FemGrowth.h"
#include "FemMaterial.h"

#include "cc/Subdivide.h"

#include <cstddef>
#include <utility>

class QByteArray;
class QString;

namespace vlt::fem {

class ElasticWedge6 : public Wedge6<Point3d>
{
public:
  Point3d restPos[6];
  Point3d origPos[6];
  Matrix3d stress; // rows: two principal directions, then the values
  Matrix3d strain;
  Point2d e2Dir;
  Point3d e2DirCurrent;
  Point2d kParDir;
  Point3d kParDirCurrent;

  // Current positions as the reference; a wedge whose node order gives a negative volume there
  // swaps its two layers (the pairs and the mid-surface stay), so that the kernels see it unmirrored.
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

  // Division hook: builds the records of the two halves of a bisected wedge. Both children are
  // built aside and stored only when the whole update succeeds.
  class Subdivide : public vlt::Subdivide
  {
  public:
    IndexAttr* indexAttr = nullptr;
    AttrMap<CCIndex, ElasticWedge6>* elementAttr = nullptr;
    void splitCellUpdate(unsigned short dim, const CCStructure& cs, const ccf::SplitStructG<CCIndex>& ss,
                         CCIndex a = CCIndex(), CCIndex b = CCIndex(), double s = 0.5) override;
  };
};

bool computeE2OnCurrent(ElasticWedge6& element, const IndexAttr& indexAttr, int& failures, double tol);
bool computeKParOnCurrent(ElasticWedge6& element, const IndexAttr& indexAttr, int& failures, double tol);
bool findProjTensor2FieldGrad(const ElasticWedge6& element, const IndexAttr& indexAttr, SymmetricTensor& tensor,
                              const AttrMap<CCIndex, double>& field, SymmetricTensor& out, double& magnitude,
                              double tol);

// Whether the reference configuration was set: a mid-surface triangle without a zero edge.
bool hasReferenceShape(const ElasticWedge6& element);
// The signed volume of the reference configuration: positive in the node order the kernels take,
// negative for a mirrored wedge (setRefCfgToCurrent turns those).
double referenceVolume(const ElasticWedge6& element);
// Why the reference shape cannot be solved (zero volume, or mirrored), or an empty text.
QString referenceShapeProblem(const ElasticWedge6& element);
bool calcDerivs(const ElasticWedge6& element, const TransIsoMaterial& material);
bool calcDerivs(const ElasticWedge6& element, const NeoHookeanMaterial& material);
bool calcJac(const ElasticWedge6& element, const TransIsoMaterial& material, double delta, bool analytic);
bool calcJac(const ElasticWedge6& element, const NeoHookeanMaterial& material, double delta, bool analytic);

// Growth of the reference mid-surface by G = I + dt K over one time step; false, leaving the
// element as it was, when G does not stretch every direction by more than zero.
bool growElement(ElasticWedge6& element, const Growth& growth, const IndexAttr& indexAttr, double dt,
                 int& e2Failures, int& kParFailures, double tol);

bool calcStressStrain(IndexAttr& indexAttr, ElasticWedge6& element, const TransIsoMaterial& material, bool biot);
bool calcStressStrain(IndexAttr& indexAttr, ElasticWedge6& element, const NeoHookeanMaterial& material, bool biot);
std::pair<double, double> calcNormalStressStrainToElemeFace(IndexAttr& indexAttr, ElasticWedge6& element,
                                                            const TransIsoMaterial& material, double& tol);
std::pair<double, double> calcNormalStressStrainToElemeFace(IndexAttr& indexAttr, ElasticWedge6& element,
                                                            const NeoHookeanMaterial& material, double& tol);
bool calcCumulativeGrowthStrain(IndexAttr& indexAttr, ElasticWedge6& element, Matrix3d& growthStrain,
                                Matrix3d& strain);
bool calcIsoNeoHookEnergy(IndexAttr& indexAttr, const ElasticWedge6& element, Point2d& coefficients,
                          double& energy);
// The next node around the same triangle: 0 1 2 0 and 3 4 5 3.
int nextR(int node);

// The stored form in a mesh file's attribute store (no pointers); every entry of an element map
// is written, so payloadEqual is always false.
bool readAttr(ElasticWedge6& value, const QByteArray& bytes, std::size_t& pos);
bool writeAttr(const ElasticWedge6& value, QByteArray& bytes);
bool payloadEqual(const ElasticWedge6& a, const ElasticWedge6& b);
// Once a map was read from a file: wedges stored mirrored (by versions that set the reference in
// the complex's node order) have their layers swapped as setRefCfgToCurrent swaps them, their
// stored reference kept; the status says how many.
void mendDecoded(AttrMap<CCIndex, ElasticWedge6>& wedges, const QString& name);

} // namespace vlt::fem
