// Membrane triangle kernels.

#include "FemTriangle.h"

#include "FemTestUtil.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlt;
using namespace vlt::fem;
using vlt::test::maxDiff;

namespace {

const double Sqrt2 = std::sqrt(2.0);

TEST(TriangleFrames, Cases)
{
  Point2d r0, r1, r2;
  // Lengths 1, sqrt 2, 1 are the edges 0-1, 1-2 and 2-0. Node 0 goes to the origin and node 1 onto
  // +x, so node 2 lands on (0, 1).
  EXPECT_TRUE(triLenToRef(1, Sqrt2, 1, r0, r1, r2));
  EXPECT_LT(maxDiff(r1, Point2d(1.0, 0.0)) + maxDiff(r2, Point2d(0.0, 1.0)) + r0.norm(), 1e-15);

  struct Case
  {
    const char* name;
    Point3d q1, q2;
    Matrix3d R;
  };
  // R has to carry the normal q1 x q2 onto +z. In the first case the normal is (2, 0, 0), and the
  // first column of R is (0, 0, 1). A normal of -z has no unique turning axis; the table pins the
  // half turn about x.
  const std::vector<Case> cases = {
    {"normal +x", Point3d(0.0, 2.0, 0.0), Point3d(0.0, 0.0, 1.0), Matrix3d(0.0, 0.0, -1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0)},
    {"normal -z", Point3d(0.0, 1.0, 0.0), Point3d(1.0, 0.0, 0.0), Matrix3d(1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, -1.0)},
    {"normal +z", Point3d(1.0, 0.0, 0.0), Point3d(0.0, 1.0, 0.0), Matrix3d::identity()},
  };
  for(const Case& c : cases) {
    vlt::test::StderrCapture err;
    EXPECT_LT(maxDiff(rotateTriangleInPlane(c.q1, c.q2, Point3d(0.0, 0.0, 1.0)), c.R), 1e-15) << c.name;
    EXPECT_EQ(err.text(), "") << c.name;
  }

  // This capture spans both calls, so the expected text also fixes their order. A zero target
  // normal and parallel edges, here q2 = 2 q1, both fall back to the identity.
  vlt::test::StderrCapture err;
  EXPECT_EQ(rotateTriangleInPlane(Point3d(1.0, 0.0, 0.0), Point3d(0.0, 1.0, 0.0), Point3d()), Matrix3d::identity());
  EXPECT_EQ(rotateTriangleInPlane(Point3d(1.0, 2.0, 3.0), Point3d(2.0, 4.0, 6.0), Point3d(0.0, 0.0, 1.0)),
            Matrix3d::identity());
  EXPECT_EQ(err.text(), "triangleIntoPlaneRotation Invalid normal\ntriangleIntoPlaneRotation Bad triangle\n"
                        "p2 is: 1 2 3 p3 is: 2 4 6\n");
}

TEST(TriangleFrames, RandomTrianglesTurnOntoPlusZ)
{
  vlt::test::Random rnd(31);
  vlt::test::StderrCapture err;
  double worst = 0;
  for(int n = 0; n < 10000; ++n) {
    Point3d q1 = rnd.point(), q2 = rnd.point();
    if(n % 4 == 0) {
      // A triangle whose normal lies within about 1e-12 of -z.
      const double t = 1e-12 * rnd.uniform(0.01, 1);
      // With q1 along +x and a negative y in q2, q1 x q2 points exactly along -z. The spin must
      // follow the tilt, so that the tilted normal moves around the -z axis as n grows.
      q1 = Point3d(rnd.uniform(0.5, 2), 0.0, 0.0);
      q2 = Point3d(rnd.uniform(-1, 1), -rnd.uniform(0.5, 2), 0.0);
      const Matrix3d tilt(1.0, 0.0, 0.0, 0.0, std::cos(t), -std::sin(t), 0.0, std::sin(t), std::cos(t));
      const Matrix3d spin(std::cos(n * 0.1), -std::sin(n * 0.1), 0.0, std::sin(n * 0.1), std::cos(n * 0.1), 0.0,
                          0.0, 0.0, 1.0);
      q1 = spin * tilt * q1;
      q2 = spin * tilt * q2;
    }
    const Point3d m = (q1 ^ q2).normalized();
    const Matrix3d R = rotateTriangleInPlane(q1, q2, Point3d(0.0, 0.0, 1.0));
    // worst gathers two errors: how far the turned normal misses +z and how far R is from
    // orthogonal. The 1e-10 bound is above the largest tilt of 1e-12, so a plain half turn about x
    // would also meet it near -z.
    worst = std::max(worst, maxDiff(R * m, Point3d(0.0, 0.0, 1.0)));
    worst = std::max(worst, maxDiff(R * R.transpose(), Matrix3d::identity()));
  }
  EXPECT_LT(worst, 1e-10);
  EXPECT_EQ(err.text(), "");
}

TEST(TriangleShapeFunctions, GradientsAndDeformation)
{
  EXPECT_EQ(basisGradient(Point2d(1.0, 1.0), Point2d(2.0, 2.0)), Matrix3d());

  struct GradientCase
  {
    std::vector<Point3d> pos;
    double threshold;
    Point3d expected;
  };
  const std::vector<Point3d> flat = {Point3d(0.0, 0.0, 0.0), Point3d(1.0, 0.0, 0.0), Point3d(0.0, 1.0, 0.0)};
  const std::vector<Point3d> standing = {Point3d(1.0, 1.0, 1.0), Point3d(1.0, 3.0, 1.0), Point3d(1.0, 1.0, 2.0)};
  // The field is 1 at node 1 and 0 elsewhere. In the standing triangle it rises by 1 over an edge
  // of length 2 along y, hence 0.5. With threshold 1 the unit slope gives zero.
  const std::vector<GradientCase> cases = {
    {flat, 0, Point3d(1.0, 0.0, 0.0)},
    {flat, 1, Point3d()},
    {standing, 0, Point3d(0.0, 0.5, 0.0)},
  };
  for(GradientCase c : cases)
    EXPECT_LT(maxDiff(triangleGradient(c.pos, {0, 1, 0}, c.threshold), c.expected), 1e-15);

  // An affine map x = A X + t: F = A, B u the small strain of the displacement, Bx and By the
  // derivatives of F's columns.
  vlt::test::Random rnd(4);
  for(int n = 0; n < 20; ++n) {
    // The ranges keep det A from going negative: the diagonal product is at least 0.25, the
    // off-diagonal one at most 0.25. The reference points below span an area of at least 0.5, so
    // they never degenerate.
    const Matrix2d A(rnd.uniform(0.5, 2), rnd.uniform(-0.5, 0.5), rnd.uniform(-0.5, 0.5), rnd.uniform(0.5, 2));
    const Point2d t(rnd.uniform(-1, 1), rnd.uniform(-1, 1));
    const Point2d r[3] = {Point2d(rnd.uniform(-1, 0), rnd.uniform(-1, 0)), Point2d(rnd.uniform(1, 2), 0.0),
                          Point2d(rnd.uniform(0, 1), rnd.uniform(1, 2))};
    Point2d c[3];
    Vector<6, double> x, u;
    for(std::size_t i = 0; i < 3; ++i) {
      c[i] = A * r[i] + t;
      for(std::size_t k = 0; k < 2; ++k) {
        x[2 * i + k] = c[i][k];
        u[2 * i + k] = c[i][k] - r[i][k];
      }
    }
    Matrix2d F;
    Matrix<3, 6, double> B;
    Matrix<2, 6, double> Bx, By;
    EXPECT_TRUE(triDeformationGradient(c[0], c[1], c[2], r[0], r[1], r[2], F, B, Bx, By));
    EXPECT_LT(maxDiff(F, A), 1e-13);
    // The third entry is the tensor shear, half the engineering one: off-diagonal terms 0.2 and
    // 0.1 give 0.15.
    const Vector<3, double> strain(A(0, 0) - 1, A(1, 1) - 1, (A(0, 1) + A(1, 0)) / 2);
    EXPECT_LT(maxDiff(B * u, strain), 1e-13);
    EXPECT_LT(maxDiff(Bx * x, Point2d(A(0, 0), A(1, 0))) + maxDiff(By * x, Point2d(A(0, 1), A(1, 1))), 1e-13);
  }
}

TEST(TriangleStrains, PrincipalGreenAndGrowthStrains)
{
  const Point3d p0(0.0, 0.0, 0.0), p1(2.0, 0.0, 0.0), p2(0.0, 1.0, 0.0);
  // With F = diag(2, 1) the Green strain is (F^T F - I) / 2 = diag(1.5, 0). The third column holds
  // these principal values, larger first, and the left 2 x 2 block their directions.
  const Matrix3d expected(1.0, 0.0, 1.5, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0);
  EXPECT_LT(maxDiff(triGreenStrainCurr(p0, p1, p2, 1, Sqrt2, 1), expected), 1e-14);

  // Reference equal to the current shape, pre-growth half as long along x.
  EXPECT_LT(maxDiff(triGrowthStrainCurr(p0, p1, p2, 2, std::sqrt(5.0), 1, 1, Sqrt2, 1), expected), 1e-14);

  // The same stretch seen in the reference frame, of a triangle standing in the yz plane.
  Point2d c0, c1, c2, r0, r1, r2;
  Matrix3d R;
  double area = 0;
  triPlaneCoordRefCurr(Point3d(), Point3d(0.0, 2.0, 0.0), Point3d(0.0, 0.0, 1.0), 1, Sqrt2, 1, c0, c1, c2, r0, r1,
                       r2, R, area, false);
  EXPECT_DOUBLE_EQ(area, 0.5);
  Matrix2d F;
  Matrix3d S;
  EXPECT_TRUE(triGreenStrain(c0, c1, c2, r0, r1, r2, F, S));
  EXPECT_LT(maxDiff(S, expected), 1e-14);
}

TEST(TriangleDirections, Cases)
{
  const Point3d l(1.0, Sqrt2, 1.0);
  const Point3d a0(0.0, 0.0, 0.0), a1(2.0, 0.0, 0.0), a2(0.0, 1.0, 0.0); // F = diag(2, 1)
  const Point3d b0(1.0, 1.0, 1.0), b1(1.0, 3.0, 1.0), b2(1.0, 1.0, 2.0); // normal +x, F a rotation and stretch
  const double tol = 1e-6, c = 0.894427191, s = 0.447213595, r = 1 / Sqrt2;

  // F turns (1, 1) into (2, 1), whose unit vector is (c, s). The conversion from current to
  // reference expects the same pair, as the transpose of F gives; the inverse would swap the two
  // values. The two conversions therefore do not undo each other in general.
  EXPECT_LT(maxDiff(triCurrDirToRefCosSin(a0, a1, a2, l, Point3d(1.0, 1.0, 0.0), tol), Point2d(c, s)), 1e-9);
  EXPECT_EQ(triCurrDirToRefCosSin(a0, a1, a2, l, Point3d(0.0, 0.0, 1.0), tol), Point2d());
  EXPECT_EQ(triCurrDirToRefCosSin(a0, a1, a2, l, Point3d(), tol), Point2d());
  EXPECT_LT(maxDiff(triRefCosSinToCurrDir(a0, a1, a2, l, Point2d(r, r), tol), Point3d(c, s, 0.0)), 1e-9);
  EXPECT_LT(maxDiff(triCurrDirToRefCosSin(b0, b1, b2, l, Point3d(0.0, 1.0, 0.0), tol), Point2d(1.0, 0.0)), 1e-15);
  EXPECT_LT(maxDiff(triRefCosSinToCurrDir(b0, b1, b2, l, Point2d(0.0, 1.0), tol), Point3d(0.0, 0.0, 1.0)), 1e-15);
  EXPECT_EQ(triRefCosSinToCurrDir(b0, b1, b2, l, Point2d(), tol), Point3d());
  EXPECT_EQ(triRefCosSinToCurrDir(b0, b1, b2, l, Point2d(0.5, 0.0), tol), Point3d());

  struct Case
  {
    Point3d direction;
    bool ok;
    Point2d cs;
  };
  // The part along the normal x is dropped and the rest normalised, so (0.5, 0.5, 0.5) becomes (r,
  // r). The edge of length 2 has no influence on the pair.
  const std::vector<Case> cases = {
    {Point3d(0.0, 1.0, 0.0), true, Point2d(1.0, 0.0)},   {Point3d(0.0, 0.0, 1.0), true, Point2d(0.0, 1.0)},
    {Point3d(0.5, 0.5, 0.5), true, Point2d(r, r)},       {Point3d(1.0, 0.0, 0.0), false, Point2d()},
    {Point3d(0.0, 0.0, 0.0), false, Point2d()},
  };
  for(const Case& k : cases) {
    // The preset of 5 shows that a failing call still writes cs, setting it to zero. The V2 form
    // leaves the preset alone for a zero direction.
    Point2d cs(5.0, 5.0);
    EXPECT_EQ(getCosSinRef3Positions(b0, b1, b2, k.direction, cs, tol), k.ok) << k.direction;
    EXPECT_LT(maxDiff(cs, k.cs), 1e-15) << k.direction;
  }
  // The second form takes a zero direction as "no direction".
  Point2d cs(5.0, 5.0);
  EXPECT_TRUE(getCosSinRef3PositionsV2(b0, b1, b2, Point3d(), cs, tol));
  EXPECT_EQ(cs, Point2d(5.0, 5.0));
  EXPECT_TRUE(getCosSinRef3PositionsV2(b0, b1, b2, Point3d(0.0, 0.0, 3.0), cs, tol));
  EXPECT_LT(maxDiff(cs, Point2d(0.0, 1.0)), 1e-15);
}

TEST(TriangleEdgePressure, ForcesAndDegenerateTriangle)
{
  const Matrix3d f = computeEdgePressureForce(Point3d(0.0, 0.0, 0.0), Point3d(1.0, 0.0, 0.0), Point3d(0.0, 1.0, 0.0), 2);
  // Pressure times edge length acts along each outward edge normal and is shared equally by the
  // two ends. Node 1 gets (0, -1) from edge 0-1 and (1, 1) from edge 1-2, together (1, 0). Row k
  // belongs to node k.
  EXPECT_LT(maxDiff(f, Matrix3d(-1.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0)), 1e-15);

  // Any triangle: the forces lie in its plane, point outwards and sum to zero.
  vlt::test::Random rnd(6);
  for(int n = 0; n < 20; ++n) {
    const Point3d p[3] = {rnd.point(), rnd.point(), rnd.point()};
    const Matrix3d g = computeEdgePressureForce(p[0], p[1], p[2], 1.5);
    const Point3d normal = (p[1] - p[0]) ^ (p[2] - p[0]), centroid = (p[0] + p[1] + p[2]) / 3.0;
    EXPECT_LT((g[0] + g[1] + g[2]).norm(), 1e-13);
    for(std::size_t k = 0; k < 3; ++k) {
      EXPECT_LT(std::fabs(g[k] * normal), 1e-12);
      // Each node force is perpendicular to the opposite edge, so this product equals 2/3 of
      // pressure times area and is positive for a non-degenerate triangle.
      EXPECT_GT(g[k] * (p[k] - centroid), 0);
    }
  }

  vlt::test::StderrCapture err;
  EXPECT_EQ(vlt::test::thrownText([] {
              computeEdgePressureForce(Point3d(0.0, 0.0, 0.0), Point3d(1.0, 0.0, 0.0), Point3d(2.0, 0.0, 0.0), 1);
            }),
            "computeEdgePressureForce:: the triangle is too deformed to have the edge pressure computed, sides are "
            "almost parallel to the line connecting to centroid");
}

} // namespace
