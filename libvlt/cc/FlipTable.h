#pragma once

// The flips of a complex: a list in insertion order and, per cell, the positions of the flips that
// name it. Const queries are safe from many threads while nobody edits the table.

#include "base/TbbAllocators.h"
#include "cc/Flip.h"

#include <tbb/concurrent_unordered_map.h>
#include <tbb/concurrent_vector.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace vlt {
namespace ccf {

class FlipTable
{
  class Store;
  static void* storeAllocate(Store* store, std::size_t bytes);
  static void storeDeallocate(Store* store, void* p, std::size_t bytes) noexcept;

public:
  using Position = std::uint32_t;

  // Memory of the cells' arrays. A table built in bulk from nothing takes it from a store of its
  // own: the arrays lie in the order of the index, their small blocks carry no heap headers, and the
  // store goes in one piece with the table. Otherwise it is the heap's, as are the index itself and
  // every copy.
  template <typename T> class Allocator
  {
  public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    Allocator() noexcept = default;
    template <typename U> Allocator(const Allocator<U>& other) noexcept : store(other.store) {}

    T* allocate(std::size_t n) { return static_cast<T*>(storeAllocate(store, n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { storeDeallocate(store, p, n * sizeof(T)); }
    Allocator select_on_container_copy_construction() const noexcept { return Allocator(); }

    template <typename U> bool operator==(const Allocator<U>& other) const noexcept { return store == other.store; }
    template <typename U> bool operator!=(const Allocator<U>& other) const noexcept { return store != other.store; }

  private:
    template <typename U> friend class Allocator;
    friend class FlipTable;
    explicit Allocator(Store* s) noexcept : store(s) {}

    Store* store = nullptr;
  };

  // Positions of the flips that name one cell.
  struct FlipArray
  {
    using Positions = tbb::concurrent_vector<Position, Allocator<Position>>;
    using SlotIndex = tbb::concurrent_unordered_map<Position, Position, std::hash<Position>, std::equal_to<Position>,
                                                    TbbAllocator<std::pair<const Position, Position>>>;

    Positions positions;
    // Where each position sits in `positions`; made on demand by edits of large arrays.
    std::unique_ptr<SlotIndex> slotIndex;

    FlipArray() = default;
    explicit FlipArray(const Allocator<Position>& a) : positions(a) {}
    FlipArray(const FlipArray& other);
    FlipArray(FlipArray&&) noexcept = default;
    FlipArray& operator=(const FlipArray& other);
    // Exchanges the content (each array keeps the allocator of its memory).
    FlipArray& operator=(FlipArray&& other) noexcept;

    // Records position p; may run concurrently on one array. The flip list is not read.
    void insert(const std::vector<Flip>& flips, Position p);

    // Edits (one thread, no readers).
    void remove(Position p);
    void replace(Position oldP, Position newP);

  private:
    std::size_t slotOf(Position p);
  };

  FlipTable();
  FlipTable(const FlipTable& other);
  FlipTable(FlipTable&& other);
  FlipTable& operator=(const FlipTable& other);
  FlipTable& operator=(FlipTable&& other);
  ~FlipTable();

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
  // numbers, each quad the numbers of joint, first facet, second facet and interior in `cells`
  // (distinct cells), with the positions and orders append() would give; `alongside` runs
  // meanwhile on a thread of its own.
  void appendNumbered(const std::vector<CCIndex>& cells, const std::vector<std::array<std::uint32_t, 4>>& quads,
                      const std::function<void()>& alongside = {});

private:
  using CellFlips = tbb::concurrent_unordered_map<CCIndex, FlipArray, std::hash<CCIndex>, std::equal_to<CCIndex>,
                                                  Allocator<std::pair<const CCIndex, FlipArray>>>;

  // Index of the shortest array among the fields of the pattern that are not Q; null when some such
  // field names no flip (nothing can match). allQ is set when every field is Q.
  const FlipArray* narrowest(const Flip& pattern, bool& allQ) const;
  // The array of c, made empty when c has none.
  FlipArray& arrayFor(CCIndex c);
  // Empties the cell flip index quickly; what comes next goes on the heap until a bulk build.
  void dropIndex() noexcept;

  std::array<std::array<std::uint32_t, 12>, 2> leading{};
  std::vector<Flip> flips;
  // The memory of the arrays of cellFlips when they have their own; declared first, it outlives
  // every entry.
  std::unique_ptr<Store> store;
  CellFlips cellFlips;
};

} // namespace ccf
} // namespace vlt
