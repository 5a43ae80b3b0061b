// The layer of the axis processes: triangle gradients, axis bounds, growth tensors, heat types,
// principal components and the cell centres where cell axes are drawn.

#include "AxisTestUtil.h"

#include "MeshProcessAxis.hpp"

#include "algo/Axes.h"
#include "algo/PCA.h"
#include "cc/CCStructure.h"
#include "data/CCDrawParms.h"

#include <cfloat>
#include <limits>
#include <random>

using namespace vlt;
using namespace axistest;

TEST(TriangleGradient, EqualsLeastSquaresGradientOfRandomTriangles)
{
  // The seed is fixed, and both sides work from the stored p and s, so the comparison does not
  // depend on the order in which the u(rng) arguments of a P3 are evaluated.
  std::mt19937 rng(36);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  QJsonArray triangles;
  std::vector<P3> ours;
  for(int i = 0; i < 100; ++i) {
    const P3 p[3] = {P3(u(rng), u(rng), u(rng)), P3(u(rng), u(rng), u(rng)), P3(u(rng), u(rng), u(rng))};
    const double s[3] = {u(rng), u(rng), u(rng)};
    triangles.append(QJsonArray{json(p[0]), json(p[1]), json(p[2]), QJsonArray{s[0], s[1], s[2]}});
    ours.push_back(triangleGradient(p[0], p[1], p[2], s[0], s[1], s[2]));
    // The corners in reverse order give the same gradient.
    EXPECT_LT(norm(ours.back() - triangleGradient(p[2], p[1], p[0], s[2], s[1], s[0])), 1e-12 * (1 + norm(ours.back())));
  }
  const test::OracleResult r = oracle("gradient", QJsonObject{{"triangles", triangles}});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray theirs = r.json().value("gradients").toArray();
  // An ASSERT, because the loop below reads theirs up to index 99.
  ASSERT_EQ(theirs.size(), 100);
  // Nearly flat triangles have very large gradients, so the tolerance grows with the norm: about
  // 1e-9 for a gradient of length 1000, and 1e-12 near zero.
  for(int i = 0; i < 100; ++i)
    EXPECT_LT(norm(ours[std::size_t(i)] - point(theirs[i])), 1e-12 * (1 + norm(ours[std::size_t(i)]))) << i;
  // The corners lie on one line, so the area is zero; the result has to be exactly zero, not the
  // NaN or infinity of a division by that area.
  EXPECT_EQ(norm(triangleGradient(P3(0, 0, 0), P3(1, 1, 1), P3(2, 2, 2), 1.0, 2.0, 3.0)), 0.0);
}

TEST(AxisBounds, LargestMagnitudeWithMessages)
{
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // The bound is the largest absolute component, so -3 beats 2 and gives 3. A NaN component is
  // passed over, an infinite one of either sign gives DBL_MAX with a message, and an empty map
  // gives 0.
  const struct {
    std::vector<P3> values;
    double bound;
    const char* message;
  } rows[] = {
    {{}, 0.0, "axisBounds Bounds min cannot be greater than max, clearing\n"},
    {{P3(-3, 1, 0), P3(2, 0.5, 1)}, 3.0, ""},
    {{P3(1, nan, 0.5)}, 1.0, ""},
    {{P3(1, inf, 0)}, DBL_MAX, "axisBounds Bounds greater than max double\n"},
    {{P3(-inf, 0, 0)}, DBL_MAX, "axisBounds Bounds smaller than min double\n"},
  };
  for(const auto& row : rows) {
    AttrMap<int, SymmetricTensor> axis;
    int label = 0;
    for(const P3& v : row.values)
      axis[++label] = SymmetricTensor(P3(1, 0, 0), P3(0, 1, 0), v);
    // Starts after the map is filled, so the text holds just what axisBounds writes; it is
    // compared whole, and an extra message fails the row as well.
    StderrCapture err;
    EXPECT_EQ(axisBounds(axis), row.bound);
    EXPECT_EQ(err.text(), row.message);
  }
  // The scale is the first argument divided by the bound, 10 / 4 = 2.5; a zero bound gives 1
  // instead of a division by zero.
  EXPECT_EQ(axisScale(10.0, 4.0), 2.5);
  EXPECT_EQ(axisScale(10.0, 0.0), 1.0);
}

namespace {

// Corner 0 is centre + u and corner 3 is centre - u. The vectors u and v need be neither unit nor
// perpendicular; other pairs give a skewed hexagon.
std::vector<P3> hexagon(const P3& centre, const P3& u, const P3& v)
{
  std::vector<P3> out;
  for(int i = 0; i < 6; ++i) {
    // Evaluated from the left in double; i / 3 on its own would be an integer division and let
    // corners coincide.
    const double a = M_PI * i / 3;
    out.push_back(centre + std::cos(a) * u + std::sin(a) * v);
  }
  return out;
}

} // namespace

TEST(ComputePDGs, StretchesAndDirectionsOfKnownMaps)
{
  const P3 x(1, 0, 0), y(0, 1, 0);
  // A hexagon in the xy plane and its copy scaled by (2, 1, 1).
  std::vector<P3> before = hexagon(P3(3, 4, 0), x, y), after;
  for(const P3& p : before)
    after.emplace_back(2 * p[0], p[1], p[2]);
  SymmetricTensor t1, t2;
  computePDGs(before, after, t1, t2);
  // The third value is 0 because points in one plane tell nothing of a stretch across it.
  EXPECT_LT(norm(t1.evals() - P3(2, 1, 0)), 1e-12);
  EXPECT_EQ(t2.evals(), t1.evals());
  EXPECT_LT(parallelError(t1.ev1(), x), 1e-12);
  EXPECT_LT(parallelError(t2.ev1(), x), 1e-12);
  EXPECT_LT(parallelError(t1.ev2(), y), 1e-12);

  // A tilted plane, stretched 1.5 along a and shrunk to 0.5 along b, then turned and moved.
  const P3 a = P3(1, 1, 1).normalized(), b = P3(1, -1, 0).normalized(), n = a ^ b;
  // The two vectors mix a and b, so the outline's own long axis is not the stretch direction and
  // cannot pass for it.
  before = hexagon(P3(1, 2, 3), a + 0.3 * b, 0.7 * b - 0.2 * a);
  // The six points of the first map are still in the list; kept, they would make the lengths 12
  // and 6, which gives zero tensors.
  after.clear();
  for(const P3& p : before) {
    // Here * between points is the dot product. As a, b and n are perpendicular unit vectors, p is
    // split into its three parts and each is scaled by itself.
    const P3 q = 1.5 * (p * a) * a + 0.5 * (p * b) * b + (p * n) * n;
    // A quarter turn about z, then a shift. Neither changes the stretches, but t1 keeps its
    // directions in the shape before, so ev1 is a, while t2 has them in the shape after, so ev1 is
    // a turned.
    after.push_back(P3(-q[1], q[0], q[2]) + P3(5, 0, 0));
  }
  computePDGs(before, after, t1, t2);
  EXPECT_LT(norm(t1.evals() - P3(1.5, 0.5, 0)), 1e-12);
  EXPECT_LT(parallelError(t1.ev1(), a), 1e-12);
  EXPECT_LT(parallelError(t1.ev2(), b), 1e-12);
  EXPECT_LT(parallelError(t2.ev1(), P3(-a[1], a[0], a[2])), 1e-12);

  // Too few points, lists of different length, and a shape without area: zero tensors.
  const std::vector<P3> line{P3(0, 0, 0), P3(1, 0, 0), P3(2, 0, 0)};
  // On the first pass t1 and t2 still hold the stretches 1.5 and 0.5, so the outputs have to be
  // overwritten, not just left alone.
  for(const auto& pair : {std::make_pair(std::vector<P3>(before.begin(), before.begin() + 2),
                                         std::vector<P3>(after.begin(), after.begin() + 2)),
                          std::make_pair(before, std::vector<P3>(after.begin(), after.begin() + 5)),
                          std::make_pair(line, line), std::make_pair(std::vector<P3>(), std::vector<P3>())}) {
    computePDGs(pair.first, pair.second, t1, t2);
    EXPECT_EQ(t1, SymmetricTensor());
    EXPECT_EQ(t2, SymmetricTensor());
  }
}

TEST(HeatFromCellAxis, OneValuePerLabelByType)
{
  AttrMap<int, SymmetricTensor> axis;
  axis[1] = SymmetricTensor(P3(1, 0, 0), P3(0, 1, 0), P3(4, 2, 0.5));
  axis[2] = SymmetricTensor(P3(1, 0, 0), P3(0, 1, 0), P3(-1, 3, 2));
  // The middle value 0 would be the divisor of a ratio: the two ratio rows expect no entry for
  // label 3, while the other types do give it one.
  axis[3] = SymmetricTensor(P3(1, 0, 0), P3(0, 1, 0), P3(3, 0, 1));
  // Label 2, with values -1, 3 and 2, shows the rules: the ratio takes magnitudes, 3 / 1, whereas
  // Max, Min and the products keep the sign. Max and Min look at the first two values alone, so
  // label 1 has a Min of 2, not 0.5.
  const struct {
    const char* type;
    std::map<int, double> heat;
  } rows[] = {
    {"Ratio", {{1, 2.0}, {2, 3.0}}},
    {"Ratio_Stretch", {{1, 2.0}, {2, 3.0}}},
    {"Max", {{1, 4.0}, {2, 3.0}, {3, 3.0}}},
    {"Min", {{1, 2.0}, {2, -1.0}, {3, 0.0}}},
    {"P1xP2", {{1, 8.0}, {2, -3.0}, {3, 0.0}}},
    {"P1xP2xP3", {{1, 4.0}, {2, -6.0}, {3, 0.0}}},
  };
  for(const auto& row : rows) {
    SCOPED_TRACE(row.type);
    AttrMap<int, double> heat;
    // A leftover label that has to be gone afterwards; comparing whole maps below catches it.
    heat[99] = 7.0;
    ASSERT_TRUE(heatFromCellAxis(row.type, axis, heat));
    const std::map<int, double> got(heat.begin(), heat.end());
    EXPECT_EQ(got, row.heat);
  }
  AttrMap<int, double> heat;
  heat[99] = 7.0;
  // An unknown type returns false and leaves the map with its one entry.
  EXPECT_FALSE(heatFromCellAxis("none", axis, heat));
  EXPECT_EQ(heat.size(), 1u);
}

TEST(PCA, MatchesEighWithDescendingValues)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  QJsonArray matrices;
  std::vector<Matrix<3, 3, double>> ms;
  for(int k = 0; k < 5; ++k) {
    Matrix<3, 3, double> m;
    // Draws the upper triangle and mirrors it, since the matrix has to be symmetric.
    for(std::size_t i = 0; i < 3; ++i)
      for(std::size_t j = i; j < 3; ++j)
        m(i, j) = m(j, i) = u(rng);
    ms.push_back(m);
    QJsonArray flat;
    // Row by row: i = 5 is m(1, 2).
    for(std::size_t i = 0; i < 9; ++i)
      flat.append(m(i / 3, i % 3));
    matrices.append(flat);
  }
  const test::OracleResult r = oracle("eigh", QJsonObject{{"matrices", matrices}});
  VLT_PYTHON_OR_SKIP(r);
  for(int k = 0; k < 5; ++k) {
    PCA pca;
    ASSERT_TRUE(pca(ms[std::size_t(k)]));
    const QJsonArray values = r.json().value("values").toArray()[k].toArray();
    const QJsonArray vectors = r.json().value("vectors").toArray()[k].toArray();
    // Lets one index pair each eigenvalue with its own vector.
    const P3* p[3] = {&pca.p1, &pca.p2, &pca.p3};
    for(int i = 0; i < 3; ++i) {
      EXPECT_NEAR(pca.ev[std::size_t(i)], values[i].toDouble(), 1e-12);
      // Looser than for the values, because directions react more strongly to rounding when two
      // eigenvalues are close.
      EXPECT_LT(parallelError(*p[i], point(vectors[i])), 1e-10);
    }
    EXPECT_GE(pca.ev[0], pca.ev[1]);
    EXPECT_GE(pca.ev[1], pca.ev[2]);
  }
  Matrix<3, 3, double> bad;
  bad(1, 2) = std::numeric_limits<double>::quiet_NaN();
  PCA pca;
  EXPECT_FALSE(pca(bad));
}

// The test suite takes its name from the fixture class, so this gives Axes a name of its own here.
class CentersNormals : public Axes {};

TEST_F(CentersNormals, AreaWeightedCentresAndUnitNormalsPerLabel)
{
  // Labels 1 (x < 2) and 2 (x >= 2) of a 3 x 2 grid; through a labeling both become 5.
  grid("Grid", 3, 2, 1.0, [](const P3& c) { return c[0] < 2 ? 1 : 2; });
  const CCStructure& cs = mesh->ccStructure("Grid");
  AttrMap<int, Matrix<2, 3, double>> out;
  out[77] = Matrix<2, 3, double>();
  centersNormalsFaces(cs, mesh->indexAttr(), nullptr, out);
  // Checked before the reads below, as [] can add entries; a size of 2 also shows that label 77
  // was removed.
  ASSERT_EQ(out.size(), 2u);
  // Refers into out, so it must not be used after the second call, which drops label 1.
  const Matrix<2, 3, double>& one = out[1];
  // Row 0 is the centre and row 1 the normal. Label 1 covers x and y from 0 to 2, hence the centre
  // (1, 1).
  EXPECT_NEAR(one(0, 0), 1.0, 1e-12);
  EXPECT_NEAR(one(0, 1), 1.0, 1e-12);
  EXPECT_NEAR(one(1, 2), 1.0, 1e-12);
  EXPECT_NEAR(out[2](0, 0), 2.5, 1e-12);
  AttrMap<int, int> labeling;
  labeling[1] = 5;
  labeling[2] = 5;
  centersNormalsFaces(cs, mesh->indexAttr(), &labeling, out);
  ASSERT_EQ(out.size(), 1u);
  // Weighted by area: (4 * 1.0 + 2 * 2.5) / 6 = 1.5, where the plain mean of the two centres would
  // be 1.75.
  EXPECT_NEAR(out[5](0, 0), 1.5, 1e-12);
}

class CurrentAxis : public Axes {};

TEST_F(CurrentAxis, EmptyNameIsTheShownAxis)
{
  grid("Grid", 1, 1, 1.0, [](const P3&) { return 1; });
  mesh->setLabeling("Labels");
  mesh->axisAttr("Grid", "A");
  mesh->axisAttr("Grid", "B");
  mesh->cellAxisAttr("Grid", "C", "Labels");
  // A given name comes back unchanged, even though no axis Z was made.
  EXPECT_EQ(getAxis(*mesh, "Grid", "Z"), "Z");
  // Axes exist by now but none is chosen for drawing, so the result stays empty and does not fall
  // back to the first one.
  EXPECT_EQ(getAxis(*mesh, "Grid", ""), "");
  EXPECT_EQ(getCellAxis(*mesh, "Grid", ""), "");
  CCDrawParms& dp = mesh->drawParms("Grid");
  dp.renderChoice("Axis", "B");
  ASSERT_TRUE(dp.setRenderChoice("Axis", "B"));
  dp.renderChoice("Cell Axis", "C");
  ASSERT_TRUE(dp.setRenderChoice("Cell Axis", "C"));
  // B was made after A, so this is the drawing choice and not simply the first axis.
  EXPECT_EQ(getAxis(*mesh, "Grid", ""), "B");
  EXPECT_EQ(getCellAxis(*mesh, "Grid", ""), "C");
  // A cell axis of another labeling is not current.
  mesh->setLabeling("Parents");
  EXPECT_EQ(getCellAxis(*mesh, "Grid", ""), "");
}
