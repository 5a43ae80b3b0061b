#include "io/CompressedBlock.h"

#include "base/Environment.h"

#include <libdeflate.h>
#include <omp.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>

namespace vlt {

namespace {

// The end of a run: an empty stored block after a sync flush ends on these bytes.
const unsigned char RunEnd[4] = {0x00, 0x00, 0xff, 0xff};
// A final empty stored block: appended to a run, it makes the run a whole raw deflate stream.
const unsigned char FinalEmpty[5] = {0x01, 0x00, 0x00, 0xff, 0xff};

void putBigEndian(char* at, std::uint32_t v)
{
  for(int k = 0; k < 4; ++k)
    at[k] = char((v >> (24 - 8 * k)) & 0xff);
}

std::uint32_t bigEndianAt(const unsigned char* at)
{
  return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | std::uint32_t(at[3]);
}

int threadCount() { return std::max(1, vltOmpNumThreads); }

std::size_t runCount(std::size_t n) { return (n + BlockRunBytes - 1) / BlockRunBytes; }

// The zlib header zlib itself writes for a level: 32 KiB window, the level's class in the flags.
void zlibHeader(char* at, int level)
{
  const unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (0x78u << 8) | (levelFlags << 6);
  header += 31 - header % 31;
  at[0] = char(header >> 8);
  at[1] = char(header & 0xff);
}

// The Adler-32 sum of one run (libdeflate's is the same sum, computed several times faster than
// zlib's); zlib joins the runs' sums.
uLong runAdler(const void* data, std::size_t n) { return uLong(libdeflate_adler32(1, data, n)); }

struct DecompressorFree
{
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFree>;

// A raw deflate run of one block and where its bytes go.
struct RunTask
{
  std::size_t block = 0;
  const unsigned char* in = nullptr;
  std::size_t inSize = 0;
  bool last = false;  // ends on the stream's final block; the others end on RunEnd
  char* out = nullptr;
  std::size_t outSize = 0;
  uLong adler = 0;
  bool ok = false;
};

bool inflateRun(libdeflate_decompressor* d, RunTask& t, std::vector<unsigned char>& scratch)
{
  const unsigned char* in = t.in;
  std::size_t inSize = t.inSize;
  if(!t.last) {
    scratch.resize(inSize + sizeof FinalEmpty);
    std::memcpy(scratch.data(), in, inSize);
    std::memcpy(scratch.data() + inSize, FinalEmpty, sizeof FinalEmpty);
    in = scratch.data();
    inSize = scratch.size();
  }
  std::size_t used = 0, made = 0;
  if(libdeflate_deflate_decompress_ex(d, in, inSize, t.out, t.outSize, &used, &made) != LIBDEFLATE_SUCCESS
     || used != inSize || made != t.outSize)
    return false;
  t.adler = runAdler(t.out, t.outSize);
  return true;
}

// Whether a zlib header is one that every zlib reader takes: deflate, a window of at most
// 32 KiB, no preset dictionary, a sound check value.
bool plainZlibHeader(const unsigned char* at)
{
  return (at[0] & 0x0f) == 8 && (at[0] >> 4) <= 7 && (at[1] & 0x20) == 0 && ((unsigned(at[0]) << 8) | at[1]) % 31 == 0;
}


// ---- Runs of libdeflate's streams -----------------------------------------------------------
//
// libdeflate writes whole streams only, each ending on a final block padded to a byte. A run is
// made of such streams, one per part of PartBytes, joined bit to bit: the final flag is cleared
// on every one but the stream's very last, and a run that is not the stream's last ends on an
// empty stored block, which is what zlib's sync flush writes there.

constexpr std::size_t PartBytes = std::size_t(1) << 16;
constexpr std::size_t StoredMax = 65535;

struct CompressorFree
{
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// Bits appended to a buffer, least significant first, as the format packs them.
class BitWriter
{
public:
  // The buffer is zeroed for `capacity` bytes: only ones are ever written into it.
  BitWriter(std::vector<unsigned char>& out, std::size_t capacity) : _out(out) { _out.assign(capacity + 8, 0); }

  void bits(std::uint32_t value, unsigned count)
  {
    for(unsigned done = 0; done < count;) {
      const unsigned shift = unsigned(_bit & 7), take = std::min(count - done, 8 - shift);
      _out[_bit >> 3] |= (unsigned char)(((value >> done) & ((1u << take) - 1)) << shift);
      _bit += take;
      done += take;
    }
  }
  void align() { _bit = (_bit + 7) & ~std::size_t(7); }
  // Whole bytes, at a byte boundary.
  void bytes(const unsigned char* p, std::size_t n)
  {
    std::memcpy(&_out[_bit >> 3], p, n);
    _bit += 8 * n;
  }
  // The first `count` bits of a bit string, wherever the writer stands.
  void stream(const unsigned char* p, std::size_t count)
  {
    const std::size_t whole = count / 8;
    const unsigned shift = unsigned(_bit & 7);
    if(shift == 0)
      std::memcpy(&_out[_bit >> 3], p, whole);
    else {
      unsigned char* d = &_out[_bit >> 3];
      std::uint64_t carry = d[0];
      std::size_t i = 0;
      for(; i + 8 <= whole; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t v = carry | (w << shift);
        std::memcpy(d + i, &v, 8);
        carry = w >> (64 - shift);
      }
      for(; i < whole; ++i) {
        const std::uint64_t v = carry | (std::uint64_t(p[i]) << shift);
        d[i] = (unsigned char)v;
        carry = v >> 8;
      }
      d[whole] = (unsigned char)carry;
    }
    _bit += 8 * whole;
    if(count % 8)
      bits(p[whole], unsigned(count % 8));
  }
  // Stored blocks of the bytes; the last one final when asked.
  void stored(const unsigned char* p, std::size_t n, bool final)
  {
    do {
      const std::size_t len = std::min(n, StoredMax);
      n -= len;
      bits(final && n == 0 ? 1 : 0, 3);
      align();
      const unsigned char head[4] = {(unsigned char)len, (unsigned char)(len >> 8), (unsigned char)~len,
                                     (unsigned char)(~len >> 8)};
      bytes(head, 4);
      bytes(p, len);
      p += len;
    } while(n > 0);
  }
  std::size_t size() const { return (_bit + 7) / 8; }

private:
  std::vector<unsigned char>& _out;
  std::size_t _bit = 0;
};

// Bits read from a stream, least significant first; past its end, zeros.
class BitReader
{
public:
  BitReader(const unsigned char* s, std::size_t n) : _s(s), _n(n) {}

  // At least 56 bits in the buffer.
  void refill()
  {
    if(_next + 8 <= _n) {
      std::uint64_t w;
      std::memcpy(&w, _s + _next, 8);
      _buf |= w << _count;
      _next += (63 - _count) >> 3;
      _count |= 56;
      return;
    }
    while(_count <= 56) {
      _buf |= std::uint64_t(_next < _n ? _s[_next] : 0) << _count;
      ++_next;
      _count += 8;
    }
  }
  std::uint32_t peek(unsigned k) const { return std::uint32_t(_buf & ((std::uint64_t(1) << k) - 1)); }
  void skip(unsigned k)
  {
    _buf >>= k;
    _count -= k;
  }
  std::uint32_t take(unsigned k)
  {
    const std::uint32_t v = peek(k);
    skip(k);
    return v;
  }
  std::size_t position() const { return 8 * _next - _count; }
  bool past() const { return position() > 8 * _n; }

private:
  const unsigned char* _s;
  std::size_t _n;
  std::size_t _next = 0;
  std::uint64_t _buf = 0;
  unsigned _count = 0;
};

// A canonical prefix code: codes of up to FastBits in one look-up, longer ones bit by bit.
class PrefixCode
{
public:
  static constexpr unsigned FastBits = 10;

  // False for lengths that over-subscribe the code.
  bool build(const unsigned char* lengths, unsigned n)
  {
    std::fill(std::begin(_count), std::end(_count), std::uint16_t(0));
    for(unsigned s = 0; s < n; ++s)
      ++_count[lengths[s]];
    _count[0] = 0;
    int left = 1;
    for(unsigned len = 1; len < 16; ++len) {
      left = 2 * left - _count[len];
      if(left < 0)
        return false;
    }
    std::uint16_t offset[16];
    offset[1] = 0;
    for(unsigned len = 1; len < 15; ++len)
      offset[len + 1] = std::uint16_t(offset[len] + _count[len]);
    std::uint32_t next[16];
    std::uint32_t code = 0;
    for(unsigned len = 1; len < 16; ++len) {
      code = (code + (len > 1 ? _count[len - 1] : 0)) << 1;
      next[len] = code;
    }
    std::fill(std::begin(_fast), std::end(_fast), std::uint16_t(0));
    for(unsigned s = 0; s < n; ++s) {
      const unsigned len = lengths[s];
      if(len == 0)
        continue;
      _symbol[offset[len]++] = std::uint16_t(s);
      const std::uint32_t c = next[len]++;
      if(len > FastBits)
        continue;
      std::uint32_t reversed = 0;
      for(unsigned b = 0; b < len; ++b)
        reversed |= ((c >> b) & 1u) << (len - 1 - b);
      for(std::uint32_t j = reversed; j < (1u << FastBits); j += 1u << len)
        _fast[j] = std::uint16_t(s << 4 | len);
    }
    return true;
  }
  // The next symbol, or -1 for bits that are no code. Needs 15 bits in the reader.
  int decode(BitReader& in) const
  {
    const std::uint16_t e = _fast[in.peek(FastBits)];
    if(e != 0) {
      in.skip(e & 15u);
      return e >> 4;
    }
    int code = 0, first = 0, index = 0;
    for(unsigned len = 1; len < 16; ++len) {
      code |= int(in.take(1));
      const int count = _count[len];
      if(code - first < count)
        return _symbol[index + code - first];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

private:
  std::uint16_t _count[16];
  std::uint16_t _symbol[320];
  std::uint16_t _fast[1u << FastBits];
};

const unsigned char LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned char DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The code lengths of a dynamic block's header, literal/length codes first; false when the
// header does not read.
bool readHeaderLengths(BitReader& in, unsigned char* lengths, unsigned& literals, unsigned& distances)
{
  static const unsigned char order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  in.refill();
  literals = in.take(5) + 257;
  distances = in.take(5) + 1;
  const unsigned lengthCodes = in.take(4) + 4;
  if(literals > 286 || distances > 30)
    return false;
  unsigned char codeLengths[19] = {};
  for(unsigned i = 0; i < lengthCodes; ++i) {
    in.refill();
    codeLengths[order[i]] = (unsigned char)in.take(3);
  }
  PrefixCode lengthCode;
  if(!lengthCode.build(codeLengths, 19))
    return false;
  for(unsigned i = 0; i < literals + distances;) {
    in.refill();
    const int sym = lengthCode.decode(in);
    if(sym < 0)
      return false;
    if(sym < 16) {
      lengths[i++] = (unsigned char)sym;
      continue;
    }
    unsigned char value = 0;
    unsigned repeat = 0;
    if(sym == 16) {
      if(i == 0)
        return false;
      value = lengths[i - 1];
      repeat = 3 + in.take(2);
    } else if(sym == 17)
      repeat = 3 + in.take(3);
    else
      repeat = 11 + in.take(7);
    if(i + repeat > literals + distances)
      return false;
    std::fill(lengths + i, lengths + i + repeat, value);
    i += repeat;
  }
  return lengths[256] != 0 && !in.past();
}

// The code a canonical prefix code gives a symbol, as a number read most significant bit first.
std::uint32_t canonicalCode(const unsigned char* lengths, unsigned n, unsigned symbol)
{
  unsigned count[16] = {};
  for(unsigned s = 0; s < n; ++s)
    ++count[lengths[s]];
  count[0] = 0;
  std::uint32_t code = 0;
  for(unsigned len = 1; len < lengths[symbol]; ++len)
    code = (code + count[len]) << 1;
  for(unsigned s = 0; s < symbol; ++s)
    code += lengths[s] == lengths[symbol];
  return code;
}

// Where a stream of libdeflate's ends: the bit of its final block's header and the bit after its
// last code. False when it holds a stored block (whose bytes keep to byte bounds, so the stream
// cannot move) or does not read as a stream.
bool streamEnd(const unsigned char* s, std::size_t n, std::size_t& finalHeader, std::size_t& end)
{
  if(n == 0)
    return false;
  // Most often one dynamic block: it ends on its end-of-block code, then zero padding, so its end
  // lies behind the last one bit, by the code's trailing zeros.
  if((s[0] & 7) == 5) {
    BitReader in(s, n);
    in.refill();
    in.skip(3);
    unsigned char lengths[320];
    unsigned literals = 0, distances = 0;
    if(!readHeaderLengths(in, lengths, literals, distances))
      return false;
    const std::uint32_t code = canonicalCode(lengths, literals, 256);
    const unsigned len = lengths[256];
    std::size_t last = n;
    while(last > 0 && s[last - 1] == 0)
      --last;
    if(code != 0 && last > 0) {
      unsigned top = 7;
      while(!(s[last - 1] >> top & 1))
        --top;
      unsigned tz = 0;
      while(!(code >> tz & 1))
        ++tz;
      const std::size_t stop = 8 * (last - 1) + top + 1 + tz;
      std::uint32_t written = 0;
      for(unsigned b = 0; b < len && stop >= len; ++b) {
        const std::size_t at = stop - 1 - b;
        written |= std::uint32_t(s[at >> 3] >> (at & 7) & 1) << b;
      }
      // The code ends in the last byte, behind the header, and holds the end-of-block code.
      if(stop <= 8 * n && stop > 8 * (n - 1) && stop >= len && stop - len >= in.position() && written == code) {
        finalHeader = 0;
        end = stop;
        return true;
      }
    }
  }

  // Else every block is walked.
  BitReader in(s, n);
  static const PrefixCode* fixed = [] {
    static PrefixCode codes[2];
    unsigned char lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    codes[0].build(lengths, 288);
    std::fill(lengths, lengths + 32, 5);
    codes[1].build(lengths, 32);
    return codes;
  }();
  PrefixCode dynamic[2];
  for(;;) {
    const std::size_t header = in.position();
    in.refill();
    const bool final = in.take(1) != 0;
    const unsigned type = in.take(2);
    if(type != 1 && type != 2)
      return false;
    const PrefixCode* codes = fixed;
    if(type == 2) {
      unsigned char lengths[320];
      unsigned literals = 0, distances = 0;
      if(!readHeaderLengths(in, lengths, literals, distances) || !dynamic[0].build(lengths, literals)
         || !dynamic[1].build(lengths + literals, distances))
        return false;
      codes = dynamic;
    }
    for(;;) {
      if(in.past())
        return false;
      in.refill();
      const int sym = codes[0].decode(in);
      if(sym < 256) {
        if(sym < 0)
          return false;
        continue;
      }
      if(sym == 256)
        break;
      if(sym > 285)
        return false;
      in.skip(LengthExtra[sym - 257]);
      const int dist = codes[1].decode(in);
      if(dist < 0 || dist > 29)
        return false;
      in.skip(DistanceExtra[dist]);
    }
    if(in.past())
      return false;
    if(final) {
      finalHeader = header;
      end = in.position();
      return true;
    }
  }
}

// One run in raw deflate: parts compressed by libdeflate and joined, ending on an empty stored
// block unless it is the stream's last. False when libdeflate fails.
bool deflateRun(libdeflate_compressor* c, const unsigned char* in, std::size_t n, bool last,
                std::vector<unsigned char>& scratch, std::vector<unsigned char>& out)
{
  std::size_t capacity = 16;
  for(std::size_t at = 0; at < n; at += PartBytes)
    capacity += libdeflate_deflate_compress_bound(c, std::min(PartBytes, n - at)) + 5 * (PartBytes / StoredMax + 1) + 8;
  BitWriter w(out, capacity);
  scratch.resize(libdeflate_deflate_compress_bound(c, PartBytes) + 8);
  for(std::size_t at = 0; at < n; at += PartBytes) {
    const std::size_t len = std::min(PartBytes, n - at);
    const bool final = last && at + len == n;
    const std::size_t made = libdeflate_deflate_compress(c, in + at, len, scratch.data(), scratch.size() - 8);
    if(made == 0)
      return false;
    std::size_t header = 0, end = 0;
    if(!streamEnd(scratch.data(), made, header, end)) {
      w.stored(in + at, len, final);
      continue;
    }
    if(!final)
      scratch[header >> 3] &= (unsigned char)~(1u << (header & 7));
    w.stream(scratch.data(), end);
  }
  if(!last) {
    w.bits(0, 3);
    w.align();
    w.bytes(RunEnd, sizeof RunEnd);
  }
  out.resize(w.size());
  return true;
}

} // namespace

void compressBlockTo(const char* data, std::size_t n, int level, const BlockWriter& write)
{
  char head[6];
  putBigEndian(head, std::uint32_t(n));
  if(n == 0) {
    write(head, 4);
    return;
  }
  level = std::min(9, std::max(1, level));
  zlibHeader(head + 4, level);
  write(head, 6);

  // The runs are compressed side by side; the calling thread hands each on, in order, as soon as
  // it and those before it are ready, and compresses a run whenever it has none to hand on.
  const std::size_t runs = runCount(n);
  const int threads = int(std::min<std::size_t>(std::size_t(threadCount()), runs));
  std::vector<std::vector<unsigned char>> packed(runs);
  std::vector<uLong> adler(runs);
  const std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[runs]);
  for(std::size_t k = 0; k < runs; ++k)
    ready[k] = false;
  std::atomic<std::size_t> nextRun{0};
  std::atomic<bool> failed{false};
  std::exception_ptr writeError;
  std::size_t written = 0;
  uLong check = 0;

  const auto compressRuns = [&](libdeflate_compressor* c, std::vector<unsigned char>& scratch, bool one) {
    for(std::size_t k; !failed.load(std::memory_order_relaxed) && (k = nextRun++) < runs;) {
      const std::size_t begin = k * BlockRunBytes, length = std::min(BlockRunBytes, n - begin);
      const auto* in = reinterpret_cast<const unsigned char*>(data + begin);
      adler[k] = runAdler(in, length);
      try {
        if(!c || !deflateRun(c, in, length, k + 1 == runs, scratch, packed[k]))
          failed = true;
      } catch(...) {
        failed = true;
      }
      ready[k].store(true, std::memory_order_release);
      if(one)
        return;
    }
  };
  // Hands on the ready runs in order; with `wait`, until all are written or the compression failed.
  const auto writeRuns = [&](bool wait) {
    while(written < runs && !failed.load(std::memory_order_relaxed)) {
      if(!ready[written].load(std::memory_order_acquire)) {
        if(!wait)
          return;
        std::this_thread::yield();
        continue;
      }
      std::vector<unsigned char>& run = packed[written];
      write(reinterpret_cast<const char*>(run.data()), run.size());
      run = std::vector<unsigned char>();
      const std::size_t length = std::min(BlockRunBytes, n - written * BlockRunBytes);
      check = written == 0 ? adler[0] : adler32_combine(check, adler[written], z_off_t(length));
      ++written;
    }
  };

#pragma omp parallel num_threads(threads)
  {
    Compressor c(libdeflate_alloc_compressor(level));
    std::vector<unsigned char> scratch;
    if(omp_get_thread_num() != 0)
      compressRuns(c.get(), scratch, false);
    else
      try {
        while(written < runs && !failed) {
          compressRuns(c.get(), scratch, true);
          writeRuns(false);
        }
        writeRuns(true);
      } catch(...) {
        writeError = std::current_exception();
        failed = true;
      }
  }
  if(writeError)
    std::rethrow_exception(writeError);
  if(failed || written < runs)
    throw std::bad_alloc();
  char tail[4];
  putBigEndian(tail, std::uint32_t(check));
  write(tail, 4);
}

QByteArray compressBlock(const char* data, std::size_t n, int level)
{
  QByteArray block;
  compressBlockTo(data, n, level, [&block](const char* bytes, std::size_t count) { block.append(bytes, int(count)); });
  return block;
}

bool uncompressBlocks(const std::vector<BlockTarget>& blocks)
{
  const std::size_t nb = blocks.size();
  // Each block's zlib stream: after the length field, up to the four bytes of its checksum.
  std::vector<const unsigned char*> stream(nb);
  std::vector<std::size_t> streamSize(nb), runs(nb, 0);
  for(std::size_t b = 0; b < nb; ++b) {
    if(blocks[b].outSize == 0)
      continue;
    if(blocks[b].blockSize < 4 + 6)
      return false;
    stream[b] = reinterpret_cast<const unsigned char*>(blocks[b].block) + 4;
    streamSize[b] = blocks[b].blockSize - 4;
    if(plainZlibHeader(stream[b]))
      runs[b] = runCount(blocks[b].outSize);
  }

  // The run ends of every stream that may hold several runs, looked for in slices side by side.
  struct Slice
  {
    std::size_t block, begin, end;
    std::vector<std::size_t> ends;
  };
  constexpr std::size_t SliceBytes = std::size_t(4) << 20;
  std::vector<Slice> slices;
  for(std::size_t b = 0; b < nb; ++b)
    if(runs[b] > 1)
      for(std::size_t p = 2; p < streamSize[b] - 4; p += SliceBytes)
        slices.push_back({b, p, std::min(p + SliceBytes, streamSize[b] - 4), {}});
  std::atomic<bool> noMemory{false};
#pragma omp parallel for num_threads(threadCount()) schedule(dynamic, 1) if(slices.size() > 1)
  for(std::int64_t i = 0; i < std::int64_t(slices.size()); ++i) {
    Slice& sl = slices[std::size_t(i)];
    const unsigned char* s = stream[sl.block];
    const std::size_t limit = streamSize[sl.block] - 4;  // a run end lies before the checksum
    try {
      // A slice holds the run ends that start in it; q walks the third bytes.
      const std::size_t stop = std::min(sl.end + 2, limit - 1);
      for(std::size_t q = sl.begin + 2; q < stop;) {
        const void* hit = std::memchr(s + q, 0xff, stop - q);
        if(!hit)
          break;
        q = std::size_t(static_cast<const unsigned char*>(hit) - s);
        if(std::memcmp(s + q - 2, RunEnd, sizeof RunEnd) == 0)
          sl.ends.push_back(q + 2);
        ++q;
      }
    } catch(...) {
      noMemory = true;
    }
  }
  if(noMemory)
    throw std::bad_alloc();

  // A stream with one run end per run boundary is inflated run by run; the others whole.
  std::vector<RunTask> tasks;
  std::vector<std::size_t> firstTask(nb + 1, 0);
  {
    std::vector<std::vector<std::size_t>> ends(nb);
    for(const Slice& sl : slices)
      ends[sl.block].insert(ends[sl.block].end(), sl.ends.begin(), sl.ends.end());
    for(std::size_t b = 0; b < nb; ++b) {
      firstTask[b] = tasks.size();
      if(runs[b] < 2 || ends[b].size() + 1 != runs[b])
        continue;
      std::size_t start = 2;
      for(std::size_t k = 0; k < runs[b]; ++k) {
        RunTask t;
        t.block = b;
        t.in = stream[b] + start;
        t.last = k + 1 == runs[b];
        const std::size_t stop = t.last ? streamSize[b] - 4 : ends[b][k];
        t.inSize = stop - start;
        t.out = blocks[b].out + k * BlockRunBytes;
        t.outSize = std::min(BlockRunBytes, blocks[b].outSize - k * BlockRunBytes);
        tasks.push_back(t);
        start = stop;
      }
    }
    firstTask[nb] = tasks.size();
  }
#pragma omp parallel num_threads(threadCount()) if(tasks.size() > 1)
  {
    Decompressor d(libdeflate_alloc_decompressor());
    std::vector<unsigned char> scratch;
#pragma omp for schedule(dynamic, 1)
    for(std::int64_t i = 0; i < std::int64_t(tasks.size()); ++i) {
      try {
        tasks[std::size_t(i)].ok = d && inflateRun(d.get(), tasks[std::size_t(i)], scratch);
      } catch(...) {
        noMemory = true;
      }
    }
  }
  if(noMemory)
    throw std::bad_alloc();

  // Runs count only when all of them inflated and the checksum of their joined bytes holds.
  std::vector<std::size_t> whole;
  for(std::size_t b = 0; b < nb; ++b) {
    if(blocks[b].outSize == 0)
      continue;
    bool ok = firstTask[b + 1] > firstTask[b];
    uLong check = 0;
    for(std::size_t i = firstTask[b]; ok && i < firstTask[b + 1]; ++i) {
      ok = tasks[i].ok;
      check = i == firstTask[b] ? tasks[i].adler : adler32_combine(check, tasks[i].adler, z_off_t(tasks[i].outSize));
    }
    if(!ok || std::uint32_t(check) != bigEndianAt(stream[b] + streamSize[b] - 4))
      whole.push_back(b);
  }
  std::atomic<bool> damaged{false};
#pragma omp parallel num_threads(threadCount()) if(whole.size() > 1)
  {
    Decompressor d(libdeflate_alloc_decompressor());
#pragma omp for schedule(dynamic, 1)
    for(std::int64_t i = 0; i < std::int64_t(whole.size()); ++i) {
      const BlockTarget& t = blocks[whole[std::size_t(i)]];
      // Without a count of bytes made, the stream must give exactly outSize bytes.
      if(!d || libdeflate_zlib_decompress(d.get(), t.block + 4, t.blockSize - 4, t.out, t.outSize, nullptr)
                 != LIBDEFLATE_SUCCESS)
        damaged = true;
    }
  }
  return !damaged;
}

} // namespace vlt
