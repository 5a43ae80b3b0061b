/*
 * Checks which cells remain after selected cells are deleted from a complex, for a chosen
 * dimension and with or without removal of dangling cells. A table of small complexes runs on one
 * thread and on several, and the two results must match the expected counts and each other. Other
 * tests pin down the cells around an interior vertex, repeat the counts on a triangle mesh, and
 * run the process on a mesh's current complex. The selection lives in an attribute map beside the
 * complex, and the deletion reads it without removing records.
 */
#include "MeshMgmtTestUtil.h"

#include "CCTestMeshes.h"

#include "MeshProcessSystemManage.hpp"

#include "base/Environment.h"
#include "cc/CCStructure.h"

#include <QThread>

#include <set>
#include <utility>

using namespace vlt;
using mmtest::thrownText;

namespace {

// The cells of a complex in a form that two builds of one soup share: edges by their ends.
struct Cells {
  std::set<CCIndex> vertices, faces, volumes;
  std::set<std::pair<CCIndex, CCIndex>> edges;
  bool operator==(const Cells& o) const
  {
    return vertices == o.vertices && edges == o.edges && faces == o.faces && volumes == o.volumes;
  }
};

Cells cellsOf(const CCStructure& cs)
{
  Cells c;
  for(CCIndex v : cs.cellsOfDimension(0))
    c.vertices.insert(v);
  for(CCIndex e : cs.cellsOfDimension(1)) {
    const auto ab = cs.edgeBounds(e);
    // Ordering the two ends makes an edge equal whichever way round a build stored it. std::minmax
    // returns references into ab, and the insert copies them while ab still exists.
    c.edges.insert(std::minmax(ab.first, ab.second));
  }
  for(CCIndex f : cs.cellsOfDimension(2))
    c.faces.insert(f);
  // Volumes are asked for only when the complex can have them; for a surface the set stays empty
  // and counts as 0.
  if(cs.maxDimension() >= 3)
    for(CCIndex w : cs.cellsOfDimension(3))
      c.volumes.insert(w);
  return c;
}

// Same order as the expected lists in the case tables.
std::vector<unsigned> counts(const Cells& c)
{
  return {unsigned(c.vertices.size()), unsigned(c.edges.size()), unsigned(c.faces.size()),
          unsigned(c.volumes.size())};
}

// Three vertices, three edges and one face, seven cells in all.
cctest::Soup triangle() { return cctest::surface(3, {{0, 1, 2}}, 1, 3); }

// What is selected, by position in the soup's lists.
struct Selection {
  // Positions are used because the cell indices do not exist until the soup is made inside the
  // test.
  std::vector<unsigned> vertices, faces, volumes;
};

struct Case {
  const char* name;
  // A function and not a finished soup, so that the constant table needs no cells when it is set
  // up.
  cctest::Soup (*soup)();
  Selection selected;
  const char* dimension;
  bool dangling;
  // For the triangle, vertex 0 takes its two edges and the face, leaving {2, 1, 0, 0}; the
  // remaining edge then bounds no face, so removing dangling cells empties the complex. Vertex 12
  // of the sheet takes six edges and six faces: 25 - 1, 56 - 6 and 32 - 6 give {24, 50, 26, 0},
  // and nothing is left dangling.
  std::vector<unsigned> expected;  // vertices, edges, faces, volumes left
};

// Gives the sheet the argument-free form that the table's function pointer needs.
cctest::Soup sheet4() { return cctest::sheet(4, 4); }

// Sheet 4 x 4: 25 vertices, 56 edges, 32 faces; vertex 12 is interior with six faces around it,
// 12 and 13 are the ends of an interior edge. Two cubes: faces 0-3 and 8 are A's alone, 4-7 and 9
// B's alone, 10 is the wall between them; vertex 0 is a corner of A only.
const Case cases[] = {
  {"triangle, vertex, dangling", triangle, {{0}, {}, {}}, "Vertices", true, {0, 0, 0, 0}},
  {"triangle, vertex, no dangling", triangle, {{0}, {}, {}}, "Vertices", false, {2, 1, 0, 0}},
  {"interior vertex", sheet4, {{12}, {}, {}}, "Vertices", true, {24, 50, 26, 0}},
  {"interior vertex, no dangling", sheet4, {{12}, {}, {}}, "Vertices", false, {24, 50, 26, 0}},
  {"nothing selected", sheet4, {}, "All", true, {25, 56, 32, 0}},
  {"nothing selected, no dangling", sheet4, {}, "All", false, {25, 56, 32, 0}},
  {"edge between selected vertices", sheet4, {{12, 13}, {}, {}}, "Edges", true, {25, 55, 30, 0}},
  {"volumes of a surface", sheet4, {{12}, {3}, {}}, "Volumes", true, {25, 56, 32, 0}},
  {"unknown dimension", sheet4, {{12}, {3}, {}}, "Everything", true, {25, 56, 32, 0}},
  {"outer face of a cube", cctest::twoCubes, {{}, {9}, {}}, "Faces", true, {8, 12, 6, 1}},
  {"outer face of a cube, no dangling", cctest::twoCubes, {{}, {9}, {}}, "Faces", false, {12, 20, 10, 1}},
  {"shared wall", cctest::twoCubes, {{}, {10}, {}}, "Faces", true, {0, 0, 0, 0}},
  {"one volume", cctest::twoCubes, {{}, {}, {1}}, "Volumes", true, {8, 12, 6, 1}},
  {"corner vertex, all", cctest::twoCubes, {{0}, {}, {}}, "All", true, {8, 12, 6, 1}},
  {"corner vertex, faces only", cctest::twoCubes, {{0}, {}, {}}, "Faces", true, {12, 20, 11, 2}},
};

class DeleteSelectionTest : public mmtest::WithMesh {
protected:
  // The thread count set in a test outlives it, so it is reset here, which also happens after a
  // failed assertion.
  void TearDown() override { vltSetOmpNumThreads(0); }

  // Builds the case's complex, selects, deletes on the given number of threads.
  Cells runCase(const Case& c, const cctest::Soup& soup, int threads, bool& result)
  {
    // The dimension comes from the soup: 3 when it has volumes, otherwise 2.
    CCStructure cs(soup.volumes.empty() ? 2 : 3);
    EXPECT_TRUE(cctest::build(cs, soup));
    AttrMap<CCIndex, CCIndexData> ia;
    for(unsigned v : c.selected.vertices)
      ia[soup.vertices[v]].selected = true;
    for(unsigned f : c.selected.faces)
      ia[soup.faces[f]].selected = true;
    for(unsigned w : c.selected.volumes)
      ia[soup.volumes[w]].selected = true;
    // Taken after selecting and before deleting, so the check below sees a loss of records caused
    // by the run.
    const std::size_t records = ia.size();

    DeleteSelection del(setup);
    del.setParm("Delete Dangling Cells", c.dangling ? "Yes" : "No");
    vltSetOmpNumThreads(threads);
    result = del.run(cs, ia, c.dimension);
    cctest::checkInvariants(cs, c.name);
    // Records are read, never removed; the cells read get a record.
    EXPECT_GE(ia.size(), records);
    // Deleted vertices are looked up too: their records must still say selected.
    for(unsigned v : c.selected.vertices)
      EXPECT_TRUE(ia[soup.vertices[v]].selected);
    return cellsOf(cs);
  }
};

}

TEST_F(DeleteSelectionTest, SmallCasesOnOneAndAllThreads)
{
  // At least two, so that the second run differs from the first even on a machine with one core.
  const int all = std::max(2, QThread::idealThreadCount());
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both runs build from this one soup and so share its vertex, face and volume indices; without
    // that their cells could not be compared.
    const cctest::Soup soup = c.soup();
    bool one = false, many = false;
    const Cells single = runCase(c, soup, 1, one);
    const Cells parallel = runCase(c, soup, all, many);
    // The run reports success even when nothing was selected or the dimension is unknown.
    EXPECT_TRUE(one);
    EXPECT_TRUE(many);
    EXPECT_EQ(counts(single), c.expected);
    EXPECT_TRUE(single == parallel);
  }
}

// The interior vertex takes exactly its star: the rim edges keep their outer faces.
TEST_F(DeleteSelectionTest, InteriorVertexTakesItsStar)
{
  const cctest::Soup soup = cctest::sheet(4, 4);
  CCStructure cs;
  ASSERT_TRUE(cctest::build(cs, soup));
  const CCIndex v = soup.vertices[12];
  // The star and its rim have to be collected before the run, as the vertex can no longer be asked
  // afterwards.
  const auto star = cs.incidentCells(v, 2);
  ASSERT_EQ(star.size(), 6u);
  // Each of the six triangles around v has one edge that does not touch it, which gives six rim
  // edges.
  std::set<CCIndex> rim;
  for(CCIndex f : star)
    for(CCIndex e : cs.bounds(f))
      if(!cs.incident(v, e))
        rim.insert(e);
  ASSERT_EQ(rim.size(), 6u);

  AttrMap<CCIndex, CCIndexData> ia;
  ia[v].selected = true;
  DeleteSelection del(setup);  // "Delete Dangling Cells" keeps its default, "Yes"
  ASSERT_TRUE(del.run(cs, ia, "All"));
  EXPECT_FALSE(cs.hasCell(v));
  for(CCIndex f : star)
    EXPECT_FALSE(cs.hasCell(f));
  for(CCIndex e : rim) {
    ASSERT_TRUE(cs.hasCell(e));
    // A rim edge had a face on both sides and loses the inner one, so it now lies on the border.
    EXPECT_TRUE(cs.onBorder(e));
  }
  // The outline of the 4 x 4 sheet has 16 edges, and the hole adds its six.
  EXPECT_EQ(cctest::borderCount(cs), 16 + 6);
}

TEST_F(DeleteSelectionTest, TriangleMesh)
{
  // Two triangles and an unconnected vertex (4).
  auto make = [](std::vector<CCIndex>& v, std::vector<CCIndex>& f) {
    TriMeshStructure tm;
    std::string why;
    EXPECT_TRUE(tm.build(v, f, {{0, 1, 2}, {2, 1, 3}}, why)) << why;
    return CCStructure(std::move(tm));
  };
  // Shared by every case and both thread counts, so the results can be compared cell by cell. The
  // triangles use vertices 0 to 3 and share edge 1-2, giving 3 + 3 - 1 = 5 edges.
  std::vector<CCIndex> v = cctest::newIndices(5), f = cctest::newIndices(2);
  struct TriCase {
    const char* name;
    std::vector<unsigned> selectedVertices;
    const char* dimension;
    bool dangling;
    // With vertex 0 selected, it goes with its two edges and one face, and the unconnected vertex
    // 4 goes as dangling: 5 - 2 vertices, 5 - 2 edges and 2 - 1 faces give {3, 3, 1, 0}. Vertices
    // 1 and 2 are the ends of the shared edge, yet "Edges" removes nothing here, unlike in the
    // sheet case above.
    std::vector<unsigned> expected;
  } triCases[] = {
    {"unconnected vertex goes with nothing selected", {}, "All", true, {4, 5, 2, 0}},
    {"no dangling keeps it", {}, "All", false, {5, 5, 2, 0}},
    {"vertex and its faces", {0}, "Vertices", true, {3, 3, 1, 0}},
    {"edges choose nothing", {1, 2}, "Edges", false, {5, 5, 2, 0}},
  };
  for(const TriCase& c : triCases) {
    SCOPED_TRACE(c.name);
    std::vector<Cells> results;
    for(int threads : {1, std::max(2, QThread::idealThreadCount())}) {
      CCStructure cs = make(v, f);
      // Makes sure the complex kept the triangle-mesh form; otherwise these cases would only
      // repeat the general ones.
      ASSERT_EQ(cs.csType(), "TriMesh");
      AttrMap<CCIndex, CCIndexData> ia;
      for(unsigned i : c.selectedVertices)
        ia[v[i]].selected = true;
      DeleteSelection del(setup);
      del.setParm("Delete Dangling Cells", c.dangling ? "Yes" : "No");
      vltSetOmpNumThreads(threads);
      EXPECT_TRUE(del.run(cs, ia, c.dimension));
      cctest::checkInvariants(cs, c.name);
      results.push_back(cellsOf(cs));
    }
    EXPECT_EQ(counts(results[0]), c.expected);
    EXPECT_TRUE(results[0] == results[1]);
  }
}

TEST_F(DeleteSelectionTest, ProcessOnTheCurrentComplex)
{
  DeleteSelection del(setup);
  EXPECT_EQ(thrownText([&] { del.run(); }), "No mesh selected");
  // Without a current complex rewind still succeeds but must not record anything.
  EXPECT_TRUE(del.rewind(nullptr));
  EXPECT_TRUE(mesh->ccAttrs().empty());

  const cctest::Soup soup = triangle();
  ASSERT_TRUE(cctest::build(mesh->ccStructure("Surface"), soup));
  // The copy holds the same cell indices, so the selected vertex is in both complexes and only the
  // choice of the current one protects "Other".
  mesh->ccStructure("Other") = mesh->ccStructure("Surface");
  mesh->setCCName("Surface");
  mesh->indexAttr()[soup.vertices[0]].selected = true;
  mesh->indexAttr()[soup.vertices[0]].label = 7;
  // Empties the pending changes, so that any found after the run come from the deletion.
  mesh->drawParms("Surface").takeChanges();

  EXPECT_TRUE(del.rewind(nullptr));
  // With a current complex, rewind records the name of this process in the complex's attributes.
  EXPECT_EQ(mesh->ccAttr("Surface", "DeleteProcess"), "Mesh/System/Delete Selection");

  del.setParm("Dimension", "Vertices");
  EXPECT_TRUE(del.run());
  // Dangling cells go by default, so one selected vertex empties the whole triangle.
  EXPECT_EQ(mesh->ccStructure("Surface").cellCount(), 0u);
  EXPECT_EQ(mesh->ccStructure("Other").cellCount(), 7u);  // other complexes stay
  EXPECT_NE(mesh->drawParms("Surface").changes(), 0u);
  EXPECT_EQ(mesh->indexAttr()[soup.vertices[0]].label, 7);  // the record stays

  // The cases above use dimensions 2 and 3; these two lie just outside on either side and are
  // refused with an error, even for an empty complex.
  for(int d : {1, 4}) {
    CCStructure cs{static_cast<unsigned short>(d)};
    AttrMap<CCIndex, CCIndexData> ia;
    EXPECT_EQ(thrownText([&] { del.run(cs, ia, "All"); }),
              "DeleteSelection::run 3D cell complex with dimension " + std::to_string(d));
  }
}
