// Wedge and tetra records: Jacobians into the solver blocks, concurrent accumulation, read-outs
// against numpy, the neo-Hookean energy density and the wedge's division.

#include "ElasticTetra4.h"
#include "ElasticTriangle3.h"
#include "ElasticWedge6.h"
#include "ElementTestUtil.h"
#include "FemTestUtil.h"
#include "ScaledNear.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vlt::test {
namespace {

using fem::ElasticTetra4;
using fem::IndexAttr;
using fem::ElasticWedge6;
using fem::NeoHookeanMaterial;
using fem::TransIsoMaterial;

// Corner tetrahedron with three edges of length 1 along the axes. It is a shared constant, so
// tests pass it to deformed() or map it through a matrix and get a new list back.
const std::vector<Point3d> unitTetra = {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(0, 0, 1)};

// An element of type E bound to its mesh and to a solver whose values are the current positions.
template <typename E> struct Bound
{
  // The mesh and solver live beside the element because the element keeps addresses into both: its
  // indexData point into mesh.indexAttr, and its vertexData, derivatives and jacobian point into
  // solver. A Bound is therefore used where it was constructed; in a copy, the element would still
  // point into the first one.
  ElementMesh mesh;
  Solver<Point3d> solver;
  E e;
  Bound(ElementMesh m, const std::vector<Point3d>& current) : mesh(std::move(m))
  {
    solver.graph = mesh.cs;
    solver.inInitDerivs = true;
    EXPECT_TRUE(e.setVertices(mesh.cs, mesh.indexAttr, mesh.volumes[0]));
    // The reference is taken while the mesh still stands in its undeformed positions. If
    // place(current) ran first, the deformed shape would become the reference and the element
    // would see no deformation at all.
    EXPECT_TRUE(e.setRefCfgToCurrent(mesh.indexAttr, true));
    e.addEdges(solver);
    EXPECT_TRUE(e.initCache(solver));
    // The current positions go to two places. calcStressStrain is handed the mesh's indexAttr,
    // while calcDerivs and calcJac get no attribute map and work on the solver values bound by
    // initCache, which the loop below fills.
    mesh.place(current);
    for(std::size_t i = 0; i < current.size(); ++i)
      solver.vertexAttr[mesh.vertices[i]].x = current[i];
  }
  // Signed copy of the node count, so that the int loops over nodes compare without a sign
  // conversion.
  static constexpr int n = int(E::nodeCount);
  // The force and Jacobian functions add to the solver's storage instead of overwriting it, so two
  // evaluations can be compared only if the storage is zeroed in between. The pointers stay as
  // they are; just the values behind them are reset.
  void clear()
  {
    for(int a = 0; a < n; ++a) {
      *e.derivatives[a] = Point3d();
      for(int b = 0; b < n; ++b)
        *e.jacobian[a][b] = Matrix3d();
    }
  }
  // Copies the blocks out by value, row by row, so that the result survives the next clear().
  // Block (a, b) lands at index a * n + b, which gives 36 blocks for a wedge and 16 for a
  // tetrahedron.
  std::vector<Matrix3d> blocks() const
  {
    std::vector<Matrix3d> out;
    for(int a = 0; a < n; ++a)
      for(int b = 0; b < n; ++b)
        out.push_back(*e.jacobian[a][b]);
    return out;
  }
};

// Shifts each point by a random offset drawn between -amount and amount. The generator is seeded
// on each call, so the same seed gives the same shape in every run and a failure can be repeated.
std::vector<Point3d> deformed(const std::vector<Point3d>& ref, unsigned seed, double amount)
{
  Random rng(seed);
  std::vector<Point3d> x = ref;
  for(Point3d& p : x)
    p = p + rng.point(-amount, amount);
  return x;
}

// Runs the same Jacobian twice on one bound element, first by formula and then by differences of
// the forces, and compares all node blocks. The callable takes true for the formula and false for
// the differences.
template <typename B, typename Jac> void expectAnalyticEqualsNumeric(B& b, Jac jac)
{
  b.clear();
  ASSERT_TRUE(jac(true));
  const std::vector<Matrix3d> analytic = b.blocks();
  b.clear();
  ASSERT_TRUE(jac(false));
  const std::vector<Matrix3d> numeric = b.blocks();
  // The error is measured against the largest entry of all blocks, not entry by entry, because a
  // difference quotient has an absolute error that would swamp entries near zero. With a largest
  // entry of 10, every entry has to agree within 1e-4.
  double scale = 0, diff = 0;
  for(std::size_t i = 0; i < analytic.size(); ++i) {
    scale = std::max(scale, maxAbs(analytic[i]));
    diff = std::max(diff, maxDiff(analytic[i], numeric[i]));
  }
  // Without a clearly nonzero Jacobian, the relative bound below would compare little more than
  // rounding.
  ASSERT_GT(scale, 0.01);
  EXPECT_LT(diff, 1e-5 * scale);
}

TEST(VolumeElements, AnalyticJacobiansEqualForceDifferences)
{
  Bound<ElasticWedge6> w(prismMesh(unitPrism()), deformed(unitPrism(), 11, 0.1));
  // A unit direction, since 0.36 + 0.64 = 1. With the unequal moduli 10 and 30, the
  // direction-dependent terms take part in the Jacobian; equal moduli would leave them untested.
  w.e.e2Dir = Point2d(0.6, 0.8);
  const TransIsoMaterial trans(10, 30, 0.3);
  const NeoHookeanMaterial neo(2, 0);
  expectAnalyticEqualsNumeric(w, [&](bool analytic) { return fem::calcJac(w.e, trans, 1e-6, analytic); });
  expectAnalyticEqualsNumeric(w, [&](bool analytic) { return fem::calcJac(w.e, neo, 1e-6, analytic); });
  Bound<ElasticTetra4> t(tetraMesh(unitTetra), deformed(unitTetra, 12, 0.1));
  // The four numbers are two pairs, each of unit length: 0.5 + 0.5 = 1 and 0.36 + 0.64 = 1.
  t.e.e2Dir = Point4d(std::sqrt(0.5), std::sqrt(0.5), 0.6, 0.8);
  expectAnalyticEqualsNumeric(t, [&](bool analytic) { return fem::calcJac(t.e, trans, 1e-6, analytic); });
}

TEST(VolumeElements, UnboundElementsPrintAndAddNothing)
{
  const TransIsoMaterial trans(10, 30, 0.3);
  // Both elements stay as constructed, with no setVertices and no initCache. A call on them has to
  // return false before it follows one of its node pointers.
  ElasticWedge6 w;
  ElasticTetra4 t;
  struct Case
  {
    const char* name;
    std::function<bool()> call;
    std::string text;
  };
  // The expected text is compared whole, including the newline. The wedge has no vertices in
  // either of its calcStressStrain cases, so the Biot message also shows that this request is
  // turned down before the vertices are looked at.
  const std::vector<Case> cases = {
    {"wedge forces", [&] { return fem::calcDerivs(w, trans); }, "calcDerivatives(ElasticWedge6) X value cache not set\n"},
    {"wedge jacobian", [&] { return fem::calcJac(w, trans, 1e-6, true); }, "calcDerivatives(wedge) X value cache not set\n"},
    {"tetra forces", [&] { return fem::calcDerivs(t, trans); }, "calcDerivatives(tetra) X value cache not set\n"},
    {"tetra jacobian", [&] { return fem::calcJac(t, trans, 1e-6, false); }, "calcDerivatives(tetra) X value cache not set\n"},
    {"wedge biot", [&] { IndexAttr ia; return fem::calcStressStrain(ia, w, trans, true); },
     "calcStressStrain(ElasticWedge6) Biot strain not implemented for wedges\n"},
    {"wedge unset", [&] { IndexAttr ia; return fem::calcStressStrain(ia, w, trans, false); },
     "calcStressStrain(ElasticWedge6) Called before vertices set\n"},
    // What no tetra gives is said once per run by the displays, not by each element.
    {"tetra biot", [&] { IndexAttr ia; return fem::calcStressStrain(ia, t, trans, true); }, ""},
    {"tetra growth strain", [&] { IndexAttr ia; Matrix3d g, s; return fem::calcCumulativeGrowthStrain(ia, t, g, s); },
     ""},
  };
  for(const Case& c : cases) {
    // A new capture for each case keeps its text apart from the messages of the cases before it.
    StderrCapture err;
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(err.text(), c.text) << c.name;
  }
}

TEST(VolumeElements, TetraWithoutFibreIsTheIsotropicMeanAndKeepsItsRecord)
{
  // The fibre direction is left as the constructor set it. The moduli 10 and 30 then have to act
  // like their mean, (10 + 30) / 2 = 20, used in both places.
  Bound<ElasticTetra4> t(tetraMesh(unitTetra), deformed(unitTetra, 4, 0.1));
  ASSERT_TRUE(fem::calcDerivs(t.e, TransIsoMaterial(10, 30, 0.3)));
  Point3d uneven[4];
  for(int i = 0; i < 4; ++i) {
    // The forces are saved and then zeroed, because the second evaluation adds to the same storage
    // and would otherwise yield the sum of both.
    uneven[i] = *t.e.derivatives[i];
    *t.e.derivatives[i] = Point3d();
  }
  // With two equal moduli the direction must not matter, so the second run sets one. The
  // comparison below is exact, which means that both runs have to arrive at the same bits and not
  // just at close values.
  t.e.e2Dir = Point4d(1, 0, 1, 0);
  ASSERT_TRUE(fem::calcDerivs(t.e, TransIsoMaterial(20, 20, 0.3)));
  for(int i = 0; i < 4; ++i)
    EXPECT_EQ(*t.e.derivatives[i], uneven[i]) << i;
}

TEST(VolumeElements, TwoTetrasSharingAnEdgeAccumulateTheSequentialSumsOnAllThreads)
{
  // Tetras (0, 1, 2, 3) and (0, 1, 4, 2) share the edge 0-1 and the face 0-1-2.
  const std::vector<Point3d> pos = {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(0, 0, 1),
                                    Point3d(0.3, 0.3, -1)};
  ElementMesh m;
  m.vertices = freshIndices(5);
  m.faces = freshIndices(7);
  m.volumes = freshIndices(2);
  // Volumes name their faces by number starting at 1, so that a minus sign can reverse even the
  // first one. The shared face 0-2-1 points out of the upper tetra and therefore enters the lower
  // one as -1.
  ASSERT_TRUE(ccFromFacesAndVolumes(m.cs, m.vertices, m.faces,
                                    {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}, {0, 4, 1}, {1, 4, 2}, {0, 2, 4}},
                                    m.volumes, {{1, 2, 3, 4}, {-1, 5, 6, 7}}));
  m.place(pos);
  Solver<Point3d> solver;
  solver.graph = m.cs;
  ElasticTetra4 t[2];
  for(int k = 0; k < 2; ++k) {
    ASSERT_TRUE(t[k].setVertices(m.cs, m.indexAttr, m.volumes[k]));
    ASSERT_TRUE(t[k].setRefCfgToCurrent(m.indexAttr, false));
    ASSERT_TRUE(t[k].initCache(solver));
    t[k].e2Dir = Point4d(0, 1, 0.6, 0.8);
  }
  // Just the solver receives the deformed positions; the mesh keeps the reference ones.
  const std::vector<Point3d> x = deformed(pos, 21, 0.1);
  for(int i = 0; i < 5; ++i)
    solver.vertexAttr[m.vertices[i]].x = x[i];
  const TransIsoMaterial mat(10, 30, 0.3);
  const int evaluations = 10000;
  // Zeroes the solver, evaluates both tetras many times on the given number of threads and returns
  // the sums as a flat list. Each tetra gets 5000 of the 10000 evaluations, whatever the thread
  // count.
  auto run = [&](int threads) {
    // Vertices hold the forces and the diagonal blocks, edges the off-diagonal ones. Both are
    // reset, since the solver still holds the sums of the run before.
    for(auto& v : solver.vertexAttr)
      v.second.dx = Point3d(), v.second.jacobian = Matrix3d();
    for(auto& e : solver.edgeAttr)
      e.second.jacobian = Matrix3d();
#pragma omp parallel for num_threads(threads) schedule(dynamic, 16)
    // Neighbouring iterations take different tetras, and small dynamic chunks put several threads
    // on the same element and the same shared nodes at once. One lost addition to the edge 0-1 or
    // the face 0-1-2 would show in the sums.
    for(int i = 0; i < evaluations; ++i) {
      fem::calcDerivs(t[i % 2], mat);
      fem::calcJac(t[i % 2], mat, 1e-6, true);
    }
    // The list has 5 * 3 = 15 force components and 2 * 16 * 9 = 288 Jacobian entries. Blocks on
    // shared nodes and edges appear once through each tetra.
    std::vector<double> sums;
    for(int i = 0; i < 5; ++i)
      for(int k = 0; k < 3; ++k)
        sums.push_back(solver.vertexAttr[m.vertices[i]].dx[k]);
    for(int k = 0; k < 2; ++k)
      for(int a = 0; a < 4; ++a)
        for(int b = 0; b < 4; ++b)
          for(int r = 0; r < 3; ++r)
            for(int c = 0; c < 3; ++c)
              sums.push_back((*t[k].jacobian[a][b])(r, c));
    return sums;
  };
  const std::vector<double> sequential = run(1), parallel = run(omp_get_max_threads());
  // Threads add in a varying order, so the sums differ by rounding and cannot be compared exactly.
  // Where OpenMP offers a single thread, both runs are sequential and the comparison says nothing
  // about concurrency.
  expectScaledNear(parallel, sequential, 1e-11, 1);
}

// Principal stresses of affine deformations x = F X of an isotropic material, against numpy.
TEST(VolumeElements, PrincipalStressesEqualNumpysEigenvaluesOfTheCauchyTensor)
{
  Random rng(31);
  const double E = 7, nu = 0.3;
  const TransIsoMaterial iso(E, E, nu);
  QJsonArray request;
  std::vector<Point3d> wedgeValues, tetraValues;
  for(int t = 0; t < 8; ++t) {
    // F is the identity plus entries of at most 0.2 in size. Each diagonal entry is at least 0.8
    // and the other two in its row add up to at most 0.4, so F is invertible with a positive
    // determinant and no element is turned inside out.
    Matrix3d F = Matrix3d::identity();
    for(int i = 0; i < 3; ++i)
      for(int j = 0; j < 3; ++j)
        F(i, j) += rng.uniform(-0.2, 0.2);
    auto apply = [&F](const std::vector<Point3d>& ref) {
      std::vector<Point3d> x;
      for(const Point3d& p : ref)
        x.push_back(F * p);
      return x;
    };
    // An affine map has the same gradient F at every point, so wedge and tetrahedron have the same
    // stress and one expected value serves both.
    Bound<ElasticWedge6> w(prismMesh(unitPrism()), apply(unitPrism()));
    ASSERT_TRUE(fem::calcStressStrain(w.mesh.indexAttr, w.e, iso, false));
    // The third row of the stored stress holds the three principal values; the other two rows are
    // not compared.
    wedgeValues.push_back(Point3d(w.e.stress[2]));
    Bound<ElasticTetra4> th(tetraMesh(unitTetra), apply(unitTetra));
    ASSERT_TRUE(fem::calcStressStrain(th.mesh.indexAttr, th.e, iso, false));
    tetraValues.push_back(Point3d(th.e.stress[2]));
    QJsonObject c;
    c["F"] = toJson(F);
    c["E"] = E;
    c["nu"] = nu;
    request.append(c);
  }
  const OracleResult r =
    runPython("tests/fem/elements/element_oracle.py", {}, QJsonDocument(request).toJson(QJsonDocument::Compact));
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray values = r.json()["values"].toArray();
  // The count is checked before the values are read by position, since answer t belongs to request
  // t.
  ASSERT_EQ(values.size(), 8);
  for(int t = 0; t < 8; ++t) {
    const Point3d expected = fromJson<Point3d>(values[t]);
    // The comparison goes component by component, so the element and the oracle have to list the
    // eigenvalues in the same order.
    EXPECT_LT(maxDiff(wedgeValues[t], expected), 1e-10) << t;
    EXPECT_LT(maxDiff(tetraValues[t], expected), 1e-10) << t;
  }
}

TEST(VolumeElements, NeoHookeanEnergyDensityOfAUniaxialStretch)
{
  // Stretching x by 1.1 gives squared stretches 1.21, 1 and 1 and a volume ratio J = 1.1.
  std::vector<Point3d> x = unitPrism();
  for(Point3d& p : x)
    p[0] *= 1.1;
  Bound<ElasticWedge6> w(prismMesh(unitPrism()), x);
  struct Case
  {
    Point2d c;
    double energy;
  };
  // Each case switches on one coefficient. The first leaves (1.21 + 2) - 3 - 2 ln 1.1 = 0.21 -
  // 0.19062 = 0.01938, the second (J - 1)^2 = 0.1^2 = 0.01.
  for(const Case& c : {Case{Point2d(1, 0), 1.21 + 2 - 3 - 2 * std::log(1.1)}, Case{Point2d(0, 1), 0.01}}) {
    Point2d coefficients = c.c;
    // Neither expected energy is negative, so a call that returned true without writing its result
    // would be caught.
    double energy = -1;
    ASSERT_TRUE(fem::calcIsoNeoHookEnergy(w.mesh.indexAttr, w.e, coefficients, energy));
    EXPECT_NEAR(energy, c.energy, 1e-14);
  }
  // Pins the closed formula used above to a plain number.
  EXPECT_NEAR(1.21 + 2 - 3 - 2 * std::log(1.1), 0.019379, 1e-6);
  // nextR steps to the next corner within one layer: 0, 1, 2 form one cycle and 3, 4, 5 the other,
  // so the last of each wraps to its first. An index past 5 prints a message and gives 0.
  EXPECT_EQ(fem::nextR(5), 3);
  EXPECT_EQ(fem::nextR(2), 0);
  StderrCapture err;
  EXPECT_EQ(fem::nextR(6), 0);
  EXPECT_EQ(err.text(), "ElasticWedge6::Subdivide::nextR Invalid index: 6\n");
}

TEST(VolumeElements, AWedgeMirroredByItsComplexSwapsItsLayersWhenItsReferenceIsSet)
{
  // One prism with its top above its bottom, one with it below: the complexes are alike, so
  // the node order of one of them comes out mirrored.
  std::vector<Point3d> below = unitPrism();
  for(Point3d& p : below)
    p[2] = -p[2];
  int turned = 0;
  const std::vector<Point3d>* const shapes[] = {&unitPrism(), &below};
  for(const std::vector<Point3d>* pos : shapes) {
    SCOPED_TRACE(pos == &below ? "top below" : "top above");
    ElementMesh m = prismMesh(*pos);
    Solver<Point3d> solver;
    solver.graph = m.cs;
    solver.inInitDerivs = true;
    ElasticWedge6 e;
    ASSERT_TRUE(e.setVertices(m.cs, m.indexAttr, m.volumes[0]));
    ASSERT_TRUE(e.addEdges(solver));
    ASSERT_TRUE(e.initCache(solver));  // bound first: the bindings have to follow the nodes
    // The node order before the reference is set, kept to tell whether the element was turned.
    const std::vector<CCIndex> before(e.vertices, e.vertices + 6);
    ASSERT_TRUE(e.setRefCfgToCurrent(m.indexAttr, true));
    turned += std::vector<CCIndex>(e.vertices, e.vertices + 6) != before;
    // Half of the unit cube, and positive for both prisms: the sign is what the swap of the layers
    // corrects.
    EXPECT_NEAR(fem::referenceVolume(e), 0.5, 1e-15);
    EXPECT_EQ(fem::referenceShapeProblem(e), QString());
    // Turning reverses the node list, so node i trades places with node 5 - i, its partner through
    // the thickness. Positions and all bindings have to move with the nodes; a pointer left behind
    // would send forces to the wrong vertex.
    for(int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      // The through-thickness pairs stay pairs.
      EXPECT_TRUE((e.vertices[i] == before[i] && e.vertices[5 - i] == before[5 - i])
                  || (e.vertices[i] == before[5 - i] && e.vertices[5 - i] == before[i]));
      EXPECT_EQ(e.restPos[i], m.pos(e.vertices[i]));
      EXPECT_EQ(e.origPos[i], e.restPos[i]);
      EXPECT_EQ(e.indexData[i], &m.indexAttr[e.vertices[i]]);
      EXPECT_EQ(e.vertexData[i], &solver.vertexAttr[e.vertices[i]]);
      EXPECT_EQ(e.derivatives[i], &solver.vertexAttr[e.vertices[i]].dx);
      // A node paired with itself uses the block stored at its vertex. Two different nodes use the
      // block of the edge oriented from i to j, so (i, j) and (j, i) are separate storage.
      for(int j = 0; j < 6; ++j)
        EXPECT_EQ(e.jacobian[i][j], i == j ? &solver.vertexAttr[e.vertices[i]].jacobian
                                           : &solver.edgeAttr[solver.graph.orientedEdge(e.vertices[i], e.vertices[j])]
                                                  .jacobian);
    }
    // Stretched by 1 % along x, the wedge pulls back: restoring forces, not a negative stiffness.
    for(int i = 0; i < 6; ++i) {
      // Nodes at x = 0 stay in place and those at x = 1 move to 1.01, so the wedge is longer than
      // its reference along x. The x force on the moved nodes has to be negative.
      Point3d x = m.pos(e.vertices[i]);
      x[0] *= 1.01;
      solver.vertexAttr[e.vertices[i]].x = x;
    }
    ASSERT_TRUE(fem::calcDerivs(e, TransIsoMaterial(10, 10, 0.3)));
    for(int i = 0; i < 6; ++i) {
      if(m.pos(e.vertices[i])[0] == 1) {
        EXPECT_LT((*e.derivatives[i])[0], 0) << i;
      }
    }
  }
  // The two prisms are mirror images with alike complexes, so exactly one of them has to be
  // turned.
  EXPECT_EQ(turned, 1);
}

TEST(VolumeElements, ThinElementsAreSolvableAndFlatOnesDegenerate)
{
  // Height 1e-6 of a triangle, 1e-4 of a tetrahedron, thickness 1e-6 of a wedge: far above what the
  // stored lengths and positions resolve; the flat ones are refused whatever the rounding.
  auto triangle = [](double h) {
    ElementMesh m = triangleMesh({Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0.5, h, 0)});
    fem::ElasticTriangle3 e;
    EXPECT_TRUE(e.setVertices(m.cs, m.indexAttr, m.faces[0]));
    EXPECT_TRUE(e.setRefCfgToCurrent(m.indexAttr, true));
    return fem::referenceShapeProblem(e);
  };
  auto tetra = [](double h) {
    ElementMesh m = tetraMesh({Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0.1, 0.7, 0), Point3d(0.3, 0.3, h)});
    ElasticTetra4 e;
    EXPECT_TRUE(e.setVertices(m.cs, m.indexAttr, m.volumes[0]));
    EXPECT_TRUE(e.setRefCfgToCurrent(m.indexAttr, true));
    return fem::referenceShapeProblem(e);
  };
  auto wedge = [](double h) {
    std::vector<Point3d> pos = unitPrism();
    // The last three points are the top layer; setting their height to h makes the thickness h,
    // and 0 puts them onto the bottom layer.
    for(std::size_t i = 3; i < 6; ++i)
      pos[i][2] = h;
    ElementMesh m = prismMesh(pos);
    ElasticWedge6 e;
    EXPECT_TRUE(e.setVertices(m.cs, m.indexAttr, m.volumes[0]));
    EXPECT_TRUE(e.setRefCfgToCurrent(m.indexAttr, true));
    return fem::referenceShapeProblem(e);
  };
  struct Case {
    const char* name;
    std::function<QString(double)> problem;
    double thin;
    QString flat;
  };
  const Case cases[] = {
      {"triangle", triangle, 1e-6, "degenerate reference shape: the triangle has zero area"},
      {"tetrahedron", tetra, 1e-4, "degenerate reference shape: the tetrahedron has zero volume"},
      {"wedge", wedge, 1e-6,
       "degenerate reference shape: the wedge has zero volume (a layer of zero thickness or a flat triangle)"},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.problem(k.thin), QString());
    // A negative height mirrors the shape. It has to be accepted as well, because the reference
    // was set just before the check.
    EXPECT_EQ(k.problem(-k.thin), QString());
    EXPECT_EQ(k.problem(0), k.flat);
  }
}

// A parent wedge w0 ... w5 (w5 above w0, w4 above w1, w3 above w2) split through its edge w0-w5,
// with new vertices nb on w1-w2 and nt on w3-w4.
struct SplitWedge
{
  // The complex is built as it stands after the split, with both children and no parent cell; the
  // parent exists only as a key in elements.
  ElementMesh m; // vertices w0 ... w5, nb, nt
  AttrMap<CCIndex, ElasticWedge6> elements;
  CCIndex parent = CCIndexFactory.getIndex();
  ccf::SplitStructG<CCIndex> ss;
  SplitWedge()
  {
    m.vertices = freshIndices(8);
    m.faces = freshIndices(9);
    m.volumes = freshIndices(2);
    // The names are positions in m.vertices, so their order has to match the points handed to
    // place() below.
    enum { w0, w1, w2, w3, w4, w5, nb, nt };
    // Faces outward of the child with w1 (A) or w2 (B); the membrane outward of A.
    const std::vector<std::vector<unsigned>> faces = {
      {w0, nb, w1}, {w5, w4, nt}, {w0, w1, w4, w5}, {w1, nb, nt, w4}, // A
      {w0, w2, nb}, {w5, nt, w3}, {nb, w2, w3, nt}, {w2, w0, w5, w3}, // B
      {w0, w5, nt, nb}};                                              // membrane
    // Face 9 is the membrane between the children. It points out of A and therefore enters B
    // reversed, as -9.
    EXPECT_TRUE(ccFromFacesAndVolumes(m.cs, m.vertices, m.faces, faces, m.volumes, {{1, 2, 3, 4, 9}, {5, 6, 7, 8, -9}}));
    m.place({Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(0, 1, 1), Point3d(1, 0, 1),
             Point3d(0, 0, 1), Point3d(0.5, 0.5, 0), Point3d(0.5, 0.5, 1)});
    // Rest and original positions are the mesh positions times 2 and times 3. The three sets
    // differ, so a child filled from the wrong one is noticed.
    ElasticWedge6& P = elements[parent];
    for(int i = 0; i < 6; ++i) {
      P.vertices[i] = m.vertices[i];
      P.restPos[i] = m.pos(m.vertices[i]) * 2.0;
      P.origPos[i] = m.pos(m.vertices[i]) * 3.0;
    }
    P.e2Dir = Point2d(0.6, 0.8);
    // The membrane is the last face. The child with w1 is passed first and becomes childP, the one
    // with w2 becomes childN.
    ss = ccf::SplitStructG<CCIndex>(parent, m.faces[8], m.volumes[0], m.volumes[1]);
  }
};

TEST(VolumeElements, WedgeSplitThroughAThicknessEdgeGivesTheChildNodeLists)
{
  // The parent in the order the complex gives (mirrored here), and with its layers swapped as
  // setting its reference turns it: the children keep the parent's handedness.
  for(const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "layers swapped" : "the complex's order");
    SplitWedge s;
    ElasticWedge6& parent = s.elements[s.parent];
    if(swapped) {
      // The three arrays are reversed together, because entry i of each position list belongs to
      // vertex i.
      std::reverse(parent.vertices, parent.vertices + 6);
      std::reverse(parent.restPos, parent.restPos + 6);
      std::reverse(parent.origPos, parent.origPos + 6);
    }
    // Taken before the split: the hook removes the parent's record, and the reference to it must
    // not be used afterwards.
    const double parentVolume = fem::referenceVolume(parent);
    EXPECT_NEAR(std::fabs(parentVolume), 4, 1e-14);  // the half unit cube, doubled
    EXPECT_EQ(parentVolume > 0, swapped);
    // Stored so, the solver would refuse it.
    EXPECT_EQ(fem::referenceShapeProblem(parent),
              swapped ? QString()
                      : "mirrored reference shape: the wedge's volume is negative (set the reference configuration "
                        "again)");
    ElasticWedge6::Subdivide hook;
    hook.indexAttr = &s.m.indexAttr;
    hook.elementAttr = &s.elements;
    StderrCapture err;
    hook.splitCellUpdate(3, s.m.cs, s.ss);
    EXPECT_EQ(err.text(), "");
    ASSERT_EQ(s.elements.count(s.parent), 0u);
    const auto& v = s.m.vertices;
    const ElasticWedge6 &P = s.elements[s.ss.childP], &N = s.elements[s.ss.childN];
    // Entries i and 5 - i are again the pairs through the thickness: w1-w4, nb-nt and w0-w5 in the
    // first child, nb-nt, w2-w3 and w0-w5 in the second.
    std::vector<CCIndex> expectP = {v[1], v[6], v[0], v[5], v[7], v[4]}, expectN = {v[6], v[2], v[0], v[5], v[3], v[7]};
    if(swapped) {
      std::reverse(expectP.begin(), expectP.end());
      std::reverse(expectN.begin(), expectN.end());
    }
    EXPECT_EQ(std::vector<CCIndex>(P.vertices, P.vertices + 6), expectP);
    EXPECT_EQ(std::vector<CCIndex>(N.vertices, N.vertices + 6), expectN);
    // Reference and original configurations: the parent's nodes and the midpoints of its split edges.
    for(int i = 0; i < 6; ++i) {
      // For the new vertex nb, the parent's rest positions (2, 0, 0) and (0, 2, 0) of w1 and w2
      // have the midpoint (1, 1, 0), which is twice its mesh position (0.5, 0.5, 0).
      EXPECT_LT(norm(P.restPos[i] - s.m.pos(P.vertices[i]) * 2.0), 1e-15) << i;
      EXPECT_LT(norm(N.restPos[i] - s.m.pos(N.vertices[i]) * 2.0), 1e-15) << i;
      EXPECT_LT(norm(P.origPos[i] - s.m.pos(P.vertices[i]) * 3.0), 1e-15) << i;
      EXPECT_LT(norm(N.origPos[i] - s.m.pos(N.vertices[i]) * 3.0), 1e-15) << i;
    }
    for(const ElasticWedge6* c : {&P, &N}) {
      // Each child holds the parent's fibre axis in space, and half its volume.
      EXPECT_GT(norm(c->e2Dir), 0.999);
      // The volumes are signed, so this also fails for a child whose handedness differs from the
      // parent's: the halves are 2 for the swapped parent and -2 for the other.
      EXPECT_NEAR(fem::referenceVolume(*c), parentVolume / 2, 1e-14);
    }
  }
}

TEST(VolumeElements, AWedgeSplitFailingMidwayKeepsTheParentAndMakesNoChild)
{
  SplitWedge s;
  // One undefined node makes the hook give up. It must do so before it changes the map, since the
  // parent's record is the only copy of its reference shape and fibre direction.
  s.elements[s.parent].vertices[1] = CCIndex::UNDEF;
  ElasticWedge6::Subdivide hook;
  hook.indexAttr = &s.m.indexAttr;
  hook.elementAttr = &s.elements;
  StderrCapture err;
  hook.splitCellUpdate(3, s.m.cs, s.ss);
  EXPECT_EQ(err.text(), "ElasticWedge6::Subdivide::splitCellUpdate Uninitialized vertex in parent element\n");
  // A single record that is still the parent's means that neither child was entered, not even with
  // default values.
  EXPECT_EQ(s.elements.size(), 1u);
  EXPECT_EQ(s.elements.count(s.parent), 1u);
}

} // namespace
} // namespace vlt::test
