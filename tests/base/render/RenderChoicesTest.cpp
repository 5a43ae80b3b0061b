// Draw choices and render groups of the render process.

#include "RenderTestUtil.h"

#include "data/ColorMapLookup.h"

using namespace vlt;
using namespace vlt::test;

namespace {

using CCD = CCDrawParms;

// One row of expected fields, filled by position, so the order of the members must match the
// tables below. The single factor is compared with both factor1 and factor2.
struct Expected {
  const char* group;
  const char* name;
  int kind;
  unsigned drawType;
  QString colorMap;
  const char* ea;
  const char* colorVA;
  const char* vertexVA;
  const char* normalVA;
  const char* clipVA;
  float size;
  float factor;
};

// Every group holds exactly the expected choices, each with these fields.
void expectChoices(CCDrawParms& dp, const std::vector<Expected>& table, const char* what)
{
  // The map keeps its groups sorted, so the group list from the draw parameters is sorted before
  // comparing; the order of creation is checked separately in the tests.
  std::map<QString, QStringList> names;
  for(const Expected& e : table)
    names[e.group] << e.name;
  QStringList groups;
  for(const auto& g : names)
    groups << g.first;
  QStringList have = dp.groupList();
  have.sort();
  EXPECT_EQ(have, groups) << what;
  for(auto& g : names) {
    g.second.sort();
    // Only the expected names are sorted here, so drawChoiceList has to return its names in order
    // by itself.
    EXPECT_EQ(dp.drawChoiceList(g.first), g.second) << what << " " << g.first.toStdString();
    // One render choice per draw choice, in name order.
    EXPECT_EQ(dp.renderChoiceList(g.first), g.second) << what << " " << g.first.toStdString();
  }
  for(const Expected& e : table) {
    // A missing choice has already failed the list comparison above; skipping it keeps the loop
    // from looking up something that is not there.
    if(!dp.hasDrawChoice(e.group, e.name))
      continue;
    const DrawChoice& dc = dp.drawChoice(e.group, e.name);
    const std::string at = std::string(what) + " " + e.group + "/" + e.name;
    EXPECT_EQ(dc.kind, e.kind) << at;
    EXPECT_EQ(dc.drawType, e.drawType) << at;
    EXPECT_EQ(dc.colorMap, e.colorMap) << at;
    EXPECT_EQ(dc.elementEA, e.ea) << at;
    EXPECT_EQ(dc.colorVA, e.colorVA) << at;
    EXPECT_EQ(dc.vertexVA, e.vertexVA) << at;
    EXPECT_EQ(dc.normalVA, e.normalVA) << at;
    EXPECT_EQ(dc.clipVA, e.clipVA) << at;
    EXPECT_EQ(dc.size, e.size) << at;
    EXPECT_EQ(dc.factor1, e.factor) << at;
    EXPECT_EQ(dc.factor2, e.factor) << at;
    // The render choice must repeat the draw choice it was made from, so it is compared with dc
    // and not with the table.
    const RenderChoice& rc = dp.renderChoice(e.group, e.name);
    EXPECT_EQ(rc.type, dc.drawType) << at;
    EXPECT_EQ(rc.colorVA, dc.colorVA) << at;
    EXPECT_EQ(rc.colorMap, dc.colorMap) << at;
    EXPECT_EQ(rc.size, dc.size) << at;
  }
}

// With bits left at 0 no change is flagged here, and finalize works from whatever is already set,
// as in the first render after initialize.
void render(RenderWorld& w, Render& r, std::uint32_t bits = 0)
{
  if(bits)
    w.dp().changed(bits);
  ASSERT_TRUE(r.finalize(&w.window));
}

// Callers rely on the order: rows 0 and 1 are the vertex choices and row 2 the edges. Rows are
// changed or picked out by these numbers.
std::vector<Expected> vertexAndEdgeChoices()
{
  return {
    {"Vertices", "Vertices", 0, 0, "Mesh#Vertex", "Vertex", "Color", "Vertex", "", "", 2.0f, 0.0f},
    {"Vertices", "Selected Vertices", 0, 0, "SelectVertex", "SelectVertex", "Color", "Vertex", "", "", 2.0f, 0.0f},
    {"Edges", "Edges", 0, 1, "#Vertex#Mesh#", "EdgeVertex", "Color", "Vertex", "", "", 1.0f, 0.0f},
  };
}

} // namespace

TEST(RenderChoices, SurfaceWithSignalAndHeat)
{
  RenderWorld w;
  const QuadStrip strip(2);
  const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  w.mesh.setLabeling("Labels");
  w.mesh.signalAttr<double>("Area")[c.faces[0]] = 1.0;
  w.mesh.setSignal("Area");
  w.mesh.heatAttr<double>("Growth", "Labels")[1] = 2.0;
  w.mesh.setHeat("Growth");
  // A vertex map that has colours keeps them; a size set beforehand is used.
  setColors(w.dp().colorMap("Mesh#Vertex"), "Jet", 2);
  // The parameter is written before the first render, so the 5 must win over the default of 2.0;
  // row 0 of the table is changed to match.
  w.dp().drawParm("Mesh", "Vertices", "Vertices", "Point Size", "2.0") = "5";

  Render r(w.setup);
  r.initialize(&w.window);
  render(w, r);
  const QString signalMap = w.mesh.signalColorMapName("Area");
  const QString heatMap = w.mesh.heatColorMapName("Growth", "Labels");
  std::vector<Expected> table = vertexAndEdgeChoices();
  table[0].size = 5.0f;
  table.push_back({"Faces", "Labels", 3, 4, "Label", "Face", "LabelColor", "Vertex", "Normal", "Clip", 1.0f, 1.0f});
  table.push_back({"Faces", "Area", 4, 4, signalMap, "Face", "Signal", "Vertex", "Normal", "", 1.0f, 1.0f});
  // The signal is offered twice with the same colours array and map. Only the element array
  // differs: "Face" draws the face corners, "FaceVertex" the mesh vertices.
  table.push_back({"Faces", "Vertex Area", 5, 4, signalMap, "FaceVertex", "Signal", "Vertex", "Normal", "", 1.0f, 1.0f});
  table.push_back({"Faces", "Growth", 6, 4, heatMap, "Face", "Heat", "Vertex", "Normal", "", 1.0f, 1.0f});
  expectChoices(w.dp(), table, "surface");
  EXPECT_EQ(w.dp().groupList(), QStringList({"Vertices", "Edges", "Faces"}));
  EXPECT_EQ(w.dp().renderChoiceList("Faces"), QStringList({"Area", "Growth", "Labels", "Vertex Area"}));
  // The first current choice is not simply the first by name: "Area" sorts before "Labels", and
  // "Selected Vertices" before "Vertices".
  EXPECT_EQ(w.dp().currentRenderChoice("Faces"), "Labels");
  EXPECT_EQ(w.dp().currentRenderChoice("Vertices"), "Vertices");
  EXPECT_EQ(w.dp().currentRenderChoice("Edges"), "Edges");
  // Still the two colours set above, so the defaults did not overwrite a map that was already
  // filled.
  EXPECT_EQ(w.dp().colorMap("Mesh#Vertex").colors.size(), 2u);
  EXPECT_EQ(w.dp().colorMap("SelectVertex").colors, std::vector<Colorb>({Colorb(255, 0, 0, 255)}));
  EXPECT_EQ(w.dp().colorMap("SelectVertex").type, ColorMap::INDEX);
  EXPECT_EQ(w.dp().colorMap("Label").type, ColorMap::LABEL);

  // The current choice follows the signal when the mesh switches to another one, also as
  // "Vertex %1"; an unrelated current choice stays.
  w.mesh.signalAttr<double>("Volume")[c.faces[0]] = 3.0;
  // Picked by hand, since the current choice can only follow the signal if it shows the signal to
  // begin with.
  ASSERT_TRUE(w.dp().setRenderChoice("Faces", "Area"));
  w.mesh.setSignal("Volume");
  render(w, r, CCD::ChangeDrawChoices);
  EXPECT_EQ(w.dp().currentRenderChoice("Faces"), "Volume");
  // Both choices of the old signal are gone, and the heat and label choices are untouched by the
  // switch.
  EXPECT_EQ(w.dp().renderChoiceList("Faces"), QStringList({"Growth", "Labels", "Vertex Volume", "Volume"}));
  ASSERT_TRUE(w.dp().setRenderChoice("Faces", "Vertex Volume"));
  w.mesh.setSignal("Area");
  render(w, r, CCD::ChangeDrawChoices);
  EXPECT_EQ(w.dp().currentRenderChoice("Faces"), "Vertex Area");
  w.mesh.heatAttr<double>("Shrink", "Labels")[1] = 1.0;
  ASSERT_TRUE(w.dp().setRenderChoice("Faces", "Growth"));
  w.mesh.setHeat("Shrink");
  render(w, r, CCD::ChangeDrawChoices);
  EXPECT_EQ(w.dp().currentRenderChoice("Faces"), "Shrink");

  // "Default Choices" No touches only the edge choices: stale signal choices stay.
  r.setParm("Default Choices", "No");
  r.setParm("Selected Edges", "Yes");
  // No signal is set any more, so "Area" has no source. With the defaults off it has to survive
  // this render, while the new edge choice still appears.
  w.mesh.setSignal("");
  render(w, r, CCD::ChangeDrawChoices);
  EXPECT_TRUE(w.dp().hasDrawChoice("Faces", "Area"));
  EXPECT_TRUE(w.dp().hasDrawChoice("Edges", "Selected Edges"));
  EXPECT_EQ(w.dp().drawChoice("Edges", "Selected Edges").elementEA, "SelectEdge");
  r.setParm("Default Choices", "Yes");
  render(w, r, CCD::ChangeDrawChoices);
  // Once the defaults are on again, the same empty signal removes both the face and the vertex
  // form of the choice.
  EXPECT_FALSE(w.dp().hasDrawChoice("Faces", "Area"));
  EXPECT_FALSE(w.dp().hasDrawChoice("Faces", "Vertex Area"));
}

TEST(RenderChoices, VolumesAndLabelings)
{
  RenderWorld w;
  const TwoCubes cubes;
  buildVolumes(w.mesh, "Mesh", cubes.pos, cubes.faces, cubes.volumes);
  w.mesh.setLabeling("Labels");
  Render r(w.setup);
  r.setParm("Cell Edges", "Yes");
  r.initialize(&w.window);
  render(w, r);
  std::vector<Expected> table = vertexAndEdgeChoices();
  // The only expected choice with an empty colour map name; its line width is 2, against 1 for the
  // plain edges.
  table.push_back({"Edges", "Cell Edges", 0, 1, "", "CellEdge", "Color", "Vertex", "", "", 2.0f, 0.0f});
  table.push_back({"Faces", "Labels", 3, 4, "Label", "Face", "LabelColor", "Vertex", "Normal", "Clip", 1.0f, 1.0f});
  // The volume choice shares its name, colour map and colour array with the face labels, but has
  // kind 0 instead of 3 and draws the "Volume" elements.
  table.push_back({"Volumes", "Labels", 0, 4, "Label", "Volume", "LabelColor", "Vertex", "Normal", "Clip", 1.0f, 1.0f});
  expectChoices(w.dp(), table, "volumes");
  EXPECT_EQ(w.dp().currentRenderChoice("Volumes"), "Labels");
  EXPECT_EQ(w.dp().currentRenderChoice("Edges"), "Edges");

  // Another labeling renames the face label choice; the volumes keep "Labels".
  w.mesh.setLabeling("Parents");
  render(w, r, CCD::ChangeDrawChoices);
  // The face choice is named after the labeling, so the old name must disappear instead of staying
  // beside the new one, and the current choice moves along.
  EXPECT_EQ(w.dp().drawChoiceList("Faces"), QStringList({"Parents"}));
  EXPECT_EQ(w.dp().currentRenderChoice("Faces"), "Parents");
  EXPECT_EQ(w.dp().drawChoiceList("Volumes"), QStringList({"Labels"}));
  EXPECT_EQ(w.dp().currentRenderChoice("Volumes"), "Labels");
}

TEST(RenderChoices, VerticesOnlyComplexDropsTheOtherGroups)
{
  RenderWorld w;
  const QuadStrip strip(1);
  buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  Render r(w.setup);
  // Both extra edge choices are switched on, so dropping the edges later has to remove these as
  // well as the default one.
  r.setParm("Selected Edges", "Yes");
  r.setParm("Cell Edges", "Yes");
  r.initialize(&w.window);
  render(w, r);
  // With the edge options on, Edges comes first; in the surface test, without them, the order is
  // Vertices, Edges, Faces.
  EXPECT_EQ(w.dp().groupList(), QStringList({"Edges", "Vertices", "Faces"}));

  // The same mesh holds only loose vertices now.
  CCStructure& cs = w.cs();
  // Assigns an empty structure over the old one through the reference, so the complex keeps its
  // name in the mesh and loses all its cells.
  cs = CCStructure(2);
  for(int i = 0; i < 3; ++i) {
    const CCIndex v = CCIndexFactory.getIndex();
    ASSERT_TRUE(cs.addCell(v, ccf::OrientedSet()));
    w.mesh.indexAttr()[v].pos = P3(i, 0, 0);
  }
  // The topology flag is needed besides the draw choices, because the element arrays checked below
  // have to be rebuilt for the new cells.
  render(w, r, CCD::ChangeDrawChoices | CCD::ChangeTopology);
  const std::vector<Expected> table = {vertexAndEdgeChoices()[0], vertexAndEdgeChoices()[1]};
  expectChoices(w.dp(), table, "vertices only");
  EXPECT_EQ(w.dp().groupList(), QStringList({"Vertices"}));
  EXPECT_EQ(w.dp().elementEA("Vertex"), std::vector<unsigned>({0, 1, 2}));
  // The face array is still there to be read, but holds no elements.
  EXPECT_TRUE(w.dp().elementEA("Face").empty());
}

TEST(RenderChoices, OneChoicePerAxisCellAxisPolaritySignalAndCustomVertexValue)
{
  RenderWorld w;
  const QuadStrip strip(2);
  const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  w.mesh.setLabeling("Parents");
  w.mesh.axisAttr("Mesh", "Growth");
  // The widths 2.5 and 3 and the point size 6 set here must come back as the sizes in the table.
  w.mesh.axisSetLineWidth("Mesh", "Growth", 2.5);
  w.mesh.cellAxisAttr("Mesh", "PDG", "Parents");
  w.mesh.cellAxisSetLineWidth("Mesh", "PDG", "Parents", 3);
  // A case that must give no choice: the axis belongs to "Labels" while "Parents" is the current
  // labeling. "Sinks" below is another, as it belongs to a different complex.
  w.mesh.cellAxisAttr("Mesh", "Elsewhere", "Labels");
  w.mesh.polaritySignalAttr<double>("PIN");
  w.mesh.customVertexAttr<int>("Mesh", "Sources")[c.vertices[0]] = 1;
  w.mesh.customVertexSetPointSize("Mesh", "Sources", 6);
  w.mesh.customVertexAttr<int>("Other", "Sinks");

  Render r(w.setup);
  r.initialize(&w.window);
  render(w, r);
  std::vector<Expected> table = vertexAndEdgeChoices();
  table.push_back({"Faces", "Parents", 3, 4, "Label", "Face", "LabelColor", "Vertex", "Normal", "Clip", 1.0f, 1.0f});
  // A custom vertex value joins the existing "Vertices" group, whereas axes, cell axes and
  // polarity each get a group of their own.
  table.push_back({"Vertices", "Sources", 10, 0, "#CustomVertex#Mesh#Sources", "CustomVertex#Sources",
                   "CustomVertex#Sources", "Vertex", "Normal", "", 6.0f, 0.0f});
  table.push_back({"Cell Axis", "PDG", 7, 1, "#CellAxis#Mesh#Parents#PDG", "CellAxis#Mesh#PDG", "CellAxis#Mesh#PDG",
                   "CellAxis#Mesh#PDG", "", "CellAxis#Mesh#PDG", 3.0f, 0.0f});
  table.push_back({"Axis", "Growth", 8, 1, "#Axis#Mesh#Growth", "Axis#Mesh#Growth", "Axis#Mesh#Growth",
                   "Axis#Mesh#Growth", "", "Axis#Mesh#Growth", 2.5f, 0.0f});
  // The only row whose two factors are 0.5, and one whose colour map name also carries the value
  // type of the attribute.
  table.push_back({"Polarity", "PIN", 9, 4, "#Polarity#Double#PIN", "Polarity#PIN", "Polarity#PIN", "Polarity#PIN",
                   "Polarity#PIN", "", 1.0f, 0.5f});
  expectChoices(w.dp(), table, "per attribute");

  // Each choice goes with its attribute.
  for(const char* name : {"#Axis#Mesh#Growth", "#CellAxis#Mesh#Parents#PDG", "#Polarity#Double#PIN",
                          "#CustomVertex#Mesh#Sources"})
    w.mesh.attributes.erase(name);
  render(w, r, CCD::ChangeDrawChoices);
  // The first four rows are the vertex, edge and label choices, which do not depend on the erased
  // attributes; the rows after them must be gone.
  expectChoices(w.dp(), {table.begin(), table.begin() + 4}, "attributes erased");

  // Polarity needs faces, the vertex-bound choices vertices.
  w.mesh.polaritySignalAttr<double>("PIN");
  w.mesh.axisAttr("Mesh", "Growth");
  // The attributes exist again at this point, so if the groups are absent it is because the
  // complex has no cells, not because their source is missing.
  w.cs() = CCStructure(2);
  render(w, r, CCD::ChangeDrawChoices);
  EXPECT_FALSE(w.dp().hasGroup("Polarity"));
  EXPECT_FALSE(w.dp().hasGroup("Axis"));
}
