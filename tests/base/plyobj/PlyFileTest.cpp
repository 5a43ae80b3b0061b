// The PLY file reader: header, the three body formats, every value type, memory types, and bad
// files that must fail without a count-sized allocation.

#include "PlyTestUtil.h"

#include "io/PlyFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

using namespace vlt;
using namespace plytest;

// ---- allocation record (replaces the global operator new of this test binary) ------------

namespace {
// A counter rather than a flag: recording is on while it is above zero, so it ends when the last
// living PeakAllocation is gone.
std::atomic<int> tracking{0};
// Largest single request in bytes, not a sum, so many small allocations never add up to a large
// peak.
std::atomic<std::size_t> peakBytes{0};

// Behind both operator new forms below. It takes memory from malloc, because using new in here
// would call itself without end.
void* allocate(std::size_t n)
{
  if(tracking.load(std::memory_order_relaxed)) {
    std::size_t seen = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once n is stored or another thread has
    // recorded at least n. With a peak of 40, a request of 100 is stored and one of 30 changes
    // nothing.
    while(n > seen && !peakBytes.compare_exchange_weak(seen, n))
      ;
  }
  // malloc(0) may return null, which the next check would take for exhausted memory, while
  // operator new must give a non-null pointer even for size 0.
  void* p = std::malloc(n ? n : 1);
  // The size was recorded before malloc ran, so a huge request counts towards the peak even when
  // it fails here.
  if(!p)
    throw std::bad_alloc();
  return p;
}
}

// Replacing operator new means replacing the matching deletes too: the memory comes from malloc
// and has to go back through free.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms ignore the size, since free needs none.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace plytest {
PeakAllocation::PeakAllocation()
{
  // The peak is cleared before recording starts, so nothing from earlier enters the record. It is
  // shared by all PeakAllocation objects, so making a second one restarts the record of the first.
  peakBytes = 0;
  ++tracking;
}
PeakAllocation::~PeakAllocation() { --tracking; }
// Can be read while recording goes on; the tests call it before the object is destroyed.
std::size_t PeakAllocation::peak() const { return peakBytes.load(); }
}

namespace {

// Entry t - 1 is the header word for enumerator t, so the order must follow PlyFile's type
// enumerators from 1 to TypeCount - 1. A new type needs a word here and a case in each switch
// below.
const char* const typeWords[] = {"uchar", "char", "ushort", "int", "short", "float", "uint", "double", "int64", "uint64"};

// Item i of the typed table: a value each type can hold.
double sample(int type, int i)
{
  // Many values sit near an end of their type's range, so a reader with the wrong width or sign
  // shows: 250 read as a signed byte is -6, and 65000 as a signed short is -536.
  switch(type) {
  case PlyFile::UCHAR: return 250 - i;
  case PlyFile::CHAR: return -100 + i;
  case PlyFile::USHORT: return 65000 + i;
  case PlyFile::INT: return -2000000000 + i;
  case PlyFile::SHORT: return -32000 + i;
  // Halves are exact in a float, so the test can compare without a tolerance.
  case PlyFile::FLOAT: return 0.5 + i;
  case PlyFile::UINT: return 4000000000.0 + i;
  // Far below the smallest float, so a double that passed through a float on the way would arrive
  // as 0.
  case PlyFile::DOUBLE: return 1e-300 * (i + 1);
  case PlyFile::LONG: return -1e15 - i;
  // Doubles step by 2 at this size, so 1e16 + 1 rounds back to 1e16 and items 0 and 1 are equal.
  // Writing and comparing both start from this same rounded value.
  case PlyFile::ULONG: return 1e16 + i;
  }
  return 0;
}

void putTyped(Bytes& b, int type, double v)
{
  // The cast decides which type reaches Bytes::put, and with it how many bytes the value takes in
  // the file.
  switch(type) {
  case PlyFile::UCHAR: b.put(std::uint8_t(v)); break;
  case PlyFile::CHAR: b.put(std::int8_t(v)); break;
  case PlyFile::USHORT: b.put(std::uint16_t(v)); break;
  case PlyFile::INT: b.put(std::int32_t(v)); break;
  case PlyFile::SHORT: b.put(std::int16_t(v)); break;
  case PlyFile::FLOAT: b.put(float(v)); break;
  case PlyFile::UINT: b.put(std::uint32_t(v)); break;
  case PlyFile::DOUBLE: b.put(double(v)); break;
  case PlyFile::LONG: b.put(std::int64_t(v)); break;
  case PlyFile::ULONG: b.put(std::uint64_t(v)); break;
  }
}

std::string asciiTyped(int type, double v)
{
  char buf[64];
  // 17 significant digits are enough to bring any double back unchanged. The integer types go
  // through long long, which holds all of them except the upper half of uint64.
  if(type == PlyFile::FLOAT || type == PlyFile::DOUBLE)
    std::snprintf(buf, sizeof(buf), "%.17g", v);
  else if(type == PlyFile::ULONG)
    std::snprintf(buf, sizeof(buf), "%llu", (unsigned long long)v);
  else
    std::snprintf(buf, sizeof(buf), "%lld", (long long)v);
  return buf;
}

// The pointer is used without a check, so T must be the property's memory type and the body must
// have been read.
template <typename T> double valueAt(const PlyFile::Property& p, std::size_t i) { return double(p.values<T>()[i]); }

double scalarValue(const PlyFile::Property& p, std::size_t i)
{
  // Chosen by memory type, not file type, because the test changes some of them: p6 is a float in
  // the file but is held as uchar.
  switch(p.memType()) {
  case PlyFile::UCHAR: return valueAt<std::uint8_t>(p, i);
  case PlyFile::CHAR: return valueAt<std::int8_t>(p, i);
  case PlyFile::USHORT: return valueAt<std::uint16_t>(p, i);
  case PlyFile::INT: return valueAt<std::int32_t>(p, i);
  case PlyFile::SHORT: return valueAt<std::int16_t>(p, i);
  case PlyFile::FLOAT: return valueAt<float>(p, i);
  case PlyFile::UINT: return valueAt<std::uint32_t>(p, i);
  case PlyFile::DOUBLE: return valueAt<double>(p, i);
  case PlyFile::LONG: return valueAt<std::int64_t>(p, i);
  case PlyFile::ULONG: return valueAt<std::uint64_t>(p, i);
  // NaN is equal to nothing, itself included, so an unexpected memory type makes the caller's
  // EXPECT_EQ fail.
  default: return std::nan("");
  }
}

// Three items of every scalar type, a list of ints with a uchar count and a list of doubles with
// a ushort count, an element without items, and a second element after it.
QByteArray allTypesFile(PlyFile::FORMAT format)
{
  Bytes b;
  // Set before the first binary value is put, so the body's byte order agrees with the format
  // line.
  b.big = format == PlyFile::BINARY_BIG_ENDIAN;
  b.text("ply\n").text(format == PlyFile::ASCII ? "format ascii 1.0\n"
                       : b.big                  ? "format binary_big_endian 1.0\n"
                                                : "format binary_little_endian 1.0\n");
  b.text("comment typed table\nobj_info made in the test\nelement vertex 3\n");
  // Properties are named by type number, so p4 is the int and p6 the float, and type t is found at
  // index t - 1. The two lists that follow bring the property count to TypeCount + 1.
  for(int t = 1; t < PlyFile::TypeCount; ++t)
    b.text("property ").text(typeWords[t - 1]).text(" p").text(std::to_string(t).c_str()).text("\n");
  b.text("property list uchar int ids\nproperty list ushort double weights\n");
  // Adds nothing to the body, so the tail values come right after the vertices and are read
  // wrongly if the reader takes anything for this element.
  b.text("element nothing 0\nproperty float q\n");
  // int8 is the other spelling of char; typeWords covers only one spelling of each type.
  b.text("element tail 2\nproperty int8 k\n");
  b.text("end_header\n");
  for(int i = 0; i < 3; ++i) {
    std::string line;
    for(int t = 1; t < PlyFile::TypeCount; ++t) {
      if(format == PlyFile::ASCII)
        line += asciiTyped(t, sample(t, i)) + " ";
      else
        putTyped(b, t, sample(t, i));
    }
    // ids: i entries, weights: 2 entries
    if(format == PlyFile::ASCII) {
      // The list length equals the item number, so item 0 has an empty list and item 2 is written
      // as "2 20 21".
      line += std::to_string(i);
      for(int k = 0; k < i; ++k)
        line += " " + std::to_string(10 * i + k);
      // Starts with two blanks, so a run of separators has to count as one.
      line += "  2 " + asciiTyped(PlyFile::DOUBLE, 0.25 * i) + " " + asciiTyped(PlyFile::DOUBLE, -1.5) + "\n";
      b.text(line.c_str());
    } else {
      // The count and the entries must have the types the header declares, uchar and int. A binary
      // body has no separators, so one wrong width would shift everything after it.
      b.put(std::uint8_t(i));
      for(int k = 0; k < i; ++k)
        b.put(std::int32_t(10 * i + k));
      b.put(std::uint16_t(2)).put(0.25 * i).put(-1.5);
    }
  }
  if(format == PlyFile::ASCII)
    b.text("-7\n8\n");
  else
    b.put(std::int8_t(-7)).put(std::int8_t(8));
  return b.data;
}

} // namespace

TEST(PlyFile, ReadsEveryTypeInEveryFormat)
{
  for(PlyFile::FORMAT format : {PlyFile::ASCII, PlyFile::BINARY_LITTLE_ENDIAN, PlyFile::BINARY_BIG_ENDIAN}) {
    SCOPED_TRACE(PlyFile::formatNames[format]);
    const QByteArray bytes = allTypesFile(format);
    writeFile("typed.ply", bytes);
    PlyFile ply;
    ASSERT_TRUE(ply.parseHeader("typed.ply")) << ply.errorString().toStdString();
    EXPECT_EQ(ply.format(), format);
    EXPECT_EQ(ply.version(), "1.0");
    // 11 is the length of "end_header\n": the body starts at the byte right after that newline.
    EXPECT_EQ(ply.contentPosition(), bytes.indexOf("end_header\n") + 11);
    // The obj_info line of the header is not among the comments.
    EXPECT_EQ(ply.comments(), QStringList{"typed table"});
    ASSERT_EQ(ply.elementCount(), 3u);
    PlyFile::Element* v = ply.element("vertex");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->count(), 3u);
    ASSERT_EQ(v->propertyCount(), std::size_t(PlyFile::TypeCount + 1));
    EXPECT_EQ(ply.element("missing"), nullptr);
    EXPECT_EQ(v->property("missing"), nullptr);
    for(int t = 1; t < PlyFile::TypeCount; ++t) {
      EXPECT_EQ(v->property(std::size_t(t - 1))->fileType(), PlyFile::TYPE(t));
      EXPECT_EQ(v->property(std::size_t(t - 1))->values<double>(), nullptr) << "nothing before the body";
    }
    // Conversions asked for before the body: int to float, uint to double, and float to uchar.
    ASSERT_TRUE(v->property("p4")->setMemType(PlyFile::FLOAT));
    ASSERT_TRUE(v->property("p7")->setMemType(PlyFile::DOUBLE));
    ASSERT_TRUE(v->property("p6")->setMemType(PlyFile::UCHAR));
    // A refused type leaves the earlier choice in place: p6 is still read as uchar further down.
    EXPECT_FALSE(v->property("p6")->setMemType(PlyFile::NONE));

    ASSERT_TRUE(ply.parseContent()) << ply.errorString().toStdString();
    EXPECT_FALSE(v->property("p1")->setMemType(PlyFile::INT)) << "too late once the body is read";
    for(int t = 1; t < PlyFile::TypeCount; ++t) {
      const PlyFile::Property& p = *v->property(std::size_t(t - 1));
      ASSERT_EQ(p.size(), 3u);
      for(int i = 0; i < 3; ++i) {
        double want = sample(t, i);
        // Floats near two thousand million are 128 apart, so -2000000000, -1999999999 and
        // -1999999998 all become -2000000000.
        if(t == PlyFile::INT)
          want = double(float(want));
        // Conversion to an integer type cuts the fraction off: 0.5 becomes 0 and 2.5 becomes 2.
        if(t == PlyFile::FLOAT)
          want = double(i); // 0.5 + i held as uchar
        EXPECT_EQ(scalarValue(p, std::size_t(i)), want) << "type " << typeWords[t - 1] << " item " << i;
      }
    }
    const PlyFile::Property& ids = *v->property("ids");
    ASSERT_TRUE(ids.isList());
    EXPECT_EQ(ids.countType(), PlyFile::UCHAR);
    EXPECT_EQ(ids.entryCount(), 3u);
    EXPECT_TRUE(ids.list<std::int32_t>(0).empty());
    ASSERT_EQ(ids.list<std::int32_t>(2).size(), 2u);
    // Item 2 holds 20 and 21. Reaching them needs the right offsets past the empty list of item 0
    // and the single entry of item 1.
    EXPECT_EQ(ids.list<std::int32_t>(2)[1], 21);
    EXPECT_TRUE(ids.list<float>(2).empty()) << "a list is read only in its memory type";
    EXPECT_TRUE(ids.list<std::int32_t>(3).empty()) << "past the last item";
    const auto w = v->property("weights")->list<double>(1);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], 0.25);
    EXPECT_EQ(w[1], -1.5);
    // An element without items still has its properties, with size 0.
    EXPECT_EQ(ply.element("nothing")->property("q")->size(), 0u);
    const PlyFile::Property& k = *ply.element("tail")->property("k");
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k.values<std::int8_t>()[0], -7);
    EXPECT_EQ(k.values<std::int8_t>()[1], 8);
  }
}

TEST(PlyFile, ConversionsSaturateInsteadOfWrapping)
{
  writeFile("sat.ply", "ply\nformat ascii 1.0\nelement e 4\nproperty double d\nproperty short s\nend_header\n"
                       "1e20 -5\n-1e20 300\nnan 7\n2.75 -32768\n");
  PlyFile ply;
  ASSERT_TRUE(ply.parseHeader("sat.ply"));
  PlyFile::Element* e = ply.element("e");
  // Memory types are set between header and body; once the body is read a change is refused.
  e->property("d")->setMemType(PlyFile::INT);
  e->property("s")->setMemType(PlyFile::UCHAR);
  ASSERT_TRUE(ply.parseContent()) << ply.errorString().toStdString();
  const std::int32_t* d = e->property("d")->values<std::int32_t>();
  const std::uint8_t* s = e->property("s")->values<std::uint8_t>();
  ASSERT_TRUE(d && s);
  // 1e20 is beyond int and stops at the largest int, -1e20 at the smallest. NaN has no nearest
  // integer and becomes 0, and 2.75 is cut to 2.
  EXPECT_EQ(d[0], std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(d[1], std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(d[2], 0);
  EXPECT_EQ(d[3], 2);
  // From short to uchar: -5 and -32768 stop at 0, 300 stops at 255, where wrapping would have
  // given 251, 0 and 44.
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 255);
  EXPECT_EQ(s[2], 7);
  EXPECT_EQ(s[3], 0);
}

TEST(PlyFile, BadFilesFailWithAReasonAndNoCountSizedAllocation)
{
  const char* head = "ply\nformat binary_little_endian 1.0\n";
  auto bin = [&](const char* header) {
    Bytes b;
    b.text(head).text(header).text("end_header\n");
    return b;
  };
  // headerOk tells at which stage the file must fail, in parseHeader or in parseContent. reason is
  // a part of the error text, not the whole of it.
  struct Case {
    const char* name;
    QByteArray bytes;
    bool headerOk;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", QByteArray(), false, "empty"});
  cases.push_back({"not ply", "plx\nformat ascii 1.0\nend_header\n", false, "\"ply\""});
  cases.push_back({"no end_header", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n", false,
                   "end_header"});
  cases.push_back({"unknown type", "ply\nformat ascii 1.0\nelement vertex 1\nproperty half x\nend_header\n1\n",
                   false, "unknown property type 'half'"});
  cases.push_back({"unknown list count type",
                   "ply\nformat ascii 1.0\nelement face 1\nproperty list float int v\nend_header\n1 1\n", false,
                   "count type"});
  cases.push_back({"unknown format", "ply\nformat binary_middle_endian 1.0\nend_header\n", false, "format"});
  cases.push_back({"negative count", "ply\nformat ascii 1.0\nelement vertex -3\nend_header\n", false,
                   "not a number"});
  cases.push_back({"property first", "ply\nformat ascii 1.0\nproperty float x\nend_header\n", false,
                   "before any element"});
  cases.push_back({"unknown keyword", "ply\nformat ascii 1.0\nelements vertex 1\nend_header\n", false,
                   "unknown keyword"});
  cases.push_back({"no format", "ply\nelement vertex 0\nend_header\n", false, "no format"});
  {
    Bytes b = bin("element vertex 3\nproperty float x\nproperty float y\n");
    // Five floats are 20 bytes and an item takes 8, so two whole items fit and the third is cut.
    b.put(1.f).put(2.f).put(3.f).put(4.f).put(5.f);
    cases.push_back({"truncated binary body", b.data, true, "hold at most 2"});
  }
  {
    Bytes b = bin("element vertex 2\nproperty float x\nelement face 2\nproperty list uchar int v\n");
    // A plain 0 or 1 is put as a 4-byte int. The second face announces 3 entries, 12 bytes, but 8
    // are left.
    b.put(1.f).put(2.f).put(std::uint8_t(2)).put(0).put(1).put(std::uint8_t(3)).put(0).put(1);
    cases.push_back({"truncated list", b.data, true, "runs past the end"});
  }
  {
    Bytes b = bin("element vertex 1000000000000\nproperty float x\nproperty float y\nproperty float z\n");
    // The header alone is well formed, so parseHeader succeeds. The count is refused when the body
    // is compared with it: 12 bytes hold one vertex.
    b.put(1.f).put(2.f).put(3.f);
    cases.push_back({"header lies about the vertex count", b.data, true, "declares 1000000000000 items"});
  }
  {
    Bytes b = bin("element face 1\nproperty list uint int v\n");
    // 2^30 entries of 4 bytes make 2^32 bytes, which is 0 in 32-bit arithmetic, so a bounds check
    // done in 32 bits would let this pass.
    b.put(std::uint32_t(1u << 30)).put(0).put(1);
    cases.push_back({"list count past the end", b.data, true, "a list of 1073741824 entries"});
  }
  {
    Bytes b = bin("element face 1\nproperty list char int v\n");
    // The count type is signed, and -1 must not turn into a huge unsigned length.
    b.put(std::int8_t(-1)).put(0);
    cases.push_back({"negative list count", b.data, true, "negative list length"});
  }
  cases.push_back({"ascii lies about the count",
                   "ply\nformat ascii 1.0\nelement vertex 100000000\nproperty float x\nend_header\n1\n2\n", true,
                   "declares 100000000 items"});
  cases.push_back({"ascii list past the end",
                   "ply\nformat ascii 1.0\nelement face 1\nproperty list uint int v\nend_header\n4000000000 1 2\n",
                   true, "runs past the end"});
  cases.push_back({"ascii word", "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nend_header\n1\nx1\n",
                   true, "'x1' is not a float"});
  cases.push_back({"ascii out of range", "ply\nformat ascii 1.0\nelement vertex 1\nproperty uchar r\nend_header\n300\n",
                   true, "'300' is not a uchar"});
  // The 4 bytes do not rule out 3 items as they do in the count case above, so the error comes
  // when the third value is missing.
  cases.push_back({"ascii short", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nend_header\n1 2\n",
                   true, "file ends"});

  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("bad.ply", c.bytes);
    // Made after the file is written, so the record covers the reader and not the test's own
    // setup.
    PeakAllocation record;
    PlyFile ply;
    const bool headerOk = ply.parseHeader("bad.ply");
    ASSERT_EQ(headerOk, c.headerOk) << ply.errorString().toStdString();
    if(headerOk) {
      EXPECT_FALSE(ply.parseContent());
      for(std::size_t i = 0; i < ply.elementCount(); ++i)
        for(std::size_t k = 0; k < ply.element(i)->propertyCount(); ++k)
          EXPECT_EQ(ply.element(i)->property(k)->size(), 0u) << "nothing is left half-read";
    }
    EXPECT_TRUE(ply.errorString().contains(c.reason)) << ply.errorString().toStdString();
    // 64 KiB is ample for files this small and far below a buffer sized by a false count:
    // 100000000 floats would take 400 MB.
    EXPECT_LT(record.peak(), std::size_t(64 * 1024)) << "largest allocation for a " << c.bytes.size() << "-byte file";
  }
}
