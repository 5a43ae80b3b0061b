#pragma once

// Cell indices of the cell complexes and the process-wide counter that hands out new ones.

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace vlt {
namespace ccf {

// A 64-bit cell index. The five reserved values sit at the bottom of the range; every real cell
// has an index above INFTY, so real and pseudo cells are told apart by one comparison.
template <typename T>
class UIntTIndex
{
public:
  using value_type = T;

  constexpr UIntTIndex() noexcept = default;
  // Explicit: an integer is never silently taken for a cell.
  constexpr explicit UIntTIndex(T v) noexcept : value(v) {}

  static const UIntTIndex UNDEF;   // no cell
  static const UIntTIndex Q;       // matches any index in a flip pattern
  static const UIntTIndex BOTTOM;  // the cell of dimension -1 below every vertex
  static const UIntTIndex TOP;     // the cell above the top dimension
  static const UIntTIndex INFTY;   // the outside cell; largest reserved value
  static const UIntTIndex INF;     // same as INFTY
  static const UIntTIndex BOT;     // same as BOTTOM

  static constexpr T UNDEF_VALUE = 0;
  static constexpr T Q_VALUE = 1;
  static constexpr T BOTTOM_VALUE = 2;
  static constexpr T TOP_VALUE = 3;
  static constexpr T INFTY_VALUE = 4;

  // True for indices of real cells (above every reserved value).
  constexpr bool isCell() const noexcept { return value > INFTY_VALUE; }
  constexpr bool isPseudocell() const noexcept { return value <= INFTY_VALUE; }

  friend constexpr bool operator==(UIntTIndex a, UIntTIndex b) noexcept { return a.value == b.value; }
  friend constexpr bool operator!=(UIntTIndex a, UIntTIndex b) noexcept { return a.value != b.value; }
  friend constexpr bool operator<(UIntTIndex a, UIntTIndex b) noexcept { return a.value < b.value; }
  friend constexpr bool operator>(UIntTIndex a, UIntTIndex b) noexcept { return a.value > b.value; }
  friend constexpr bool operator<=(UIntTIndex a, UIntTIndex b) noexcept { return a.value <= b.value; }
  friend constexpr bool operator>=(UIntTIndex a, UIntTIndex b) noexcept { return a.value >= b.value; }

  T value = UNDEF_VALUE;
};

template <typename T> constexpr UIntTIndex<T> UIntTIndex<T>::UNDEF{UIntTIndex<T>::UNDEF_VALUE};
template <typename T> constexpr UIntTIndex<T> UIntTIndex<T>::Q{UIntTIndex<T>::Q_VALUE};
template <typename T> constexpr UIntTIndex<T> UIntTIndex<T>::BOTTOM{UIntTIndex<T>::BOTTOM_VALUE};
template <typename T> constexpr UIntTIndex<T> UIntTIndex<T>::TOP{UIntTIndex<T>::TOP_VALUE};
template <typename T> constexpr UIntTIndex<T> UIntTIndex<T>::INFTY{UIntTIndex<T>::INFTY_VALUE};
template <typename T> constexpr UIntTIndex<T> UIntTIndex<T>::INF{UIntTIndex<T>::INFTY_VALUE};
template <typename T> constexpr UIntTIndex<T> UIntTIndex<T>::BOT{UIntTIndex<T>::BOTTOM_VALUE};

// Text of an index: its number for a real cell, the name of a reserved value, nothing otherwise.
template <typename T>
std::string to_string(const UIntTIndex<T>& c)
{
  using I = UIntTIndex<T>;
  if(c.value > I::INFTY_VALUE)
    return std::to_string(c.value);
  if(c.value == I::UNDEF_VALUE)
    return "UNDEF";
  if(c.value == I::Q_VALUE)
    return "Q";
  if(c.value == I::INFTY_VALUE)
    return "INF";
  if(c.value == I::TOP_VALUE)
    return "TOP";
  if(c.value == I::BOTTOM_VALUE)
    return "BOT";
  return std::string();
}

inline std::string to_string(unsigned short v) { return std::to_string(v); }
inline std::string to_string(unsigned long v) { return std::to_string(v); }

template <typename T>
std::ostream& operator<<(std::ostream& os, const UIntTIndex<T>& c)
{
  const std::string s = to_string(c);
  return os.write(s.data(), std::streamsize(s.size()));
}

} // namespace ccf

using CCIndex = ccf::UIntTIndex<unsigned long>;
static_assert(sizeof(CCIndex) == 8, "a cell index is 64 bits");

// The process-wide source of new cell indices. One instance lives in libvlt; it is lock-free, so
// indices may be drawn inside parallel loops.
class CCIndexCounter
{
public:
  CCIndexCounter() noexcept = default;
  CCIndexCounter(const CCIndexCounter&) = delete;
  CCIndexCounter& operator=(const CCIndexCounter&) = delete;

  // A new index: the counter's value after an increment by one.
  CCIndex getIndex() noexcept { return CCIndex(counter.fetch_add(1, std::memory_order_relaxed) + 1); }

  // Makes sure later indices lie above c (readers call it for every index they load). Never lowers.
  void raiseTo(CCIndex c) noexcept { raiseTo(c.value); }
  void raiseTo(unsigned long v) noexcept
  {
    unsigned long cur = counter.load(std::memory_order_relaxed);
    while(cur < v && !counter.compare_exchange_weak(cur, v, std::memory_order_relaxed))
      ;
  }

  // The last index handed out (or raised to).
  unsigned long current() const noexcept { return counter.load(std::memory_order_relaxed); }

private:
  std::atomic<unsigned long> counter{CCIndex::INFTY_VALUE};
};

extern CCIndexCounter CCIndexFactory;

} // namespace vlt

namespace std {
template <typename T>
struct hash<vlt::ccf::UIntTIndex<T>>
{
  size_t operator()(const vlt::ccf::UIntTIndex<T>& c) const noexcept { return std::hash<T>()(c.value); }
};
} // namespace std
