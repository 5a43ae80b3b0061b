// The finite-element attributes in the mesh file: the byte images an independent Python reader
// sees, blocks made by an independent writer, save and reopen, damaged blocks, and the parallel
// decode.

#include "FemAttributes.h"

#include "StderrCapture.h"
#include "PythonOracle.h"
#include "ThreadCount.h"

#include "data/Mesh.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace vlt::test {
namespace {

using namespace vlt::fem;

// Gives every stored number of an element the next value of a count, in stored order; vertex
// indices too (as cells).
struct Sequence
{
  // Starting at 1 matters: no numbered field is left at 0, so a field that the writer or the
  // decoder skips cannot pass for a stored value.
  double next = 1;
  void operator()(double& d) { d = next++; }
  template <std::size_t N> void operator()(Vector<N, double>& v)
  {
    for(std::size_t i = 0; i < N; ++i)
      v[i] = next++;
  }
  void operator()(Matrix3d& m)
  {
    // The nine numbers follow the matrix's own memory order, so the count agrees with a writer
    // that copies data() straight through.
    for(std::size_t i = 0; i < 9; ++i)
      m.data()[i] = next++;
  }
  // Takes its numbers in the order ev1, ev2, evals; swapping two of these lines would break the
  // expected runs such as counting(1, 38).
  void operator()(SymmetricTensor& t)
  {
    (*this)(t.ev1());
    (*this)(t.ev2());
    (*this)(t.evals());
  }
  // Vertices draw from the same count as the numbers around them. The double holds small whole
  // numbers exactly, so the conversion to an index loses nothing.
  template <std::size_t n> void operator()(CCIndex (&vertices)[n])
  {
    for(CCIndex& c : vertices)
      c = CCIndex(std::size_t(next++));
  }
  // Passes on to the vector overload point by point, so the coordinates of one point stay next to
  // each other in the count.
  template <std::size_t n> void operator()(Point3d (&points)[n])
  {
    for(Point3d& p : points)
      (*this)(p);
  }
};

// The calls must follow the stored order of the record, because the image test expects a plain run
// from 1 to 38. With 28 numbers ahead of them, the three vertices get 29 to 31, restLen and
// origLen get 32 to 37, and thickness gets 38.
ElasticTriangle3 numberedTriangle()
{
  ElasticTriangle3 e;
  Sequence s;
  s(e.stress), s(e.strain), s(e.e2Dir), s(e.e2DirCurrent), s(e.kParDir), s(e.kParDirCurrent);
  s(e.vertices), s(e.restLen), s(e.origLen), s(e.thickness);
  return e;
}
// Same scheme with 70 numbers. The rest and original positions are arrays of points here, not edge
// lengths, and fill the last 36 places.
ElasticWedge6 numberedWedge()
{
  ElasticWedge6 e;
  Sequence s;
  s(e.stress), s(e.strain), s(e.e2Dir), s(e.e2DirCurrent), s(e.kParDir), s(e.kParDirCurrent);
  s(e.vertices), s(e.restPos), s(e.origPos);
  return e;
}
// Runs to 55. The two kPerDir vectors come before the vertices, as in the stored record, so a new
// field has to be inserted here at its stored place and not at the end.
ElasticTetra4 numberedTetra()
{
  ElasticTetra4 e;
  Sequence s;
  s(e.stress), s(e.strain), s(e.e2Dir), s(e.e2DirCurrent), s(e.kParDir), s(e.kParDirCurrent), s(e.kPerDir);
  s(e.kPerDirCurrent), s(e.vertices), s(e.restLen), s(e.origLen);
  return e;
}

// The values give each field's place in the record: label is tenth, ahead of the three kOrt
// fields, and kIsoStrainThresh comes before the other two thresholds.
GrowthExt numberedGrowth()
{
  GrowthExt g;
  g.kPar = 1, g.kPer = 2, g.kIso = 3, g.kParStrain = 4, g.kPerStrain = 5, g.kIsoStrain = 6;
  g.kIsoStrainThresh = 7, g.kParStrainThresh = 8, g.kPerStrainThresh = 9, g.label = 10;
  g.kOrt = 11, g.kOrtStrain = 12, g.kOrtStrainThresh = 13;
  return g;
}

// Copies the map into a temporary attribute and returns what its write produces: an 8-byte entry
// count, the entries, then the default. An entry that the writer treats as equal to the default is
// left out, so the count can be smaller than the map's size.
template <typename K, typename V> QByteArray payloadOf(const AttrMap<K, V>& map)
{
  Attributes::Attribute<K, V> attr("Payload");
  attr.attrMap() = map;
  QByteArray bytes;
  EXPECT_TRUE(attr.write(bytes));
  return bytes;
}

// The map keeps the type's own default, so a value equal to it may give a block without any entry.
template <typename V> QByteArray oneEntry(CCIndex key, const V& value)
{
  AttrMap<CCIndex, V> map;
  map[key] = value;
  return payloadOf(map);
}

// Gives one record without key or count. Comparing these bytes covers exactly what the file
// stores, works for NaN, and leaves out members that are not written, such as an element's
// vertexData.
template <typename V> QByteArray recordBytes(const V& value)
{
  QByteArray b;
  writeAttr(value, b);
  return b;
}

QJsonArray numbers(std::vector<double> values)
{
  QJsonArray a;
  for(double v : values)
    a.append(v);
  return a;
}

// Both ends are included: counting(1, 13) gives 13 values. Steps of 1 are exact in a double, so
// the last value is not missed; from greater than to gives an empty list.
std::vector<double> counting(double from, double to)
{
  std::vector<double> v;
  for(double x = from; x <= to; ++x)
    v.push_back(x);
  return v;
}

// Appends b to a and adds nothing up: {11} + counting(1, 38) is the key followed by 38 fields, 39
// numbers in all.
std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FemAttributes, ImagesAsAnIndependentReaderSeesThem)
{
  struct Case
  {
    const char* type;
    QByteArray bytes;
    int size;
    // Holds numbers only, which is why the block with a text key is checked separately below and
    // not through this table.
    std::vector<double> entry; // key, then the fields; empty for no entry
    std::vector<double> def;
  };
  const std::vector<double> zeros28(28, 0.0), zeros36(36, 0.0), zeros6(6, 0.0);
  AttrMap<QString, int> step;
  step["IndentStep"] = 3;
  // The value 0 equals the default of an int, so this entry is not written: 8 bytes of count and 4
  // of default make the 12 bytes expected below.
  AttrMap<QString, int> stepZero;
  stepZero["IndentStep"] = 0;
  Indentation marked;
  marked.indenterFace = true;
  Neumann traction;
  traction.direction = Point3d(1, 2, 3), traction.amount = 4, traction.label = 5;
  Dirichlet onlyY;
  onlyY.fixed = Point3i(0, 1, 0);

  // Each size is 8 bytes of count, then 4 bytes of key plus one record for each entry, then one
  // more record for the default. A pressure record takes 16 bytes, so an empty map gives 8 + 16 =
  // 24 and one entry gives 8 + 20 + 16 = 44.
  const std::vector<Case> cases = {
    {"TransIso", payloadOf(AttrMap<CCIndex, TransIsoMaterial>()), 48, {}, {100, 100, 0.3, 0}},
    {"Pressure", payloadOf(AttrMap<CCIndex, Pressure>()), 24, {}, {0, 0}},
    {"NamedInt", payloadOf(stepZero), 12, {}, {0}},
    {"TransIso", oneEntry(CCIndex(7), TransIsoMaterial(1.5, 2.5, 0.25, 9)), 92, {7, 1.5, 2.5, 0.25, 9}, {100, 100, 0.3, 0}},
    {"NeoHookean", oneEntry(CCIndex(8), NeoHookeanMaterial(3, 4, 2)), 76, {8, 3, 4, 2}, {100, 100, 0}},
    {"GrowthExt", oneEntry(CCIndex(9), numberedGrowth()), 220, std::vector<double>{9} + counting(1, 13),
     std::vector<double>(13, 0.0)},
    {"Pressure", oneEntry(CCIndex(3), Pressure{-2.5, 4}), 44, {3, -2.5, 4}, {0, 0}},
    // A pressure equal to the default's with another label is written.
    {"PressureEdge", oneEntry(CCIndex(4), PressureEdge{0, 1}), 44, {4, 0, 1}, {0, 0}},
    {"Neumann", oneEntry(CCIndex(5), traction), 92, {5, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}},
    {"Dirichlet", oneEntry(CCIndex(6), onlyY), 36, {6, 0, 1, 0}, {0, 0, 0}},
    {"Indentation", oneEntry(CCIndex(10), marked), 28, {10, 0, 1}, {0, 0}},
    {"Triangle", oneEntry(CCIndex(11), numberedTriangle()), 8 + 308 + 304, std::vector<double>{11} + counting(1, 38),
     zeros28 + std::vector<double>{0, 0, 0} + zeros6 + std::vector<double>{1}},
    {"Wedge", oneEntry(CCIndex(12), numberedWedge()), 8 + 564 + 560, std::vector<double>{12} + counting(1, 70),
     std::vector<double>(70, 0.0)},
    {"Tetra", oneEntry(CCIndex(13), numberedTetra()), 8 + 444 + 440, std::vector<double>{13} + counting(1, 55),
     std::vector<double>(55, 0.0)},
    // An element equal to the default is still written.
    {"Tetra", oneEntry(CCIndex(14), ElasticTetra4()), 8 + 444 + 440, std::vector<double>{14} + zeros36 + std::vector<double>(19, 0.0),
     std::vector<double>(55, 0.0)},
  };
  QJsonArray request;
  // Hex carries the raw bytes through JSON text, which cannot hold arbitrary bytes.
  for(const Case& c : cases)
    request.append(QJsonObject{{"type", c.type}, {"hex", QString::fromLatin1(c.bytes.toHex())}});
  // The counter's block is checked byte for byte: the key's length and UTF-8 bytes, value, default.
  const QByteArray stepBytes = payloadOf(step);
  // Numbers are little-endian: the count 1 in eight bytes, the length 10 in four, the ten letters,
  // then the value 3 and the default 0, 30 bytes together. This check stands ahead of the Python
  // call and so does not depend on it.
  EXPECT_EQ(stepBytes.toHex(), QByteArray("0100000000000000") + "0a000000" + QByteArray("IndentStep").toHex()
                                   + "03000000" + "00000000");

  const OracleResult r =
    runPython("tests/fem/setup/stored_forms.py", {"decode"}, QJsonDocument(request).toJson(QJsonDocument::Compact));
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray blocks = QJsonDocument::fromJson(r.out).array();
  // Stops here on a short or unparseable reply, since the loop pairs replies with cases by
  // position alone.
  ASSERT_EQ(blocks.size(), int(cases.size()));
  for(std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const QJsonObject b = blocks[int(i)].toObject();
    SCOPED_TRACE(std::string(c.type) + " case " + std::to_string(i));
    EXPECT_EQ(c.bytes.size(), c.size);
    EXPECT_EQ(b["size"].toInt(), c.size);
    EXPECT_TRUE(b["reservedZero"].toBool());
    // Compared without a tolerance: a default such as 0.3 has to come back from the reader's text
    // as the very same double.
    EXPECT_EQ(b["default"].toArray(), numbers(c.def));
    const QJsonArray entries = b["entries"].toArray();
    // An ASSERT, because entries[0] is read next and needs to exist.
    ASSERT_EQ(entries.size(), c.entry.empty() ? 0 : 1);
    if(!c.entry.empty()) {
      EXPECT_EQ(entries[0].toArray(), numbers(c.entry));
    }
  }
}

// The map under name after its pending bytes were decoded, with what the decode printed.
template <typename K, typename V> struct Decoded
{
  // Points into the store that decoded it, so it may only be used while that store lives.
  AttrMap<K, V>* map = nullptr;
  std::string out, err;
};
template <typename K, typename V>
Decoded<K, V> decodePending(Attributes& store, const QString& name, const QByteArray& bytes)
{
  // Puts the bytes where a freshly opened mesh would have them pending; the first typed request
  // below is what decodes them.
  store.attrBytes[name] = bytes;
  Decoded<K, V> d;
  // Both captures have to exist before the request, because the decode prints while attrMap runs.
  StdoutCapture out;
  StderrCapture err;
  d.map = &store.attrMap<K, V>(name);
  d.out = out.text();
  d.err = err.text();
  return d;
}

TEST(FemAttributes, BlocksOfAnIndependentWriterDecode)
{
  const OracleResult r = runPython("tests/fem/setup/stored_forms.py", {"make"});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject made = QJsonDocument::fromJson(r.out).object();
  // A name missing from the script's reply gives an empty block, which then fails the checks on
  // the decoded values.
  const auto block = [&](const char* name) { return QByteArray::fromHex(made[name].toString().toLatin1()); };
  Attributes store;

  const auto twice = decodePending<CCIndex, Pressure>(store, "Twice", block("twice"));
  // A decode that succeeds reports on stderr with the number of entries in the map; a damaged
  // block gives the \"clearing\" line instead.
  EXPECT_EQ(twice.err, "Loaded attribute: Twice, Size:1\n");
  EXPECT_EQ((*twice.map)[CCIndex(5)], (Pressure{2.0, 2}));

  const auto trailing = decodePending<CCIndex, Dirichlet>(store, "Fixed", block("trailing"));
  // Decode errors are printed to stdout, so an empty text here means that the block was accepted.
  EXPECT_EQ(trailing.out, "");
  EXPECT_EQ((*trailing.map)[CCIndex(3)].fixed, Point3i(0, 1, 0));

  // The stored default is read on both the sequential and the parallel path, and each has to bring
  // it back.
  for(bool parallel : {false, true}) {
    Attributes::Attribute<CCIndex, GrowthExt> growth("Growth");
    ASSERT_TRUE(growth.read(block("default"), parallel, "Growth"));
    GrowthExt expected;
    // The fields not named here stay 0, so the comparison also shows that nothing was read into a
    // neighbouring field.
    expected.kPar = 0.5, expected.kIsoStrainThresh = 0.125, expected.label = 4, expected.kOrt = 0.25;
    EXPECT_EQ(growth.attrMap().defaultVal(), expected);
    // An absent cell reads as the stored default.
    const auto& stored = growth.attrMap();
    // The const reference selects the const lookup, which answers for cell 77 without adding an
    // entry.
    EXPECT_EQ(stored[CCIndex(77)], expected);
  }

  // A NaN entry never equals the default, NaN or not: it is written again.
  Attributes::Attribute<CCIndex, Pressure> nan("NaN");
  ASSERT_TRUE(nan.read(block("nan"), false, "NaN"));
  EXPECT_TRUE(std::isnan(nan.attrMap().defaultVal().value));
  QByteArray again;
  nan.write(again);
  // Bytes are compared because a NaN is unequal even to itself. The result of write needs no check
  // of its own: a failed write would not give these bytes.
  EXPECT_EQ(again, block("nan"));

  // Reserved bytes never reach the record and are written back as zero.
  Attributes::Attribute<CCIndex, TransIsoMaterial> material("Material");
  ASSERT_TRUE(material.read(block("reserved"), false, "Material"));
  EXPECT_EQ(material.attrMap()[CCIndex(2)], TransIsoMaterial(10, 20, 0.4, 3));
  // Offset 12 lies behind the 8-byte count and the 4-byte key, so these are the first eight bytes
  // of the record.
  EXPECT_EQ(payloadOf(material.attrMap()).mid(12, 8), QByteArray(8, '\0'));
  // The read record still works as a material object (its own header untouched).
  const Material& base = material.attrMap()[CCIndex(2)];
  // dynamic_cast needs the object's own type information. Had the decode copied the stored record
  // over the whole object, the reserved bytes would have replaced it and this cast could not work.
  EXPECT_NE(dynamic_cast<const TransIsoMaterial*>(&base), nullptr);
  Attributes::Attribute<CCIndex, Indentation> mark("Mark");
  ASSERT_TRUE(mark.read(block("mark"), false, "Mark"));
  EXPECT_EQ(mark.attrMap()[CCIndex(4)], (Indentation{6, true}));
  // Compared with a block built from scratch, so one read and write has to end in the standard
  // bytes, padding and default included.
  EXPECT_EQ(payloadOf(mark.attrMap()), oneEntry(CCIndex(4), Indentation{6, true}));

  const auto keys = decodePending<QString, int>(store, "CCIndexData", block("keys"));
  EXPECT_EQ(keys.map->size(), 2u);
  EXPECT_EQ((*keys.map)["Indent"], 3);
  // An empty text is a valid key of length 0 and stays apart from the other key.
  EXPECT_EQ((*keys.map)[""], 4);
}

// Every attribute type with a map of three entries and a changed default, and the texts a block
// of that type may fail with.
struct Kind
{
  QString name;
  std::function<QByteArray()> block;
  // The real key and value types are hidden behind this signature so that all kinds fit in one
  // list. For that reason the map pointer in the result is null and only the two texts are of use.
  std::function<Decoded<int, int>(Attributes&, const QString&, const QByteArray&)> decode;
  std::vector<std::string> messages;
};

template <typename K, typename V> Kind kindOf(const char* name, std::vector<std::pair<K, V>> entries, V def,
                                              std::vector<std::string> messages)
{
  Kind k;
  k.name = name;
  // Captures by copy, since the function object outlives the arguments of kindOf.
  k.block = [=] {
    AttrMap<K, V> map;
    for(const auto& e : entries)
      map[e.first] = e.second;
    map.defaultVal() = def;
    return payloadOf(map);
  };
  k.decode = [](Attributes& store, const QString& n, const QByteArray& bytes) {
    const Decoded<K, V> d = decodePending<K, V>(store, n, bytes);
    // The callers feed damaged or empty bytes only, so the checks on the map are made here, where
    // its type is still known: no entry read before the damage may remain, and the default must be
    // that of V again.
    EXPECT_TRUE(d.map->empty());
    // Either form of equality is enough; the stored bytes decide where payloadEqual does not hold
    // between two default values.
    EXPECT_TRUE(payloadEqual(d.map->defaultVal(), V()) || recordBytes(d.map->defaultVal()) == recordBytes(V()));
    return Decoded<int, int>{nullptr, d.out, d.err};
  };
  k.messages = messages;
  return k;
}

std::vector<Kind> everyKind()
{
  const std::string pod = "ReadPOD Error reading past end of attribute";
  const std::string vec = "ReadPODVector Error reading past end of attribute";
  const std::string chr = "ReadChar Error reading past end of attribute";
  const auto c = [](int i) { return CCIndex(std::size_t(i)); };
  // The changed defaults differ from the entries, or belong to element types, which are written
  // even when equal. So each block really holds three entries, and the cuts fall inside keys,
  // records and the default. A material or a text key can also fail in ReadChar, and the elements
  // in ReadPODVector.
  return {
    kindOf<CCIndex, TransIsoMaterial>("Material", {{c(5), {1, 2, 0.1, 1}}, {c(6), {3, 4, 0.2, 2}}, {c(7), {5, 6, 0.3, 3}}},
                                      {7, 8, 0.4, 4}, {pod, chr}),
    kindOf<CCIndex, NeoHookeanMaterial>("Neo", {{c(5), {1, 2, 1}}, {c(6), {3, 4, 2}}, {c(7), {5, 6, 3}}}, {7, 8, 4},
                                        {pod, chr}),
    kindOf<CCIndex, GrowthExt>("Growth", {{c(5), numberedGrowth()}, {c(6), GrowthExt()}, {c(9), numberedGrowth()}},
                               GrowthExt{{0.5, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 0}, {pod}),
    kindOf<CCIndex, Pressure>("Pressure", {{c(5), {1, 1}}, {c(6), {2, 2}}, {c(7), {3, 3}}}, {9, 9}, {pod}),
    kindOf<CCIndex, PressureEdge>("Edge", {{c(5), {1, 1}}, {c(6), {2, 2}}, {c(7), {3, 3}}}, {9, 9}, {pod}),
    kindOf<CCIndex, Neumann>("Neumann",
                             {{c(5), {Point3d(1, 0, 0), 1, 1}}, {c(6), {Point3d(0, 1, 0), 2, 2}},
                              {c(7), {Point3d(0, 0, 1), 3, 3}}},
                             {Point3d(1, 1, 1), 9, 9}, {pod}),
    kindOf<CCIndex, Dirichlet>("Dirichlet", {{c(5), {Point3i(1, 0, 0)}}, {c(6), {Point3i(0, 2, 0)}}, {c(7), {Point3i(0, 0, 3)}}},
                               {Point3i(1, 1, 1)}, {pod}),
    kindOf<CCIndex, Indentation>("Indentation", {{c(5), {1, true}}, {c(6), {2, false}}, {c(7), {3, true}}}, {4, true},
                                 {pod}),
    kindOf<CCIndex, ElasticTriangle3>("Triangles",
                                      {{c(5), numberedTriangle()}, {c(6), ElasticTriangle3()}, {c(7), numberedTriangle()}},
                                      numberedTriangle(), {pod, vec}),
    kindOf<CCIndex, ElasticWedge6>("Wedges", {{c(5), numberedWedge()}, {c(6), ElasticWedge6()}, {c(7), numberedWedge()}},
                                   numberedWedge(), {pod, vec}),
    kindOf<CCIndex, ElasticTetra4>("Tetras", {{c(5), numberedTetra()}, {c(6), ElasticTetra4()}, {c(7), numberedTetra()}},
                                   numberedTetra(), {pod, vec}),
    kindOf<QString, int>("IndentStep", {{"IndentStep", 3}, {"Other", 4}, {"", 5}}, 1, {pod, chr}),
  };
}

TEST(FemAttributes, ABlockCutAnywhereReadsAsEmptyAndIsSavedAgainAsItWas)
{
  for(const Kind& k : everyKind()) {
    const QByteArray whole = k.block();
    // Tries each proper prefix: the wedge block alone has 8 + 3 * 564 + 560 = 2260 bytes and so
    // 2259 cuts. Length 0 is left out, because an empty block counts as nothing to decode and
    // prints no error.
    for(int cut = 1; cut < whole.size(); ++cut) {
      SCOPED_TRACE(k.name.toStdString() + " cut at " + std::to_string(cut));
      // A new store for each cut, so that no map decoded earlier under this name answers the
      // request.
      Attributes store;
      const QByteArray part = whole.left(cut);
      const Decoded<int, int> d = k.decode(store, k.name, part);
      const std::string prefix = "Error reading attribute " + k.name.toStdString() + ": ";
      bool known = false;
      // Accepts any message the kind may give; the next test pins down which position gives which
      // one.
      for(const std::string& m : k.messages)
        known = known || d.out == prefix + m + "\n";
      EXPECT_TRUE(known) << d.out;
      EXPECT_EQ(d.err, "Read error for attribute: " + k.name.toStdString() + ", clearing\n");
      QByteArray saved;
      // The damaged bytes have to come back unchanged although the map reads as empty, so opening
      // and saving a mesh loses nothing. This must be checked before the second request, which
      // overwrites the store's attrBytes entry with an empty array.
      ASSERT_TRUE(store.savePayload(k.name, saved));
      EXPECT_EQ(saved, part);
      // A second request decodes nothing and prints nothing.
      const Decoded<int, int> again = k.decode(store, k.name, QByteArray());
      EXPECT_EQ(again.out + again.err, "");
    }
  }
}

TEST(FemAttributes, WhereABlockEndsDecidesTheMessage)
{
  const auto c = [](int i) { return CCIndex(std::size_t(i)); };
  AttrMap<CCIndex, ElasticTriangle3> triangles;
  for(int i = 5; i < 8; ++i)
    triangles[c(i)] = numberedTriangle();
  AttrMap<QString, int> step;
  step["IndentStep"] = 3;
  QByteArray pastEnd = payloadOf(step);
  // Changes the low byte of the length from 10 to 200, while only 18 bytes follow the length
  // field.
  pastEnd[8] = char(200); // the key's length points past the end
  const auto check = [](const std::string& got, const char* name, const char* message) {
    EXPECT_EQ(got, std::string("Error reading attribute ") + name + ": " + message + " Error reading past end of attribute\n");
  };
  Attributes s;
  // Without its last byte the empty material block still holds the count and nearly the whole
  // default, so the failure comes at the very end of the default record. Materials end with a
  // ReadChar, growth records with a ReadPOD.
  check(decodePending<CCIndex, TransIsoMaterial>(s, "M", payloadOf(AttrMap<CCIndex, TransIsoMaterial>()).chopped(1)).out,
        "M", "ReadChar");
  check(decodePending<CCIndex, GrowthExt>(s, "G", payloadOf(AttrMap<CCIndex, GrowthExt>()).chopped(1)).out, "G",
        "ReadPOD");
  // The third entry of a membrane block starts at 8 + 2 * 308; its key, stress rows, vertex block.
  const QByteArray block = payloadOf(triangles);
  // An entry is 4 bytes of key and 304 of record, so the third one begins at byte 624.
  const int third = 8 + 2 * 308;
  // Two bytes into the key.
  check(decodePending<CCIndex, ElasticTriangle3>(s, "T1", block.left(third + 2)).out, "T1", "ReadPOD");
  // 30 bytes into the 28 leading doubles, which are read as one vector of 224 bytes.
  check(decodePending<CCIndex, ElasticTriangle3>(s, "T2", block.left(third + 4 + 30)).out, "T2", "ReadPODVector");
  // Past those 224 bytes and 8 bytes into the 24 that hold the vertices, so the numbers before
  // them were read in full.
  check(decodePending<CCIndex, ElasticTriangle3>(s, "T3", block.left(third + 4 + 224 + 8)).out, "T3", "ReadPOD");
  check(decodePending<QString, int>(s, "S1", pastEnd).out, "S1", "ReadChar");
  // Keeps the count and two of the four bytes of the key's length, so the length itself cannot be
  // read.
  check(decodePending<QString, int>(s, "S2", payloadOf(step).left(10)).out, "S2", "ReadPOD");
}

TEST(FemAttributes, ATypeChangeWarnsOnceAndASecondRequestIsSilent)
{
  Attributes store;
  store.attrMap<CCIndex, Pressure>("Load")[CCIndex(5)] = Pressure{1, 1};
  {
    StderrCapture err;
    // Asking for the name with another value type drops the old map, so the pressure stored for
    // cell 5 is gone and the new map starts empty.
    const auto& replaced = store.attrMap<CCIndex, Neumann>("Load");
    EXPECT_TRUE(replaced.empty());
    EXPECT_EQ(err.text(), "Warning, changing type for attribute: Load\n");
  }
  // The first capture ended with the block above, so this one sees only what the second request
  // prints.
  StderrCapture err;
  StdoutCapture out;
  store.attrMap<CCIndex, Neumann>("Load");
  EXPECT_EQ(err.text() + out.text(), "");
}

// The element and record maps must decode alike on one thread and on all, and like the
// sequential decode.
template <typename V> void expectParallelAgrees(const V& a, const V& b)
{
  AttrMap<CCIndex, V> map;
  for(int i = 0; i < 2000; ++i)
    map[CCIndex(std::size_t(5 + 3 * i))] = i % 2 ? a : b;
  map.defaultVal() = a;
  const QByteArray bytes = payloadOf(map);
  Attributes::Attribute<CCIndex, V> sequential("CCIndexData");
  ASSERT_TRUE(sequential.read(bytes, false, "CCIndexData"));
  // 1 is a single thread and 0 stands for all of them.
  for(int threads : {1, 0})
    withThreads(threads, [&] {
      Attributes::Attribute<CCIndex, V> parallel("CCIndexData");
      ASSERT_TRUE(parallel.read(bytes, true, "CCIndexData"));
      // The size goes first: a cell missing from the parallel map would read as the default, which
      // for half of the cells is the right value and would hide the loss.
      ASSERT_EQ(parallel.size(), sequential.size());
      EXPECT_EQ(recordBytes(parallel.attrMap().defaultVal()), recordBytes(a));
      for(const auto& e : sequential.attrMap())
        EXPECT_EQ(recordBytes(parallel.attrMap()[e.first]), recordBytes(e.second));
    });
}

TEST(FemAttributes, TheParallelDecodeAgreesWithTheSequentialOne)
{
  expectParallelAgrees(numberedTriangle(), ElasticTriangle3());
  expectParallelAgrees(numberedWedge(), ElasticWedge6());
  expectParallelAgrees(numberedTetra(), ElasticTetra4());
  expectParallelAgrees(TransIsoMaterial(1, 2, 0.3, 4), TransIsoMaterial(5, 6, 0.1, 2));
  expectParallelAgrees(numberedGrowth(), GrowthExt());
  expectParallelAgrees(Indentation{1, true}, Indentation{2, false});
}

QByteArray savedMesh(Mesh& mesh)
{
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value; after
  // a failure the caller gets whatever was written so far.
  EXPECT_TRUE(mesh.write(buffer, false)) << mesh.lastError().toStdString();
  return buffer.data();
}

bool openMesh(Mesh& mesh, const QByteArray& bytes)
{
  QBuffer buffer;
  // setData has to come before open, since QBuffer ignores it on an open buffer.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return mesh.read(buffer, false);
}

template <typename V> void expectSameRecords(Mesh& a, Mesh& b, const QString& name)
{
  const AttrMap<CCIndex, V>& x = a.attributes.attrMap<CCIndex, V>(name);
  // Const references keep the lookups below from adding entries to either map; a cell missing from
  // b would read as the default, so the sizes are compared as well.
  const AttrMap<CCIndex, V>& y = b.attributes.attrMap<CCIndex, V>(name);
  SCOPED_TRACE(name.toStdString());
  EXPECT_EQ(x.size(), y.size());
  EXPECT_EQ(recordBytes(x.defaultVal()), recordBytes(y.defaultVal()));
  for(const auto& e : x)
    EXPECT_EQ(recordBytes(e.second), recordBytes(y[e.first]));
}

TEST(FemAttributes, EveryRecordTypeSurvivesSaveAndReopen)
{
  Mesh a;
  Attributes& s = a.attributes;
  s.attrMap<CCIndex, TransIsoMaterial>("Material")[CCIndex(5)] = TransIsoMaterial(1, 2, 0.1, 3);
  s.attrMap<CCIndex, NeoHookeanMaterial>("Neo")[CCIndex(6)] = NeoHookeanMaterial(4, 5, 6);
  s.attrMap<CCIndex, GrowthExt>("Growth")[CCIndex(7)] = numberedGrowth();
  s.attrMap<CCIndex, Pressure>("Pressure")[CCIndex(8)] = Pressure{2, 1};
  // A default changed by the user has to be stored too, not just the entries.
  s.attrMap<CCIndex, Pressure>("Pressure").defaultVal() = Pressure{0.5, 0};
  s.attrMap<CCIndex, PressureEdge>("Pressure Edge")[CCIndex(8)] = PressureEdge{3, 2};
  s.attrMap<CCIndex, Neumann>("Neumann")[CCIndex(9)] = Neumann{Point3d(0, 0, 1), 2, 7};
  s.attrMap<CCIndex, Dirichlet>("Dirichlet")[CCIndex(10)] = Dirichlet{Point3i(0, 1, 0)};
  // Differs from the default in the flag alone, which must be enough for the entry to be written.
  s.attrMap<CCIndex, Indentation>("Indentation")[CCIndex(11)] = Indentation{0, true};
  s.attrMap<QString, int>("IndentStep")["IndentStep"] = 3;
  // Equal to the default, so the save drops it and the reopened map is empty.
  s.attrMap<QString, int>("ExtensometerStep")["ExtensometerStep"] = 0;
  s.attrMap<CCIndex, ElasticTriangle3>("Triangles")[CCIndex(12)] = numberedTriangle();
  s.attrMap<CCIndex, ElasticWedge6>("Wedges")[CCIndex(13)] = numberedWedge();
  s.attrMap<CCIndex, ElasticTetra4>("Tetras")[CCIndex(14)] = numberedTetra();
  // Equal to the default as well, but elements are written regardless; the size of 2 checked below
  // depends on it.
  s.attrMap<CCIndex, ElasticTetra4>("Tetras")[CCIndex(15)] = ElasticTetra4();
  const QByteArray file = savedMesh(a);

  Mesh b;
  // Lives to the end of the test and swallows the load line of each attribute, as these are
  // printed at the first request and not when the file is opened.
  StderrCapture quiet;
  ASSERT_TRUE(openMesh(b, file)) << b.lastError().toStdString();
  expectSameRecords<TransIsoMaterial>(a, b, "Material");
  expectSameRecords<NeoHookeanMaterial>(a, b, "Neo");
  expectSameRecords<GrowthExt>(a, b, "Growth");
  expectSameRecords<Pressure>(a, b, "Pressure");
  expectSameRecords<PressureEdge>(a, b, "Pressure Edge");
  expectSameRecords<Neumann>(a, b, "Neumann");
  expectSameRecords<Dirichlet>(a, b, "Dirichlet");
  expectSameRecords<Indentation>(a, b, "Indentation");
  expectSameRecords<ElasticTriangle3>(a, b, "Triangles");
  expectSameRecords<ElasticWedge6>(a, b, "Wedges");
  expectSameRecords<ElasticTetra4>(a, b, "Tetras");
  const auto& pressure = b.attributes.attrMap<CCIndex, Pressure>("Pressure");
  EXPECT_EQ(pressure.defaultVal(), (Pressure{0.5, 0}));
  // The two counters are checked by hand: they have text keys, which expectSameRecords does not
  // take, and one of them changes its size on the way.
  auto& indentStep = b.attributes.attrMap<QString, int>("IndentStep");
  EXPECT_EQ(indentStep["IndentStep"], 3);
  const auto& extensometerStep = b.attributes.attrMap<QString, int>("ExtensometerStep");
  EXPECT_EQ(extensometerStep.size(), 0u);
  // Elements come back with their vertices and without solver pointers.
  const ElasticTetra4& tetra = b.attributes.attrMap<CCIndex, ElasticTetra4>("Tetras")[CCIndex(14)];
  EXPECT_EQ(tetra.vertices[3], numberedTetra().vertices[3]);
  for(std::size_t i = 0; i < ElasticTetra4::nodeCount; ++i)
    EXPECT_EQ(tetra.vertexData[i], nullptr);
  const auto& tetras = b.attributes.attrMap<CCIndex, ElasticTetra4>("Tetras");
  EXPECT_EQ(tetras.size(), 2u);

  // Saving the reopened mesh gives the same file again.
  const QByteArray second = savedMesh(b);
  EXPECT_EQ(second, file);

  // A cell index beyond 32 bits refuses the save instead of aliasing another cell.
  Mesh wide;
  // The index is 4294967296. Its low 32 bits are 0, so a key cut to the file's four bytes would
  // name cell 0.
  wide.attributes.attrMap<CCIndex, Pressure>("Pressure")[CCIndex(std::size_t(1) << 32)] = Pressure{1, 1};
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // Calls write directly, because savedMesh expects success.
  EXPECT_FALSE(wide.write(buffer, false));
  EXPECT_NE(wide.lastError().indexOf("does not fit the mesh file"), -1) << wide.lastError().toStdString();
}

} // namespace
} // namespace vlt::test
