#pragma once

// A symmetric 3 x 3 tensor kept in eigen form: two principal directions and the three
// eigenvalues; the third direction is the cross product of the first two. 72 bytes: ev1, ev2,
// evals, in that order (the attribute payload copies them as they lie).

#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <type_traits>

namespace vlt {

class SymmetricTensor
{
public:
  constexpr SymmetricTensor() noexcept = default;
  constexpr SymmetricTensor(const Vector<3, double>& ev1, const Vector<3, double>& ev2,
                            const Vector<3, double>& evals) noexcept
    : _ev1(ev1), _ev2(ev2), _evals(evals)
  {
  }

  constexpr Vector<3, double>& ev1() noexcept { return _ev1; }
  constexpr Vector<3, double>& ev2() noexcept { return _ev2; }
  constexpr Vector<3, double>& evals() noexcept { return _evals; }
  constexpr const Vector<3, double>& ev1() const noexcept { return _ev1; }
  constexpr const Vector<3, double>& ev2() const noexcept { return _ev2; }
  constexpr const Vector<3, double>& evals() const noexcept { return _evals; }
  constexpr Vector<3, double> ev3() const noexcept { return _ev1 ^ _ev2; }

  // Sum over k of evals[k] * ak * ak^T with a1 = ev1, a2 = ev2, a3 = ev1 x ev2. The directions
  // are taken as they are (no normalisation, no orthogonality check).
  constexpr Matrix<3, 3, double> toMatrix() const noexcept
  {
    const Vector<3, double> a[3] = {_ev1, _ev2, ev3()};
    Matrix<3, 3, double> m;
    for(std::size_t k = 0; k < 3; ++k)
      for(std::size_t i = 0; i < 3; ++i)
        for(std::size_t j = 0; j < 3; ++j)
          m(i, j) += _evals[k] * a[k][i] * a[k][j];
    return m;
  }

  friend constexpr bool operator==(const SymmetricTensor& a, const SymmetricTensor& b) noexcept
  {
    return a._ev1 == b._ev1 && a._ev2 == b._ev2 && a._evals == b._evals;
  }
  friend constexpr bool operator!=(const SymmetricTensor& a, const SymmetricTensor& b) noexcept
  {
    return !(a == b);
  }

private:
  Vector<3, double> _ev1;
  Vector<3, double> _ev2;
  Vector<3, double> _evals;
};

static_assert(std::is_trivially_copyable<SymmetricTensor>::value, "SymmetricTensor must copy as bytes");
static_assert(std::is_standard_layout<SymmetricTensor>::value, "SymmetricTensor must have standard layout");
static_assert(sizeof(SymmetricTensor) == 72, "SymmetricTensor is 9 doubles");

} // namespace vlt
