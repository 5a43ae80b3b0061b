#pragma once

// Rotation quaternion of four doubles x, y, z, w (w the scalar part), the same layout as the
// viewer library's quaternion.

#include "geom/Vector.h"

#include <cmath>
#include <cstddef>
#include <istream>
#include <ostream>
#include <type_traits>

namespace qglviewer {
class Quaternion;
}

namespace vlt {

class Quaternion
{
public:
  // The identity rotation.
  constexpr Quaternion() noexcept : q{0.0, 0.0, 0.0, 1.0} {}
  constexpr Quaternion(double x, double y, double z, double w) noexcept : q{x, y, z, w} {}
  // Rotation by `angle` radians about `axis`. The axis is normalised; a zero axis gives the
  // identity.
  Quaternion(const Vector<3, double>& axis, double angle) noexcept : q{0.0, 0.0, 0.0, 1.0}
  {
    const double n = axis.norm();
    if(!(n > 0.0))
      return;
    const double s = std::sin(0.5 * angle) / n;
    q[0] = axis[0] * s;
    q[1] = axis[1] * s;
    q[2] = axis[2] * s;
    q[3] = std::cos(0.5 * angle);
  }

  explicit Quaternion(const qglviewer::Quaternion& other) noexcept;
  explicit operator qglviewer::Quaternion() const;

  constexpr double& operator[](std::size_t i) noexcept { return q[i]; }
  constexpr const double& operator[](std::size_t i) const noexcept { return q[i]; }
  constexpr double* data() noexcept { return q; }
  constexpr const double* data() const noexcept { return q; }
  constexpr double& x() noexcept { return q[0]; }
  constexpr double& y() noexcept { return q[1]; }
  constexpr double& z() noexcept { return q[2]; }
  constexpr double& w() noexcept { return q[3]; }
  constexpr double x() const noexcept { return q[0]; }
  constexpr double y() const noexcept { return q[1]; }
  constexpr double z() const noexcept { return q[2]; }
  constexpr double w() const noexcept { return q[3]; }

  // Rotation `a * b` applies b first, then a.
  friend constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) noexcept
  {
    return Quaternion(a.q[3] * b.q[0] + a.q[0] * b.q[3] + a.q[1] * b.q[2] - a.q[2] * b.q[1],
                      a.q[3] * b.q[1] + a.q[1] * b.q[3] + a.q[2] * b.q[0] - a.q[0] * b.q[2],
                      a.q[3] * b.q[2] + a.q[2] * b.q[3] + a.q[0] * b.q[1] - a.q[1] * b.q[0],
                      a.q[3] * b.q[3] - a.q[0] * b.q[0] - a.q[1] * b.q[1] - a.q[2] * b.q[2]);
  }

  constexpr double normsq() const noexcept { return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]; }
  Quaternion normalized() const noexcept
  {
    const double n = std::sqrt(normsq());
    if(!(n > 0.0))
      return Quaternion();
    return Quaternion(q[0] / n, q[1] / n, q[2] / n, q[3] / n);
  }
  // The inverse of a unit quaternion (its conjugate).
  constexpr Quaternion inverse() const noexcept { return Quaternion(-q[0], -q[1], -q[2], q[3]); }

  // v rotated by this (unit) quaternion: v + w t + u x t with u the vector part and t = 2 u x v.
  constexpr Vector<3, double> rotate(const Vector<3, double>& v) const noexcept
  {
    const Vector<3, double> u(q[0], q[1], q[2]);
    const Vector<3, double> t = 2.0 * (u ^ v);
    return v + q[3] * t + (u ^ t);
  }
  // v rotated by the inverse rotation.
  constexpr Vector<3, double> inverseRotate(const Vector<3, double>& v) const noexcept
  {
    return inverse().rotate(v);
  }

  friend constexpr bool operator==(const Quaternion& a, const Quaternion& b) noexcept
  {
    return a.q[0] == b.q[0] && a.q[1] == b.q[1] && a.q[2] == b.q[2] && a.q[3] == b.q[3];
  }
  friend constexpr bool operator!=(const Quaternion& a, const Quaternion& b) noexcept { return !(a == b); }

private:
  double q[4];
};

// Spherical linear interpolation along the shorter arc: a at t = 0, b (or -b, the same rotation)
// at t = 1. Nearly equal rotations are interpolated linearly and renormalised.
inline Quaternion slerp(const Quaternion& a, const Quaternion& b, double t) noexcept
{
  double c = a.x() * b.x() + a.y() * b.y() + a.z() * b.z() + a.w() * b.w();
  const double sign = c < 0.0 ? -1.0 : 1.0;
  c *= sign;
  double wa = 1.0 - t;
  double wb = t;
  if(c < 1.0 - 1e-9) {
    const double theta = std::acos(c);
    const double s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  wb *= sign;
  const Quaternion r(wa * a.x() + wb * b.x(), wa * a.y() + wb * b.y(), wa * a.z() + wb * b.z(),
                     wa * a.w() + wb * b.w());
  return c < 1.0 - 1e-9 ? r : r.normalized();
}

// x y z w separated by single blanks.
inline std::ostream& operator<<(std::ostream& os, const Quaternion& q)
{
  return os << q.x() << ' ' << q.y() << ' ' << q.z() << ' ' << q.w();
}
// Four whitespace-separated numbers x y z w; on failure the quaternion is unchanged.
inline std::istream& operator>>(std::istream& is, Quaternion& q)
{
  double v[4];
  if(is >> v[0] >> v[1] >> v[2] >> v[3])
    q = Quaternion(v[0], v[1], v[2], v[3]);
  return is;
}

static_assert(std::is_trivially_copyable<Quaternion>::value, "Quaternion must copy as bytes");
static_assert(std::is_standard_layout<Quaternion>::value, "Quaternion must have standard layout");
static_assert(sizeof(Quaternion) == 4 * sizeof(double), "Quaternion is 4 doubles");

} // namespace vlt
