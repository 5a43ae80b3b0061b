// Cell lists by dimension text, selection and activity, and radius neighbourhoods.

#include "CCTestMeshes.h"

#include "algo/CellNeighbors.h"
#include "algo/CellSets.h"
#include "algo/Neighbors.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace vlt;
using namespace cctest;

namespace {

std::vector<CCIndex> concat(std::initializer_list<const std::vector<CCIndex>*> lists)
{
  std::vector<CCIndex> all;
  for(const auto* l : lists)
    all.insert(all.end(), l->begin(), l->end());
  return all;
}

} // namespace

TEST(CellSets, DimensionTextsNameTheirCells)
{
  const Soup s = twoCubes();
  CCStructure cs;
  ASSERT_TRUE(build(cs, s));
  const auto& v = cs.cellsOfDimension(0);
  const auto& e = cs.cellsOfDimension(1);
  const auto& f = cs.cellsOfDimension(2);
  const auto& w = cs.cellsOfDimension(3);
  struct Case {
    const char* text;
    std::vector<CCIndex> expected;
  };
  const Case cases[] = {
    {"Vertices", v},
    {"edges", e},
    {"Faces Volumes", concat({&f, &w})},
    {"All", concat({&v, &e, &f, &w})},
    {"ALL", concat({&v, &e, &f, &w})},
    {"Cells", {}},
    {"", {}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cellsOfDimension(cs, c.text, false), c.expected);
    std::vector<CCIndex> sorted = c.expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(cellsOfDimension(cs, c.text, true), sorted);
  }
  // A surface has no volumes.
  CCStructure sheetCs;
  ASSERT_TRUE(build(sheetCs, sheet(2, 2)));
  EXPECT_TRUE(cellsOfDimension(sheetCs, "Volumes", false).empty());
  EXPECT_EQ(cellsOfDimension(sheetCs, "All", false).size(), sheetCs.cellCount());
}

TEST(CellSets, ActiveCellsAreTheSelectedOnesWhenAnyElseAll)
{
  const Soup s = twoCubes();
  CCStructure cs;
  ASSERT_TRUE(build(cs, s));
  AttrMap<CCIndex, CCIndexData> ia;
  const auto& faces = cs.cellsOfDimension(2);

  // Nothing selected: every cell is active, none is selected.
  EXPECT_EQ(activeFaces(cs, ia), faces);
  EXPECT_EQ(activeVertices(cs, ia), cs.cellsOfDimension(0));
  EXPECT_EQ(activeVolumes(cs, ia), cs.cellsOfDimension(3));
  EXPECT_TRUE(selectedCells(cs, ia).empty());
  std::vector<CCIndex> list{CCIndex::UNDEF};
  EXPECT_FALSE(activeCells(cs, ia, list, 2));
  EXPECT_EQ(list.size(), 1 + faces.size());
  EXPECT_EQ(ia.size(), 0u);  // looking at the selection adds no records

  // Two faces and a volume selected, listed in the complex's order.
  ia[faces[7]].selected = true;
  ia[faces[2]].selected = true;
  ia[s.volumes[1]].selected = true;
  ia[faces[4]].selected = false;  // a record that is not selected
  const std::vector<CCIndex> two{faces[2], faces[7]};
  EXPECT_EQ(activeFaces(cs, ia), two);
  EXPECT_EQ(activeCells(cs, ia, 2), two);
  EXPECT_EQ(selectedCells(cs, ia, 2), two);
  EXPECT_EQ(activeVertices(cs, ia), cs.cellsOfDimension(0));
  EXPECT_EQ(activeVolumes(cs, ia), std::vector<CCIndex>{s.volumes[1]});
  const std::vector<CCIndex> all{faces[2], faces[7], s.volumes[1]};
  EXPECT_EQ(selectedCells(cs, ia), all);
  list = {CCIndex::UNDEF};
  EXPECT_TRUE(activeCells(cs, ia, list, 2));
  EXPECT_EQ(list, (std::vector<CCIndex>{CCIndex::UNDEF, faces[2], faces[7]}));

  // Dimensions the complex lacks.
  list.clear();
  EXPECT_FALSE(activeCells(cs, ia, list, 4));
  EXPECT_FALSE(activeCells(cs, ia, list, -1));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(selectedCells(cs, ia, 5).empty());
}

TEST(CellSets, ScanOfManyCellsKeepsTheComplexOrder)
{
  // Enough cells for the scan to be split between threads.
  const Soup s = sheet(60, 60);
  CCStructure cs;
  ASSERT_TRUE(build(cs, s));
  AttrMap<CCIndex, CCIndexData> ia;
  std::vector<CCIndex> expected;
  for(CCIndex f : cs.cellsOfDimension(2))
    if(f.value % 3 == 0) {
      ia[f].selected = true;
      expected.push_back(f);
    }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(activeFaces(cs, ia), expected);
}

namespace {

// The radius neighbourhood through a binding of the vertices, as cells; the walk gives them in
// ascending index order.
std::set<CCIndex> walked(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia, CCIndex v, float radius)
{
  CellNeighbors bound;
  bound.bind(cs, 0);
  std::vector<Vector<3, double>> positions;
  for(CCIndex c : bound.cells())
    positions.push_back(ia[c].pos);
  RadiusWalk walk(bound, positions);
  std::vector<CCIndex> members;
  for(RadiusWalk::Position p : walk(bound.position(v), radius))
    members.push_back(bound.cell(p));
  EXPECT_TRUE(std::is_sorted(members.begin(), members.end()));
  return std::set<CCIndex>(members.begin(), members.end());
}

} // namespace

TEST(Neighbors, RadiusNeighbourhoodWalksTheSurface)
{
  // A unit grid of 4 x 4 squares; vertex (i, j) is number j * 5 + i.
  const Soup s = sheet(4, 4);
  CCStructure cs;
  ASSERT_TRUE(build(cs, s));
  AttrMap<CCIndex, CCIndexData> ia;
  for(unsigned j = 0; j <= 4; ++j)
    for(unsigned i = 0; i <= 4; ++i)
      ia[s.vertices[j * 5 + i]].pos = Vector<3, double>(i, j, 0);
  auto vertex = [&](unsigned i, unsigned j) { return s.vertices[j * 5 + i]; };
  auto set = [&](std::initializer_list<std::pair<unsigned, unsigned>> at) {
    std::set<CCIndex> r;
    for(auto p : at)
      r.insert(vertex(p.first, p.second));
    return r;
  };
  const CCIndex c = vertex(2, 2);
  struct Case {
    float radius;
    std::set<CCIndex> expected;
  };
  const Case cases[] = {
    {0.0f, set({{2, 2}})},
    {-1.0f, set({{2, 2}})},
    {0.5f, set({{2, 2}})},
    {1.0f, set({{2, 2}, {1, 2}, {3, 2}, {2, 1}, {2, 3}})},
    {1.5f, set({{2, 2}, {1, 2}, {3, 2}, {2, 1}, {2, 3}, {1, 1}, {3, 1}, {1, 3}, {3, 3}})},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.radius);
    EXPECT_EQ(neighbors(cs, ia, c, k.radius), k.expected);
    EXPECT_EQ(walked(cs, ia, c, k.radius), k.expected);
  }

  // Fold the sheet along x = 2 so that column 4 lies just above column 0: close through space,
  // far along the surface, and left out.
  for(unsigned j = 0; j <= 4; ++j) {
    ia[vertex(3, j)].pos = Vector<3, double>(1.5, j, 0.5);
    ia[vertex(4, j)].pos = Vector<3, double>(0, j, 0.1);
  }
  const std::set<CCIndex> n = neighbors(cs, ia, vertex(0, 2), 1.0f);
  EXPECT_EQ(n.count(vertex(4, 2)), 0u);
  EXPECT_EQ(n, set({{0, 2}, {1, 2}, {0, 1}, {0, 3}}));
  // The bound walk gives the same members around every vertex of the folded sheet.
  for(float radius : {0.7f, 1.0f, 1.6f, 2.5f})
    for(CCIndex v : s.vertices)
      EXPECT_EQ(walked(cs, ia, v, radius), neighbors(cs, ia, v, radius)) << radius;
}

TEST(Neighbors, EdgeNeighboursRunAroundTheVertexWithTheFaces)
{
  // The faces that hold v, a and b with a right after v in the face's own order.
  auto fanFace = [](const CCStructure& cs, CCIndex v, CCIndex a, CCIndex b) {
    for(CCIndex f : cs.incidentCells(v, 2)) {
      const std::vector<CCIndex> fv = cs.faceVertices(f);
      const std::size_t n = fv.size(), i = std::size_t(std::find(fv.begin(), fv.end(), v) - fv.begin());
      if(fv[(i + 1) % n] == a && fv[(i + n - 1) % n] == b)
        return true;
    }
    return false;
  };
  // A 4 x 4 sheet (vertex (i, j) is number j * 5 + i), and a bowtie: two triangles that meet in
  // vertex 0 alone.
  const Soup sheetSoup = sheet(4, 4);
  const Soup bowtie = surface(5, {{0, 1, 2}, {0, 3, 4}}, 1, 6);
  struct Case {
    const char* name;
    const Soup* soup;
    unsigned vertex;
    std::size_t count;    // neighbours
    std::size_t faces;    // consecutive pairs that span a face, the closing pair included
    unsigned first;       // the list's first vertex
  };
  const Case cases[] = {
    {"inner vertex", &sheetSoup, 12, 6, 6, 6},
    {"border vertex", &sheetSoup, 2, 4, 3, 3},
    {"corner on the diagonal", &sheetSoup, 0, 3, 2, 1},
    {"corner off the diagonal", &sheetSoup, 4, 2, 1, 9},
    {"pinched vertex", &bowtie, 0, 4, 2, 1},
  };
  for(bool triMesh : {false, true})
    for(const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (triMesh ? ", triangle mesh" : ", flip table"));
      CCStructure cs = triMesh ? CCStructure(TriMeshStructure()) : CCStructure(2);
      ASSERT_TRUE(ccFromTriangles(cs, c.soup->vertices, c.soup->faces, c.soup->faceVertices));
      const CCIndex v = c.soup->vertices[c.vertex];
      const std::vector<CCIndex> around = vertexNeighbors(cs, v);
      ASSERT_EQ(around.size(), c.count);
      EXPECT_EQ(std::set<CCIndex>(around.begin(), around.end()), cs.neighbors(v));
      EXPECT_EQ(around.front(), c.soup->vertices[c.first]);
      std::size_t spanned = 0;
      for(std::size_t j = 0; j < around.size(); ++j)
        spanned += fanFace(cs, v, around[j], around[(j + 1) % around.size()]);
      EXPECT_EQ(spanned, c.faces);
    }

  // A closed surface: every fan is closed and starts at the vertex's lowest neighbour.
  const Soup ico = subdividedIcosahedron();
  CCStructure closed(2);
  ASSERT_TRUE(build(closed, ico));
  for(CCIndex v : ico.vertices) {
    const std::vector<CCIndex> around = vertexNeighbors(closed, v);
    ASSERT_GE(around.size(), 5u);
    EXPECT_EQ(around.front(), *closed.neighbors(v).begin());
    for(std::size_t j = 0; j < around.size(); ++j)
      EXPECT_TRUE(fanFace(closed, v, around[j], around[(j + 1) % around.size()]));
  }
  EXPECT_TRUE(vertexNeighbors(closed, ico.faces[0]).empty());

  // A neighbour joined by an edge alone follows the fan.
  CCStructure wired(2);
  ASSERT_TRUE(build(wired, sheetSoup));
  const CCIndex w = CCIndexFactory.getIndex(), e = CCIndexFactory.getIndex();
  ASSERT_TRUE(wired.addCell(w, CCStructure::OrientedSet()));
  ASSERT_TRUE(wired.addCell(e, CCStructure::OrientedSet{-sheetSoup.vertices[12], +w}));
  const std::vector<CCIndex> around = vertexNeighbors(wired, sheetSoup.vertices[12]);
  ASSERT_EQ(around.size(), 7u);
  EXPECT_EQ(around.back(), w);
  EXPECT_EQ(vertexNeighbors(wired, w), std::vector<CCIndex>{sheetSoup.vertices[12]});
}

TEST(CellSets, AnySelectedCellOfADimension)
{
  const Soup s = twoCubes();
  CCStructure cs;
  ASSERT_TRUE(build(cs, s));
  AttrMap<CCIndex, CCIndexData> ia;
  ia[cs.cellsOfDimension(0)[3]].selected = false;  // a record that is not selected
  EXPECT_FALSE(hasSelectedVertex(cs, ia));
  ia[cs.cellsOfDimension(2)[5]].selected = true;
  ia[cs.cellsOfDimension(1)[0]].selected = true;
  EXPECT_FALSE(hasSelectedVertex(cs, ia));
  EXPECT_TRUE(hasSelectedFace(cs, ia));
  EXPECT_FALSE(hasSelectedVolume(cs, ia));
  ia[s.volumes[1]].selected = true;
  EXPECT_TRUE(hasSelectedVolume(cs, ia));
  EXPECT_FALSE(hasSelectedCell(cs, ia, 4));
  EXPECT_EQ(ia.size(), 4u);  // asking makes no record
}

TEST(CellSets, CellIndicesFromText)
{
  struct Case {
    const char* text;
    std::vector<CCIndex::value_type> expected;
  };
  const Case cases[] = {
    {"1024 1031 2207", {1024, 1031, 2207}},
    {" 7\t\n9  7 ", {7, 9, 7}},                               // any white space; repeats kept
    {"12 abc -3 0 4 5", {12, 5}},                             // words, signs and reserved indices left out
    {"+8 8x 0x10 010", {10}},                                 // digits only
    {"2147483648 4294967296 18446744073709551615", {2147483648ul, 4294967296ul, 18446744073709551615ul}},
    {"18446744073709551616", {}},                             // past 64 bits
    {"", {}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<CCIndex::value_type> got;
    for(CCIndex i : parseCellIndices(c.text))
      got.push_back(i.value);
    EXPECT_EQ(got, c.expected);
  }
}
