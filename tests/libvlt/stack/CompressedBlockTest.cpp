#include "ThreadCount.h"

#include "io/CompressedBlock.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace vlt;
using testutil::withThreads;

namespace {

// Voxel-like bytes: smooth 16-bit values with a little noise; random bytes do not compress.
QByteArray voxels(std::size_t n, unsigned seed)
{
  QByteArray b(int(n), Qt::Uninitialized);
  std::mt19937 rng(seed);
  for(std::size_t i = 0; i < n; ++i)
    b[int(i)] = char(i % 2 ? (i / 4096) & 0xff : ((i / 2) % 251 + (rng() & 3)));
  return b;
}

// Bytes of every kind a stack holds, a part of each in turn: voxels, zeros, noise, labels in
// long runs, and short repeats of a few words (many short matches).
QByteArray mixed(std::size_t n, unsigned seed)
{
  QByteArray b(int(n), Qt::Uninitialized);
  std::mt19937 rng(seed);
  const std::uint32_t words[5] = {0x01020304u, 0xa0b0c0d0u, 0x00ff00ffu, 0x12345678u, 0xdeadbeefu};
  for(std::size_t i = 0; i < n; ++i) {
    const std::size_t kind = (i / 40000) % 5;
    unsigned char c = 0;
    if(kind == 0)
      c = (unsigned char)(i % 2 ? (i / 4096) & 0xff : ((i / 2) % 251 + (rng() & 3)));
    else if(kind == 2)
      c = (unsigned char)rng();
    else if(kind == 3)
      c = (unsigned char)(i / 9000 % 7);
    else if(kind == 4)
      c = (unsigned char)(words[(i / 4 * 2654435761u >> 13) % 5] >> (8 * (i % 4)));
    b[int(i)] = char(c);
  }
  return b;
}

QByteArray randomBytes(std::size_t n, unsigned seed)
{
  QByteArray b(int(n), Qt::Uninitialized);
  std::mt19937 rng(seed);
  for(char& c : b)
    c = char(rng());
  return b;
}

// Inflates one block into a buffer of outSize bytes; empty when the block is refused.
QByteArray inflated(const QByteArray& block, std::size_t outSize)
{
  QByteArray out(int(outSize), '\0');
  const std::vector<BlockTarget> t{{block.constData(), std::size_t(block.size()), out.data(), outSize}};
  return uncompressBlocks(t) ? out : QByteArray();
}

} // namespace

// Blocks of every size and kind at several levels: the same bytes at one thread and all, zlib
// (qUncompress) reads them, and so do we; a block of several runs marks where each run ends.
TEST(CompressedBlock, WrittenTheSameAtAnyThreadCountAndReadByZlib)
{
  struct Case {
    std::size_t size;
    int level;
    bool mixed;
  };
  const Case cases[] = {{0, 5, false},
                        {1000, 1, false},
                        {1000, 9, false},
                        {BlockRunBytes, 6, false},
                        {BlockRunBytes + 1, 1, false},
                        {3 * BlockRunBytes + 12345, 1, false},
                        {2 * BlockRunBytes + 12345, 5, false},
                        {3 * BlockRunBytes + 777, 1, true},
                        {2 * BlockRunBytes + 99, 2, true},
                        {BlockRunBytes + 5, 6, true},
                        {BlockRunBytes / 2, 9, true}};
  for(const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes at level " << c.level << (c.mixed ? ", mixed" : ""));
    const QByteArray data = c.mixed ? mixed(c.size, unsigned(c.size)) : voxels(c.size, unsigned(c.size));
    QByteArray one, all;
    withThreads(1, [&] { one = compressBlock(data.constData(), data.size(), c.level); });
    withThreads(0, [&] { all = compressBlock(data.constData(), data.size(), c.level); });
    EXPECT_TRUE(one == all);
    EXPECT_TRUE(qUncompress(all) == data);
    if(c.size == 0) {
      EXPECT_EQ(all, QByteArray(4, '\0'));
      continue;
    }
    if(!c.mixed) {
      EXPECT_EQ(std::size_t(all.count(QByteArray("\x00\x00\xff\xff", 4))), (c.size - 1) / BlockRunBytes);
    }
    withThreads(0, [&] { EXPECT_TRUE(inflated(all, c.size) == data); });
    withThreads(1, [&] { EXPECT_TRUE(inflated(all, c.size) == data); });
  }
}

// Streams that were not cut into runs, and streams whose bytes look like run ends where there
// are none (stored raw data holding them), are inflated whole; several blocks go in one call.
TEST(CompressedBlock, ReadsEveryZlibStream)
{
  const QByteArray smooth = voxels(2 * BlockRunBytes + 777, 3);
  QByteArray noisy = randomBytes(BlockRunBytes + BlockRunBytes / 2, 4);
  std::memcpy(noisy.data() + BlockRunBytes / 2, "\x00\x00\xff\xff", 4);
  QByteArray noisyMany = randomBytes(3 * BlockRunBytes, 5);
  for(int k = 1; k < 40; ++k)
    std::memcpy(noisyMany.data() + k * 70001, "\x00\x00\xff\xff", 4);
  const QByteArray blocks[] = {qCompress(smooth, 6), qCompress(noisy, 1), compressBlock(noisyMany.constData(), noisyMany.size(), 1)};
  const QByteArray* data[] = {&smooth, &noisy, &noisyMany};
  std::vector<QByteArray> out;
  std::vector<BlockTarget> targets;
  for(int k = 0; k < 3; ++k)
    out.emplace_back(data[k]->size(), '\0');
  for(int k = 0; k < 3; ++k)
    targets.push_back({blocks[k].constData(), std::size_t(blocks[k].size()), out[std::size_t(k)].data(),
                       std::size_t(data[k]->size())});
  withThreads(0, [&] { ASSERT_TRUE(uncompressBlocks(targets)); });
  for(int k = 0; k < 3; ++k)
    EXPECT_TRUE(out[std::size_t(k)] == *data[k]) << "block " << k;
}

TEST(CompressedBlock, DamageIsRefused)
{
  const QByteArray data = voxels(BlockRunBytes + 99, 7);
  const QByteArray good = compressBlock(data.constData(), data.size(), 5);
  QByteArray flipped = good;
  flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x10);
  QByteArray badSum = good;
  badSum[good.size() - 1] = char(badSum[good.size() - 1] ^ 1);
  QByteArray dictionary = good;
  dictionary[5] = char(dictionary[5] | 0x20);
  struct Case {
    const char* what;
    QByteArray block;
    std::size_t outSize;
  };
  const Case cases[] = {
    {"a byte changed", flipped, std::size_t(data.size())},
    {"the checksum changed", badSum, std::size_t(data.size())},
    {"a preset dictionary", dictionary, std::size_t(data.size())},
    {"cut short", good.left(good.size() - 100), std::size_t(data.size())},
    {"one byte more expected", good, std::size_t(data.size()) + 1},
    {"one byte fewer expected", good, std::size_t(data.size()) - 1},
    {"no stream", good.left(6), std::size_t(data.size())},
  };
  for(const Case& c : cases)
    withThreads(0, [&] { EXPECT_TRUE(inflated(c.block, c.outSize).isEmpty()) << c.what; });
}
