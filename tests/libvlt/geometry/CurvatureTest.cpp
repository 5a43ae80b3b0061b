// The curvature fit on surfaces whose curvatures are known exactly.

#include "algo/Curvature.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlt;
using P3 = Vector<3, double>;

namespace {

// Point and normal of z = -(a x'^2 + b y'^2) / 2, with (x', y') the tangent coordinates turned
// by phi, placed by the rotation rot and the shift o.
struct Quadric {
  // Curvatures along x' and y', and the turn in radians. At the origin the slope is zero, so a and
  // b are the exact principal curvatures there; positive values bend the surface away from its
  // upward normal.
  double a, b, phi;
  Matrix<3, 3, double> rot;
  P3 o;

  Quadric(double a_, double b_, double phi_, Matrix<3, 3, double> rot_ = Matrix<3, 3, double>::identity(), P3 o_ = P3())
    : a(a_), b(b_), phi(phi_), rot(rot_), o(o_)
  {
  }

  // Appends one point and one normal together, so equal indices in the two lists belong to the
  // same sample.
  void sample(double x, double y, std::vector<P3>& points, std::vector<P3>& normals) const
  {
    const double c = std::cos(phi), s = std::sin(phi);
    const double xp = c * x + s * y, yp = -s * x + c * y;
    const double z = -(a * xp * xp + b * yp * yp) / 2;
    // Gradient in (x, y) of z, through the turn.
    const double gx = -(a * xp * c - b * yp * s), gy = -(a * xp * s + b * yp * c);
    points.push_back(rot * P3(x, y, z) + o);
    // The normal is rotated but not shifted, and it is left at its natural length, which exceeds 1
    // wherever the surface slopes.
    normals.push_back(rot * P3(-gx, -gy, 1.0));
  }
  // World direction of a tangent direction at the origin, given by its angle from the unturned x
  // axis; phi yields x' and phi + pi / 2 yields y'.
  P3 axis(double angle) const { return rot * P3(std::cos(angle), std::sin(angle), 0); }
};

void fit(const Quadric& q, const std::vector<std::pair<double, double>>& around, Matrix<2, 3, double>& dirs,
         Vector<2, double>& k, bool& ok)
{
  std::vector<P3> points, normals;
  // The centre must be added first: the fit treats entry 0 as the point whose curvature is wanted
  // and the rest as neighbours.
  q.sample(0, 0, points, normals);
  for(const auto& xy : around)
    q.sample(xy.first, xy.second, points, normals);
  ok = calcCurvature(points, normals, dirs, k);
}

Matrix<3, 3, double> rotation(double ax, double az)
{
  const double ca = std::cos(ax), sa = std::sin(ax), cz = std::cos(az), sz = std::sin(az);
  const Matrix<3, 3, double> rx(1.0, 0.0, 0.0, 0.0, ca, -sa, 0.0, sa, ca);
  const Matrix<3, 3, double> rz(cz, -sz, 0.0, sz, cz, 0.0, 0.0, 0.0, 1.0);
  // The tilt about x is applied first, then the turn about z.
  return rz * rx;
}

} // namespace

TEST(Curvature, QuadricsGiveTheirCurvaturesAndDirections)
{
  std::vector<std::pair<double, double>> ring;
  // Eight samples at radius 0.3 in steps of roughly 45 degrees; the offset of 0.1 keeps them off
  // the coordinate axes.
  for(int i = 0; i < 8; ++i)
    ring.emplace_back(0.3 * std::cos(i * 0.785 + 0.1), 0.3 * std::sin(i * 0.785 + 0.1));
  struct Case {
    const char* name;
    Quadric q;
    std::vector<std::pair<double, double>> around;
  };
  const Case cases[] = {
    {"dome, flat frame", {0.5, 0.2, 0.0}, ring},
    {"saddle, turned", {0.4, -0.7, 0.6}, ring},
    {"saddle, tilted and moved", {-0.3, 0.9, -1.1, rotation(0.7, 2.1), P3(4, -2, 9)}, ring},
    {"cylinder-like", {0.0, 0.25, 0.3, rotation(-1.2, 0.4)}, ring},
    {"two neighbours: quadratic part alone", {0.5, 0.2, 0.3}, {{0.4, 0.1}, {-0.1, 0.3}}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix<2, 3, double> dirs;
    Vector<2, double> k;
    bool ok = false;
    fit(c.q, c.around, dirs, k, ok);
    ASSERT_TRUE(ok);
    // The results are ordered by signed value, not magnitude: for 0.4 and -0.7 the first is 0.4.
    // For -0.3 and 0.9 b comes first, and its direction is a quarter turn further than phi.
    const bool aFirst = c.q.a >= c.q.b;
    EXPECT_NEAR(k[0], std::max(c.q.a, c.q.b), 1e-9);
    EXPECT_NEAR(k[1], std::min(c.q.a, c.q.b), 1e-9);
    // The first direction belongs to k1: the turned x' axis when a is larger (up to sign).
    const P3 expected = c.q.axis(aFirst ? c.q.phi : c.q.phi + std::acos(-1.0) / 2);
    // A principal direction has no preferred sign, so the absolute cosine is compared with 1.
    EXPECT_NEAR(std::abs(dirs[0] * expected), 1.0, 1e-6);
    EXPECT_NEAR(dirs[0] * dirs[1], 0.0, 1e-12);
    EXPECT_NEAR(dirs[1].norm(), 1.0, 1e-12);
    // The direction must lie in the tangent plane at the centre, whose normal is the rotated z
    // axis.
    EXPECT_NEAR(dirs[0] * (c.q.rot * P3(0, 0, 1)), 0.0, 1e-12);
  }
}

TEST(Curvature, UndeterminedFitsGiveZero)
{
  const P3 n(0, 0, 1);
  struct Case {
    const char* name;
    std::vector<P3> points, normals;
  };
  const Case cases[] = {
    {"centre alone", {P3(1, 2, 3)}, {n}},
    {"no normal", {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(-1, 0, 0)}, {P3(0, 0, 0), n, n, n}},
    {"neighbours on the centre", {P3(0, 0, 0), P3(0, 0, 0), P3(0, 0, 0)}, {n, n, n}},
    {"one neighbour, normal turned away", {P3(0, 0, 0), P3(1, 0, 0)}, {n, -n}},
    {"nothing", {}, {}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from nines shows whether the curvatures are really set to zero on failure rather
    // than left alone.
    Matrix<2, 3, double> dirs(9.0, 9.0, 9.0, 9.0, 9.0, 9.0);
    Vector<2, double> k(9, 9);
    EXPECT_FALSE(calcCurvature(c.points, c.normals, dirs, k));
    EXPECT_EQ(k, (Vector<2, double>(0, 0)));
    // After a failure the directions just have to be finite, so callers must go by the return
    // value before using them.
    EXPECT_TRUE(std::isfinite(dirs[0].norm()) && std::isfinite(dirs[1].norm()));
  }
}
