#pragma once

#include <array>
#include <cstdint>

namespace vlt {

// Picking colours: entry n of a pick list is drawn as the 24-bit number n + 1 (red the highest
// byte, blue the lowest, as the render process writes its identity colours), so black (0) is
// "nothing under the pixel".
inline std::array<std::uint8_t, 4> pickColor(std::uint32_t n)
{
  const std::uint32_t v = n + 1;
  return {std::uint8_t((v >> 16) & 0xFF), std::uint8_t((v >> 8) & 0xFF), std::uint8_t(v & 0xFF), 255};
}

// The pick list entry of a read-back colour; -1 for background.
inline std::int64_t pickEntry(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
  const std::uint32_t v = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
  return std::int64_t(v) - 1;
}

}
