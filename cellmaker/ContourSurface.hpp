#pragma once

// A parametric surface spanned by two contours: a profile in the XY plane that runs along the axis
// and a closed cross-section in the YZ plane, swept around the axis and scaled at every axial
// position by the profile's distance from it. (u, v) in [0, 1]^2: u is the arc-length fraction
// along the profile, v the arc-length fraction around the cross-section (periodic).
//
// The surface owns none of its contours; every evaluation reads them as they are, so points follow
// edits at once. An optional second pair with a growth function gives a blend over time.

#include "algo/Function.h"
#include "geom/Vector.h"

namespace vlt {

class Contour;

class ContourSurface {
public:
  using Point = Vector<3, double>;
  using UV = Vector<2, double>;

  const Contour* xy = nullptr;
  const Contour* yz = nullptr;
  double scale = 200.0;
  const Contour* xy2 = nullptr;
  const Contour* yz2 = nullptr;
  double scale2 = 200.0;
  Function growth;  // redistributes u for the blend when it has a name

  // The point of the first pair; v wraps into [0, 1).
  Point getPoint(double u, double v) const;
  // The point of the second pair (the first while none is set); v does not wrap.
  Point getPoint2(double u, double v) const;
  // (1 - t) getPoint(u, v) + t getPoint2(u', v), u' redistributed by the growth function.
  Point getPoint(double u, double v, double t) const;

  // Riemann sums of the growth function with step h: over [0, a], and the share over [0, a] of
  // its sum over [0, 1].
  double integrateGrowth(double a, double h) const;
  double integrateUniformGrowth(double a, double h) const;

  // Central differences with step h: the lengths of the two partial derivatives of the surface,
  // and the gradient of the squared distance from the surface point to p.
  UV derivativeAt(const UV& uv, double h) const;
  UV distanceDerivative(const UV& uv, const Point& p, double h) const;

  // Surface coordinates of the point nearest to p by Newton's method on the distance gradient,
  // from a guess or from the best point of an n x n grid.
  UV contourCoordinatesOf(UV guess, const Point& p, double tolerance, int maxIterations, double h) const;
  UV contourCoordinatesOf(const Point& p, double tolerance, int maxIterations, double h, int grid) const;

  // The contour's point at arc-length fraction s, its arc-length table refreshed first when stale.
  static Point uniformPoint(const Contour& c, double s);
  // The contour's total length, its table refreshed first when stale.
  static double totalLength(const Contour& c);

private:
  static Point sweep(const Contour& xy, const Contour& yz, double scale, double u, double v);
};

}
