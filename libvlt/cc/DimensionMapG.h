#pragma once

// The cells of a complex by dimension: one list per dimension and, per cell, its dimension and
// position in that list.

#include "cc/CCIndex.h"

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vlt {
namespace ccf {

class DimensionMapG
{
public:
  using DimIndex = std::pair<unsigned short, unsigned int>;
  using CellLists = std::vector<std::vector<CCIndex>>;

  // maxDimension + 1 empty lists; their number never changes.
  explicit DimensionMapG(unsigned short maxDimension);

  // Replaces the content by the given lists (list i holds the cells of dimension i). Throws
  // std::domain_error for a list past the maximum dimension; the lists before it stay loaded and
  // the index stays empty.
  void load(const CellLists& lists);

  // Appends c to the list of dimension d. Throws std::domain_error when d is past the maximum
  // dimension. Does not test whether c is present already.
  void insert(CCIndex c, unsigned short d);

  // Removes c; the last cell of its list takes its place. False when c is absent.
  bool erase(CCIndex c);
  // Removes every listed cell and keeps the order of the others.
  void erase(const std::set<CCIndex>& cells);
  // Puts newCell in the place of oldCell (same dimension).
  bool replace(CCIndex oldCell, CCIndex newCell);

  void clear();

  // The entry of c, or null.
  const DimIndex* find(CCIndex c) const
  {
    auto it = index.find(c);
    return it == index.end() ? nullptr : &it->second;
  }
  bool contains(CCIndex c) const { return index.find(c) != index.end(); }

  const CellLists& lists() const noexcept { return cells; }
  std::size_t numLists() const noexcept { return cells.size(); }
  std::size_t size() const noexcept { return index.size(); }
  void reserve(unsigned short d, std::size_t n);
  void reserveIndex(std::size_t n) { index.reserve(n); }

private:
  CellLists cells;
  std::unordered_map<CCIndex, DimIndex> index;
};

} // namespace ccf
} // namespace vlt
