/*
 * Numbers the cells of one dimension of a complex and stores their neighbours, with the cell
 * joining each pair, in flat arrays: row i spans _start[i] to _start[i + 1] in both _entry and
 * _via. bind clears everything, numbers the cells, then fills the wanted rows from the flip list
 * or, without a cell structure, from neighbour queries. bindCorners uses the same numbering to lay
 * out the vertex cycle of each face, so it has to follow bind. The flip walks run in parallel in
 * two passes, one to count and one to fill.
 */
#include "algo/CellNeighbors.h"

#include "base/Environment.h"
#include "cc/CCStructure.h"

#include <algorithm>
#include <array>

#include <omp.h>

namespace vlt {

// Never below 1, since an OpenMP num_threads clause needs a positive value.
int CellNeighbors::threadCount() { return vltOmpNumThreads > 0 ? vltOmpNumThreads : 1; }

void CellNeighbors::clear()
{
  _cells.clear();
  _counts.clear();
  _slots.clear();
  _spread.clear();
  // Offset arrays hold one element more than there are rows, so even an empty binding keeps a
  // single 0.
  _start.assign(1, 0);
  _entry.clear();
  _via.clear();
  _weight.clear();
  _cornerStart.assign(1, 0);
  _corner.clear();
  _side.clear();
}

void CellNeighbors::bind(const CCStructure& cs, unsigned short dim)
{
  bind(cs, dim, dim <= cs.maxDimension() ? cs.cellsOfDimension(dim) : std::vector<CCIndex>());
}

void CellNeighbors::bind(const CCStructure& cs, unsigned short dim, const std::vector<CCIndex>& rows)
{
  // This runs before rows is read, so rows must not refer to a vector owned by this object.
  clear();
  _dim = dim;
  // Taken before the early return, so current() has something to compare even when the complex has
  // no cells of this dimension.
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
    _counts.push_back(cs.cellsOfDimension(d).size());
  if(dim > cs.maxDimension())
    return;
  number(cs.cellsOfDimension(dim));
  // Zero offsets make every row empty, which is already a complete result if no requested cell is
  // bound.
  _start.assign(size() + 1, 0);
  std::vector<char> wanted(size(), 0);
  bool any = false;
  for(CCIndex c : rows) {
    // Cells that are not bound are ignored, and duplicates only set the same flag again.
    const Position i = position(c);
    if(i != None) {
      wanted[i] = 1;
      any = true;
    }
  }
  if(!any)
    return;
  if(cs.cellStructure())
    rowsFromFlips(cs, wanted);
  else
    rowsFromQueries(cs, wanted);
}

// True when the number of cells in each dimension and the bound cells, in order, equal those seen
// by bind. The neighbour relations themselves are not compared.
bool CellNeighbors::current(const CCStructure& cs) const
{
  if(_counts.empty() || _counts.size() != std::size_t(cs.maxDimension()) + 1)
    return false;
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
    if(cs.cellsOfDimension(d).size() != _counts[d])
      return false;
  return _dim > cs.maxDimension() || cs.cellsOfDimension(_dim) == _cells;
}

void CellNeighbors::number(const std::vector<CCIndex>& cells)
{
  _cells = cells;
  _ascending = std::is_sorted(cells.begin(), cells.end());
  // front() below needs at least one cell.
  if(cells.empty())
    return;
  unsigned long lo = cells.front().value, hi = lo;
  for(CCIndex c : cells) {
    lo = std::min(lo, c.value);
    hi = std::max(hi, c.value);
  }
  // A flat table while it costs at most a few words per bound cell, else a hash map.
  if(hi - lo <= 16 * (unsigned long)cells.size() + 4096) {
    _base = lo;
    _slots.assign(hi - lo + 1, None);
    for(std::size_t i = 0; i < cells.size(); ++i)
      _slots[cells[i].value - lo] = Position(i);
  } else {
    _spread.reserve(cells.size());
    for(std::size_t i = 0; i < cells.size(); ++i)
      _spread.emplace(cells[i].value, Position(i));
  }
}

std::vector<CellNeighbors::Position> CellNeighbors::positions(const std::vector<CCIndex>& cells) const
{
  std::vector<Position> out(cells.size());
  // Unbound cells give None, so out stays aligned with cells.
  forEach(cells.size(), [&](std::size_t k) { out[k] = position(cells[k]); });
  return out;
}

// Builds the rows as a counting sort: count the entries per row, turn counts into offsets, drop
// each entry into its slot, then sort and deduplicate within the rows.
void CellNeighbors::rowsFromFlips(const CCStructure& cs, const std::vector<char>& wanted)
{
  // Every flip whose two facets are bound joins them; the joint is their shared facet, and for
  // vertices (whose joint is BOTTOM) the interior, the edge, joins them.
  const std::vector<ccf::Flip>& flips = cs.cellStructure()->flipTable().flipList();
  const long nf = long(flips.size());
  const std::size_t n = size();
  // The positions of a flip's two facets, when both are bound and one of them wants its row.
  auto pairOf = [&](const ccf::Flip& f, Position& a, Position& b) {
    a = position(f.facet[0]);
    if(a == None)
      return false;
    b = position(f.facet[1]);
    return b != None && (wanted[a] || wanted[b]);
  };
  // Counts go one place up so that the running sum turns them into offsets: counts 2, 0, 3 are
  // stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
  std::vector<std::size_t> start(n + 1, 0);
#pragma omp parallel for schedule(static) num_threads(threadCount())
  for(long k = 0; k < nf; ++k) {
    Position a, b;
    if(!pairOf(flips[std::size_t(k)], a, b))
      continue;
    if(wanted[a]) {
#pragma omp atomic
      // Flips handled by different threads can share a row, so the increment must be atomic.
      ++start[a + 1];
    }
    if(wanted[b]) {
#pragma omp atomic
      ++start[b + 1];
    }
  }
  for(std::size_t i = 0; i < n; ++i)
    start[i + 1] += start[i];
  std::vector<Position> entry(start[n]);
  std::vector<CCIndex> via(start[n]);
  {
    // The next free slot of each row. The filling pass must accept exactly the flips that were
    // counted, or a row would run into the next one.
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    auto put = [&](Position row, Position other, CCIndex joining) {
      std::size_t slot;
#pragma omp atomic capture
      // Each entry gets a slot of its own, but which one depends on thread timing; the sort below
      // makes the result repeatable.
      slot = fill[row]++;
      entry[slot] = other;
      via[slot] = joining;
    };
#pragma omp parallel for schedule(static) num_threads(threadCount())
    for(long k = 0; k < nf; ++k) {
      const ccf::Flip& f = flips[std::size_t(k)];
      Position a, b;
      if(!pairOf(f, a, b))
        continue;
      const CCIndex joining = _dim == 0 ? f.interior : f.joint;
      if(wanted[a])
        put(a, b, joining);
      if(wanted[b])
        put(b, a, joining);
    }
  }

  // Rows in ascending index order, each neighbour once (with the lowest joining cell).
  std::vector<std::size_t> length(n, 0);
  forEach(n, [&](std::size_t i) {
    using Entry = std::pair<CCIndex, CCIndex>;
    const std::size_t count = start[i + 1] - start[i];
    // Rows of up to 16 entries are sorted on the stack, longer ones on the heap. Either way row is
    // a copy, so entry and via can be overwritten in place.
    Entry small[16];
    std::vector<Entry> large(count > 16 ? count : 0);
    Entry* row = count > 16 ? large.data() : small;
    for(std::size_t k = 0; k < count; ++k)
      row[k] = {_cells[entry[start[i] + k]], via[start[i] + k]};
    std::sort(row, row + count);
    std::size_t out = start[i];
    // Sorted pairs (4, e9), (7, e1), (7, e3) shrink to (4, e9), (7, e1), as equal neighbours lie
    // side by side with the lowest joining cell first.
    for(std::size_t k = 0; k < count; ++k)
      if(k == 0 || row[k].first != row[k - 1].first) {
        entry[out] = position(row[k].first);
        via[out++] = row[k].second;
      }
    length[i] = out - start[i];
  });
  bool unique = true;
  for(std::size_t i = 0; i < n && unique; ++i)
    unique = length[i] == start[i + 1] - start[i];
  // Without duplicates the arrays have no gaps and can be taken over as they are.
  if(unique) {
    _start.swap(start);
    _entry.swap(entry);
    _via.swap(via);
    return;
  }
  // Close the gaps left by duplicates: offsets 0, 3, 5 with lengths 2 and 1 become 0, 2, 3.
  _start.assign(n + 1, 0);
  for(std::size_t i = 0; i < n; ++i)
    _start[i + 1] = _start[i] + length[i];
  _entry.resize(_start[n]);
  _via.resize(_start[n]);
  forEach(n, [&](std::size_t i) {
    std::copy(entry.begin() + std::ptrdiff_t(start[i]), entry.begin() + std::ptrdiff_t(start[i] + length[i]),
              _entry.begin() + std::ptrdiff_t(_start[i]));
    std::copy(via.begin() + std::ptrdiff_t(start[i]), via.begin() + std::ptrdiff_t(start[i] + length[i]),
              _via.begin() + std::ptrdiff_t(_start[i]));
  });
}

// Each task appends only to its own rows[i], so no locking is needed; the flat arrays follow once
// all lengths are known. Neighbours keep the order in which the complex returns them.
void CellNeighbors::rowsFromQueries(const CCStructure& cs, const std::vector<char>& wanted)
{
  const std::size_t n = size();
  std::vector<std::vector<std::pair<Position, CCIndex>>> rows(n);
  forEach(n, [&](std::size_t i) {
    if(!wanted[i])
      return;
    const CCIndex c = _cells[i];
    for(CCIndex nb : cs.neighbors(c)) {
      const Position p = position(nb);
      if(p != None)
        rows[i].emplace_back(p, _dim == 0 ? cs.edgeBetween(c, nb) : cs.meet(c, nb));
    }
  });
  _start.assign(n + 1, 0);
  for(std::size_t i = 0; i < n; ++i)
    _start[i + 1] = _start[i] + rows[i].size();
  _entry.resize(_start[n]);
  _via.resize(_start[n]);
  forEach(n, [&](std::size_t i) {
    for(std::size_t k = 0; k < rows[i].size(); ++k) {
      _entry[_start[i] + k] = rows[i][k].first;
      _via[_start[i] + k] = rows[i][k].second;
    }
  });
}

// Covers every bound face, whichever rows were requested from bind. For other dimensions the
// offsets stay zero, so each cell has an empty cycle.
void CellNeighbors::bindCorners(const CCStructure& cs)
{
  const std::size_t n = size();
  _cornerStart.assign(n + 1, 0);
  _corner.clear();
  _side.clear();
  if(_dim != 2)
    return;
  const ccf::CellStructure* c = cs.cellStructure();
  if(!c) {
    std::vector<std::vector<CCIndex>> cycles(n);
    forEach(n, [&](std::size_t i) { cycles[i] = cs.faceVertices(_cells[i]); });
    for(std::size_t i = 0; i < n; ++i)
      _cornerStart[i + 1] = _cornerStart[i] + cycles[i].size();
    _corner.resize(_cornerStart[n]);
    _side.resize(_cornerStart[n]);
    forEach(n, [&](std::size_t i) {
      const std::vector<CCIndex>& cycle = cycles[i];
      for(std::size_t k = 0; k < cycle.size(); ++k) {
        _corner[_cornerStart[i] + k] = cycle[k];
        // Side k runs from corner k to the next one, and the modulo closes the cycle: in a square,
        // side 3 joins corners 3 and 0.
        _side[_cornerStart[i] + k] = cs.edgeBetween(cycle[k], cycle[(k + 1) % cycle.size()]);
      }
    });
    return;
  }

  // The corner flips (v, leaving edge | arriving edge, face) of each face: the face's next vertex
  // after v is the one its leaving edge arrives at. One walk over the flip list counts them,
  // a second one finds them, so that each face then writes its cycle in place.
  const std::vector<ccf::Flip>& flips = c->flipTable().flipList();
  const long nf = long(flips.size());
  // Flips whose joint is not a cell are passed over, as are those whose interior is not a bound
  // face.
  auto faceOf = [&](const ccf::Flip& f) { return f.joint.isCell() ? position(f.interior) : None; };
#pragma omp parallel for schedule(static) num_threads(threadCount())
  for(long k = 0; k < nf; ++k) {
    const Position p = faceOf(flips[std::size_t(k)]);
    if(p != None) {
#pragma omp atomic
      ++_cornerStart[p + 1];
    }
  }
  for(std::size_t i = 0; i < n; ++i)
    _cornerStart[i + 1] += _cornerStart[i];
  // Holds flip numbers in 32 bits, which limits the flip list to 2^32 entries.
  std::vector<std::uint32_t> at(_cornerStart[n]);
  {
    std::vector<std::size_t> fill(_cornerStart.begin(), _cornerStart.end() - 1);
#pragma omp parallel for schedule(static) num_threads(threadCount())
    for(long k = 0; k < nf; ++k) {
      const Position p = faceOf(flips[std::size_t(k)]);
      if(p == None)
        continue;
      std::size_t slot;
#pragma omp atomic capture
      slot = fill[p]++;
      at[slot] = std::uint32_t(k);
    }
  }
  _corner.resize(_cornerStart[n]);
  _side.resize(_cornerStart[n]);
  std::vector<std::size_t> length(n, 0);
  forEach(n, [&](std::size_t i) {
    const std::size_t count = _cornerStart[i + 1] - _cornerStart[i];
    if(count == 0)
      return;
    // Corners as flips, gathered where the cycle will lie: vertex, leaving and arriving edge.
    struct Corner {
      CCIndex vertex, leave, arrive;
    };
    Corner small[8];
    std::vector<Corner> large(count > 8 ? count : 0);
    Corner* first = count > 8 ? large.data() : small;
    // Puts the flip numbers back in list order after the parallel fill, so the search below does
    // not depend on thread timing.
    std::sort(at.begin() + std::ptrdiff_t(_cornerStart[i]), at.begin() + std::ptrdiff_t(_cornerStart[i + 1]));
    for(std::size_t k = 0; k < count; ++k) {
      const ccf::Flip& f = flips[at[_cornerStart[i] + k]];
      first[k] = {f.joint, f.facet[0], f.facet[1]};
    }
    const Corner* begin = first;
    const Corner* last = first + count;
    // Starting at the lowest vertex fixes where the cycle begins. From here on, at is a corner and
    // hides the flip numbers of the same name.
    const Corner* at =
      std::min_element(begin, last, [](const Corner& a, const Corner& b) { return a.vertex < b.vertex; });
    const CCIndex start = at->vertex;
    std::size_t out = _cornerStart[i];
    // With corners (v1, leave a, arrive c), (v2, leave b, arrive a), (v3, leave c, arrive b) the
    // walk writes v1 v2 v3 and sides a b c. It ends at a missing successor, back at the start, or
    // after count corners, which keeps the writes inside this face's range.
    do {
      _corner[out] = at->vertex;
      _side[out++] = at->leave;
      const CCIndex leave = at->leave;
      at = std::find_if(begin, last, [&](const Corner& x) { return x.arrive == leave; });
    } while(at != last && at->vertex != start && out - _cornerStart[i] < count);
    length[i] = out - _cornerStart[i];
  });
  // A face whose corners do not close into one cycle keeps the part that does.
  bool whole = true;
  for(std::size_t i = 0; i < n && whole; ++i)
    whole = length[i] == _cornerStart[i + 1] - _cornerStart[i];
  if(whole)
    return;
  // Some faces wrote fewer corners than they have flips, so the arrays are packed again and
  // swapped together to keep the offsets matching.
  std::vector<std::size_t> start(n + 1, 0);
  for(std::size_t i = 0; i < n; ++i)
    start[i + 1] = start[i] + length[i];
  std::vector<CCIndex> corner(start[n]), side(start[n]);
  for(std::size_t i = 0; i < n; ++i)
    for(std::size_t k = 0; k < length[i]; ++k) {
      corner[start[i] + k] = _corner[_cornerStart[i] + k];
      side[start[i] + k] = _side[_cornerStart[i] + k];
    }
  _cornerStart.swap(start);
  _corner.swap(corner);
  _side.swap(side);
}

} // namespace vlt
