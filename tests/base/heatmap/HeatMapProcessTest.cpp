// The Heat Map process: a measure run by its path, bounds, the change maps, the failures, the
// showing of the result, the measure catalogue and the dialog.

#include "HeatMapTestUtil.h"

#include "DialogDriver.h"
#include "ThrownText.h"

#include "MeshProcessHeatMap.hpp"

#include "core/ProcessDefinition.h"
#include "core/ProcessFactory.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

using namespace vlt;
using heattest::measureValues;
using heattest::valuesOf;
using vlt::test::thrownText;

namespace {

using Values = std::map<int, double>;

// Gives every test a process set to the same small measure. The numbers that measure writes come
// from a table outside the fixture, so SetUp fills the table again and TearDown undoes what a test
// registered.
class HeatMapRun : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The table is static and outlives a test, so both entries are assigned whole: values a test
    // changed are replaced. Label 2 is 0 on the first stack to test division, and label 3 has no
    // partner on the second.
    measureValues()["Stack1"] = {{1, 2.0}, {2, 0.0}, {3, 7.0}};
    measureValues()["Stack2"] = {{1, 3.0}, {2, 5.0}};
    // The path is given without its leading "Mesh/Heat Map/", which the process puts in front when
    // it looks up the measure.
    process.setParm("Measure", "Measures 2D/Test/Values");
  }
  // The registry's measure instances hold this test's process record as parent: dropped with it.
  void TearDown() override
  {
    // Tests that add records here would otherwise leave them to show up in the measure list of the
    // next test.
    processes.clear();
    for(const auto& factory : Registration::factories)
      factory->reload();
  }

  heattest::TwoMeshes meshes;
  Mesh& mesh = meshes.mesh;
  // Built from the setup inside the member above, so it has to be declared after it; it is also
  // destroyed before it.
  HeatMap process{meshes.setup};
};

} // namespace

// Follows one measure from run to finalize: run writes the heat map and its bounds, finalize makes
// it the visible one. The second half repeats this with a 3D measure on the same two-dimensional
// complex.
TEST_F(HeatMapRun, RunsTheMeasureByItsPathBoundsAndShowsIt)
{
  ASSERT_TRUE(process.run());
  EXPECT_EQ(valuesOf(mesh, "Values"), (Values{{1, 2.0}, {2, 0.0}, {3, 7.0}}));
  EXPECT_EQ(mesh.heatBounds("Values", "Labels"), (Vector<2, double>(0.0, 7.0)));
  // Without a change map the second mesh is not measured.
  EXPECT_TRUE(meshes.mesh2.heatAttrList("Labels").isEmpty());

  // The heat map has no render choice yet: showing it makes one, listed in its group at once.
  CCDrawParms& draw = mesh.drawParms("Mesh");
  // Made visible by hand so that the check below can see finalize hide it again.
  draw.setGroupVisible("Volumes", true);
  // With no parent widget finalize leaves the display alone, so the current heat map stays empty
  // after a successful run.
  process.finalize(nullptr);
  EXPECT_TRUE(mesh.heat().isEmpty());
  QWidget parent;
  process.finalize(&parent);
  EXPECT_EQ(mesh.heat(), "Values");
  EXPECT_TRUE(draw.isGroupVisible("Faces"));
  EXPECT_FALSE(draw.isGroupVisible("Volumes"));
  EXPECT_EQ(draw.currentRenderChoice("Faces"), "Values");
  EXPECT_TRUE(draw.renderChoiceList("Faces").contains("Values"));

  // A 3D measure shows on "Volumes"; "Faces" stays, the complex being two-dimensional.
  process.setParm("Measure", "Measures 3D/Test/Values");
  ASSERT_TRUE(process.run());
  process.finalize(&parent);
  EXPECT_TRUE(draw.isGroupVisible("Volumes"));
  EXPECT_TRUE(draw.isGroupVisible("Faces"));
  EXPECT_EQ(draw.currentRenderChoice("Volumes"), "Values");
  EXPECT_TRUE(draw.renderChoiceList("Volumes").contains("Values"));
}

// The data runs from 0 to 7, so neither -1.5 nor 20 could come from the values.
TEST_F(HeatMapRun, CustomRangeSetsTheBoundsWhateverTheData)
{
  process.setParm("Custom Range", "Yes");
  process.setParm("Range Min", "-1.5");
  process.setParm("Range Max", "20");
  ASSERT_TRUE(process.run());
  EXPECT_EQ(mesh.heatBounds("Values", "Labels"), (Vector<2, double>(-1.5, 20.0)));
}

// A change map needs the measure on both meshes and then joins the two results label by label. One
// process object runs every case, so each case also works on maps left by the one before.
TEST_F(HeatMapRun, ChangeMapsByTypeAndDirection)
{
  // "Ratio" with "Increasing" gives 3 / 2 = 1.5 for label 1 and leaves out label 2, where 5 would
  // be divided by 0. "Decreasing" gives 2 / 3 and 0 / 5 = 0, so label 2 is kept. Label 3 exists on
  // the first stack only and appears in no result.
  const struct {
    const char* type;
    const char* direction;
    const char* output;
    Values expected;
  } cases[] = {
    {"Ratio", "Increasing", "Values Ratio", {{1, 1.5}}},
    {"Ratio", "Decreasing", "Values Ratio", {{1, 2.0 / 3.0}, {2, 0.0}}},
    {"Difference", "Increasing", "Values Difference", {{1, -1.0}, {2, -5.0}}},
    {"Difference", "Decreasing", "Values Difference", {{1, 1.0}, {2, 5.0}}},
  };
  process.setParm("Change Map", "Yes");
  for(const auto& c : cases) {
    mesh.heatAttr<double>(c.output, "Labels")[9] = 4.0;  // an older map of that name loses its entries
    process.setParm("Change Type", c.type);
    process.setParm("Change Dir", c.direction);
    ASSERT_TRUE(process.run());
    // The sizes are compared first: an extra label would go unnoticed in the loop below, and a
    // missing one would make at() throw.
    const Values got = valuesOf(mesh, c.output);
    ASSERT_EQ(got.size(), c.expected.size()) << c.type << " " << c.direction;
    for(const auto& e : c.expected)
      EXPECT_DOUBLE_EQ(got.at(e.first), e.second) << c.type << " " << c.direction << " label " << e.first;
    // The run also writes the measure's own map on the second mesh.
    EXPECT_EQ(valuesOf(meshes.mesh2, "Values"), (Values{{1, 3.0}, {2, 5.0}}));
  }
  // The measure maps themselves stay as the measure wrote them.
  EXPECT_EQ(valuesOf(mesh, "Values"), (Values{{1, 2.0}, {2, 0.0}, {3, 7.0}}));

  // "Growth", which the dialog lists, runs the measure on both meshes and writes no change map.
  mesh.heatErase("Values Ratio", "Labels");
  // The change maps of the loop have to go, or the list checked below would still hold them.
  mesh.heatErase("Values Difference", "Labels");
  // New numbers for the second stack prove that "Growth" ran the measure there again and did not
  // keep the values of an earlier run.
  measureValues()["Stack2"] = {{1, 8.0}};
  process.setParm("Change Type", "Growth");
  ASSERT_TRUE(process.run());
  EXPECT_EQ(valuesOf(meshes.mesh2, "Values"), (Values{{1, 8.0}}));
  EXPECT_EQ(mesh.heatAttrList("Labels"), QStringList{"Values"});
  QWidget parent;
  // With no change map written there is nothing to show, so even a finalize with a parent widget
  // leaves the current heat map empty.
  process.finalize(&parent);
  EXPECT_TRUE(mesh.heat().isEmpty());
}

// Checks the exact text of each exception, first through the parameters and then through the run
// overload that takes its arguments directly.
TEST_F(HeatMapRun, FailuresNameTheProcessAndTheCause)
{
  const QString p = "Mesh/Heat Map/Heat Map";
  // A heat map of this name exists, yet naming it as the measure still fails, since no process can
  // be made from it.
  mesh.heatAttr<double>("Old Map", "Labels")[1] = 1.0;
  const struct {
    std::map<QString, QString> parms;
    QString message;
  } cases[] = {
    {{{"Stack", "Nowhere"}}, p + "::run Invalid stack name or no current stack: Nowhere"},
    {{{"CC Name", "Other"}}, p + "::run No cell complex"},
    {{{"Measure", "Old Map"}}, p + "::getHeatAttr Cannot make measure process: Mesh/Heat Map/Old Map"},
    {{{"Change Map", "Yes"}, {"Other Stack", "Nowhere"}},
     p + "::run Invalid other stack name or no other stack for change map: Nowhere"},
    {{{"Change Map", "Yes"}, {"Other CC Name", "Other"}}, p + "::run No other cell complex and change map specified"},
    {{{"Change Map", "Yes"}, {"Change Type", "Bogus"}},
     "Parameter 'Change Type' must be one of 'Ratio', 'Difference', 'Growth', got 'Bogus'"},
  };
  for(const auto& c : cases) {
    // A new process per row keeps the wrong parameters of one case out of the next.
    HeatMap fresh(meshes.setup);
    fresh.setParm("Measure", "Measures 2D/Test/Values");
    for(const auto& parm : c.parms)
      fresh.setParm(parm.first, parm.second);
    EXPECT_EQ(thrownText([&] { fresh.run(); }), c.message.toStdString());
  }
  // The marker shows whether a run that throws has already written its output argument.
  QString out = "kept";
  // Calls the overload directly with an empty measure name. The second mesh is null, which does
  // not matter here because the change map is off.
  EXPECT_EQ(thrownText([&] {
              process.run(&mesh, "Mesh", "Labels", nullptr, "", "", "", false, "Increasing", "Ratio", 0.0, out);
            }),
            (p + "::run No measure selected").toStdString());
  // The same call with a measure and the change map turned on: now the null second mesh is the
  // cause of the failure.
  EXPECT_EQ(thrownText([&] {
              process.run(&mesh, "Mesh", "Labels", nullptr, "", "", "Measures 2D/Test/Values", true, "Increasing",
                          "Ratio", 0.0, out);
            }),
            (p + "::run Invalid other stack name or no other stack for change map: ").toStdString());
  EXPECT_EQ(out, "kept");
}

// The catalogue takes its entries from two places, the registered process names and the heat maps
// on the mesh, and the two trees differ in whether they show the second kind.
TEST_F(HeatMapRun, CatalogueListsMeasurePathsThenOtherHeatMaps)
{
  // Two of the six paths qualify. "Shape/Deep/Six" is cut after its third part to "Measures
  // 2D/Shape/Deep". The others fail on the folder: "Tools", "Measure" without the s, a path
  // outside "Mesh/Heat Map", and "measures" in lower case.
  for(const char* path : {"Mesh/Heat Map/Measures 2D/Test/Values", "Mesh/Heat Map/Measures 2D/Shape/Deep/Six",
                          "Mesh/Heat Map/Tools/Copy", "Mesh/Heat Map/Measure/Short", "Mesh/Other/Measures/A/B",
                          "Mesh/Heat Map/measures 3D/Lower/Case"})
    processes[processKey(path)].name = path;
  EXPECT_EQ(getAllMeasures(&mesh), (QStringList{"Measures 2D/Shape/Deep", "Measures 2D/Test/Values"}));
  // A heat map named like a listed measure must not appear twice.
  mesh.heatAttr<double>("Measures 2D/Test/Values", "Labels");
  mesh.heatAttr<double>("Custom", "Labels");
  // Left out of the list because it belongs to another labeling; "Vectors" is left out because its
  // values are not plain numbers.
  mesh.heatAttr<double>("On Parents", "Parents");
  mesh.heatAttr<Vector<3, double>>("Vectors", "Labels");
  EXPECT_EQ(getAllMeasures(&mesh), (QStringList{"Measures 2D/Shape/Deep", "Measures 2D/Test/Values", "Custom"}));

  QTreeWidget tree;
  fillTreeWidgetWithMeasures(&mesh, &tree);
  ASSERT_EQ(tree.topLevelItemCount(), 3);
  EXPECT_EQ(int(tree.topLevelItem(2)->flags()), 49);
  QTreeWidget processTree;
  fillTreeWidgetWithMeasureProcesses(&mesh, &processTree);
  // "Custom" is missing here since it is only a heat map, and the first folder is dropped from the
  // text, so "Measures 2D/Test/Values" reads "Test/Values".
  ASSERT_EQ(processTree.topLevelItemCount(), 2);
  EXPECT_EQ(processTree.topLevelItem(0)->text(0), "Shape/Deep");
  EXPECT_EQ(processTree.topLevelItem(1)->text(0), "Test/Values");
}

// Opens the dialog twice: once without a second stack and cancelled, once with it and accepted.
// The last step runs the process to show that the accepted choices take effect.
TEST_F(HeatMapRun, DialogShowsTheSettingsAndWritesTheChoicesBack)
{
  // The measure tree is filled from these records, so both must be there before the dialog opens.
  processes[processKey("Mesh/Heat Map/Measures 2D/Test/Values")].name = "Mesh/Heat Map/Measures 2D/Test/Values";
  processes[processKey("Mesh/Heat Map/Measures 3D/Test/Values")].name = "Mesh/Heat Map/Measures 3D/Test/Values";
  QWidget parent;

  // Without an other mesh the change map is off and cannot be ticked; Cancel keeps the parameters.
  meshes.setup.processData()->stacks.remove("Stack2");
  process.setParm("Change Map", "Yes");
  process.setParm("Other Stack", "");
  EXPECT_EQ(thrownText([&] { process.initialize(&parent); }),
            "Mesh/Heat Map/Heat Map::run Invalid stack name or no current stack: ");
  process.setParm("Change Map", "No");  // the setting taken from "Yes" above stays otherwise
  vlt::test::whenDialogShows([](QDialog& d) {
    auto* change = d.findChild<QGroupBox*>("HeatMapChange");
    EXPECT_FALSE(change->isChecked());
    EXPECT_FALSE(change->isEnabled());
    d.reject();
  });
  EXPECT_FALSE(process.initialize(&parent));
  // The dialog shows "Increasing" for an empty direction, but after Cancel the parameter is still
  // empty.
  EXPECT_EQ(process.parm("Change Dir"), "");
  // The stack comes back before the second dialog, which needs it to let the change map be ticked.
  meshes.setup.processData()->stacks["Stack2"] = &meshes.stack2;

  process.setParm("Range Max", "12.5");
  vlt::test::whenDialogShows([](QDialog& d) {
    auto* tree = d.findChild<QTreeWidget*>("measureProcessTree");
    // Stops the handler before topLevelItem(1) below could return null.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->currentItem(), nullptr);  // the start setting is the area measure, not registered here
    EXPECT_EQ(d.findChild<QComboBox*>("ChangeDir")->currentText(), "Increasing");
    EXPECT_EQ(d.findChild<QDoubleSpinBox*>("RangeMax")->value(), 12.5);
    // The second row stands for the 3D measure.
    tree->setCurrentItem(tree->topLevelItem(1));
    d.findChild<QGroupBox*>("HeatMapChange")->setChecked(true);
    d.findChild<QComboBox*>("ChangeDir")->setCurrentText("Decreasing");
    d.findChild<QComboBox*>("ChangeType")->setCurrentText("Difference");
    d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(process.initialize(&parent));
  // The settings hold the whole measure path again, not the shortened text of the tree row.
  EXPECT_EQ(process.settings().measure, "Measures 3D/Test/Values");
  const std::map<QString, QString> written = {{"Measure", "Measures 3D/Test/Values"}, {"Change Map", "Yes"},
                                              {"Change Dir", "Decreasing"}, {"Change Type", "Difference"},
                                              {"Custom Range", "No"}, {"Range Max", "12.5"}};
  for(const auto& w : written)
    EXPECT_EQ(process.parm(w.first), w.second) << w.first.toStdString();
  // "Other Stack" was emptied above, yet the result compares with the second stack: 3 - 2 = 1 and
  // 5 - 0 = 5.
  ASSERT_TRUE(process.run());
  EXPECT_EQ(valuesOf(mesh, "Values Difference"), (Values{{1, 1.0}, {2, 5.0}}));
}
