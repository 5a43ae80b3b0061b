#pragma once

// Compressed blocks in the form of Qt's qCompress: the uncompressed length (u32, big-endian), then
// one zlib stream; the block of no data is those four zero bytes alone. Every zlib stream is read,
// and qUncompress reads what is written here.
//
// Data longer than one run are compressed as consecutive runs of BlockRunBytes, each on its own
// thread and without references into the runs before it, joined by byte-aligned empty blocks into
// one stream. The bytes written do not depend on the thread count. Reading finds such runs again
// and inflates them side by side; any other stream is inflated in one piece.

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <vector>

namespace vlt {

constexpr std::size_t BlockRunBytes = std::size_t(1) << 20;

// Takes the next bytes of a block, in order, on the thread that compresses it.
using BlockWriter = std::function<void(const char* bytes, std::size_t count)>;

// The block of n bytes at the zlib level (1 to 9), handed to `write` piecemeal as its runs are
// compressed: the calling thread writes while the others compress. Throws std::bad_alloc when
// memory runs out, and passes on what `write` throws (nothing more is compressed then).
void compressBlockTo(const char* data, std::size_t n, int level, const BlockWriter& write);

// The same block in memory.
QByteArray compressBlock(const char* data, std::size_t n, int level);

// One block to inflate into its place: the block's bytes (length field included) and the bytes it
// must give, exactly.
struct BlockTarget
{
  const char* block = nullptr;
  std::size_t blockSize = 0;
  char* out = nullptr;
  std::size_t outSize = 0;
};

// Inflates every block into its place, on all threads. False when a block is damaged: it does not
// hold a zlib stream, its checksum fails, or it does not give exactly outSize bytes (its length
// field is not looked at). What the places then hold is unspecified. Throws std::bad_alloc when
// memory runs out.
bool uncompressBlocks(const std::vector<BlockTarget>& blocks);

} // namespace vlt
