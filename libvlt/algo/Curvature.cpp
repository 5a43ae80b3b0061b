#include "algo/Curvature.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace vlt {

namespace {

using Point = Vector<3, double>;

// Least squares over rows of K unknowns, accumulated as the normal equations.
template <std::size_t K>
class LeastSquares {
public:
  void add(const std::array<double, K>& row, double rhs)
  {
    for(std::size_t i = 0; i < K; ++i) {
      for(std::size_t j = 0; j < K; ++j)
        _m[i][j] += row[i] * row[j];
      _b[i] += row[i] * rhs;
    }
    ++_rows;
  }
  std::size_t rows() const { return _rows; }

  // Gaussian elimination with partial pivoting; false when the system is (nearly) singular.
  bool solve(std::array<double, K>& x) const
  {
    auto m = _m;
    auto b = _b;
    double scale = 0.0;
    for(std::size_t i = 0; i < K; ++i)
      scale = std::max(scale, std::abs(m[i][i]));
    if(!(scale > 0.0))
      return false;
    for(std::size_t c = 0; c < K; ++c) {
      std::size_t p = c;
      for(std::size_t r = c + 1; r < K; ++r)
        if(std::abs(m[r][c]) > std::abs(m[p][c]))
          p = r;
      if(!(std::abs(m[p][c]) > 1e-12 * scale))
        return false;
      std::swap(m[p], m[c]);
      std::swap(b[p], b[c]);
      for(std::size_t r = c + 1; r < K; ++r) {
        const double f = m[r][c] / m[c][c];
        for(std::size_t k = c; k < K; ++k)
          m[r][k] -= f * m[c][k];
        b[r] -= f * b[c];
      }
    }
    for(std::size_t c = K; c-- > 0;) {
      double s = b[c];
      for(std::size_t k = c + 1; k < K; ++k)
        s -= m[c][k] * x[k];
      x[c] = s / m[c][c];
    }
    return true;
  }

private:
  std::array<std::array<double, K>, K> _m{};
  std::array<double, K> _b{};
  std::size_t _rows = 0;
};

// A neighbour in the tangent frame of the centre, scaled to unit mean distance; the slopes are
// those of its normal (absent when the normal does not face the centre's side).
struct Sample {
  double x, y, z;
  bool hasSlope;
  double zx, zy;
};

} // namespace

bool calcCurvature(const std::vector<Point>& points, const std::vector<Point>& normals,
                   Matrix<2, 3, double>& directions, Vector<2, double>& curvatures)
{
  directions = Matrix<2, 3, double>();
  curvatures = Vector<2, double>(0.0, 0.0);
  if(points.empty() || normals.empty())
    return false;
  const Point n = normals[0].normalized();
  if(!(n.normsq() > 0.5))
    return false;
  // Tangent frame (u, w, n): u across the normal's smallest component.
  Point axis(0.0, 0.0, 0.0);
  const Point an(std::abs(n[0]), std::abs(n[1]), std::abs(n[2]));
  axis[an[0] <= an[1] && an[0] <= an[2] ? 0 : (an[1] <= an[2] ? 1 : 2)] = 1.0;
  const Point u = (axis ^ n).normalized();
  const Point w = n ^ u;
  directions[0] = u;
  directions[1] = w;

  std::vector<Sample> samples;
  double meanDist = 0.0;
  const std::size_t count = std::min(points.size(), normals.size());
  for(std::size_t i = 1; i < count; ++i) {
    const Point d = points[i] - points[0];
    const double dist = d.norm();
    if(!(dist > 0.0) || !std::isfinite(dist))
      continue;
    Sample s{d * u, d * w, d * n, false, 0.0, 0.0};
    const Point ni = normals[i];
    const double a = ni * u, b = ni * w, c = ni * n;
    if(c > 1e-3 * ni.norm()) {
      s.hasSlope = true;
      s.zx = -a / c;
      s.zy = -b / c;
    }
    samples.push_back(s);
    meanDist += dist;
  }
  if(samples.empty())
    return false;
  const double h = meanDist / double(samples.size());

  // z = A/2 x^2 + B x y + C/2 y^2 + D x^3 + E x^2 y + F x y^2 + G y^3 in units of h.
  LeastSquares<7> cubic;
  LeastSquares<3> quadratic;
  for(const Sample& s : samples) {
    const double x = s.x / h, y = s.y / h, z = s.z / h;
    cubic.add({0.5 * x * x, x * y, 0.5 * y * y, x * x * x, x * x * y, x * y * y, y * y * y}, z);
    quadratic.add({0.5 * x * x, x * y, 0.5 * y * y}, z);
    if(s.hasSlope) {
      cubic.add({x, y, 0.0, 3.0 * x * x, 2.0 * x * y, y * y, 0.0}, s.zx);
      cubic.add({0.0, x, y, 0.0, x * x, 2.0 * x * y, 3.0 * y * y}, s.zy);
      quadratic.add({x, y, 0.0}, s.zx);
      quadratic.add({0.0, x, y}, s.zy);
    }
  }
  double A, B, C;
  std::array<double, 7> c7{};
  std::array<double, 3> c3{};
  if(cubic.rows() >= 7 && cubic.solve(c7)) {
    A = c7[0];
    B = c7[1];
    C = c7[2];
  } else if(quadratic.rows() >= 3 && quadratic.solve(c3)) {
    A = c3[0];
    B = c3[1];
    C = c3[2];
  } else
    return false;

  // Shape matrix, signed so that bending away from the normal is positive; back to real units.
  const double a = -A / h, b = -B / h, c = -C / h;
  const double mean = 0.5 * (a + c), half = 0.5 * (a - c);
  const double spread = std::sqrt(half * half + b * b);
  curvatures = Vector<2, double>(mean + spread, mean - spread);
  const double theta = 0.5 * std::atan2(2.0 * b, a - c);
  const double ct = std::cos(theta), st = std::sin(theta);
  directions[0] = u * ct + w * st;
  directions[1] = w * ct - u * st;
  return true;
}

} // namespace vlt
