#pragma once

#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <QGLViewer/vec.h>

#include <QString>

#include <vector>

namespace vlt {

// A Bezier surface patch: ctrlX x ctrlY control points, row after row (index x + ctrlX * y), in the
// cutting surface's frame, with the physical size it spans and the number of lines drawn along
// each axis.
//
// File form (the section format of parameter files):
//   [Bezier]
//   CtrlX: <n>   CtrlY: <n>   SizeX: <um>   SizeY: <um>   LinesX: <n>   LinesY: <n>
//   Point: x y z      (ctrlX * ctrlY lines, in index order)
class Bezier {
public:
  using Point = Vector<3, double>;
  using Grid = std::vector<std::vector<Point>>;

  unsigned ctrlX = 0, ctrlY = 0;
  double sizeX = 0.0, sizeY = 0.0;
  unsigned linesX = 2, linesY = 2;
  std::vector<qglviewer::Vec> ctrlPoints;

  // Places the control points as a flat grid over the size, centred at the origin. False, with
  // nothing changed, when a count is below 2 or the grid would be too large to hold.
  bool initBez();

  // Reads the whole surface; it is replaced only when the file holds a complete, consistent one
  // (counts of at least 2, finite sizes, exactly the named number of finite points). False with
  // the reason in error otherwise.
  bool loadBezier(const QString& fileName, QString* error = nullptr);
  // Writes the whole surface; the old file stays when writing fails.
  bool saveBezier(const QString& fileName, QString* error = nullptr) const;

  // The surface at (u, v) in [0, 1]^2 (u along x, v along y), in the control points' coordinates;
  // 0 without a complete grid of control points.
  Point evalCoord(double u, double v) const;

  // The curve u -> evalCoord(u, v) sampled at u = i / n, i = 0 .. n, each point mapped by the
  // column-vector transform m; dirs receives the unit direction of the mapped curve at each point.
  void discretizeLine(int n, double v, const Matrix<4, 4, double>& m, std::vector<Point>& points,
                      std::vector<Point>& dirs) const;
  // The same curve sampled at equal arc lengths: point i lies at the fraction i / n of the mapped
  // curve's length, which `length` receives.
  void discretizeLineEqualWeight(int n, double v, const Matrix<4, 4, double>& m, std::vector<Point>& points,
                                 std::vector<Point>& dirs, double& length) const;
  // The surface sampled at (i / n, j / n), row j holding the points of v = j / n, mapped by m.
  void discretizeGrid(int n, const Matrix<4, 4, double>& m, Grid& grid) const;

  friend bool operator==(const Bezier& a, const Bezier& b);
};

// The point of the polyline through the samples nearest to p; index receives the nearest sample.
// With no sample: p itself and index 0.
Bezier::Point calcNearestPointOnBezierLine(const Bezier::Point& p, const std::vector<Bezier::Point>& points, int& index);
// The grid point nearest to p; index receives its (row, column). With an empty grid: p itself.
Bezier::Point calcNearestPointOnBezierGrid(const Bezier::Point& p, const Bezier::Grid& grid, Vector<2, int>& index);

}
