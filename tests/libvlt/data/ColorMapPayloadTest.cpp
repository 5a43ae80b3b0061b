/*
 * Checks how colour maps are written to bytes and read back. Random and hand-made maps go through
 * an attribute's write and a store's decoding, and are compared by their serialized form. A
 * payload put together by hand then pins down the reading rules: repeated names, zero bytes inside
 * texts, and a read that fails.
 */
#include "DataTestUtil.h"

#include "data/Attributes.h"
#include "io/ColorMapPayload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace vlt;
using namespace testutil;

namespace {

using Rng = std::mt19937_64;
using ColorMaps = Attributes::Attribute<QString, ColorMap>;

// Comparing bytes instead of maps leaves out the fields that are not stored, and lets a NaN bound
// match itself, which == on doubles would not.
QByteArray encoded(const ColorMap& cm)
{
  QByteArray b;
  writeAttr(cm, b);
  return b;
}

// Gives 0 to 9 characters, some of them taking two or three bytes in UTF-8, so a length counted in
// characters instead of bytes would break the round trip.
QString randomText(Rng& rng)
{
  static const QString alphabet = QString::fromUtf8("abcXYZ 09#\u00e9\u00df\u4e2d");
  QString s;
  for(int i = int(rng() % 10); i > 0; --i)
    s += alphabet[int(rng() % alphabet.size())];
  return s;
}

ColorMap randomColorMap(Rng& rng)
{
  ColorMap cm;
  // The type and the channel codes take any 32-bit value, so reading must carry unknown ones
  // through unchanged.
  cm.type = ColorMap::CMType(qint32(rng()));
  cm.colors.resize(rng() % 300);
  for(auto& c : cm.colors)
    c = Color<unsigned char>(rng() % 256, rng() % 256, rng() % 256, rng() % 256);
  cm.channels.resize(rng() % 6);
  for(auto& ch : cm.channels) {
    ch.code = qint32(rng());
    ch.name = randomText(rng);
    ch.label = randomText(rng);
    ch.indices = Vector<2, int>(int(rng()), int(rng()));
    // Scaling by a power of two keeps the bounds finite, for example 999 / 8 = 124.875; NaN gets
    // its own map in the round trip.
    ch.bounds = Vector<2, double>(std::ldexp(double(rng() % 1000), -3), std::ldexp(double(rng()), -40));
    ch.visible = rng() % 2;
  }
  return cm;
}

} // namespace

TEST(ColorMapPayload, DefaultColorMap)
{
  ColorMap cm;
  EXPECT_EQ(cm.type, 1);
  EXPECT_TRUE(cm.colors.empty());
  EXPECT_EQ(cm.emptyColor, Color<unsigned char>(32, 32, 32, 255));
  EXPECT_FALSE(cm.flag);
  cm.channels.resize(3);
  for(const auto& ch : cm.channels) {
    EXPECT_EQ(ch.code, 3);
    EXPECT_TRUE(ch.name.isEmpty() && ch.label.isEmpty());
    EXPECT_EQ(ch.indices, (Vector<2, int>(-1, -1)));
    EXPECT_EQ(ch.bounds, (Vector<2, double>(0.0, 1.0)));
    EXPECT_TRUE(ch.visible);
  }
}

// Random colour maps through write, the store and back. Entries equal to the default, also those
// that differ only in what is not stored, are left out; what is read back has the empty colour
// and flag of a new colour map.
TEST(ColorMapPayload, RandomRoundTrip)
{
  // A fixed seed gives the same maps on every run.
  Rng rng(17);
  ColorMaps source("#ColorMaps#");
  auto& map = source.attrMap();
  std::vector<QString> stored, omitted;
  // Every fifth map is a default one: 12 of the 60 are left out and 48 stored. With the three
  // special maps below, 51 entries are expected.
  for(int i = 0; i < 60; ++i) {
    // The number in front keeps the names distinct even when the random text is empty.
    const QString name = QString("map %1 ").arg(i) + randomText(rng);
    ColorMap cm = i % 5 == 0 ? ColorMap() : randomColorMap(rng);
    cm.emptyColor = Color<unsigned char>(128, 128, 128, 255);
    cm.flag = i % 2;
    map[name] = cm;
    (i % 5 == 0 ? omitted : stored).push_back(name);
  }
  ColorMap big;
  big.colors.resize(256, Color<unsigned char>(1, 2, 3, 4));
  big.channels.resize(5);
  big.channels[4].label = "last";
  map["big"] = big;
  stored.push_back("big");
  // A new colour map already has channels, so one without them differs from the default and must
  // be stored.
  ColorMap bare;
  bare.channels.clear();
  map["no channels"] = bare;
  stored.push_back("no channels");
  ColorMap nan;
  nan.channels[0].bounds[1] = std::numeric_limits<double>::quiet_NaN();
  map["nan bound"] = nan;
  stored.push_back("nan bound");

  QByteArray bytes;
  ASSERT_TRUE(source.write(bytes));
  // The payload starts with the number of entries as 64 bits, and only the entries really written
  // may count.
  quint64 count = 0;
  std::memcpy(&count, bytes.constData(), 8);
  EXPECT_EQ(count, stored.size());

  Attributes store;
  store.attrBytes["#ColorMaps#"] = bytes;
  // The access alone creates the null object that, with the bytes, makes the attribute pending.
  store.attrObjects["#ColorMaps#"];
  AttrMap<QString, ColorMap>* decoded = nullptr;
  captureOutput([&] { decoded = &store.attrMap<QString, ColorMap>("#ColorMaps#"); });
  ASSERT_EQ(decoded->size(), stored.size());
  for(const QString& name : stored) {
    // Looked up with find, since [] would insert a missing name and hide the loss.
    const auto it = decoded->find(name);
    ASSERT_NE(it, decoded->end()) << name.toStdString();
    EXPECT_EQ(encoded(it->second), encoded(map[name])) << name.toStdString();
    EXPECT_EQ(it->second.emptyColor, Color<unsigned char>(32, 32, 32, 255));
    EXPECT_FALSE(it->second.flag);
  }
  for(const QString& name : omitted)
    EXPECT_EQ(decoded->count(name), 0u) << name.toStdString();
  EXPECT_EQ((*decoded)["big"].colors.size(), 256u);
  EXPECT_EQ((*decoded)["big"].channels.size(), 5u);
  EXPECT_EQ((*decoded)["big"].channels[4].label, "last");
  EXPECT_TRUE((*decoded)["no channels"].channels.empty());
}

TEST(ColorMapPayload, ReadingRules)
{
  const auto record = [](QByteArray& b, const ColorMap& cm) { writeAttr(cm, b); };
  ColorMap red;
  red.colors.push_back(Color<unsigned char>(255, 0, 0, 255));
  ColorMap blue;
  blue.colors.push_back(Color<unsigned char>(0, 0, 255, 255));
  ColorMap labelled;
  labelled.channels[0].label = "x";

  // A name twice keeps the later map; texts end at a zero byte.
  QByteArray bytes;
  // The layout is the count, then a name and a map for each of the three entries, then one more
  // map, the attribute's default.
  writePOD(quint64(3), bytes);
  writeAttr(QString("m"), bytes);
  record(bytes, red);
  writeAttr(QString("m"), bytes);
  record(bytes, blue);
  writeAttr(QByteArray("ab\0cd", 5), bytes);
  QByteArray withZero;
  record(withZero, labelled);
  // Turns the label's length from 1 into 3 and its text from "x" into x, zero, y. All three bytes
  // must be consumed, or what follows is read from the wrong place, yet the label ends up as "x".
  withZero.replace(QByteArray("\1\0\0\0x", 5), QByteArray("\3\0\0\0x\0y", 7));
  bytes += withZero;
  record(bytes, ColorMap());

  ColorMaps a("#ColorMaps#"), b("#ColorMaps#");
  ASSERT_TRUE(a.read(bytes, false, "#ColorMaps#"));
  ASSERT_TRUE(b.read(bytes, true, "CCIndexData")) << "colour maps always read one after the other";
  EXPECT_EQ(a.attrMap()["m"], blue);
  EXPECT_EQ(a.attrMap()["ab"], labelled);
  // Three entries were read but "m" came twice, so two remain.
  EXPECT_EQ(a.size(), 2u);
  QByteArray fromA, fromB;
  a.write(fromA);
  b.write(fromB);
  EXPECT_EQ(fromA, fromB);

  // A failed read keeps the default the attribute had.
  ColorMaps c("#ColorMaps#");
  c.attrMap().defaultVal().type = ColorMap::RANGE;
  // The missing byte belongs to the default at the end of the payload, so the read fails only
  // after the entries, and the default set before must still survive.
  const Output o = captureOutput([&] { EXPECT_FALSE(c.read(bytes.chopped(1), false, "#ColorMaps#")); });
  EXPECT_EQ(o.out, std::string("Error reading attribute #ColorMaps#: ") + POD + "\n");
  EXPECT_EQ(c.attrMap().defaultVal().type, ColorMap::RANGE);
}
