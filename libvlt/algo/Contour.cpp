/*
 * Evaluates a spline through control points and converts arc lengths to curve parameters through a
 * sampled table. Changing the points, the closed flag or the sample count only marks the table
 * stale; updateTable() then refills it by walking point() along the curve. The arctime() overloads
 * read the table as it stands without testing the flag, so the caller rebuilds first. point(),
 * tangent() and length() work from the control points and need no table.
 */
#include "algo/Contour.h"

#include <algorithm>
#include <cmath>

namespace vlt {

// The atomic flag cannot be copied, so the copy and move members are written out by hand; a new
// field has to be added to all four.
Contour::Contour(const Contour& other)
  : _name(other._name), _closed(other._closed), _points(other._points), _samples(other._samples),
    _table(other._table), _totalLength(other._totalLength), _stale(other.tableStale())
{
}

Contour& Contour::operator=(const Contour& other)
{
  if(this != &other) {
    _name = other._name;
    _closed = other._closed;
    _points = other._points;
    _samples = other._samples;
    _table = other._table;
    _totalLength = other._totalLength;
    _stale.store(other.tableStale(), std::memory_order_release);
  }
  return *this;
}

Contour::Contour(Contour&& other) noexcept
  : _name(std::move(other._name)), _closed(other._closed), _points(std::move(other._points)),
    _samples(other._samples), _table(std::move(other._table)), _totalLength(other._totalLength),
    _stale(other.tableStale())
{
}

Contour& Contour::operator=(Contour&& other) noexcept
{
  if(this != &other) {
    _name = std::move(other._name);
    _closed = other._closed;
    _points = std::move(other._points);
    _samples = other._samples;
    _table = std::move(other._table);
    _totalLength = other._totalLength;
    _stale.store(other.tableStale(), std::memory_order_release);
  }
  return *this;
}

void Contour::setClosed(bool closed)
{
  _closed = closed;
  markStale();
}

void Contour::setControlPoints(const std::vector<Point>& points)
{
  _points = points;
  markStale();
}

void Contour::setNumSamples(unsigned n)
{
  // Two samples are the least that work, as the table's parameter step is 1 / (n - 1).
  _samples = std::max(2u, n);
  markStale();
}

// Needs at least two points, which point() ensures: with one open point, segments - 1 would wrap
// around. Four open points make 3 segments, so t = 0.5 gives x = 1.5, segment 1 and u = 0.5. A
// closed curve has one more segment, from the last point back to the first.
void Contour::segment(double t, Point (&p)[4], double& u) const
{
  const std::size_t n = _points.size();
  const std::size_t segments = _closed ? n : n - 1;
  // With 0.0 as the first argument of max, a NaN t becomes 0.
  t = std::min(1.0, std::max(0.0, t));
  const double x = t * double(segments);
  // At t = 1, x equals the number of segments; the cap keeps the last segment with u = 1, which
  // lands on its end point.
  std::size_t k = std::min(segments - 1, std::size_t(x));
  u = x - double(k);

  auto at = [&](std::ptrdiff_t i) -> Point {
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // with 4 points, -1 becomes 3.
    if(_closed)
      return _points[std::size_t((i % std::ptrdiff_t(n) + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
    // Phantom points beyond the ends mirror the neighbouring point.
    if(i < 0)
      return _points[0] * 2.0 - _points[1];
    if(i >= std::ptrdiff_t(n))
      return _points[n - 1] * 2.0 - _points[n - 2];
    return _points[std::size_t(i)];
  };
  const std::ptrdiff_t i = std::ptrdiff_t(k);
  p[0] = at(i - 1);
  p[1] = at(i);
  p[2] = at(i + 1);
  p[3] = at(i + 2);
}

Contour::Point Contour::point(double t) const
{
  if(_points.empty())
    return Point();
  if(_points.size() == 1)
    return _points[0];
  Point p[4];
  double u = 0;
  segment(t, p, u);
  const double u2 = u * u, u3 = u2 * u;
  // Uniform Catmull-Rom: passes through p[1] at u = 0 and p[2] at u = 1.
  return (p[1] * 2.0 + (p[2] - p[0]) * u + (p[0] * 2.0 - p[1] * 5.0 + p[2] * 4.0 - p[3]) * u2
          + (p[1] * 3.0 - p[0] - p[2] * 3.0 + p[3]) * u3)
         * 0.5;
}

Contour::Point Contour::tangent(double t, double step) const
{
  // A closed curve is not wrapped here either, so the directions at t = 0 and t = 1 are one-sided
  // and can differ.
  const double a = std::max(0.0, t - step), b = std::min(1.0, t + step);
  return (point(b) - point(a)).normalized();
}

double Contour::length(double t0, double t1, double step) const
{
  if(t1 < t0)
    return -length(t1, t0, step);
  // A zero or negative step would never reach t1, so the single chord between the ends is
  // returned; the negated test catches NaN too.
  if(!(step > 0))
    return norm(point(t1) - point(t0));
  double sum = 0;
  Point prev = point(t0);
  for(double t = t0 + step;; t += step) {
    // From 0 to 0.025 at step 0.01 the points lie at 0.01, 0.02 and 0.025. When t0 equals t1 the
    // one chord has length 0.
    const double tt = std::min(t, t1);
    const Point p = point(tt);
    sum += norm(p - prev);
    prev = p;
    if(tt >= t1)
      break;
  }
  return sum;
}

// Refills the table in place, so no other thread may be inside arctime() meanwhile. Five samples
// lie at t = 0, 0.25, 0.5, 0.75 and 1.
void Contour::updateTable() const
{
  const unsigned n = std::max(2u, _samples);
  _table.assign(n, 0.0);
  Point prev = point(0.0);
  for(unsigned i = 1; i < n; ++i) {
    const Point p = point(double(i) / double(n - 1));
    _table[i] = _table[i - 1] + norm(p - prev);
    prev = p;
  }
  _totalLength = _table.back();
  // Stored last with release order, so a thread whose tableStale() returns false sees the finished
  // table and total.
  _stale.store(false, std::memory_order_release);
}

double Contour::arctime(double s) const
{
  if(_table.size() < 2 || !(s > 0))
    return 0.0;
  if(s >= _totalLength)
    return 1.0;
  // First sample at or past s, then linear between it and the one before.
  const auto it = std::lower_bound(_table.begin(), _table.end(), s);
  // Here 0 < s < total, so i is at least 1 and within the table. With the table 0, 1, 3 and s = 2,
  // i is 2, f is 0.5 and the result is 1.5 / 2 = 0.75.
  const std::size_t i = std::size_t(it - _table.begin());
  const double span = _table[i] - _table[i - 1];
  const double f = span > 0 ? (s - _table[i - 1]) / span : 0.0;
  return (double(i - 1) + f) / double(_table.size() - 1);
}

double Contour::arctime(double s, std::size_t& hint) const
{
  if(_table.size() < 2 || !(s > 0))
    return 0.0;
  if(s >= _totalLength)
    return 1.0;
  // The first sample at or past s, as lower_bound finds it, walked to from the hint.
  const std::size_t n = _table.size();
  // Clamping accepts any hint, even one left from a longer table, and keeps i - 1 valid.
  std::size_t i = std::min(std::max(hint, std::size_t(1)), n - 1);
  // Stepping back while the previous sample also reaches s finds the first of equal samples, as
  // the binary search does. The walk forward needs no bound because the last sample exceeds s.
  while(i > 1 && _table[i - 1] >= s)
    --i;
  while(_table[i] < s)
    ++i;
  hint = i;
  const double span = _table[i] - _table[i - 1];
  const double f = span > 0 ? (s - _table[i - 1]) / span : 0.0;
  return (double(i - 1) + f) / double(n - 1);
}

} // namespace vlt
