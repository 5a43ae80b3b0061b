// The data model of the flip-table complex: index texts, oriented sets, flips, the flip table,
// the dimension map and the queries that throw.

#include "StderrCapture.h"
#include "ThreadCount.h"
#include "cc/CCStructure.h"
#include "cc/CellStructure.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

using namespace vlt;
using namespace vlt::ccf;

namespace {

using CerrCapture = vlt::test::StderrCapture;

// Runs f and returns the what() text of an exception of type E, so a test can compare type and
// message in one check. An exception of another type passes through and fails the test. When
// nothing is thrown, the fixed text comes back and shows up in the failed comparison.
template <typename E, typename F>
std::string thrownText(F&& f)
{
  try {
    f();
  } catch(const E& e) {
    return e.what();
  }
  return "<nothing thrown>";
}

CCIndex idx(unsigned long v) { return CCIndex(v); }

} // namespace

TEST(CCIndexTest, ReservedValuesAndTexts)
{
  EXPECT_EQ(CCIndex(), CCIndex::UNDEF);
  EXPECT_EQ(CCIndex::INF, CCIndex::INFTY);
  EXPECT_EQ(CCIndex::BOT, CCIndex::BOTTOM);
  const CCIndex reserved[] = {CCIndex::UNDEF, CCIndex::Q, CCIndex::BOTTOM, CCIndex::TOP, CCIndex::INFTY};
  // INFTY has to be the highest reserved value, because a value above it counts as a real cell.
  for(CCIndex a : reserved)
    EXPECT_LE(a, CCIndex::INFTY);
  std::set<CCIndex> distinct(std::begin(reserved), std::end(reserved));
  EXPECT_EQ(distinct.size(), 5u);

  // Five distinct reserved values, none above INFTY, fill 0 to 4, so INFTY_VALUE + 1 is 5. It is
  // the first value that prints as a plain number.
  const struct
  {
    CCIndex c;
    const char* text;
  } cases[] = {{CCIndex::UNDEF, "UNDEF"}, {CCIndex::Q, "Q"},       {CCIndex::INFTY, "INF"},
               {CCIndex::TOP, "TOP"},     {CCIndex::BOTTOM, "BOT"}, {idx(17), "17"},
               {idx(CCIndex::INFTY_VALUE + 1), "5"}};
  for(const auto& t : cases) {
    EXPECT_EQ(to_string(t.c), t.text);
    std::ostringstream os;
    os << t.c;
    EXPECT_EQ(os.str(), t.text);
  }
  EXPECT_EQ(to_string((unsigned short)65535), "65535");
  EXPECT_EQ(to_string(18446744073709551615ul), "18446744073709551615");

  // Every new index is a real cell, above the last one handed out or raised to.
  const CCIndex a = CCIndexFactory.getIndex();
  EXPECT_GT(a, CCIndex::INFTY);
  // Raising to a value marks it as used: after raiseTo(a + 1000) the next index is a + 1001, not a
  // + 1000.
  CCIndexFactory.raiseTo(CCIndex(a.value + 1000));
  EXPECT_EQ(CCIndexFactory.getIndex().value, a.value + 1001);
  // If this lowered the counter, indices already handed out would be given to new cells a second
  // time.
  CCIndexFactory.raiseTo(a); // never lowers
  EXPECT_GT(CCIndexFactory.getIndex().value, a.value + 1001);
}

TEST(OrientedSetTest, CancellingInsertion)
{
  const CCIndex c = idx(100), d = idx(101);
  {
    OrientedSet s;
    s.insert(+c);
    s.insert(-c);
    EXPECT_TRUE(s.empty());
  }
  {
    // The capture has to exist before the inserts whose message it collects. Unlike the opposite
    // orientation above, the same orientation twice does not cancel: the set keeps its one entry
    // and the second insert is reported.
    CerrCapture err;
    OrientedSet s;
    s.insert(+c);
    s.insert(+c);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.begin()->orientation, POS);
    EXPECT_EQ(err.text(), "OrientedSet::insert: object +100 is already in set.\n");
  }
  {
    CerrCapture err;
    // The minus between two oriented cells builds a set by inserting the first and then the
    // negated second. Here +100 and -100 cancel without a message, so the text checked below comes
    // from the next line alone, where -100 is inserted twice.
    EXPECT_TRUE((+c - c).empty());
    const OrientedSet s = -c - c;
    EXPECT_EQ(s, OrientedSet{-c});
    EXPECT_EQ(err.text(), "OrientedSet::insert: object -100 is already in set.\n");
  }
  const OrientedSet s{+d, -c};
  EXPECT_EQ(to_string(*s.begin()), "-100"); // ordered by cell
  // Multiplying a set by NEG turns each member round and leaves the cells as they are.
  EXPECT_EQ((s * NEG), (OrientedSet{-d, +c}));
  EXPECT_EQ(to_string(OrientedObject<CCIndex>(CCIndex::INFTY, NEG)), "-INF");
  EXPECT_EQ(NEG * NEG, POS);
  EXPECT_EQ(POS * NEG, NEG);
}

TEST(FlipTest, TextOtherFacetAndReplace)
{
  // The arguments are joint, first facet, second facet, interior, which is also the order in the
  // text: 17 and 18 are the facets, 21 the interior.
  const Flip f(CCIndex::BOTTOM, idx(17), idx(18), idx(21));
  EXPECT_EQ(to_string(f), "<BOT , 17 | 18 , 21>");
  EXPECT_EQ(f.otherFacet(idx(17)), idx(18));
  EXPECT_EQ(f.otherFacet(idx(18)), idx(17));
  EXPECT_EQ(thrownText<std::domain_error>([&] { f.otherFacet(idx(21)); }),
            "otherFacet: 21 is not a facet of <BOT , 17 | 18 , 21>");
  // A negative orientation swaps the two facets and leaves joint and interior in place. Equality
  // depends on the facet order, so the result differs from f.
  EXPECT_EQ((NEG * f), Flip(CCIndex::BOTTOM, idx(18), idx(17), idx(21)));
  EXPECT_EQ((POS * f), f);
  // The first field equal to the old index, in the order interior, joint, facets.
  const Flip g(idx(7), idx(7), idx(8), idx(7));
  EXPECT_EQ(g.replaceIndex(idx(7), idx(9)), Flip(idx(7), idx(7), idx(8), idx(9)));
  EXPECT_EQ(f.replaceIndex(idx(99), idx(9)), f);
  EXPECT_FALSE(Flip().isDefined());
}

TEST(FlipTableTest, InsertRules)
{
  FlipTable t;
  const CCIndex a = idx(10), b = idx(11), e = idx(12);
  {
    CerrCapture err;
    // Both flips are refused with a message on stderr and leave the table empty: the first names
    // cell 10 as both facets, the second has an undefined facet.
    t.insert(Flip(CCIndex::BOTTOM, a, a, e));
    t.insert(Flip(CCIndex::BOTTOM, a, CCIndex::UNDEF, e));
    EXPECT_EQ(err.text(), "FlipTable::insert Attempt to insert flip with duplicate index:<BOT , 10 | 10 , 12>\n"
                          "FlipTable::insert Attempt to insert flip with undefined index:<BOT , 10 | UNDEF , 12>\n");
    EXPECT_EQ(t.size(), 0u);
  }
  const Flip f(CCIndex::BOTTOM, a, b, e);
  CerrCapture err;
  t.insert(f);
  // Inserting a stored flip again is no error: it is ignored without a message and the size stays
  // 1.
  t.insert(f);
  EXPECT_EQ(err.text(), "");
  ASSERT_EQ(t.size(), 1u);
  const Flip g(CCIndex::BOTTOM, b, idx(13), idx(14));
  t.insert(g);
  EXPECT_EQ(t.findIndex(g), 1u);
  // A flip that is not found gives the table size, here 2, so a caller must compare the result
  // with size() before using it as a position.
  EXPECT_EQ(t.findIndex(Flip(CCIndex::BOTTOM, b, a, e)), 2u); // not stored in that order
  for(CCIndex c : {CCIndex::BOTTOM, b})
    ASSERT_NE(t.flipArray(c), nullptr);
  // Cell 11 is the second facet of f and the first facet of g, so its array lists positions 0 and
  // 1.
  EXPECT_EQ(t.flipArray(b)->positions.size(), 2u);
  EXPECT_EQ(t.flipArray(b)->positions[1], 1u);
  EXPECT_EQ(t.flipArray(idx(14))->positions.size(), 1u);

  // Matching: Q matches anything, facets in either order, the stored flip comes back unchanged.
  EXPECT_EQ(t.matchFirst(Flip(CCIndex::Q, b, a, CCIndex::Q)), f);
  EXPECT_EQ(t.matchFirst(Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)), f);
  // No stored flip has TOP as its joint. The answer is then an undefined flip, which callers test
  // with isDefined().
  EXPECT_FALSE(t.matchFirst(Flip(CCIndex::TOP, a, CCIndex::Q, CCIndex::Q)).isDefined());
  EXPECT_EQ(t.matchV(Flip(CCIndex::BOTTOM, CCIndex::Q, CCIndex::Q, CCIndex::Q)).size(), 2u);
  EXPECT_EQ(t.matchV(Flip(CCIndex::Q, b, CCIndex::Q, CCIndex::Q)), (std::vector<Flip>{f, g}));

  // Erasing moves the last flip into the hole and keeps every array right.
  t.erase(0);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t.flipList()[0], g);
  EXPECT_EQ(t.flipArray(a), nullptr);
  EXPECT_EQ(t.findIndex(g), 0u);
  EXPECT_EQ(t.matchFirst(Flip(CCIndex::Q, b, CCIndex::Q, CCIndex::Q)), g);
}

// A table built in bulk holds its arrays in memory of its own: copies, moves, edits, clearing and
// the end of the table must keep every array sound, and the build must not depend on the threads.
TEST(FlipTableTest, BulkBuildMatchesAppendsThroughCopiesMovesAndEdits)
{
  // More cells than a small table holds, so that the table frees them side by side.
  const std::uint32_t n = 100000;
  std::vector<CCIndex> cells;
  for(std::uint32_t c = 0; c < n; ++c)
    cells.push_back(idx(1000 + c));
  // Each entry holds positions in cells, not cell values. The offsets 0, 1, 7 and 3 keep the four
  // cells of a flip distinct and put every cell into four flips: cell number 10 occurs in flips
  // 10, 9, 3 and 7.
  std::vector<std::array<std::uint32_t, 4>> quads;
  for(std::uint32_t p = 0; p < n; ++p)
    quads.push_back({p, (p + 1) % n, (p + 7) % n, (p + 3) % n});

  FlipTable reference;
  for(const auto& q : quads)
    reference.append(Flip(cells[q[0]], cells[q[1]], cells[q[2]], cells[q[3]]));
  // Compares the whole flip list, then the arrays of every 97th cell. The positions must also
  // agree in order, so a bulk build has to list them as single appends do.
  const auto expectSame = [&](const FlipTable& t, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(t.flipList(), reference.flipList());
    for(std::uint32_t c = 0; c < n; c += 97) {
      const FlipTable::FlipArray* a = t.flipArray(cells[c]);
      const FlipTable::FlipArray* r = reference.flipArray(cells[c]);
      ASSERT_EQ(a == nullptr, r == nullptr) << c;
      if(r) {
        EXPECT_EQ(std::vector<FlipTable::Position>(a->positions.begin(), a->positions.end()),
                  std::vector<FlipTable::Position>(r->positions.begin(), r->positions.end()))
          << c;
      }
    }
  };

  FlipTable one;
  test::withThreads(1, [&] { one.appendNumbered(cells, quads); });
  expectSame(one, "one thread");
  // Declared outside the block so that it outlives both the table it is copied from and the one
  // that table is moved into. Arrays still pointing into their memory would show up in the
  // comparison after the block.
  FlipTable copy;
  {
    FlipTable all;
    test::withThreads(0, [&] { all.appendNumbered(cells, quads); });
    expectSame(all, "all threads");
    copy = all;
    FlipTable moved(std::move(all));
    EXPECT_EQ(all.flipArray(cells[0]), nullptr);
    expectSame(moved, "moved");
  }
  expectSame(copy, "copy of a table gone");

  // Edits after the bulk build, alike on the reference.
  for(FlipTable* t : {&reference, &one, &copy}) {
    // Erasing position 5 moves the last flip there, set() exchanges the cells of flip 9, and
    // append() adds one at the end. Cells 7 and 8 lie below the bulk range, which starts at 1000,
    // so they need arrays the bulk build did not make.
    t->erase(5);
    t->set(9, Flip(cells[9], cells[2], cells[4], idx(7)));
    t->append(Flip(cells[1], cells[3], cells[5], idx(8)));
  }
  expectSame(one, "edited");
  expectSame(copy, "copy edited");
  EXPECT_EQ(one.flipArray(idx(7))->positions.size(), 1u);

  // A cleared table must take a second bulk build, with positions counted from 0 again.
  one.clear();
  EXPECT_EQ(one.flipArray(cells[0]), nullptr);
  test::withThreads(0, [&] { one.appendNumbered(cells, quads); });
  EXPECT_EQ(one.size(), std::size_t(n));
  EXPECT_EQ(one.findIndex(Flip(cells[0], cells[1], cells[7], cells[3])), 0u);
}

TEST(DimensionMapTest, LoadAndInsert)
{
  DimensionMapG m(2);
  const std::vector<std::vector<CCIndex>> lists = {{idx(10), idx(11)}, {idx(12)}, {idx(13)}, {idx(14)}};
  // Four lists stand for dimensions 0 to 3, one more than the map allows, so the last one throws.
  EXPECT_EQ(thrownText<std::domain_error>([&] { m.load(lists); }),
            "Tried to load cells of dimension 3 in dimension map with max dimension 2");
  EXPECT_EQ(m.lists()[0].size(), 2u); // lists before the failing one are loaded
  EXPECT_EQ(m.lists()[2].size(), 1u);
  EXPECT_EQ(m.size(), 0u); // but not indexed
  m.load({{idx(10), idx(11), idx(10)}});
  EXPECT_EQ(m.find(idx(10))->second, 2u); // last occurrence wins
  EXPECT_EQ(thrownText<std::domain_error>([&] { m.insert(idx(20), 3); }),
            "Tried to insert cell 20 of dimension 3 in dimension map with max dimension 2");
  // The failed load had left cell 12 in dimension 1. Index 0 for the new cell shows that the load
  // after it, which gave vertices only, emptied that dimension.
  m.insert(idx(20), 1);
  EXPECT_EQ(*m.find(idx(20)), (DimensionMapG::DimIndex(1, 0)));
}

TEST(CellStructureTest, EmptyStructureAndThrowingQueries)
{
  const CellStructure cs(2);
  EXPECT_EQ(cs.csType(), "CCF");
  EXPECT_EQ(cs.cellCount(), 0u);
  EXPECT_EQ(cs.cellCount(3), 0u);
  EXPECT_TRUE(cs.cellsOfDimension(5).empty());
  // A missing cell does not throw here: it gets the dimension one above the maximum, 3, and index
  // 0.
  EXPECT_EQ(cs.cellDimensionIndex(idx(99)), (CellStructure::DimIndex(3, 0)));
  // INFTY has the maximal dimension even while hasCell denies it, so an answer from dimensionOf
  // does not prove that the complex holds the cell.
  EXPECT_EQ(cs.dimensionOf(CCIndex::INFTY), 2);
  EXPECT_FALSE(cs.hasCell(CCIndex::UNDEF));
  EXPECT_FALSE(cs.hasCell(CCIndex::INFTY));

  const struct
  {
    const char* what;
    std::function<void()> call;
    std::string text;
  } cases[] = {
    {"dimensionOf TOP", [&] { cs.dimensionOf(CCIndex::TOP); }, "Called dimensionOf on pseudocell TOP"},
    {"dimensionOf missing", [&] { cs.dimensionOf(idx(99)); }, "Called dimensionOf on nonexistent cell 99"},
    {"onBorder missing", [&] { cs.onBorder(idx(99)); }, "Called onBorder for nonexistent cell 99"},
    {"edgeBounds missing", [&] { cs.edgeBounds(idx(99)); }, "In CellStructure::edgeBounds: cell 99 is not in complex"},
    {"incident first missing", [&] { cs.incident(idx(98), idx(99)); }, "Called incident on nonexistent cell 98"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(thrownText<std::domain_error>(c.call), c.text) << c.what;

  // Through the wrapper the same errors arrive unchanged.
  const CCStructure wrapped(3);
  EXPECT_EQ(thrownText<std::domain_error>([&] { wrapped.dimensionOf(CCIndex::TOP); }),
            "Called dimensionOf on pseudocell TOP");
}

TEST(CellStructureTest, QueriesOnHandMadeFlips)
{
  CellStructure cs(2);
  const CCIndex v = idx(10), w = idx(11), e = idx(12), lone = idx(13);
  // The dimension map and the flip table are filled separately, so the cells can disagree on
  // purpose: lone has a dimension but appears in no flip.
  cs.dimensionMap().load({{v, w, lone}, {e}});
  cs.flipTable().insert(Flip(CCIndex::BOTTOM, v, w, e));
  EXPECT_EQ(cs.edgeBounds(e), std::make_pair(v, w));
  EXPECT_EQ(thrownText<std::domain_error>([&] { cs.edgeBounds(v); }),
            "In CellStructure::edgeBounds: cell 10 is not an edge");
  EXPECT_TRUE(cs.incident(v, v));
  EXPECT_FALSE(cs.incident(v, w));
  EXPECT_TRUE(cs.incident(v, e));
  EXPECT_FALSE(cs.incident(lone, e));
  EXPECT_TRUE(cs.incident(CCIndex::BOTTOM, v));
  EXPECT_FALSE(cs.onBorder(v)); // no border flips yet
  EXPECT_TRUE(cs.adjacent(w, v));

  // An edge without its vertex flip.
  const CCIndex bare = idx(14);
  cs.dimensionMap().insert(bare, 1);
  // A runtime_error, not the domain_error of the checks above: the cell is a valid edge of the
  // map, but the flip that would name its vertices is absent.
  EXPECT_EQ(thrownText<std::runtime_error>([&] { cs.edgeBounds(bare); }),
            "In CellStructure::edgeBounds: edge 14 has no 0-flips");

  // Once flips name INFTY and TOP, both count as held and TOP lies on the border.
  cs.flipTable().insert(Flip(e, CCIndex::INFTY, idx(15), CCIndex::TOP));
  EXPECT_TRUE(cs.hasCell(CCIndex::INFTY));
  EXPECT_TRUE(cs.onBorder(CCIndex::TOP));
  EXPECT_TRUE(cs.incident(v, CCIndex::TOP));
}
