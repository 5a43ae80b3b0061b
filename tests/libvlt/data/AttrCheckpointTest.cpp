// The checkpoint of an attribute store: what a run changes after it opened is put back, in place,
// and names made since are erased; a closed checkpoint puts nothing back.

#include "DataTestUtil.h"

#include "data/AttrCheckpoint.h"
#include "data/Attributes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vlt;
using namespace testutil;

namespace {

// The list comes in by value, so sorting leaves the caller's list alone. The tests compare names
// without relying on the order in which the store lists them.
QStringList sorted(QStringList l)
{
  l.sort();
  return l;
}

// The map of integers of that name, asked for as a reader does (no save flag).
AttrMap<int, int>& ints(Attributes& store, const QString& name) { return store.attrMap<int, int>(name, false); }

}

TEST(AttrCheckpoint, RestoreLeavesTheStoreAsItWasAtTheOpening)
{
  Attributes store;
  auto& changed = store.attrMap<int, double>("Changed");
  changed[1] = 1;
  changed[2] = 2;
  changed.defaultVal() = 5;
  store.attrMap<int, int>("Retyped")[1] = 1;
  store.attrMap<int, int>("Erased")[7] = 7;
  store.attrMap<int, int>("Skipped")[1] = 1;
  // Made without the save flag. The run asks for it again with the flag on, and the restore has to
  // take that flag away.
  store.attrMap<int, int>("Unflagged", false)[1] = 1;
  {
    // A pending attribute is serialized bytes next to a null object; the first typed request
    // decodes them. Both pending names hold the single entry 1 -> 2.
    Attributes::Attribute<int, int> file("Pending");
    file.attrMap()[1] = 2;
    QByteArray bytes;
    file.write(bytes);
    store.attrBytes["Pending"] = bytes;
    store.attrObjects["Pending"].reset();
    store.attrBytes["Erased pending"] = bytes;
    store.attrObjects["Erased pending"].reset();
  }
  // Callers may hold references into the map across a restore, so the address is kept to compare
  // with later.
  const double* kept = &changed[1];

  AttrCheckpoint checkpoint(store, {"Skipped"});
  ASSERT_TRUE(checkpoint.isOpen());
  {
    // One change of each kind: a value overwritten, an entry erased, an entry added and the
    // default replaced. The restore must undo all four.
    auto& run = store.attrMap<int, double>("Changed");
    run[1] = 10;
    run.erase(2);
    run[3] = 3;
    run.defaultVal() = 9;
  }
  // Asking with other value types replaces the map and prints a warning, which the capture takes
  // up.
  captureOutput([&] { store.attrMap<int, double>("Retyped")[1] = 0.5; });
  store.erase("Erased");
  store.erase("Erased pending");
  // This request decodes the waiting bytes before the write, so the restore has to bring back 2,
  // not 100.
  store.attrMap<int, int>("Pending")[1] = 100;
  store.attrMap<int, int>("Made")[1] = 1;
  store.attrMap<int, int>("Skipped")[1] = 2;
  store.attrMap<int, int>("Unflagged", true)[1] = 2;

  ASSERT_TRUE(checkpoint.restore());
  EXPECT_FALSE(checkpoint.isOpen());
  EXPECT_EQ(sorted(store.attrList()), QStringList({"Changed", "Erased", "Erased pending", "Pending", "Retyped",
                                                   "Skipped", "Unflagged"}));
  // Two entries again: key 3 is gone and key 2 is back. The reference taken before the checkpoint
  // still names the live map.
  EXPECT_EQ(changed.size(), 2u);
  EXPECT_EQ(&changed[1], kept) << "a value the run changed is put back where it was";
  EXPECT_EQ(changed[1], 1);
  EXPECT_EQ(changed[2], 2);
  EXPECT_EQ(changed.defaultVal(), 5);
  // Had the map stayed one of doubles, this request would print the type warning, so empty output
  // proves the type was put back too.
  const Output o = captureOutput([&] { EXPECT_EQ(ints(store, "Retyped")[1], 1); });
  EXPECT_EQ(o.err, "") << "the attribute is of its first types again";
  EXPECT_EQ(ints(store, "Erased")[7], 7);
  EXPECT_EQ(store.attrObjects["Erased pending"], nullptr);
  EXPECT_EQ(ints(store, "Erased pending")[1], 2) << "its bytes wait again";
  EXPECT_EQ(ints(store, "Pending")[1], 2);
  EXPECT_EQ(ints(store, "Skipped")[1], 2) << "a skipped map is never copied";
  EXPECT_EQ(store.saveRequired.count("Unflagged"), 0u);
  EXPECT_EQ(store.saveRequired.count("Made"), 0u);

  // Closed by the restore: later changes stay.
  store.attrMap<int, int>("Made")[1] = 1;
  EXPECT_FALSE(checkpoint.restore());
  EXPECT_EQ(store.size("Made"), 1u);
}

// A store has one open checkpoint at most: opening a second closes the first, whose restore then
// returns false and leaves the newer value 2 in place. Clearing the store closes the checkpoint as
// well.
TEST(AttrCheckpoint, ClosesWhenAnotherOpensOrTheStoreGoes)
{
  Attributes store;
  store.attrMap<int, int>("M")[1] = 1;
  AttrCheckpoint first(store);
  {
    AttrCheckpoint second(store);
    EXPECT_FALSE(first.isOpen());
    EXPECT_TRUE(second.isOpen());
    store.attrMap<int, int>("M")[1] = 2;
    EXPECT_FALSE(first.restore());
    EXPECT_EQ(ints(store, "M")[1], 2);
    store.clear();
    EXPECT_FALSE(second.isOpen());
  }
  // The checkpoint outlives its store here. It must notice that the store is gone, so that restore
  // returns false without touching it.
  auto gone = std::make_unique<Attributes>();
  AttrCheckpoint watching(*gone);
  gone.reset();
  EXPECT_FALSE(watching.isOpen());
  EXPECT_FALSE(watching.restore());
}
