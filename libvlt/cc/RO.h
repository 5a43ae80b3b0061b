#pragma once

// Relative orientation of a cell in the boundary of another.

#include <cstdint>
#include <ostream>

namespace vlt {
namespace ccf {

enum RO : std::uint32_t { POS = 0, NEG = 1 };

// Orientations combine like signs: equal ones give POS, different ones NEG.
constexpr RO operator*(RO a, RO b) noexcept { return a == b ? POS : NEG; }
constexpr RO operator-(RO a) noexcept { return a == POS ? NEG : POS; }

inline const char* to_string(RO r) noexcept { return r == NEG ? "-" : "+"; }
inline std::ostream& operator<<(std::ostream& os, RO r) { return os << to_string(r); }

} // namespace ccf
} // namespace vlt
