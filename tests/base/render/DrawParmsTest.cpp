// The draw parameters of a cell complex and the colour-map look-ups the render process uses.

#include "base/StringToColor.h"
#include "data/CCDrawParms.h"
#include "data/ColorMapLookup.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

using namespace vlt;
using Colorb = Color<unsigned char>;

TEST(DrawParms, ChangeWordFromManyThreads)
{
  CCDrawParms dp;
  std::vector<std::thread> threads;
  for(int t = 0; t < 8; ++t)
    threads.emplace_back([&dp, t] {
      for(int i = 0; i < 2000; ++i) {
        dp.changed(1u << (t + 8));
        dp.cellChanged(CCIndex(100 + t), t % 4);
      }
    });
  for(std::thread& t : threads)
    t.join();
  EXPECT_EQ(dp.changes(), 0xFF00u);
  EXPECT_TRUE(dp.isChanged(CCDrawParms::ChangeLabels));
  EXPECT_FALSE(dp.isChanged(CCDrawParms::ChangeTopology));
  EXPECT_EQ(dp.changedVertices.size() + dp.changedEdges.size() + dp.changedFaces.size() + dp.changedVolumes.size(),
            16000u);
  EXPECT_EQ(dp.changedFaces.size(), 4000u);

  // Copies carry the word; taking it clears only the original.
  CCDrawParms copy = dp;
  EXPECT_EQ(dp.takeChanges(), 0xFF00u);
  EXPECT_EQ(dp.changes(), 0u);
  EXPECT_EQ(copy.changes(), 0xFF00u);
  copy.clearChanges(0x0F00u);
  EXPECT_EQ(copy.changes(), 0xF000u);
}

TEST(DrawParms, GroupsAndChoices)
{
  CCDrawParms dp;
  // Visibility may be set before the group has anything in it.
  dp.setGroupVisible("Faces", true);
  DrawChoice& dc = dp.createDrawChoice(4, "Faces", "Labels", "Label", "Face", "LabelColor", "Vertex", "Normal", "Clip");
  dc.kind = 3;
  dc.size = 5.0f;
  dp.createDrawChoice(1, "Edges", "Edges", "", "EdgeVertex", "Color", "Vertex", "", "");
  dp.createDrawChoice(4, "Faces", "Heat", "H", "Face", "Heat", "Vertex", "Normal", "");
  EXPECT_EQ(dp.groupList(), QStringList({"Faces", "Edges"}));
  EXPECT_TRUE(dp.isGroupVisible("Faces"));
  EXPECT_FALSE(dp.isGroupVisible("Edges"));
  EXPECT_FALSE(dp.isGroupVisible("Volumes"));
  // Draw choices by name, whatever the order they were made in.
  EXPECT_EQ(dp.drawChoiceList("Faces"), QStringList({"Heat", "Labels"}));

  // Making an existing choice again resets it.
  DrawChoice& again = dp.createDrawChoice(4, "Faces", "Labels", "Label", "Face", "LabelColor", "Vertex", "Normal", "Clip");
  EXPECT_EQ(&again, &dc);
  EXPECT_EQ(again.kind, 0);
  EXPECT_EQ(again.size, 1.0f);
  EXPECT_EQ(again.clipVA, "Clip");

  // Render choices: only existing ones can become current.
  EXPECT_FALSE(dp.setRenderChoice("Faces", "Labels"));
  RenderChoice& rc = dp.renderChoice("Faces", "Labels");
  EXPECT_EQ(rc.type, 0u);
  EXPECT_EQ(rc.size, 1.0f);
  EXPECT_EQ(rc.factor1, 0.0f);
  rc.fillFrom(again);
  EXPECT_EQ(rc.type, 4u);
  EXPECT_EQ(rc.colorVA, "LabelColor");
  EXPECT_TRUE(dp.setRenderChoice("Faces", "Labels"));
  EXPECT_EQ(dp.currentRenderChoice("Faces"), "Labels");
  EXPECT_FALSE(dp.setRenderChoice("Faces", "Signal"));
  EXPECT_EQ(dp.currentRenderChoice("Faces"), "Labels");
  EXPECT_FALSE(dp.setRenderChoice("Nothing", "Labels"));
  EXPECT_TRUE(dp.renderChoiceList("Nothing").isEmpty());

  dp.eraseDrawChoice("Faces", "Heat");
  dp.eraseDrawChoice("Faces", "Absent");
  EXPECT_EQ(dp.drawChoiceList("Faces"), QStringList({"Labels"}));
  EXPECT_TRUE(dp.eraseGroup("Edges"));
  EXPECT_FALSE(dp.eraseGroup("Edges"));
  EXPECT_EQ(dp.groupList(), QStringList({"Faces"}));
  dp.setAllGroupsVisible(false);
  EXPECT_FALSE(dp.isGroupVisible("Faces"));
}

TEST(DrawParms, SettingsMapsAndArrays)
{
  CCDrawParms dp;
  QString& w = dp.drawParm("Mesh", "Edges", "Cell Edges", "Line Width", "2.0");
  EXPECT_EQ(w, "2.0");
  w = "3";
  EXPECT_EQ(dp.drawParm("Mesh", "Edges", "Cell Edges", "Line Width", "2.0"), "3");
  // The complex is part of the key.
  EXPECT_EQ(dp.drawParm("Other", "Edges", "Cell Edges", "Line Width", "2.0"), "2.0");

  // Arrays are made on first access, and references survive later insertions.
  std::vector<unsigned>& face = dp.elementEA("Face");
  face = {1, 2, 3};
  for(int i = 0; i < 100; ++i)
    dp.elementEA(QString("EA%1").arg(i)).push_back(unsigned(i));
  EXPECT_EQ(&face, &dp.elementEA("Face"));
  EXPECT_EQ(dp.elementEA("Face").size(), 3u);
  EXPECT_EQ(dp.vertexVAid("Vertex"), 0u);
  dp.vertexVAid("Vertex") = 7;
  dp.colorVA("Color").resize(2);
  EXPECT_EQ(dp.colorVAid("Color"), 0u);

  ColorMap& cm = dp.colorMap("SelectVertex");
  EXPECT_TRUE(cm.colors.empty());
  EXPECT_EQ(cm.type, ColorMap::LABEL);

  // A copy is a whole, independent record.
  CCDrawParms copy = dp;
  EXPECT_EQ(copy.vertexVAid("Vertex"), 7u);
  EXPECT_EQ(copy.colorVA("Color").size(), 2u);
  copy.elementEA("Face").clear();
  EXPECT_EQ(dp.elementEA("Face").size(), 3u);

  // The viewer's inverse map is the position map with its split and offset.
  dp.positionMap = {UIntTriple(0, 0, 0), UIntTriple(0, 0, 0), UIntTriple(0, 1, 0), UIntTriple(0, 0, 0)};
  dp.vertexCount = 1;
  dp.edgeCount = 1;
  EXPECT_EQ(dp.vaInverseMap().size(), 4u);
  EXPECT_EQ(dp.split(), 1u);
  EXPECT_EQ(dp.offset(), 1u);
}

TEST(ColorMapLookup, KindsAndSchemes)
{
  ColorMap cm;
  const Colorb empty = cm.emptyColor;
  EXPECT_EQ(empty, Colorb(32, 32, 32, 255));
  // A default map is a label map over the built-in palette.
  EXPECT_EQ(getColor(cm, 0, 0), empty);
  EXPECT_EQ(getColor(cm, 0, 1), Colorb(ColorMap::defaultLabelColors[1]));
  EXPECT_EQ(getColor(cm, 0, 17), Colorb(ColorMap::defaultLabelColors[1]));

  ASSERT_TRUE(setColors(cm, "Single Cyan", 0));
  ASSERT_EQ(cm.colors.size(), 1u);
  EXPECT_EQ(getRawColor(cm, 0), Colorb(0, 255, 255, 255));
  EXPECT_EQ(getRawColor(cm, 1), empty);
  EXPECT_EQ(getRawColor(cm, -1), empty);
  EXPECT_FALSE(setColors(cm, "No Such Scheme", 0));
  EXPECT_EQ(cm.colors.size(), 1u);
  for(const QString& name : colorSchemes())
    EXPECT_TRUE(setColors(cm, name, 5)) << name.toStdString();
  EXPECT_EQ(cm.colors.size(), 5u);

  // Index maps: entry by entry.
  cm.colors = {Colorb(1, 0, 0, 255), Colorb(2, 0, 0, 255), Colorb(3, 0, 0, 255)};
  makeIndexMap(cm);
  EXPECT_EQ(getColor(cm, 0, 2), Colorb(3, 0, 0, 255));
  EXPECT_EQ(getColor(cm, 0, 3), empty);
  const double one = 1.2;
  EXPECT_EQ(getColorImpl(cm, 0, 1, &one), Colorb(2, 0, 0, 255));

  // Range maps: linear in the bounds, clamped, NaN empty.
  cm.colors = {Colorb(0, 0, 0, 255), Colorb(200, 100, 0, 255)};
  makeRangeMap(cm, 2);
  EXPECT_EQ(cm.channels.size(), 2u);
  channelMap(cm, 0).bounds = Vector<2, double>(10.0, 20.0);
  const double values[] = {15.0, 5.0, 25.0, NAN};
  EXPECT_EQ(getColorImpl(cm, 0, 1, &values[0]), Colorb(100, 50, 0, 255));
  EXPECT_EQ(getColorImpl(cm, 0, 1, &values[1]), Colorb(0, 0, 0, 255));
  EXPECT_EQ(getColorImpl(cm, 0, 1, &values[2]), Colorb(200, 100, 0, 255));
  EXPECT_EQ(getColorImpl(cm, 0, 1, &values[3]), empty);
  EXPECT_EQ(getColor(cm, 0, 15), Colorb(100, 50, 0, 255));
  // Vectors: the channel's component, else the length.
  const double vec[] = {3.0, 4.0};
  channelMap(cm, 1).bounds = Vector<2, double>(0.0, 10.0);
  EXPECT_EQ(getColorImpl(cm, 1, 2, vec), Colorb(100, 50, 0, 255));
  channelMap(cm, 1).indices = Vector<2, int>(1, -1);
  EXPECT_EQ(getColorImpl(cm, 1, 2, vec), Colorb(80, 40, 0, 255));
  // A collapsed range does not divide by zero.
  channelMap(cm, 0).bounds = Vector<2, double>(1.0, 1.0);
  EXPECT_EQ(getColorImpl(cm, 0, 1, &values[0]), Colorb(200, 100, 0, 255));
  // Colours stay themselves.
  EXPECT_EQ(getColor(cm, 0, Colorb(9, 8, 7, 6)), Colorb(9, 8, 7, 6));
  EXPECT_TRUE(isVisible(cm, 0));
  EXPECT_FALSE(isVisible(cm, 5));
}

// Bounds that agree to the precision of their values (a field of one value up to rounding) hold
// one value: every value within them, and the ramp the colour bar samples between them, takes one
// colour, as for a collapsed range. A narrow range of real differences still spreads over the map.
TEST(ColorMapLookup, ARangeWithinTheValuesPrecisionIsOneColour)
{
  ColorMap cm;
  showValueRange(cm, {0, 1}, "Diffusion", QString());
  const Colorb top = getRawColor(cm, int(cm.colors.size()) - 1), bottom = getRawColor(cm, 0);
  struct Case {
    const char* what;
    Vector<2, double> bounds;
    bool oneColour;
  };
  const Case cases[] = {
    {"10 up to rounding", {10 - 1e-12, 10 + 1e-12}, true},
    {"a few ulps of 10", {10 * (1 - 4 * DBL_EPSILON), 10 * (1 + 4 * DBL_EPSILON)}, true},
    {"a million up to rounding", {1e6 - 1e-4, 1e6 + 1e-4}, true},
    {"collapsed", {10, 10}, true},
    {"10 to 10.0001", {10, 10.0001}, false},
    {"tiny values that differ", {1e-15, 3e-15}, false},
    {"around zero", {-1e-12, 1e-12}, false},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    channelMap(cm, 0).bounds = c.bounds;
    std::set<std::array<int, 4>> colours;
    for(int i = 0; i <= 8; ++i) {
      const double v = c.bounds[0] + (c.bounds[1] - c.bounds[0]) * i / 8;
      const Colorb got = getColorImpl(cm, 0, 1, &v);
      colours.insert({got[0], got[1], got[2], got[3]});
    }
    if(c.oneColour) {
      EXPECT_EQ(colours.size(), 1u);
      const double v = c.bounds[0];
      EXPECT_EQ(getColorImpl(cm, 0, 1, &v), top);
      const double below = c.bounds[0] - 1;
      EXPECT_EQ(getColorImpl(cm, 0, 1, &below), bottom);
    } else {
      EXPECT_GE(colours.size(), 8u);
    }
  }
}

TEST(ColorMapLookup, ColourText)
{
  EXPECT_EQ(stringToColorb("128 128 128 255"), Colorb(128, 128, 128, 255));
  EXPECT_EQ(stringToColorb("255 255 0 1"), Colorb(255, 255, 0, 1));
  EXPECT_EQ(stringToColorb("  300 -4 12.6 "), Colorb(255, 0, 13, 255));
  EXPECT_EQ(stringToColorb("x 1 2 y"), Colorb(0, 1, 2, 255));
  EXPECT_EQ(stringToColorb(""), Colorb(0, 0, 0, 255));
}
