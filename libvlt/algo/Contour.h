#pragma once

// A curve through ordered 3-D control points, open or closed: a Catmull-Rom spline that passes
// through every control point, evaluated by a curve parameter t from 0 (start) to 1 (end; for a
// closed curve the start again). Open curves continue their end segments by reflected phantom
// points, so two control points give the straight segment between them at uniform speed.
//
// An arc-length table (a fixed number of samples over t) turns arc lengths into parameters. It
// goes stale when the control points, the closed flag or the sample count change, and is rebuilt
// by updateTable(). A caller that evaluates from several threads tests tableStale() and rebuilds
// under a lock of its own; reading the flag is safe while another thread rebuilds.

#include "geom/Vector.h"

#include <QString>

#include <atomic>
#include <vector>

namespace vlt {

class Contour {
public:
  using Point = Vector<3, double>;

  Contour() = default;
  Contour(const Contour& other);
  Contour& operator=(const Contour& other);
  Contour(Contour&& other) noexcept;
  Contour& operator=(Contour&& other) noexcept;

  // Reads a contour file (ContourFile.cpp). The file is checked whole before anything changes; on
  // a failure the reason goes to standard error, the control points are emptied (the name and
  // the closed flag stay) and the result is false.
  bool readFromFile(const QString& path);
  // Writes the contour so that readFromFile gives back its name, closed flag and control points;
  // the old file stays intact when writing fails (false, the reason on standard error).
  bool writeToFile(const QString& path) const;

  const QString& name() const { return _name; }
  void setName(const QString& name) { _name = name; }
  bool closed() const { return _closed; }
  void setClosed(bool closed);

  const std::vector<Point>& getControlPoints() const { return _points; }
  void setControlPoints(const std::vector<Point>& points);

  // Samples of the arc-length table (at least 2; default 100).
  unsigned numSamples() const { return _samples; }
  void setNumSamples(unsigned n);

  // The curve point at t (clamped to [0, 1]); the origin without control points.
  Point point(double t) const;
  // Unit direction of the curve at t, from the points at t - step and t + step (clamped to the
  // curve's ends); the zero vector where the curve does not move.
  Point tangent(double t, double step = 0.01) const;
  // Arc length from t0 to t1 as the sum of chords at parameter steps of `step` (the last one
  // shorter); negative when t1 < t0.
  double length(double t0 = 0.0, double t1 = 1.0, double step = 0.01) const;

  // From the arc-length table: the parameter at arc length s from the start (0 below 0, 1 past the
  // total length), and the parameter at the fraction s of the total length.
  double arctime(double s) const;
  // The same, starting the search of the table at `hint` and leaving there the sample it found:
  // cheap for arc lengths near the previous one.
  double arctime(double s, std::size_t& hint) const;
  double uniformtime(double s) const { return arctime(s * _totalLength); }

  // Rebuilds the arc-length table and the total length (const: the table is a cache).
  void updateTable() const;
  bool tableStale() const { return _stale.load(std::memory_order_acquire); }
  // Total arc length as of the last updateTable().
  double totalLength() const { return _totalLength; }

private:
  // The four points of the segment that t falls in and the position u in it.
  void segment(double t, Point (&p)[4], double& u) const;
  void markStale() { _stale.store(true, std::memory_order_release); }

  QString _name;
  bool _closed = false;
  std::vector<Point> _points;
  unsigned _samples = 100;

  mutable std::vector<double> _table;  // arc length at t = i / (samples - 1)
  mutable double _totalLength = 0.0;
  mutable std::atomic<bool> _stale{true};
};

} // namespace vlt
