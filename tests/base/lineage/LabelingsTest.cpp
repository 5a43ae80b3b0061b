// The lineage registrations and the processes that create, edit, count and clean labelings.

#include "LineageTestUtil.h"

#include "Registrations.h"

#include "MeshProcessLineage.hpp"
#include "MeshProcessPDG.hpp"

#include "core/SetupProcess.h"
#include "data/Stack.h"

#include <memory>
#include <typeinfo>

using namespace vlt;
using namespace lineagetest;

// Runs lineage processes on tiny labelled meshes and compares what they print, throw or leave
// behind with fixed text, after a check that the processes are registered under their menu paths
// in order. A case builds a Fresh with one label per square, may fill a labeling through
// setEntries, and hands the record to runWith, which sets the parameters and returns the status
// line or the thrown text. Where the map itself matters, the case adds its entries or counts to
// that text. Labelings and heat maps belong to the mesh, so they have to be filled before the
// process runs.
TEST(LineageRegistration, TheFourteenProcessesRegisterInTheMenuOrder)
{
  SetupProcess setup;
  test::expectRegisteredInOrder(setup, {
    {typeid(SaveParents).name(), "Mesh/Lineage Tracking/Save Parents"},
    {typeid(LoadParents).name(), "Mesh/Lineage Tracking/Load Parents"},
    {typeid(ResetParents).name(), "Mesh/Lineage Tracking/Reset Parents"},
    {typeid(CleanParents).name(), "Mesh/Lineage Tracking/Clean Parents"},
    {typeid(LabelingCountCells).name(), "Mesh/Lineage Tracking/Labeling Count Cells"},
    {typeid(SetParent).name(), "Mesh/Lineage Tracking/Set Parent"},
    {typeid(SelectParents).name(), "Mesh/Lineage Tracking/Select Parents"},
    {typeid(CopyParents).name(), "Mesh/Lineage Tracking/Copy Parents"},
    {typeid(GrabLabels).name(), "Mesh/Lineage Tracking/Grab Labels"},
    {typeid(GrabLabelsByCenter).name(), "Mesh/Lineage Tracking/Grab Labels by Centers"},
    {typeid(SaveCellLabels).name(), "Mesh/Lineage Tracking/Save Cell Labels"},
    {typeid(LoadCellLabels).name(), "Mesh/Lineage Tracking/Load Cell Labels"},
    {typeid(ClearParentsByHeat).name(), "Mesh/Lineage Tracking/Clear Parents by Heat"},
    {typeid(MeshCreateLabeling).name(), "Mesh/Lineage Tracking/Create Labeling"},
  }, true);
  // Checked in a call of its own, so no order between this PDG process and the lineage ones is
  // required.
  test::expectRegisteredInOrder(setup, {{typeid(CheckCorrespondence).name(), "Mesh/Cell Axis/PDG/Check Correspondence"}});
}

namespace {

// A record of its own whose current stack holds a 3 x 1 grid "Grid" (6 triangles), faces labelled
// by the row's labels from left to right, two per square.
struct Fresh {
  // The mesh pointer below is obtained from this setup, so use it only while the Fresh that holds
  // both is alive.
  std::unique_ptr<SetupProcess> setup = std::make_unique<SetupProcess>();
  Mesh* mesh = nullptr;
  Cells cells;
  // Needs at least three labels, one per square, because the vector is indexed without a range
  // check.
  explicit Fresh(const std::vector<int>& squareLabels)
  {
    setup->getStack("Stack1", Process::CreateStack);
    mesh = setup->getMesh("Stack1", Process::CurrentStack);
    // The x of the centre, cut to an integer, is the index of the square: with labels {5, 7, 7} a
    // centre between x = 1 and x = 2 picks entry 1, label 7.
    cells = labelledGrid(*mesh, "Grid", 3, 1, 1.0, [&](const P3& c) { return squareLabels[std::size_t(c[0])]; });
  }
  // Gives the mesh's map by reference: entries set before a run are the input of the process, and
  // a read after it shows what was left.
  AttrMap<int, int>& parents() { return *mesh->labelMap("Parents"); }
};

// Runs the process with the parameters; the status line it printed, or the text it threw.
template <typename P> std::string runWith(Fresh& f, const std::map<QString, QString>& parms)
{
  // Parameters that parms doesn't name keep the defaults of the process, which several cases rely
  // on.
  P p(*f.setup);
  for(const auto& e : parms)
    p.setParm(e.first, e.second);
  // Capturing starts after the parameters are set, so the text comes from the run itself.
  StderrCapture status;
  const std::string thrown = thrownText([&] { p.run(); });
  // A thrown text wins over anything printed before it. Trimming drops the line end, and a run
  // that neither prints nor throws gives an empty string.
  return thrown.empty() ? QString::fromStdString(status.text()).trimmed().toStdString() : thrown;
}

} // namespace

TEST(LineageLabelings, EditCountAndCleanAsTheTableSays)
{
  // act is called when the loop below reaches its row, not while the table is built, and it makes
  // its own Fresh, so no row sees the mesh of another.
  struct Case {
    const char* what;
    std::function<std::string()> act;
    std::string expected;
  };
  const std::vector<Case> cases = {
    {"clean removes dangling, unlabelled and parentless entries",
     [] {
       Fresh f({5, 7, 7});
       // Only 5>2 has both a face label and a parent. Label 7 has parent 0, and 9 and -1 are on no
       // face, which makes the 3 erased entries.
       setEntries(f.parents(), {{5, 2}, {7, 0}, {9, 3}, {-1, 4}});
       const std::string status = runWith<CleanParents>(f, {});
       return status + " | " + entries(&f.parents());
     },
     "Erased 3 entries from Parents labeling | 5>2"},
    {"count cells counts face labels per parent and selects the walls between siblings",
     [] {
       Fresh f({1, 2, 3});
       // Parent 10 has labels 1 and 2 on the mesh, so it counts 2, although four triangles carry
       // them. Label 4 is on no face, so parent 11 counts 1, from label 3.
       setEntries(f.parents(), {{1, 10}, {2, 10}, {3, 11}, {4, 11}});
       runWith<LabelingCountCells>(f, {});
       const AttrMap<int, double>& heat = f.mesh->heatAttr<double>("Proliferation", "Parents");
       const Vector<2, double> bounds = f.mesh->heatBounds("Proliferation", "Parents");
       // The two vertices at x = 1 lie between labels 1 and 2, both of parent 10, and are
       // selected. Those at x = 2 separate parents 10 and 11 and stay unselected, hence 2.
       int walls = 0;
       for(CCIndex v : f.cells.vertices)
         walls += f.mesh->indexAttr()[v].selected ? 1 : 0;
       return QString("%1 %2 %3 | %4 %5 %6 | walls %7")
         .arg(heat.size()).arg(heat[10]).arg(heat[11])
         .arg(f.mesh->heatUnit("Proliferation", "Parents")).arg(bounds[0]).arg(bounds[1]).arg(walls)
         .toStdString();
     },
     "2 2 1 | Count 1 2 | walls 2"},
    {"clear by heat drops the entries of parents with heat from 0.5 up",
     [] {
       Fresh f({1, 2, 3});
       setEntries(f.parents(), {{1, 10}, {2, 11}, {3, 12}});
       AttrMap<int, double>& heat = f.mesh->heatAttr<double>("Correspondence", "Parents");
       // The heats 1.0, 0.0 and 0.5 lie above, below and exactly on the threshold. Parent 12 at
       // 0.5 is cleared too, so 2>11 alone remains.
       heat[10] = 1.0;
       heat[11] = 0.0;
       heat[12] = 0.5;
       f.mesh->setLabeling("Parents");
       const std::string status = runWith<ClearParentsByHeat>(f, {});
       return status + " | " + entries(&f.parents());
     },
     "2 parent labels cleared | 2>11"},
    {"set parent writes the selected faces' labels",
     [] {
       Fresh f({1, 2, 3});
       // Faces come two per square, so index 2 is a triangle of the second square. One selected
       // face is enough to give its label 2 the parent, and labels 1 and 3 get no entry.
       f.mesh->indexAttr()[f.cells.faces[2]].selected = true;
       runWith<SetParent>(f, {{"Parent Label", "4"}});
       return entries(&f.parents());
     },
     "2>4"},
    {"copy from Labels writes label to label for every face label",
     [] {
       Fresh f({1, 2, 3});
       runWith<CopyParents>(f, {{"Labeling", "Labels"}});
       return entries(&f.parents());
     },
     "1>1 2>2 3>3"},
    {"reset refuses Labels", [] { Fresh f({1, 2, 3}); return runWith<ResetParents>(f, {{"Labeling", "Labels"}}); },
     "Mesh/Lineage Tracking/Reset Parents::run Labeling cannot be Labels"},
    {"set parent refuses Labels", [] { Fresh f({1, 2, 3}); return runWith<SetParent>(f, {{"Labeling", "Labels"}}); },
     "Mesh/Lineage Tracking/Set Parent::run Labeling cannot be Labels"},
    {"select parents refuses Labels",
     [] { Fresh f({1, 2, 3}); return runWith<SelectParents>(f, {{"Labeling", "Labels"}}); },
     "Mesh/Lineage Tracking/Select Parents::run Labeling cannot be Labels"},
    {"reset refuses an empty labeling",
     [] { Fresh f({1, 2, 3}); return runWith<ResetParents>(f, {{"Labeling", ""}}); },
     "Mesh/Lineage Tracking/Reset Parents::run No labeling"},
    {"set parent's own run refuses an empty labeling",
     [] {
       Fresh f({1, 2, 3});
       SetParent p(*f.setup);
       // Calls the overload that takes the labeling by name, past the parameters, so the check
       // inside that overload is what throws.
       return thrownText([&] { p.run(*f.mesh, f.mesh->ccStructure("Grid"), f.mesh->indexAttr(), "", 4); });
     },
     "Mesh/Lineage Tracking/Set Parent::run No labeling"},
    {"select parents refuses an empty labeling",
     [] { Fresh f({1, 2, 3}); return runWith<SelectParents>(f, {{"Labeling", ""}}); },
     "Mesh/Lineage Tracking/Select Parents::run No labeling"},
    {"clean refuses Labels", [] { Fresh f({1, 2, 3}); return runWith<CleanParents>(f, {{"Labeling", "Labels"}}); },
     "Mesh/Lineage Tracking/Clean Parents::run Labeling must be provided, cannot be Labels"},
    {"clean refuses an empty labeling", [] { Fresh f({1, 2, 3}); return runWith<CleanParents>(f, {}); },
     "Mesh/Lineage Tracking/Clean Parents::run Labeling empty"},
    {"copy refuses Labels as target",
     [] { Fresh f({1, 2, 3}); return runWith<CopyParents>(f, {{"Labeling", "Parents"}, {"Other Labeling", "Labels"}}); },
     "Mesh/Lineage Tracking/Copy Parents::run To labeling cannot be Labels"},
    {"copy refuses the same labeling twice",
     [] { Fresh f({1, 2, 3}); return runWith<CopyParents>(f, {{"Labeling", ""}, {"Other Labeling", ""}}); },
     "Mesh/Lineage Tracking/Copy Parents::run Labelings are the same"},
    {"clear by heat refuses Labels",
     [] { Fresh f({1, 2, 3}); return runWith<ClearParentsByHeat>(f, {{"Labeling", "Labels"}}); },
     "Mesh/Lineage Tracking/Clear Parents by Heat::run Labeling cannot be Labels"},
    {"grab by centers refuses Labels",
     [] { Fresh f({1, 2, 3}); return runWith<GrabLabelsByCenter>(f, {{"Labeling", "Labels"}}); },
     "Mesh/Lineage Tracking/Grab Labels by Centers::run Stack must have a valid labeling"},
    {"create labeling reports the entries of an existing one",
     [] {
       Fresh f({1, 2, 3});
       // The run below names no labeling, so the 2 in its status shows that the default name leads
       // to this map.
       setEntries(*f.mesh->labelMap("Landmarks"), {{1, 1}, {2, 2}});
       return runWith<MeshCreateLabeling>(f, {});
     },
     "Labeling created, 2 labels"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace names
    // the row.
    EXPECT_EQ(c.act(), c.expected);
  }
}

// Reset has to delete by labeling, not by heat name, so one heat name exists under two labelings
// here.
TEST(LineageLabelings, ResetEmptiesTheLabelingAndDeletesOnlyItsHeatMaps)
{
  Fresh f({1, 2, 3});
  setEntries(f.parents(), {{1, 10}});
  f.mesh->heatAttr<double>("Proliferation", "Parents")[10] = 1;
  f.mesh->heatAttr<double>("Correspondence", "Parents")[10] = 1;
  // Shares its heat name with a map of Parents but belongs to another labeling, so it must survive
  // the reset.
  f.mesh->heatAttr<double>("Proliferation", "Other")[10] = 1;
  // An empty result means that the run neither threw nor printed a status.
  EXPECT_EQ(runWith<ResetParents>(f, {}), "");
  EXPECT_TRUE(f.parents().empty());
  EXPECT_TRUE(f.mesh->heatAttrList("Parents").isEmpty());
  EXPECT_EQ(f.mesh->heatAttrList("Other"), QStringList("Proliferation"));
}
