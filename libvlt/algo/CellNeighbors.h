#pragma once

// The cells of one dimension of a complex bound for loops that visit them many times: a fixed
// order (the complex's own list of that dimension), a position for each cell found through a flat
// table keyed by the index's integer value, each cell's neighbours as positions (with the cell
// that joins them and optional weights), and dense tables of records or values of an attribute
// map. Neighbours are the cells of the same dimension that cs.neighbors gives: for vertices those
// joined by an edge (the edge joins them), for faces or volumes those across a shared facet (the
// facet joins them); each row is in ascending index order.
//
// Bind at the start of a run and again whenever cells of the complex are added or removed: the
// positions and rows describe the complex as it was at binding. A record pointer taken with
// records() stays valid while no entry of the map is erased (the concurrent map never moves an
// element), so loops may read and write the stored records through it.

#include "cc/CCIndex.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vlt {

class CCStructure;
template <typename K, typename V> class AttrMap;

class CellNeighbors {
public:
  using Position = std::uint32_t;
  static constexpr Position None = 0xffffffffu;

  // A piece of one of the flat arrays.
  template <typename T> struct Range {
    const T* first;
    const T* last;
    const T* begin() const { return first; }
    const T* end() const { return last; }
    std::size_t size() const { return std::size_t(last - first); }
    bool empty() const { return first == last; }
    const T& operator[](std::size_t k) const { return first[k]; }
  };

  // Binds the cells of dimension dim with the neighbour rows of all of them, or only of the listed
  // cells (others get empty rows but keep their positions). Empties any earlier binding.
  void bind(const CCStructure& cs, unsigned short dim);
  void bind(const CCStructure& cs, unsigned short dim, const std::vector<CCIndex>& rows);
  void clear();
  // True when cs still holds the bound cells in their order and as many cells of every dimension
  // as at binding: a division, a merge or a removed cell each change that. False before any
  // binding and after clear().
  bool current(const CCStructure& cs) const;

  // The bound cells in their order, their dimension and their number.
  const std::vector<CCIndex>& cells() const { return _cells; }
  unsigned short dimension() const { return _dim; }
  std::size_t size() const { return _cells.size(); }
  CCIndex cell(Position i) const { return _cells[i]; }
  // True when the order is that of ascending indices.
  bool ascending() const { return _ascending; }

  // The position of c, None for a cell that is not bound.
  Position position(CCIndex c) const
  {
    if(!_slots.empty()) {
      const unsigned long k = c.value - _base;
      return c.value >= _base && k < _slots.size() ? _slots[k] : None;
    }
    const auto it = _spread.find(c.value);
    return it == _spread.end() ? None : it->second;
  }
  // The positions of the listed cells (None for a cell that is not bound).
  std::vector<Position> positions(const std::vector<CCIndex>& cells) const;

  // The neighbours of the cell at position i, as positions, and the cells joining it to them.
  Range<Position> neighbors(Position i) const { return {_entry.data() + _start[i], _entry.data() + _start[i + 1]}; }
  Range<CCIndex> via(Position i) const { return {_via.data() + _start[i], _via.data() + _start[i + 1]}; }
  // Row i occupies entries [rowBegin(i), rowEnd(i)) of the flat neighbour arrays, so a caller can
  // keep arrays of its own along them.
  std::size_t rowBegin(Position i) const { return _start[i]; }
  std::size_t rowEnd(Position i) const { return _start[i + 1]; }
  std::size_t entries() const { return _entry.size(); }

  // For bound faces: the vertices of each face in the order cs.faceVertices gives (from its
  // lowest vertex along the face's orientation) and the sides, side k the edge from corner k to
  // corner k + 1; made on request, from the flip table at once. Empty for cells of another
  // dimension.
  void bindCorners(const CCStructure& cs);
  Range<CCIndex> corners(Position i) const
  {
    return {_corner.data() + _cornerStart[i], _corner.data() + _cornerStart[i + 1]};
  }
  Range<CCIndex> sides(Position i) const { return {_side.data() + _cornerStart[i], _side.data() + _cornerStart[i + 1]}; }

  // Gives each neighbour entry the weight w(c, n, joining cell), computed once on all threads;
  // w must only read. weights(i) lies along neighbors(i).
  template <typename W> void weigh(const W& w)
  {
    _weight.assign(_entry.size(), 0.0);
    forEach(size(), [&](std::size_t i) {
      for(std::size_t k = _start[i]; k < _start[i + 1]; ++k)
        _weight[k] = w(_cells[i], _cells[_entry[k]], _via[k]);
    });
  }
  Range<double> weights(Position i) const { return {_weight.data() + _start[i], _weight.data() + _start[i + 1]}; }

  // The records of the bound cells in map, in their order: writable ones (a missing entry is
  // inserted first) or read-only ones (the map's default for a missing entry). The caller
  // includes data/AttrMap.h.
  template <typename V> std::vector<V*> records(AttrMap<CCIndex, V>& map) const
  {
    std::vector<V*> out(size());
    forEach(size(), [&](std::size_t i) { out[i] = &map[_cells[i]]; });
    return out;
  }
  template <typename V> std::vector<const V*> records(const AttrMap<CCIndex, V>& map) const
  {
    std::vector<const V*> out(size());
    forEach(size(), [&](std::size_t i) { out[i] = &map[_cells[i]]; });
    return out;
  }
  // A dense copy of the values (the default for a missing entry), and the copy written back.
  template <typename V> std::vector<V> values(const AttrMap<CCIndex, V>& map) const
  {
    std::vector<V> out(size());
    forEach(size(), [&](std::size_t i) { out[i] = map[_cells[i]]; });
    return out;
  }
  template <typename V> void store(const std::vector<V>& values, AttrMap<CCIndex, V>& map) const
  {
    forEach(size(), [&](std::size_t i) { map[_cells[i]] = values[i]; });
  }

  // Calls f(i) for every i in [0, n) on vltOmpNumThreads threads, statically cut.
  template <typename F> static void forEach(std::size_t n, const F& f)
  {
    const long count = long(n);
#pragma omp parallel for schedule(static) num_threads(threadCount())
    for(long i = 0; i < count; ++i)
      f(std::size_t(i));
  }

private:
  static int threadCount();
  void number(const std::vector<CCIndex>& cells);
  void rowsFromFlips(const CCStructure& cs, const std::vector<char>& wanted);
  void rowsFromQueries(const CCStructure& cs, const std::vector<char>& wanted);

  unsigned short _dim = 0;
  std::vector<CCIndex> _cells;
  std::vector<std::size_t> _counts;  // cells of each dimension at binding
  bool _ascending = true;
  unsigned long _base = 0;
  std::vector<Position> _slots;                    // position by index value - _base
  std::unordered_map<unsigned long, Position> _spread; // when the values are too far apart
  std::vector<std::size_t> _start{0};
  std::vector<Position> _entry;
  std::vector<CCIndex> _via;
  std::vector<double> _weight;
  std::vector<std::size_t> _cornerStart{0};
  std::vector<CCIndex> _corner, _side;
};

} // namespace vlt
