// Selections by the structure of the complex: incidence, incidence counts, adjacency, the border,
// boundary and neighbourhood sizes, connected regions.

#include "SelectionTestUtil.h"

#include "MeshProcessSelectionTopology.hpp"

#include <functional>

using namespace vlt;
using namespace seltest;

namespace {

using Parms = std::vector<std::pair<const char*, const char*>>;

// Builds small complexes whose incidences can be counted by hand, selects a few seed cells, runs a
// topology process and compares the cells left selected with an expected list. Expected lists
// follow the order of the cells handed to `selectedOf`, because vectors are compared element by
// element. Tables of cases create a new process for each row, so a parameter set in one row can't
// leak into the next. `withParms` returns the process it was given, which lets a test set
// parameters and call `run` in one expression.
template <typename P> P& withParms(P& p, const Parms& parms)
{
  for(const auto& parm : parms)
    p.setParm(parm.first, parm.second);
  return p;
}

} // namespace

TEST_F(WithMesh, IncidentCellsAndTheirDimensionChecks)
{
  const Cells g = addShape(*mesh, "Grid", grid(2, 2));
  struct Case {
    const char* name;
    Parms parms;
    std::string failure;
    std::vector<CCIndex> selected;  // when it succeeds
  };
  const std::string name = "Mesh/Selection/Topology/Select Incident Cells::run ";
  // Face 0 of the 2 x 2 grid joins (0, 0), (1, 0) and (1, 1). With three vertices to a row, (1, 1)
  // is number 1 * 3 + 1 = 4, hence vertices 0, 1 and 4. The two successful rows list them before
  // the face, as `Cells::all` does; edges are not in that list and so are not compared.
  const Case cases[] = {
    {"faces to vertices keeps the face", {}, "", {g.vertices[0], g.vertices[1], g.vertices[4], g.faces[0]}},
    {"the same dimension", {{"Cell Dimension", "Faces"}, {"Select Dimension", "Faces"}},
     name + "Cell and select dimension must be different", {}},
    {"All to All runs", {{"Cell Dimension", "All"}, {"Select Dimension", "All"}}, "",
     {g.vertices[0], g.vertices[1], g.vertices[4], g.faces[0]}},
    {"edges are no choice", {{"Cell Dimension", "Edges"}},
     "Parameter 'Cell Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Edges'", {}},
    {"no cell dimension", {{"Cell Dimension", "Cells"}}, "Parameter 'Cell Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Cells'", {}},
    {"no select dimension", {{"Select Dimension", "Cells"}},
     "Parameter 'Select Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Cells'", {}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearAll(*mesh);
    select(*mesh, {g.faces[0]});
    MeshSelectIncidentCells p(setup);
    // The inner EXPECT_TRUE is reached only when `run` returns. A refused row leaves by the
    // exception and is judged by its text alone, while a successful row expects an empty text.
    const std::string thrown = thrownText([&] { EXPECT_TRUE(withParms(p, c.parms).run()); });
    EXPECT_EQ(thrown, c.failure);
    if(c.failure.empty()) {
      EXPECT_EQ(selectedOf(*mesh, g.all()), c.selected);
    }
  }
}

TEST_F(WithMesh, IncidentSizeCountsAmongTheActiveCells)
{
  const Cells t = addShape(*mesh, "Cube", cubeOfTetrahedra());
  const CCStructure& cs = mesh->ccStructure("Cube");
  std::vector<CCIndex> border, inner;
  for(CCIndex f : t.faces)
    (cs.onBorder(f) ? border : inner).push_back(f);
  // Six tetrahedra have 6 * 4 = 24 face sides. The 12 triangles on the cube's surface use one each
  // and the 6 inner ones two each: 12 + 2 * 6 = 24. These counts of one or two volumes per face
  // are what the sizes below test.
  ASSERT_EQ(border.size(), 12u);
  ASSERT_EQ(inner.size(), 6u);
  struct Case {
    const char* name;
    std::vector<CCIndex> before;
    Parms parms;
    std::vector<CCIndex> after;
  };
  // With no face selected, all 18 are candidates; with some selected, just those are. A candidate
  // that fails keeps its flag, so the selected inner face, with two volumes, stays selected at
  // size 1. In the last row the surface faces pass and are cleared, leaving the inner ones.
  // `border` and `inner` were filled in the order of `t.faces`, so they can be compared directly.
  const Case cases[] = {
    {"faces of one volume", {}, {{"Size", "1"}}, border},
    {"only the selected face is a candidate", {border[3]}, {{"Size", "1"}}, {border[3]}},
    {"an inner face does not pass", {inner[0]}, {{"Size", "1"}}, {inner[0]}},
    {"greater than one", {}, {{"Size", "1"}, {"Operation", "Greater Than"}}, inner},
    {"less than two", {}, {{"Size", "2"}, {"Operation", "Less Than"}}, border},
    {"clearing within the selection", t.faces, {{"Size", "1"}, {"Select", "No"}}, inner},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearAll(*mesh);
    select(*mesh, c.before);
    MeshSelectIncidentSize p(setup);
    EXPECT_TRUE(withParms(p, c.parms).run());
    EXPECT_EQ(selectedOf(*mesh, t.faces), c.after);
  }

  // A bad operation or size is reported, changing nothing.
  const std::string name = "Mesh/Selection/Topology/Select Incident Size::run ";
  {
    clearAll(*mesh);
    MeshSelectIncidentSize p(setup);
    // An unknown operation is refused by an exception, whereas the negative size below makes `run`
    // return false and puts the same text on stderr and in the error message.
    EXPECT_EQ(thrownText([&] { withParms(p, {{"Operation", "Same"}}).run(); }),
              "Parameter 'Operation' must be one of 'Equal', 'Greater Than', 'Less Than', got 'Same'");
    EXPECT_TRUE(selection(*mesh).empty());
  }
  for(const auto& bad : {Parms{{"Size", "-1"}}}) {
    clearAll(*mesh);
    MeshSelectIncidentSize p(setup);
    StderrCapture err;
    EXPECT_FALSE(withParms(p, bad).run());
    const std::string expected = name + (bad[0].first == std::string("Size") ? "Bad size: -1" : "Bad operation equal");
    EXPECT_EQ(err.text(), expected);
    EXPECT_EQ(p.errorMessage().toStdString(), expected);
    EXPECT_TRUE(selection(*mesh).empty());
  }
  MeshSelectIncidentSize p(setup);
  p.setParm("Cell Dimension", "Edges");
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Parameter 'Cell Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Edges'");
}

TEST_F(WithMesh, AdjacentCellsAndTheBorder)
{
  const Cells g = addShape(*mesh, "Grid", grid(3, 3));
  const CCStructure& cs = mesh->ccStructure("Grid");
  // Vertex j * 4 + i at (i, j); faces 2 k and 2 k + 1 in square k = j * 3 + i.
  const std::vector<CCIndex>& v = g.vertices;
  const std::vector<CCIndex>& f = g.faces;

  // One ring: the faces across the edges of face 0, the vertices joined to vertex 5 by an edge.
  select(*mesh, {f[0]});
  // Face 0 has its bottom edge on the border, so it has two neighbours: face 1 across the diagonal
  // and face 3 across x = 1. Vertex 5 at (1, 1) has six, including 0 and 10 along the diagonals; 2
  // and 8 are not joined to it, since each square is cut in one direction only.
  MeshSelectAdjacentCells adjacent(setup);
  adjacent.setParm("Dimension", "Faces");
  EXPECT_TRUE(adjacent.run());
  EXPECT_EQ(selectedOf(*mesh, f), (std::vector<CCIndex>{f[0], f[1], f[3]}));
  clearAll(*mesh);
  select(*mesh, {v[5]});
  adjacent.setParm("Dimension", "Vertices");
  EXPECT_TRUE(adjacent.run());
  EXPECT_EQ(selectedOf(*mesh, v), (std::vector<CCIndex>{v[0], v[1], v[4], v[5], v[6], v[9], v[10]}));
  adjacent.setParm("Dimension", "Cells");
  EXPECT_EQ(thrownText([&] { adjacent.run(); }), "Parameter 'Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Cells'");
  adjacent.setParm("Dimension", "Edges");
  EXPECT_EQ(thrownText([&] { adjacent.run(); }), "Parameter 'Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', got 'Edges'");

  // The border replaces the selection of the named dimensions.
  // The faces with an edge on the border: lower triangles along the bottom and right, upper ones
  // along the left and top.
  const std::vector<CCIndex> borderFaces = {f[0], f[1], f[2], f[4], f[7], f[10], f[13], f[15], f[16], f[17]};
  std::vector<CCIndex> borderVertices, borderEdges;
  for(CCIndex c : v)
    if(c != v[5] && c != v[6] && c != v[9] && c != v[10])
      borderVertices.push_back(c);
  for(CCIndex e : cs.cellsOfDimension(1))
    if(cs.onBorder(e))
      borderEdges.push_back(e);
  // Four sides of three edges each.
  ASSERT_EQ(borderEdges.size(), 12u);
  MeshSelectBorder border(setup);
  clearAll(*mesh);
  // Both cells lie inside the grid. Face 8 must lose its flag when the faces are replaced, while
  // vertex 5 keeps its flag until the run with "All" replaces the vertices too.
  select(*mesh, {f[8], v[5]});
  border.setParm("Dimension", "Faces");
  EXPECT_TRUE(border.run());
  EXPECT_EQ(selectedOf(*mesh, f), borderFaces);
  EXPECT_EQ(selectedOf(*mesh, v), (std::vector<CCIndex>{v[5]}));
  border.setParm("Dimension", "All");
  EXPECT_TRUE(border.run());
  EXPECT_EQ(selectedOf(*mesh, v), borderVertices);
  EXPECT_EQ(selectedOf(*mesh, cs.cellsOfDimension(1)), borderEdges);
  EXPECT_EQ(selectedOf(*mesh, f), borderFaces);
}

TEST_F(WithMesh, BoundaryAndNeighbourhoodSizes)
{
  const Cells g = addShape(*mesh, "Grid", grid(3, 3));
  const std::vector<CCIndex>& v = g.vertices;
  struct Case {
    const char* name;
    bool boundary;  // else neighbours
    const char* threshold;
    const char* dimension;
    std::string status;
    std::vector<CCIndex> vertices;
  };
  // A positive threshold means at least that many, a negative one at most its absolute value.
  // Inner vertices have six neighbours, corners two or three and the other border vertices four,
  // so 6 picks the four inner ones and -3 the four corners. The boundary rows expect no vertices,
  // because selecting faces leaves those alone.
  const Case cases[] = {
    {"boundary 0 is every face", true, "0", "Faces", "18 Faces selected", {}},
    {"at most three edges", true, "-3", "Faces", "18 Faces selected", {}},
    {"at least four edges", true, "4", "Faces", "0 Faces selected", {}},
    {"six neighbours", false, "6", "Vertices", "4 Vertices selected", {v[5], v[6], v[9], v[10]}},
    {"at most three neighbours", false, "-3", "Vertices", "4 Vertices selected", {v[0], v[3], v[12], v[15]}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearAll(*mesh);
    StderrCapture status;
    MeshSelectBoundarySize boundary(setup);
    MeshSelectNeighborsSize neighbours(setup);
    // Both casts to the shared base are needed, since the conditional operator finds no common
    // type for two unrelated derived classes.
    SelectionProcess& p = c.boundary ? static_cast<SelectionProcess&>(boundary) : static_cast<SelectionProcess&>(neighbours);
    p.setParm("Threshold", c.threshold);
    p.setParm("Dimension", c.dimension);
    // Success is expected even in the row that selects 0 faces.
    EXPECT_TRUE(p.run());
    EXPECT_EQ(status.text(), c.status + "\n");
    EXPECT_EQ(selectedOf(*mesh, v), c.vertices);
  }
  // A threshold that is no number is refused before anything is selected.
  clearAll(*mesh);
  MeshSelectBoundarySize refused(setup);
  refused.setParm("Threshold", "abc");
  EXPECT_EQ(thrownText([&] { refused.run(); }), "Parameter 'Threshold' must be a number, got 'abc'");
  EXPECT_EQ(selectedOf(*mesh, g.faces), std::vector<CCIndex>());
  // Cells that were selected before and pass are counted too; the others keep their flag.
  const Cells t = addShape(*mesh, "Cube", cubeOfTetrahedra());
  select(*mesh, {t.volumes[0], t.faces[0]});
  StderrCapture status;
  // Threshold 4 on dimension 3: each of the six tetrahedra has four faces, so all pass, and the
  // count of 6 includes the one selected beforehand.
  EXPECT_TRUE(MeshSelectBoundarySize(setup).run(mesh->ccStructure("Cube"), mesh->indexAttr(), 4, 3));
  EXPECT_EQ(status.text(), "6 Volumes selected\n");
  EXPECT_EQ(selectedOf(*mesh, t.faces), (std::vector<CCIndex>{t.faces[0]}));
}

TEST_F(WithMesh, ExtendByConnectivityFillsTheComponents)
{
  // Two patches and a third, smaller one, all apart.
  Shape s = twoPatches(3);
  const Shape third = grid(2, 1, 1.0, 20.0);
  // Taken before the third patch's points are appended: 2 * 16 = 32 points exist, so its vertices
  // become 32 to 37 and its cycles must be shifted by 32.
  const unsigned offset = unsigned(s.points.size());
  s.points.insert(s.points.end(), third.points.begin(), third.points.end());
  for(Cycle f : third.faces) {
    for(unsigned& x : f)
      x += offset;
    s.faces.push_back(f);
  }
  const Cells c = addShape(*mesh, "Patches", s);

  QJsonObject query{{"faces", jsonCycles(s.faces)}, {"seeds", QJsonArray{4}}, {"vertexSeeds", QJsonArray{int(offset)}}};
  const vlt::test::OracleResult reference = oracle("components", query);
  VLT_PYTHON_OR_SKIP(reference);
  const std::vector<unsigned> faces = jsonNumbers(reference.json()["faces"]);
  const std::vector<unsigned> vertices = jsonNumbers(reference.json()["vertices"]);
  ASSERT_EQ(faces.size(), 18u);  // the first patch
  ASSERT_EQ(vertices.size(), 6u);  // the third

  // The seeds lie in different patches, so a run that spread from a seed of the wrong dimension
  // would show up in the wrong patch.
  select(*mesh, {c.faces[4], c.vertices[offset]});
  ExtendSelectConnected p(setup);
  EXPECT_TRUE(p.run());
  EXPECT_EQ(selectedNumbers(*mesh, c.faces), faces);
  EXPECT_EQ(selectedNumbers(*mesh, c.vertices), (std::vector<unsigned>{offset}));  // other dimensions untouched
  p.setParm("Dimension", "Vertices");
  EXPECT_TRUE(p.run());
  EXPECT_EQ(selectedNumbers(*mesh, c.vertices), vertices);
  // Every newly selected cell is listed for the display, once.
  EXPECT_EQ(drawParms().changedFaces.size(), faces.size() - 1);
  EXPECT_EQ(drawParms().changedVertices.size(), vertices.size() - 1);

  // Unlike the incidence and adjacency processes above, this one accepts "Edges" and has no "All".
  p.setParm("Dimension", "Face");
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Parameter 'Dimension' must be one of 'Vertices', 'Edges', 'Faces', 'Volumes', got 'Face'");
}
