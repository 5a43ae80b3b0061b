// Values are shown through a continuous range map with a colour bar, labels through the palette,
// and selected cells in a colour apart from every label colour.
#include "cc/CCIndex.h"
#include "data/ColorMapLookup.h"
#include "data/LabelColors.h"
#include "data/Mesh.h"
#include "data/VizAttribute.h"

#include <gtest/gtest.h>

using namespace vlt;

namespace {

using Colorb = Color<unsigned char>;

ColorMap labelsPicked()
{
  ColorMap cm;
  setColors(cm, "Labels", 0);
  return cm;
}

ColorMap rampWithoutKind()
{
  ColorMap cm;
  setColors(cm, "Greyscale", 0);
  return cm;
}

}

TEST(ValueColors, ADoubleAttributeIsShownThroughARangeUnlessColoursPerValueWerePicked)
{
  struct Case {
    const char* what;
    ColorMap map;
    Vector<2, double> bounds;
    ColorMap::CMType kind;
    Vector<2, double> wantBounds;
    size_t colours;
  };
  ColorMap index;
  makeIndexMap(index);
  const Case cases[] = {
    {"a new map", ColorMap(), {2, 8}, ColorMap::RANGE, {2, 8}, 256},
    {"a ramp given without a kind keeps its colours", rampWithoutKind(), {-1, 1}, ColorMap::RANGE, {-1, 1}, 256},
    {"reversed bounds leave the channel's", ColorMap(), {8, 2}, ColorMap::RANGE, {0, 1}, 256},
    {"the label palette picked stays", labelsPicked(), {2, 8}, ColorMap::LABEL, {0, 1}, 16},
    {"an index map keeps its colour per value", index, {0, 3}, ColorMap::INDEX, {0, 1}, 0},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColorMap cm = c.map;
    showValueRange(cm, c.bounds, "Area", "um2");
    EXPECT_EQ(cm.type, c.kind);
    EXPECT_EQ(cm.colors.size(), c.colours);
    EXPECT_EQ(cm.channels[0].bounds[0], c.wantBounds[0]);
    EXPECT_EQ(cm.channels[0].bounds[1], c.wantBounds[1]);
    if(c.kind == ColorMap::RANGE) {
      EXPECT_EQ(cm.channels[0].label, QString("Area (um2)"));
    }
  }
  // Neighbouring values get neighbouring colours, not the palette's confetti.
  ColorMap cm;
  showValueRange(cm, {0, 100}, "Signal", QString());
  EXPECT_EQ(cm.channels[0].label, QString("Signal"));
  const double a = 50.0, b = 51.0;
  const Colorb ca = getColorImpl(cm, 0, 1, &a), cb = getColorImpl(cm, 0, 1, &b);
  for(size_t i = 0; i < 3; ++i)
    EXPECT_LE(std::abs(int(ca[i]) - int(cb[i])), 12) << "channel " << i;
}

TEST(ValueColors, TheMeshShowsADoubleSignalOrHeatMapOverItsDisplayRange)
{
  Mesh mesh("Stack1");
  mesh.signalAttr<double>("Depth")[CCIndex(5)] = 3.0;
  mesh.setSignalBounds({1.0, 4.0}, "Depth");
  mesh.setSignalUnit("um", "Depth");
  const ColorMap& depth = mesh.signalColorMap("Depth");
  EXPECT_EQ(depth.type, ColorMap::RANGE);
  EXPECT_EQ(depth.channels[0].bounds[1], 4.0);
  EXPECT_EQ(depth.channels[0].label, QString("Depth (um)"));

  // Integer signals are labels (parents, say): their map stays the palette.
  mesh.signalAttr<int>("Parents")[CCIndex(5)] = 3;
  mesh.setSignalBounds({0.0, 3.0}, "Parents");
  EXPECT_EQ(mesh.signalColorMap("Parents").type, ColorMap::LABEL);

  mesh.heatAttr<double>("Area", "Labels")[2] = 7.5;
  mesh.setHeatUnit("um2", "Area", "Labels");
  EXPECT_EQ(mesh.heatColorMap("Area", "Labels").type, ColorMap::LABEL) << "a unit alone sets no range";
  mesh.setHeatBounds({0.0, 10.0}, "Area", "Labels");
  EXPECT_EQ(mesh.heatColorMap("Area", "Labels").type, ColorMap::RANGE);
  EXPECT_EQ(mesh.heatColorMap("Area", "Labels").channels[0].label, QString("Area (um2)"));
}

TEST(ValueColors, DrawingASignalNoProcessSetUpGivesItARangeOverItsValues)
{
  // A signal read from an older file: values and a map of the label kind, no display range.
  Mesh mesh("Stack1");
  AttrMap<CCIndex, double>& values = mesh.signalAttr<double>("Old");
  values[CCIndex(1)] = -2.0;
  values[CCIndex(2)] = 6.0;
  signalVizAttribute(mesh, "Old");
  const ColorMap& cm = mesh.signalColorMap("Old");
  EXPECT_EQ(cm.type, ColorMap::RANGE);
  EXPECT_EQ(cm.channels[0].bounds[0], -2.0);
  EXPECT_EQ(cm.channels[0].bounds[1], 6.0);

  // A label palette picked for a signal of doubles is kept when drawn.
  mesh.signalColorMap("Old") = labelsPicked();
  signalVizAttribute(mesh, "Old");
  EXPECT_EQ(mesh.signalColorMap("Old").type, ColorMap::LABEL);
}

TEST(ValueColors, SelectedCellsStandApartFromEveryLabelColour)
{
  const auto apart = [](const Colorb& s, const std::vector<Color<float>>& palette) {
    float nearest = 1e9f;
    for(const Color<float>& p : palette) {
      const Colorb b(p);
      float d = 0;
      for(size_t i = 0; i < 3; ++i)
        d += float((int(b[i]) - int(s[i])) * (int(b[i]) - int(s[i])));
      nearest = std::min(nearest, d);
    }
    return std::sqrt(nearest);
  };
  std::vector<Color<float>> palette = ColorMap::defaultLabelColors;
  const Colorb usual = selectionColor(palette);
  EXPECT_EQ(usual, Colorb(255, 255, 255, 255));
  EXPECT_GT(apart(usual, palette), 100.0f);
  // A palette that holds white and yellow gets another colour, as far from each of its colours.
  palette.push_back({1, 1, 1, 1});
  palette.push_back({0.95f, 0.95f, 0.1f, 1});
  const Colorb other = selectionColor(palette);
  EXPECT_NE(other, usual);
  EXPECT_GT(apart(other, palette), 100.0f);
}
