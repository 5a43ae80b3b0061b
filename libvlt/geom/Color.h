#pragma once

// RGBA colour of four components of type T: 0..1 for floating-point types, 0..255 for
// unsigned char. Exactly four T, so colours copy as raw bytes.

#include <cmath>
#include <cstddef>
#include <istream>
#include <ostream>
#include <type_traits>

class QColor;

namespace vlt {

template <typename T>
class Color
{
public:
  using value_type = T;

  // All components zero (transparent black).
  constexpr Color() noexcept : elems{} {}
  constexpr Color(const T& r, const T& g, const T& b, const T& a) noexcept : elems{r, g, b, a} {}

  // Between floating-point (0..1) and integer (0..255) components the value is rescaled,
  // rounded and clamped; between types of the same kind it is converted as is.
  template <typename U, std::enable_if_t<!std::is_same<U, T>::value, int> = 0>
  explicit Color(const Color<U>& other) noexcept : elems{}
  {
    for(std::size_t i = 0; i < 4; ++i)
      elems[i] = convertComponent<U>(other[i]);
  }

  static constexpr std::size_t size() noexcept { return 4; }

  constexpr T& operator[](std::size_t i) noexcept { return elems[i]; }
  constexpr const T& operator[](std::size_t i) const noexcept { return elems[i]; }
  constexpr T* data() noexcept { return elems; }
  constexpr const T* data() const noexcept { return elems; }

  constexpr T& r() noexcept { return elems[0]; }
  constexpr T& g() noexcept { return elems[1]; }
  constexpr T& b() noexcept { return elems[2]; }
  constexpr T& a() noexcept { return elems[3]; }
  constexpr const T& r() const noexcept { return elems[0]; }
  constexpr const T& g() const noexcept { return elems[1]; }
  constexpr const T& b() const noexcept { return elems[2]; }
  constexpr const T& a() const noexcept { return elems[3]; }

  friend constexpr bool operator==(const Color& x, const Color& y) noexcept
  {
    for(std::size_t i = 0; i < 4; ++i)
      if(!(x.elems[i] == y.elems[i]))
        return false;
    return true;
  }
  friend constexpr bool operator!=(const Color& x, const Color& y) noexcept { return !(x == y); }

private:
  template <typename U>
  static T convertComponent(const U& v) noexcept
  {
    if constexpr(std::is_floating_point<U>::value && std::is_integral<T>::value) {
      if(!(v > U(0)))
        return T(0); // also NaN
      if(v >= U(1))
        return T(255);
      return static_cast<T>(std::lround(v * U(255)));
    } else if constexpr(std::is_integral<U>::value && std::is_floating_point<T>::value)
      return static_cast<T>(v) / T(255);
    else
      return static_cast<T>(v);
  }

  T elems[4];
};

// The four components separated by single blanks (bytes as numbers).
template <typename T>
std::ostream& operator<<(std::ostream& os, const Color<T>& c)
{
  using S = std::conditional_t<std::is_integral<T>::value && sizeof(T) == 1, unsigned, T>;
  return os << S(c[0]) << ' ' << S(c[1]) << ' ' << S(c[2]) << ' ' << S(c[3]);
}

// Four whitespace-separated numbers; on failure (or a byte out of 0..255) the stream fails and
// the colour is unchanged.
template <typename T>
std::istream& operator>>(std::istream& is, Color<T>& c)
{
  using S = std::conditional_t<std::is_integral<T>::value && sizeof(T) == 1, unsigned, T>;
  S v[4];
  if(!(is >> v[0] >> v[1] >> v[2] >> v[3]))
    return is;
  if constexpr(!std::is_same<S, T>::value) {
    for(const S x : v)
      if(x > 255u) {
        is.setstate(std::ios::failbit);
        return is;
      }
  }
  c = Color<T>(T(v[0]), T(v[1]), T(v[2]), T(v[3]));
  return is;
}

// Conversions to and from Qt colours. Components are clamped to the valid range; an invalid
// QColor reads as opaque black.
QColor convertToQColor(const Color<float>& c);
QColor convertToQColor(const Color<unsigned char>& c);
void convertFromQColor(Color<float>& c, const QColor& q);
void convertFromQColor(Color<unsigned char>& c, const QColor& q);

static_assert(std::is_trivially_copyable<Color<unsigned char>>::value, "Color must copy as bytes");
static_assert(std::is_standard_layout<Color<unsigned char>>::value, "Color must have standard layout");
static_assert(sizeof(Color<unsigned char>) == 4, "Color<uchar> is 4 bytes");
static_assert(sizeof(Color<float>) == 4 * sizeof(float), "Color<float> is 4 floats");

} // namespace vlt
