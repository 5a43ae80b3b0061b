/*
 * Checks how attribute maps become payload bytes and come back, covering exact layouts, random
 * round trips, damaged input and threaded runs. A payload is an 8-byte entry count, then key and
 * value for each entry that differs from the map's default, then the default itself. Some tests
 * call an attribute's write and read directly. Others plant bytes in a store and let its first
 * typed request decode them, which adds the store's own report and clearing of a failed map.
 * Expected bytes come from hex literals or from the separate encoder in the test helpers, so a
 * mistake made alike in writer and reader still shows.
 */
#include "AllocProbe.h"
#include "DataTestUtil.h"
#include "ThreadCount.h"

#include "io/AttrPayload.h"

#include <stdexcept>

// A fixed-size record that refuses two marker values, to fail a parallel decode in chosen places.
namespace vlt {
struct Marked {
  qint32 v = 0;
  bool operator==(const Marked& o) const { return v == o.v; }
};
// The value is read before it is judged, so a short payload fails in readPOD and never reaches the
// markers. The two throws differ in type because the decoder reports them differently: the
// QString's text appears in the error line, the other exception only as unknown.
inline bool readAttr(Marked& m, const QByteArray& bytes, std::size_t& pos)
{
  readPOD(m.v, bytes, pos);
  if(m.v == -1)
    throw QString("marked record");
  if(m.v == -2)
    throw std::runtime_error("not a QString");
  return true;
}
inline bool writeAttr(const Marked& m, QByteArray& bytes) { return writePOD(m.v, bytes); }
// An explicit specialization has to be declared before anything instantiates the template for this
// type, so this block stands ahead of the attribute headers included below.
template <>
struct PayloadFixedSize<Marked> : std::true_type {};
} // namespace vlt

#include "base/Environment.h"
#include "data/Attributes.h"
#include "data/AttributesImpl.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace vlt;
using namespace testutil;

namespace {

using Rng = std::mt19937_64;

// The tests compare values through these bytes instead of operator==, because random doubles
// include NaN, which is unequal to itself but has the same bytes after a round trip.
template <typename T>
QByteArray encoded(const T& v)
{
  QByteArray b;
  writeAttr(v, b);
  return b;
}

bool coin(Rng& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// Random values of every payload type, zero often enough to meet the default.
void randomize(int& v, Rng& rng)
{
  // Half the draws fall in -3..3. As this also makes the int keys, some keys of a 400-entry run
  // repeat and overwrite earlier entries, and negative keys are met often.
  v = coin(rng, 0.5) ? int(rng() % 7) - 3 : int(std::uint32_t(rng()));
}
void randomize(double& v, Rng& rng)
{
  // Cases 3 to 5 share the default branch, so half the draws are ordinary numbers and the other
  // half are zero, NaN or an infinity.
  switch(rng() % 6) {
    case 0: v = 0.0; break;
    case 1: v = std::numeric_limits<double>::quiet_NaN(); break;
    case 2: v = coin(rng, 0.5) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity(); break;
    default: v = std::normal_distribution<double>(0.0, 1e3)(rng);
  }
}
template <std::size_t N>
void randomize(Vector<N, double>& v, Rng& rng)
{
  // The value is reset first, and one time in five it stays that way. Whole values that equal a
  // new one would almost never come from random components alone.
  v = Vector<N, double>();
  if(coin(rng, 0.8))
    for(std::size_t i = 0; i < N; ++i)
      randomize(v[i], rng);
}
void randomize(Color<unsigned char>& v, Rng& rng)
{
  v = Color<unsigned char>();
  if(coin(rng, 0.8))
    for(std::size_t i = 0; i < 4; ++i)
      v[i] = (unsigned char)(rng());
}
void randomize(SymmetricTensor& v, Rng& rng)
{
  v = SymmetricTensor();
  if(coin(rng, 0.8)) {
    randomize(v.ev1(), rng);
    randomize(v.ev2(), rng);
    randomize(v.evals(), rng);
  }
}
void randomize(Matrix<2, 3, double>& v, Rng& rng)
{
  // The six elements are reached through data() as one run, 2 rows times 3 columns.
  v = Matrix<2, 3, double>();
  if(coin(rng, 0.8))
    for(std::size_t i = 0; i < 6; ++i)
      randomize(v.data()[i], rng);
}
void randomize(bool& v, Rng& rng) { v = coin(rng, 0.5); }
void randomize(QString& v, Rng& rng)
{
  static const QString alphabet = QString::fromUtf8("abcXYZ019 #_\u00e9\u4e2d\U0001D11E");
  v.clear();
  // The length counts symbols, 1 to 12 when not empty; the text can have more UTF-16 units than
  // that, since one symbol takes two.
  const int n = coin(rng, 0.2) ? 0 : int(rng() % 12) + 1;
  for(int i = 0; i < n; ++i) {
    // The draw is over UTF-16 units, of which the alphabet has 16: the last symbol fills units 14
    // and 15. A draw of 15 steps back to 14 and appends both. Half a pair has no UTF-8 form, so it
    // could not survive being written and read.
    const int c = int(rng() % alphabet.size());
    if(alphabet[c].isSurrogate()) {  // keep pairs whole
      const int hi = alphabet[c].isHighSurrogate() ? c : c - 1;
      v += alphabet.mid(hi, 2);
    } else
      v += alphabet[c];
  }
}
void randomize(QByteArray& v, Rng& rng)
{
  v.clear();
  // Lengths run from 0 to 39, and at least a quarter of the bytes are zero, so a reader that
  // stopped at a zero byte instead of using the stored length would be caught.
  const int n = coin(rng, 0.2) ? 0 : int(rng() % 40);
  for(int i = 0; i < n; ++i)
    v.append(char(rng() % 4 == 0 ? 0 : rng()));
}
// The padding is not randomized, because it is written as zeros and a random value there could not
// come back.
void randomize(CCIndexData& v, Rng& rng)
{
  v = CCIndexData();
  if(coin(rng, 0.8)) {
    randomize(v.pos, rng);
    randomize(v.nrml, rng);
    randomize(v.measure, rng);
    randomize(v.label, rng);
    v.selected = coin(rng, 0.5);
  }
}
// Indices stay below 2^32, since a larger one makes the write refuse the whole payload.
void randomize(CCIndex& v, Rng& rng) { v = CCIndex(rng() % (1ull << 32)); }

// A typed test takes a single type parameter, so key and value types travel together in this one.
template <typename K, typename V>
struct Instance {
  using Key = K;
  using Value = V;
};

template <typename T>
class PayloadRoundTrip : public testing::Test {};

using Instances = testing::Types<
  Instance<int, int>, Instance<int, double>, Instance<int, Vector<2, double>>, Instance<int, Vector<3, double>>,
  Instance<int, Color<unsigned char>>, Instance<int, SymmetricTensor>, Instance<int, QString>,
  Instance<int, Matrix<2, 3, double>>, Instance<CCIndex, int>, Instance<CCIndex, double>,
  Instance<CCIndex, Vector<2, double>>, Instance<CCIndex, Vector<3, double>>, Instance<CCIndex, Color<unsigned char>>,
  Instance<CCIndex, SymmetricTensor>, Instance<CCIndex, CCIndexData>, Instance<QString, bool>,
  Instance<QString, QByteArray>>;
TYPED_TEST_SUITE(PayloadRoundTrip, Instances);

} // namespace

// write -> bytes -> lazy decode by the store, for every instance, on random maps whose entries
// sometimes equal a random default; writing the decoded map again gives the same bytes.
TYPED_TEST(PayloadRoundTrip, RandomMapsThroughTheStore)
{
  using K = typename TypeParam::Key;
  using V = typename TypeParam::Value;
  // The index record goes through the parallel decode.
  const QString name = std::is_same<V, CCIndexData>::value ? "CCIndexData" : "Attr";

  // Odd seeds keep the default of a new map, even seeds draw a random one, so both kinds of
  // default are covered for each instance.
  for(unsigned seed = 1; seed <= 4; ++seed) {
    Rng rng(seed * 7919 + sizeof(K) * 31 + sizeof(V));
    Attributes::Attribute<K, V> source(name);
    AttrMap<K, V>& map = source.attrMap();
    if(seed % 2 == 0)
      randomize(map.defaultVal(), rng);
    // The copy is taken once the default is settled; the entries below and the later comparisons
    // are all made against it.
    const V def = map.defaultVal();
    for(int i = 0; i < 400; ++i) {
      K key{};
      randomize(key, rng);
      // About one entry in five is an exact copy of the default, and has to be missing from the
      // payload.
      V value = def;
      if(!coin(rng, 0.2))
        randomize(value, rng);
      map[key] = value;
    }
    std::size_t differing = 0;
    // Counted over the finished map and not while inserting, because a repeated key replaces its
    // earlier value. payloadEqual is asked here so that the expected count follows the rule of
    // what gets written, NaN included.
    for(const auto& e : map)
      differing += !payloadEqual(e.second, def);

    QByteArray bytes;
    ASSERT_TRUE(source.write(bytes));
    quint64 count = 0;
    // The count is copied out with memcpy, as the array's data need not be aligned for a 64-bit
    // read.
    std::memcpy(&count, bytes.constData(), 8);
    EXPECT_EQ(count, differing);

    // This is the state a mesh file leaves behind: raw bytes under the name, an entry for an
    // object not yet made, and the save flag. The bare subscript is there only to create that
    // entry. The typed request further down is what triggers the decode.
    Attributes store;
    store.attrBytes[name] = bytes;
    store.attrObjects[name];
    store.saveRequired[name] = true;
    AttrMap<K, V>* decoded = nullptr;
    const Output o = captureOutput([&] { decoded = &store.attrMap<K, V>(name); });
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, QString("Loaded attribute: %1, Size:%2\n").arg(name).arg(differing).toStdString());

    ASSERT_EQ(decoded->size(), differing);
    EXPECT_EQ(encoded(decoded->defaultVal()), encoded(def));
    // Lookups go through a const reference so that the const subscript is chosen; for an absent
    // key it is expected to yield the default.
    const AttrMap<K, V>& view = *decoded;
    for(const auto& e : map) {
      if(payloadEqual(e.second, def)) {
        EXPECT_EQ(view.count(e.first), 0u) << "an entry equal to the default is not written";
        EXPECT_EQ(encoded(view[e.first]), encoded(def));
      } else {
        ASSERT_EQ(view.count(e.first), 1u);
        EXPECT_EQ(encoded(view[e.first]), encoded(e.second));
      }
    }

    QByteArray again;
    // Equal bytes here need more than equal contents: the decoded map must also give its entries
    // in the same order as the source did.
    ASSERT_TRUE(store.savePayload(name, again));
    EXPECT_EQ(again, bytes);
  }
}

// Numbers are little-endian, and the default closes each payload. For {5 -> 7} that gives the
// count 1 in eight bytes, the key 05 00 00 00, the value 07 00 00 00 and the default 00 00 00 00,
// 20 bytes in all.
TEST(Payload, ByteExactForms)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<QByteArray()> write;
    const char* hex;
  };
  const Case cases[] = {
    {"empty label map", [] {
       QByteArray b;
       Attributes::Attribute<int, int>("a").write(b);
       return b;
     },
     "00 00 00 00 00 00 00 00 00 00 00 00"},
    {"label map {5 -> 7}", [] {
       Attributes::Attribute<int, int> a("a");
       a.attrMap()[5] = 7;
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 05 00 00 00 07 00 00 00 00 00 00 00"},
    {"label -1", [] {
       Attributes::Attribute<int, int> a("a");
       a.attrMap()[-1] = 3;
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 FF FF FF FF 03 00 00 00 00 00 00 00"},
    {"entry equal to the default left out", [] {
       Attributes::Attribute<int, int> a("a");
       a.attrMap().defaultVal() = 3;
       a.attrMap()[1] = 3;
       a.attrMap()[2] = 4;
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 02 00 00 00 04 00 00 00 03 00 00 00"},
    {"NaN written against a NaN default", [nan] {
       // NaN differs from itself, so this entry is written although its bytes match the default's:
       // the count is 1 and 00 00 00 00 00 00 F8 7F appears twice.
       Attributes::Attribute<int, double> a("a");
       a.attrMap().defaultVal() = nan;
       a.attrMap()[1] = nan;
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 F8 7F 00 00 00 00 00 00 F8 7F"},
    {"cell 5 -> 2.0", [] {
       Attributes::Attribute<CCIndex, double> a("a");
       a.attrMap()[CCIndex(5)] = 2.0;
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 40 00 00 00 00 00 00 00 00"},
    {"oriented edge (5, negative) -> 2.0", [] {
       // An oriented key takes eight bytes: the cell, 05 00 00 00, then the orientation as a
       // 32-bit number, here 1 for NEG.
       Attributes::Attribute<ccf::OrientedObject<CCIndex>, double> a("a");
       a.attrMap()[ccf::OrientedObject<CCIndex>(CCIndex(5), ccf::NEG)] = 2.0;
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 05 00 00 00 01 00 00 00 00 00 00 00 00 00 00 40 00 00 00 00 00 00 00 00"},
    {"text key of four letters, one byte per flag", [] {
       // A text key is a 4-byte length and its UTF-8 bytes with no terminator; the last two bytes
       // are the flag 01 and the default 00.
       Attributes::Attribute<QString, bool> a("a");
       a.attrMap()["abcd"] = true;
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 04 00 00 00 61 62 63 64 01 00"},
    {"empty text key", [] {
       Attributes::Attribute<QString, bool> a("a");
       a.attrMap()[""] = true;
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 00 00 00 00 01 00"},
    {"colour", [] {
       Attributes::Attribute<int, Color<unsigned char>> a("a");
       a.attrMap()[2] = Color<unsigned char>(1, 2, 3, 4);
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 02 00 00 00 01 02 03 04 00 00 00 00"},
    {"byte array", [] {
       Attributes::Attribute<QString, QByteArray> a("a");
       // The length is passed explicitly because the literal starts with a zero byte, at which a
       // plain conversion from a C string would stop.
       a.attrMap()["k"] = QByteArray("\0\1", 2);
       QByteArray b;
       a.write(b);
       return b;
     },
     "01 00 00 00 00 00 00 00 01 00 00 00 6B 02 00 00 00 00 01 00 00 00 00"},
    {"empty colour-map attribute", [] {
       QByteArray b;
       // With no entries, all that follows the count is a new colour map: kind 1, no colours and
       // one channel, whose fields match defaultChannel further down.
       Attributes::Attribute<QString, ColorMap>("a").write(b);
       return b;
     },
     "00 00 00 00 00 00 00 00"
     " 01 00 00 00 00 00 00 00 01 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00"
     " FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F 01"},
  };
  // The literals must be upper case with single blanks between bytes, since hex() produces that
  // form and the comparison is one of strings.
  for(const Case& c : cases)
    EXPECT_EQ(hex(c.write()), c.hex) << c.what;
}

namespace {

// What a decode may allocate at once besides what grows with the payload. Under the sanitizer the
// probe also sees the OpenMP runtime's block for a region on one thread (some 1.5 KiB).
constexpr std::size_t FixedAllocation = 2048;

// What one decode through the store left behind: its output, the size of the map afterwards, and
// the figure the allocation probe returned when disarmed.
struct Decoded {
  Output output;
  std::size_t entries = 0;
  std::size_t largestAlloc = 0;
};

// A payload left by a mesh reader, decoded by the store's first request.
template <typename K, typename V>
Decoded decodeInStore(const QByteArray& bytes, const QString& name)
{
  Attributes store;
  store.attrBytes[name] = bytes;
  store.attrObjects[name];
  store.saveRequired[name] = true;
  Decoded d;
  // The probe is armed inside the capture and after the store has been filled, so neither the
  // redirection of the streams nor the copying of the payload counts towards the decode.
  d.output = captureOutput([&] {
    allocprobe::arm();
    d.entries = store.attrMap<K, V>(name).size();
    d.largestAlloc = allocprobe::disarm();
  });
  return d;
}

using Decoder = std::function<Decoded(const QByteArray&, const QString&)>;

// The members are in the order in which colourMapRecord writes them: code, both texts, the two
// integers, the two bounds and the visibility byte.
struct Channel {
  qint32 code;
  QByteArray name, label;
  qint32 ints[2];
  double bounds[2];
  unsigned char visible;
};

// Each field carries the message of the reader that meets it: counts and codes fail as single
// values, the pairs as vectors, colours and text as characters. Every element of colours must hold
// at least four bytes, because four are copied whatever its size.
void colourMapRecord(Fields& f, qint32 kind, const std::vector<QByteArray>& colours, const std::vector<Channel>& channels)
{
  f.pod(kind).pod(quint32(colours.size()));
  for(const QByteArray& c : colours)
    f.raw(c.constData(), 4, CHAR);
  f.pod(quint32(channels.size()));
  for(const Channel& ch : channels) {
    f.pod(ch.code).text(ch.name).text(ch.label);
    f.raw(ch.ints, 8, PODV).raw(ch.bounds, 16, PODV).pod(ch.visible);
  }
}

const Channel defaultChannel = {3, "", "", {-1, -1}, {0.0, 1.0}, 1};

// Even index 0 gives a record unlike a new one, with -1 and 1 in the last places of pos and nrml.
// The flag is set for odd indices.
CCIndexData someRecord(int i)
{
  CCIndexData d;
  d.pos = Vector<3, double>(i, 2.0 * i, -1.0);
  d.nrml = Vector<3, double>(0, 0, 1);
  d.measure = 0.5 * i;
  d.label = i;
  d.selected = i % 2;
  return d;
}

} // namespace

// Every prefix of a valid payload fails with the message of the field it cuts, leaves an empty
// map and allocates nothing beyond what the bytes present could fill.
TEST(Payload, CutAnywhereTable)
{
  struct Case {
    const char* what;
    QString name;
    Fields fields;
    std::size_t entries;
    Decoder decode;
  };
  std::vector<Case> cases;
  {
    Fields f;
    f.pod(quint64(0)).pod(qint32(0));
    cases.push_back({"empty label map", "A", f, 0, decodeInStore<int, int>});
  }
  {
    Fields f;
    f.pod(quint64(2)).pod(qint32(5)).pod(qint32(7)).pod(qint32(-1)).pod(qint32(3)).pod(qint32(0));
    cases.push_back({"label map", "A", f, 2, decodeInStore<int, int>});
  }
  {
    Fields f;
    const double v[2] = {1.0, 2.0}, d[2] = {0.0, 0.0};
    // The two doubles form one 16-byte field, so a cut anywhere in them gives the vector message
    // and not the one for single values.
    f.pod(quint64(1)).pod(quint32(9)).raw(v, 16, PODV).raw(d, 16, PODV);
    cases.push_back({"cell to two doubles", "A", f, 1, decodeInStore<CCIndex, Vector<2, double>>});
  }
  {
    Fields f;
    f.pod(quint64(1)).pod(qint32(1)).raw("\1\2\3\4", 4, CHAR).raw("\0\0\0\0", 4, CHAR);
    cases.push_back({"label colours", "A", f, 1, decodeInStore<int, Color<unsigned char>>});
  }
  {
    Fields f;
    const Vector<3, double> a(1, 2, 3), zero;
    f.pod(quint64(1)).pod(qint32(4)).pod(a).pod(a).pod(a).pod(zero).pod(zero).pod(zero);
    cases.push_back({"label axes", "A", f, 1, decodeInStore<int, SymmetricTensor>});
  }
  {
    Fields f;
    f.pod(quint64(1)).text("k").pod((unsigned char)1).pod((unsigned char)0);
    cases.push_back({"named flags", "A", f, 1, decodeInStore<QString, bool>});
  }
  {
    Fields f;
    // Two entries, one of them under an empty key and with a blob that starts with a zero byte;
    // the last empty text is the default.
    f.pod(quint64(2)).text("ab").text("xyz").text("").text(QByteArray("\0q", 2)).text("");
    cases.push_back({"named blobs", "A", f, 2, decodeInStore<QString, QByteArray>});
  }
  {
    Fields f;
    f.pod(quint64(1)).text("m");
    // The escapes are octal, so \10 is the single byte 8 and each literal holds four bytes. The
    // label has a two-byte UTF-8 letter, which lets a cut fall inside a character.
    colourMapRecord(f, 3, {"\1\2\3\4", "\5\6\7\10"},
                    {{3, "one", "Label \xc3\xa9", {0, 1}, {-2.0, 5.0}, 1}, {7, "", "", {2, 3}, {0.0, 0.5}, 0}});
    colourMapRecord(f, 1, {}, {defaultChannel});
    cases.push_back({"colour maps", "#ColorMaps#", f, 1, decodeInStore<QString, ColorMap>});
  }
  {
    Fields f;
    f.pod(quint64(3));
    for(int i = 0; i < 3; ++i)
      f.pod(quint32(10 + i)).pod(someRecord(i + 1));
    f.pod(CCIndexData());
    cases.push_back({"index records, parallel", "CCIndexData", f, 3, decodeInStore<CCIndex, CCIndexData>});
  }

  for(const Case& c : cases) {
    const QByteArray& bytes = c.fields.bytes;
    {
      // Bytes after the default must be ignored: the decode still succeeds, without an error line
      // and with every entry.
      const Decoded whole = c.decode(bytes + "surplus", c.name);
      EXPECT_EQ(whole.output.out, "") << c.what;
      EXPECT_EQ(whole.entries, c.entries) << c.what;
    }
    // An empty array means nothing is pending, so the cuts start at one byte.
    for(int n = 1; n < bytes.size(); ++n) {
      const Decoded d = c.decode(bytes.left(n), c.name);
      const std::string name = c.name.toStdString();
      // A cut exactly at a field's end belongs to the next field: in the label map fields end at
      // 8, 12, 16 and so on, and n = 8 picks the one ending at 12. The loop stops before the full
      // size, so a field always matches and messageAt never returns null here.
      EXPECT_EQ(d.output.out, "Error reading attribute " + name + ": " + c.fields.messageAt(n) + "\n")
        << c.what << ", cut at " << n;
      EXPECT_EQ(d.output.err, "Read error for attribute: " + name + ", clearing\n") << c.what << ", cut at " << n;
      EXPECT_EQ(d.entries, 0u) << c.what << ", cut at " << n;
      EXPECT_LE(d.largestAlloc, 4u * std::size_t(n) + FixedAllocation) << c.what << ", cut at " << n;
    }
  }
}

// Counts and lengths that promise far more than the payload holds: the reader message, and no
// allocation near the promised size.
TEST(Payload, OverlongCountsTable)
{
  struct Case {
    const char* what;
    QString name;
    Fields fields;
    Decoder decode;
    const char* message;
  };
  std::vector<Case> cases;
  {
    Fields f;
    // Multiplying 2^63 entries by 8 bytes each wraps to 0 in 64 bits, so a size check done by
    // multiplication would accept this count. One entry is really present; the second is where
    // reading must fail.
    f.pod(quint64(1) << 63).pod(qint32(5)).pod(qint32(7));
    cases.push_back({"entry count", "A", f, decodeInStore<int, int>, POD});
  }
  {
    Fields f;
    f.pod(~quint64(0));
    for(int i = 0; i < 2; ++i)
      f.pod(quint32(10 + i)).pod(someRecord(i));
    cases.push_back({"entry count, parallel", "CCIndexData", f, decodeInStore<CCIndex, CCIndexData>, POD});
  }
  {
    Fields f;
    // As a signed 32-bit number this length is -1, so the case covers both a huge size and a
    // negative one, with ten bytes actually present.
    f.pod(quint64(1)).text("k").pod(quint32(0xffffffff)).raw("0123456789", 10, CHAR);
    cases.push_back({"blob length", "A", f, decodeInStore<QString, QByteArray>, CHAR});
  }
  {
    Fields f;
    f.pod(quint64(1)).pod(quint32(0xfffffff0)).raw("name", 4, CHAR);
    cases.push_back({"key length", "A", f, decodeInStore<QString, bool>, CHAR});
  }
  {
    Fields f;
    // The eight bytes are two whole colours. The third is missing, and as colours are read as
    // characters the expected message is that of the character reader.
    f.pod(quint64(1)).text("m").pod(qint32(1)).pod(quint32(0xffffffff)).raw("\1\2\3\4\5\6\7\10", 8, CHAR);
    cases.push_back({"colour count", "#ColorMaps#", f, decodeInStore<QString, ColorMap>, CHAR});
  }
  {
    Fields f;
    f.pod(quint64(1)).text("m").pod(qint32(1)).pod(quint32(0)).pod(quint32(0xffffffff));
    cases.push_back({"channel count", "#ColorMaps#", f, decodeInStore<QString, ColorMap>, POD});
  }
  {
    Fields f;
    // Zero entries do not make eight bytes a complete payload, because the default must still
    // follow.
    f.pod(quint64(0));
    cases.push_back({"count 0 without the default", "A", f, decodeInStore<int, int>, POD});
  }

  // The OpenMP runtime takes its own pools in its first parallel region (1 MiB with clang's);
  // that happens before the measured reads.
  {
    Fields f;
    f.pod(quint64(2));
    for(int i = 0; i < 2; ++i)
      f.pod(quint32(10 + i)).pod(someRecord(i));
    f.pod(someRecord(0));
    decodeInStore<CCIndex, CCIndexData>(f.bytes, "CCIndexData");
  }
  for(const Case& c : cases) {
    const Decoded d = c.decode(c.fields.bytes, c.name);
    const std::string name = c.name.toStdString();
    EXPECT_EQ(d.output.out, "Error reading attribute " + name + ": " + c.message + "\n") << c.what;
    EXPECT_EQ(d.entries, 0u) << c.what;
    EXPECT_LE(d.largestAlloc, 4u * std::size_t(c.fields.bytes.size()) + FixedAllocation) << c.what;
  }
}

namespace {

// Equal sizes plus every entry of a found in b mean that b has no extra keys, so one pass is
// enough. Mismatches are counted and checked once, which keeps a broken decode from printing
// thousands of failures.
template <typename K, typename V>
void expectSameMap(const AttrMap<K, V>& a, const AttrMap<K, V>& b, const char* what)
{
  EXPECT_EQ(a.size(), b.size()) << what;
  EXPECT_EQ(encoded(a.defaultVal()), encoded(b.defaultVal())) << what;
  std::size_t wrong = 0;
  for(const auto& e : a) {
    const auto it = b.find(e.first);
    wrong += it == b.end() || encoded(it->second) != encoded(e.second);
  }
  EXPECT_EQ(wrong, 0u) << what;
}

// The payload may hold fewer than n entries: a repeated index overwrites its record, and records
// equal to the random default are left out.
QByteArray randomIndexPayload(int n, unsigned seed)
{
  Rng rng(seed);
  Attributes::Attribute<CCIndex, CCIndexData> source("CCIndexData");
  randomize(source.attrMap().defaultVal(), rng);
  for(int i = 0; i < n; ++i) {
    CCIndex c;
    randomize(c, rng);
    randomize(source.attrMap()[c], rng);
  }
  QByteArray bytes;
  source.write(bytes);
  return bytes;
}

} // namespace

TEST(PayloadDecode, ParallelEqualsSequentialAtOneAndAllThreads)
{
  using Attr = Attributes::Attribute<CCIndex, CCIndexData>;
  const QByteArray bytes = randomIndexPayload(20000, 5);
  Attr sequential("CCIndexData"), oneThread("CCIndexData"), allThreads("CCIndexData");
  ASSERT_TRUE(sequential.read(bytes, false, "CCIndexData"));
  // A fatal assertion inside a lambda leaves only the lambda, so the comparisons below run even if
  // one of these reads fails.
  withThreads(1, [&] { ASSERT_TRUE(oneThread.read(bytes, true, "CCIndexData")); });
  withThreads(0, [&] { ASSERT_TRUE(allThreads.read(bytes, true, "CCIndexData")); });
  // About a fifth of the records are new ones, and they drop out if the default is new as well.
  // That would leave some 16000 of 20000, hence the lower bound in place of an exact size.
  EXPECT_GT(sequential.size(), 15000u);
  expectSameMap(sequential.attrMap(), oneThread.attrMap(), "one thread");
  expectSameMap(sequential.attrMap(), allThreads.attrMap(), "all threads");
}

// Failures inside many threads' blocks: one report, false, and the store's clean-up follows.
TEST(PayloadDecode, ParallelFailureIsReportedOnce)
{
  struct Case {
    qint32 marker;
    bool parallel;
    const char* line;
  };
  // The sequential line ends in a full stop after "exception" and the parallel one does not; both
  // texts are compared exactly.
  const Case cases[] = {
    {-1, true, "Error reading attribute M: marked record\n"},
    {-2, true, "Error reading attribute M: Unknown exception\n"},
    {-2, false, "Error reading attribute M: Unknown exception.\n"},
  };
  for(const Case& c : cases) {
    Attributes::Attribute<CCIndex, Marked> source("M");
    // Markers sit at 250, 750 and so on up to 19750, 40 in all, spread over the whole payload so
    // that several threads can meet one. The other values start at 1, so none equals the default 0
    // and all 20000 entries are written.
    for(int i = 0; i < 20000; ++i)
      source.attrMap()[CCIndex(100 + i)].v = i % 500 == 250 ? c.marker : i + 1;
    QByteArray bytes;
    source.write(bytes);

    withThreads(0, [&] {
      Attributes::Attribute<CCIndex, Marked> target("M");
      bool ok = true;
      const Output o = captureOutput([&] { ok = target.read(bytes, c.parallel, "M"); });
      EXPECT_FALSE(ok);
      EXPECT_EQ(o.out, c.line);
      EXPECT_EQ(target.attrMap().defaultVal().v, 0) << "the default is read last";
    });
  }
}

// A payload cut inside entry k: the parallel decode keeps the same k entries and gives the same
// message as the sequential one.
TEST(PayloadDecode, TruncatedParallelMatchesSequential)
{
  const QByteArray bytes = randomIndexPayload(1000, 9);
  quint64 count = 0;
  std::memcpy(&count, bytes.constData(), 8);
  // A cell index takes 4 bytes and its record 64, so entry k starts at 8 + 68 * k.
  const int entry = 4 + 64;
  for(const int k : {0, 1, 2, 500, int(count) - 1, int(count)}) {
    // For k = 1 the cut is at 8 + 68 + 30 = 106, which is 26 bytes into the second entry's record.
    // When k is the count, all entries are whole and the cut falls 20 bytes into the default.
    const int cut = 8 + entry * k + (k == int(count) ? 20 : 30);
    const QByteArray part = bytes.left(cut);
    Attributes::Attribute<CCIndex, CCIndexData> sequential("CCIndexData"), parallel("CCIndexData");
    const Output s = captureOutput([&] { EXPECT_FALSE(sequential.read(part, false, "CCIndexData")); });
    withThreads(0, [&] {
      const Output p = captureOutput([&] { EXPECT_FALSE(parallel.read(part, true, "CCIndexData")); });
      EXPECT_EQ(p.out, s.out) << "entry " << k;
    });
    EXPECT_EQ(s.out, std::string("Error reading attribute CCIndexData: ") + POD + "\n");
    // Reading into an attribute directly keeps the entries decoded before the failure. The empty
    // map seen in the cut tests above is the store's doing.
    EXPECT_EQ(sequential.size(), std::size_t(k)) << "entry " << k;
    expectSameMap(sequential.attrMap(), parallel.attrMap(), "cut");
  }
}

// Maps large enough to be written in pieces on several threads give, at one thread and at all, the
// very bytes the earlier one-thread writer gave (their digests were taken from it): the entries in
// the map's order, those equal to the default left out. A key beyond 32 bits still refuses the
// whole payload.
TEST(PayloadWrite, LargeMapsKeepTheirBytesAtOneAndAllThreads)
{
  Attributes::Attribute<CCIndex, CCIndexData> records("CCIndexData");
  Attributes::Attribute<CCIndex, double> values("Signal");
  values.attrMap().defaultVal() = 2.0;
  for(unsigned i = 0; i < 30000; ++i) {
    // 7919 shares no factor with 30000, so k takes each value from 0 to 29999 exactly once, and
    // the product stays well within 32 bits.
    const unsigned k = (i * 7919u) % 30000u;  // a scrambled order of insertion
    CCIndexData& d = records.attrMap()[CCIndex(100 + 3 * k)];
    d.pos = Vector<3, double>(double(k), -0.5 * k, 1.0 / (1 + k));
    d.label = int(k % 17);
    d.selected = k % 5 == 0;
    // Resetting the record after filling it makes it equal to the default, so 2728 of the 30000
    // are left out. The other 27272 give 8 + 27272 * 68 + 64 = 1854568 bytes.
    if(k % 11 == 0)
      d = CCIndexData();
    // The 2308 multiples of 13 get the default 2.0, and so does k = 2000, where 0.001 * k is 2.0
    // too. That leaves 27691 entries, or 8 + 27691 * 12 + 8 = 332308 bytes.
    values.attrMap()[CCIndex(7 + k)] = k % 13 == 0 ? 2.0 : 0.001 * k;
  }
  auto digest = [](const QByteArray& b) {
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toStdString();
  };
  for(int threads : {1, 0}) {
    SCOPED_TRACE(threads);
    withThreads(threads, [&] {
      QByteArray a, b;
      ASSERT_TRUE(records.write(a));
      ASSERT_TRUE(values.write(b));
      EXPECT_EQ(a.size(), 1854568);
      EXPECT_EQ(digest(a), "1c93dfbf4107bc6673aae23627b39d8c6a3133ae60397e4a5ef3012d94bc3eca");
      EXPECT_EQ(b.size(), 332308);
      EXPECT_EQ(digest(b), "f37dbd89262aeab98cda580b53404fe3baae0de8d1c3911f382c121e4b3edb1f");
    });
  }
  // The value must differ from the default 2.0, because an entry that is left out has no key to
  // refuse.
  values.attrMap()[CCIndex(0x100000000UL)] = 1.0;
  withThreads(0, [&] {
    // The buffer starts with text in it to show that a refused write empties it and does not
    // merely leave it alone.
    QByteArray b("left over");
    EXPECT_FALSE(values.write(b));
    EXPECT_TRUE(b.isEmpty());
  });
}

// A cell index beyond 32 bits cannot be stored without aliasing another cell: the attribute
// refuses its payload instead.
TEST(Payload, CellIndexBeyond32BitsIsRefused)
{
  Attributes store;
  AttrMap<CCIndex, double>& signal = store.attrMap<CCIndex, double>("S");
  signal[CCIndex(0xffffffffUL)] = 1.0;
  QByteArray bytes;
  ASSERT_TRUE(store.savePayload("S", bytes)) << "the largest 32-bit index still fits";
  signal[CCIndex(0x100000000UL)] = 0.0;
  ASSERT_TRUE(store.savePayload("S", bytes)) << "an entry equal to the default is not written";
  // The same key now has a value that must be written, so the save fails. The earlier success left
  // bytes filled, which gives the check for emptiness its meaning.
  signal[CCIndex(0x100000000UL)] = 2.0;
  EXPECT_FALSE(store.savePayload("S", bytes));
  EXPECT_TRUE(bytes.isEmpty());
}

// An oriented key's orientation is 0 or 1; any other number is a damaged payload. Keys of both
// orientations of one cell are two entries.
TEST(Payload, OrientedKeys)
{
  using Key = ccf::OrientedObject<CCIndex>;
  Attributes::Attribute<Key, int> a("a");
  a.attrMap()[Key(CCIndex(7), ccf::POS)] = 1;
  a.attrMap()[Key(CCIndex(7), ccf::NEG)] = 2;
  QByteArray bytes;
  ASSERT_TRUE(a.write(bytes));
  const Decoded good = decodeInStore<Key, int>(bytes, "P");
  EXPECT_EQ(good.entries, 2u);
  EXPECT_EQ(good.output.out, "");

  QByteArray bad = bytes;
  // Offset 12 is the 8-byte count plus the 4-byte cell. Both keys have cell 7, so the test does
  // not depend on which of them is written first.
  bad[12] = 2;  // the first key's orientation
  const Decoded d = decodeInStore<Key, int>(bad, "P");
  EXPECT_EQ(d.entries, 0u);
  EXPECT_EQ(d.output.out, "Error reading attribute P: ReadAttr Bad orientation in attribute\n");

  Attributes store;
  store.attrMap<Key, double>("S")[Key(CCIndex(0x100000000UL), ccf::POS)] = 1.0;
  EXPECT_FALSE(store.savePayload("S", bytes)) << "the cell of a key must fit 32 bits";
}

// Flags are one byte, and any byte but 0 reads as true; the index record is its 64 bytes, with the
// padding written as zeros.
TEST(Payload, FlagBytesAndIndexRecords)
{
  {
    Attributes::Attribute<QString, bool> flags("F");
    // After the count come the key length 1, the letter 6B, the flag byte 07 and the default 00.
    ASSERT_TRUE(flags.read(fromHex("01 00 00 00 00 00 00 00 01 00 00 00 6B 07 00"), false, "F"));
    EXPECT_TRUE(flags.attrMap()["k"]);
  }
  {
    CCIndexData d;
    d.pos = Vector<3, double>(1.0, 0.0, 0.0);
    d.label = 7;
    d.selected = true;
    // Sets padding to something other than zero in memory, so that the zeros expected in the
    // payload must come from the writer.
    d.padding[1] = 0x55;
    Attributes::Attribute<CCIndex, CCIndexData> index("CCIndexData");
    index.attrMap()[CCIndex(6)] = d;
    QByteArray bytes;
    index.write(bytes);
    EXPECT_EQ(hex(bytes.mid(8, 4)), "06 00 00 00");
    EXPECT_EQ(hex(bytes.mid(12, 8)), "00 00 00 00 00 00 F0 3F");
    EXPECT_EQ(hex(bytes.mid(12 + 56, 8)), "07 00 00 00 01 00 00 00") << "label, flag, zero padding";
    // The count, one entry of 4 + 64 bytes and the 64-byte default make 140 bytes.
    EXPECT_EQ(bytes.size(), 8 + 68 + 64);
    EXPECT_EQ(bytes.right(64), QByteArray(64, '\0')) << "a new record is all zero";

    // Record offsets are counted from 12, past the count and the key; the flag is at 60, right
    // after the 4-byte label at 56. Reading and writing again must turn the 2 into 01 and drop the
    // stray 9.
    bytes[12 + 60] = 2;  // a flag byte other than 0 or 1
    bytes[12 + 62] = 9;  // stray padding
    Attributes::Attribute<CCIndex, CCIndexData> back("CCIndexData");
    ASSERT_TRUE(back.read(bytes, true, "CCIndexData"));
    EXPECT_TRUE(back.attrMap()[CCIndex(6)].selected);
    QByteArray again;
    back.write(again);
    EXPECT_EQ(hex(again.mid(12 + 56, 8)), "07 00 00 00 01 00 00 00");
  }
}
