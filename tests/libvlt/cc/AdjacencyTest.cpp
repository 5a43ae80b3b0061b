// Neighbourhood queries over a complex and the orientation read from a flip tower.

#include "CCTestMeshes.h"

#include "cc/CCAdjacency.h"
#include "cc/FlipTowerG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace vlt;
using namespace cctest;

namespace {

// Returns the message of an exception of type E, or an empty string if f throws nothing. An
// exception of another type passes through and fails the test, so the calls below check the type
// as well as the text.
template <typename E, typename F> std::string thrown(F f)
{
  try {
    f();
  } catch(const E& e) {
    return e.what();
  }
  return std::string();
}

} // namespace

TEST(Adjacency, NeighborVertexFlipsGiveEachEdgeAtAVertex)
{
  // The graph a - b - c and a lone vertex d.
  CCStructure g(2);
  const std::vector<CCIndex> v = newIndices(4), e = newIndices(2);
  for(CCIndex x : v)
    ASSERT_TRUE(g.addCell(x, ccf::OrientedSet()));
  ASSERT_TRUE(g.addCell(e[0], ccf::OrientedSet{-v[0], +v[1]}));
  // This edge runs from c to b, so b is the head of both edges. The facets of a flip therefore
  // follow the direction of the edge, not the vertex asked about.
  ASSERT_TRUE(g.addCell(e[1], ccf::OrientedSet{-v[2], +v[1]}));

  const std::vector<ccf::Flip> atB = neighborVertexFlips(g, v[1]);
  std::map<CCIndex, CCIndex> edgeTo;
  for(const ccf::Flip& f : atB) {
    EXPECT_EQ(f.joint, CCIndex::BOTTOM);
    // Tail first, head second.
    EXPECT_EQ(f.facet[0], g.edgeBounds(f.interior).first);
    // Keyed by the far vertex, which makes the comparison independent of the order in which the
    // flips are returned.
    edgeTo[f.otherFacet(v[1])] = f.interior;
  }
  EXPECT_EQ(atB.size(), 2u);
  EXPECT_EQ(edgeTo, (std::map<CCIndex, CCIndex>{{v[0], e[0]}, {v[2], e[1]}}));
  ASSERT_EQ(neighborVertexFlips(g, v[0]).size(), 1u);
  EXPECT_EQ(neighborVertexFlips(g, v[0])[0].interior, e[0]);
  EXPECT_TRUE(neighborVertexFlips(g, v[3]).empty());
}

TEST(Adjacency, OrientedMembraneIsTheSharedWallAsTheFirstCellHoldsIt)
{
  const Soup s = sheet(2, 1);
  CCStructure cs(2);
  ASSERT_TRUE(build(cs, s));
  // Faces 0 and 1 share the diagonal of the first square, 0 and 3 the side x = 1.
  for(const auto& pair : {std::make_pair(0, 1), std::make_pair(0, 3)}) {
    const CCIndex a = s.faces[std::size_t(pair.first)], b = s.faces[std::size_t(pair.second)];
    const auto ab = orientedMembrane(cs, a, b), ba = orientedMembrane(cs, b, a);
    ASSERT_TRUE(ab.cell.isCell());
    EXPECT_EQ(cs.coincidentCells(a, b, 1), std::set<CCIndex>{ab.cell});
    EXPECT_EQ(ab.orientation, cs.ro(ab.cell, a));
    // Swapping the cells gives the same wall with the opposite sign, since neighbouring faces of
    // the sheet hold it in opposite directions.
    EXPECT_EQ(ba, -ab);
  }
  struct Case {
    const char* name;
    CCIndex a, b;
  };
  // Without a shared wall the result is UNDEF, also for unknown cells and the outside, so a caller
  // can test the cell before using the orientation.
  const Case none[] = {
    {"touching at a vertex only", s.faces[0], s.faces[2]},
    {"the same cell", s.faces[0], s.faces[0]},
    {"a cell not in the complex", s.faces[0], CCIndexFactory.getIndex()},
    {"the outside", s.faces[0], CCIndex::INFTY},
  };
  for(const Case& c : none)
    EXPECT_EQ(orientedMembrane(cs, c.a, c.b).cell, CCIndex::UNDEF) << c.name;
}

TEST(Adjacency, FlipTowerOrientation)
{
  const Soup s = sheet(1, 1);
  CCStructure cs(2);
  ASSERT_TRUE(build(cs, s));
  const CCIndex edge = cs.cellsOfDimension(1)[0];
  const auto ends = cs.edgeBounds(edge);
  // The first end of an edge is its tail and held negatively, the second its head and held
  // positively.
  EXPECT_EQ(ccf::FlipTowerG(cs, ends.first, edge).ro(0), ccf::NEG);
  EXPECT_EQ(ccf::FlipTowerG(cs, ends.second, edge).ro(0), ccf::POS);
  // Between a vertex and a face the edge is filled in first.
  const CCIndex face = s.faces[0], corner = s.vertices[0];
  ccf::FlipTowerG tower(cs, corner, face);
  // This call must come before the cells are looked at: it is what puts an edge between the corner
  // and the face.
  const ccf::RO r = tower.ro(0);
  ASSERT_EQ(tower.cells().size(), 3u);
  EXPECT_EQ(r, cs.ro(corner, tower.cells().at(1)));
  EXPECT_EQ(tower.ro(1), cs.ro(tower.cells().at(1), face));
  // Above the top dimension lies TOP, which holds every top cell negatively.
  EXPECT_EQ(tower.ro(2), ccf::NEG);

  // A new tower for each call, because ro(0) fills the tower it is called on. In the one above
  // ro(1) works; here the edge is still unset and it throws.
  EXPECT_EQ(thrown<std::invalid_argument>([&] { ccf::FlipTowerG(cs, corner, face).ro(1); }),
            "FlipTower: trying to fill below unset cell of dimension 1");
  EXPECT_EQ(thrown<std::invalid_argument>([&] { ccf::FlipTowerG(cs, corner, corner).ro(0); }),
            "FlipTower: trying to fill below unset cell of dimension 1");
  // Two faces have the same dimension and cannot stand above one another, which is reported with
  // another exception type than an unset cell.
  EXPECT_EQ(thrown<std::runtime_error>([&] { ccf::FlipTowerG(cs, s.faces[0], s.faces[1]).ro(2); }),
            "Call to ro in invalid cell tower");
}

// The plain cobounds of a border face include INFTY; realCobounds drops it and returns a sorted
// list, hence the min and max in the expected value for the shared wall. For a volume, the top
// dimension here, the list is empty.
TEST(Adjacency, RealCoboundsLeaveTheOutsideOut)
{
  const Soup s = twoCubes();
  CCStructure cs(3);
  ASSERT_TRUE(build(cs, s));
  // Face 10 is the shared wall, face 0 a border face of the first cube.
  ASSERT_TRUE(cs.cobounds(s.faces[0]).count(CCIndex::INFTY));
  EXPECT_EQ(realCobounds(cs, s.faces[0]), std::vector<CCIndex>{s.volumes[0]});
  EXPECT_EQ(realCobounds(cs, s.faces[10]), (std::vector<CCIndex>{std::min(s.volumes[0], s.volumes[1]),
                                                                 std::max(s.volumes[0], s.volumes[1])}));
  EXPECT_TRUE(realCobounds(cs, s.volumes[0]).empty());
}
