// The heat-map editing tools, the heat selections and the order in which the heat-map processes
// register.

#include "HeatMapTestUtil.h"

#include "Registrations.h"
#include "ThrownText.h"

#include "MeshProcessHeatMap.hpp"
#include "MeshProcessHeatMapOperators.hpp"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/ProcessFactory.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"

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

// Runs the heat-map editing tools on a fresh pair of meshes per test and compares the values,
// bounds, units and selection flags they leave with tables worked out by hand. A test stores a
// source heat with setValues, makes it current if the tool should find it without a name, sets
// parameters as text and calls run directly. Process objects live across the rows of a table, so a
// parameter keeps its last value until it is set again. Refusals are checked as exact message
// text.
class HeatTools : public ::testing::Test {
protected:
  // The registry's instances hold this test's process record as parent: dropped with it.
  void TearDown() override
  {
    // gtest calls TearDown before the fixture's members are destroyed, so meshes and its process
    // record still exist while the factories let go of their instances.
    for(const auto& factory : Registration::factories)
      factory->reload();
  }

  heattest::TwoMeshes meshes;
  // Bound to a part of meshes, so it must be declared after it: members are initialized in
  // declaration order.
  Mesh& mesh = meshes.mesh;
};

} // namespace

TEST_F(HeatTools, ScaleWritesTheTransformedCopyWithBoundsAndUnit)
{
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* type;
    // Log and Pow are to base ten here: 100 gives 2, and -4 gives 10 to the power -4, 0.0001.
    // Inverse leaves a 0 at 0 instead of dividing by it. Ordinal ranks from 1 upward, so 5, -1 and
    // 0 take 3, 1 and 2.
    Values source, expected;
  } cases[] = {
    {"Inverse", {{1, 2}, {2, 0}, {3, -4}}, {{1, 0.5}, {2, 0}, {3, -0.25}}},
    {"Square", {{1, 2}, {2, 0}, {3, -4}}, {{1, 4}, {2, 0}, {3, 16}}},
    {"Pow", {{1, 2}, {2, 0}, {3, -4}}, {{1, 100}, {2, 1}, {3, 0.0001}}},
    {"Sqrt", {{1, 4}, {2, 0}}, {{1, 2}, {2, 0}}},
    {"Log", {{1, 100}, {2, 0}}, {{1, 2}, {2, -inf}}},
    {"Ordinal", {{1, 5}, {2, -1}, {4, 0}}, {{1, 3}, {2, 1}, {4, 2}}},
  };
  HeatMapScale scale(meshes.setup);
  for(const Case& c : cases) {
    SCOPED_TRACE(c.type);
    setValues(mesh, "Area", c.source);
    mesh.setHeatUnit(QString::fromUtf8("µm²"), "Area", "Labels");
    mesh.setHeat("Area");
    scale.setParm("Type", c.type);
    ASSERT_TRUE(scale.run());
    const QString out = QString("Area-%1").arg(c.type);
    Values got = valuesOf(mesh, out);
    for(const auto& entry : got) {
      const double e = c.expected.at(entry.first);
      // An infinity minus itself is NaN and would fail a nearness check, so it is compared
      // exactly. For finite values the tolerance is relative, which makes it zero for an expected
      // 0.
      if(std::isinf(e))
        EXPECT_EQ(entry.second, e) << entry.first;
      else
        EXPECT_NEAR(entry.second, e, 1e-12 * std::abs(e)) << entry.first;
    }
    // Catches a label that is missing from the output, which the loop above cannot notice.
    EXPECT_EQ(got.size(), c.expected.size());
    EXPECT_EQ(mesh.heatUnit(out, "Labels"), QString::fromUtf8("%1 µm²").arg(c.type));
  }
  EXPECT_EQ(mesh.heatBounds("Area-Ordinal", "Labels"), (Vector<2, double>(1, 3)));
  EXPECT_EQ(mesh.heat(), QString("Area"));  // only finalize shows the result

  // Equal values take distinct consecutive ranks.
  setValues(mesh, "Area", {{1, 5}, {2, -1}, {3, 5}, {4, 0}});
  scale.setParm("Type", "Ordinal");
  ASSERT_TRUE(scale.run());
  const Values ranks = valuesOf(mesh, "Area-Ordinal");
  EXPECT_EQ(ranks.at(2), 1);
  EXPECT_EQ(ranks.at(4), 2);
  // Which of the two fives comes first is left open; they share out ranks 3 and 4, which add up to
  // 7.
  EXPECT_EQ(ranks.at(1) + ranks.at(3), 7);
  EXPECT_EQ(mesh.heatBounds("Area-Ordinal", "Labels"), (Vector<2, double>(1, 4)));

  // A second run replaces the output: a label gone from the source is gone from the output.
  setValues(mesh, "Area", {{1, 2}});
  // Area-Square still holds labels 1, 2 and 3 from the table above.
  scale.setParm("Type", "Square");
  ASSERT_TRUE(scale.run());
  EXPECT_EQ(valuesOf(mesh, "Area-Square"), (Values{{1, 4}}));

  QWidget parent;
  ASSERT_TRUE(scale.finalize(&parent));
  EXPECT_EQ(mesh.heat(), QString("Area-Square"));
  EXPECT_TRUE(mesh.drawParms("Mesh").isGroupVisible("Faces"));
}

TEST_F(HeatTools, OrdinalRanksNaNLast)
{
  const double nan = std::nan("");
  // NaN compares false against any number, so a bare less-than gives no valid sort order once
  // these entries are mixed in. They sit between the numbers here, where a disturbed order would
  // show.
  setValues(mesh, "Area", {{1, 5}, {2, nan}, {3, -1}, {4, nan}, {5, 0}, {6, nan}, {7, 2}});
  mesh.setHeat("Area");
  HeatMapScale scale(meshes.setup);
  scale.setParm("Type", "Ordinal");
  ASSERT_TRUE(scale.run());
  const Values ranks = valuesOf(mesh, "Area-Ordinal");
  // The NaN labels take their expected rank from the result itself, so this line settles the label
  // set and the finite ranks: -1, 0, 2 and 5 become 1 to 4.
  EXPECT_EQ(ranks, (Values{{1, 4}, {3, 1}, {5, 2}, {7, 3}, {2, ranks.at(2)}, {4, ranks.at(4)}, {6, ranks.at(6)}}));
  // The order among the three NaN entries is open, so their ranks are compared as a sum, 18.
  EXPECT_EQ(ranks.at(2) + ranks.at(4) + ranks.at(6), 5 + 6 + 7);
  EXPECT_EQ(mesh.heatBounds("Area-Ordinal", "Labels"), (Vector<2, double>(1, 7)));
}

TEST_F(HeatTools, ScaleRefusesUnknownTypesAndSkipsEmptySources)
{
  HeatMapScale scale(meshes.setup);
  EXPECT_FALSE(scale.run());  // no heat named, no current heat
  setValues(mesh, "Area", {{1, 2}});
  mesh.setHeat("Area");
  scale.setParm("Type", "Ln");
  EXPECT_EQ(thrownText([&] { scale.run(); }),
            "Parameter 'Type' must be one of 'Inverse', 'Square', 'Sqrt', 'Log', 'Pow', 'Ordinal', got 'Ln'");
  EXPECT_TRUE(valuesOf(mesh, "Area-Ln").empty());
  // Type is still the refused Ln at this point, yet the message is about the mesh, so the mesh is
  // looked up before the type is checked.
  meshes.setup.processData()->currentStackName = "None";
  EXPECT_EQ(thrownText([&] { scale.run(); }), "HeatMapScale:run No current mesh");
}

TEST_F(HeatTools, SetRangeReplacesTheGivenBoundsOnly)
{
  // An empty text keeps the old bound. The check applies to the pair that results: Min 5 with the
  // kept maximum 3 is refused, and so are equal bounds such as 2 and 2, even with nothing given.
  struct Case {
    const char *min, *max;
    Vector<2, double> before, after;
    bool fails;
  } cases[] = {
    {"1", "2", {0, 3}, {1, 2}, false},
    {"", "7", {0, 3}, {0, 7}, false},
    {"", "", {0, 3}, {0, 3}, false},
    {"5", "", {0, 3}, {0, 3}, true},
    {"", "", {2, 2}, {2, 2}, true},
  };
  HeatMapSetRange range(meshes.setup);
  mesh.setHeat("Area");
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.min) + "," + c.max);
    mesh.setHeatBounds(c.before, "Area", "Labels");
    range.setParm("Min", c.min);
    range.setParm("Max", c.max);
    if(c.fails)
      EXPECT_EQ(thrownText([&] { range.run(); }), "Min must be less than max");
    else
      EXPECT_TRUE(range.run());
    // Also reached after a refusal, where the bounds must be the old ones.
    EXPECT_EQ(mesh.heatBounds("Area", "Labels"), c.after);
  }
  mesh.setCCName("");
  EXPECT_EQ(thrownText([&] { range.run(); }), "No mesh selected");
}

TEST_F(HeatTools, CopyEraseAndSetUnitResolveTheirNames)
{
  setValues(mesh, "Area", {{1, 2}, {2, 3}});
  mesh.setHeat("Area");
  mesh.setHeatUnit("um", "Area", "Labels");
  mesh.heatColorMap("Area", "Labels").colors = {Color<unsigned char>(1, 2, 3, 4)};
  // Label 9 is in the target beforehand and must be gone afterwards: a copy replaces the target
  // and does not merge into it.
  setValues(mesh, "Copy", {{9, 9}});

  HeatMapCopy copy(meshes.setup);
  ASSERT_TRUE(copy.run());
  EXPECT_EQ(valuesOf(mesh, "Copy"), (Values{{1, 2}, {2, 3}}));
  EXPECT_EQ(mesh.heatUnit("Copy", "Labels"), QString("um"));
  EXPECT_TRUE(mesh.heatColorMap("Copy", "Labels") == mesh.heatColorMap("Area", "Labels"));
  copy.setParm("Copy Name", "");
  EXPECT_EQ(thrownText([&] { copy.run(); }), "Mesh/Heat Map/Tools/Copy::run Invalid heat name to copy to");

  HeatMapSetUnit unit(meshes.setup);
  unit.setParm("Heat Unit", "mm");
  ASSERT_TRUE(unit.run());
  EXPECT_EQ(mesh.heatUnit("Area", "Labels"), QString("mm"));
  // With no current labeling, Set Unit refuses to run, whereas Erase below falls back to Labels.
  mesh.setLabeling("");
  EXPECT_EQ(thrownText([&] { unit.run(); }), "Mesh/Heat Map/Tools/Set Unit::run Invalid labeling or no current labeling");

  HeatMapErase erase(meshes.setup);
  erase.setParm("Heat Name", "Nothing");
  EXPECT_EQ(thrownText([&] { erase.run(); }), "Mesh/Heat Map/Tools/Erase::run No heat map named: Nothing (labeling Labels)");
  erase.setParm("Heat Name", "");
  ASSERT_TRUE(erase.run());  // the current heat on "Labels", the fallback labeling
  EXPECT_FALSE(mesh.heatExists("Area", "Labels"));
  EXPECT_TRUE(mesh.heatExists("Copy", "Labels"));
  // Erasing removes the map but not the choice: the name Area stays current although no such heat
  // exists on Labels.
  EXPECT_EQ(mesh.heat(), QString("Area"));

  struct Case {
    const char *stack, *heat, *text;
  } failures[] = {
    {"Stack9", "Copy", "Mesh/Heat Map/Tools/Erase::run Invalid stack name or no current stack: Stack9"},
    {"", "", "Mesh/Heat Map/Tools/Erase::run Invalid heat or no current heat"},
  };
  // Needed for the second row: with Area still named as current, the failure would be about a
  // missing map and not about a missing name.
  mesh.setHeat("");
  for(const Case& c : failures) {
    erase.setParm("Stack", c.stack);
    erase.setParm("Heat Name", c.heat);
    EXPECT_EQ(thrownText([&] { erase.run(); }), c.text);
  }
}

TEST_F(HeatTools, SetHeatWritesTheLabelsOfSelectedCells)
{
  const std::vector<CCIndex> faces = heattest::addStrip(mesh, "Strip", {1, 2, 3, 4});
  auto& ia = mesh.indexAttr();
  // Positions in the strip, not labels: faces 0, 1 and 3 carry labels 1, 2 and 4, so label 3 stays
  // unselected and keeps its 7.
  for(const int k : {0, 1, 3})
    ia[faces[k]].selected = true;
  setValues(mesh, "Area", {{3, 7}});

  HeatMapSetHeat set(meshes.setup);
  set.setParm("Heat Name", "Area");
  set.setParm("Heat", "2.5");
  ASSERT_TRUE(set.run());
  EXPECT_EQ(valuesOf(mesh, "Area"), (Values{{1, 2.5}, {2, 2.5}, {3, 7}, {4, 2.5}}));

  // Through a labeling's map; a label without a parent entry is skipped. A heat that is no
  // number is refused before anything is written.
  (*mesh.labelMap("Parents"))[1] = 10;
  // The selected labels 1, 2 and 4 are now looked up in Parents, where 1 alone has an entry, so
  // the value lands on 10 and nowhere else.
  set.setParm("Labeling", "Parents");
  set.setParm("Heat", "many");
  EXPECT_EQ(thrownText([&] { set.run(); }), "Parameter 'Heat' must be a number, got 'many'");
  EXPECT_FALSE(mesh.heatExists("Area", "Parents"));
  set.setParm("Heat", "4");
  ASSERT_TRUE(set.run());
  EXPECT_EQ(valuesOf(mesh, "Area", "Parents"), (Values{{10, 4}}));
}

TEST_F(HeatTools, SelectByHeatSelectsTheTopCellsInTheClosedRange)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Face 4 has label 0 and face 5 a label whose heat is NaN, the two kinds that no range below
  // picks up.
  const std::vector<CCIndex> faces = heattest::addStrip(mesh, "Strip", {1, 2, 3, 4, 0, 5});
  setValues(mesh, "Area", {{1, 0.0}, {2, 1.0}, {3, 1.5}, {5, nan}});  // 4 has no value
  mesh.setHeat("Area");
  auto selected = [&] {
    std::vector<int> out;
    for(std::size_t k = 0; k < faces.size(); ++k)
      if(mesh.indexAttr()[faces[k]].selected)
        out.push_back(int(k));
    return out;
  };
  // In the first row both ends count: heats 0.0 and 1.0 select faces 0 and 1, and label 4, having
  // no value, is taken as 0, which adds face 3. In the third row lower exceeds upper, so nothing
  // matches, but the reset still clears faces 0 and 1.
  struct Case {
    const char *lower, *upper, *reset;
    std::vector<int> before, after;
  } cases[] = {
    {"0.0", "1.0", "Yes", {2, 4}, {0, 1, 3}},
    {"1.2", "2", "No", {0}, {0, 2}},
    {"2", "1", "Yes", {0, 1}, {}},
    {"-1", "5", "Yes", {}, {0, 1, 2, 3}},
  };
  SelectByHeat select(meshes.setup);
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + " " + c.upper + " " + c.reset);
    for(std::size_t k = 0; k < faces.size(); ++k)
      mesh.indexAttr()[faces[k]].selected = std::count(c.before.begin(), c.before.end(), int(k)) > 0;
    select.setParm("Lower Threshold", c.lower);
    select.setParm("Upper Threshold", c.upper);
    select.setParm("Reset Selection", c.reset);
    ASSERT_TRUE(select.run());
    EXPECT_EQ(selected(), c.after);
  }
  // Reading label 4 as 0 must not leave an entry for it in the heat map.
  EXPECT_EQ(valuesOf(mesh, "Area").count(4), 0u);

  // Labels go through the current labeling: 1 and 2 belong to 7, whose value is 0.5.
  (*mesh.labelMap("Groups"))[1] = 7;
  (*mesh.labelMap("Groups"))[2] = 7;
  setValues(mesh, "Area", {{7, 0.5}}, "Groups");
  mesh.setLabeling("Groups");
  select.setParm("Lower Threshold", "0.4");
  select.setParm("Upper Threshold", "0.6");
  // Reset Selection is still Yes from the last row, so just these matches remain. On Labels the
  // heats of 1 and 2 are 0.0 and 1.0, both outside 0.4 to 0.6, so a hit proves the way through
  // Groups.
  ASSERT_TRUE(select.run());
  EXPECT_EQ(selected(), (std::vector<int>{0, 1}));

  // Volumes of a three-dimensional complex; its faces keep their flags.
  const std::vector<CCIndex> volumes = heattest::addTwoCubes(mesh, "Cubes", 1, 2);
  mesh.setLabeling("Labels");
  setValues(mesh, "Area", {{1, 0.5}, {2, 3}});
  const CCIndex face = mesh.ccStructure("Cubes").cellsOfDimension(2).front();
  // Set beforehand because the reset is still on: it must clear volumes only.
  mesh.indexAttr()[face].selected = true;
  ASSERT_TRUE(select.run());
  EXPECT_TRUE(mesh.indexAttr()[volumes[0]].selected);
  EXPECT_FALSE(mesh.indexAttr()[volumes[1]].selected);
  EXPECT_TRUE(mesh.indexAttr()[face].selected);

  mesh.setCCName("");
  EXPECT_EQ(thrownText([&] { select.run(); }), "Mesh/Heat Map/Tools/Select By Heat:run No cell complex");
}

TEST_F(HeatTools, EraseSelectedHeatDropsTheMatchingLabels)
{
  const std::vector<CCIndex> faces = heattest::addStrip(mesh, "Strip", {1, 2, 3, 4});
  mesh.indexAttr()[faces[0]].selected = true;
  mesh.indexAttr()[faces[2]].selected = true;
  // Labels 0 and 8 belong to no face of the strip, so on Labels they outlast both Yes and No.
  // Volumes changes nothing, as the strip has none.
  const Values all{{0, 9}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {8, 8}};
  struct Case {
    const char *dimension, *selected, *labeling;
    Values after;
  } cases[] = {
    {"Faces", "Yes", "", {{0, 9}, {2, 2}, {4, 4}, {8, 8}}},
    {"Faces", "No", "", {{0, 9}, {1, 1}, {3, 3}, {8, 8}}},
    {"Volumes", "Yes", "", all},
    // Label 1 maps to 8; 3 has no entry and so leads to 0.
    {"Faces", "Yes", "Groups", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
  };
  (*mesh.labelMap("Groups"))[1] = 8;
  EraseSelectedHeat erase(meshes.setup);
  erase.setParm("Heat", "Area");
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dimension) + " " + c.selected + " " + c.labeling);
    const QString labeling = *c.labeling ? c.labeling : "Labels";
    setValues(mesh, "Area", all, labeling);
    erase.setParm("Dimension", c.dimension);
    erase.setParm("Selected", c.selected);
    erase.setParm("Labeling", c.labeling);
    ASSERT_TRUE(erase.run());
    EXPECT_EQ(valuesOf(mesh, "Area", labeling), c.after);
  }
  EXPECT_EQ(valuesOf(mesh, "Area", "Groups").size(), 4u);  // the map itself is not changed
  // Looking up label 3, which has no entry in Groups, must not add one.
  EXPECT_EQ(mesh.labelMap("Groups")->size(), 1u);

  erase.setParm("Labeling", "");
  for(const char* dimension : {"Vertices", "Edges"}) {
    erase.setParm("Dimension", dimension);
    EXPECT_EQ(thrownText([&] { erase.run(); }),
              QString("Parameter 'Dimension' must be one of 'Faces', 'Volumes', got '%1'").arg(dimension).toStdString());
  }
  erase.setParm("Dimension", "Faces");
  erase.setParm("Heat", "");
  // This test never calls setHeat, so there is no current heat to stand in for the empty name.
  EXPECT_EQ(thrownText([&] { erase.run(); }), "Mesh/Heat Map/Tools/Erase Selected Heat::run No current heat");
}

TEST_F(HeatTools, HeatMapProcessesRegisterInMenuOrder)
{
  using vlt::test::RegisteredProcess;
  // The typeid name ties a menu path to the class behind it, so two classes swapped between paths
  // fail as well as a changed order.
  vlt::test::expectRegisteredInOrder(meshes.setup,
                                     {
                                       {typeid(HeatMapScale).name(), "Mesh/Heat Map/Tools/Heat Map Scale"},
                                       {typeid(HeatMapSetRange).name(), "Mesh/Heat Map/Tools/Set Range"},
                                       {typeid(HeatMapSetUnit).name(), "Mesh/Heat Map/Tools/Set Unit"},
                                       {typeid(HeatMapSetHeat).name(), "Mesh/Heat Map/Tools/Set Heat"},
                                       {typeid(HeatMapCopy).name(), "Mesh/Heat Map/Tools/Copy"},
                                       {typeid(HeatMapErase).name(), "Mesh/Heat Map/Tools/Erase"},
                                       {typeid(HeatMapSave).name(), "Mesh/Heat Map/Tools/Heat Map Save"},
                                       {typeid(HeatMapLoad).name(), "Mesh/Heat Map/Tools/Heat Map Load"},
                                       {typeid(SelectByHeat).name(), "Mesh/Heat Map/Tools/Select By Heat"},
                                       {typeid(EraseSelectedHeat).name(), "Mesh/Heat Map/Tools/Erase Selected Heat"},
                                       {typeid(HeatMap).name(), "Mesh/Heat Map/Heat Map"},
                                     },
                                     true);
  vlt::test::expectRegisteredInOrder(
    meshes.setup,
    {
      {typeid(HeatMapCombine).name(), "Mesh/Heat Map/Operators/Combine"},
      {typeid(HeatMapAverage).name(), "Mesh/Heat Map/Operators/Average"},
      {typeid(HeatMapPercentile).name(), "Mesh/Heat Map/Operators/Percentile"},
      {typeid(HeatMapInstantaneousRescale).name(), "Mesh/Heat Map/Operators/Scale Instantaneous"},
    },
    true);
}
