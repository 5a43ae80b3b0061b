#pragma once

#include <QString>

namespace vlt {

// Unit texts shown with measures. Built from code points so the micro sign is U+00B5 whatever the
// source encoding.
namespace detail {
inline QString unitFromUcs4(std::initializer_list<char32_t> codes)
{
  const std::u32string s(codes);
  return QString::fromUcs4(reinterpret_cast<const uint*>(s.data()), int(s.size()));
}
}

inline const QString UM = detail::unitFromUcs4({0x00B5, 0x006D});
inline const QString UM2 = detail::unitFromUcs4({0x00B5, 0x006D, 0x00B2});
inline const QString UM3 = detail::unitFromUcs4({0x00B5, 0x006D, 0x00B3});
inline const QString UM_1 = detail::unitFromUcs4({0x00B5, 0x006D, 0x207B, 0x00B9});
inline const QString UM_2 = detail::unitFromUcs4({0x00B5, 0x006D, 0x207B, 0x00B2});

}
