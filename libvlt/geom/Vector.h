#pragma once

// Fixed-size vector of N components of type T. Exactly N contiguous T with no other member, so
// arrays of vectors and attribute payloads can be copied as raw bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <ostream>
#include <type_traits>

namespace vlt {

template <std::size_t N, typename T>
class Vector
{
  static_assert(N > 0, "a vector has at least one component");

  template <typename... Args>
  using AllConvertible = std::conjunction<std::is_convertible<Args, T>...>;

public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  // All components zero.
  constexpr Vector() noexcept : elems{} {}

  // One value per component. A single component is explicit so that a scalar never turns into
  // a vector by itself.
  template <typename... Args,
            std::enable_if_t<sizeof...(Args) == N && (N > 1) && AllConvertible<Args...>::value, int> = 0>
  constexpr Vector(const Args&... args) noexcept : elems{static_cast<T>(args)...}
  {
  }
  template <typename A, std::enable_if_t<N == 1 && std::is_convertible<A, T>::value, int> = 0>
  constexpr explicit Vector(const A& a) noexcept : elems{static_cast<T>(a)}
  {
  }

  // Element type conversion, component by component (static_cast).
  template <typename U, std::enable_if_t<!std::is_same<U, T>::value, int> = 0>
  constexpr explicit Vector(const Vector<N, U>& other) noexcept : elems{}
  {
    for(std::size_t i = 0; i < N; ++i)
      elems[i] = static_cast<T>(other[i]);
  }

  static constexpr std::size_t size() noexcept { return N; }

  constexpr T& operator[](std::size_t i) noexcept { return elems[i]; }
  constexpr const T& operator[](std::size_t i) const noexcept { return elems[i]; }

  constexpr T* data() noexcept { return elems; }
  constexpr const T* data() const noexcept { return elems; }
  constexpr iterator begin() noexcept { return elems; }
  constexpr iterator end() noexcept { return elems + N; }
  constexpr const_iterator begin() const noexcept { return elems; }
  constexpr const_iterator end() const noexcept { return elems + N; }

  constexpr T& x() noexcept { static_assert(N >= 1, "no x component"); return elems[0]; }
  constexpr T& y() noexcept { static_assert(N >= 2, "no y component"); return elems[1]; }
  constexpr T& z() noexcept { static_assert(N >= 3, "no z component"); return elems[2]; }
  constexpr T& w() noexcept { static_assert(N >= 4, "no w component"); return elems[3]; }
  constexpr const T& x() const noexcept { static_assert(N >= 1, "no x component"); return elems[0]; }
  constexpr const T& y() const noexcept { static_assert(N >= 2, "no y component"); return elems[1]; }
  constexpr const T& z() const noexcept { static_assert(N >= 3, "no z component"); return elems[2]; }
  constexpr const T& w() const noexcept { static_assert(N >= 4, "no w component"); return elems[3]; }

  constexpr Vector& operator+=(const Vector& o) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      elems[i] += o.elems[i];
    return *this;
  }
  constexpr Vector& operator-=(const Vector& o) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      elems[i] -= o.elems[i];
    return *this;
  }
  constexpr Vector& operator*=(const T& s) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      elems[i] *= s;
    return *this;
  }
  constexpr Vector& operator/=(const T& s) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      elems[i] /= s;
    return *this;
  }

  friend constexpr Vector operator+(Vector a, const Vector& b) noexcept { return a += b; }
  friend constexpr Vector operator-(Vector a, const Vector& b) noexcept { return a -= b; }
  friend constexpr Vector operator-(const Vector& a) noexcept
  {
    Vector r;
    for(std::size_t i = 0; i < N; ++i)
      r.elems[i] = -a.elems[i];
    return r;
  }
  friend constexpr Vector operator*(Vector a, const T& s) noexcept { return a *= s; }
  friend constexpr Vector operator*(const T& s, Vector a) noexcept { return a *= s; }
  friend constexpr Vector operator/(Vector a, const T& s) noexcept { return a /= s; }

  // Dot product.
  friend constexpr T operator*(const Vector& a, const Vector& b) noexcept
  {
    T s = T();
    for(std::size_t i = 0; i < N; ++i)
      s += a.elems[i] * b.elems[i];
    return s;
  }

  // Exact comparison: a NaN component makes two vectors differ.
  friend constexpr bool operator==(const Vector& a, const Vector& b) noexcept
  {
    for(std::size_t i = 0; i < N; ++i)
      if(!(a.elems[i] == b.elems[i]))
        return false;
    return true;
  }
  friend constexpr bool operator!=(const Vector& a, const Vector& b) noexcept { return !(a == b); }

  // Lexicographic (x, then y, then z ...), so vectors serve as ordered map keys.
  friend constexpr bool operator<(const Vector& a, const Vector& b) noexcept
  {
    for(std::size_t i = 0; i < N; ++i) {
      if(a.elems[i] < b.elems[i])
        return true;
      if(b.elems[i] < a.elems[i])
        return false;
    }
    return false;
  }

  constexpr T normsq() const noexcept { return *this * *this; }
  auto norm() const noexcept { return std::sqrt(normsq()); }

  // Unit vector in the same direction. The zero vector stays zero; very small or very large
  // components are scaled first so that the squared norm neither underflows nor overflows.
  Vector normalized() const noexcept
  {
    static_assert(std::is_floating_point<T>::value, "normalized needs a floating-point vector");
    const T n2 = normsq();
    if(std::isnormal(n2) && n2 < std::numeric_limits<T>::max())
      return *this / std::sqrt(n2);
    T m = T(0);
    for(std::size_t i = 0; i < N; ++i) {
      const T a = std::fabs(elems[i]);
      if(a != a)
        return *this; // NaN in, NaN out
      if(a > m)
        m = a;
    }
    if(m == T(0))
      return Vector();
    if(!std::isfinite(m))
      return *this;
    const Vector s = *this / m;
    return s / std::sqrt(s.normsq());
  }
  Vector& normalize() noexcept { return *this = normalized(); }

private:
  T elems[N];
};

template <std::size_t N, typename T>
constexpr T dot(const Vector<N, T>& a, const Vector<N, T>& b) noexcept
{
  return a * b;
}

// Cross product of two 3-vectors.
template <typename T>
constexpr Vector<3, T> operator^(const Vector<3, T>& a, const Vector<3, T>& b) noexcept
{
  return Vector<3, T>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}
template <typename T>
constexpr Vector<3, T> cross(const Vector<3, T>& a, const Vector<3, T>& b) noexcept
{
  return a ^ b;
}

template <std::size_t N, typename T>
auto norm(const Vector<N, T>& v) noexcept
{
  return v.norm();
}
template <std::size_t N, typename T>
constexpr T normsq(const Vector<N, T>& v) noexcept
{
  return v.normsq();
}

namespace detail {
// Byte-sized integers are written and read as numbers, not as characters.
template <typename T>
using StreamType = std::conditional_t<std::is_integral<T>::value && sizeof(T) == 1,
                                      std::conditional_t<std::is_signed<T>::value, int, unsigned>, T>;

template <typename T>
bool readComponent(std::istream& is, T& out)
{
  StreamType<T> v{};
  if(!(is >> v))
    return false;
  if(!std::is_same<StreamType<T>, T>::value
     && (v < StreamType<T>(std::numeric_limits<T>::lowest())
         || v > StreamType<T>(std::numeric_limits<T>::max()))) {
    is.setstate(std::ios::failbit);
    return false;
  }
  out = static_cast<T>(v);
  return true;
}
} // namespace detail

// Components separated by single blanks.
template <std::size_t N, typename T>
std::ostream& operator<<(std::ostream& os, const Vector<N, T>& v)
{
  for(std::size_t i = 0; i < N; ++i) {
    if(i > 0)
      os << ' ';
    os << static_cast<detail::StreamType<T>>(v[i]);
  }
  return os;
}

// N whitespace-separated numbers; on failure the stream fails and the vector is unchanged.
template <std::size_t N, typename T>
std::istream& operator>>(std::istream& is, Vector<N, T>& v)
{
  Vector<N, T> r;
  for(std::size_t i = 0; i < N; ++i)
    if(!detail::readComponent(is, r[i]))
      return is;
  v = r;
  return is;
}

namespace detail {
// Hashes only for integer components; floating-point vectors get a disabled hash like the
// standard library's for unsupported types.
template <std::size_t N, typename T, bool Enabled = std::is_integral<T>::value>
struct VectorHash
{
  std::size_t operator()(const Vector<N, T>& v) const noexcept
  {
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for(std::size_t i = 0; i < N; ++i) {
      // splitmix64 step over the running value and the component
      h += static_cast<std::uint64_t>(v[i]) + 0x9e3779b97f4a7c15ull;
      h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
      h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
      h ^= h >> 31;
    }
    return static_cast<std::size_t>(h);
  }
};
template <std::size_t N, typename T>
struct VectorHash<N, T, false>
{
  VectorHash() = delete;
  VectorHash(const VectorHash&) = delete;
  VectorHash& operator=(const VectorHash&) = delete;
};
} // namespace detail

static_assert(std::is_trivially_copyable<Vector<3, double>>::value, "Vector must copy as bytes");
static_assert(std::is_standard_layout<Vector<3, double>>::value, "Vector must have standard layout");
static_assert(sizeof(Vector<3, double>) == 24, "Vector<3,double> is 3 doubles");
static_assert(sizeof(Vector<2, double>) == 16, "Vector<2,double> is 2 doubles");
static_assert(sizeof(Vector<3, unsigned>) == 12, "Vector<3,unsigned> is 3 unsigned");
static_assert(sizeof(Vector<3, unsigned char>) == 3, "Vector<3,uchar> is 3 bytes");

} // namespace vlt

namespace std {
template <std::size_t N, typename T>
struct hash<vlt::Vector<N, T>> : vlt::detail::VectorHash<N, T>
{
};
} // namespace std
