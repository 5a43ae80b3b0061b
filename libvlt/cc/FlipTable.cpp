#include "cc/FlipTable.h"

#include "base/Environment.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>
#include <tbb/spin_mutex.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <new>
#include <utility>

namespace vlt {
namespace ccf {

namespace {
// Arrays longer than this get a slot index when an edit has to find a position in them.
constexpr std::size_t SlotIndexThreshold = 32;
// Tables with more arrays than this free them side by side.
constexpr std::size_t LargeIndex = std::size_t(1) << 16;

// The key by which the index keeps its entries in its list: the hash, bit for bit reversed.
std::uint64_t listKey(CCIndex c)
{
  std::uint64_t x = std::hash<CCIndex>()(c);
  x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
  x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
  x = ((x >> 4) & 0x0f0f0f0f0f0f0f0full) | ((x & 0x0f0f0f0f0f0f0f0full) << 4);
  return __builtin_bswap64(x);
}

// Runs f with at most vltOmpNumThreads threads of oneTBB.
template <typename F> void withThreads(F&& f)
{
  tbb::task_arena arena(std::max(1, vltOmpNumThreads));
  arena.execute(std::forward<F>(f));
}
} // namespace

// Blocks of up to Largest bytes come from chunks that each thread cuts in turn; freed blocks are
// kept by size for reuse. Larger blocks are the heap's.
class FlipTable::Store
{
public:
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store()
  {
    for(const auto& c : chunks)
      TbbAllocator<char>().deallocate(c.first, c.second);
  }

  void* allocate(std::size_t bytes)
  {
    if(bytes > Largest)
      return TbbAllocator<char>().allocate(bytes);
    const std::size_t k = (bytes + Grain - 1) / Grain;
    FreeList& f = freeLists[k];
    if(f.head.load(std::memory_order_relaxed)) {
      tbb::spin_mutex::scoped_lock lock(f.lock);
      if(Block* b = f.head.load(std::memory_order_relaxed)) {
        f.head.store(b->next, std::memory_order_relaxed);
        return b;
      }
    }
    const std::size_t size = k * Grain;
    Cursor& c = cursors.local();
    if(std::size_t(c.end - c.next) < size) {
      c.next = newChunk(c.chunk);
      c.end = c.next + c.chunk;
      c.chunk = std::min(2 * c.chunk, LastChunk);
    }
    void* p = c.next;
    c.next += size;
    return p;
  }

  void deallocate(void* p, std::size_t bytes) noexcept
  {
    if(bytes > Largest) {
      TbbAllocator<char>().deallocate(static_cast<char*>(p), bytes);
      return;
    }
    if(releasing.load(std::memory_order_relaxed))
      return;
    FreeList& f = freeLists[(bytes + Grain - 1) / Grain];
    tbb::spin_mutex::scoped_lock lock(f.lock);
    Block* b = static_cast<Block*>(p);
    b->next = f.head.load(std::memory_order_relaxed);
    f.head.store(b, std::memory_order_relaxed);
  }

  // The store is about to go: blocks freed from now on are not kept.
  void release() noexcept { releasing.store(true, std::memory_order_relaxed); }

private:
  static constexpr std::size_t Grain = 16, Largest = 1024;
  // Each thread's chunks grow from the first size to the last. They come from the allocator the
  // rest of the complex uses, which then reuses what the builders before freed.
  static constexpr std::size_t FirstChunk = std::size_t(64) << 10, LastChunk = std::size_t(4) << 20;

  struct Block
  {
    Block* next;
  };
  struct FreeList
  {
    tbb::spin_mutex lock;
    std::atomic<Block*> head{nullptr};
  };
  struct Cursor
  {
    char* next = nullptr;
    char* end = nullptr;
    std::size_t chunk = FirstChunk;
  };

  char* newChunk(std::size_t bytes)
  {
    char* p = TbbAllocator<char>().allocate(bytes);
    try {
      std::lock_guard<std::mutex> lock(chunkLock);
      chunks.emplace_back(p, bytes);
    } catch(...) {
      TbbAllocator<char>().deallocate(p, bytes);
      throw;
    }
    return p;
  }

  std::array<FreeList, Largest / Grain + 1> freeLists;
  tbb::enumerable_thread_specific<Cursor, CacheAlignedAllocator<Cursor>> cursors;
  std::mutex chunkLock;
  std::vector<std::pair<char*, std::size_t>> chunks;
  std::atomic<bool> releasing{false};
};

void* FlipTable::storeAllocate(Store* store, std::size_t bytes)
{
  return store ? store->allocate(bytes) : TbbAllocator<char>().allocate(bytes);
}

void FlipTable::storeDeallocate(Store* store, void* p, std::size_t bytes) noexcept
{
  if(store)
    store->deallocate(p, bytes);
  else
    TbbAllocator<char>().deallocate(static_cast<char*>(p), bytes);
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

FlipTable::FlipArray& FlipTable::FlipArray::operator=(FlipArray&& other) noexcept
{
  // A move assignment of the positions would free their old blocks through the incoming
  // allocator; an exchange keeps every block with its own.
  positions.swap(other.positions);
  slotIndex.swap(other.slotIndex);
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

// A copy keeps everything on the heap.
FlipTable::FlipTable(const FlipTable& other) : leading(other.leading), flips(other.flips), cellFlips(other.cellFlips) {}

// The moved index leaves the other table empty; its store goes with it.
FlipTable::FlipTable(FlipTable&& other)
  : leading(other.leading),
    flips(std::move(other.flips)),
    store(std::move(other.store)),
    cellFlips(std::move(other.cellFlips))
{
  other.cellFlips.max_load_factor(1.0f);
  other.flips.clear();
}

FlipTable& FlipTable::operator=(const FlipTable& other)
{
  if(this != &other)
    *this = FlipTable(other);
  return *this;
}

FlipTable& FlipTable::operator=(FlipTable&& other)
{
  if(this != &other) {
    dropIndex();
    leading = other.leading;
    flips = std::move(other.flips);
    cellFlips = std::move(other.cellFlips);
    store = std::move(other.store);
    other.cellFlips.max_load_factor(1.0f);
    other.flips.clear();
  }
  return *this;
}

FlipTable::~FlipTable() { dropIndex(); }

void FlipTable::dropIndex() noexcept
{
  // Blocks of the store are not kept from now on: the store goes as a whole.
  if(store)
    store->release();
  if(cellFlips.size() > LargeIndex) {
    // The arrays first, side by side: the walk of the index list that frees the entries is then
    // light. Should the threads not start, that walk frees them.
    try {
      withThreads([this] {
        tbb::parallel_for(cellFlips.range(), [](CellFlips::range_type& r) {
          for(auto it = r.begin(); it != r.end(); ++it)
            FlipArray::Positions(it->second.positions.get_allocator()).swap(it->second.positions);
        });
      });
    } catch(...) {
    }
  }
  cellFlips.clear();
  store.reset();
}

FlipTable::FlipArray& FlipTable::arrayFor(CCIndex c)
{
  auto it = cellFlips.find(c);
  if(it != cellFlips.end())
    return it->second;
  return cellFlips
    .emplace(std::piecewise_construct, std::forward_as_tuple(c),
             std::forward_as_tuple(Allocator<Position>(store.get())))
    .first->second;
}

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
  arrayFor(f.interior).insert(flips, p);
  arrayFor(f.joint).insert(flips, p);
  arrayFor(f.facet[0]).insert(flips, p);
  arrayFor(f.facet[1]).insert(flips, p);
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
      arrayFor(c).insert(flips, p);
}

void FlipTable::appendNumbered(const std::vector<CCIndex>& cells, const std::vector<std::array<std::uint32_t, 4>>& quads,
                               const std::function<void()>& alongside)
{
  // Three sequential parts run side by side: the positions are grouped by cell, the flip list is
  // written, and `alongside` runs. Then the cells get their arrays in the index, in the order of
  // the index's list so that neighbours there lie side by side in memory (a cheap walk when the
  // table goes), and the arrays are filled in one piece each, on all threads.
  const std::size_t nc = cells.size(), nq = quads.size();
  const std::size_t base = flips.size();
  // With the standard allocator every array keeps a block of its own, whose bounds a memory checker
  // sees.
  if(!StdAllocator && !store && cellFlips.empty())
    store = std::make_unique<Store>();

  std::vector<std::size_t> start(nc + 1, 0);
  std::vector<Position> pos;
  std::vector<std::function<void()>> jobs{[&] {
                                            for(const auto& q : quads)
                                              for(std::uint32_t n : q)
                                                ++start[n + 1];
                                            for(std::size_t n = 0; n < nc; ++n)
                                              start[n + 1] += start[n];
                                            pos.resize(4 * nq);
                                            std::vector<std::size_t> cursor(start.begin(), start.end() - 1);
                                            for(std::size_t p = 0; p < nq; ++p) {
                                              const auto& q = quads[p];
                                              // The order of append(): interior, joint, first facet,
                                              // second facet.
                                              for(std::uint32_t n : {q[3], q[0], q[1], q[2]})
                                                pos[cursor[n]++] = Position(base + p);
                                            }
                                          },
                                          [&] {
                                            flips.reserve(base + nq);
                                            for(const auto& q : quads)
                                              flips.emplace_back(cells[q[0]], cells[q[1]], cells[q[2]], cells[q[3]]);
                                          }};
  if(alongside)
    jobs.push_back(alongside);
  runSideBySide(jobs);

  std::vector<std::uint32_t> order;
  order.reserve(nc);
  for(std::size_t n = 0; n < nc; ++n)
    if(start[n + 1] > start[n])
      order.push_back(std::uint32_t(n));
  withThreads([&] {
    tbb::parallel_sort(order.begin(), order.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return listKey(cells[a]) < listKey(cells[b]); });
  });
  cellFlips.rehash(cellFlips.size() + nc);

  // Each thread takes runs of neighbours in the list, makes their entries and fills their arrays.
  const Allocator<Position> alloc(store.get());
  const std::ptrdiff_t no = std::ptrdiff_t(order.size()), run = 4096;
  std::atomic<bool> failed{false};
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(dynamic, 1)
  for(std::ptrdiff_t r = 0; r < (no + run - 1) / run; ++r) {
    if(failed.load(std::memory_order_relaxed))
      continue;
    try {
      for(std::ptrdiff_t k = r * run; k < std::min(no, (r + 1) * run); ++k) {
        const std::uint32_t n = order[std::size_t(k)];
        FlipArray& a =
          cellFlips.emplace(std::piecewise_construct, std::forward_as_tuple(cells[n]), std::forward_as_tuple(alloc))
            .first->second;
        const std::size_t b = start[n], e = start[n + 1];
        a.positions.reserve(a.positions.size() + (e - b));
        a.positions.grow_by(pos.begin() + std::ptrdiff_t(b), pos.begin() + std::ptrdiff_t(e));
      }
    } catch(...) {
      failed = true;
    }
  }
  if(failed)
    throw std::bad_alloc();
}

void FlipTable::reserveFor(CCIndex c, std::size_t n) { arrayFor(c).positions.reserve(n); }

void FlipTable::clear()
{
  dropIndex();
  flips.clear();
}

} // namespace ccf
} // namespace vlt
