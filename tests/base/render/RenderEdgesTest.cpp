// Cell outlines and the selected-vertex and selected-edge element arrays.

#include "RenderTestUtil.h"

#include <algorithm>
#include <set>
#include <utility>

using namespace vlt;
using namespace vlt::test;

namespace {

using CCD = CCDrawParms;
using Pair = std::pair<unsigned, unsigned>;

// The pairs of an edge element array, each ordered, as a set.
std::set<Pair> pairs(const std::vector<unsigned>& ea)
{
  std::set<Pair> out;
  for(std::size_t k = 0; k + 1 < ea.size(); k += 2)
    out.insert(std::minmax(ea[k], ea[k + 1]));
  return out;
}

void render(RenderWorld& w, Render& r)
{
  r.initialize(&w.window);
  ASSERT_TRUE(r.finalize(&w.window));
}

} // namespace

TEST(RenderEdges, OutlinesOfAFlatSheet)
{
  // Two unit squares sharing the edge (1, 4): vertices 0 2 4 / 1 3 5 in a strip.
  const QuadStrip strip(2);
  const Pair sharedEdge(2, 3);
  struct Row {
    const char* what;
    int labelA, labelB;
    bool mapBoth;
    bool shared;
  };
  const Row rows[] = {
    {"same label", 1, 1, false, false},
    {"different labels", 1, 2, false, true},
    {"a labeling joins them", 1, 2, true, false},
  };
  for(const Row& row : rows) {
    RenderWorld w;
    const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
    w.mesh.indexAttr()[c.faces[0]].label = row.labelA;
    w.mesh.indexAttr()[c.faces[1]].label = row.labelB;
    if(row.mapBoth) {
      AttrMap<int, int>* lm = w.mesh.labelMap("Parents", true);
      (*lm)[1] = 7;
      (*lm)[2] = 7;
      w.mesh.setLabeling("Parents");
    } else
      w.mesh.setLabeling("Labels");
    Render r(w.setup);
    render(w, r);
    std::set<Pair> want = {{0, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 5}};
    if(row.shared)
      want.insert(sharedEdge);
    EXPECT_EQ(pairs(w.dp().elementEA("CellEdge")), want) << row.what;
  }
}

TEST(RenderEdges, OutlinesOfVolumesAndTriangleMeshes)
{
  {
    // Two cubes: only the edges of the shared face belong to two volumes, and they lie on the
    // border.
    RenderWorld w;
    const TwoCubes cubes;
    buildVolumes(w.mesh, "Mesh", cubes.pos, cubes.faces, cubes.volumes);
    Render r(w.setup);
    render(w, r);
    const std::set<Pair> want = {{4, 5}, {4, 6}, {5, 7}, {6, 7}};
    EXPECT_EQ(pairs(w.dp().elementEA("CellEdge")), want);
  }
  // A triangle mesh: a border edge is an outline when its triangle has a label; an inner edge
  // when its two triangles differ.
  for(const int label : {0, 3}) {
    RenderWorld w;
    const TriGrid grid(1);
    const Cells c = buildTriMesh(w.mesh, "Mesh", grid.pos, grid.tris);
    w.mesh.indexAttr()[c.faces[0]].label = label;
    Render r(w.setup);
    render(w, r);
    // Triangle 0 is (0, 1, 3): its border edges (0, 1) and (1, 3); the diagonal (0, 3) is shared.
    std::set<Pair> want;
    if(label > 0)
      want = {{0, 1}, {1, 3}, {0, 3}};
    EXPECT_EQ(pairs(w.dp().elementEA("CellEdge")), want) << "label " << label;
  }
  // No faces: no outlines, no complaint.
  RenderWorld w;
  CCStructure& cs = w.cs();
  ASSERT_TRUE(cs.addCell(CCIndexFactory.getIndex(), ccf::OrientedSet()));
  w.mesh.setCCName("Mesh");
  Render r(w.setup);
  render(w, r);
  EXPECT_TRUE(w.dp().elementEA("CellEdge").empty());
}

TEST(RenderEdges, SelectedVerticesAndEdges)
{
  struct Row {
    const char* what;
    const char* selectedEdges;
    std::vector<unsigned> selected;
    std::vector<unsigned> vertices;
    std::set<Pair> edges;
  };
  const Row rows[] = {
    {"nothing selected", "Yes", {}, {}, {}},
    {"edges asked for", "Yes", {0, 1, 3}, {0, 1, 3}, {{0, 1}, {1, 3}}},
    {"edges not asked for", "No", {0, 1, 3}, {0, 1, 3}, {}},
  };
  for(const Row& row : rows) {
    RenderWorld w;
    const QuadStrip strip(2);
    const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
    for(unsigned v : row.selected)
      w.mesh.indexAttr()[c.vertices[v]].selected = true;
    Render r(w.setup);
    r.setParm("Selected Edges", row.selectedEdges);
    render(w, r);
    EXPECT_EQ(w.dp().elementEA("SelectVertex"), row.vertices) << row.what;
    EXPECT_EQ(pairs(w.dp().elementEA("SelectEdge")), row.edges) << row.what;
    EXPECT_EQ(w.dp().hasSelectedVertices, !row.selected.empty()) << row.what;
  }
}
