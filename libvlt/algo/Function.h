#pragma once

// A function of one variable given by points (x, y) with rising x, read from a function file and
// evaluated as the polyline through its points: linear between neighbouring points, the first and
// last value outside them. With "flip" on the argument is mirrored over the points' range. A
// function without points (none loaded, or the last load failed) is 0 everywhere.

#include "geom/Vector.h"

#include <QString>

#include <vector>

namespace vlt {

class Function {
public:
  using Point = Vector<2, double>;

  Function() = default;
  // Loads the file; see setFile.
  explicit Function(const QString& file);

  // Reads a function file (FunctionFile.cpp), checked whole before anything changes. On a failure
  // the reason goes to standard error, the function keeps what it held and error() is true.
  bool setFile(const QString& file);
  bool error() const { return _error; }

  const QString& file() const { return _file; }
  const QString& name() const { return _name; }
  const std::vector<Point>& points() const { return _points; }
  // The file's sample count, kept for whoever draws the function; evaluation does not use it.
  unsigned samples() const { return _samples; }
  bool flipped() const { return _flip; }

  double operator()(double x) const;

private:
  QString _file;
  QString _name;
  std::vector<Point> _points;
  unsigned _samples = 0;
  bool _flip = false;
  bool _error = false;
};

} // namespace vlt
