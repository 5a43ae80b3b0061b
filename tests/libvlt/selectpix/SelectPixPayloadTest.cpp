/*
 * Pins down the byte layout of the size and colour attributes, the messages for payloads that end
 * too early, and decoding on first access through the attribute store. Layouts are checked by
 * writing an attribute, comparing literal bytes and reading them back. For damaged input, a
 * replaced global operator new records the largest request and OutCapture collects the error text,
 * so both can be checked after each read.
 */
#include "data/Attributes.h"
#include "io/SelectPixPayload.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>

// The largest single allocation made while a test watches, to show that a count from the payload
// is never trusted before the bytes for it are there.
namespace {
// Atomic because any thread may allocate. Its constant initialization also makes it ready for
// allocations made before main.
std::atomic<std::size_t> largestAllocation{0};
}

// Replaces the allocator for the whole program, so containers using the default allocator are
// counted; memory taken straight from malloc is not.
void* operator new(std::size_t n)
{
  std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
  // A failed exchange reloads seen: if it was 100, n is 300 and another thread stores 500, the
  // loop ends and 500 stays.
  while(n > seen && !largestAllocation.compare_exchange_weak(seen, n, std::memory_order_relaxed))
    ;
  // malloc(0) may return null, which would look like a failure here, so at least one byte is
  // requested.
  if(void* p = std::malloc(n ? n : 1))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Size = vlt::Vector<2, int>;
using SizeAttr = vlt::Attributes::Attribute<QString, vlt::Vector<2, int>>;
using ColorAttr = vlt::Attributes::Attribute<QString, vlt::SelectPixColors>;
using Triple = vlt::Vector<3, unsigned char>;

// Takes ints because values such as 0xff would be a narrowing error in a braced list of signed
// chars.
QByteArray bytes(std::initializer_list<int> list)
{
  QByteArray out;
  for(int b : list)
    out.append(char(b));
  return out;
}

// Collects standard output (where read errors go) while it lives.
class OutCapture {
public:
  OutCapture() : _old(std::cout.rdbuf(_buffer.rdbuf())) {}
  ~OutCapture() { std::cout.rdbuf(_old); }
  std::string text() const { return _buffer.str(); }

private:
  // Declared before _old, whose initializer already uses this buffer.
  std::ostringstream _buffer;
  std::streambuf* _old;
};

}

TEST(SelectPixPayload, SizeAttributeBytes)
{
  SizeAttr size("#SelectPixSize#");
  QByteArray out;
  ASSERT_TRUE(size.write(out));
  // An 8-byte count of zero, then the default as two 4-byte integers.
  EXPECT_EQ(out, QByteArray(16, '\0'));

  size.attrMap()["abc"] = Size(640, 480);
  // Equal to the default: left out, and absent after reading back.
  size.attrMap()["same"] = Size(0, 0);
  ASSERT_TRUE(size.write(out));
  // 31 bytes: count 8, key length 4, key 3, value 8, default 8. Low bytes come first, so 640
  // (0x0280) is 80 02. The count is 1 since "same" is left out.
  EXPECT_EQ(out, bytes({1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0x80, 0x02, 0, 0, 0xe0, 0x01, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(out.size(), 31);

  SizeAttr back("#SelectPixSize#");
  ASSERT_TRUE(back.read(out, false, "#SelectPixSize#"));
  EXPECT_EQ(back.size(), 1u);
  EXPECT_EQ(back.attrMap()["abc"], Size(640, 480));
  EXPECT_EQ(back.attrMap().find("same"), back.attrMap().end());

  // A negative default travels as signed values.
  back.attrMap().defaultVal() = Size(-1, -2);
  // Clearing drops the entries but keeps the default just set, as the bytes below show.
  back.attrMap().clear();
  ASSERT_TRUE(back.write(out));
  EXPECT_EQ(out, bytes({0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff}));
}

TEST(SelectPixPayload, ColorAttributeBytes)
{
  ColorAttr colours("#SelectPixData#");
  colours.attrMap()["abc"] = {Triple(1, 2, 3), Triple(4, 5, 6)};
  colours.attrMap()["none"] = {};
  QByteArray out;
  ASSERT_TRUE(colours.write(out));
  EXPECT_EQ(out, bytes({1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
  EXPECT_EQ(out.size(), 29);

  ColorAttr back("#SelectPixData#");
  ASSERT_TRUE(back.read(out, false, "#SelectPixData#"));
  EXPECT_EQ(back.size(), 1u);
  EXPECT_EQ(back.attrMap()["abc"], vlt::SelectPixColors({Triple(1, 2, 3), Triple(4, 5, 6)}));

  // An entry that differs from a non-empty default only in one byte is written; a later record of
  // the same key replaces an earlier one.
  ColorAttr twice("#SelectPixData#");
  const QByteArray doubled = bytes({2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'k', 1, 0, 0, 0, 9, 9, 9, 1, 0, 0, 0, 'k', 1,
                                    0, 0, 0, 7, 8, 9, 1, 0, 0, 0, 7, 8, 8});
  ASSERT_TRUE(twice.read(doubled, false, "#SelectPixData#"));
  EXPECT_EQ(twice.attrMap()["k"], vlt::SelectPixColors({Triple(7, 8, 9)}));
  EXPECT_EQ(twice.attrMap().defaultVal(), vlt::SelectPixColors({Triple(7, 8, 8)}));
  ASSERT_TRUE(twice.write(out));
  // Each record takes 12 bytes, so cutting 20 removes the 8-byte count and the first record; a
  // count of 1 goes in front of the rest.
  EXPECT_EQ(out, doubled.right(doubled.size() - 20).prepend(QByteArray::fromRawData("\1\0\0\0\0\0\0\0", 8)));
}

TEST(SelectPixPayload, KeyIsCutAtAZeroByte)
{
  SizeAttr size("#SelectPixSize#");
  // All four key bytes are consumed although the key ends at the zero, so the value starts after
  // 'c' and reads 5, 6.
  const QByteArray in = bytes({1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 0, 'c', 5, 0, 0, 0, 6, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(size.read(in, false, "#SelectPixSize#"));
  EXPECT_EQ(size.attrMap()["ab"], Size(5, 6));
}

TEST(SelectPixPayload, DamagedPayloadsFailWithTheirReason)
{
  struct Case {
    const char* what;
    bool colours;
    QByteArray in;
    const char* message;
  };
  // Size records: count 1, key "k" (length 1), then the value.
  const QByteArray sizeHead = bytes({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'k'});
  // The message tells which read ran out: ReadPOD for a count or length, ReadChar for key bytes,
  // ReadPODVector for values. A count of 0xffffffff at 3 bytes a triple would ask for almost 12
  // GiB.
  const Case cases[] = {
    {"seven bytes", false, QByteArray(7, '\0'), "ReadPOD Error reading past end of attribute"},
    {"key length cut", false, bytes({1, 0, 0, 0, 0, 0, 0, 0, 3, 0}), "ReadPOD Error reading past end of attribute"},
    {"key past the end", false, bytes({1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'a', 'b'}),
     "ReadChar Error reading past end of attribute"},
    {"size value cut", false, sizeHead + bytes({1, 0, 0, 0, 2, 0, 0}),
     "ReadPODVector Error reading past end of attribute"},
    {"size default cut", false, QByteArray(8, '\0') + bytes({1, 2, 3}),
     "ReadPODVector Error reading past end of attribute"},
    {"colour count cut", true, sizeHead + bytes({2, 0}), "ReadPOD Error reading past end of attribute"},
    {"colour triples cut", true, sizeHead + bytes({2, 0, 0, 0, 1, 2, 3, 4, 5}),
     "ReadPODVector Error reading past end of attribute"},
    {"huge colour count", true, sizeHead + bytes({0xff, 0xff, 0xff, 0xff, 1, 2, 3}),
     "ReadPODVector Error reading past end of attribute"},
    {"huge default count", true, QByteArray(8, '\0') + bytes({0xff, 0xff, 0xff, 0x7f}),
     "ReadPODVector Error reading past end of attribute"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutCapture out;
    // Reset for each case, so a large request in one cannot affect the next.
    largestAllocation = 0;
    bool ok = true;
    QString name;
    if(c.colours) {
      ColorAttr attr("#SelectPixData#");
      // Not empty, so that a default cleared by the failed read would be noticed.
      attr.attrMap().defaultVal() = {Triple(1, 1, 1)};
      ok = attr.read(c.in, false, "#SelectPixData#");
      // A failed default read keeps the previous default.
      EXPECT_EQ(attr.attrMap().defaultVal(), vlt::SelectPixColors({Triple(1, 1, 1)}));
      name = "#SelectPixData#";
    } else {
      SizeAttr attr("#SelectPixSize#");
      ok = attr.read(c.in, false, "#SelectPixSize#");
      name = "#SelectPixSize#";
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.text(), "Error reading attribute " + name.toStdString() + ": " + c.message + "\n");
    EXPECT_LT(largestAllocation.load(), std::size_t(1) << 20);
  }
}

// Through the mesh's store: bytes kept from a file are decoded at the first typed access, a
// damaged payload leaves an empty attribute, and both names are marked to be saved.
TEST(SelectPixPayload, LazyDecodeInTheStore)
{
  vlt::Attributes store;
  SizeAttr size("#SelectPixSize#");
  size.attrMap()["abc"] = Size(640, 480);
  QByteArray payload;
  ASSERT_TRUE(size.write(payload));
  store.attrBytes["#SelectPixSize#"] = payload;
  // One byte short of the 8-byte count, so decoding fails at once.
  store.attrBytes["#SelectPixData#"] = QByteArray(7, '\0');

  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  OutCapture out;
  auto& sizes = store.attrMap<QString, Size>("#SelectPixSize#", true);
  auto& colours = store.attrMap<QString, vlt::SelectPixColors>("#SelectPixData#", true);
  // Restored before the checks, and with no assertion in between that could return early and leave
  // cerr pointing at a dead buffer.
  std::cerr.rdbuf(old);

  // The reference was taken before the second attribute was fetched, so it has to stay valid when
  // the store gains another.
  EXPECT_EQ(sizes["abc"], Size(640, 480));
  EXPECT_EQ(colours.size(), 0u);
  EXPECT_TRUE(store.saveRequired["#SelectPixSize#"]);
  EXPECT_TRUE(store.saveRequired["#SelectPixData#"]);
  EXPECT_NE(err.str().find("Loaded attribute: #SelectPixSize#, Size:1"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("Read error for attribute: #SelectPixData#, clearing"), std::string::npos) << err.str();
}
