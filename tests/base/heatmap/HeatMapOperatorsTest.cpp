// The heat-map operators: the reductions, Combine (its combinations, transformations and dialog),
// Average, Percentile and Scale Instantaneous.

#include "HeatMapTestUtil.h"

#include "DialogDriver.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include "MeshProcessHeatMapOperators.hpp"

#include "data/AttrMap.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vlt;
using heattest::setValues;
using heattest::valuesOf;
using vlt::test::thrownText;

namespace {

using Values = std::map<int, double>;

// gtest builds a new fixture object for each TEST_F, so the heat maps and label maps one test
// writes are gone before the next one starts.
class HeatOperators : public ::testing::Test {
protected:
  heattest::TwoMeshes meshes;
  // Refers into the member above, so it has to stay declared after it: members are initialised in
  // the order of their declaration.
  Mesh& mesh = meshes.mesh;
};

} // namespace

// Runs each reduction name on the same four unsorted numbers and on an empty list. Only "Max/Min"
// is expected to give NaN for the empty list, the other names give 0.
TEST(HeatReductions, ExtractValueByName)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // For 4, 1, 3, 2 the mean is 2.5 and "Variance" is the sum of the squared distances, 2.25 + 2.25
  // + 0.25 + 0.25 = 5, not divided by the count. "Average" expects 0 even for the filled list, so
  // it does not act as a second name for "Mean".
  struct Case {
    const char* name;
    double of4132, ofNone;
  } cases[] = {
    {"Mean", 2.5, 0}, {"Median", 2.5, 0}, {"Variance", 5, 0}, {"Minimum", 1, 0},
    {"Maximum", 4, 0}, {"Max-Min", 3, 0},  {"Max/Min", 4, nan}, {"Average", 0, 0},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> values{4, 1, 3, 2}, none;
    EXPECT_EQ(extractValue(c.name, values), c.of4132);
    EXPECT_EQ(values, (std::vector<double>{4, 1, 3, 2}));  // the caller's order stays
    const double empty = extractValue(c.name, none);
    // NaN compares unequal to itself, so EXPECT_EQ could not pass for it and isnan has to decide.
    if(std::isnan(c.ofNone))
      EXPECT_TRUE(std::isnan(empty));
    else
      EXPECT_EQ(empty, c.ofNone);
  }
  // With the NaN standing between the two numbers, the minimum and the maximum still have to come
  // from 5 and 1.
  std::vector<double> odd{5, nan, 1};
  EXPECT_EQ(extractValue("Minimum", odd), 1);
  EXPECT_EQ(extractValue("Maximum", odd), 5);
  // An odd count has one middle element: 1, 3, 9 sorted gives 3, while the unsorted middle would
  // be 9. The even list above averages its middle pair, 2 and 3, to 2.5.
  std::vector<double> three{3, 9, 1};
  EXPECT_EQ(extractValue("Median", three), 3);
}

// Goes through the five combination types with one process object, then through refused settings,
// an output that overwrites an input, the choice of mode and the missing current mesh. The order
// matters: from the overwriting step on, "B" no longer holds the values set at the start.
TEST_F(HeatOperators, CombineTwoMapsLabelByLabelLeavingTheInputs)
{
  const double inf = std::numeric_limits<double>::infinity();
  // Label 1 is an ordinary pair, label 2 has a real 0 in the second map, and label 7 exists in the
  // first map only.
  const Values a{{1, 6}, {2, 2}, {7, 3}}, b{{1, 3}, {2, 0}};
  // Label 7 is computed with 0 as its second value: 3 + 0 = 3, 3 * 0 = 0, 3 / 0 = inf and 3 to the
  // power 0 = 1. Label 1 gives 6 to the power 3 = 216.
  struct Case {
    const char* type;
    Values expected;
  } cases[] = {
    {"Add", {{1, 9}, {2, 2}, {7, 3}}},      {"Subtract", {{1, 3}, {2, 2}, {7, 3}}},
    {"Multiply", {{1, 18}, {2, 0}, {7, 0}}}, {"Divide", {{1, 2}, {2, inf}, {7, inf}}},
    {"Power", {{1, 216}, {2, 1}, {7, 1}}},
  };
  setValues(mesh, "A", a);
  setValues(mesh, "B", b);
  HeatMapCombine combine(meshes.setup);
  combine.setParm("Heat Map 1", "A");
  combine.setParm("Heat Map 2", "B");
  for(const Case& c : cases) {
    SCOPED_TRACE(c.type);
    combine.setParm("Combination Type", c.type);
    ASSERT_TRUE(combine.run());
    // Without a "Heat Map Combine" value the output name is put together from the two inputs and
    // the type, for example "A Add B".
    const QString out = QString("A %1 B").arg(c.type);
    // Infinite results can stay in this plain comparison, because inf equals inf.
    EXPECT_EQ(valuesOf(mesh, out), c.expected);
    // The run also makes its output the mesh's current heat map.
    EXPECT_EQ(mesh.heat(), out);
    EXPECT_EQ(valuesOf(mesh, "A"), a);
    EXPECT_EQ(valuesOf(mesh, "B"), b);  // label 7 is read as 0, not added
  }
  // The sums are 9, 2 and 3, so the bounds run from 2 to 9.
  EXPECT_EQ(mesh.heatBounds("A Add B", "Labels"), (Vector<2, double>(2, 9)));

  // A type outside the choices and a heat map that does not exist are refused; nothing is made.
  combine.setParm("Combination Type", "Modulo");
  EXPECT_EQ(thrownText([&] { combine.run(); }),
            "Parameter 'Combination Type' must be one of 'Add', 'Subtract', 'Multiply', 'Divide', 'Power', got 'Modulo'");
  combine.setParm("Combination Type", "Add");
  combine.setParm("Heat Map 2", "Nothing");
  EXPECT_EQ(thrownText([&] { combine.run(); }), "Mesh/Heat Map/Operators/Combine::run No heat map named: Nothing");
  // Asked with heatExists because reading through valuesOf goes by heatAttr, which makes a map
  // that is not there yet.
  EXPECT_FALSE(mesh.heatExists("A Modulo B", "Labels"));
  EXPECT_FALSE(mesh.heatExists("A Add Nothing", "Labels"));
  // The failed look-up of the second input must not create an empty map under the wrong name.
  EXPECT_FALSE(mesh.heatExists("Nothing", "Labels"));
  combine.setParm("Heat Map 2", "B");

  // An output named like an input is computed from the input as it was.
  combine.setParm("Combination Type", "Add");
  // The output is now the second input itself. Label 1 has to become 6 + 3 = 9; clearing the
  // output before reading it would leave 6.
  combine.setParm("Heat Map Combine", "B");
  ASSERT_TRUE(combine.run());
  EXPECT_EQ(valuesOf(mesh, "B"), (Values{{1, 9}, {2, 2}, {7, 3}}));
  // "Combination" alone chooses the mode, whatever "Transformation" says.
  combine.setParm("Transformation", "Yes");
  // An empty name brings back the name derived from the inputs and the type.
  combine.setParm("Heat Map Combine", "");
  ASSERT_TRUE(combine.run());
  EXPECT_TRUE(mesh.heatExists("A Add B", "Labels"));
  EXPECT_FALSE(mesh.heatExists("A Trans Neighborhood", "Labels"));

  // A stack name without a mesh behind it is refused before anything is combined.
  meshes.setup.processData()->currentStackName = "None";
  EXPECT_EQ(thrownText([&] { combine.run(); }), "No current mesh");
}

// Covers the second mode of the process, where each label's value is reduced from a list of other
// values: those of its neighbours, or those of the labels with the same parent. The strip gives
// every label one or two neighbours, so the expected lists can be worked out by hand.
TEST_F(HeatOperators, CombineTransformsOverNeighboursOrParents)
{
  // Strip of labels 1-2-3-4-5-6, each a neighbour of the next.
  heattest::addStrip(mesh, "Strip", {1, 2, 3, 4, 5, 6});
  // The 200 on label 6 would stand out in label 5's result if the ignored parent -1 did not keep
  // it out.
  setValues(mesh, "A", {{1, 1}, {2, -2}, {3, 5}, {4, 7}, {6, 200}});  // 5 has no value
  AttrMap<int, int>& parents = *mesh.labelMap("Parents");
  for(const auto& p : std::map<int, int>{{1, 10}, {2, 10}, {3, 20}, {4, 20}, {5, 30}, {6, -1}})
    parents[p.first] = p.second;
  // With "Mean" and no tight limit, label 2 gets (1 + 5) / 2 = 3, label 4 gets (5 + 0) / 2 = 2.5,
  // and label 1 has only the left-out -2 and so gets 0. An upper limit of 6 also drops the 7,
  // which empties the list of label 5. A lower limit of 9 above an upper limit of 1 lets no value
  // through. By parent, group 10 keeps 1 from {1, -2}; ignoring parent 20 sets labels 3 and 4 to
  // 0.
  struct Case {
    const char *type, *type2, *ignore, *lower, *upper;
    Values expected;
  } cases[] = {
    // A negative value is left out, 5 without a value counts as 0; 6 has the ignored parent, so
    // its list is empty and its value is left out of the lists of its neighbours.
    {"Neighborhood", "Mean", "-1", "0", "100000", {{1, 0}, {2, 3}, {3, 7}, {4, 2.5}, {5, 7}, {6, 0}}},
    {"Neighborhood", "Maximum", "-1", "0", "6", {{1, 0}, {2, 5}, {3, 0}, {4, 5}, {5, 0}, {6, 0}}},
    {"Neighborhood", "Mean", "-1", "9", "1", {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}},
    // Every label of a parent gets the group's value; labels without a positive parent get none.
    {"Parent Label", "Maximum", "-1", "0", "100000", {{1, 1}, {2, 1}, {3, 7}, {4, 7}, {5, 0}}},
    {"Parent Label", "Mean", "20", "0", "100000", {{1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}}},
  };
  HeatMapCombine combine(meshes.setup);
  combine.setParm("Heat Map 1", "A");
  // Turning "Combination" off is what sends the run into the transformation; "Heat Map 2" is not
  // needed then and stays unset.
  combine.setParm("Combination", "No");
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.type2 + " " + c.ignore + " " + c.lower + "-" + c.upper);
    combine.setParm("Transformation Type", c.type);
    combine.setParm("Transformation Type 2", c.type2);
    combine.setParm("Ignore Parent", c.ignore);
    combine.setParm("Lower Threshold", c.lower);
    combine.setParm("Upper Threshold", c.upper);
    ASSERT_TRUE(combine.run());
    // The name holds the transformation type but not the reduction, so rows of the same type write
    // to the same map and each has to be checked before the next run.
    EXPECT_EQ(valuesOf(mesh, QString("A Trans %1").arg(c.type)), c.expected);
  }
  // Looking up label 5, which has no value, must not add an entry to the input, and the parent map
  // keeps its six entries as well.
  EXPECT_EQ(valuesOf(mesh, "A").size(), 5u);
  EXPECT_EQ(parents.size(), 6u);
}

// Drives the dialog in both directions: parameters into widgets when it opens, widgets into
// parameters when it is accepted. Cancel and a bad type follow.
TEST_F(HeatOperators, CombineDialogShowsAndWritesTheParameters)
{
  setValues(mesh, "A", {{1, 1}});
  setValues(mesh, "B", {{1, 2}});
  HeatMapCombine combine(meshes.setup);
  combine.setParm("Heat Map 2", "B");
  combine.setParm("Combination Type", "Divide");
  combine.setParm("Heat Map Combine", "Ratio");
  QWidget parent;
  // The handler is set up before initialize is called, because initialize opens the dialog and
  // returns only once it has been closed.
  vlt::test::whenDialogShows([](QDialog& d) {
    EXPECT_TRUE(d.findChild<QGroupBox*>("combinationGroup")->isChecked());
    EXPECT_FALSE(d.findChild<QGroupBox*>("transformationGroup")->isChecked());
    EXPECT_EQ(d.findChild<QComboBox*>("combinationType")->currentText(), "Divide");
    EXPECT_EQ(d.findChild<QLineEdit*>("combinedName")->text(), "Ratio");
    EXPECT_EQ(d.findChild<QLineEdit*>("transformationIgnoreParent")->text(), "-1");
    auto* tree = d.findChild<QTreeWidget*>("mapTree");
    // ASSERT leaves just this lambda, not the test. The count also guards topLevelItem(0) below,
    // which would be null in an empty tree.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // "Heat Map 1" has not been set, so no row is selected at first, while the second tree starts
    // on "B".
    EXPECT_EQ(tree->currentItem(), nullptr);
    EXPECT_EQ(d.findChild<QTreeWidget*>("mapTree2")->currentItem()->text(0), "B");
    // The only two edits are this row, which becomes "Heat Map 1", and the upper threshold.
    tree->setCurrentItem(tree->topLevelItem(0));
    d.findChild<QDoubleSpinBox*>("transformationUpper")->setValue(12.5);
    d.findChild<QPushButton*>("closeButton")->click();
  });
  ASSERT_TRUE(combine.initialize(&parent));
  // Widgets nobody touched have to write back what they were given, such as "Divide", "Ratio" and
  // "-1". The check boxes come back as "Yes" and "No", the spin box as "12.5" without padding
  // zeros.
  const std::map<QString, QString> written = {
    {"Heat Map 1", "A"},          {"Heat Map 2", "B"},        {"Combination", "Yes"},
    {"Combination Type", "Divide"}, {"Transformation", "No"},   {"Transformation Type", "Neighborhood"},
    {"Transformation Type 2", "Mean"}, {"Ignore Parent", "-1"}, {"Lower Threshold", "0"},
    {"Upper Threshold", "12.5"},  {"Heat Map Combine", "Ratio"}};
  for(const auto& w : written)
    EXPECT_EQ(combine.parm(w.first), w.second) << w.first.toStdString();

  vlt::test::whenDialogShows([](QDialog& d) { d.findChild<QPushButton*>("cancelButton")->click(); });
  EXPECT_FALSE(combine.initialize(&parent));
  // No new handler is set for this call: the wrong type has to be refused with an exception
  // instead of a dialog.
  combine.setParm("Combination Type", "Halve");
  EXPECT_EQ(thrownText([&] { combine.initialize(&parent); }),
            "Parameter 'Combination Type' must be one of 'Add', 'Subtract', 'Multiply', 'Divide', 'Power', got 'Halve'");
}

// Both operators collect the values of the labels in each group and write one value per group into
// a map of the grouping labeling. The steps share the "Area" and "Groups" maps, which are extended
// and overwritten on the way.
TEST_F(HeatOperators, AverageAndPercentileOverTheGroupsOfALabeling)
{
  // Label 0 lies in group 10 and label 7 in group 0; neither may count.
  setValues(mesh, "Area", {{1, 1}, {2, 2}, {3, 6}, {4, 1}, {5, 1}, {6, 2}, {7, 50}, {0, 9}});
  AttrMap<int, int>& groups = *mesh.labelMap("Groups");
  for(const auto& g : std::map<int, int>{{1, 10}, {2, 10}, {3, 10}, {4, 20}, {5, 20}, {6, 20}, {7, 0}, {0, 10}})
    groups[g.first] = g.second;

  HeatMapAverage average(meshes.setup);
  average.setParm("Heat Name", "Area");
  average.setParm("Labeling", "Groups");
  ASSERT_TRUE(average.run());
  // Group 10 averages (1 + 2 + 6) / 3 = 3; with the 9 of label 0 it would be 4.5. Group 20 gives
  // (1 + 1 + 2) / 3, and group 0 gets no entry.
  EXPECT_EQ(valuesOf(mesh, "Area Average", "Groups"), (Values{{10, 3}, {20, 4.0 / 3}}));
  // The result is keyed by group, so the run switches the mesh to that labeling along with the
  // heat map.
  EXPECT_EQ(mesh.labeling(), "Groups");
  EXPECT_EQ(mesh.heat(), "Area Average");

  // Group 20 has the distinct values 1 and 2, group 10 the values 1, 2 and 6.
  struct Case {
    // The output name keeps only the whole part of the number: "50.0" becomes 50 and "2.5" becomes
    // 2. At 50, group 20 yields 2 because its repeated 1 counts once; among 1, 1, 2 the middle
    // would be 1.
    const char* percentile;
    const char* output;
    Values expected;
  } cases[] = {
    {"50.0", "Area 50 Percentile", {{10, 2}, {20, 2}}},
    {"0", "Area 0 Percentile", {{10, 1}, {20, 1}}},
    {"100", "Area 100 Percentile", {{10, 6}, {20, 2}}},
    {"2.5", "Area 2 Percentile", {{10, 1}, {20, 1}}},
  };
  HeatMapPercentile percentile(meshes.setup);
  percentile.setParm("Heat Name", "Area");
  percentile.setParm("Labeling", "Groups");
  for(const Case& c : cases) {
    SCOPED_TRACE(c.percentile);
    percentile.setParm("Percentile", c.percentile);
    // The run reports on the error stream. A capture per case keeps the text of one run from
    // satisfying the check of the next.
    vlt::test::StderrText err;
    ASSERT_TRUE(percentile.run());
    EXPECT_EQ(valuesOf(mesh, c.output, "Groups"), c.expected);
    EXPECT_TRUE(err.text().contains(" of 3 - 10"));
  }
  groups[8] = 30;
  groups[9] = 30;
  groups[11] = 30;
  groups[12] = 30;
  // setValues clears the map first, so groups 10 and 20 have no values left and must vanish from
  // the output written earlier under the same name.
  setValues(mesh, "Area", {{8, 4}, {9, 1}, {11, 3}, {12, 2}});
  percentile.setParm("Percentile", "50");
  ASSERT_TRUE(percentile.run());
  // Of the sorted values 1, 2, 3, 4 the upper middle one is taken, 3; the two middle values are
  // not averaged to 2.5.
  EXPECT_EQ(valuesOf(mesh, "Area 50 Percentile", "Groups"), (Values{{30, 3}}));

  const struct {
    // Two numbers just outside the range and one text that is no number: the range and the parsing
    // have separate messages.
    const char* percentile;
    const char* error;
  } refused[] = {
    {"101", "Mesh/Heat Map/Operators/Percentile:run Percentile must be between 0 and 100"},
    {"-1", "Mesh/Heat Map/Operators/Percentile:run Percentile must be between 0 and 100"},
    {"many", "Parameter 'Percentile' must be a number, got 'many'"},
  };
  for(const auto& bad : refused) {
    percentile.setParm("Percentile", bad.percentile);
    EXPECT_EQ(thrownText([&] { percentile.run(); }), bad.error);
  }
  EXPECT_FALSE(mesh.heatExists("Area 101 Percentile", "Groups"));

  // Asking for a label map creates it, so "Empty" exists without entries. That is a different
  // failure from "Cells", which does not exist at all.
  mesh.labelMap("Empty");
  mesh.heatAttr<Vector<3, double>>("Count", "Labels")[1] = Vector<3, double>(1, 2, 3);
  struct Failure {
    // Each row has one wrong setting, so the message shows which check refused it.
    const char *heat, *labeling, *text;
  } failures[] = {
    {"Area", "Labels", ":run Labeling for grouping cannot be 'Labels'"},
    {"Area", "Cells", ":run Labeling (Cells) does not exist"},
    {"Width", "Groups", ":run Heat (Width) does not exist for labeling 'Labels'"},
    {"Count", "Groups", ":run Heat (Count) for labeling 'Labels' has type (Point3d), must be Double"},
    {"Area", "Empty", ":run Labeling (Empty) is empty"},
  };
  for(const Failure& f : failures) {
    average.setParm("Heat Name", f.heat);
    average.setParm("Labeling", f.labeling);
    EXPECT_EQ(thrownText([&] { average.run(); }), std::string("Mesh/Heat Map/Operators/Average") + f.text);
  }
}

// NaN makes every ordering comparison false, so a sort that included it would have no dependable
// order. It has to be taken out before the values are ranked.
TEST_F(HeatOperators, PercentileLeavesOutNaN)
{
  // Group 40 holds a NaN among numbers (met first or not, it may not become the result); group 60
  // holds NaN only and gets no value.
  const double nan = std::nan("");
  // In label order group 40 reads NaN, 5, NaN, 7, NaN, which puts a NaN first, in the middle and
  // last.
  setValues(mesh, "Area", {{20, nan}, {21, 5}, {22, nan}, {23, 7}, {24, nan}, {30, nan}, {32, nan}});
  AttrMap<int, int>& groups = *mesh.labelMap("Groups");
  for(const auto& g : std::map<int, int>{{20, 40}, {21, 40}, {22, 40}, {23, 40}, {24, 40}, {30, 60}, {32, 60}})
    groups[g.first] = g.second;
  HeatMapPercentile percentile(meshes.setup);
  percentile.setParm("Heat Name", "Area");
  percentile.setParm("Labeling", "Groups");
  // Only 5 and 7 remain to be ranked: 0 picks the first, 50 the upper of the two and 100 the last.
  for(const auto& c : std::vector<std::pair<const char*, double>>{{"0", 5}, {"50", 7}, {"100", 7}}) {
    SCOPED_TRACE(c.first);
    percentile.setParm("Percentile", c.first);
    vlt::test::StderrText err;
    ASSERT_TRUE(percentile.run());
    EXPECT_EQ(valuesOf(mesh, QString("Area %1 Percentile").arg(c.first), "Groups"), (Values{{40, c.second}}));
  }
}

// The rate is the natural logarithm of the ratio, divided by the growth time and given in percent.
// For a ratio of 2 over 24 hours that is 0.693147 / 24 * 100 = 2.888; a ratio of 1 means no growth
// and gives 0.
TEST_F(HeatOperators, ScaleInstantaneousTurnsRatiosIntoGrowthRates)
{
  const double inf = std::numeric_limits<double>::infinity();
  setValues(mesh, "Ratio", {{1, 2}, {2, 1}});
  setValues(mesh, "Ratio Instantaneous", {{9, 5}});
  // "Heat Name" is not set for the first run, so the mesh's current heat map is the input.
  mesh.setHeat("Ratio");
  HeatMapInstantaneousRescale scale(meshes.setup);
  scale.setParm("Growth Time", "24");
  scale.setParm("Growth Units", "h");
  ASSERT_TRUE(scale.run());
  // An earlier output's labels are replaced.
  EXPECT_EQ(valuesOf(mesh, "Ratio Instantaneous"), (Values{{1, 2.8881132523331057}, {2, 0}}));
  // The unit holds characters outside ASCII, hence fromUtf8 for the expected text.
  EXPECT_EQ(mesh.heatUnit("Ratio Instantaneous", "Labels"), QString::fromUtf8("% · h⁻¹"));
  EXPECT_EQ(mesh.heat(), "Ratio Instantaneous");

  // A ratio 0 gives the lower bound -inf; a negative ratio gives NaN, which the bounds skip.
  setValues(mesh, "Ratio", {{1, 0}, {2, -1}, {3, std::exp(1.0)}});
  // The first run made its own output the current heat map, so the input has to be named from here
  // on.
  scale.setParm("Heat Name", "Ratio");
  scale.setParm("Growth Time", "soon");
  scale.setParm("Growth Units", "");
  scale.setParm("New Heat Name", "Rate");
  EXPECT_EQ(thrownText([&] { scale.run(); }), "Parameter 'Growth Time' must be a number, got 'soon'");
  // The growth time is read before the output is made, so a bad number leaves no map behind.
  EXPECT_FALSE(mesh.heatExists("Rate", "Labels"));
  // Empty is one unit of time.
  scale.setParm("Growth Time", "");
  // With a time of 1, the ratio e gives ln(e) / 1 * 100 = 100.
  ASSERT_TRUE(scale.run());
  const Values rate = valuesOf(mesh, "Rate");
  EXPECT_EQ(rate.at(1), -inf);
  EXPECT_TRUE(std::isnan(rate.at(2)));
  // exp followed by log may be off in the last digits, so this comparison allows for rounding; the
  // -inf above is exact.
  EXPECT_DOUBLE_EQ(rate.at(3), 100);
  EXPECT_EQ(mesh.heatBounds("Rate", "Labels")[0], -inf);
  EXPECT_DOUBLE_EQ(mesh.heatBounds("Rate", "Labels")[1], 100);
  // Without growth units only the percent sign remains.
  EXPECT_EQ(mesh.heatUnit("Rate", "Labels"), "%");

  scale.setParm("Heat Name", "Width");
  EXPECT_EQ(thrownText([&] { scale.run(); }),
            "Mesh/Heat Map/Operators/Scale Instantaneous::run: no heat called 'Width' with labeling 'Labels'");
}
