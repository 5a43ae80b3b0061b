// The location measures: the 4 x 4 inverse against numpy, Distance To Mesh against a k-d tree and
// under moved frames, and the Bezier measures on a straight line.

#include "MeasuresTestUtil.h"

#include "ThrownText.h"

#include "MeshProcessMeasures3D.hpp"

#include "data/CuttingSurface.h"
#include "data/Stack.h"
#include "geom/FrameMatrix.h"

#include <QJsonArray>

#include <cmath>

using namespace measuretest;

namespace {

using M4 = Matrix<4, 4, double>;

// Nests the matrix as a list of rows, so that the inverses that come back can be read with the
// same [i][j] as the matrix itself.
QJsonArray jsonMatrix(const M4& m)
{
  QJsonArray rows;
  for(std::size_t i = 0; i < 4; ++i)
    rows.append(QJsonArray{m[i][0], m[i][1], m[i][2], m[i][3]});
  return rows;
}

// Boxes of labels 1 to 3 with centroids (1, 1, 1), (6.5, 1.5, 1.5) and (0.5, 6, 2).
void addBoxes(MeasureMesh& m)
{
  measuretest::addBoxes(m, {box(Point(0, 0, 0), Point(2, 2, 2)), box(Point(5, 0, 0), Point(8, 3, 3)),
                            box(Point(0, 5, 0), Point(1, 7, 4))},
                        {1, 2, 3});
}

// Indexed by label - 1, and has to be kept in step with the boxes above: the box from (5, 0, 0) to
// (8, 3, 3) has its centre at (6.5, 1.5, 1.5).
const std::vector<Point> centroids = {Point(1, 1, 1), Point(6.5, 1.5, 1.5), Point(0.5, 6, 2)};

} // namespace

TEST(MeasuresLocation, InverseEqualsNumpyAndFlagsASingularMatrix)
{
  const double c = std::cos(0.7), s = std::sin(0.7);
  // A turn by 0.7 about z with a translation, then a matrix with unequal scales. The transpose of
  // the upper 3 x 3 block would invert the first but not the second.
  const M4 rigid(c, -s, 0, 1, s, c, 0, -2, 0, 0, 1, 3, 0, 0, 0, 1);
  const M4 scaled(2, 0, 0, 5, 0, 3, 0, 0, 0, 0, 0.25, -1, 0, 0, 0, 1);
  const test::OracleResult ref =
    oracle("inverse", QJsonObject{{"matrices", QJsonArray{jsonMatrix(rigid), jsonMatrix(scaled)}}});
  VLT_PYTHON_OR_SKIP(ref);
  const QJsonArray expected = ref.json()["inverses"].toArray();
  for(int k = 0; k < 2; ++k) {
    // The flag starts at the opposite of the expected value, here and below, so the check fails if
    // inverse does not write it.
    bool singular = true;
    const M4 inv = inverse(k == 0 ? rigid : scaled, singular);
    EXPECT_FALSE(singular);
    for(std::size_t i = 0; i < 4; ++i)
      for(std::size_t j = 0; j < 4; ++j)
        EXPECT_NEAR(inv[i][j], expected[k].toArray()[int(i)].toArray()[int(j)].toDouble(), 1e-12) << k;
  }
  bool singular = false;
  // With a zero in the last place of the diagonal the determinant is 0, and the result is the
  // adjugate, not divided by it. Its only cofactor without that zero is the last, 1 * 1 * 1 = 1.
  const M4 adjugate = inverse(M4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0), singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(adjugate, M4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1));
}

TEST(MeasuresLocation, DistanceToMeshEqualsAKdTreeAndFollowsTheOtherFrame)
{
  MeasureMesh m;
  addBoxes(m);
  Stack stack2{"Stack2"};
  Mesh mesh2;
  ProcessData* d = m.setup.processData();
  // The maps hold plain pointers to locals that are destroyed before m, so both entries are taken
  // out again at the end of the test.
  d->stacks["Stack2"] = &stack2;
  d->meshes["Stack2"] = &mesh2;
  mesh2.setStack(&stack2);
  const test::Surface sphere = test::sphere(3.0, 1, Point(4, 3, 6));
  test::addSurface(mesh2, "Other", sphere);

  QJsonArray targets, queries;
  // The targets are the sphere's vertices, so the distance expected is the one to the nearest
  // vertex, not to the nearest place on a triangle.
  for(const Point& p : sphere.points)
    targets.append(jsonPoint(p));
  for(const Point& p : centroids)
    queries.append(jsonPoint(p));
  const test::OracleResult ref = oracle("kdtree", QJsonObject{{"targets", targets}, {"queries", queries}});
  VLT_PYTHON_OR_SKIP(ref);
  const QJsonArray expected = ref.json()["distances"].toArray();

  MeasureDistanceCentroidMesh measure(m.setup);
  ASSERT_TRUE(measure.run());
  const Values first = valuesOf(m.mesh, "Distance To Mesh");
  ASSERT_EQ(first.size(), 3u);
  for(int label = 1; label <= 3; ++label)
    EXPECT_NEAR(first.at(label), expected[label - 1].toDouble(), 1e-12) << label;

  // The other frame moved by t and its mesh by -t: the same places in the world.
  const Point t(1.5, -2.0, 0.75);
  // A vertex at x = 4 moves to 2.5 in its own frame, and the frame adds the 1.5 back. A measure
  // that ignored the other stack's frame would give different distances here, though it could pass
  // the first run.
  stack2.frame().setPosition(t[0], t[1], t[2]);
  for(CCIndex v : mesh2.ccStructure("Other").cellsOfDimension(0))
    mesh2.indexAttr()[v].pos -= t;
  ASSERT_TRUE(measure.run());
  const Values moved = valuesOf(m.mesh, "Distance To Mesh");
  for(int label = 1; label <= 3; ++label)
    EXPECT_NEAR(moved.at(label), first.at(label), 1e-9) << label;
  d->stacks.remove("Stack2");
  d->meshes.remove("Stack2");
  // The measure's own stack is still there, so this also shows that it does not count as the other
  // one.
  EXPECT_EQ(test::thrownText([&] { measure.run(); }),
            "Mesh/Heat Map/Measures 3D/Location/Distance To Mesh::run No other stack with a mesh");
}

TEST(MeasuresLocation, BezierMeasuresOnAStraightLineGiveTheAnalyticDistanceAndPosition)
{
  MeasureMesh m;
  addBoxes(m);
  Bezier& bezier = m.setup.processData()->cuttingSurface.bezier;
  bezier.ctrlX = 2;
  bezier.ctrlY = 2;
  // Two equal rows of two points reduce the surface to the segment from 0 to 10 on the x axis.
  // Each centroid has its x within that range, so its distance is hypot(y, z), for label 3
  // hypot(6, 2) = 6.32.
  bezier.ctrlPoints = {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {10, 0, 0}};

  MeasureDistanceCentroidBezier distance(m.setup);
  distance.setParm("Bezier Line", "Yes");
  ASSERT_TRUE(distance.run());
  MeasureAssociatedBezierLineX position(m.setup);
  ASSERT_TRUE(position.run());
  const Values d = valuesOf(m.mesh, "Distance To Bezier"), x = valuesOf(m.mesh, "Associated Bezier X");
  const double sample = 10.0 / 1000;
  for(int label = 1; label <= 3; ++label) {
    const Point& c = centroids[std::size_t(label - 1)];
    // The tight bound relies on the centroids' x values, 1, 6.5 and 0.5, being multiples of the
    // 0.01 spacing, so that a sample lies right at the foot of the perpendicular. A centroid
    // halfway between samples could be off by some 1e-5.
    EXPECT_NEAR(d.at(label), std::hypot(c[1], c[2]), 1e-9) << label;
    EXPECT_NEAR(x.at(label), c[0], sample) << label;
    const auto& nearest = m.mesh.heatAttr<Vector<3, double>>("Nearest Bezier Points", "Labels");
    EXPECT_NEAR(nearest[label][0], c[0], sample) << label;
  }

  // As a surface (the same Bezier, a grid of samples), the nearest grid point is within a sample.
  distance.setParm("Bezier Line", "No");
  ASSERT_TRUE(distance.run());
  const Values grid = valuesOf(m.mesh, "Distance To Bezier");
  for(int label = 1; label <= 3; ++label) {
    const Point& c = centroids[std::size_t(label - 1)];
    EXPECT_NEAR(grid.at(label), std::hypot(c[1], c[2]), 10.0 / 200) << label;
  }
}
