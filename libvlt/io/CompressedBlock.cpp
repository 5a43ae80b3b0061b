#include "io/CompressedBlock.h"

#include "base/Environment.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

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

} // namespace

QByteArray compressBlock(const char* data, std::size_t n, int level)
{
  if(n == 0)
    return QByteArray(4, '\0');
  level = std::min(9, std::max(1, level));
  const std::size_t runs = runCount(n);
  std::vector<QByteArray> packed(runs);
  std::vector<uLong> adler(runs);
  std::atomic<bool> failed{false};
#pragma omp parallel for num_threads(threadCount()) schedule(dynamic, 1) if(runs > 1)
  for(std::int64_t k = 0; k < std::int64_t(runs); ++k) {
    if(failed.load(std::memory_order_relaxed))
      continue;
    const std::size_t begin = std::size_t(k) * BlockRunBytes, length = std::min(BlockRunBytes, n - begin);
    const Bytef* in = reinterpret_cast<const Bytef*>(data + begin);
    adler[std::size_t(k)] = runAdler(data + begin, length);
    z_stream z{};
    if(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      failed = true;
      continue;
    }
    const bool last = std::size_t(k) + 1 == runs;
    try {
      QByteArray& out = packed[std::size_t(k)];
      out.resize(int(deflateBound(&z, uLong(length)) + 16));
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = uInt(length);
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = uInt(out.size());
      const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
      if((last ? rc != Z_STREAM_END : rc != Z_OK) || z.avail_in != 0)
        failed = true;
      else
        out.resize(int(out.size() - int(z.avail_out)));
    } catch(...) {
      failed = true;
    }
    deflateEnd(&z);
  }
  if(failed)
    throw std::bad_alloc();

  std::vector<std::size_t> offset(runs + 1, 6);
  uLong check = adler[0];
  for(std::size_t k = 0; k < runs; ++k) {
    offset[k + 1] = offset[k] + std::size_t(packed[k].size());
    if(k > 0)
      check = adler32_combine(check, adler[k], z_off_t(std::min(BlockRunBytes, n - k * BlockRunBytes)));
  }
  QByteArray block(int(offset.back() + 4), Qt::Uninitialized);
  char* dst = block.data();
  putBigEndian(dst, std::uint32_t(n));
  zlibHeader(dst + 4, level);
#pragma omp parallel for num_threads(threadCount()) schedule(static) if(runs > 1)
  for(std::int64_t k = 0; k < std::int64_t(runs); ++k) {
    QByteArray& run = packed[std::size_t(k)];
    std::memcpy(dst + offset[std::size_t(k)], run.constData(), std::size_t(run.size()));
    run = QByteArray();
  }
  putBigEndian(dst + offset.back(), std::uint32_t(check));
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
