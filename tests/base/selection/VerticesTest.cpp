// Selections that add vertices and volumes: the presets, short edges, the border walk, vertices of
// several volumes, and the neighbourhoods of selected vertices.

#include "SelectionTestUtil.h"

#include "MeshProcessSelection.hpp"
#include "MeshProcessSelectionVertices.hpp"

#include <functional>
#include <memory>
#include <type_traits>

using namespace vlt;
using namespace seltest;

namespace {

// The grid without the faces of the listed squares (square k = j * nx + i holds faces 2k, 2k+1).
Shape gridWithout(unsigned nx, unsigned ny, std::set<unsigned> squares)
{
  // Only faces are dropped and the points stay, so vertex numbers remain those of the full grid:
  // point (i, j) is j * (nx + 1) + i.
  Shape s = grid(nx, ny);
  std::vector<Cycle> kept;
  for(std::size_t k = 0; k < s.faces.size(); ++k)
    if(!squares.count(unsigned(k / 2)))
      kept.push_back(s.faces[k]);
  s.faces = kept;
  return s;
}

// Compares a selection with points that come from outside the mesh. The set ignores order and
// merges cells at the same place; doubles must match exactly, which suits whole-number
// coordinates.
std::set<std::vector<double>> positionsOf(Mesh& mesh, const std::vector<CCIndex>& cells)
{
  std::set<std::vector<double>> out;
  for(CCIndex c : cells) {
    const P3 p = mesh.indexAttr()[c].pos;
    out.insert({p[0], p[1], p[2]});
  }
  return out;
}

} // namespace

// Each case runs a process with its default parameters and compares the selected cells of all
// dimensions, so an extra cell fails it, and so does losing a cell selected beforehand.
TEST_F(WithMesh, PresetsOfTheTopologyProcesses)
{
  const Cells t = addShape(*mesh, "Cube", cubeOfTetrahedra());
  const CCStructure& cs = mesh->ccStructure("Cube");
  auto verticesOf = [&](CCIndex c) {
    const auto set = cs.incidentCells(c, 0);
    return std::vector<CCIndex>(set.begin(), set.end());
  };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Process>()> make;
    std::vector<CCIndex> before;
    std::function<std::vector<CCIndex>()> after;  // the selected cells of every dimension, sorted
  };
  // The argument only carries a type: P is deduced from a typed null pointer that is never
  // dereferenced. The returned factory makes a new process on each call.
  auto of = [this](auto* type) {
    using P = std::remove_pointer_t<decltype(type)>;
    return [this] { return std::unique_ptr<Process>(new P(setup)); };
  };
  auto sorted = [](std::vector<CCIndex> a) {
    std::sort(a.begin(), a.end());
    return a;
  };
  // A face off the border has a volume on either side, so the first and last of innerVolumes
  // differ. For a border face they would be the same volume, listed twice.
  const CCIndex inner = *std::find_if(t.faces.begin(), t.faces.end(), [&](CCIndex f) { return !cs.onBorder(f); });
  const auto innerVolumes = cs.incidentCells(inner, 3);
  const auto neighbours = cs.neighbors(t.volumes[0]);
  // The last case names the neighbours through begin and rbegin, which covers them all only when
  // there are exactly two.
  ASSERT_EQ(neighbours.size(), 2u);
  const Case cases[] = {
    {"vertices of no face", of((MeshSelectVerticesOfFaces*)nullptr), {}, [] { return std::vector<CCIndex>(); }},
    {"vertices of a face", of((MeshSelectVerticesOfFaces*)nullptr), {t.faces[0]},
     [&] {
       std::vector<CCIndex> a = verticesOf(t.faces[0]);
       a.push_back(t.faces[0]);
       return sorted(a);
     }},
    {"vertices of a volume", of((MeshSelectVerticesOfVolumes*)nullptr), {t.volumes[2]},
     [&] {
       std::vector<CCIndex> a = verticesOf(t.volumes[2]);
       a.push_back(t.volumes[2]);
       return sorted(a);
     }},
    {"volumes of the diagonal's end", of((MeshSelectVolumesOfVertices*)nullptr), {t.vertices[0]},
     [&] {
       std::vector<CCIndex> a = t.volumes;
       a.push_back(t.vertices[0]);
       return sorted(a);
     }},
    {"volumes of an inner face", of((MeshSelectVolumesOfFaces*)nullptr), {inner},
     [&] { return sorted({inner, *innerVolumes.begin(), *innerVolumes.rbegin()}); }},
    {"adjacent volumes", of((MeshSelectAdjacentVolumes*)nullptr), {t.volumes[0]},
     [&] { return sorted({t.volumes[0], *neighbours.begin(), *neighbours.rbegin()}); }},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearAll(*mesh);
    select(*mesh, c.before);
    EXPECT_TRUE(c.make()->run());
    std::vector<CCIndex> all = t.all();
    EXPECT_EQ(sorted(selectedOf(*mesh, all)), c.after());
  }
}

TEST_F(WithMesh, VerticesOfShortEdges)
{
  Shape s;
  s.points = {P3(0, 0, 0), P3(3, 0, 0), P3(0, 4, 0), P3(3, 4, 0)};
  s.faces = {{0, 1, 2}, {1, 3, 2}};  // sides 3, 4 and 5 (the diagonal)
  const Cells c = addShape(*mesh, "Triangles", s);
  struct Case {
    const char* threshold;
    std::vector<unsigned> vertices;
  };
  // The limit is inclusive: at 3 the edges 0-1 and 2-3, both exactly 3 long, bring in all four
  // vertices, while 2.999 brings in none. Zero and negative thresholds select nothing, yet the run
  // succeeds.
  const Case cases[] = {{"0.0", {}}, {"-1", {}}, {"3", {0, 1, 2, 3}}, {"2.999", {}}, {"4.5", {0, 1, 2, 3}}};
  for(const Case& k : cases) {
    SCOPED_TRACE(k.threshold);
    clearAll(*mesh);
    MeshSelectVerticesShortEdges p(setup);
    p.setParm("Threshold Length", k.threshold);
    EXPECT_TRUE(p.run());
    EXPECT_EQ(selectedNumbers(*mesh, c.vertices), k.vertices);
  }
  // With vertex 3 far off, only the edges among vertices 0, 1 and 2 are at most 5 long.
  clearAll(*mesh);
  // The two edges to vertex 3 become about 48.3 and 46.9 long, while 0-1 and 0-2 keep 3 and 4.
  // Sharing a face with short edges is not enough to be selected.
  s.points[3] = P3(30, 40, 0);
  const Cells far = addShape(*mesh, "Far", s);
  EXPECT_TRUE(MeshSelectVerticesShortEdges(setup).run(mesh->ccStructure("Far"), mesh->indexAttr(), 5.0));
  EXPECT_EQ(selectedNumbers(*mesh, far.vertices), (std::vector<unsigned>{0, 1, 2}));
}

TEST_F(WithMesh, BorderVerticesWalkOneLoop)
{
  // A 5 x 5 grid with a hole in the middle square: the outer loop holds vertex 0.
  const Shape holed = gridWithout(5, 5, {12});
  // Square 12 is 2 * 5 + 2, the middle one. The hole has a border of its own with four vertices,
  // so taking every border vertex would give 24 instead of 20.
  const Cells h = addShape(*mesh, "Holed", holed);
  const QJsonObject query{{"points", jsonPoints(holed.points)}, {"faces", jsonCycles(holed.faces)}, {"start", 0}};
  const vlt::test::OracleResult reference = oracle("border", query);
  VLT_PYTHON_OR_SKIP(reference);
  std::set<std::vector<double>> loop;
  for(const QJsonValue& p : reference.json()["points"].toArray())
    loop.insert({p[0].toDouble(), p[1].toDouble(), p[2].toDouble()});
  ASSERT_EQ(loop.size(), 20u);

  MeshSelectBorderVertices p(setup);
  p.setParm("Distance", "0");
  EXPECT_TRUE(p.run());
  EXPECT_EQ(positionsOf(*mesh, selectedOf(*mesh, h.vertices)), loop);

  // No border point is 100 away from the start, so only the start is left. A negative distance
  // acts like 0 and takes the whole loop.
  for(const char* distance : {"100", "-1"}) {
    SCOPED_TRACE(distance);
    clearAll(*mesh);
    p.setParm("Distance", distance);
    EXPECT_TRUE(p.run());
    const std::set<std::vector<double>> start{{0, 0, 0}};
    EXPECT_EQ(positionsOf(*mesh, selectedOf(*mesh, h.vertices)), std::string(distance) == "100" ? start : loop);
  }

  // Along a strip's border each vertex taken lies at least 2 from the one taken before, in
  // whichever direction the walk goes.
  const Cells strip = addShape(*mesh, "Strip", grid(4, 1));
  // The distance is straight, not measured along the border: going forward from (4, 0), the walk
  // passes (4, 1) at 1 and (3, 1) at 1.41, then takes (2, 1) at 2.24.
  p.setParm("Distance", "2");
  EXPECT_TRUE(p.run());
  const std::set<std::vector<double>> forward{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  // The last vertex taken is not measured against the start, which is why the forward set may end
  // on (0, 1), only 1 away from it. Backward, (1, 0) is dropped for lying 1 from (2, 0).
  const std::set<std::vector<double>> backward{{0, 0, 0}, {2, 1, 0}, {4, 1, 0}, {2, 0, 0}};
  const std::set<std::vector<double>> taken = positionsOf(*mesh, selectedOf(*mesh, strip.vertices));
  EXPECT_TRUE(taken == forward || taken == backward);
}

// A missing border makes run return false with a message, while a pinched border and a complex of
// volumes throw. The process is reused, and each shape added is the one the next run works on.
TEST_F(WithMesh, BorderVerticesEndWithAMessageWhereNoSingleLoopIsWalked)
{
  const std::string name = "Mesh/Selection/Vertices/Select Border Vertices::run ";
  MeshSelectBorderVertices p(setup);
  p.setParm("Distance", "0");

  // A closed surface has no border: false, nothing selected.
  Shape closed;
  closed.points = {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(0, 0, 1)};
  closed.faces = tetraFaces(0, 1, 2, 3);
  addShape(*mesh, "Closed", closed);
  EXPECT_FALSE(p.run());
  EXPECT_EQ(p.errorMessage().toStdString(), name + "The cell complex has no vertex on its border");
  EXPECT_TRUE(selection(*mesh).empty());

  // A hole whose corner touches a notch of the outer border: the border runs through that
  // vertex twice.
  const Cells pinched = addShape(*mesh, "Pinched", gridWithout(4, 4, {5, 8}));
  // Squares 5 and 8 sit at (1, 1) and (0, 2) and meet in point (1, 2), number 2 * 5 + 1 = 11 with
  // 5 points to a row. The message holds the cell's index value, not this number.
  EXPECT_EQ(thrownText([&] { p.run(); }), name + "Border touches itself at vertex " +
                                             std::to_string(pinched.vertices[2 * 5 + 1].value));
  EXPECT_TRUE(selection(*mesh).empty());

  addShape(*mesh, "Cube", cubeOfTetrahedra());
  EXPECT_EQ(thrownText([&] { p.run(); }),
            name + "Border vertices can only be walked on a surface (a complex of top dimension 2)");
  EXPECT_TRUE(selection(*mesh).empty());
}

TEST_F(WithMesh, VerticesOfMultipleVolumes)
{
  // A block of 2 x 2 x 2 cubes: the centre lies on 8 cubes, face centres on 4, edge middles on 2
  // (all on the border), corners on 1.
  const Cells b = addShape(*mesh, "Block", blockOfCubes(2, 2));
  auto at = [](unsigned i, unsigned j, unsigned k) { return (k * 3 + j) * 3 + i; };
  // These evaluate to 4, 10, 12, 13, 14, 16 and 22. Keep them ascending, since the result is
  // compared as a vector.
  std::vector<unsigned> fourOrMore = {at(1, 1, 0), at(1, 0, 1), at(0, 1, 1), at(1, 1, 1), at(2, 1, 1), at(1, 2, 1), at(1, 1, 2)};
  std::vector<unsigned> twoOrMore;
  for(unsigned v = 0; v < 27; ++v) {
    const P3 p = mesh->indexAttr()[b.vertices[v]].pos;
    // Each coordinate equal to 1 doubles the cubes around a point, from 1 at a corner to 8 at the
    // centre. Without the 8 corners, 27 - 8 = 19 points are left.
    const int ones = int(p[0] == 1) + int(p[1] == 1) + int(p[2] == 1);
    if(ones >= 1)
      twoOrMore.push_back(v);
  }
  ASSERT_EQ(twoOrMore.size(), 19u);
  std::vector<unsigned> all(27);
  for(unsigned v = 0; v < 27; ++v)
    all[v] = v;
  struct Case {
    const char* count;
    const char* border;
    std::vector<unsigned> vertices;
  };
  // With the border included, a border vertex passes as if it had one more volume: an edge middle
  // reaches 2 + 1 = 3, a corner only 2. The centre has 8 and is not on the border, so nothing
  // reaches 9.
  const Case cases[] = {
    {"3", "Yes", twoOrMore}, {"3", "No", fourOrMore}, {"0", "No", all}, {"9", "Yes", {}}, {"8", "No", {at(1, 1, 1)}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.count) + c.border);
    clearAll(*mesh);
    MeshSelectVerticesOfMultipleVolumes p(setup);
    p.setParm("Volume Count", c.count);
    p.setParm("Include Border", c.border);
    EXPECT_TRUE(p.run());
    EXPECT_EQ(selectedNumbers(*mesh, b.vertices), c.vertices);
  }
}

TEST_F(WithMesh, VerticesExtendEqualsBallQueries)
{
  const Shape g = grid(12, 12);
  const Cells c = addShape(*mesh, "Grid", g);
  // With 13 points to a row the seeds are (0, 0), (7, 1), (6, 6) and (9, 7). The last two lie 3.16
  // apart, so their balls overlap. The query's sources must list the same numbers.
  const std::vector<unsigned> seeds = {0, 20, 84, 100};
  const QJsonObject query{{"points", jsonPoints(g.points)}, {"sources", QJsonArray{0, 20, 84, 100}}, {"radius", 2.5}};
  const vlt::test::OracleResult reference = oracle("ball", query);
  VLT_PYTHON_OR_SKIP(reference);
  for(unsigned s : seeds)
    select(*mesh, {c.vertices[s]});
  MeshSelectVerticesExtend p(setup);
  p.setParm("Distance", "2.5");
  EXPECT_TRUE(p.run());
  EXPECT_EQ(selectedNumbers(*mesh, c.vertices), jsonNumbers(reference.json()["points"]));

  // Without a selected vertex every vertex is a start.
  clearAll(*mesh);
  // Half the grid spacing reaches no neighbour, so a full selection can only come from each vertex
  // being a start itself.
  p.setParm("Distance", "0.5");
  EXPECT_TRUE(p.run());
  EXPECT_EQ(selectedOf(*mesh, c.vertices).size(), c.vertices.size());
}
