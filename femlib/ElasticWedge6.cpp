/*
 * Finite element code for a six-node wedge: it sets the reference shape and the material
 * directions, adds forces and Jacobian blocks to the solver's storage, grows the reference shape,
 * reads out stress, strain and energy, and divides the element when its cell splits. Nodes 0 to 2
 * form one layer and nodes 3 to 5 the other, and in-plane work goes through the triangle of
 * midpoints between them. The reference shape has to be set before the directions, which are
 * stored as pairs relative to that triangle at rest. Forces and Jacobians take current positions
 * from the bound solver caches, while directions, growth, read-outs and division take them from
 * the vertex attributes. Overloads on the material type choose the kernel for otherwise shared
 * templates.
 */
#include "ElasticWedge6.h"

#include "Fem.h"
#include "FemElementPayload.hpp"
#include "FemTriangle.h"
#include "FemWedge.h"

#include "base/AtomicDouble.h"
#include "base/Information.h"
#include "base/QStringStream.h"
#include "cc/CCStructure.h"
#include "cc/CellTupleG.h"
#include "solver/ParallelBlocks.hpp"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

namespace vlt::fem {

namespace {

using Field = AttrMap<CCIndex, double>;

// The mid-surface triangle: points of the through-thickness pairs (0, 5), (2, 3), (1, 4).
struct MidSurface
{
  Point3d m0, a, b; // first midpoint and the edges to the other two
};

MidSurface midSurface(const Point3d x[6])
{
  // The order of the midpoints matters: a leads to pair (2, 3) and b to pair (1, 4). Stored
  // directions refer to this triangle, so a changed order would give existing e2Dir and kParDir
  // pairs another meaning.
  const Point3d m0 = (x[0] + x[5]) / 2.0, m1 = (x[2] + x[3]) / 2.0, m2 = (x[1] + x[4]) / 2.0;
  return {m0, m1 - m0, m2 - m0};
}

Point3d midLengths(const Point3d X[6])
{
  // Side lengths in the order first-second, second-third, first-third: a = (3, 0, 0) and b = (0,
  // 4, 0) give (3, 5, 4). Lengths alone describe the triangle at rest, so where restPos lies in
  // space and how it is turned has no effect on the direction conversions.
  const MidSurface m = midSurface(X);
  return Point3d(norm(m.a), norm(m.b - m.a), norm(m.b));
}

void positions(const ElasticWedge6& e, const IndexAttr& ia, Point3d x[6])
{
  for(int i = 0; i < 6; ++i)
    x[i] = ia[e.vertices[i]].pos;
}
void positions(const ElasticWedge6& e, IndexAttr& ia, Point3d x[6])
{
  for(int i = 0; i < 6; ++i)
    x[i] = ia[e.vertices[i]].pos;
}

// Reference input of the kernels: positions relative to node 0.
void relative(const Point3d P[6], Point3d X[6])
{
  // X[0] comes out as zero, which is why the kernels are handed X[1] to X[5] alone.
  for(int i = 0; i < 6; ++i)
    X[i] = P[i] - P[0];
}

const Point3d Centre(0.3333333333333333, 0.3333333333333333, 0);

// The signed volume of the wedge of node positions P: the integral of det J over the element.
double volumeOf(const Point3d P[6])
{
  Point3d X[6];
  relative(P, X);
  double volume = 0;
  for(int g = 0; g < 6; ++g) {
    Matrix<6, 18, double> B0;
    Matrix<3, 18, double> G1, G2, G3, N;
    double detJ = 0;
    getWedgeFEMcoeff(X[1], X[2], X[3], X[4], X[5], B0, G1, G2, G3, N, GaussPointsWedge[g], detJ);
    // detJ keeps its sign, so a mirrored node order gives a negative sum. Both setRefCfgToCurrent
    // and restShapeOf rely on that sign.
    volume += GaussWeightsWedge[g] * detJ;
  }
  return volume;
}

// Node i becomes node 5 - i: the layers trade places, the through-thickness pairs and so the
// mid-surface stay, and the handedness of the node order flips. Every node-indexed field follows.
void swapLayers(ElasticWedge6& e)
{
  // Swapping three times covers six nodes, since i and 5 - i are exchanged together. The direction
  // pairs need no change because they refer to the mid-surface, which stays as it was.
  for(int i = 0; i < 3; ++i) {
    std::swap(e.vertices[i], e.vertices[5 - i]);
    std::swap(e.indexData[i], e.indexData[5 - i]);
    std::swap(e.vertexData[i], e.vertexData[5 - i]);
    std::swap(e.derivatives[i], e.derivatives[5 - i]);
    std::swap(e.restPos[i], e.restPos[5 - i]);
    std::swap(e.origPos[i], e.origPos[5 - i]);
  }
  // Both indices are reversed, so block (0, 1) receives the pointer that was at (5, 4). The second
  // table is needed because writing in place would overwrite pointers that are still to be read.
  ElasticWedge6::Block* swapped[6][6];
  for(int i = 0; i < 6; ++i)
    for(int j = 0; j < 6; ++j)
      swapped[i][j] = e.jacobian[5 - i][5 - j];
  for(int i = 0; i < 6; ++i)
    for(int j = 0; j < 6; ++j)
      e.jacobian[i][j] = swapped[i][j];
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reference configuration and directions

bool ElasticWedge6::setRefCfgToCurrent(const IndexAttr& indexAttr, bool setOriginal)
{
  for(int i = 0; i < 6; ++i) {
    if(vertices[i] == CCIndex::UNDEF) {
      std::cerr << "FemWedge::Element::setRefCfgToCurrent Called before vertices set" << std::endl;
      return false;
    }
    restPos[i] = indexAttr[vertices[i]].pos;
    // Without setOriginal the older origPos values stay, but the layer swap below reorders them
    // along with the vertices, so index i names the same node in both configurations.
    if(setOriginal)
      origPos[i] = restPos[i];
  }
  // The node order follows the complex's orientation, which need not match the geometry (a layer
  // extruded against its normals comes out mirrored).
  if(volumeOf(restPos) < 0)
    swapLayers(*this);
  return true;
}

bool ElasticWedge6::setE2Dir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol)
{
  if(!verticesSet()) {
    std::cerr << QString("FemWedge::Element::setE2Dir Vertices not set");
    return false;
  }
  Point3d x[6];
  positions(*this, indexAttr, x);
  const MidSurface m = midSurface(x);
  const Point3d L = midLengths(restPos);
  // Mode 0 takes dir itself and mode 1 the in-plane direction perpendicular to it. For another
  // mode e2Dir is left alone, and the check below then judges the old value.
  if(mode == 0)
    e2Dir = triCurrDirToRefCosSin(Point3d(), m.a, m.b, L, dir, tol);
  else if(mode == 1) {
    // The cross product with the mid-surface normal lies in the plane and is perpendicular to dir.
    // It vanishes when dir is parallel to the normal, and e2Dir then becomes zero. It is not
    // normalized, so its length grows with both dir and the triangle's area when compared with
    // tol.
    const Point3d k = dir ^ (m.a ^ m.b);
    e2Dir = norm(k) < tol ? Point2d() : triCurrDirToRefCosSin(Point3d(), m.a, m.b, L, k, tol);
  }
  if(norm(e2Dir) <= tol) {
    if(Verbose > 0)
      std::cerr << "It was not possible to assign anisotropy E2 direction for wedges, the angle is: " << e2Dir[0]
                << " " << e2Dir[1] << std::endl;
    return false;
  }
  return true;
}

bool ElasticWedge6::setKParDir(const IndexAttr& indexAttr, const Point3d& dir, int mode, double tol)
{
  if(!verticesSet()) {
    std::cerr << QString("FemWedge::Element::setE2Dir Vertices not set");
    return false;
  }
  // The conversion needs the rest triangle's side lengths. If all three are zero, no reference
  // shape has been set and the method stops before touching kParDir.
  const Point3d L = midLengths(restPos);
  if(norm(L) <= 0) {
    std::cerr << QString("ElasticWedge6::setKParDir The reference configuration has not been set, please "
                         "SetRefConfiguration before proceeding")
              << std::endl;
    return false;
  }
  Point3d x[6];
  positions(*this, indexAttr, x);
  const MidSurface m = midSurface(x);
  if(mode == 0)
    kParDir = triCurrDirToRefCosSin(Point3d(), m.a, m.b, L, dir, tol);
  else if(mode == 1) {
    const Point3d k = dir ^ (m.a ^ m.b);
    kParDir = norm(k) < tol ? Point2d() : triCurrDirToRefCosSin(Point3d(), m.a, m.b, L, k, tol);
  }
  // A missing direction counts as a failure at every verbosity.
  if(norm(kParDir) <= tol) {
    if(Verbose > 0)
      std::cerr << "ElasticWedge6::setKParDir Unable to assign anisotropy direction for Kpar Wedges, angle: "
                << kParDir[0] << " " << kParDir[1] << std::endl;
    return false;
  }
  return true;
}

bool ElasticWedge6::setKPerDir(const IndexAttr&, const Point3d&, int, double)
{
  std::cerr << "Set KPer direction does not work on wedge elements" << std::endl;
  return true;
}

bool ElasticWedge6::setKPerDirMorphogens(const IndexAttr&, const Field*, const Field*, const Field*, int, double)
{
  std::cerr << "Set KPer direction morphogens does not work on wedge elements" << std::endl;
  return true;
}

namespace {

struct MorphogenTexts
{
  const char* zeroGradient;
  const char* noOrthogonal;
  const char* notAssigned;
};

bool setMorphogenDir(ElasticWedge6& e, Point2d& stored, const IndexAttr& ia, const Field* m1, const Field* m2,
                     const Field* m3, int mode, double tol, const MorphogenTexts& texts)
{
  Point3d x[6];
  positions(e, ia, x);
  const MidSurface m = midSurface(x);
  const Point3d L = midLengths(e.restPos);
  // Same order as the points of the mid-surface triangle, so s[k] belongs to the k-th point given
  // to triangleGradient below.
  const int pairs[3][2] = {{0, 5}, {2, 3}, {1, 4}};
  std::vector<double> s(3);
  // Each value is the mean over a through-thickness pair, summed over the fields that are not
  // null. With m1 equal to 2 at node 0 and 4 at node 5, m2 equal to 1 at both and m3 null, s[0] is
  // 3 + 1 = 4.
  for(int k = 0; k < 3; ++k)
    for(const Field* f : {m1, m2, m3})
      if(f)
        s[k] += ((*f)[e.vertices[pairs[k][0]]] + (*f)[e.vertices[pairs[k][1]]]) / 2;
  // The gradient call gets its own copy of the tolerance, so the comparisons below use the
  // caller's value.
  double threshold = tol;
  const Point3d g = triangleGradient({Point3d(), m.a, m.b}, s, threshold);
  // A nearly uniform field has no usable direction. The stored pair is cleared so that a direction
  // from an earlier call does not survive the failure.
  if(tol > norm(g)) {
    stored = Point2d();
    if(Verbose > 0)
      std::cerr << texts.zeroGradient << std::endl;
    return false;
  }
  const Point3d gHat = g / norm(g);
  if(mode == 0)
    stored = triCurrDirToRefCosSin(Point3d(), m.a, m.b, L, gHat, tol);
  else if(mode == 1) {
    // For a unit gradient lying in the plane, the length of h is twice the triangle's area, so
    // this test against tol rejects very small triangles as well.
    const Point3d h = gHat ^ (m.a ^ m.b);
    if(tol > norm(h)) {
      stored = Point2d();
      if(Verbose > 0)
        std::cerr << texts.noOrthogonal << std::endl;
      return false;
    }
    stored = triCurrDirToRefCosSin(Point3d(), m.a, m.b, L, h / norm(h), tol);
  }
  if(norm(stored) <= tol) {
    if(Verbose > 0)
      std::cerr << texts.notAssigned << std::endl;
    return false;
  }
  return true;
}

} // namespace

bool ElasticWedge6::setE2DirMorphogens(const IndexAttr& indexAttr, const Field* m1, const Field* m2,
                                       const Field* m3, int mode, double tol)
{
  if(vertices[0] == CCIndex::UNDEF || vertices[1] == CCIndex::UNDEF || vertices[2] == CCIndex::UNDEF) {
    std::cerr << QString("FemTriangle::Element::setE2Dir Vertices not set");
    return false;
  }
  static const MorphogenTexts texts = {
    "ElasticTriangle3::setE2DirMorphogens the diffusion gradient was not defined, assigning isotropic properties",
    "ElasticTriangle3::setE2DirMorphogens the direction orthogonal to the diffusion gradient was not defined, "
    "assigning isotropic properties",
    "It was not possible to assign the anisotropy angle for E2 wedges "};
  return setMorphogenDir(*this, e2Dir, indexAttr, m1, m2, m3, mode, tol, texts);
}

bool ElasticWedge6::setKParDirMorphogens(const IndexAttr& indexAttr, const Field* m1, const Field* m2,
                                         const Field* m3, int mode, double tol)
{
  if(!verticesSet()) {
    std::cerr << QString("FemWedge::Element::setE2Dir Vertices not set");
    return false;
  }
  // An unset reference shape is thrown as an exception here, whereas setKParDir reports it and
  // returns false.
  if(norm(midLengths(restPos)) <= 0)
    throw QString("The reference configuration has not been set, plese SetRefConfiguration before proceeding");
  static const MorphogenTexts texts = {
    "ElasticWedge6::setKparDirMorphogens the diffusion gradient was not defined, assigning isotropic properties",
    "ElasticWedge6::setKParDirMorphogens the direction orthogonal to the diffusion gradient was not defined or is "
    "zero, assigning isotropic properties",
    "It was not possible to assign the anisotropy angle for kPar wedges, assigning isotropic properties"};
  return setMorphogenDir(*this, kParDir, indexAttr, m1, m2, m3, mode, tol, texts);
}

bool computeE2OnCurrent(ElasticWedge6& element, const IndexAttr& indexAttr, int& failures, double tol)
{
  if(!element.verticesSet())
    throw QString("FemWedge::Element::computeOnCurrentE2orKPar Vertices not set");
  Point3d x[6];
  positions(element, indexAttr, x);
  const MidSurface m = midSurface(x);
  // The stored pair has length one when a direction is assigned. A shorter one means there is
  // none, and the unit normal of the mid-surface is used in its place.
  if(norm(element.e2Dir) <= 1 - tol) {
    const Point3d n = m.a ^ m.b;
    element.e2DirCurrent = n / norm(n);
  } else
    element.e2DirCurrent = triRefCosSinToCurrDir(Point3d(), m.a, m.b, midLengths(element.restPos), element.e2Dir, tol);
  // A failure is counted and the return value stays true, so callers have to look at the counter.
  // The increment is atomic because several threads may share one counter.
  if(norm(element.e2DirCurrent) <= tol)
    atomicIncrement(failures);
  return true;
}

bool computeKParOnCurrent(ElasticWedge6& element, const IndexAttr& indexAttr, int& failures, double tol)
{
  if(!element.verticesSet())
    throw QString("FemWedge::Element::computeOnCurrentE2orKPar Vertices not set");
  Point3d x[6];
  positions(element, indexAttr, x);
  const MidSurface m = midSurface(x);
  element.kParDirCurrent =
    triRefCosSinToCurrDir(Point3d(), m.a, m.b, midLengths(element.restPos), element.kParDir, tol);
  // Unlike E2, a missing KPar direction has no fallback to the normal; a result no longer than tol
  // raises the counter.
  if(norm(element.kParDirCurrent) <= tol)
    atomicIncrement(failures);
  return true;
}

bool findProjTensor2FieldGrad(const ElasticWedge6& element, const IndexAttr& indexAttr, SymmetricTensor& tensor,
                              const Field& field, SymmetricTensor& out, double& magnitude, double tol)
{
  if(!element.verticesSet())
    throw QString("FemWedge::Element::findProjTensor2FieldGrad Vertices not set");
  Point3d x[6];
  positions(element, indexAttr, x);
  auto f = [&](int i) { return field[element.vertices[i]]; };
  // The pairs come in another order here than in midSurface. That does no harm, because points and
  // values are listed in the same order and no stored pair is involved.
  const std::vector<Point3d> points = {(x[0] + x[5]) / 2.0, (x[1] + x[4]) / 2.0, (x[2] + x[3]) / 2.0};
  const std::vector<double> values = {(f(0) + f(5)) / 2, (f(1) + f(4)) / 2, (f(2) + f(3)) / 2};
  double threshold = tol;
  return projectOnGradient(triangleGradient(points, values, threshold), tensor, out, magnitude, tol);
}

// ---------------------------------------------------------------------------------------------
// Forces and Jacobians

namespace {

void driver(const Point3d x[6], const Point3d X[6], const ElasticWedge6& e, const TransIsoMaterial& m,
            Matrix<6, 3, double>& f, Matrix<18, 18, double>& K, bool tangent)
{
  calcWedgeDerivsAndJacobTransIso(x[0], x[1], x[2], x[3], x[4], x[5], X[1], X[2], X[3], X[4], X[5], m, e.e2Dir, f,
                                  K, tangent);
}
void driver(const Point3d x[6], const Point3d X[6], const ElasticWedge6&, const NeoHookeanMaterial& m,
            Matrix<6, 3, double>& f, Matrix<18, 18, double>& K, bool tangent)
{
  calcWedgeDerivsAndJacobNeoHookean(x[0], x[1], x[2], x[3], x[4], x[5], X[1], X[2], X[3], X[4], X[5], m, f, K,
                                    tangent);
}

bool solverValues(const ElasticWedge6& e, Point3d x[6], Point3d X[6], const char* who)
{
  // The caches have to be bound before they are dereferenced below; otherwise the callers return
  // false without adding anything.
  if(!e.cacheBound()) {
    std::cerr << QString("%1 X value cache not set").arg(who) << std::endl;
    return false;
  }
  // Current positions come from the solver's own vertex data, not from the vertex attributes, so
  // forces follow the state the solver is iterating on. The rest shape still comes from the
  // element.
  for(int a = 0; a < 6; ++a)
    x[a] = e.vertexData[a]->x;
  relative(e.restPos, X);
  return true;
}

template <typename Material> bool wedgeDerivs(const ElasticWedge6& e, const Material& m)
{
  Point3d x[6], X[6];
  if(!solverValues(e, x, X, "calcDerivatives(ElasticWedge6)"))
    return false;
  Matrix<6, 3, double> f;
  Matrix<18, 18, double> K;
  // K has to be passed, but no tangent is requested here and its contents are not used.
  driver(x, X, e, m, f, K, false);
  for(int a = 0; a < 6; ++a) {
    if(!e.derivatives[a])
      throw QString("calcDerivatives(wedge) dX value cache not set");
    // Neighbouring wedges share vertices and may be processed at the same time, so each component
    // is added atomically. The sums build on what is already stored, so the caller has to clear
    // them before a new pass.
    for(int k = 0; k < 3; ++k)
      atomicAdd((*e.derivatives[a])[k], f(a, k));
  }
  return true;
}

template <typename Material> bool wedgeJac(const ElasticWedge6& e, const Material& m, double delta, bool analytic)
{
  Point3d x[6], X[6];
  if(!solverValues(e, x, X, "calcDerivatives(wedge)"))
    return false;
  // The 36 block pointers are checked before the first addition, so a false return leaves the
  // matrix as it was.
  for(const auto& row : e.jacobian)
    for(const auto* b : row)
      if(!b) {
        std::cerr << "calcDerivatives(wedge) J value cache not set" << std::endl;
        return false;
      }
  Matrix<6, 3, double> f, fm, fp;
  Matrix<18, 18, double> T;
  if(analytic) {
    driver(x, X, e, m, f, T, true);
    // Block (a, b) is the 3 by 3 part of T starting at row 3a and column 3b; for a = 2 and k = 1
    // the row is 7. T is subtracted, while the difference quotient further down is added with its
    // own sign, so the kernel's matrix has the opposite sign to the derivative of f.
    for(int a = 0; a < 6; ++a)
      for(int b = 0; b < 6; ++b)
        for(int k = 0; k < 3; ++k)
          for(int l = 0; l < 3; ++l)
            atomicAdd((*e.jacobian[a][b])(k, l), -T(3 * a + k, 3 * b + l));
    return true;
  }
  // Central differences: each of the 18 coordinates is moved down and up by delta, which takes 36
  // force evaluations per wedge. The column of node b and axis l is (f(x + delta) - f(x - delta))
  // / (2 delta), so delta must not be zero.
  for(int b = 0; b < 6; ++b)
    for(int l = 0; l < 3; ++l) {
      const double old = x[b][l];
      x[b][l] = old - delta;
      driver(x, X, e, m, fm, T, false);
      x[b][l] = old + delta;
      driver(x, X, e, m, fp, T, false);
      // Restored from the saved value and not by subtracting delta, so rounding does not build up
      // from one coordinate to the next.
      x[b][l] = old;
      for(int a = 0; a < 6; ++a)
        for(int k = 0; k < 3; ++k)
          atomicAdd((*e.jacobian[a][b])(k, l), (fp(a, k) - fm(a, k)) / (delta + delta));
    }
  return true;
}

} // namespace

bool hasReferenceShape(const ElasticWedge6& element)
{
  // Looks at the mid-surface sides alone. A wedge with no thickness or with its three midpoints on
  // one line still passes; restShapeOf catches those through the volume.
  const Point3d L = midLengths(element.restPos);
  return L[0] > 0 && L[1] > 0 && L[2] > 0;
}

double referenceVolume(const ElasticWedge6& element) { return volumeOf(element.restPos); }

namespace {

enum class RestShape { Sound, Degenerate, Mirrored };

// Zero volume within the rounding of the wedge's size, else the sign of its volume.
RestShape restShapeOf(const ElasticWedge6& element)
{
  // The largest distance between two nodes serves as the length scale, so the zero test below does
  // not depend on the unit of length.
  double size = 0;
  for(int i = 0; i < 6; ++i)
    for(int j = i + 1; j < 6; ++j)
      size = std::max(size, norm(element.restPos[i] - element.restPos[j]));
  const double volume = volumeOf(element.restPos);
  // With a size of 10, a volume up to 1e-9 in magnitude counts as zero. The comparison is negated
  // so that a NaN volume is also reported as degenerate, and six coinciding nodes land here too,
  // since 0 > 0 is false.
  if(!(std::fabs(volume) > 1e-12 * size * size * size))
    return RestShape::Degenerate;
  return volume < 0 ? RestShape::Mirrored : RestShape::Sound;
}

} // namespace

QString referenceShapeProblem(const ElasticWedge6& element)
{
  switch(restShapeOf(element)) {
  case RestShape::Degenerate:
    return "degenerate reference shape: the wedge has zero volume (a layer of zero thickness or a flat triangle)";
  case RestShape::Mirrored:
    return "mirrored reference shape: the wedge's volume is negative (set the reference configuration again)";
  case RestShape::Sound: break;
  }
  // An empty string means the shape is sound, so callers can test the result for emptiness.
  return QString();
}

void mendDecoded(AttrMap<CCIndex, ElasticWedge6>& wedges, const QString& name)
{
  // The entries are gathered as pointers so that the parallel loop can reach them by index.
  // Turning the layers changes elements in place and does not add or remove entries, so the
  // pointers stay valid.
  std::vector<ElasticWedge6*> all;
  all.reserve(wedges.size());
  for(auto& entry : wedges)
    all.push_back(&entry.second);
  std::atomic<std::size_t> turned{0};
  parallelBlocks(all.size(), solverThreads(), [&](std::size_t i) {
    if(restShapeOf(*all[i]) == RestShape::Mirrored) {
      swapLayers(*all[i]);
      // Each index works on its own wedge, and the counter is the one thing the blocks share. It
      // does not order any other data, so relaxed increments are enough.
      turned.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
  });
  if(turned > 0)
    Information::setStatus(QString("%1: %2 of %3 wedges were stored mirrored (by an earlier version) and have "
                                   "their layers turned; their reference shapes are kept")
                               .arg(name)
                               .arg(turned.load())
                               .arg(all.size()));
}

bool calcDerivs(const ElasticWedge6& element, const TransIsoMaterial& material) { return wedgeDerivs(element, material); }
bool calcDerivs(const ElasticWedge6& element, const NeoHookeanMaterial& material)
{
  return wedgeDerivs(element, material);
}
bool calcJac(const ElasticWedge6& element, const TransIsoMaterial& material, double delta, bool analytic)
{
  return wedgeJac(element, material, delta, analytic);
}
bool calcJac(const ElasticWedge6& element, const NeoHookeanMaterial& material, double delta, bool analytic)
{
  return wedgeJac(element, material, delta, analytic);
}

// ---------------------------------------------------------------------------------------------
// Growth

bool growElement(ElasticWedge6& element, const Growth& growth, const IndexAttr& indexAttr, double dt,
                 int& e2Failures, int& kParFailures, double tol)
{
  Point3d x[6];
  positions(element, indexAttr, x);
  const MidSurface cur = midSurface(x);
  Point3d D[6];
  relative(element.restPos, D);
  // The same edges as a and b of midSurface, taken from the rest shape. D[0] is zero, so the first
  // midpoint is simply D[5] / 2.
  Point3d A = (D[2] + D[3]) / 2.0 - D[5] / 2.0, B = (D[1] + D[4]) / 2.0 - D[5] / 2.0;
  Matrix3d R, R2;
  // These two calls bring the rest shape into a frame where the mid-surface lies in the xy plane
  // and KPar points along y. The code below depends on it: index 1 of K is the parallel rate and
  // index 0 the perpendicular one.
  projectBaseinXYplaneAndAlignWedgeMid(A, B, D[1], D[2], D[3], D[4], D[5], R);
  rotateAnisoTransWedgeMid(D[1], D[2], D[3], D[4], D[5], A, B, R2, element.kParDir);
  const bool kPar = norm(element.kParDir) > tol;
  Matrix2d K;
  bool due = false;
  if(std::fabs(growth.kPar) > 0 || std::fabs(growth.kPer) > 0) {
    due = true;
    // Without a KPar direction both axes grow at the mean rate: kPar = 0.04 and kPer = 0.02 give
    // 0.03 along x and y.
    const double m = (growth.kPar + growth.kPer) / 2;
    K(1, 1) = kPar ? growth.kPar : m;
    K(0, 0) = kPar ? growth.kPer : m;
  }
  if(std::fabs(growth.kParStrain) > 0 || std::fabs(growth.kPerStrain) > 0 || std::fabs(growth.kIsoStrain) > 0) {
    due = true;
    const Point2d Axy(A[0], A[1]), Bxy(B[0], B[1]);
    Point2d c[3], r[3];
    Matrix3d rot;
    double area = 0;
    triPlaneCoordRefCurr(Point3d(), cur.a, cur.b, norm(Axy), norm(Bxy - Axy), norm(Bxy), c[0], c[1], c[2], r[0],
                         r[1], r[2], rot, area, true);
    Matrix2d F;
    Matrix3d P;
    triGreenStrain(c[0], c[1], c[2], Point2d(), Axy, Bxy, F, P);
    // The first two columns of P hold the principal directions of the in-plane Green strain, and
    // the third column their strain values.
    const double E[2] = {P(0, 2), P(1, 2)};
    const Point2d q[2] = {Point2d(P(0, 0), P(1, 0)), Point2d(P(0, 1), P(1, 1))};
    // Turns a Green strain into relative elongation: 0.22 gives sqrt(1.44) - 1 = 0.2. Compression
    // counts as zero, so it causes no strain-driven growth.
    auto stretch = [](double e) { return e > 0 ? std::sqrt(1 + 2 * e) - 1 : 0.0; };
    if(std::fabs(growth.kIsoStrain) > 0)
      for(int k = 0; k < 2; ++k) {
        // Elongation beyond the threshold drives growth along its own principal direction. With an
        // elongation of 0.2, a threshold of 0.05 and a factor of 2 the rate is 0.3, added to K as
        // an outer product so that it acts along q[k].
        const double rate = growth.kIsoStrain * std::max(0.0, stretch(E[k]) - growth.kIsoStrainThresh);
        for(int i = 0; i < 2; ++i)
          for(int j = 0; j < 2; ++j)
            K(i, j) += rate * q[k][i] * q[k][j];
      }
    if(std::fabs(growth.kParStrain) > 0 || std::fabs(growth.kPerStrain) > 0) {
      double rPar = growth.kParStrain, rPer = growth.kPerStrain, tPar = growth.kParStrainThresh, tPer = growth.kPerStrainThresh;
      if(!kPar) {
        rPar = rPer = (growth.kParStrain + growth.kPerStrain) / 2;
        tPar = tPer = (growth.kParStrainThresh + growth.kPerStrainThresh) / 2;
      }
      // Normal components of the strain along x and y, rebuilt from its principal values. With the
      // frame aligned above, x is perpendicular to KPar and y is parallel to it.
      const double Exx = E[0] * q[0][0] * q[0][0] + E[1] * q[1][0] * q[1][0];
      const double Eyy = E[0] * q[0][1] * q[0][1] + E[1] * q[1][1] * q[1][1];
      K(0, 0) += rPer * std::max(0.0, stretch(Exx) - tPer);
      K(1, 1) += rPar * std::max(0.0, stretch(Eyy) - tPar);
    }
  }
  // This part does not set due: scaling x and y equally turns no in-plane direction, so the stored
  // pairs remain valid.
  if(std::fabs(growth.kIso) > 0) {
    K(0, 0) += growth.kIso;
    K(1, 1) += growth.kIso;
  }
  const Matrix2d G = Matrix2d::identity() + dt * K;
  // Returns before restPos is written, so a step that would collapse or invert the shape leaves
  // the reference configuration as it was.
  if(!stretchesEveryDirection(G))
    return false;
  // Growth acts in the plane; the z coordinates, and with them the offsets across the mid-surface,
  // are kept.
  auto grow = [&G](Point3d& v) {
    const Point2d g = G * Point2d(v[0], v[1]);
    v[0] = g[0];
    v[1] = g[1];
  };
  // A and B have to grow before the directions are converted below, because the new pairs must
  // refer to the grown triangle.
  grow(A);
  grow(B);
  for(int i = 1; i < 6; ++i)
    grow(D[i]);
  if(due) {
    auto grown = [&G](const Point2d& d) {
      const Point2d g = (G * d).normalized();
      return Point3d(g[0], g[1], 0);
    };
    if(norm(element.e2Dir) > tol) {
      const Point2d e = element.e2Dir, k = element.kParDir;
      // Expresses E2 in the frame where KPar is the y axis: for e equal to k this gives (0, 1),
      // and for k = (1, 0) with e = (0, 1) it gives (-1, 0). It reads the old kParDir, so this
      // block must stay ahead of the one that replaces it.
      const Point2d d = kPar ? Point2d(e[0] * k[1] - k[0] * e[1], k[0] * e[0] + k[1] * e[1]) : e;
      Point2d cs;
      if(!getCosSinRef3Positions(Point3d(), A, B, grown(d), cs, tol))
        atomicIncrement(e2Failures);
      element.e2Dir = cs;
    }
    if(kPar) {
      Point2d cs;
      // KPar is the y axis of the aligned frame, so (0, 1) is the direction to carry through G.
      // The result is stored even when the conversion fails, and the counter records it.
      if(!getCosSinRef3Positions(Point3d(), A, B, grown(Point2d(0, 1)), cs, tol))
        atomicIncrement(kParFailures);
      element.kParDir = cs;
    }
  }
  // The offsets stay in the aligned frame and are not turned back, so growth may change how the
  // reference shape is oriented in space. Node 0 keeps its place, and origPos is left alone so
  // that it still describes the shape before growth.
  for(int i = 1; i < 6; ++i)
    element.restPos[i] = element.restPos[0] + D[i];
  return true;
}

// ---------------------------------------------------------------------------------------------
// Read-outs

namespace {

void principal(const Point3d x[6], const Point3d X[6], const ElasticWedge6& e, const TransIsoMaterial& m,
               Matrix3d& stress, Matrix3d& strain, const Point3d& point)
{
  calcCauchyStressWedgeTransIso(x[0], x[1], x[2], x[3], x[4], x[5], X[1], X[2], X[3], X[4], X[5], m, e.e2Dir,
                                stress, strain, point);
}
void principal(const Point3d x[6], const Point3d X[6], const ElasticWedge6&, const NeoHookeanMaterial& m,
               Matrix3d& stress, Matrix3d& strain, const Point3d& point)
{
  calcCauchyStressWedgeNeoHookean(x[0], x[1], x[2], x[3], x[4], x[5], X[1], X[2], X[3], X[4], X[5], m, stress,
                                  strain, point);
}

bool readPositions(IndexAttr& ia, const ElasticWedge6& e, Point3d x[6], const char* unsetText)
{
  for(int a = 0; a < 6; ++a) {
    if(e.vertices[a] == CCIndex::UNDEF) {
      std::cerr << QString(unsetText) << std::endl;
      return false;
    }
    x[a] = ia[e.vertices[a]].pos;
  }
  return true;
}

template <typename Material>
bool wedgeStressStrain(IndexAttr& ia, ElasticWedge6& e, const Material& m, bool biot)
{
  if(biot) {
    std::cerr << QString("calcStressStrain(ElasticWedge6) Biot strain not implemented for wedges") << std::endl;
    return false;
  }
  Point3d x[6], X[6];
  if(!readPositions(ia, e, x, "calcStressStrain(ElasticWedge6) Called before vertices set"))
    return false;
  relative(e.restPos, X);
  // Evaluated at the one point Centre and stored on the element, overwriting the previous
  // read-out.
  principal(x, X, e, m, e.stress, e.strain, Centre);
  return true;
}

Matrix3d asTensor(const Matrix3d& rows)
{
  // The kernels return stress and strain packed as the three vectors of a SymmetricTensor, one per
  // row. They have to be expanded to a full matrix before they can be multiplied by a normal.
  return SymmetricTensor(Point3d(rows(0, 0), rows(0, 1), rows(0, 2)), Point3d(rows(1, 0), rows(1, 1), rows(1, 2)),
                         Point3d(rows(2, 0), rows(2, 1), rows(2, 2)))
    .toMatrix();
}

template <typename Material>
std::pair<double, double> wedgeNormal(IndexAttr& ia, ElasticWedge6& e, const Material& m, double tol)
{
  Point3d x[6], X[6];
  if(!readPositions(ia, e, x, "calcNormalStressStrainToElemeFace Called before vertices set"))
    return {0.0, 0.0};
  relative(e.restPos, X);
  // This is 1 / sqrt(3), the two-point Gauss abscissa on [-1, 1]. One sample is taken on each side
  // of the mid-surface.
  const double z = 0.5773502691896257;
  Matrix3d Sb, Eb, St, Et;
  principal(x, X, e, m, Sb, Eb, Point3d(Centre[0], Centre[1], -z));
  principal(x, X, e, m, St, Et, Point3d(Centre[0], Centre[1], z));
  // Normals of the two deformed layers, from nodes 0 to 2 and 3 to 5. Their lengths are twice the
  // triangle areas, which is what tol is compared with.
  const Point3d nb = (x[1] - x[0]) ^ (x[2] - x[0]), nt = (x[4] - x[3]) ^ (x[5] - x[3]);
  if(norm(nb) <= tol || norm(nt) <= tol) {
    std::cerr << QString("calcNormalStressStrainToElemeFace Warning, degenerate element during deformation")
              << std::endl;
    return {0.0, 0.0};
  }
  const Point3d b = nb / norm(nb), t = nt / norm(nt);
  // The component along n is n . (S n). The normal enters twice, so it does not matter which way
  // it points.
  auto along = [](const Matrix3d& rows, const Point3d& n) { return n * (asTensor(rows) * n); };
  // First the stress and then the strain, each the mean of the two layers. The failure paths
  // return zeros as well, so just the printed message tells them from an unstressed wedge.
  return {0.5 * (along(Sb, b) + along(St, t)), 0.5 * (along(Eb, b) + along(Et, t))};
}

} // namespace

bool calcStressStrain(IndexAttr& indexAttr, ElasticWedge6& element, const TransIsoMaterial& material, bool biot)
{
  return wedgeStressStrain(indexAttr, element, material, biot);
}
bool calcStressStrain(IndexAttr& indexAttr, ElasticWedge6& element, const NeoHookeanMaterial& material, bool biot)
{
  return wedgeStressStrain(indexAttr, element, material, biot);
}
std::pair<double, double> calcNormalStressStrainToElemeFace(IndexAttr& indexAttr, ElasticWedge6& element,
                                                            const TransIsoMaterial& material, double& tol)
{
  return wedgeNormal(indexAttr, element, material, tol);
}
std::pair<double, double> calcNormalStressStrainToElemeFace(IndexAttr& indexAttr, ElasticWedge6& element,
                                                            const NeoHookeanMaterial& material, double& tol)
{
  return wedgeNormal(indexAttr, element, material, tol);
}

bool calcCumulativeGrowthStrain(IndexAttr& indexAttr, ElasticWedge6& element, Matrix3d& growthStrain,
                                Matrix3d& strain)
{
  Point3d x[6];
  for(int a = 0; a < 6; ++a) {
    if(element.vertices[a] == CCIndex::UNDEF)
      throw QString("calcCumulativeGrowthStrain:: Called before vertices set");
    x[a] = indexAttr[element.vertices[a]].pos;
  }
  Point3d O[6];
  relative(element.origPos, O);
  bool unset = true;
  // If the five offsets from node 0 are all exactly zero, the original configuration has never
  // been stored.
  for(int a = 1; a < 6; ++a)
    unset = unset && O[a] == Point3d();
  if(unset)
    throw QString("calcCumulativeGrowthStrain:: the Original Configuration was not set");
  // The kernel requires a material and an E2 direction. Fixed ones are passed and the stress is
  // discarded, because what is wanted is the strain from the original to the current shape.
  const TransIsoMaterial unit(100, 100, 0);
  Matrix3d stress;
  calcCauchyStressWedgeTransIso(x[0], x[1], x[2], x[3], x[4], x[5], O[1], O[2], O[3], O[4], O[5], unit,
                                Point2d(0, 1), stress, strain, Centre);
  growthStrain = Matrix3d();
  return true;
}

bool calcIsoNeoHookEnergy(IndexAttr& indexAttr, const ElasticWedge6& element, Point2d& coefficients, double& energy)
{
  Point3d x[6], X[6];
  if(!readPositions(indexAttr, element, x, "calcIsoNeoHookEnergy(ElasticWedge6) Called before vertices set"))
    return false;
  relative(element.restPos, X);
  energy = 0;
  for(int g = 0; g < 6; ++g) {
    Matrix<6, 18, double> B0;
    Matrix<3, 18, double> G[3], N;
    double detJ = 0;
    getWedgeFEMcoeff(X[1], X[2], X[3], X[4], X[5], B0, G[0], G[1], G[2], N, GaussPointsWedge[g], detJ);
    // Deformation gradient: the sum over the nodes of current position times shape function
    // gradient. Column 3i of G[a] carries the derivative of node i's shape function along axis a.
    // Those derivatives sum to zero, so absolute positions can be used without subtracting node 0.
    Matrix3d F;
    for(int r = 0; r < 3; ++r)
      for(int a = 0; a < 3; ++a)
        for(int i = 0; i < 6; ++i)
          F(r, a) += x[i][r] * G[a](0, 3 * i);
    const Matrix3d M = F.transpose() * F;
    const double I1 = M(0, 0) + M(1, 1) + M(2, 2), J = det(F);
    // Zero for an undeformed wedge, where I1 = 3 and J = 1. A stretch of 1.1 along one axis gives
    // I1 = 3.21 and J = 1.1, so the brackets are about 0.0194 and 0.01. The logarithm requires J
    // to be positive.
    energy += GaussWeightsWedge[g]
              * (coefficients[0] * (I1 - 3 - 2 * std::log(J)) + coefficients[1] * (J - 1) * (J - 1));
  }
  return true;
}

// Next node around the same layer: 0, 1, 2 and back to 0, or 3, 4, 5 and back to 3. Applied twice
// it gives the remaining node of that layer.
int nextR(int node)
{
  switch(node) {
  case 0: return 1;
  case 1: return 2;
  case 2: return 0;
  case 3: return 4;
  case 4: return 5;
  case 5: return 3;
  default:
    std::cerr << "ElasticWedge6::Subdivide::nextR Invalid index: " << node << std::endl;
    return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Division

void ElasticWedge6::Subdivide::splitCellUpdate(unsigned short dim, const CCStructure& cs,
                                               const ccf::SplitStructG<CCIndex>& ss, CCIndex, CCIndex, double)
{
  const char* const who = "ElasticWedge6::Subdivide::splitCellUpdate ";
  if(!indexAttr) {
    std::cerr << who << "Error, indexAttr not set" << std::endl;
    return;
  }
  if(dim != 3)
    return;
  if(!elementAttr) {
    std::cerr << who << "Error, elementAttr not set" << std::endl;
    return;
  }
  // A parent without an entry is not one of these wedges, so the split is passed over in silence.
  const auto found = elementAttr->find(ss.parent);
  if(found == elementAttr->end())
    return;
  // A copy, so that its layers can be swapped without changing the stored parent. Note that w
  // refers to the copy's vertices and therefore follows such a swap.
  ElasticWedge6 P = found->second;
  const CCIndex (&w)[6] = P.vertices;

  // The two parent nodes on the membrane that both children keep.
  const auto inP = cs.incidentCells(ss.childP, 0), inN = cs.incidentCells(ss.childN, 0);
  std::vector<int> shared;
  // The membrane also has new vertices that belong to both children, but they are not among the
  // parent's nodes and so are not collected. Exactly two must remain: the ends of the edge the cut
  // runs through.
  for(const CCIndex v : cs.incidentCells(ss.membrane, 0)) {
    if(!inP.count(v) || !inN.count(v))
      continue;
    for(int i = 0; i < 6; ++i) {
      if(w[i] == CCIndex::UNDEF) {
        std::cerr << who << "Uninitialized vertex in parent element" << std::endl;
        return;
      }
      if(!cs.hasCell(w[i])) {
        std::cerr << who << "Parent element vertex not in cell complex" << std::endl;
        return;
      }
      if(w[i] == v) {
        shared.push_back(i);
        break;
      }
    }
  }
  if(shared.size() != 2) {
    std::cerr << who << "Incorrect shared vertex count:" << shared.size() << std::endl;
    return;
  }
  int K = shared[0], L = shared[1];
  const CCIndex e = edgeBetween(cs, w[K], w[L]);
  ccf::CellTupleG T(cs, w[K], e, ss.membrane, ss.childP);
  // Fixes which end of the shared edge is K, so that the walks below turn the same way whatever
  // order the vertices were found in. Flipping dimension 0 moves the tuple to the vertex that is
  // now K.
  if(T.totalOrientation() == 1) {
    std::swap(K, L);
    T.flip(0);
  }
  // The walks below follow the complex's orientation; a parent whose layers were swapped to undo a
  // mirror is split in the complex's order, and its children are swapped back.
  ccf::CellTupleG probe = T;
  // Goes along the membrane to the new vertex and from there to the parent's node in child P. In
  // the usual order that is nextR(K); finding the node after it shows that the element's layers
  // are swapped.
  probe.flip(1, 0);
  const bool swapped = probe.flip(2, 1, 0).vertex() == w[nextR(nextR(K))];
  // With K = 0 the probe ended at node 2. After the swap K is 5, nextR(5) is 3, and index 3 now
  // holds the former node 2, so the walks find what they expect.
  if(swapped) {
    swapLayers(P);
    K = 5 - K;
    L = 5 - L;
  }
  // The layers are numbered in opposite senses: for K = 0 and L = 5, k1 = 1 lies across from l2 =
  // 4, and k2 = 2 across from l1 = 3. This is why k1 is paired with l2 below.
  const int k1 = nextR(K), k2 = nextR(k1), l1 = nextR(L), l2 = nextR(l1);

  ElasticWedge6 cP, cN;
  // Both children keep the shared edge as nodes 2 and 3, which is a through-thickness pair. The
  // solver cache pointers are not copied, so they have to be bound for the children before
  // solving.
  for(ElasticWedge6* c : {&cP, &cN}) {
    c->stress = P.stress;
    c->strain = P.strain;
    c->vertices[2] = w[K];
    c->vertices[3] = w[L];
  }
  // Walks from the shared node on the membrane to the new vertex and on to the parent's vertex.
  auto walk = [&](CCIndex from, CCIndex child, CCIndex& newVertex, int expected, const char* missing) {
    ccf::CellTupleG t = from == w[K] && child == ss.childP ? T : ccf::CellTupleG(cs, from, e, ss.membrane, child);
    newVertex = t.flip(1, 0).vertex();
    // The flips continue from the new vertex. Landing on the expected parent node confirms that
    // the complex and the element agree on the order.
    if(t.flip(2, 1, 0).vertex() != w[expected]) {
      std::cerr << who << "Cannot find " << missing << std::endl;
      return false;
    }
    return true;
  };
  // A failed walk returns before elementAttr is written, so the parent's entry stays in place.
  if(!walk(w[K], ss.childP, cP.vertices[1], k1, "Pv0") || !walk(w[L], ss.childP, cP.vertices[4], l2, "Pv5")
     || !walk(w[K], ss.childN, cN.vertices[0], k2, "Nv1") || !walk(w[L], ss.childN, cN.vertices[5], l1, "Nv4"))
    return;
  // Together with the new vertices these keep the pairs (0, 5) and (1, 4) of each child across the
  // thickness, and the parent's sense of rotation within each layer.
  cP.vertices[0] = w[k1];
  cP.vertices[5] = w[l2];
  cN.vertices[1] = w[k2];
  cN.vertices[4] = w[l1];
  // Reference and original configurations: parent nodes, and the midpoints of the split edges.
  for(auto member : {&ElasticWedge6::restPos, &ElasticWedge6::origPos}) {
    const Point3d(&p)[6] = P.*member;
    // The midpoints are taken in the reference and original shapes themselves, wherever the new
    // vertex lies in the current one, so the two children together fill the parent's shape.
    const Point3d midK = (p[k1] + p[k2]) / 2.0, midL = (p[l1] + p[l2]) / 2.0;
    const Point3d inChildP[6] = {p[k1], midK, p[K], p[L], midL, p[l2]};
    const Point3d inChildN[6] = {midK, p[k2], p[K], p[L], p[l1], midL};
    for(int i = 0; i < 6; ++i) {
      (cP.*member)[i] = inChildP[i];
      (cN.*member)[i] = inChildN[i];
    }
  }
  // Undoes the parent's swap, so the children have the node order that suits the reference
  // geometry and not the complex's order.
  if(swapped) {
    swapLayers(cP);
    swapLayers(cN);
  }
  // Directions: the parent's pushed into the current configuration, pulled back into each child.
  Point3d x[6];
  positions(P, *indexAttr, x);
  const MidSurface pm = midSurface(x);
  const Point3d pL = midLengths(P.restPos);
  // The stored pairs refer to the parent's triangle and would mean another direction in a child,
  // so they go through the current configuration. This reads the current positions of the new
  // vertices, which must be set before this call.
  P.e2DirCurrent = triRefCosSinToCurrDir(Point3d(), pm.a, pm.b, pL, P.e2Dir, 1e-6);
  P.kParDirCurrent = triRefCosSinToCurrDir(Point3d(), pm.a, pm.b, pL, P.kParDir, 1e-6);
  for(ElasticWedge6* c : {&cP, &cN}) {
    positions(*c, *indexAttr, x);
    const MidSurface cm = midSurface(x);
    const Point3d cL = midLengths(c->restPos);
    c->e2Dir = triCurrDirToRefCosSin(Point3d(), cm.a, cm.b, cL, P.e2DirCurrent, 1e-6);
    c->kParDir = triCurrDirToRefCosSin(Point3d(), cm.a, cm.b, cL, P.kParDirCurrent, 1e-6);
  }
  (*elementAttr)[ss.childP] = cP;
  (*elementAttr)[ss.childN] = cN;
  // Erased last, once both children are stored.
  elementAttr->erase(ss.parent);
}

// ---------------------------------------------------------------------------------------------
// Stored form

namespace {
// The order of these calls is the order of the stored fields, so moving, adding or removing one
// changes the format. The cache pointers are left out because addresses mean nothing outside the
// running program; they have to be bound again after loading.
const auto storedFields = [](auto& e, auto& op) {
  op(e.stress);
  op(e.strain);
  op(e.e2Dir);
  op(e.e2DirCurrent);
  op(e.kParDir);
  op(e.kParDirCurrent);
  op(e.vertices);
  op(e.restPos);
  op(e.origPos);
};
} // namespace

VLT_FEM_STORED_FORM(ElasticWedge6, storedFields)

} // namespace vlt::fem
