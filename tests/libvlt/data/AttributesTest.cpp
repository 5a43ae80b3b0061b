/*
 * Checks the store that keeps attribute maps by name. An attribute read from a file first waits as
 * bytes beside a null object, and the first typed request decodes it into a map that later
 * requests share. The tests follow that path through its branches: types that do not fit, bytes
 * that fail to decode, saving with or without a decode, and erasing. Messages are captured and
 * compared word for word.
 */
#include "DataTestUtil.h"

#include "data/Attributes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vlt;
using namespace testutil;

namespace {

// What a mesh file reader does with each attribute of a file.
void pend(Attributes& store, const QString& name, const QByteArray& bytes)
{
  // Bytes with a null object mark the attribute as pending. The name is then already listed, while
  // its size counts as 0 until a typed request decodes it.
  store.attrBytes[name] = bytes;
  store.attrObjects[name].reset();
  store.saveRequired[name] = true;
}

// Serializes a map with the two entries 1 -> 2 and 3 -> 4. Tests that need a broken payload cut
// the last byte off.
QByteArray labelPayload()
{
  Attributes::Attribute<int, int> a("L");
  a.attrMap()[1] = 2;
  a.attrMap()[3] = 4;
  QByteArray bytes;
  a.write(bytes);
  return bytes;
}

QStringList sorted(QStringList l)
{
  l.sort();
  return l;
}

} // namespace

// The name is checked before anything is entered in the store, so a refused request leaves no
// empty name behind. The exception is a QString, which a handler for std::exception does not
// catch.
TEST(AttributeStore, EmptyNameThrowsAndAddsNothing)
{
  Attributes store;
  try {
    store.attrMap<int, int>("");
    ADD_FAILURE() << "no throw";
  } catch(const QString& e) {
    EXPECT_EQ(e, "Attribute::attrMap Attribute Map name empty");
  }
  EXPECT_TRUE(store.attrList("").isEmpty());
}

// A request with other types discards the old entries and starts an empty map with the new type's
// default, so references to the old map must not be used afterwards. Repeating the request with
// the same types returns the same map and prints nothing.
TEST(AttributeStore, OtherTypesWarnOnceAndReplace)
{
  Attributes store;
  store.attrMap<int, double>("X")[1] = 2.0;
  AttrMap<int, int>* ints = nullptr;
  Output o = captureOutput([&] { ints = &store.attrMap<int, int>("X"); });
  EXPECT_EQ(o.err, "Warning, changing type for attribute: X\n");
  EXPECT_TRUE(ints->empty());
  EXPECT_EQ(ints->defaultVal(), 0);

  o = captureOutput([&] { EXPECT_EQ((&store.attrMap<int, int>("X")), ints); });
  EXPECT_EQ(o.err, "");
}

TEST(AttributeStore, PendingPayloadIsDecodedOnce)
{
  Attributes store;
  pend(store, "L", labelPayload());
  EXPECT_EQ(store.size("L"), 0u) << "not decoded yet";

  AttrMap<int, int>* map = nullptr;
  // The first request decodes and reports the load; the bytes are then dropped and the save flag
  // stays. The second returns the same address in silence.
  Output o = captureOutput([&] { map = &store.attrMap<int, int>("L"); });
  EXPECT_EQ(o.err, "Loaded attribute: L, Size:2\n");
  EXPECT_EQ((*map)[3], 4);

  o = captureOutput([&] { EXPECT_EQ((&store.attrMap<int, int>("L")), map); });
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(store.size("L"), 2u);
  EXPECT_TRUE(store.attrBytes["L"].isEmpty());
  EXPECT_EQ(store.attrList(""), QStringList{"L"});
  EXPECT_TRUE(store.saveRequired["L"]);
}

// A payload that nobody asked for is saved as it was read.
TEST(AttributeStore, UnrequestedPayloadIsSavedUnchanged)
{
  Attributes store;
  const QByteArray bytes = labelPayload();
  pend(store, "U", bytes);
  QByteArray saved;
  // Saving hands out the waiting bytes as they are and needs no knowledge of their types. For a
  // name the store does not hold it returns false.
  ASSERT_TRUE(store.savePayload("U", saved));
  EXPECT_EQ(saved, bytes);
  EXPECT_FALSE(store.attrObjects["U"]) << "saving decodes nothing";
  EXPECT_EQ(store.attrBytes["U"], bytes);
  EXPECT_FALSE(store.savePayload("absent", saved));
}

// A payload that fails to decode leaves an empty map, but its bytes are not lost: while the map
// stays as the failure left it, saving writes them back.
TEST(AttributeStore, FailedDecodeKeepsTheBytesUntilTheMapChanges)
{
  const QByteArray cut = labelPayload().chopped(1);
  struct Case {
    // True when saving must give back the unreadable bytes, false when it must give what the map
    // itself now writes.
    const char* what;
    void (*change)(AttrMap<int, int>&);
    bool original;
  };
  // Entries equal to the default are not written, so adding 9 -> 0 leaves the serialized form as
  // the failure left it, and the old bytes are still saved. Adding 5 -> 6 or changing the default
  // alters that form, and the map's own content wins.
  const Case cases[] = {
    {"unchanged", [](AttrMap<int, int>&) {}, true},
    {"entry equal to the default added", [](AttrMap<int, int>& m) { m[9] = 0; }, true},
    {"entry added", [](AttrMap<int, int>& m) { m[5] = 6; }, false},
    {"default changed", [](AttrMap<int, int>& m) { m.defaultVal() = 1; }, false},
  };
  for(const Case& c : cases) {
    Attributes store;
    pend(store, "L", cut);
    AttrMap<int, int>* map = nullptr;
    const Output o = captureOutput([&] { map = &store.attrMap<int, int>("L"); });
    EXPECT_EQ(o.out, std::string("Error reading attribute L: ") + POD + "\n");
    EXPECT_EQ(o.err, "Read error for attribute: L, clearing\n");
    EXPECT_TRUE(map->empty());
    EXPECT_EQ(map->defaultVal(), 0);
    // The kept bytes lie apart from attrBytes; otherwise the attribute would look pending again.
    EXPECT_TRUE(store.attrBytes["L"].isEmpty()) << "nothing is pending any more";
    EXPECT_EQ(store.attrList(""), QStringList{"L"});
    EXPECT_TRUE(store.saveRequired["L"]);

    c.change(*map);
    QByteArray saved, own;
    ASSERT_TRUE(store.savePayload("L", saved)) << c.what;
    store.attrObjects["L"]->write(own);
    EXPECT_EQ(saved, c.original ? cut : own) << c.what;
  }

  Attributes store;
  pend(store, "L", cut);
  captureOutput([&] { store.attrMap<int, int>("L"); });
  store.erase("L");
  QByteArray saved;
  EXPECT_FALSE(store.savePayload("L", saved)) << "erase forgets the kept bytes";
}

// The first request's types decide how a payload is read; when they do not fit, a request with
// other types reads the kept bytes instead of starting empty.
TEST(AttributeStore, OtherTypesAfterAFailedDecodeReadTheKeptBytes)
{
  Attributes::Attribute<int, double> doubles("D");
  doubles.attrMap()[1] = 0.5;
  QByteArray bytes;
  doubles.write(bytes);

  Attributes store;
  pend(store, "D", bytes);
  // The payload stores one double for the entry, fewer bytes than a vector of three needs, so this
  // decode fails and the bytes are kept.
  Output o = captureOutput([&] { store.attrMap<int, Vector<3, double>>("D"); });
  EXPECT_EQ(o.out, std::string("Error reading attribute D: ") + PODV + "\n");

  AttrMap<int, double>* map = nullptr;
  // Both messages appear: the type changes from the vector map made by the failed request, then
  // the kept bytes load as doubles.
  o = captureOutput([&] { map = &store.attrMap<int, double>("D"); });
  EXPECT_EQ(o.err, "Warning, changing type for attribute: D\nLoaded attribute: D, Size:1\n");
  EXPECT_EQ((*map)[1], 0.5);
}

TEST(AttributeStore, SizeListEraseAndClear)
{
  Attributes store;
  EXPECT_EQ(store.size("absent"), 0u);
  EXPECT_EQ(store.size(""), 0u);
  EXPECT_TRUE(store.attrList("").isEmpty()) << "size adds no name";

  AttrMap<int, double>& a = store.attrMap<int, double>("Signal A");
  a[1] = 0.0;
  a[2] = 0.0;
  store.attrMap<int, int>("mySignal");
  store.attrMap<int, int>("signal low");
  pend(store, "Heat", labelPayload());
  EXPECT_EQ(store.size("Signal A"), 2u) << "entries equal to the default count";
  // The filter is a regular expression, case sensitive and matched anywhere in the name: "Signal"
  // finds "mySignal" but not "signal low".
  EXPECT_EQ(sorted(store.attrList("Signal")), (QStringList{"Signal A", "mySignal"}));
  // Either half may match: "Signal A" starts with S, "signal low" ends in low, and "mySignal" does
  // neither.
  EXPECT_EQ(sorted(store.attrList("^S|low$")), (QStringList{"Signal A", "signal low"}));
  // An empty filter lists every name, the pending "Heat" included.
  EXPECT_EQ(sorted(store.attrList("")), (QStringList{"Heat", "Signal A", "mySignal", "signal low"}));

  store.erase("absent");
  store.erase("Heat");
  // Erasing must clear the object, the bytes and the save flag together, for a pending attribute
  // too.
  EXPECT_EQ(store.attrObjects.count("Heat") + store.attrBytes.count("Heat") + store.saveRequired.count("Heat"), 0u);
  EXPECT_EQ(store.attrList("").size(), 3);

  store.clear();
  EXPECT_TRUE(store.attrObjects.empty() && store.attrBytes.empty() && store.saveRequired.empty());
}
