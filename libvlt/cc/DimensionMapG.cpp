/*
 * Keeps cells in one list per dimension together with a hash index that leads from a cell back to
 * its place. The rule behind each edit is that an index entry (d, j) means cells[d][j] is that
 * cell, so whatever moves a cell in a list must also rewrite its entry.
 */
#include "cc/DimensionMapG.h"

#include <stdexcept>
#include <string>

namespace vlt {
namespace ccf {

DimensionMapG::DimensionMapG(unsigned short maxDimension) : cells(std::size_t(maxDimension) + 1)
{
  index.max_load_factor(1.0f);
}

void DimensionMapG::load(const CellLists& lists)
{
  for(auto& l : cells)
    l.clear();
  index.clear();
  std::size_t total = 0;
  for(std::size_t i = 0; i < lists.size(); ++i) {
    if(i >= cells.size())
      throw std::domain_error("Tried to load cells of dimension " + std::to_string(i) +
                              " in dimension map with max dimension " + std::to_string(cells.size() - 1));
    cells[i] = lists[i];
    total += lists[i].size();
  }
  // Indexing waits until all lists are accepted. Lists {{a, b}, {e}} give a (0, 0), b (0, 1) and e
  // (1, 0).
  index.reserve(total);
  for(std::size_t i = 0; i < lists.size(); ++i)
    for(std::size_t j = 0; j < lists[i].size(); ++j)
      index[lists[i][j]] = DimIndex((unsigned short)i, (unsigned int)j);
}

void DimensionMapG::insert(CCIndex c, unsigned short d)
{
  if(d >= cells.size())
    throw std::domain_error("Tried to insert cell " + to_string(c) + " of dimension " + std::to_string(d) +
                            " in dimension map with max dimension " + std::to_string(cells.size() - 1));
  // The size before push_back is the position c will get, so this line must come first.
  index[c] = DimIndex(d, (unsigned int)cells[d].size());
  cells[d].push_back(c);
}

bool DimensionMapG::erase(CCIndex c)
{
  auto it = index.find(c);
  if(it == index.end())
    return false;
  const DimIndex di = it->second;
  index.erase(it);
  std::vector<CCIndex>& list = cells[di.first];
  // Erasing b from [a, b, c, d] moves d to position 1. For the last cell the move is skipped, as
  // it would put the erased entry back in the index.
  if(di.second + 1 != list.size()) {
    list[di.second] = list.back();
    index[list[di.second]].second = di.second;
  }
  list.pop_back();
  return true;
}

void DimensionMapG::erase(const std::set<CCIndex>& gone)
{
  if(gone.empty())
    return;
  for(unsigned short d = 0; d < cells.size(); ++d) {
    std::vector<CCIndex>& list = cells[d];
    // Compacts in one pass: out is the next free position and never passes i. Removing b from [a,
    // b, c] moves c from 2 to 1. Cells before the first removal need no index update.
    std::size_t out = 0;
    for(std::size_t i = 0; i < list.size(); ++i) {
      const CCIndex c = list[i];
      if(gone.count(c)) {
        index.erase(c);
        continue;
      }
      if(out != i) {
        list[out] = c;
        index[c].second = (unsigned int)out;
      }
      ++out;
    }
    list.resize(out);
  }
}

bool DimensionMapG::replace(CCIndex oldCell, CCIndex newCell)
{
  auto it = index.find(oldCell);
  if(it == index.end())
    return false;
  const DimIndex di = it->second;
  // Erasing before the new entry is written keeps the cell indexed when both arguments are equal.
  index.erase(it);
  cells[di.first][di.second] = newCell;
  index[newCell] = di;
  return true;
}

void DimensionMapG::clear()
{
  for(auto& l : cells)
    l.clear();
  index.clear();
}

void DimensionMapG::reserve(unsigned short d, std::size_t n)
{
  if(d < cells.size())
    cells[d].reserve(n);
}

} // namespace ccf
} // namespace vlt
