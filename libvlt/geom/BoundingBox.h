#pragma once

// Axis-aligned box of a lower and an upper corner. The lower corner belongs to the box, the
// upper one does not (voxel boxes run from a first voxel to one past the last).

#include "geom/Vector.h"

#include <cstddef>
#include <limits>
#include <ostream>
#include <type_traits>

namespace vlt {

template <std::size_t N, typename T>
class BoundingBox
{
public:
  using Point = Vector<N, T>;

  // The empty box: lower corner at the largest value, upper corner at its negation (0 for
  // unsigned types), so that growing it by anything gives that thing.
  constexpr BoundingBox() noexcept : _corners{}
  {
    constexpr T hi = std::numeric_limits<T>::max();
    constexpr T lo = std::is_signed<T>::value ? T(-hi) : std::numeric_limits<T>::lowest();
    for(std::size_t i = 0; i < N; ++i) {
      _corners[0][i] = hi;
      _corners[1][i] = lo;
    }
  }
  constexpr BoundingBox(const Point& pmin, const Point& pmax) noexcept : _corners{pmin, pmax} {}

  constexpr Point& pmin() noexcept { return _corners[0]; }
  constexpr Point& pmax() noexcept { return _corners[1]; }
  constexpr const Point& pmin() const noexcept { return _corners[0]; }
  constexpr const Point& pmax() const noexcept { return _corners[1]; }
  // 0: lower corner, 1: upper corner.
  constexpr Point& operator[](std::size_t i) noexcept { return _corners[i]; }
  constexpr const Point& operator[](std::size_t i) const noexcept { return _corners[i]; }

  // True unless the lower corner is below the upper one on every axis.
  constexpr bool empty() const noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      if(!(_corners[0][i] < _corners[1][i]))
        return true;
    return false;
  }

  // Extent per axis; 0 on every axis where the box is empty.
  constexpr Point size() const noexcept
  {
    Point s;
    for(std::size_t i = 0; i < N; ++i)
      if(_corners[0][i] < _corners[1][i])
        s[i] = _corners[1][i] - _corners[0][i];
    return s;
  }

  // Lower corner included, upper corner excluded.
  constexpr bool contains(const Point& p) const noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      if(!(_corners[0][i] <= p[i] && p[i] < _corners[1][i]))
        return false;
    return true;
  }

  // Grows the box so that p lies within its corners.
  constexpr BoundingBox& operator|=(const Point& p) noexcept
  {
    for(std::size_t i = 0; i < N; ++i) {
      if(p[i] < _corners[0][i])
        _corners[0][i] = p[i];
      if(_corners[1][i] < p[i])
        _corners[1][i] = p[i];
    }
    return *this;
  }
  // Grows the box to the per-axis minimum of the lower and maximum of the upper corners. The
  // default empty box is neutral; a flat box (a single point) still counts.
  constexpr BoundingBox& operator|=(const BoundingBox& b) noexcept
  {
    for(std::size_t i = 0; i < N; ++i) {
      if(b._corners[0][i] < _corners[0][i])
        _corners[0][i] = b._corners[0][i];
      if(_corners[1][i] < b._corners[1][i])
        _corners[1][i] = b._corners[1][i];
    }
    return *this;
  }
  friend constexpr BoundingBox operator|(BoundingBox a, const Point& p) noexcept { return a |= p; }
  friend constexpr BoundingBox operator|(BoundingBox a, const BoundingBox& b) noexcept { return a |= b; }

  friend constexpr bool operator==(const BoundingBox& a, const BoundingBox& b) noexcept
  {
    return a._corners[0] == b._corners[0] && a._corners[1] == b._corners[1];
  }
  friend constexpr bool operator!=(const BoundingBox& a, const BoundingBox& b) noexcept { return !(a == b); }

private:
  Point _corners[2];
};

// Lower corner, then upper corner, separated by single blanks.
template <std::size_t N, typename T>
std::ostream& operator<<(std::ostream& os, const BoundingBox<N, T>& b)
{
  return os << b.pmin() << ' ' << b.pmax();
}

static_assert(std::is_trivially_copyable<BoundingBox<3, int>>::value, "BoundingBox must copy as bytes");
static_assert(std::is_standard_layout<BoundingBox<3, int>>::value, "BoundingBox must have standard layout");
static_assert(sizeof(BoundingBox<3, double>) == 6 * sizeof(double), "BoundingBox<3,double> is 6 doubles");

} // namespace vlt
