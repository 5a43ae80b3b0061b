/*
 * Evaluates a surface swept from two contours and searches for the surface coordinates of a given
 * point. Evaluations end in sweep, which reads both contours at arc-length fractions through
 * uniformPoint, and that refreshes a stale length table first. The derivative functions difference
 * getPoint with a step h, and the Newton search differences the distance gradient once more. The
 * blend over time passes u through integrateUniformGrowth before it asks for the second pair's
 * point.
 */
#include "ContourSurface.hpp"

#include "algo/Contour.h"

#include <cmath>
#include <iostream>

namespace vlt {

namespace {

// (u, v) along one of the two axes moved by +-h.
ContourSurface::UV shifted(const ContourSurface::UV& uv, int axis, double h)
{
  ContourSurface::UV s = uv;
  s[std::size_t(axis)] += h;
  return s;
}

} // namespace

ContourSurface::Point ContourSurface::uniformPoint(const Contour& c, double s)
{
  // Called for its side effect: the table must be fresh before uniformtime turns the length
  // fraction into the contour's own parameter.
  totalLength(c);
  return c.point(c.uniformtime(s));
}

double ContourSurface::totalLength(const Contour& c)
{
  // Several threads may evaluate one contour; the table is rebuilt once.
  if(c.tableStale()) {
#pragma omp critical(vltContourTable)
    // Tested again inside the critical section, because a thread that waited here may find the
    // table already rebuilt by another.
    if(c.tableStale())
      c.updateTable();
  }
  return c.totalLength();
}

// Scales the cross-section by the profile's distance from the x axis over scale, then turns it
// about that axis by the profile point's own angle. With P = (5, 100, 0), scale 200 and Q = (0,
// 30, 40), r is 0.5, R is 25 and qHat is (0, 0.6, 0.8), which gives (5, 15, 20).
ContourSurface::Point ContourSurface::sweep(const Contour& xy, const Contour& yz, double scale, double u, double v)
{
  const Point P = uniformPoint(xy, u);
  const double pyz = std::sqrt(P.y() * P.y() + P.z() * P.z());
  const double r = pyz / scale;
  const Point Q = uniformPoint(yz, v);
  // On the axis the profile gives no direction: the angle is taken as 0 (the radius is 0 there).
  const double cosA = pyz > 0 ? P.y() / pyz : 1.0, sinA = pyz > 0 ? P.z() / pyz : 0.0;
  const double q = norm(Q);
  // A cross-section point at the origin has no direction; the zero vector puts the result on the
  // axis instead of dividing by 0.
  const Point qHat = q > 0 ? Q / q : Point(0, 0, 0);
  const double R = r * std::sqrt(Q.y() * Q.y() + Q.z() * Q.z());
  return Point(P.x(), R * (cosA * qHat.y() - sinA * qHat.z()), R * (cosA * qHat.z() + sinA * qHat.y()));
}

ContourSurface::Point ContourSurface::getPoint(double u, double v) const
{
  // fmod keeps the sign of v, so -0.25 stays negative and becomes 0.75 below. v = 1 becomes 0,
  // which makes both ends of the seam one identical point.
  double w = std::fmod(v, 1.0);
  if(w < 0)
    w += 1.0;
  return sweep(*xy, *yz, scale, u, w);
}

ContourSurface::Point ContourSurface::getPoint2(double u, double v) const
{
  // Without a second pair the first stands in for it.
  if(!xy2 || !yz2)
    return sweep(*xy, *yz, scale, u, v);
  return sweep(*xy2, *yz2, scale2, u, v);
}

ContourSurface::Point ContourSurface::getPoint(double u, double v, double t) const
{
  const Point p1 = getPoint(u, v);
  // A growth function without a name leaves u as it is, so the blend then joins points of equal u.
  const double u2 = growth.name().isEmpty() ? u : integrateUniformGrowth(u, 0.001);
  const Point p2 = getPoint2(u2, v);
  return p1 * (1.0 - t) + p2 * t;
}

double ContourSurface::integrateGrowth(double a, double h) const
{
  // Index of the last sample. Both ends count: h = 0.25 and a = 0.5 give n = 2, hence three
  // samples.
  const long n = long(std::trunc(std::trunc(1.0 / h) * a));
  double sum = 0;
  for(long i = 0; i <= n; ++i)
    sum += growth(double(i) * h) * h;
  return sum;
}

double ContourSurface::integrateUniformGrowth(double a, double h) const
{
  const long m = long(std::trunc(1.0 / h));
  // Index at which the running sum is copied; it has to lie in 0 .. m, or partial stays 0. For a =
  // 1 it equals m, so the share is exactly 1 whenever total is finite and not 0.
  const long k = long(std::trunc(double(m) * a));
  double total = 0, partial = 0;
  for(long i = 0; i <= m; ++i) {
    total += growth(double(i) * h) * h;
    if(i == k)
      partial = total;
  }
  return partial / total;
}

ContourSurface::UV ContourSurface::derivativeAt(const UV& uv, double h) const
{
  UV d;
  for(int a = 0; a < 2; ++a) {
    const UV p = shifted(uv, a, h), m = shifted(uv, a, -h);
    // The norm drops the direction, so the entries are lengths and never negative.
    d[std::size_t(a)] = norm(getPoint(p.x(), p.y()) - getPoint(m.x(), m.y())) / (2 * h);
  }
  return d;
}

ContourSurface::UV ContourSurface::distanceDerivative(const UV& uv, const Point& p, double h) const
{
  // The squared distance stays smooth where the surface passes through p, unlike the distance
  // itself.
  const auto dist = [&](const UV& s) { return normsq(getPoint(s.x(), s.y()) - p); };
  UV d;
  for(int a = 0; a < 2; ++a)
    d[std::size_t(a)] = (dist(shifted(uv, a, h)) - dist(shifted(uv, a, -h))) / (2 * h);
  return d;
}

// Looks for a zero of the distance gradient, which can be any stationary point, so the guess
// decides which one is found. The tolerance is compared with squared lengths, of the gradient and
// of the step. uv is not clamped or wrapped, so the result can leave [0, 1].
ContourSurface::UV ContourSurface::contourCoordinatesOf(UV uv, const Point& p, double tolerance, int maxIterations,
                                                        double h) const
{
  for(int it = 0; it < maxIterations; ++it) {
    const UV g = distanceDerivative(uv, p, h);
    if(normsq(g) <= tolerance)
      return uv;
    // The Jacobian of the gradient, by central differences of the gradient itself.
    const UV gu1 = distanceDerivative(shifted(uv, 0, h), p, h), gu0 = distanceDerivative(shifted(uv, 0, -h), p, h);
    const UV gv1 = distanceDerivative(shifted(uv, 1, h), p, h), gv0 = distanceDerivative(shifted(uv, 1, -h), p, h);
    const double a11 = (gu1.x() - gu0.x()) / (2 * h), a12 = (gu1.y() - gu0.y()) / (2 * h);
    const double a21 = (gv1.x() - gv0.x()) / (2 * h), a22 = (gv1.y() - gv0.y()) / (2 * h);
    // a12 and a21 difference the same four squared distances and agree up to rounding, so the step
    // below can use either in either place.
    const double w = a11 * a22 - a12 * a21;
    if(w == 0) {
      std::cerr << "Detected invalid determinant. Jacobian is \n"
                << "| " << a11 << "  " << a12 << " |\n"
                << "| " << a21 << "  " << a22 << " |" << std::endl
                << "Point =" << p.x() << " " << p.y() << " " << p.z() << ". Current guess = " << uv.x() << " "
                << uv.y() << std::endl;
      return uv;
    }
    const UV step((a22 * g.x() - a12 * g.y()) / w, (a11 * g.y() - a21 * g.x()) / w);
    uv -= step;
    if(normsq(step) <= tolerance)
      return uv;
  }
  return uv;
}

ContourSurface::UV ContourSurface::contourCoordinatesOf(const Point& p, double tolerance, int maxIterations, double h,
                                                        int grid) const
{
  UV best(0, 0);
  double bestDist = norm(getPoint(0, 0) - p);
  for(int i = 0; i < grid; ++i)
    for(int j = 0; j < grid; ++j) {
      // Samples start at 0 and stop short of 1: grid = 4 gives 0, 0.25, 0.5 and 0.75. With grid 0
      // the guess remains (0, 0).
      const UV s(double(i) / grid, double(j) / grid);
      const double d = norm(getPoint(s.x(), s.y()) - p);
      if(d < bestDist) {
        bestDist = d;
        best = s;
      }
    }
  const UV uv = contourCoordinatesOf(best, p, tolerance, maxIterations, h);
  // A NaN is reported but still returned, so callers have to test for it themselves.
  if(std::isnan(uv.x()) || std::isnan(uv.y()))
    std::cerr << "Detected invalid cooordianes for point" << p.x() << " " << p.y() << " " << p.z() << std::endl;
  return uv;
}

}
