/*
 * Pairs a cell index with a sign and supplies the sign arithmetic, ordering, text form and hash of
 * the pair. Multiplying by an orientation and negating leave the cell alone and change the sign,
 * while unary plus and minus turn a bare index into a signed term. The ordering puts the cell
 * first, which lets OrientedSet search by cell alone.
 */
#pragma once

// A cell with an orientation: one term of a chain with coefficient +1 or -1.

#include "cc/CCIndex.h"
#include "cc/RO.h"

#include <functional>
#include <ostream>
#include <string>

namespace vlt {
namespace ccf {

template <typename Index>
struct OrientedObject
{
  Index cell;
  RO orientation = POS;

  constexpr OrientedObject() noexcept = default;
  constexpr OrientedObject(Index c, RO o) noexcept : cell(c), orientation(o) {}

  // The same cell with the other orientation.
  constexpr OrientedObject operator-() const noexcept { return OrientedObject(cell, -orientation); }

  friend constexpr bool operator==(const OrientedObject& a, const OrientedObject& b) noexcept
  {
    return a.cell == b.cell && a.orientation == b.orientation;
  }
  friend constexpr bool operator!=(const OrientedObject& a, const OrientedObject& b) noexcept { return !(a == b); }
  // By cell, then orientation.
  friend constexpr bool operator<(const OrientedObject& a, const OrientedObject& b) noexcept
  {
    // POS (0) sorts before NEG (1), so the positive term is the lowest possible one of its cell;
    // OrientedSet::find starts its search there.
    return a.cell < b.cell || (a.cell == b.cell && a.orientation < b.orientation);
  }
};

template <typename Index>
constexpr OrientedObject<Index> operator*(RO r, const OrientedObject<Index>& o) noexcept
{
  return OrientedObject<Index>(o.cell, r * o.orientation);
}
template <typename Index>
constexpr OrientedObject<Index> operator*(const OrientedObject<Index>& o, RO r) noexcept
{
  return r * o;
}

// +c and -c: a cell index taken with positive or negative orientation.
template <typename T>
constexpr OrientedObject<UIntTIndex<T>> operator+(UIntTIndex<T> c) noexcept
{
  return OrientedObject<UIntTIndex<T>>(c, POS);
}
template <typename T>
constexpr OrientedObject<UIntTIndex<T>> operator-(UIntTIndex<T> c) noexcept
{
  return OrientedObject<UIntTIndex<T>>(c, NEG);
}

template <typename Index>
std::string to_string(const OrientedObject<Index>& o)
{
  return std::string(o.orientation == NEG ? "-" : "+") + to_string(o.cell);
}

template <typename Index>
std::ostream& operator<<(std::ostream& os, const OrientedObject<Index>& o)
{
  const std::string s = to_string(o);
  // An unformatted write ignores the stream's field width and fill.
  return os.write(s.data(), std::streamsize(s.size()));
}

} // namespace ccf
} // namespace vlt

namespace std {
template <typename Index>
struct hash<vlt::ccf::OrientedObject<Index>>
{
  size_t operator()(const vlt::ccf::OrientedObject<Index>& o) const noexcept
  {
    // Doubling frees the lowest bit for the orientation: a cell hash of 5 gives 10 for POS and 11
    // for NEG.
    return std::hash<Index>()(o.cell) * 2 + size_t(o.orientation);
  }
};
} // namespace std
