#include "cc/FlipTable.h"

#include "base/Environment.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <new>

namespace vlt {
namespace ccf {

namespace {
// Arrays longer than this get a slot index when an edit has to find a position in them.
constexpr std::size_t SlotIndexThreshold = 32;
}

FlipTable::FlipArray::FlipArray(const FlipArray& other)
  : positions(other.positions),
    slotIndex(other.slotIndex ? std::make_unique<SlotIndex>(*other.slotIndex) : nullptr)
{
}

FlipTable::FlipArray& FlipTable::FlipArray::operator=(const FlipArray& other)
{
  if(this != &other) {
    positions = other.positions;
    slotIndex = other.slotIndex ? std::make_unique<SlotIndex>(*other.slotIndex) : nullptr;
  }
  return *this;
}

void FlipTable::FlipArray::insert(const std::vector<Flip>&, Position p)
{
  const auto it = positions.push_back(p);
  if(slotIndex) {
    const Position slot = Position(it - positions.begin());
    auto res = slotIndex->insert(std::make_pair(p, slot));
    if(!res.second)
      res.first->second = slot;
  }
}

std::size_t FlipTable::FlipArray::slotOf(Position p)
{
  if(!slotIndex && positions.size() > SlotIndexThreshold) {
    slotIndex = std::make_unique<SlotIndex>(positions.size());
    for(std::size_t i = 0; i < positions.size(); ++i)
      slotIndex->emplace(positions[i], Position(i));
  }
  if(slotIndex) {
    auto it = slotIndex->find(p);
    return it == slotIndex->end() ? positions.size() : it->second;
  }
  for(std::size_t i = 0; i < positions.size(); ++i)
    if(positions[i] == p)
      return i;
  return positions.size();
}

void FlipTable::FlipArray::remove(Position p)
{
  const std::size_t s = slotOf(p);
  const std::size_t n = positions.size();
  if(s >= n)
    return;
  const Position last = positions[n - 1];
  positions[s] = last;
  if(slotIndex) {
    if(s != n - 1)
      (*slotIndex)[last] = Position(s);
    slotIndex->unsafe_erase(p);
  }
  positions.resize(n - 1);
}

void FlipTable::FlipArray::replace(Position oldP, Position newP)
{
  const std::size_t s = slotOf(oldP);
  if(s >= positions.size())
    return;
  positions[s] = newP;
  if(slotIndex) {
    slotIndex->unsafe_erase(oldP);
    (*slotIndex)[newP] = Position(s);
  }
}

FlipTable::FlipTable() : cellFlips(8) { cellFlips.max_load_factor(1.0f); }

void FlipTable::insert(const Flip& f)
{
  if(!f.isDefined()) {
    std::cerr << "FlipTable::insert Attempt to insert flip with undefined index:" << to_string(f) << std::endl;
    return;
  }
  const CCIndex c[4] = {f.joint, f.facet[0], f.facet[1], f.interior};
  for(int i = 0; i < 4; ++i)
    for(int j = i + 1; j < 4; ++j)
      if(c[i] == c[j]) {
        std::cerr << "FlipTable::insert Attempt to insert flip with duplicate index:" << to_string(f) << std::endl;
        return;
      }
  if(findIndex(f) != flips.size())
    return;
  append(f);
}

FlipTable::Position FlipTable::append(const Flip& f)
{
  const Position p = Position(flips.size());
  flips.push_back(f);
  cellFlips[f.interior].insert(flips, p);
  cellFlips[f.joint].insert(flips, p);
  cellFlips[f.facet[0]].insert(flips, p);
  cellFlips[f.facet[1]].insert(flips, p);
  return p;
}

const FlipTable::FlipArray* FlipTable::flipArray(CCIndex c) const
{
  auto it = cellFlips.find(c);
  return it == cellFlips.end() ? nullptr : &it->second;
}

const FlipTable::FlipArray* FlipTable::narrowest(const Flip& p, bool& allQ) const
{
  allQ = true;
  const FlipArray* best = nullptr;
  for(CCIndex c : {p.joint, p.facet[0], p.facet[1], p.interior}) {
    if(c == CCIndex::Q)
      continue;
    if(allQ) // first field that is not Q
      allQ = false;
    const FlipArray* a = flipArray(c);
    if(!a)
      return nullptr;
    if(!best || a->positions.size() < best->positions.size())
      best = a;
  }
  return best;
}

Flip FlipTable::matchFirst(Flip pattern) const
{
  bool allQ = false;
  const FlipArray* a = narrowest(pattern, allQ);
  if(allQ)
    return flips.empty() ? Flip() : flips.front();
  if(!a)
    return Flip();
  Position best = Position(flips.size());
  for(Position p : a->positions)
    if(p < best && flips[p].matches(pattern))
      best = p;
  return best < flips.size() ? flips[best] : Flip();
}

std::vector<Flip> FlipTable::matchV(Flip pattern) const
{
  bool allQ = false;
  const FlipArray* a = narrowest(pattern, allQ);
  if(allQ)
    return flips;
  std::vector<Flip> result;
  if(!a)
    return result;
  std::vector<Position> found;
  for(Position p : a->positions)
    if(flips[p].matches(pattern))
      found.push_back(p);
  std::sort(found.begin(), found.end());
  result.reserve(found.size());
  for(Position p : found)
    result.push_back(flips[p]);
  return result;
}

FlipTable::Position FlipTable::findIndex(const Flip& f) const
{
  const FlipArray* best = nullptr;
  for(CCIndex c : {f.joint, f.facet[0], f.facet[1], f.interior}) {
    const FlipArray* a = flipArray(c);
    if(!a)
      return Position(flips.size());
    if(!best || a->positions.size() < best->positions.size())
      best = a;
  }
  for(Position p : best->positions)
    if(flips[p] == f)
      return p;
  return Position(flips.size());
}

void FlipTable::erase(Position p)
{
  if(p >= flips.size())
    return;
  const Flip f = flips[p];
  for(CCIndex c : {f.joint, f.facet[0], f.facet[1], f.interior}) {
    auto it = cellFlips.find(c);
    if(it == cellFlips.end())
      continue;
    it->second.remove(p);
    if(it->second.positions.empty())
      cellFlips.unsafe_erase(it);
  }
  const Position last = Position(flips.size() - 1);
  if(p != last) {
    const Flip g = flips[last];
    flips[p] = g;
    for(CCIndex c : {g.joint, g.facet[0], g.facet[1], g.interior}) {
      auto it = cellFlips.find(c);
      if(it != cellFlips.end())
        it->second.replace(last, p);
    }
  }
  flips.pop_back();
}

void FlipTable::set(Position p, const Flip& f)
{
  if(p >= flips.size())
    return;
  const Flip old = flips[p];
  for(CCIndex c : {old.joint, old.facet[0], old.facet[1], old.interior})
    if(!f.names(c)) {
      auto it = cellFlips.find(c);
      if(it != cellFlips.end()) {
        it->second.remove(p);
        if(it->second.positions.empty())
          cellFlips.unsafe_erase(it);
      }
    }
  flips[p] = f;
  for(CCIndex c : {f.joint, f.facet[0], f.facet[1], f.interior})
    if(!old.names(c))
      cellFlips[c].insert(flips, p);
}

void FlipTable::appendNumbered(const std::vector<CCIndex>& cells, const std::vector<std::array<std::uint32_t, 4>>& quads,
                               const std::function<void()>& alongside)
{
  // Positions are grouped by cell first. Then three sequential parts run side by side: the cells
  // get their arrays in the index (inserts into that map from several threads only contend), the
  // flip list is written, and `alongside` runs. Last, every array is filled in one piece, on all
  // threads.
  const std::size_t nc = cells.size(), nq = quads.size();
  std::vector<std::size_t> start(nc + 1, 0);
  for(const auto& q : quads)
    for(std::uint32_t n : q)
      ++start[n + 1];
  for(std::size_t n = 0; n < nc; ++n)
    start[n + 1] += start[n];
  const std::size_t base = flips.size();
  std::vector<Position> pos(4 * nq);
  {
    std::vector<std::size_t> cursor(start.begin(), start.end() - 1);
    for(std::size_t p = 0; p < nq; ++p) {
      const auto& q = quads[p];
      // The order of append(): interior, joint, first facet, second facet.
      for(std::uint32_t n : {q[3], q[0], q[1], q[2]})
        pos[cursor[n]++] = Position(base + p);
    }
  }

  std::vector<FlipArray*> arrays(nc, nullptr);
  std::vector<std::function<void()>> jobs{[&] {
                                            cellFlips.rehash(cellFlips.size() + nc);
                                            for(std::size_t n = 0; n < nc; ++n)
                                              if(start[n + 1] > start[n])
                                                arrays[n] = &cellFlips[cells[n]];
                                          },
                                          [&] {
                                            flips.reserve(base + nq);
                                            for(const auto& q : quads)
                                              flips.emplace_back(cells[q[0]], cells[q[1]], cells[q[2]], cells[q[3]]);
                                          }};
  if(alongside)
    jobs.push_back(alongside);
  runSideBySide(jobs);

  std::atomic<bool> failed{false};
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(dynamic, 4096)
  for(std::ptrdiff_t n = 0; n < std::ptrdiff_t(nc); ++n) {
    FlipArray* a = arrays[std::size_t(n)];
    if(!a || failed.load(std::memory_order_relaxed))
      continue;
    const std::size_t b = start[std::size_t(n)], e = start[std::size_t(n) + 1];
    try {
      a->positions.reserve(a->positions.size() + (e - b));
      a->positions.grow_by(pos.begin() + std::ptrdiff_t(b), pos.begin() + std::ptrdiff_t(e));
    } catch(...) {
      failed = true;
    }
  }
  if(failed)
    throw std::bad_alloc();
}

void FlipTable::reserveFor(CCIndex c, std::size_t n)
{
  cellFlips[c].positions.reserve(n);
}

void FlipTable::clear()
{
  cellFlips.clear();
  flips.clear();
}

} // namespace ccf
} // namespace vlt
