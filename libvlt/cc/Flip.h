#pragma once

// A flip: two cells of dimension d (the facets) that share a cell of dimension d-1 (the joint) and
// both lie in the boundary of a cell of dimension d+1 (the interior). All incidence and orientation
// of a flip-table complex is read from its flips.

#include "cc/CCIndex.h"
#include "cc/RO.h"

#include <ostream>
#include <string>

namespace vlt {
namespace ccf {

struct Flip
{
  CCIndex joint;
  CCIndex facet[2];
  CCIndex interior;

  constexpr Flip() noexcept = default;
  constexpr Flip(CCIndex j, CCIndex f0, CCIndex f1, CCIndex i) noexcept : joint(j), facet{f0, f1}, interior(i) {}

  // The facet that is not c; throws std::domain_error when c is no facet.
  CCIndex otherFacet(CCIndex c) const;

  // A copy in which the first field equal to oldIndex (interior, joint, first facet, second facet)
  // is set to newIndex.
  Flip replaceIndex(CCIndex oldIndex, CCIndex newIndex) const;

  // True when no field is UNDEF (what a failed match returns).
  constexpr bool isDefined() const noexcept
  {
    return joint != CCIndex::UNDEF && facet[0] != CCIndex::UNDEF && facet[1] != CCIndex::UNDEF &&
           interior != CCIndex::UNDEF;
  }

  // True when the flip names c in any field.
  constexpr bool names(CCIndex c) const noexcept
  {
    return joint == c || facet[0] == c || facet[1] == c || interior == c;
  }

  // Pattern match: a Q field of the pattern matches anything, every other field must be equal;
  // the two facets match in either order.
  constexpr bool matches(const Flip& p) const noexcept
  {
    auto eq = [](CCIndex pat, CCIndex v) { return pat == CCIndex::Q || pat == v; };
    if(!eq(p.joint, joint) || !eq(p.interior, interior))
      return false;
    return (eq(p.facet[0], facet[0]) && eq(p.facet[1], facet[1])) ||
           (eq(p.facet[0], facet[1]) && eq(p.facet[1], facet[0]));
  }

  friend constexpr bool operator==(const Flip& a, const Flip& b) noexcept
  {
    return a.joint == b.joint && a.facet[0] == b.facet[0] && a.facet[1] == b.facet[1] && a.interior == b.interior;
  }
  friend constexpr bool operator!=(const Flip& a, const Flip& b) noexcept { return !(a == b); }
};
static_assert(sizeof(Flip) == 32, "a flip is four 64-bit indices");

// A negative orientation exchanges the facets.
constexpr Flip operator*(RO r, const Flip& f) noexcept
{
  return r == NEG ? Flip(f.joint, f.facet[1], f.facet[0], f.interior) : f;
}

std::string to_string(const Flip& f);
std::ostream& operator<<(std::ostream& os, const Flip& f);

} // namespace ccf
} // namespace vlt
