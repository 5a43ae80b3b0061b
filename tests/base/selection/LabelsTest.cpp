// Selections by label and by heat.

#include "SelectionTestUtil.h"

#include "MeshProcessSelectionLabels.hpp"

#include "data/AttrMap.h"

#include <functional>

using namespace vlt;
using namespace seltest;

namespace {

// A 4 x 2 grid whose left half (squares 0, 1, 4, 5) is labelled 3 and right half 7; vertices and
// the complex's other cells keep label 0 unless a test labels them.
class Labelled : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    g = addShape(*mesh, "Grid", grid(4, 2));
    for(unsigned k = 0; k < g.faces.size(); ++k)
      mesh->indexAttr()[g.faces[k]].label = (k / 2) % 4 < 2 ? 3 : 7;
  }
  std::vector<unsigned> facesLabelled(int label)
  {
    std::vector<unsigned> out;
    for(unsigned k = 0; k < g.faces.size(); ++k)
      if(mesh->indexAttr()[g.faces[k]].label == label)
        out.push_back(k);
    return out;
  }
  Cells g;
};

} // namespace

TEST_F(Labelled, SelectLabelByListCurrentLabelAndLabeling)
{
  setup.setSelectedLabel(7);
  mesh->indexAttr()[g.vertices[0]].label = 3;
  AttrMap<int, int>& parents = *mesh->labelMap("Parents");
  parents[3] = 9;
  struct Case {
    const char* label;
    const char* labeling;
    const char* dimension;
    bool result;
    std::vector<unsigned> faces, vertices;
  };
  std::vector<unsigned> every;
  for(unsigned k = 0; k < g.faces.size(); ++k)
    every.push_back(k);
  std::vector<unsigned> unlabelledVertices;
  for(unsigned k = 1; k < g.vertices.size(); ++k)
    unlabelledVertices.push_back(k);
  const Case cases[] = {
    {"", "", "Faces", true, facesLabelled(7), {}},      // the program's current label
    {" \t", "", "Faces", true, facesLabelled(7), {}},   // blanks only: the same
    {"3 7", "", "Faces", true, every, {}},
    {"3  7", "", "Faces", true, every, {}},
    {"0", "", "Vertices", true, {}, unlabelledVertices},
    {"3", "", "All", true, facesLabelled(3), {0}},      // edges passed over
    {"3", "", "Edges", false, {}, {}},
    {"9", "Parents", "Faces", true, facesLabelled(3), {}},
    {"0", "Parents", "Faces", true, facesLabelled(7), {}},  // 7 is not in the map
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.label + "' " + c.labeling + " " + c.dimension);
    clearAll(*mesh);
    MeshSelectLabel p(setup);
    p.setParm("Label", c.label);
    p.setParm("Labeling", c.labeling);
    p.setParm("Dimension", c.dimension);
    EXPECT_EQ(p.run(), c.result);
    EXPECT_EQ(selectedNumbers(*mesh, g.faces), c.faces);
    EXPECT_EQ(selectedNumbers(*mesh, g.vertices), c.vertices);
    EXPECT_TRUE(selectedOf(*mesh, mesh->ccStructure("Grid").cellsOfDimension(1)).empty());
  }
  // The parent map was only read: no entry 0 for the labels it lacked.
  EXPECT_EQ(parents.size(), 1u);

  // A label that is no number selects nothing.
  clearAll(*mesh);
  MeshSelectLabel word(setup);
  word.setParm("Label", "3 word");
  EXPECT_EQ(thrownText([&] { word.run(); }), "Parameter 'Label' must be a whole number, got '3 word'");
  EXPECT_TRUE(selectedNumbers(*mesh, g.faces).empty());

  // A second run finds everything selected: nothing changes or is reported.
  MeshSelectLabel p(setup);
  p.setParm("Label", "3");
  clearAll(*mesh);
  drawParms().changedFaces.clear();
  EXPECT_TRUE(p.run());
  EXPECT_EQ(drawParms().changedFaces.size(), facesLabelled(3).size());
  EXPECT_FALSE(p.run());
  EXPECT_EQ(p.errorMessage(), "Mesh/Selection/Labels/Select Label::run No cell left to select with label 3");
  EXPECT_EQ(drawParms().changedFaces.size(), facesLabelled(3).size());
}

TEST_F(Labelled, CellEdgesAreTheBordersOfCells)
{
  // Vertex j * 5 + i at (i, j): the labels meet along x = 2.
  EXPECT_TRUE(MeshSelectCellEdges(setup).run());
  std::vector<unsigned> expected;
  for(unsigned v = 0; v < g.vertices.size(); ++v) {
    const unsigned i = v % 5, j = v / 5;
    if(i == 0 || i == 4 || j == 0 || j == 2 || i == 2)
      expected.push_back(v);
  }
  EXPECT_EQ(selectedNumbers(*mesh, g.vertices), expected);  // not (1, 1) nor (3, 1)
  // Through the current labeling one cell covers the grid: only the outer border is left.
  AttrMap<int, int>& one = *mesh->labelMap("One");
  one[3] = one[7] = 1;
  mesh->setLabeling("One");
  clearAll(*mesh);
  EXPECT_TRUE(MeshSelectCellEdges(setup).run());
  expected.erase(std::find(expected.begin(), expected.end(), 7u));
  EXPECT_EQ(selectedNumbers(*mesh, g.vertices), expected);
}

TEST_F(WithMesh, BetweenLabelsOfVolumesAndOfFaces)
{
  // Two cubes side by side, labelled 2 and 5.
  const Cells b = addShape(*mesh, "Block", blockOfCubes(2, 1));
  const CCStructure& cs = mesh->ccStructure("Block");
  auto& ia = mesh->indexAttr();
  // Cubes 0, 1 (j = 0) get label 2, cubes 2, 3 (j = 1) label 5.
  for(unsigned k = 0; k < 4; ++k)
    ia[b.volumes[k]].label = k < 2 ? 2 : 5;
  auto facesOf = [&](std::function<bool(CCIndex)> keep) {
    std::vector<unsigned> out;
    for(unsigned k = 0; k < b.faces.size(); ++k)
      if(keep(b.faces[k]))
        out.push_back(k);
    return out;
  };
  auto labelsAround = [&](CCIndex f) {
    std::set<int> l;
    for(CCIndex w : cs.incidentCells(f, 3))
      l.insert(ia[w].label);
    return l;
  };
  const std::vector<unsigned> wall = facesOf([&](CCIndex f) { return labelsAround(f) == std::set<int>{2, 5}; });
  const std::vector<unsigned> outerOf5 =
    facesOf([&](CCIndex f) { return cs.onBorder(f) && labelsAround(f) == std::set<int>{5}; });
  const std::vector<unsigned> facesOf5 = facesOf([&](CCIndex f) { return labelsAround(f).count(5) > 0; });
  ASSERT_EQ(wall.size(), 2u);
  struct Case {
    const char* first;
    const char* second;
    std::vector<unsigned> faces;
    std::string stderrText;
  };
  const Case cases[] = {
    {"2", "5", wall, "2 Faces selected\n"},
    {"-1", "5", outerOf5, "8 Faces selected\n"},
    {"5", "5", facesOf5, "11 Faces selected\n"},
    // Empty reads 0, not the chosen label: no face touches an unlabelled volume.
    {"", "", {}, "0 Faces selected\n"},
  };
  setup.setSelectedLabel(5);
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + c.second);
    clearAll(*mesh);
    MeshSelectBetweenLabels p(setup);
    p.setParm("First Label", c.first);
    p.setParm("Second Label", c.second);
    StderrCapture err;
    EXPECT_EQ(p.run(), !c.faces.empty());
    EXPECT_EQ(selectedNumbers(*mesh, b.faces), c.faces);
    EXPECT_EQ(err.text(), c.stderrText);
  }
  // Faces selected before are not counted again.
  MeshSelectBetweenLabels p(setup);
  p.setParm("First Label", "2");
  p.setParm("Second Label", "5");
  {
    StderrCapture quiet;
    EXPECT_TRUE(p.run());
  }
  StderrCapture err;
  EXPECT_FALSE(p.run());
  EXPECT_EQ(err.text(), "0 Faces selected\n");
  EXPECT_EQ(p.errorMessage(),
            "Mesh/Selection/Labels/Select Between Labels::run No cell left to select between labels 2 and 5");

  for(const char* dimension : {"Volumes", "Edges"}) {
    p.setParm("Dimension", dimension);
    EXPECT_EQ(thrownText([&] { p.run(); }),
              std::string("Parameter 'Dimension' must be one of 'Faces', 'Vertices', got '") + dimension + "'");
  }
}

TEST_F(Labelled, BetweenLabelsOfFacesSelectsVertices)
{
  MeshSelectBetweenLabels p(setup);
  p.setParm("Dimension", "Vertices");
  p.setParm("First Label", "3");
  p.setParm("Second Label", "7");
  StderrCapture err;
  EXPECT_TRUE(p.run());
  EXPECT_EQ(selectedNumbers(*mesh, g.vertices), (std::vector<unsigned>{2, 7, 12}));  // along x = 2
  EXPECT_EQ(err.text(), "3 Vertices selected\n");
  clearAll(*mesh);
  p.setParm("First Label", "-1");
  EXPECT_TRUE(p.run());  // border vertices next to a face of 7
  EXPECT_EQ(selectedNumbers(*mesh, g.vertices), (std::vector<unsigned>{2, 3, 4, 9, 12, 13, 14}));
}

TEST_F(Labelled, SelectHeatAndPercentile)
{
  const std::string heatName = "Mesh/Selection/Heat/Select Heat::run ";
  const std::string percentileName = "Mesh/Selection/Heat/Percentile::run ";
  mesh->setLabeling("Labels");
  AttrMap<int, double>& area = mesh->heatAttr<double>("Area", "Labels");
  area[3] = 1.5;
  area[7] = 4.0;
  area[9] = std::nan("");
  std::vector<unsigned> both = facesLabelled(3), seven = facesLabelled(7);
  both.insert(both.end(), seven.begin(), seven.end());
  std::sort(both.begin(), both.end());
  struct Case {
    const char* min;
    const char* max;
    std::vector<unsigned> faces;
  };
  const Case cases[] = {
    {"", "", both},                   // every finite heat; NaN never
    {"1.5", "3", facesLabelled(3)},   // bounds included
    {"", "1.4", {}},
    {"4", "", facesLabelled(7)},
  };
  MeshSelectHeat heat(setup);
  heat.setParm("Heat Name", "Area");
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.min) + " " + c.max);
    clearAll(*mesh);
    heat.setParm("Min Heat", c.min);
    heat.setParm("Max Heat", c.max);
    EXPECT_TRUE(heat.run());
    EXPECT_EQ(selectedNumbers(*mesh, g.faces), c.faces);
  }
  // Through a labeling: the parents' heat.
  AttrMap<int, int>& parents = *mesh->labelMap("Parents");
  parents[3] = 30;
  parents[7] = 70;
  mesh->heatAttr<double>("Size", "Parents")[70] = 2.0;
  clearAll(*mesh);
  MeshSelectHeat byParent(setup);
  byParent.setParm("Heat Name", "Size");
  byParent.setParm("Labeling", "Parents");
  EXPECT_TRUE(byParent.run());
  EXPECT_EQ(selectedNumbers(*mesh, g.faces), facesLabelled(7));

  // Failures.
  MeshSelectHeat none(setup);
  EXPECT_EQ(thrownText([&] { none.run(); }), heatName + "Heat name empty");
  none.setParm("Heat Name", "Size");
  EXPECT_EQ(thrownText([&] { none.run(); }), heatName + "Heat for this labeling does not exist");
  none.setParm("Stack", "Nowhere");
  EXPECT_EQ(thrownText([&] { none.run(); }), heatName + "Invalid stack name or no current stack: Nowhere");

  // Percentile: the distinct heat values of the labels of each group, ranked.
  AttrMap<int, double>& h = mesh->heatAttr<double>("H", "Labels");
  AttrMap<int, int>& groups = *mesh->labelMap("Groups");
  const CCStructure& cs = mesh->ccStructure("Grid");
  auto& ia = mesh->indexAttr();
  // Faces k get label 100 + k; group 1 holds the labels of faces 0-4 (heat 1..5), group 2 those
  // of faces 5-8 (heat 1, 1, 1, 2); face 9 is in group 0, face 10 has no heat, face 11 label 0.
  for(unsigned k = 0; k < g.faces.size(); ++k)
    ia[g.faces[k]].label = k == 11 ? 0 : int(100 + k);
  for(unsigned k = 0; k < 5; ++k) {
    h[int(100 + k)] = k + 1.0;
    groups[int(100 + k)] = 1;
  }
  for(unsigned k = 5; k < 9; ++k) {
    h[int(100 + k)] = k == 8 ? 2.0 : 1.0;
    groups[int(100 + k)] = 2;
  }
  h[109] = 7.0;
  groups[110] = 1;
  h[0] = 3.5;  // label 0 takes no part, or it would change group 1's ranks
  groups[0] = 1;
  struct PercentileCase {
    double min, max;
    std::vector<unsigned> faces;
  };
  const PercentileCase percentiles[] = {
    {90, 90, {4, 8}},                // rank 4 of five (5), rank 1 of two distinct (2)
    {50, 50, {2, 8}},                // 3; and 0.5 rounds up to the second value
    {0, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {0, 0, {0, 5, 6, 7}},
  };
  for(const PercentileCase& c : percentiles) {
    SCOPED_TRACE(c.min);
    clearAll(*mesh);
    MeshSelectHeatMapPercentile p(setup);
    EXPECT_TRUE(p.run(cs, ia, h, groups, c.min, c.max));
    EXPECT_EQ(selectedNumbers(*mesh, g.faces), c.faces);
  }
  MeshSelectHeatMapPercentile p(setup);
  p.setParm("Heat Name", "H");
  p.setParm("Labeling", "Labels");
  EXPECT_EQ(thrownText([&] { p.run(); }), percentileName + "Labeling for a group required");
  p.setParm("Labeling", "Nothing");
  EXPECT_EQ(thrownText([&] { p.run(); }), percentileName + "Labeling does not exist: Nothing");
  EXPECT_FALSE(mesh->labelingExists("Nothing"));
  p.setParm("Labeling", "Groups");
  p.setParm("Min Percentile", "95");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Selection/Heat/Percentile:run Max percentile must be >= min percentile");
  p.setParm("Min Percentile", "-1");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Selection/Heat/Percentile:run Min percentile must be between 0 and 100");
  p.setParm("Min Percentile", "0");
  p.setParm("Max Percentile", "101");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Selection/Heat/Percentile:run Max percentile must be between 0 and 100");
  p.setParm("Heat Name", "Area");
  mesh->heatErase("Area", "Labels");
  EXPECT_EQ(thrownText([&] { p.run(); }), percentileName + "Heat for Labels does not exist");
}
