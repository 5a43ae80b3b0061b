// Label editing: registration, the failure texts, setting, clearing and renumbering labels,
// connected regions, copies between labelings and propagation to lower dimensions.

#include "SegmentationTestUtil.h"

#include "MeshProcessSegmentationLabels.hpp"
#include "MeshProcessSegmentationProject.hpp"
#include "MeshProcessSegmentationStructure.hpp"
#include "MeshProcessSegmentationWatershed.hpp"

#include "cc/CCStructure.h"
#include "core/Registration.h"

#include <QJsonArray>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>
#include <typeinfo>

using namespace vlt;
using namespace segtest;
using vlt::test::thrownText;

namespace {

using Parms = std::vector<std::pair<QString, QString>>;

// Runs a P with the parameters and gives the text it throws ("" when none).
template <typename P> std::function<std::string(SetupProcess&)> fails(Parms parms = {})
{
  // The parameters are captured by value, because the closure is called from a table long after
  // the argument is gone. A new P is made on every call, so no parameter carries over from one
  // case to the next.
  return [parms](SetupProcess& s) {
    P p(s);
    for(const auto& kv : parms)
      p.setParm(kv.first, kv.second);
    return thrownText([&] { p.run(); });
  };
}

// A renumbering P from the start and step.
template <typename P> std::function<bool(SetupProcess&)> relabel(const char* start, const char* step)
{
  // Only the two pointers are copied, not the texts, so start and step have to outlive the
  // closure; string literals do.
  return [=](SetupProcess& s) {
    P p(s);
    p.setParm("Label Start", start);
    p.setParm("Label Step", step);
    return p.run();
  };
}

// A strip of seven triangles as the current complex "Strip" of the current stack's mesh.
class LabelEdit : public sigtest::WithMesh {
protected:
  // The base class has to run first, as it provides the mesh the strip is added to. The strip has
  // 7 faces and 9 vertices, the lengths the label tables below are written for.
  void SetUp() override
  {
    WithMesh::SetUp();
    addComplex(*mesh, "Strip", strip(7));
    mesh->setLabeling("Labels");
  }
  // Looks the strip up by name, so faces() and vertices() keep meaning the strip after a test has
  // made another complex current.
  const CCStructure& cs() { return mesh->ccStructure("Strip"); }
  const std::vector<CCIndex>& faces() { return cs().cellsOfDimension(2); }
  const std::vector<CCIndex>& vertices() { return cs().cellsOfDimension(0); }
  // Sets the flag and leaves other cells as they are. A test that selects anew for each row has to
  // clear the flags of the row before itself.
  void select(const std::vector<CCIndex>& cells, const std::vector<int>& which)
  {
    for(int i : which)
      mesh->indexAttr()[cells[std::size_t(i)]].selected = true;
  }
};

} // namespace

// Checks for each process that its registration exists, carries the common version and comes after
// the one listed before it, and that its path leads to an object of the same class.
TEST(SegmentationRegistration, LabelProcessesRegisterInOrderWithTheLayerVersion)
{
  struct Entry {
    const char* type;
    const char* path;
  };
  // The sequence of the rows is itself under test: a new process has to be entered at the place
  // where it registers.
  const Entry order[] = {
    {typeid(MeshRelabelFaces).name(), "Mesh/Segmentation/Relabel Faces"},
    {typeid(MeshMergeBorderLabels).name(), "Mesh/Segmentation/Merge Border Labels"},
    {typeid(MeshRelabelCells).name(), "Mesh/Segmentation/Relabel Cells"},
    {typeid(MeshRelabelConnected).name(), "Mesh/Segmentation/Label Connected Cells"},
    {typeid(MeshLabel3DCellFaces).name(), "Mesh/Segmentation/Label 3D Cell Faces"},
    {typeid(MeshRelabelVolumes).name(), "Mesh/Segmentation/Relabel Volumes"},
    {typeid(MeshSegmentClear).name(), "Mesh/Segmentation/Clear Segmentation"},
    {typeid(MeshSetLabel).name(), "Mesh/Segmentation/Set Label"},
    {typeid(MeshCopyLabeling).name(), "Mesh/Segmentation/Copy Labeling"},
    {typeid(MeshVertexLabelsFromFaces).name(), "Mesh/Segmentation/Vertex Labels From Faces"},
    {typeid(MeshVertexLabelsFromVolumes).name(), "Mesh/Segmentation/Vertex Labels From Volumes"},
    {typeid(MeshFaceLabelsFromVolumes).name(), "Mesh/Segmentation/Face Labels From Volumes"},
    {typeid(MeshLabelVolumeInterfaces).name(), "Mesh/Segmentation/Label Volume Interfaces"},
    {typeid(SegmentMesh).name(), "Mesh/Segmentation/Watershed Segmentation"},
    {typeid(SegmentMeshFaces).name(), "Mesh/Segmentation/Watershed Segmentation Faces"},
    {typeid(MeshCombineRegions).name(), "Mesh/Segmentation/Combine Labels"},
    {typeid(MeshAutoSegment).name(), "Mesh/Segmentation/Auto Segmentation"},
    {typeid(MeshProjectLabels).name(), "Mesh/Segmentation/Project Labels"},
  };
  const std::vector<const Registration*> regs = Registration::registrations();
  SetupProcess setup;
  // Starts below index 0, so that the first process may also be the first registration. Only the
  // order counts, so registrations of other processes may lie in between.
  int last = -1;
  for(const Entry& e : order) {
    SCOPED_TRACE(e.path);
    const auto it = std::find_if(regs.begin(), regs.end(), [&](const Registration* r) { return r->typeName() == e.type; });
    // Has to end the test here, since the iterator is dereferenced on the next line.
    ASSERT_NE(it, regs.end());
    EXPECT_EQ((*it)->version(), 3789u);
    const int at = int(it - regs.begin());
    EXPECT_GT(at, last);
    last = at;
    Process* p = setup.getProcess(e.path);
    ASSERT_NE(p, nullptr);
    // typeid of the dereferenced pointer gives the class of the object itself, not Process, which
    // shows that the path makes the listed type.
    EXPECT_EQ(QString(typeid(*p).name()), QString(e.type));
  }
}

// Three setups stand for the stages at which a run can stop: no stack at all, a mesh without a
// complex, and the full strip. All cases share one label snapshot, so a refused run that touched a
// label would show in its own row.
TEST_F(LabelEdit, FailuresGiveTheirTextsAndChangeNothing)
{
  SetupProcess empty;  // no stack, so no mesh
  SetupProcess bare;   // a mesh without a complex
  // Creating the stack is what gives this setup a mesh; no complex is added to it.
  ASSERT_NE(bare.getStack("Stack1", Process::CreateStack), nullptr);
  const Parms nowhere{{"Stack", "Nowhere"}};
  struct Case {
    const char* name;
    // A reference, so a row runs on one of the three setups themselves; they have to outlive the
    // table.
    SetupProcess& where;
    std::function<std::string(SetupProcess&)> act;
    std::string expected;
  };
  // The two overflow rows lie just past the end. Seven faces from 2147483642 in steps of 1 would
  // end on 2147483648, one above the largest int. The strip's three positive labels from
  // 2147483000 in steps of 400 would end on 2147483800.
  const Case cases[] = {
    {"set, no mesh", empty, fails<MeshSetLabel>(), "Mesh/Segmentation/Set Label::No mesh selected"},
    {"set, no complex", bare, fails<MeshSetLabel>(), "Mesh/Segmentation/Set Label::No mesh selected"},
    {"copy, no mesh", empty, fails<MeshCopyLabeling>(), "Mesh/Segmentation/Copy Labeling::No mesh selected"},
    {"vertices from faces", bare, fails<MeshVertexLabelsFromFaces>(),
     "Mesh/Segmentation/Vertex Labels From Faces::No mesh selected"},
    {"vertices from volumes", empty, fails<MeshVertexLabelsFromVolumes>(),
     "Mesh/Segmentation/Vertex Labels From Volumes::No mesh selected"},
    {"clear, no mesh", empty, fails<MeshSegmentClear>(), "Mesh/Segmentation/Clear Segmentation::run No mesh selected"},
    {"clear, no complex", bare, fails<MeshSegmentClear>(), "Mesh/Segmentation/Clear Segmentation::run No mesh selected"},
    {"relabel faces, no mesh", empty, fails<MeshRelabelFaces>(), "MeshRelabelFaces No current mesh"},
    {"relabel faces, no complex", bare, fails<MeshRelabelFaces>(), "MeshRelabelFaces No current cell complex"},
    {"relabel cells, no mesh", empty, fails<MeshRelabelCells>(), "Mesh/Segmentation/Relabel Cells::run No current mesh"},
    {"relabel cells, no complex", bare, fails<MeshRelabelCells>(),
     "Mesh/Segmentation/Relabel Cells::run No current cell complex"},
    {"relabel volumes, no mesh", empty, fails<MeshRelabelVolumes>(),
     "Mesh/Segmentation/Relabel Volumes::run No current mesh"},
    {"relabel volumes, no complex", bare, fails<MeshRelabelVolumes>(),
     "Mesh/Segmentation/Relabel Volumes::run No current cell complex"},
    {"relabel volumes on a surface", setup, fails<MeshRelabelVolumes>(),
     "Mesh/Segmentation/Relabel Volumes::run This process required a 3D mesh"},
    {"relabel faces past the largest label", setup, fails<MeshRelabelFaces>({{"Label Start", "2147483642"}}),
     "Mesh/Segmentation/Relabel Faces::run Labels from 2147483642 in steps of 1 pass the largest label"},
    {"relabel cells past the largest label", setup,
     fails<MeshRelabelCells>({{"Label Start", "2147483000"}, {"Label Step", "400"}}),
     "Mesh/Segmentation/Relabel Cells::run Labels from 2147483000 in steps of 400 pass the largest label"},
    {"connected, no stack", empty, fails<MeshRelabelConnected>(nowhere),
     "Mesh/Segmentation/Label Connected Cells::run No stack (mesh)"},
    {"connected, no complex", setup, fails<MeshRelabelConnected>({{"CC Name", "Gone"}}),
     "Mesh/Segmentation/Label Connected Cells::run No cell complex"},
    {"connected, lower-case faces", setup, fails<MeshRelabelConnected>({{"Dimension", "faces"}}),
     "Mesh/Segmentation/Label Connected Cells::run Currently only faces supported"},
    {"connected, typed run without a name", setup,
     [&](SetupProcess& s) {
       // The typed run takes the complex name as an argument, so the empty name reaches the check
       // directly and is refused like an unknown one.
       MeshRelabelConnected p(s);
       return thrownText([&] { p.run(*mesh, "", 2); });
     },
     "Mesh/Segmentation/Label Connected Cells::run No cell complex"},
    {"connected, typed run on volumes", setup,
     [&](SetupProcess& s) {
       // Dimension 3 is refused for being other than faces, with the same text as the misspelt
       // parameter gets.
       MeshRelabelConnected p(s);
       return thrownText([&] { p.run(*mesh, "Strip", 3); });
     },
     "Mesh/Segmentation/Label Connected Cells::run Currently only faces supported"},
    {"faces from volumes, no stack", setup, fails<MeshFaceLabelsFromVolumes>(nowhere),
     "Mesh/Segmentation/Face Labels From Volumes::run No stack (mesh)"},
    {"faces from volumes, no complex", bare, fails<MeshFaceLabelsFromVolumes>(),
     "Mesh/Segmentation/Face Labels From Volumes::run No cell complex"},
    {"copy, both empty with Labels current", setup,
     fails<MeshCopyLabeling>({{"Src Labeling", ""}, {"Dst Labeling", ""}}),
     "Mesh/Segmentation/Copy Labeling::Bad dst labeling"},
    {"copy into Labels", setup, fails<MeshCopyLabeling>({{"Src Labeling", "Parents"}, {"Dst Labeling", "Labels"}}),
     "Mesh/Segmentation/Copy Labeling::Bad dst labeling"},
    {"copy onto itself", setup, fails<MeshCopyLabeling>({{"Src Labeling", "Parents"}, {"Dst Labeling", "Parents"}}),
     "Mesh/Segmentation/Copy Labeling::Bad src or dst labeling"},
  };
  // Repeated labels, an unlabelled face and a negative one, so that a partial renumbering would be
  // seen whatever label it began with. The counter stands at the largest label held.
  setLabels(*mesh, faces(), {5, 5, 2, 0, -1, 5, 9});
  mesh->labelCounter = 9;
  const LabelState before(*mesh);
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.act(c.where), c.expected);
    EXPECT_TRUE(LabelState(*mesh) == before);
  }
  // The current labeling stands in for an empty name.
  mesh->setLabeling("Parents");
  // With Parents current both empty names mean Parents, so this is a copy onto itself. In the
  // table, where Labels is current, the same parameters are refused earlier, as a copy into
  // Labels.
  EXPECT_EQ(fails<MeshCopyLabeling>({{"Src Labeling", ""}, {"Dst Labeling", ""}})(setup),
            "Mesh/Segmentation/Copy Labeling::Bad src or dst labeling");
  // The refused copy must not leave behind the labeling it was asked to write.
  EXPECT_FALSE(mesh->labelingExists("Parents"));
}

// Relabel Cells maps each positive label to a new one in order of first occurrence and leaves 0
// and negatives alone. Relabel Faces and Relabel Volumes number every cell separately, whatever it
// held. Starts and steps below 1 count as 1.
TEST_F(LabelEdit, RenumberingTables)
{
  struct Case {
    const char* name;
    std::function<bool(SetupProcess&)> run;
    std::vector<int> before, after;
  };
  const std::vector<int> segmented{5, 5, 2, 0, -1, 5, 9};
  // With start 4 and step 3 the first label met, 5, becomes 4, then 2 becomes 7 and 9 becomes 10;
  // the later 5 takes 4 again. Three labels from 2147483645 end exactly on INT_MAX, which is still
  // allowed. Faces from 0 in steps of -2 come out as 1 to 7, the faces with 0 and -1 included.
  const Case cases[] = {
    {"cells by first occurrence", relabel<MeshRelabelCells>("1", "1"), segmented, {1, 1, 2, 0, -1, 1, 3}},
    {"cells with step 0 taken as 1", relabel<MeshRelabelCells>("10", "0"), segmented, {10, 10, 11, 0, -1, 10, 12}},
    {"cells with step 3", relabel<MeshRelabelCells>("4", "3"), segmented, {4, 4, 7, 0, -1, 4, 10}},
    {"cells ending on the largest label", relabel<MeshRelabelCells>("2147483645", "1"), segmented,
     {2147483645, 2147483645, 2147483646, 0, -1, 2147483645, INT_MAX}},
    {"faces from 0 in steps of -2", relabel<MeshRelabelFaces>("0", "-2"), segmented, {1, 2, 3, 4, 5, 6, 7}},
    {"faces from 5 in steps of 3", relabel<MeshRelabelFaces>("5", "3"), segmented, {5, 8, 11, 14, 17, 20, 23}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLabels(*mesh, faces(), c.before);
    // The vertices share the index data with the faces, so a label of 8 on all of them shows
    // whether a renumbering strays into another dimension.
    setLabels(*mesh, vertices(), std::vector<int>(vertices().size(), 8));
    ASSERT_TRUE(c.run(setup));
    EXPECT_EQ(labels(*mesh, faces()), c.after);
    EXPECT_EQ(labels(*mesh, vertices()), std::vector<int>(vertices().size(), 8));
  }
  // A start or step that is no number is refused before any label changes.
  const struct {
    const char *start, *step, *error;
  } refused[] = {
    {"abc", "1", "Parameter 'Label Start' must be a number, got 'abc'"},
    {"1", "x", "Parameter 'Label Step' must be a number, got 'x'"},
  };
  // One row has a bad start and one a bad step, so both have to be read before the first face is
  // written.
  for(const auto& bad : refused) {
    setLabels(*mesh, faces(), segmented);
    EXPECT_EQ(thrownText([&] { relabel<MeshRelabelFaces>(bad.start, bad.step)(setup); }), bad.error);
    EXPECT_EQ(labels(*mesh, faces()), segmented);
  }

  // Adding the complex also makes it current, so the process below finds the cubes without a name.
  addComplex(*mesh, "Cubes", cubeRow(3));
  const std::vector<CCIndex>& volumes = mesh->ccStructure("Cubes").cellsOfDimension(3);
  setLabels(*mesh, volumes, {9, 9, 4});
  MeshRelabelVolumes p(setup);
  // The start -3 is raised to 1 and the step stays 2, which gives 1, 3 and 5. The first two
  // volumes shared label 9 and still get different labels.
  p.setParm("Label Start", "-3");
  p.setParm("Label Step", "2");
  ASSERT_TRUE(p.run());
  EXPECT_EQ(labels(*mesh, volumes), (std::vector<int>{1, 3, 5}));
}

// In Labels the process writes to the selected cells themselves. In Parents it leaves the cells
// alone and maps their base labels to the new label: faces 1, 2 and 4 hold 3, 5 and 3, so label 2
// gives the two entries 3 to 2 and 5 to 2. A description is stored for Parents even when nothing
// is selected, and is ignored for Labels.
TEST_F(LabelEdit, SetLabelTable)
{
  struct Case {
    const char* name;
    const char* label;
    const char* labeling;
    const char* labelName;
    const char* dimension;
    std::vector<int> faces, vertices;  // selected
    std::vector<int> faceLabels;       // after; the first two vertices after
    std::vector<int> vertexLabels;
    std::map<int, int> parents;        // "Parents" after
    std::map<int, QString> names;      // its descriptions after
  };
  const std::vector<int> base{3, 3, 5, 0, 3, 5, 9};
  const Case cases[] = {
    {"nothing selected", "7", "", "", "All", {}, {}, base, {1, 1}, {}, {}},
    {"selected faces in Labels, no description", "7", "Labels", "Ignored", "All", {0, 2}, {}, {7, 3, 7, 0, 3, 5, 9},
     {1, 1}, {}, {}},
    {"label 0 clears", "0", "", "", "Faces", {0, 1}, {}, {0, 0, 5, 0, 3, 5, 9}, {1, 1}, {}, {}},
    {"Parents of a base label", "7", "Parents", "Mother", "All", {0}, {}, base, {1, 1}, {{3, 7}}, {{7, "Mother"}}},
    {"Parents of two base labels", "2", "Parents", "", "Faces", {1, 2, 4}, {}, base, {1, 1}, {{3, 2}, {5, 2}}, {}},
    {"a description without a selection", "7", "Parents", "Mother", "All", {}, {}, base, {1, 1}, {}, {{7, "Mother"}}},
    {"vertices only", "7", "", "", "Vertices", {0}, {0}, base, {7, 1}, {}, {}},
    {"faces only", "7", "", "", "Faces", {1}, {1}, {3, 7, 5, 0, 3, 5, 9}, {1, 1}, {}, {}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new setup for each row, because a Parents labeling or description made by one row would
    // otherwise still be there for the next.
    SetupProcess s;
    s.getStack("Stack1", Process::CreateStack);
    Mesh& m = *s.getMesh("Stack1");
    addComplex(m, "Strip", strip(7));
    m.setLabeling("Labels");
    const CCStructure& cs = m.ccStructure("Strip");
    setLabels(m, cs.cellsOfDimension(2), base);
    // The vertices start at 1, a label that no row sets, so an unwanted write to them shows.
    setLabels(m, cs.cellsOfDimension(0), std::vector<int>(cs.cellsOfDimension(0).size(), 1));
    // A selected edge record is never labelled.
    const CCIndex edge = cs.cellsOfDimension(1).front();
    m.indexAttr()[edge].selected = true;
    for(int f : c.faces)
      m.indexAttr()[cs.cellsOfDimension(2)[std::size_t(f)]].selected = true;
    for(int v : c.vertices)
      m.indexAttr()[cs.cellsOfDimension(0)[std::size_t(v)]].selected = true;
    MeshSetLabel p(s);
    p.setParm("Label", c.label);
    // An empty name stands for the current labeling, which was set to Labels above.
    p.setParm("Labeling", c.labeling);
    p.setParm("Label Name", c.labelName);
    p.setParm("Dimension", c.dimension);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(labels(m, cs.cellsOfDimension(2)), c.faceLabels);
    const std::vector<int> v = labels(m, cs.cellsOfDimension(0));
    // The first two vertices suffice: the rows select vertex 0 or 1 at most, so the pair shows
    // both a written and an untouched one.
    EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 2), c.vertexLabels);
    EXPECT_EQ(m.indexAttr()[edge].label, 0);
    std::map<int, int> parents;
    std::map<int, QString> names;
    // The false asks for the labeling without making it, and the pointer is null when there is
    // none. A lookup that made it would spoil the list of labelings compared below.
    if(const AttrMap<int, int>* map = m.labelMap("Parents", false))
      parents.insert(map->begin(), map->end());
    if(const AttrMap<int, QString>* map = m.labelName("Parents", false))
      names.insert(map->begin(), map->end());
    EXPECT_EQ(parents, c.parents);
    EXPECT_EQ(names, c.names);
    // Rows that name Parents have to leave that labeling behind, even with nothing selected; the
    // others must not make one.
    EXPECT_EQ(m.labelingAttrList(), QString(c.labeling) == "Parents" ? QStringList{"Parents"} : QStringList());
  }
  // A label that is no number is refused before any cell changes.
  setLabels(*mesh, faces(), base);
  // The face has to be selected, or the labels would stay as they are even if the run went
  // through.
  mesh->indexAttr()[faces()[1]].selected = true;
  MeshSetLabel p(setup);
  p.setParm("Label", "x");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Parameter 'Label' must be a number, got 'x'");
  EXPECT_EQ(labels(*mesh, faces()), base);
}

// Faces and vertices are decided separately: where some cells of a dimension are selected those
// are cleared, otherwise all of them. With three faces selected and no vertex, four faces keep
// label 4 while all nine vertices go to 0.
TEST_F(LabelEdit, ClearSegmentationTakesTheActiveFacesAndVertices)
{
  struct Case {
    const char* name;
    std::vector<int> faces, vertices;  // selected
    std::vector<int> faceLabels, vertexLabels;
  };
  const Case cases[] = {
    {"nothing selected", {}, {}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"three faces", {1, 3, 6}, {}, {4, 0, 4, 0, 4, 4, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"faces and a vertex", {0}, {8}, {0, 4, 4, 4, 4, 4, 4}, {2, 2, 2, 2, 2, 2, 2, 2, 0}},
  };
  addComplex(*mesh, "Cubes", cubeRow(2));
  const std::vector<CCIndex>& volumes = mesh->ccStructure("Cubes").cellsOfDimension(3);
  // Adding the cubes made them current, and the process clears the current complex, so the strip
  // has to be put back.
  mesh->setCCName("Strip");
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // select() only adds, so the flags of the row before are taken off first, in every record of
    // the mesh.
    for(auto& e : mesh->indexAttr())
      e.second.selected = false;
    setLabels(*mesh, faces(), std::vector<int>(7, 4));
    setLabels(*mesh, vertices(), std::vector<int>(9, 2));
    // The cubes belong to another complex and their labels must survive a clearing of the strip.
    setLabels(*mesh, volumes, {6, 6});
    select(faces(), c.faces);
    select(vertices(), c.vertices);
    (*mesh->labelMap("Parents"))[4] = 1;
    // Well above the labels in use, so a counter that was reset or recomputed from the labels
    // would show. The Parents entry for label 4 has to stay as well, even when no face holds 4 any
    // more.
    mesh->labelCounter = 30;
    MeshSegmentClear p(setup);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(labels(*mesh, faces()), c.faceLabels);
    EXPECT_EQ(labels(*mesh, vertices()), c.vertexLabels);
    EXPECT_EQ(labels(*mesh, volumes), (std::vector<int>{6, 6}));
    EXPECT_EQ((*mesh->labelMap("Parents"))[4], 1);
    EXPECT_EQ(mesh->labelCounter, 30);
  }
}

// Label Connected Cells gives each edge-connected region of faces one new label; its regions are
// networkx's connected components of the faces' edge-adjacency graph.
TEST_F(LabelEdit, ConnectedRegionsTakeNewLabelsAndMatchNetworkx)
{
  // Two separate strips: the counter at 10 gives 11 and 12, whatever the labels were.
  cctest::Soup two = strip(3);
  // The first strip uses vertices 0 to 4, so the second is shifted by 5 and shares none with it.
  // Together they have 5 + 6 = 11 vertices and 3 + 4 = 7 faces.
  for(const auto& t : strip(4).faceVertices)
    two.faceVertices.push_back({t[0] + 5, t[1] + 5, t[2] + 5});
  // New indices for the joined strips, since those strip(3) came with cover its own 5 vertices and
  // 3 faces only.
  two.vertices = cctest::newIndices(11);
  two.faces = cctest::newIndices(7);
  addComplex(*mesh, "Two", two);
  // The old labels differ within the second strip and include 0, so a result that followed labels
  // instead of shared edges would split it.
  setLabels(*mesh, two.faces, {4, 4, 4, 0, 0, 7, 7});
  mesh->labelCounter = 10;
  MeshRelabelConnected p(setup);
  ASSERT_TRUE(p.run());
  EXPECT_EQ(labels(*mesh, mesh->ccStructure("Two").cellsOfDimension(2)), (std::vector<int>{11, 11, 11, 12, 12, 12, 12}));
  EXPECT_EQ(mesh->labelCounter, 12);

  // A sheet with holes punched in a fixed pattern: strands, islands and faces that touch at a
  // corner only.
  const cctest::Soup full = cctest::sheet(9, 7);
  std::vector<std::vector<unsigned>> kept;
  // Keeps the faces whose value is below 6: face 0 gives 0 and stays, face 1 gives 7 and goes,
  // face 2 gives 14 % 11 = 3 and stays. The i / 5 term shifts the pattern every five faces.
  for(std::size_t i = 0; i < full.faceVertices.size(); ++i)
    if((i * 7 + i / 5) % 11 < 6)
      kept.push_back(full.faceVertices[i]);
  std::map<unsigned, unsigned> renumber;
  // Renumbers the vertices still in use without gaps, in order of first use. A vertex met for the
  // first time gets the current size of the map; for a known one emplace inserts nothing and gives
  // back its old number. The triangles are rewritten in place, so the complex and the reference
  // below use the same numbers.
  for(auto& t : kept)
    for(unsigned& v : t)
      v = renumber.emplace(v, unsigned(renumber.size())).first->second;
  const cctest::Soup holes = cctest::surface(unsigned(renumber.size()), kept, 0, 0);
  addComplex(*mesh, "Holes", holes);
  // From 0 the new labels are 1, 2, 3 and so on, which the last checks of this test count on.
  mesh->labelCounter = 0;
  MeshRelabelConnected q(setup);
  q.setParm("CC Name", "Holes");
  ASSERT_TRUE(q.run());

  // A triangle's position in this list is its face number, and the components come back as lists
  // of these numbers.
  QJsonArray list;
  for(const auto& t : kept)
    list.append(QJsonArray{int(t[0]), int(t[1]), int(t[2])});
  const auto result = sigtest::oracle("components", QJsonObject{{"faces", list}});
  VLT_PYTHON_OR_SKIP(result);
  // Sets of face sets compare the regions themselves, whatever order the reference lists them in
  // and whatever label each one got.
  std::set<std::set<int>> expected, found;
  for(const auto& c : result.json()["components"].toArray()) {
    std::set<int> component;
    for(const auto& f : c.toArray())
      component.insert(f.toInt());
    expected.insert(component);
  }
  // Gathers the faces that share a label. They are numbered in the order of kept, as in the list
  // sent to the reference.
  std::map<int, std::set<int>> byLabel;
  const std::vector<int> got = labels(*mesh, holes.faces);
  for(std::size_t f = 0; f < got.size(); ++f)
    byLabel[got[f]].insert(int(f));
  for(const auto& e : byLabel)
    found.insert(e.second);
  // Guards the fixture: if the punched pattern fell into very few regions, the comparison would
  // say little.
  EXPECT_GT(expected.size(), 3u);
  EXPECT_EQ(found, expected);
  // The labels made are 1 .. number of regions, in the order of each region's first face.
  EXPECT_EQ(mesh->labelCounter, int(expected.size()));
  // The lowest label not met so far. Going through the faces, a label is either below it and
  // known, or equal to it and starts a region: 1, 1, 2, 1, 3 passes, while 1, 3 fails at the 3.
  int next = 1;
  for(CCIndex f : mesh->ccStructure("Holes").cellsOfDimension(2)) {
    const int label = mesh->indexAttr()[f].label;
    ASSERT_LE(label, next);
    if(label == next)
      ++next;
  }
}

// The destination gets one entry for each base label on the active faces, with its value in the
// source labeling. Entries for other labels stay, which the 100 to 7 put there beforehand shows.
TEST_F(LabelEdit, CopyLabelingTable)
{
  struct Case {
    const char* name;
    const char* source;
    const char* destination;
    std::vector<int> selected;
    std::map<int, int> after;  // the destination
  };
  // Faces 3, 3, 5, 0, -2, 5, 9; "Parents" maps 3 to 1 and 9 to 4 (5, 0 and -2 it lacks).
  const Case cases[] = {
    {"labels to themselves, 0 and negatives included", "Labels", "Other Labels", {},
     {{-2, -2}, {0, 0}, {3, 3}, {5, 5}, {9, 9}, {100, 7}}},
    {"the selected faces' labels only", "Labels", "Other Labels", {2, 6}, {{5, 5}, {9, 9}, {100, 7}}},
    {"through Parents, 0 where it has none", "Parents", "Other Labels", {},
     {{-2, 0}, {0, 0}, {3, 1}, {5, 0}, {9, 4}, {100, 7}}},
    {"empty source is the current labeling", "", "Other Labels", {0}, {{3, 3}, {100, 7}}},
    {"a new destination", "Parents", "Fresh", {6}, {{9, 4}}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for(auto& e : mesh->indexAttr())
      e.second.selected = false;
    setLabels(*mesh, faces(), {3, 3, 5, 0, -2, 5, 9});
    select(faces(), c.selected);
    // Both maps are emptied and refilled for every row, since all rows share one mesh. Fresh is
    // not, so it can serve as a new destination in one row only.
    mesh->labelMap("Parents")->clear();
    (*mesh->labelMap("Parents"))[3] = 1;
    (*mesh->labelMap("Parents"))[9] = 4;
    mesh->labelMap("Other Labels")->clear();
    (*mesh->labelMap("Other Labels"))[100] = 7;
    MeshCopyLabeling p(setup);
    p.setParm("Src Labeling", c.source);
    p.setParm("Dst Labeling", c.destination);
    ASSERT_TRUE(p.run());
    const AttrMap<int, int>& dst = *mesh->labelMap(c.destination);
    // Copied into a std::map to compare with the expected entries. The source must still have its
    // two entries afterwards: looking up the missing 5, 0 or -2 must not add them.
    EXPECT_EQ((std::map<int, int>(dst.begin(), dst.end())), c.after);
    // The source is only read.
    EXPECT_EQ(mesh->labelMap("Parents")->size(), 2u);
  }
  // No active face: nothing to copy.
  mesh->ccStructure("Empty");
  // The complex exists but has no cells, so the run gets past its checks and reports false instead
  // of throwing.
  mesh->setCCName("Empty");
  MeshCopyLabeling p(setup);
  EXPECT_FALSE(p.run());
}

// Runs the three processes that hand labels to a lower dimension: from faces to vertices, from
// volumes to faces and from volumes to vertices.
TEST_F(LabelEdit, PropagationProcessesCarryLabelsDown)
{
  // The strip's vertices from its faces: a vertex takes the label most of its faces carry.
  setLabels(*mesh, faces(), {3, 3, 3, 5, 5, 5, 0});
  setLabels(*mesh, vertices(), std::vector<int>(9, 0));
  // With vertices selected the process writes to these three only: 0 takes 3 and 4 takes 5, while
  // the others keep the 0 set above.
  select(vertices(), {0, 4, 8});
  MeshVertexLabelsFromFaces fromFaces(setup);
  ASSERT_TRUE(fromFaces.run());
  EXPECT_EQ(labels(*mesh, vertices()), (std::vector<int>{3, 0, 0, 0, 5, 0, 0, 0, 0}));

  // Three cubes labelled 2, 8, 8: the walls and the vertices between them.
  addComplex(*mesh, "Cubes", cubeRow(3));
  const CCStructure& cubes = mesh->ccStructure("Cubes");
  setLabels(*mesh, cubes.cellsOfDimension(3), {2, 8, 8});
  MeshFaceLabelsFromVolumes fromVolumes(setup);
  // This process is given the complex by name; the one for vertices below works on the current
  // complex, which is also the cubes.
  fromVolumes.setParm("CC Name", "Cubes");
  ASSERT_TRUE(fromVolumes.run());
  // The walls x = 0 .. 3 come first in the face list.
  EXPECT_EQ(labels(*mesh, {cubes.cellsOfDimension(2).begin(), cubes.cellsOfDimension(2).begin() + 4}),
            (std::vector<int>{2, 2, 8, 8}));
  MeshVertexLabelsFromVolumes vertexFromVolumes(setup);
  ASSERT_TRUE(vertexFromVolumes.run());
  // Vertex (i, 0, 0) has the number i.
  EXPECT_EQ(labels(*mesh, {cubes.cellsOfDimension(0).begin(), cubes.cellsOfDimension(0).begin() + 4}),
            (std::vector<int>{2, 2, 8, 8}));
}
