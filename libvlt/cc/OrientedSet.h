#pragma once

// A chain of cells with coefficients +1 and -1: at most one entry per cell, ordered by cell.

#include "cc/OrientedObject.h"

#include <initializer_list>
#include <ostream>
#include <set>
#include <string>

namespace vlt {
namespace ccf {

class OrientedSet
{
public:
  using value_type = OrientedObject<CCIndex>;
  using Set = std::set<value_type>;
  using const_iterator = Set::const_iterator;
  using iterator = const_iterator;

  OrientedSet() = default;
  // Inserts the entries in order, with the cancelling rule of insert().
  OrientedSet(std::initializer_list<value_type> items);

  // Adds o. An entry of the same cell with the other orientation cancels it; one with the same
  // orientation is kept once and reported on standard error.
  void insert(const value_type& o);

  // Removes the entry of cell c; false when there is none.
  bool erase(CCIndex c);
  void clear() noexcept { items.clear(); }

  // The entry of cell c, or end().
  const_iterator find(CCIndex c) const;
  bool contains(CCIndex c) const { return find(c) != end(); }

  const_iterator begin() const noexcept { return items.begin(); }
  const_iterator end() const noexcept { return items.end(); }
  std::size_t size() const noexcept { return items.size(); }
  bool empty() const noexcept { return items.empty(); }

  // A copy with every orientation reversed when r is NEG.
  OrientedSet operator*(RO r) const;

  friend bool operator==(const OrientedSet& a, const OrientedSet& b) { return a.items == b.items; }
  friend bool operator!=(const OrientedSet& a, const OrientedSet& b) { return a.items != b.items; }

private:
  Set items;
};

inline OrientedSet operator*(RO r, const OrientedSet& s) { return s * r; }

// {a} with b inserted negatively.
OrientedSet operator-(const OrientedObject<CCIndex>& a, CCIndex b);

std::string to_string(const OrientedSet& s);
std::ostream& operator<<(std::ostream& os, const OrientedSet& s);

} // namespace ccf
} // namespace vlt
