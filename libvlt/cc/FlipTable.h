#pragma once

// The flips of a complex: a list in insertion order and, per cell, the positions of the flips that
// name it. Const queries are safe from many threads while nobody edits the table.

#include "cc/Flip.h"

#include <tbb/concurrent_unordered_map.h>
#include <tbb/concurrent_vector.h>
#include <tbb/tbb_allocator.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vlt {
namespace ccf {

class FlipTable
{
public:
  using Position = std::uint32_t;

  // Positions of the flips that name one cell.
  struct FlipArray
  {
    using Positions = tbb::concurrent_vector<Position, tbb::tbb_allocator<Position>>;
    using SlotIndex = tbb::concurrent_unordered_map<Position, Position>;

    Positions positions;
    // Where each position sits in `positions`; made on demand by edits of large arrays.
    std::unique_ptr<SlotIndex> slotIndex;

    FlipArray() = default;
    FlipArray(const FlipArray& other);
    FlipArray(FlipArray&&) noexcept = default;
    FlipArray& operator=(const FlipArray& other);
    FlipArray& operator=(FlipArray&&) noexcept = default;

    // Records position p; may run concurrently on one array. The flip list is not read.
    void insert(const std::vector<Flip>& flips, Position p);

    // Edits (one thread, no readers).
    void remove(Position p);
    void replace(Position oldP, Position newP);

  private:
    std::size_t slotOf(Position p);
  };

  FlipTable();
  FlipTable(const FlipTable&) = default;
  FlipTable(FlipTable&&) = default;
  FlipTable& operator=(const FlipTable&) = default;
  FlipTable& operator=(FlipTable&&) = default;

  // Adds a flip unless a field is UNDEF, two fields are equal (both reported on standard error) or
  // the flip is stored already.
  void insert(const Flip& f);

  // The stored flip of lowest position that matches the pattern (Flip::matches), or an all-UNDEF
  // flip when none does.
  Flip matchFirst(Flip pattern) const;
  // Every stored flip that matches the pattern, in list order.
  std::vector<Flip> matchV(Flip pattern) const;
  // Position of a stored flip equal to f, or the length of the list.
  Position findIndex(const Flip& f) const;

  const std::vector<Flip>& flipList() const noexcept { return flips; }
  std::size_t size() const noexcept { return flips.size(); }
  // The positions naming c, or null when no flip names c.
  const FlipArray* flipArray(CCIndex c) const;
  bool hasFlipsOf(CCIndex c) const { return flipArray(c) != nullptr; }

  // Edits for the cell operations (one thread, no readers).
  Position append(const Flip& f);            // no checks
  void erase(Position p);                    // the last flip moves into p
  void set(Position p, const Flip& f);       // replaces the flip at p
  void reserveFor(CCIndex c, std::size_t n); // sizes a cell's array ahead of a bulk build
  void reserve(std::size_t n) { flips.reserve(n); }
  void clear();

  // Bulk building (one thread calls it, no readers; no checks): appends flips given by cell
  // numbers, each quad the numbers of joint, first facet, second facet and interior in `cells`,
  // with the positions and orders append() would give; `alongside` runs meanwhile on a thread of
  // its own.
  void appendNumbered(const std::vector<CCIndex>& cells, const std::vector<std::array<std::uint32_t, 4>>& quads,
                      const std::function<void()>& alongside = {});

private:
  // Index of the shortest array among the fields of the pattern that are not Q; null when some such
  // field names no flip (nothing can match). allQ is set when every field is Q.
  const FlipArray* narrowest(const Flip& pattern, bool& allQ) const;

  std::array<std::array<std::uint32_t, 12>, 2> leading{};
  std::vector<Flip> flips;
  tbb::concurrent_unordered_map<CCIndex, FlipArray> cellFlips;
};

} // namespace ccf
} // namespace vlt
