// The bound neighbour table: the same neighbours, joining cells and face corners as the complex's
// own queries, on both representations and every dimension, and records that are the map's own.

#include "CCTestMeshes.h"

#include "algo/CellNeighbors.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"

#include <gtest/gtest.h>

#include <set>

using namespace vlt;
using namespace cctest;

namespace {

// The cell joining two neighbours as the complex gives it.
CCIndex joining(const CCStructure& cs, CCIndex a, CCIndex b, unsigned short dim)
{
  // Vertices have no bounding cells to share, so the cell that joins two of them is one dimension
  // up, while for edges, faces and volumes it is one dimension down.
  if(dim == 0)
    return cs.edgeBetween(a, b);
  std::set<CCIndex> common;
  const auto ba = cs.bounds(a), bb = cs.bounds(b);
  for(CCIndex f : ba)
    if(bb.count(f))
      common.insert(f);
  // The set is ordered, so if two cells share several bounds the one with the lowest index is
  // returned.
  return common.empty() ? CCIndex::UNDEF : *common.begin();
}

// A failed ASSERT here returns from this helper only; the calling test goes on with its next
// dimension.
void expectSameAsQueries(const CCStructure& cs, unsigned short dim, const std::string& name)
{
  CellNeighbors bound;
  bound.bind(cs, dim);
  const std::vector<CCIndex>& cells = cs.cellsOfDimension(dim);
  // The order must match too, since position i is used below as an index into both lists.
  ASSERT_EQ(bound.cells(), cells) << name;
  for(CellNeighbors::Position i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(bound.position(cells[i]), i) << name;
    std::vector<CCIndex> row;
    for(CellNeighbors::Position p : bound.neighbors(i))
      row.push_back(bound.cell(p));
    const auto expected = cs.neighbors(cells[i]);
    // The complex returns a set, so this also demands that a row is in ascending index order
    // without repeats.
    EXPECT_EQ(row, std::vector<CCIndex>(expected.begin(), expected.end())) << name << " cell " << i;
    for(std::size_t k = 0; k < row.size(); ++k)
      EXPECT_EQ(bound.via(i)[k], joining(cs, cells[i], row[k], dim)) << name << " cell " << i;
  }
}

} // namespace

TEST(CellNeighbors, RowsAreTheComplexNeighboursWithTheCellsJoiningThem)
{
  struct Case {
    const char* name;
    Soup soup;
    bool triMesh;
  };
  const Case cases[] = {
    {"sheet", sheet(4, 3), false},
    {"sheet as triangle mesh", sheet(4, 3), true},
    {"subdivided icosahedron", subdividedIcosahedron(), false},
    {"cube of squares", cube(), false},
    {"two cubes", twoCubes(), false},
  };
  for(const Case& c : cases) {
    CCStructure cs = c.triMesh ? CCStructure(TriMeshStructure()) : CCStructure(2);
    if(c.triMesh)
      ASSERT_TRUE(ccFromTriangles(cs, c.soup.vertices, c.soup.faces, c.soup.faceVertices)) << c.name;
    else
      ASSERT_TRUE(build(cs, c.soup)) << c.name;
    for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
      expectSameAsQueries(cs, d, std::string(c.name) + " dimension " + std::to_string(d));
    // The corners of each face in the order of the complex's own face vertices.
    CellNeighbors faces;
    faces.bind(cs, 2);
    // Corners are added to a binding of the faces that already exists, hence after bind with
    // dimension 2.
    faces.bindCorners(cs);
    for(CellNeighbors::Position i = 0; i < faces.size(); ++i) {
      const auto corners = faces.corners(i);
      EXPECT_EQ(std::vector<CCIndex>(corners.begin(), corners.end()), cs.faceVertices(faces.cell(i))) << c.name;
      // Stops the test before sides are indexed by corner number in the loop below.
      ASSERT_EQ(faces.sides(i).size(), corners.size()) << c.name;
      // Side k runs from corner k to the next, and the modulo closes the cycle: in a square, side
      // 3 joins corners 3 and 0.
      for(std::size_t k = 0; k < corners.size(); ++k)
        EXPECT_EQ(faces.sides(i)[k], cs.edgeBetween(corners[k], corners[(k + 1) % corners.size()])) << c.name;
    }
  }
}

TEST(CellNeighbors, ListedRowsOnlyAndUnboundCells)
{
  const Soup s = sheet(3, 3);
  CCStructure cs(2);
  ASSERT_TRUE(build(cs, s));
  CellNeighbors bound;
  // Of the three listed cells only vertex 5 has dimension 0; the face and the fresh index must be
  // passed over. On this sheet of 4 x 4 vertices, 5 = 1 * 4 + 1 is an inner vertex.
  bound.bind(cs, 0, {s.vertices[5], s.faces[0], CCIndexFactory.getIndex()});
  // The list limits which rows are filled, not which cells get a position.
  ASSERT_EQ(bound.size(), s.vertices.size());
  for(CellNeighbors::Position i = 0; i < bound.size(); ++i)
    EXPECT_EQ(bound.neighbors(i).size(), bound.cell(i) == s.vertices[5] ? cs.neighbors(s.vertices[5]).size() : 0u);
  EXPECT_EQ(bound.position(s.faces[0]), CellNeighbors::None);
  EXPECT_EQ(bound.position(CCIndex::INFTY), CellNeighbors::None);
  EXPECT_EQ(bound.position(CCIndexFactory.getIndex()), CellNeighbors::None);

  // A dimension above the complex's binds nothing.
  bound.bind(cs, 3);
  // Binding again replaces the earlier table, so none of the vertices remain.
  EXPECT_EQ(bound.size(), 0u);
}

TEST(CellNeighbors, RecordsWeightsAndValuesFollowTheMap)
{
  const Soup s = sheet(2, 2);
  CCStructure cs(2);
  ASSERT_TRUE(build(cs, s));
  CellNeighbors bound;
  bound.bind(cs, 0);
  AttrMap<CCIndex, CCIndexData> ia;
  ia[s.vertices[0]].label = 7;
  std::vector<CCIndexData*> records = bound.records(ia);
  // Checked before the loop below, because indexing the map there would itself add a missing entry
  // and hide the failure.
  EXPECT_EQ(ia.size(), s.vertices.size()); // missing entries were made
  for(std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(records[i], &ia[bound.cell(CellNeighbors::Position(i))]);
  records[bound.position(s.vertices[1])]->label = 3;
  EXPECT_EQ(ia[s.vertices[1]].label, 3);

  AttrMap<CCIndex, double> signal(-1.0);
  signal[s.vertices[2]] = 2.5;
  std::vector<double> values = bound.values(signal);
  EXPECT_EQ(values[bound.position(s.vertices[2])], 2.5);
  // Vertex 3 has no entry in the map, so its value is the map's default.
  EXPECT_EQ(values[bound.position(s.vertices[3])], -1.0);
  // The values are a copy, so this change reaches the map only through store.
  values[bound.position(s.vertices[3])] = 4.0;
  bound.store(values, signal);
  EXPECT_EQ(signal[s.vertices[3]], 4.0);

  // The half is added only if the joining cell passed in is the edge between the two vertices; a
  // wrong one leaves the weight 0.5 short of the sum expected below.
  bound.weigh([&](CCIndex c, CCIndex n, CCIndex via) { return double(c.value + n.value) + 0.5 * double(via == cs.edgeBetween(c, n)); });
  for(CellNeighbors::Position i = 0; i < bound.size(); ++i)
    for(std::size_t k = 0; k < bound.neighbors(i).size(); ++k)
      EXPECT_EQ(bound.weights(i)[k], double(bound.cell(i).value + bound.cell(bound.neighbors(i)[k]).value) + 0.5);
}
