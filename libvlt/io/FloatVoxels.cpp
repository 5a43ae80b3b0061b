#include "io/FloatVoxels.h"

#include "base/Environment.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

namespace vlt {

namespace {

const std::size_t levelCount = 65536;
// The voxels a thread takes at a time in the passes that any thread may share: on a busy machine
// the threads that run take over the blocks of one that waits for a core.
const std::int64_t voxelBlock = std::int64_t(1) << 16;

std::int64_t blockCount(std::int64_t n) { return (n + voxelBlock - 1) / voxelBlock; }

// Voxel steps per unit of value from the level of low to that of high. The span is taken in long
// double: high - low of two large doubles of opposite sign overflows.
long double voxelScale(double low, double high, ushort lowLevel, ushort highLevel)
{
  const long double span = (long double)high - (long double)low;
  return span > 0 ? ((long double)highLevel - lowLevel) / span : 0.0L;
}

// The level of a finite value of low..high: its place on the scale, rounded in long double. Double
// finds the same level several times faster but for places within a hair of a rounding tie, where
// the two may round apart; those take long double, and so do all values of spans beyond double's
// range or so narrow that their differences lose precision.
class LevelScale {
public:
  LevelScale(double low, double high, ushort lowLevel, ushort highLevel)
    : _low(low), _scale(voxelScale(low, high, lowLevel, highLevel)), _offset(lowLevel), _top(highLevel),
      _fastScale(double(_scale)), _fastOffset(lowLevel + 0.5)
  {
    const double span = high - low;
    _fast = std::isfinite(span) && std::isfinite(_fastScale) && (span == 0.0 || span > 1e-280);
  }

  ushort operator()(double v) const
  {
    if(!_fast)
      return exact(v);
    // v >= low: t >= 0.5, so the cast is the floor.
    const double t = _fastOffset + (v - _low) * _fastScale;
    const double whole = double(std::int64_t(t));
    const double past = t - whole;
    if(past < 1e-9 || past > 1.0 - 1e-9)
      return exact(v);
    return ushort(std::min(whole, double(_top)));
  }

private:
  ushort exact(double v) const
  {
    const long double scaled = _offset + ((long double)v - _low) * _scale;
    return ushort(std::min((long double)_top, std::max(0.0L, std::round(scaled))));
  }

  double _low;
  long double _scale, _offset, _top;
  double _fastScale, _fastOffset;
  bool _fast = false;
};

// The bits of a finite value, 0 and -0 alike, to tell values apart per level.
template <typename F> struct ValueBits;
template <> struct ValueBits<float> {
  using Type = std::uint32_t;
};
template <> struct ValueBits<double> {
  using Type = std::uint64_t;
};
template <typename F> typename ValueBits<F>::Type bitsOf(F v)
{
  typename ValueBits<F>::Type bits;
  const F value = v == F(0) ? F(0) : v;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Per level the first value met, or one of two NaN patterns (no finite value has them): no value
// yet, or more than one. It does not grow with the voxels.
template <typename F> struct ChunkLevels {
  using Bits = typename ValueBits<F>::Type;
  static constexpr Bits none = ~Bits(0), several = ~Bits(1);
  std::vector<Bits> first = std::vector<Bits>(levelCount, none);

  // Whether the level holds several values in the chunk; `firstMet` the one met first, when v is
  // the second.
  bool add(ushort level, F v, Bits& firstMet)
  {
    Bits& seen = first[level];
    const Bits bits = bitsOf(v);
    firstMet = none;
    if(seen == bits)
      return false;
    if(seen == none) {
      seen = bits;
      return false;
    }
    if(seen != several)
      firstMet = seen;
    seen = several;
    return true;
  }
};

// What each level holds, over the records of all chunks; counts the levels of several values.
template <typename F>
std::shared_ptr<LevelValues> mergeLevels(const std::vector<ChunkLevels<F>>& chunks, std::size_t& shared)
{
  using Bits = typename ChunkLevels<F>::Bits;
  auto levels = std::make_shared<LevelValues>();
  shared = 0;
  for(std::size_t l = 0; l < levelCount; ++l) {
    Bits seen = ChunkLevels<F>::none;
    for(const ChunkLevels<F>& chunk : chunks) {
      const Bits bits = chunk.first[l];
      if(bits == ChunkLevels<F>::none)
        continue;
      if(seen == ChunkLevels<F>::none)
        seen = bits;
      if(bits != seen || bits == ChunkLevels<F>::several) {
        seen = ChunkLevels<F>::several;
        break;
      }
    }
    if(seen == ChunkLevels<F>::several) {
      levels->held[l] = LevelValues::Several;
      ++shared;
    } else if(seen != ChunkLevels<F>::none) {
      F v;
      std::memcpy(&v, &seen, sizeof v);
      levels->held[l] = LevelValues::One;
      levels->value[l] = double(v);
    }
  }
  levels->findEnds();
  return levels;
}

// The distinct finite values a chunk of whole numbers meets, up to `room` (at most 65536) of them,
// in a table of open addressing that holds them without an allocation per value: a chunk that
// meets more gives up (full).
template <typename F> struct ChunkValues {
  using Bits = typename ValueBits<F>::Type;
  static constexpr Bits empty = ~Bits(0);  // a NaN pattern, which no finite value has
  static constexpr int slotBits = 18;      // at most a quarter full
  static constexpr std::size_t slots = std::size_t(1) << slotBits;
  std::vector<Bits> table;
  std::vector<F> met;
  bool full = false, any = false;
  F last = F(0);

  void add(F v, std::size_t room)
  {
    // Labels come in runs: a value like the one before is known.
    if(full || (any && v == last))
      return;
    any = true;
    last = v;
    if(table.empty())
      table.assign(slots, empty);
    const Bits bits = bitsOf(v);
    std::size_t slot = std::size_t((std::uint64_t(bits) * 0x9E3779B97F4A7C15ull) >> (64 - slotBits));
    for(;;) {
      Bits& at = table[slot];
      if(at == bits)
        return;
      if(at == empty) {
        at = bits;
        met.push_back(v == F(0) ? F(0) : v);
        full = met.size() > room;
        return;
      }
      slot = (slot + 1) & (slots - 1);
    }
  }
};

// The distinct finite values of the voxels, sorted: those of the levels of one value, and in the
// levels of several those each chunk met alone on a level or gathered where it met several.
// Empty when there are more than `room`.
template <typename F>
std::vector<F> distinctValues(const std::vector<ChunkLevels<F>>& levelChunks, const std::vector<ChunkValues<F>>& chunks,
                              const LevelValues& levels, std::size_t room)
{
  std::vector<F> distinct;
  for(const int l : levels.single)
    distinct.push_back(F(levels.value[std::size_t(l)]));
  for(const ChunkValues<F>& chunk : chunks) {
    if(chunk.full)
      return {};
    distinct.insert(distinct.end(), chunk.met.begin(), chunk.met.end());
  }
  for(std::size_t l = 0; l < levelCount; ++l)
    if(levels.held[l] == LevelValues::Several)
      for(const ChunkLevels<F>& chunk : levelChunks) {
        const auto bits = chunk.first[l];
        if(bits != ChunkLevels<F>::none && bits != ChunkLevels<F>::several) {
          F v;
          std::memcpy(&v, &bits, sizeof v);
          distinct.push_back(v);
        }
      }
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  if(distinct.size() > room)
    return {};
  return distinct;
}

// The levels of the sorted distinct values, each of its own from the mapping's lowLevel.
template <typename F> void rankedLevels(const std::vector<F>& distinct, FloatMapping& mapping)
{
  const ushort from = mapping.lowLevel;
  auto levels = std::make_shared<LevelValues>();
  for(std::size_t k = 0; k < distinct.size(); ++k) {
    levels->held[from + k] = LevelValues::One;
    levels->value[from + k] = double(distinct[k]);
  }
  levels->findEnds();
  mapping.levels = levels;
  mapping.ranked = true;
  mapping.sharedLevels = 0;
  mapping.valueCount = distinct.size();
}

// Gives each of the sorted distinct values a level of its own, in their order from the mapping's
// lowLevel. The voxels hold their levels on the linear scale levelOf, which keeps the values in
// order: a voxel's value is looked for only among the few distinct values of its level.
template <typename F>
void rankVoxels(const F* values, std::int64_t n, ushort* out, const std::vector<F>& distinct, const LevelScale& levelOf,
                FloatMapping& mapping)
{
  std::vector<std::uint32_t> start(levelCount + 1, 0);
  for(const F v : distinct)
    ++start[std::size_t(levelOf(double(v))) + 1];
  for(std::size_t l = 0; l < levelCount; ++l)
    start[l + 1] += start[l];
  const int chunks = loopThreads(std::size_t(n), levelCount);
  const ushort from = mapping.lowLevel;
  const F* const sorted = distinct.data();
#pragma omp parallel for num_threads(chunks) schedule(static, 1)
  for(int c = 0; c < chunks; ++c) {
    const std::int64_t end = std::int64_t(c + 1) * n / chunks;
    for(std::int64_t i = std::int64_t(c) * n / chunks; i < end; ++i) {
      const F v = values[i];
      if(!std::isfinite(v))
        continue;  // as the linear map put it
      const std::size_t level = out[i];
      const std::uint32_t b = start[level], e = start[level + 1];
      const std::uint32_t k = e - b == 1 ? b : std::uint32_t(std::lower_bound(sorted + b, sorted + e, v) - sorted);
      out[i] = ushort(from + k);
    }
  }
  rankedLevels(distinct, mapping);
}

// What a scan of the voxels finds: the finite range, the values not finite and those with a
// fraction.
template <typename F> struct VoxelRange {
  F low = std::numeric_limits<F>::has_infinity ? std::numeric_limits<F>::infinity() : std::numeric_limits<F>::max();
  F high = std::numeric_limits<F>::has_infinity ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::lowest();
  std::size_t nonFinite = 0, fractional = 0;
};

// Scans the voxels and writes each as kept whole numbers 0..65535 give it (NaN and -inf 0, +inf
// 65535), which most volumes of whole numbers keep: they then need no second pass. Conditions go
// on the bits and the arithmetic runs on every value, so that floats are scanned in vector steps;
// a magnitude is whole when a conversion to an integer keeps it, and at or beyond 2^mantissa
// (which the values not finite are put at) every one is.
template <typename F> void scanVoxels(const F* values, std::int64_t n, ushort* out, VoxelRange<F>& range)
{
  using Bits = typename ValueBits<F>::Type;
  using Whole = typename std::conditional<sizeof(F) == 4, std::int32_t, std::int64_t>::type;
  const Bits sign = Bits(1) << (8 * sizeof(F) - 1);
  const Bits exponent = sizeof(F) == 4 ? Bits(0x7f800000u) : Bits(0x7ff0000000000000ull);
  const Bits allWhole = sizeof(F) == 4 ? Bits(0x4b000000u) : Bits(0x4330000000000000ull);
  const Bits top = sizeof(F) == 4 ? Bits(0x477fff00u) : Bits(0x40efffe000000000ull);  // 65535
  const F inf = std::numeric_limits<F>::infinity();
  // Blocks keep the counts within 32 bits, the lanes of the floats.
  const std::int64_t block = std::int64_t(1) << 24;
  for(std::int64_t b = 0; b < n; b += block) {
    const std::int64_t e = std::min(n, b + block);
    F low = range.low, high = range.high;
    unsigned nonFinite = 0, fractional = 0;
#pragma omp simd reduction(min : low) reduction(max : high) reduction(+ : nonFinite, fractional)
    for(std::int64_t i = b; i < e; ++i) {
      const F v = values[i];
      Bits bits;
      std::memcpy(&bits, &v, sizeof bits);
      const Bits magnitude = bits & ~sign;
      const bool finite = magnitude < exponent;
      low = std::min(low, finite ? v : inf);
      high = std::max(high, finite ? v : -inf);
      const Bits wholeBits = std::min(magnitude, allWhole);
      F whole;
      std::memcpy(&whole, &wholeBits, sizeof whole);
      const F back = F(Whole(whole));
      Bits backBits;
      std::memcpy(&backBits, &back, sizeof backBits);
      fractional += unsigned(backBits != wholeBits);
      nonFinite += unsigned(!finite);
      // Below 0 and NaN 0, beyond 65535 (+inf) 65535.
      const Bits keptBits = bool(bits & sign) | (magnitude > exponent) ? Bits(0) : std::min(bits, top);
      F kept;
      std::memcpy(&kept, &keptBits, sizeof kept);
      out[i] = ushort(std::int32_t(kept));
    }
    range.low = low;
    range.high = high;
    range.nonFinite += nonFinite;
    range.fractional += fractional;
  }
}

// Integers have no fraction and are all finite: the range, and each voxel as kept whole numbers
// 0..65535 give it (below 0 0, beyond 65535 65535).
template <typename I> void scanIntegers(const I* values, std::int64_t n, ushort* out, VoxelRange<I>& range)
{
  I low = range.low, high = range.high;
#pragma omp simd reduction(min : low) reduction(max : high)
  for(std::int64_t i = 0; i < n; ++i) {
    const I v = values[i];
    low = std::min(low, v);
    high = std::max(high, v);
    out[i] = ushort(std::min<I>(std::max<I>(v, I(0)), I(65535)));
  }
  range.low = low;
  range.high = high;
}

template <typename F> void scanAny(const F* values, std::int64_t n, ushort* out, VoxelRange<F>& range)
{
  if constexpr(std::is_integral<F>::value)
    scanIntegers(values, n, out, range);
  else
    scanVoxels(values, n, out, range);
}

// The whole numbers of a mapped volume over a span small enough for a bit per number from low:
// which of them the voxels hold, as long as they are at most `room`. A volume of more stops as
// soon as the threads have met that many. The number of a voxel among them is the count of the
// bits below its own, found from a count per word.
class WholeSet {
public:
  // Whether a bit per number fits: spans beyond the volume's bytes go by the levels instead.
  static bool fits(double low, double high, std::size_t count)
  {
    const double most = std::min(double(std::size_t(1) << 27), std::max(double(1 << 20), 8.0 * double(count)));
    return high - low < most;
  }

  WholeSet(double low, double high) : _low(low), _words(std::size_t(high - low) / 64 + 1) {}

  template <typename F> bool gather(const F* values, std::int64_t n, std::size_t room)
  {
    const int threads = loopThreads(std::size_t(n), levelCount);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
    for(std::int64_t b = 0; b < blockCount(n); ++b)
      if(!over())
        gatherPiece(values + b * voxelBlock, std::min(n - b * voxelBlock, voxelBlock), room);
    return !over();
  }

  // Gathers the numbers of one piece, beside other threads; false once more than `room` are met.
  template <typename F> bool gatherPiece(const F* values, std::int64_t n, std::size_t room)
  {
    std::size_t added = 0;
    for(std::int64_t i = 0; i < n; ++i) {
      const F v = values[i];
      if(!std::isfinite(v))
        continue;
      const std::uint64_t k = std::uint64_t(std::int64_t(double(v) - _low)), bit = std::uint64_t(1) << (k & 63);
      std::atomic<std::uint64_t>& word = _words[k >> 6];
      if(!(word.load(std::memory_order_relaxed) & bit) && !(word.fetch_or(bit, std::memory_order_relaxed) & bit))
        ++added;
    }
    if(added > 0 && _met.fetch_add(added, std::memory_order_relaxed) + added > room)
      _over = true;
    return !over();
  }

  bool over() const { return _over.load(std::memory_order_relaxed); }

  // The numbers held, lowest first; from here on a number's rank is known.
  template <typename F> std::vector<F> distinct()
  {
    std::vector<F> held;
    _ranks.resize(_words.size());
    std::uint32_t count = 0;
    for(std::size_t w = 0; w < _words.size(); ++w) {
      const std::uint64_t bits = _words[w].load(std::memory_order_relaxed);
      _ranks[w] = {bits, count};
      for(std::uint64_t left = bits; left != 0; left &= left - 1) {
        held.push_back(F(_low + double(w * 64 + std::size_t(__builtin_ctzll(left)))));
        ++count;
      }
    }
    std::vector<std::atomic<std::uint64_t>>().swap(_words);
    return held;
  }

  // Puts each finite voxel at `from` plus the rank of its number; the others stay.
  template <typename F> void rank(const F* values, std::int64_t n, ushort from, ushort* out) const
  {
    const int threads = loopThreads(std::size_t(n), levelCount);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
    for(std::int64_t b = 0; b < blockCount(n); ++b) {
      const std::int64_t begin = b * voxelBlock;
      rankPiece(values + begin, std::min(n - begin, voxelBlock), from, out + begin);
    }
  }

  // The same for one piece, on the calling thread.
  template <typename F> void rankPiece(const F* values, std::int64_t n, ushort from, ushort* out) const
  {
    static const bool counted = __builtin_cpu_supports("popcnt");
    if(counted)
      rankCounted(values, n, from, out);
    else
      rankRun(values, n, from, out, [](std::uint64_t x) { return bitCount(x); });
  }

private:
  // A word of the set beside the count of the numbers below it, read together.
  struct RankWord {
    std::uint64_t bits;
    std::uint64_t below;
  };

  template <typename F, typename Count>
  __attribute__((always_inline)) void rankRun(const F* values, std::int64_t n, ushort from, ushort* out,
                                              const Count& count) const
  {
    const RankWord* const ranks = _ranks.data();
    const double low = _low;
    for(std::int64_t i = 0; i < n; ++i) {
      const F v = values[i];
      if(!std::isfinite(v))
        continue;
      const std::uint64_t k = std::uint64_t(std::int64_t(double(v) - low));
      const RankWord& word = ranks[k >> 6];
      out[i] = ushort(from + word.below + count(word.bits & ((std::uint64_t(1) << (k & 63)) - 1)));
    }
  }

  // With the processor's own count of bits, where it has one.
  template <typename F>
  __attribute__((target("popcnt"))) void rankCounted(const F* values, std::int64_t n, ushort from, ushort* out) const
  {
    rankRun(values, n, from, out, [](std::uint64_t x) __attribute__((always_inline)) { return unsigned(__builtin_popcountll(x)); });
  }

  // Without a count among the instructions every x86-64 has, in a few steps.
  static unsigned bitCount(std::uint64_t x)
  {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return unsigned((x * 0x0101010101010101ull) >> 56);
  }

  double _low;
  std::vector<std::atomic<std::uint64_t>> _words;
  std::vector<RankWord> _ranks;
  std::atomic<std::size_t> _met{0};
  std::atomic<bool> _over{false};
};

// Beyond this every whole number a float piece gathers would be one of few apart.
const double gatheredTop = double(1 << 24);

// Whether the linear scale puts two of the sorted distinct values on one level.
template <typename F> bool levelShared(const std::vector<F>& distinct, const LevelScale& levelOf)
{
  std::vector<unsigned char> met(levelCount, 0);
  for(const F v : distinct) {
    unsigned char& at = met[levelOf(double(v))];
    if(at)
      return true;
    at = 1;
  }
  return false;
}

}  // namespace

struct FloatNumbers::Set {
  WholeSet whole{0.0, gatheredTop - 1.0};
};

namespace {

// A scan of values into a FloatScan, and of their whole numbers into `numbers` when the piece
// holds only whole numbers 0..2^24 and some beyond 65535.
template <typename F> void scanInto(const F* values, std::int64_t n, ushort* out, FloatScan& scan, FloatNumbers* numbers)
{
  VoxelRange<F> range;
  scanAny(values, n, out, range);
  const double low = double(range.low), high = double(range.high);
  scan.low = std::min(scan.low, low);
  scan.high = std::max(scan.high, high);
  scan.nonFinite += range.nonFinite;
  scan.fractional += range.fractional;
  const bool none = !(low <= high);
  if(!numbers || (!none && !(range.fractional == 0 && low >= 0.0 && high > 65535.0 && high < gatheredTop)))
    scan.ungathered += std::size_t(n);
  else if(!none)
    numbers->set->whole.gatherPiece(values, n, levelCount);
}

// Which kinds of values not finite a volume holds.
struct NonFiniteKinds {
  bool nan = false, lowInf = false, highInf = false;
};

template <typename F> NonFiniteKinds nonFiniteKinds(const F* values, std::int64_t n)
{
  int nan = 0, lowInf = 0, highInf = 0;
#pragma omp parallel for num_threads(loopThreads(std::size_t(n), levelCount)) reduction(| : nan, lowInf, highInf)
  for(std::int64_t i = 0; i < n; ++i) {
    const F v = values[i];
    nan |= int(std::isnan(v));
    lowInf |= int(std::isinf(v) && v < 0);
    highInf |= int(std::isinf(v) && v > 0);
  }
  return {nan != 0, lowInf != 0, highInf != 0};
}

// Puts the voxels not finite on the levels the mapping keeps for them.
template <typename F> void placeNonFinite(const F* values, std::int64_t n, ushort* out, const FloatMapping& mapping)
{
#pragma omp parallel for num_threads(loopThreads(std::size_t(n), levelCount))
  for(std::int64_t i = 0; i < n; ++i) {
    const F v = values[i];
    if(std::isnan(v))
      out[i] = ushort(mapping.nanLevel);
    else if(std::isinf(v))
      out[i] = ushort(v < 0 ? mapping.lowInfLevel : mapping.highInfLevel);
  }
}

// Gives NaN and the infinities levels of their own. Kept whole numbers leave NaN and -inf at 0 and
// +inf at 65535, as the scan wrote them, where no number sits there; otherwise the values are
// mapped, with NaN at 0, -inf above it and +inf at 65535, beyond the finite values' levels.
void keepNonFinite(const FloatScan& scan, const NonFiniteKinds& kinds, FloatMapping& mapping)
{
  const bool finite = scan.low <= scan.high;
  const double low = mapping.low, high = mapping.high;
  mapping.nonFiniteApart = true;
  if(mapping.wholeNumbers) {
    const bool lowFree = !(kinds.nan && kinds.lowInf) && (!finite || low > 0.0);
    const bool highFree = !finite || high < 65535.0;
    if(((!kinds.nan && !kinds.lowInf) || lowFree) && (!kinds.highInf || highFree)) {
      mapping.nanLevel = kinds.nan ? 0 : -1;
      mapping.lowInfLevel = kinds.lowInf ? 0 : -1;
      mapping.highInfLevel = kinds.highInf ? 65535 : -1;
      return;
    }
    mapping.wholeNumbers = false;
    mapping.mapped = true;
    if(scan.fractional == 0 && low > 0.0)
      mapping.lowLevel = 1;
  }
  if(kinds.nan)
    mapping.nanLevel = 0;
  if(kinds.lowInf)
    mapping.lowInfLevel = kinds.nan ? 1 : 0;
  if(kinds.highInf) {
    mapping.highInfLevel = 65535;
    mapping.highLevel = 65534;
  }
  mapping.lowLevel = ushort(std::max(int(mapping.lowLevel), std::max(mapping.nanLevel, mapping.lowInfLevel) + 1));
}

// Maps the voxels linearly by levelOf. Each chunk maps its voxels and notes per level which values
// it met, and of whole numbers (mappedWhole) those of the levels where it meets several, in case
// they must take a level each. A chunk that runs out of memory stops the others; the failure is
// thrown after the loop, as none may leave a parallel region.
template <typename F>
void mapLinear(const F* values, std::int64_t n, ushort* out, const LevelScale& levelOf, std::size_t room,
               bool mappedWhole, FloatMapping& mapping)
{
  const std::size_t count = std::size_t(n);
  const int chunks = loopThreads(count, levelCount);
  std::vector<ChunkLevels<F>> levelValues(static_cast<std::size_t>(chunks));
  std::vector<ChunkValues<F>> wholeValues(mappedWhole ? std::size_t(chunks) : 0);
  std::atomic<bool> outOfMemory{false};
#pragma omp parallel for num_threads(chunks) schedule(static, 1)
  for(int c = 0; c < chunks; ++c) {
    const std::int64_t end = std::int64_t(c + 1) * n / chunks;
    ChunkLevels<F>& record = levelValues[std::size_t(c)];
    ChunkValues<F>* whole = mappedWhole ? &wholeValues[std::size_t(c)] : nullptr;
    typename ChunkLevels<F>::Bits firstMet;
    try {
      for(std::int64_t i = std::int64_t(c) * n / chunks; i < end && !outOfMemory.load(std::memory_order_relaxed); ++i) {
        const F f = values[i];
        const double v = double(f);
        if(!std::isfinite(v))
          continue;  // as the scan wrote it
        const ushort level = levelOf(v);
        out[i] = level;
        if(record.add(level, f, firstMet) && whole) {
          if(firstMet != ChunkLevels<F>::none) {
            F before;
            std::memcpy(&before, &firstMet, sizeof before);
            whole->add(before, room);
          }
          whole->add(f, room);
        }
      }
    } catch(const std::bad_alloc&) {
      outOfMemory = true;
    }
  }
  if(outOfMemory)
    throw std::bad_alloc();
  mapping.levels = mergeLevels(levelValues, mapping.sharedLevels);
  // Whole numbers (labels) that share levels each take one of their own when there are few enough.
  if(mappedWhole && mapping.sharedLevels > 0) {
    const std::vector<F> distinct = distinctValues(levelValues, wholeValues, *mapping.levels, room);
    if(!distinct.empty())
      rankVoxels(values, n, out, distinct, levelOf, mapping);
  }
}

// The mapping that the scan of all voxels gives before any level is given a value: the range,
// whether the whole numbers are kept or mapped, and the level of the lowest.
template <typename F> FloatMapping scanMapping(const FloatScan& scan)
{
  double low = scan.low, high = scan.high;
  FloatMapping mapping;
  mapping.singles = std::is_same<F, float>::value;
  mapping.nonFinite = scan.nonFinite;
  if(!(low <= high))
    low = high = 0.0;
  // -0 as 0, whichever of the two the threads met first.
  low += 0.0;
  high += 0.0;
  mapping.low = low;
  mapping.high = high;
  // Whole numbers that voxels hold (labels, counts) are kept as they are: the scan wrote them.
  mapping.wholeNumbers = scan.fractional == 0 && low >= 0.0 && high <= 65535.0;
  mapping.mapped = !mapping.wholeNumbers;
  // Mapped labels without a background of 0 start at level 1: at 0 the lowest would read as one.
  if(mapping.mapped && scan.fractional == 0 && low > 0.0)
    mapping.lowLevel = 1;
  return mapping;
}

// Ranks the numbers of the set when there are few enough and two of them share a level of the
// linear scale: then the mapping is ranked, and the set gives each voxel's level.
template <typename F> bool rankSet(WholeSet& set, const LevelScale& levelOf, FloatMapping& mapping)
{
  const std::size_t room = std::size_t(mapping.highLevel) + 1 - mapping.lowLevel;
  std::vector<F> distinct;
  if(!set.over())
    distinct = set.distinct<F>();
  if(distinct.empty() || distinct.size() > room || !levelShared(distinct, levelOf))
    return false;
  rankedLevels(distinct, mapping);
  return true;
}

// The voxels are scanned first unless `scanned` holds their scan.
template <typename F>
FloatMapping mapVoxels(const F* values, std::size_t count, ushort* out, const FloatScan* scanned,
                       FloatNumbers* numbers)
{
  const std::int64_t n = std::int64_t(count);
  FloatScan scan;
  if(scanned)
    scan = *scanned;
  else {
    std::vector<FloatScan> pieces(std::size_t(blockCount(n)));
#pragma omp parallel for num_threads(loopThreads(count, levelCount)) schedule(dynamic, 1)
    for(std::int64_t b = 0; b < blockCount(n); ++b) {
      const std::int64_t begin = b * voxelBlock;
      scanInto(values + begin, std::min(n - begin, voxelBlock), out + begin, pieces[std::size_t(b)], nullptr);
    }
    for(const FloatScan& piece : pieces)
      scan.merge(piece);
  }
  FloatMapping mapping = scanMapping<F>(scan);
  const std::size_t nonFinite = scan.nonFinite;
  if(nonFinite > 0)
    keepNonFinite(scan, nonFiniteKinds(values, n), mapping);
  if(!mapping.mapped)
    return mapping;
  const double low = mapping.low, high = mapping.high;
  const std::size_t fractional = scan.fractional;
  const auto placed = [&]() -> FloatMapping& {
    if(nonFinite > 0)
      placeNonFinite(values, n, out, mapping);
    return mapping;
  };
  const LevelScale levelOf(low, high, mapping.lowLevel, mapping.highLevel);
  const std::size_t room = std::size_t(mapping.highLevel) + 1 - mapping.lowLevel;
  bool mappedWhole = fractional == 0;

  // Whole numbers over a span that a bit each covers: when few enough and two of them share a
  // level, each takes its own, found straight from the set, which the scan may have gathered.
  const bool gathered = numbers && scanned && scanned->ungathered == 0;
  if(mappedWhole && (gathered || WholeSet::fits(low, high, count))) {
    std::unique_ptr<WholeSet> own;
    WholeSet* set = gathered ? &numbers->set->whole : nullptr;
    if(!set) {
      own = std::make_unique<WholeSet>(low, high);
      set = own.get();
      set->gather(values, n, room);
    }
    if(rankSet<F>(*set, levelOf, mapping)) {
      set->rank(values, n, mapping.lowLevel, out);
      return placed();
    }
    // Too many to rank, or none sharing a level: the linear scale as it is.
    mappedWhole = false;
  }

  if constexpr(std::is_integral<F>::value) {
    // The levels record the values as doubles, which hold every integer of 32 bits.
    std::vector<double> wide(count);
#pragma omp parallel for num_threads(loopThreads(count, levelCount)) schedule(static)
    for(std::int64_t i = 0; i < n; ++i)
      wide[std::size_t(i)] = double(values[i]);
    mapLinear(wide.data(), n, out, levelOf, room, mappedWhole, mapping);
  } else
    mapLinear(values, n, out, levelOf, room, mappedWhole, mapping);
  return placed();
}

// The levels around a threshold, clamped onto the position the scale gives it: `place` (rounded
// down for Exceeds, up for Reaches) within first..last.
int clampLevel(double place, int first, int last)
{
  return int(std::min(std::max(place, double(first)), double(last)));
}

}

QString FloatMapping::text() const
{
  const auto number = [](double v) { return QString::number(v, 'g', 7); };
  QString text;
  QStringList notes;
  if(ranked)
    text = QString("%1 voxels of whole numbers %2 to %3 mapped onto %4 to %5, a level for each of the %6 values")
             .arg(voxels, number(low), number(high))
             .arg(lowLevel)
             .arg(qulonglong(lowLevel + valueCount - 1))
             .arg(qulonglong(valueCount));
  else if(mapped) {
    text = QString("%1 voxels %2 to %3 mapped onto %4 to %5")
             .arg(voxels, number(low), number(high))
             .arg(lowLevel)
             .arg(highLevel);
    if(sharedLevels == 1)
      notes << "1 level that holds more than one value";
    else if(sharedLevels > 1)
      notes << QString("%1 levels that hold more than one value").arg(qulonglong(sharedLevels));
  } else if(wholeNumbers)
    text = QString("%1 voxels of whole numbers %2 to %3 kept as they are").arg(voxels, number(low), number(high));
  else
    return text;
  if(nonFinite > 0)
    notes << QString("%1 not finite").arg(qulonglong(nonFinite));
  if(!notes.isEmpty())
    text += " (" + notes.join(", ") + ")";
  return text;
}

double FloatMapping::comparable(double t) const
{
  // As a float32 array compares with a number: the number as a float32, where one holds it.
  if(singles && std::fabs(t) <= double(std::numeric_limits<float>::max()))
    return double(float(t));
  return t;
}

void FloatMapping::around(double t, bool strict, int& below, int& above, int skip) const
{
  below = -1;
  above = int(levelCount);
  if(!levels)
    return;
  const double c = comparable(t);
  const std::vector<int>& single = levels->single;
  const std::vector<double>& value = levels->value;
  // The first level of one value above t (at or above it when strict).
  const auto at = std::partition_point(single.begin(), single.end(), [&](int l) {
    const double v = value[std::size_t(l)];
    return strict ? v < c : v <= c;
  });
  auto up = at;
  if(up != single.end() && *up == skip)
    ++up;
  if(up != single.end())
    above = *up;
  auto down = at;
  if(down != single.begin() && *(down - 1) == skip)
    --down;
  if(down != single.begin())
    below = *(down - 1);
}

double FloatMapping::voxelPosition(double value) const
{
  if(!mapped)
    return value;
  if(ranked) {
    int below = -1, above = 0;
    around(value, false, below, above);
    if(below < 0)
      return lowLevel - 1.0;
    const double c = comparable(value), at = levels->value[std::size_t(below)];
    if(above >= int(levelCount) || c == at)
      return c == at ? below : double(levelCount);
    return below + (c - at) / (levels->value[std::size_t(above)] - at) * (above - below);
  }
  const long double scale = voxelScale(low, high, lowLevel, highLevel);
  if(scale == 0.0L)
    return value == low ? double(lowLevel) : value < low ? -HUGE_VAL : HUGE_VAL;
  return double(lowLevel + ((long double)value - low) * scale);
}

double FloatMapping::value(double voxel) const
{
  if(!mapped)
    return voxel;
  if(levels && voxel >= 0 && voxel <= 65535 && voxel == std::floor(voxel)) {
    const std::size_t l = std::size_t(voxel);
    if(levels->held[l] == LevelValues::One)
      return levels->value[l];
    if(ranked && levels->first <= levels->last) {
      // Between the values of the levels around it; beyond them that of the nearest.
      if(int(l) < levels->first || int(l) > levels->last)
        return levels->value[std::size_t(int(l) < levels->first ? levels->first : levels->last)];
      int below = int(l), above = int(l);
      while(levels->held[std::size_t(below)] != LevelValues::One)
        --below;
      while(levels->held[std::size_t(above)] != LevelValues::One)
        ++above;
      const double a = levels->value[std::size_t(below)], b = levels->value[std::size_t(above)];
      return a + (b - a) * (voxel - below) / (above - below);
    }
  }
  // The ends exactly, whatever the rounding in between.
  if(voxel <= lowLevel)
    return low;
  if(voxel >= highLevel)
    return high;
  return double((long double)low
                + ((long double)voxel - lowLevel) * ((long double)high - (long double)low)
                    / ((long double)highLevel - lowLevel));
}

double FloatMapping::fileValue(int level) const
{
  if(level == nanLevel)
    return std::numeric_limits<double>::quiet_NaN();
  if(level == lowInfLevel)
    return -std::numeric_limits<double>::infinity();
  if(level == highInfLevel)
    return std::numeric_limits<double>::infinity();
  return value(double(level));
}

namespace {

// The place of a value on the scale, where one within a rounding error of a level is that level:
// a value written for a voxel lands a hair off it.
double snappedPosition(const FloatMapping& m, double t)
{
  const double position = m.voxelPosition(t);
  const double nearest = std::round(position);
  return std::fabs(position - nearest) < 1e-6 ? nearest : position;
}

}

int FloatMapping::exceedsLevel(double t) const
{
  if(!mapped)
    return apartFromNonFinite(clampLevel(std::floor(comparable(t)), -1, int(levelCount)), t, 0);
  const int place = clampLevel(std::floor(snappedPosition(*this, t)), -1, int(levelCount));
  if(!levels)
    return apartFromNonFinite(place, t, 0);
  int below = -1, above = int(levelCount);
  around(t, false, below, above);
  return apartFromNonFinite(clampLevel(place, below, above - 1), t, 0);
}

int FloatMapping::reachesLevel(double t) const
{
  if(!mapped)
    return apartFromNonFinite(clampLevel(std::ceil(comparable(t)), 0, int(levelCount)), t, 1);
  const int place = clampLevel(std::ceil(snappedPosition(*this, t)), 0, int(levelCount));
  if(!levels)
    return apartFromNonFinite(place, t, 1);
  int below = -1, above = int(levelCount);
  around(t, true, below, above);
  return apartFromNonFinite(clampLevel(place, below + 1, above), t, 1);
}

int FloatMapping::apartFromNonFinite(int level, double t, int offset) const
{
  if(!std::isfinite(t))
    return level;
  const int bottom = std::max(nanLevel, lowInfLevel);
  if(bottom >= 0)
    level = std::max(level, bottom + offset);
  if(highInfLevel >= 0)
    level = std::min(level, highInfLevel - 1 + offset);
  return level;
}

int FloatMapping::heldLevel(double value) const
{
  if(!mapped)
    return value >= 0 && value <= 65535 && value == std::floor(value) ? int(value) : -1;
  if(!levels)
    return -1;
  int below = -1, above = 0;
  around(value, false, below, above);
  return below >= 0 && levels->value[std::size_t(below)] == comparable(value) ? below : -1;
}

bool FloatMapping::sharesLevel(double value) const
{
  if(!mapped || !levels)
    return false;
  const double position = snappedPosition(*this, value);
  if(!(position > -0.5 && position < 65535.5))
    return false;
  return levels->held[std::size_t(std::lround(position))] == LevelValues::Several;
}

int FloatMapping::freeLevel(double value, int freed) const
{
  const double position = snappedPosition(*this, value);
  const int nearest = clampLevel(std::round(std::isnan(position) ? 0.0 : position), 0, int(levelCount) - 1);
  if(!levels)
    return nearest;
  int below = -1, above = int(levelCount);
  around(value, true, below, above, freed);
  if(above < int(levelCount) && levels->value[std::size_t(above)] == comparable(value))
    return -1;  // held
  if(below + 1 > above - 1)
    return -1;
  // The nearest level between them that holds no values (a level of several would mix them).
  const int start = clampLevel(nearest, below + 1, above - 1);
  for(int d = 0; start - d > below || start + d < above; ++d)
    for(const int l : {start - d, start + d})
      if(l > below && l < above && !nonFiniteLevel(l)
         && (l == freed || levels->held[std::size_t(l)] != LevelValues::Several))
        return l;
  return -1;
}

LevelValues& FloatMapping::ownLevels()
{
  // Copied on the first change: other stores may share the record.
  auto own = levels ? std::make_shared<LevelValues>(*levels) : std::make_shared<LevelValues>();
  LevelValues& record = *own;
  levels = std::move(own);
  return record;
}

void FloatMapping::setLevel(int level, double value)
{
  if(level < 0 || level >= int(levelCount))
    return;
  dropNonFinite(level, level);
  LevelValues& record = ownLevels();
  record.value[std::size_t(level)] = comparable(value);
  if(record.held[std::size_t(level)] != LevelValues::One) {
    record.held[std::size_t(level)] = LevelValues::One;
    record.single.insert(std::lower_bound(record.single.begin(), record.single.end(), level), level);
  }
  record.first = std::min(record.first, level);
  record.last = std::max(record.last, level);
}

void FloatMapping::emptyLevels(int first, int last)
{
  first = std::max(first, 0);
  last = std::min(last, int(levelCount) - 1);
  if(first > last)
    return;
  dropNonFinite(first, last);
  if(!levels)
    return;
  LevelValues& record = ownLevels();
  std::fill(record.held.begin() + first, record.held.begin() + last + 1, LevelValues::None);
  record.findEnds();
}

void FloatMapping::dropNonFinite(int first, int last)
{
  for(int* level : {&nanLevel, &lowInfLevel, &highInfLevel})
    if(*level >= first && *level <= last)
      *level = -1;
}

void LevelValues::findEnds()
{
  first = int(levelCount);
  last = -1;
  single.clear();
  for(int l = 0; l < int(levelCount); ++l)
    if(held[std::size_t(l)] == One) {
      first = std::min(first, l);
      last = l;
      single.push_back(l);
    }
}

std::vector<ushort> linearLevels(const FloatMapping& ranked, FloatMapping& linear)
{
  std::vector<ushort> to(levelCount);
  linear = ranked;
  linear.ranked = false;
  linear.valueCount = 0;
  const LevelValues* held = ranked.levels.get();
  if(!held || held->first > held->last) {
    for(std::size_t l = 0; l < levelCount; ++l)
      to[l] = ushort(l);
    return to;
  }
  // The range of the values the levels hold now: a process may have written one beyond the file's.
  double low = HUGE_VAL, high = -HUGE_VAL;
  for(const int l : held->single) {
    low = std::min(low, held->value[std::size_t(l)]);
    high = std::max(high, held->value[std::size_t(l)]);
  }
  linear.low = low;
  linear.high = high;
  // Above the levels of NaN and -inf, which stay.
  if(low <= 0.0)
    linear.lowLevel = ushort(std::max(ranked.nanLevel, ranked.lowInfLevel) + 1);
  const LevelScale levelOf(low, high, linear.lowLevel, linear.highLevel);
  auto levels = std::make_shared<LevelValues>();
  // As mergeLevels: the first value a level meets, or several.
  for(std::size_t l = 0; l < levelCount; ++l) {
    if((int(l) < ranked.lowLevel || int(l) > ranked.highLevel) && held->held[l] != LevelValues::One) {
      to[l] = ushort(l);
      continue;
    }
    const double v = ranked.value(double(l));
    const ushort level = levelOf(std::min(std::max(v, low), high));
    to[l] = level;
    if(held->held[l] != LevelValues::One)
      continue;
    LevelValues::Held& h = levels->held[level];
    if(h == LevelValues::None) {
      h = LevelValues::One;
      levels->value[level] = v;
    } else if(h == LevelValues::One && levels->value[level] != v)
      h = LevelValues::Several;
  }
  linear.sharedLevels = std::size_t(std::count(levels->held.begin(), levels->held.end(), LevelValues::Several));
  levels->findEnds();
  linear.levels = levels;
  return to;
}

FloatMapping mapFloatVoxels(const float* values, std::size_t count, ushort* out)
{
  return mapVoxels(values, count, out, nullptr, nullptr);
}

FloatMapping mapFloatVoxels(const double* values, std::size_t count, ushort* out)
{
  return mapVoxels(values, count, out, nullptr, nullptr);
}

FloatMapping mapFloatVoxels(const std::int32_t* values, std::size_t count, ushort* out)
{
  return mapVoxels(values, count, out, nullptr, nullptr);
}

FloatMapping mapFloatVoxels(const std::uint32_t* values, std::size_t count, ushort* out)
{
  return mapVoxels(values, count, out, nullptr, nullptr);
}

void FloatScan::merge(const FloatScan& piece)
{
  low = std::min(low, piece.low);
  high = std::max(high, piece.high);
  nonFinite += piece.nonFinite;
  fractional += piece.fractional;
  ungathered += piece.ungathered;
}

FloatNumbers::FloatNumbers() : set(std::make_unique<Set>()) {}

FloatNumbers::~FloatNumbers() = default;

void scanFloatVoxels(const float* values, std::size_t count, ushort* out, FloatScan& scan, FloatNumbers* numbers)
{
  scanInto(values, std::int64_t(count), out, scan, numbers);
}

void scanFloatVoxels(const double* values, std::size_t count, ushort* out, FloatScan& scan, FloatNumbers* numbers)
{
  scanInto(values, std::int64_t(count), out, scan, numbers);
}

void scanFloatVoxels(const std::int32_t* values, std::size_t count, ushort* out, FloatScan& scan, FloatNumbers* numbers)
{
  scanInto(values, std::int64_t(count), out, scan, numbers);
}

void scanFloatVoxels(const std::uint32_t* values, std::size_t count, ushort* out, FloatScan& scan, FloatNumbers* numbers)
{
  scanInto(values, std::int64_t(count), out, scan, numbers);
}

FloatMapping mapFloatVoxels(const float* values, std::size_t count, ushort* out, const FloatScan& scan,
                            FloatNumbers* numbers)
{
  return mapVoxels(values, count, out, &scan, numbers);
}

FloatMapping mapFloatVoxels(const double* values, std::size_t count, ushort* out, const FloatScan& scan,
                            FloatNumbers* numbers)
{
  return mapVoxels(values, count, out, &scan, numbers);
}

FloatMapping mapFloatVoxels(const std::int32_t* values, std::size_t count, ushort* out, const FloatScan& scan,
                            FloatNumbers* numbers)
{
  return mapVoxels(values, count, out, &scan, numbers);
}

FloatMapping mapFloatVoxels(const std::uint32_t* values, std::size_t count, ushort* out, const FloatScan& scan,
                            FloatNumbers* numbers)
{
  return mapVoxels(values, count, out, &scan, numbers);
}

namespace {

template <typename F> bool mapScanned(const FloatScan& scan, FloatNumbers& numbers, FloatMapping& mapping)
{
  // Values not finite take levels by their kinds, which only the values tell.
  if(scan.nonFinite > 0)
    return false;
  mapping = scanMapping<F>(scan);
  if(!mapping.mapped)
    return true;
  if(scan.fractional > 0 || scan.ungathered > 0)
    return false;
  return rankSet<F>(numbers.set->whole, LevelScale(mapping.low, mapping.high, mapping.lowLevel, mapping.highLevel),
                    mapping);
}

}

bool mapScannedVoxels(const FloatScan& scan, FloatNumbers& numbers, bool singles, FloatMapping& mapping)
{
  return singles ? mapScanned<float>(scan, numbers, mapping) : mapScanned<double>(scan, numbers, mapping);
}

void rankFloatVoxels(const FloatNumbers& numbers, const float* values, std::size_t count, ushort from, ushort* out)
{
  numbers.set->whole.rankPiece(values, std::int64_t(count), from, out);
}

void rankFloatVoxels(const FloatNumbers& numbers, const double* values, std::size_t count, ushort from, ushort* out)
{
  numbers.set->whole.rankPiece(values, std::int64_t(count), from, out);
}

void rankFloatVoxels(const FloatNumbers& numbers, const std::int32_t* values, std::size_t count, ushort from,
                     ushort* out)
{
  numbers.set->whole.rankPiece(values, std::int64_t(count), from, out);
}

void rankFloatVoxels(const FloatNumbers& numbers, const std::uint32_t* values, std::size_t count, ushort from,
                     ushort* out)
{
  numbers.set->whole.rankPiece(values, std::int64_t(count), from, out);
}

}
