// The processes that keep the voxels passing a threshold: one above every voxel (the defaults
// 5000 and 10000 on an 8-bit stack) is refused with the stack's value range, before any voxel,
// the stack's geometry or a mesh changes. On a stack read from floating-point voxels the
// thresholds are values of the file: they act as the voxel levels those values map to, one below
// every value lets every voxel pass, and a copy of the store reads them as the original does.

#include "InrFile.h"
#include "StackFixture.h"
#include "ThrownText.h"

#include "StackProcessFrame.hpp"

#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "io/FloatVoxels.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace vlt;
using namespace vlt::test;

namespace {

using Threshold = StackFixture;

// The sorted vertex positions of a cell complex of the current mesh.
std::vector<Vector<3, double>> vertexPositions(Mesh& mesh, const QString& cc)
{
  std::vector<Vector<3, double>> positions;
  for(CCIndex v : mesh.ccStructure(cc).cellsOfDimension(0))
    positions.push_back(mesh.indexAttr()[v].pos);
  std::sort(positions.begin(), positions.end(), [](const Vector<3, double>& a, const Vector<3, double>& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  });
  return positions;
}

// Levels 0 to 65535 over a 4 x 4 x 4 stack, with L - 1, L and L + 1 among them.
const int L = 30000;
Voxels ramp()
{
  Voxels v(64);
  for(size_t i = 0; i < v.size(); ++i)
    v[i] = ushort(i * 65535 / 63);
  v[20] = ushort(L - 1);
  v[21] = ushort(L);
  v[22] = ushort(L + 1);
  return v;
}

// Voxels read from floating-point values -3 to 2.
FloatMapping minusThreeToTwo()
{
  FloatMapping m;
  m.mapped = true;
  m.low = -3;
  m.high = 2;
  return m;
}

// Voxels read from floating-point values 0.1 to 1.234567.
FloatMapping pointOneTo1234567()
{
  FloatMapping m = minusThreeToTwo();
  m.low = 0.1;
  m.high = 1.234567;
  return m;
}

}

TEST_F(Threshold, AThresholdAboveEveryVoxelNamesTheStacksValues)
{
  // 8-bit values in a 2 x 2 x 2 stack.
  const Voxels eightBit = {0, 40, 80, 120, 160, 200, 240, 255};
  struct Case {
    const char* path;
    Parms parms;
    std::string error;  // empty: the threshold is met and the run goes ahead
  };
  const Case cases[] = {
    {"Mesh/Creation/Marching Cubes Surface", {},
     "Mesh/Creation/Marching Cubes Surface::run No voxel reaches the threshold 5000; the stack's values are 0 to 255"},
    {"Mesh/Creation/Marching Cubes Surface", {{"Threshold", "256"}},
     "Mesh/Creation/Marching Cubes Surface::run No voxel reaches the threshold 256; the stack's values are 0 to 255"},
    {"Stack/Filters/Binarize", {},
     "Stack/Filters/Binarize::run No voxel is above the threshold 5000; the stack's values are 0 to 255"},
    // Binarize keeps the voxels above the threshold: the brightest one meeting it is not enough.
    {"Stack/Filters/Binarize", {{"Threshold", "255"}},
     "Stack/Filters/Binarize::run No voxel is above the threshold 255; the stack's values are 0 to 255"},
    {"Stack/Filters/Binarize", {{"Threshold", "254"}}, ""},
    {"Stack/Filters/Normalize Stack", {},
     "Stack/Filters/Normalize Stack::run No voxel is above the threshold 10000; the stack's values are 0 to 255"},
    {"Stack/Canvas/AutoTrim", {{"Threshold", "255"}},
     "Stack/Canvas/AutoTrim::run No voxel is above the threshold 255; the stack's values are 0 to 255"},
  };
  const Vector<3, unsigned> size(2, 2, 2);
  for(const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.parms.empty() ? std::string() : " " + c.parms.begin()->second.toStdString()));
    Store& main = fill(size, eightBit);
    Mesh* mesh = setup.currentMesh();
    ASSERT_NE(mesh, nullptr);
    mesh->reset();
    Process& p = process(c.path, c.parms);
    bool ran = false;
    EXPECT_EQ(thrownText([&] { ran = p.run(); }), c.error);
    if(c.error.empty()) {
      EXPECT_TRUE(ran) << p.errorMessage().toStdString();
      EXPECT_TRUE(main.wasChanged());
      continue;
    }
    EXPECT_EQ(voxels(main), eightBit);
    EXPECT_FALSE(main.wasChanged());
    EXPECT_EQ(stack->size(), size);
    EXPECT_TRUE(mesh->ccNames().isEmpty());
  }
}

// A float volume of 2.17e-13 to 5.43 opened from its file: Marching Cubes takes its threshold in
// those values. One above them is refused naming them; one inside them makes the surface of the
// voxel level it maps to, the first level whose value reaches it.
TEST_F(Threshold, AFloatStacksSurfaceThresholdIsAValueOfTheFile)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const unsigned n = 9;
  std::vector<float> values;
  for(unsigned z = 0; z < n; ++z)
    for(unsigned y = 0; y < n; ++y)
      for(unsigned x = 0; x < n; ++x) {
        const float d = std::sqrt(float((x - 4.0) * (x - 4.0) + (y - 4.0) * (y - 4.0) + (z - 4.0) * (z - 4.0)));
        values.push_back(std::max(2.17e-13f, 5.43f * (1.0f - d / std::sqrt(48.0f))));
      }
  const QString file = folder.filePath("skull.inr");
  writeFloatInr(file, n, n, n, values);
  ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", file}}).run());
  Store& main = *stack->getStore("Main");
  ASSERT_TRUE(main.floatMapping().mapped);
  Mesh* mesh = setup.currentMesh();
  ASSERT_NE(mesh, nullptr);
  mesh->reset();

  const QString mc = "Mesh/Creation/Marching Cubes Surface";
  EXPECT_EQ(thrownText([&] { process(mc, {{"Threshold", "6"}}).run(); }),
            "Mesh/Creation/Marching Cubes Surface::run No voxel reaches the threshold 6; the stack's values are "
            "2.17e-13 to 5.43");
  EXPECT_TRUE(mesh->ccNames().isEmpty());

  ASSERT_TRUE(process(mc, {{"Threshold", "2.5"}, {"Cube Size", "1"}}).run());
  const std::vector<Vector<3, double>> inValues = vertexPositions(*mesh, "Surface");
  EXPECT_GT(inValues.size(), 20u);

  // The same voxels as integers, at the level of 2.5.
  const double low = double(2.17e-13f), high = double(5.43f);
  const int level = int(std::ceil((2.5 - low) / (high - low) * 65535.0));
  main.setFloatMapping(FloatMapping());
  mesh->reset();
  ASSERT_TRUE(process(mc, {{"Threshold", QString::number(level)}, {"Cube Size", "1"}}).run());
  EXPECT_EQ(vertexPositions(*mesh, "Surface"), inValues);
}

// Every other process that compares a parameter with the voxels, on a store mapped from the
// values -3 to 2: the value acts as the voxel level of the same run on integer voxels. Its
// position on the voxel scale lies between two levels, or on one (a value written for that
// voxel). Where the voxels hold the levels around it, runs one level off give other voxels.
TEST_F(Threshold, AFloatStacksThresholdsActAsTheLevelsOfTheirValues)
{
  const FloatMapping floats = minusThreeToTwo();
  const Voxels levels = ramp();
  Voxels halves(64);  // two labels, split across x
  for(size_t i = 0; i < halves.size(); ++i)
    halves[i] = ushort(i % 4 < 2 ? 1 : 2);
  // Along y = 0 the columns reach L up to the heights 3, 1, 1, 3, L - 1 up to 3, 3, 3, 3 and L + 1
  // up to 2, 1, 1, 2: the holes to fill depend on the level.
  Voxels dip(64, 0);
  for(unsigned x = 0; x < 4; ++x)
    for(unsigned z = 0; z < 4; ++z)
      dip[x + 16 * z] = ushort(z < (x == 0 || x == 3 ? 3u : 2u) ? 65535 : x == 0 || x == 3 ? L : L - 1);
  const Vector<3, unsigned> size(4, 4, 4);
  const auto valueAt = [&](double position) {
    return QString::number(floats.low + position * (floats.high - floats.low) / 65535.0, 'g', 17);
  };

  struct Row {
    const char* path;
    const char* parm;
    double position;  // of the value on the voxel scale
    int level;        // the level it acts as
    Parms others;
    const char* output;  // the store that shows the result
    bool sharp;          // the voxels tell the level from the ones next to it
    Parms othersAsLevels = {};  // other voxel-valued parameters, for the integer runs
    const Voxels* voxels = nullptr;  // the levels when null
  };
  const Parms noRadius = {{"X Radius", "0"}, {"Y Radius", "0"}, {"Z Radius", "0"}};
  Parms normalize = noRadius;
  normalize.insert({{"X Sigma", "0"}, {"Y Sigma", "0"}, {"Z Sigma", "0"}});
  const Row rows[] = {
    {"Stack/Filters/Binarize", "Threshold", L + 0.7, L, {}, "Main", true},
    {"Stack/Filters/Binarize", "Threshold", L, L, {}, "Main", true},
    {"Stack/Filters/Normalize Stack", "Threshold", L + 0.7, L, normalize, "Main", true},
    {"Stack/Filters/Trim high-low values", "Low Threshold", L - 0.7, L, {{"High Threshold", "0"}}, "Main", true},
    {"Stack/Filters/Trim high-low values", "High Threshold", L + 0.7, L, {{"Low Threshold", "-3"}}, "Main", true,
     {{"Low Threshold", "0"}}},
    {"Stack/Canvas/AutoTrim", "Threshold", 60000.5, 60000, {}, "Main", false},
    {"Stack/Morphology/Edge Detect", "Threshold", L + 0.7, L, {}, "Edge Detect", false},
    // The fill value is one of the file's too: that of the level 30000.
    {"Stack/Morphology/Fill Holes", "Threshold", L - 0.7, L,
     {{"X Radius", "3"}, {"Y Radius", "0"}, {"Fill Value", valueAt(30000)}}, "Main", true, {{"Fill Value", "30000"}},
     &dip},
    {"Stack/Morphology/Apply Mask to Stack", "Threshold", L + 0.7, L, {{"Mask Store", "Main"}}, "Main", true},
    {"Stack/Morphology/Apply Mask to Labels", "Threshold", L - 0.7, L, {}, "Main", true},
    {"Stack/Segmentation/Consolidate Regions", "Threshold", 40000 - 0.7, 40000,
     {{"Labels", "Work"}, {"Min Voxels", "0"}}, "Work", false},
    {"Stack/Segmentation/Local Maxima", "Min Color", L, L, noRadius, "Labels", true},
    {"Stack/Segmentation/Local Maxima", "Min Color", L - 0.7, L, noRadius, "Labels", true},
  };
  // The output's voxels and the stack's size.
  using Result = std::pair<Voxels, std::vector<unsigned>>;
  const auto run = [&](const Row& row, const FloatMapping& mapping, const QString& value) {
    Store& main = fill(size, row.voxels ? *row.voxels : levels);
    main.setFloatMapping(mapping);
    fill(size, halves, "Work");
    Parms parms = row.others;
    if(!mapping.mapped)
      for(const auto& parm : row.othersAsLevels)
        parms[parm.first] = parm.second;
    parms[row.parm] = value;
    Process& p = process(row.path, parms);
    bool ran = false;
    EXPECT_EQ(thrownText([&] { ran = p.run(); }), "");
    EXPECT_TRUE(ran) << p.errorMessage().toStdString();
    // A cleared voxel holds the number 0 of the store's values: the level that reads as 0 on a
    // mapped store, level 0 on plain voxels. Both compare as 0.
    Voxels out = voxels(store(row.output));
    const FloatMapping& written = store(row.output).floatMapping();
    if(written.mapped)
      for(ushort& v : out)
        v = written.value(v) == 0.0 ? 0 : v;
    return Result(out, {stack->size()[0], stack->size()[1], stack->size()[2]});
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " " + row.parm + " at " + std::to_string(row.position));
    const Result inValues = run(row, floats, valueAt(row.position));
    EXPECT_EQ(inValues, run(row, FloatMapping(), QString::number(row.level)));
    if(row.sharp) {
      EXPECT_NE(inValues, run(row, FloatMapping(), QString::number(row.level - 1)));
      EXPECT_NE(inValues, run(row, FloatMapping(), QString::number(row.level + 1)));
    }
  }

  // A value written for a voxel (as 17 digits read back a rounding error off it) is that voxel's
  // level under either test, on every voxel of two ranges.
  Process& binarize = process("Stack/Filters/Binarize");
  Store& main = fill(size, levels);
  for(const std::pair<double, double>& range : {std::make_pair(-3.0, 2.0), std::make_pair(double(2.17e-13f), 5.43)}) {
    FloatMapping mapping = floats;
    mapping.low = range.first;
    mapping.high = range.second;
    main.setFloatMapping(mapping);
    int missed = 0;
    for(int level = 0; level < 65536; ++level) {
      binarize.setParm("Threshold", QString::number(mapping.value(level), 'g', 17));
      for(const ThresholdTest test : {ThresholdTest::Reaches, ThresholdTest::Exceeds})
        missed += parmVoxelLevel<int>(binarize, main, "Threshold", test) != level;
    }
    EXPECT_EQ(missed, 0) << range.first << " to " << range.second;
  }
}

// On a float stack, values its voxels cannot honour are refused naming the stack's values, before
// anything changes; on integer voxels the parameters stay voxel values.
TEST_F(Threshold, AFloatStacksValuesItsVoxelsCannotHonourAreRefused)
{
  const FloatMapping floats = minusThreeToTwo();
  const Voxels levels = ramp();
  const Vector<3, unsigned> size(4, 4, 4);
  FloatMapping oneValue = floats;
  oneValue.low = oneValue.high = 2.5;
  struct Refusal {
    const char* path;
    Parms parms;
    FloatMapping mapping;
    std::string error;
  };
  const Refusal refusals[] = {
    {"Stack/Filters/Binarize", {{"Threshold", "2"}}, floats,
     "Stack/Filters/Binarize::run No voxel is above the threshold 2; the stack's values are -3 to 2"},
    {"Stack/Filters/Normalize Stack", {{"Threshold", "6"}}, floats,
     "Stack/Filters/Normalize Stack::run No voxel is above the threshold 6; the stack's values are -3 to 2"},
    {"Stack/Canvas/AutoTrim", {{"Threshold", "6"}}, floats,
     "Stack/Canvas/AutoTrim::run No voxel is above the threshold 6; the stack's values are -3 to 2"},
    {"Stack/Morphology/Edge Detect", {{"Threshold", "6"}}, floats,
     "Stack/Morphology/Edge Detect::run No voxel is above the threshold 6; the stack's values are -3 to 2"},
    {"Stack/Filters/Trim high-low values", {{"Low Threshold", "2.5"}}, floats,
     "Stack/Filters/Trim high-low values::run No voxel reaches the threshold 2.5; the stack's values are -3 to 2"},
    {"Stack/Filters/Trim high-low values", {{"Low Threshold", "-3"}, {"High Threshold", "-3"}}, floats,
     "Stack/Filters/Trim high-low values::run High Threshold -3 would clip every voxel to the lowest value; the "
     "stack's values are -3 to 2"},
    // A high limit below every value would clip every voxel, to a value no voxel holds.
    {"Stack/Filters/Trim high-low values", {{"Low Threshold", "-3"}, {"High Threshold", "-4"}}, floats,
     "Stack/Filters/Trim high-low values::run High Threshold -4 would clip every voxel to the lowest value; the "
     "stack's values are -3 to 2"},
    // The values are named with the 7 digits of the mapping.
    {"Stack/Filters/Binarize", {{"Threshold", "1.234567"}}, pointOneTo1234567(),
     "Stack/Filters/Binarize::run No voxel is above the threshold 1.234567; the stack's values are 0.1 to 1.234567"},
    // A threshold just above the top is named with the fewest digits that tell it from the top.
    {"Stack/Filters/Trim high-low values", {{"Low Threshold", "1.2345671"}}, pointOneTo1234567(),
     "Stack/Filters/Trim high-low values::run No voxel reaches the threshold 1.2345671; the stack's values are 0.1 to "
     "1.234567"},
    {"Stack/Filters/Binarize", {{"Threshold", "1.23456705"}}, pointOneTo1234567(),
     "Stack/Filters/Binarize::run No voxel is above the threshold 1.2345671; the stack's values are 0.1 to 1.234567"},
    {"Stack/Filters/Binarize", {{"Threshold", "1.2345670000001"}}, pointOneTo1234567(),
     "Stack/Filters/Binarize::run No voxel is above the threshold 1.2345670000001; the stack's values are 0.1 to "
     "1.234567"},
    {"Stack/Filters/Binarize", {{"Threshold", "2.5000001"}}, oneValue,
     "Stack/Filters/Binarize::run No voxel is above the threshold 2.5000001; the stack's values are 2.5 to 2.5"},
    {"Stack/Filters/Binarize", {{"Threshold", "0.5"}}, FloatMapping(),
     "Parameter 'Threshold' must be a whole number, got '0.5'"},
    // A whole number out of the voxels' range is refused with the range.
    {"Stack/Filters/Binarize", {{"Threshold", "70000"}}, FloatMapping(),
     "Parameter 'Threshold' must be a whole number from 0 to 65535, got '70000'"},
    {"Stack/Filters/Binarize", {{"Threshold", "100000"}}, FloatMapping(),
     "Parameter 'Threshold' must be a whole number from 0 to 65535, got '100000'"},
    {"Stack/Filters/Binarize", {{"Threshold", "-1"}}, FloatMapping(),
     "Parameter 'Threshold' must be a whole number from 0 to 65535, got '-1'"},
    {"Stack/Canvas/AutoTrim", {{"Threshold", "1e10"}}, FloatMapping(),
     "Parameter 'Threshold' must be a whole number from -2147483648 to 2147483647, got '1e10'"},
  };
  for(const Refusal& r : refusals) {
    SCOPED_TRACE(r.path);
    Store& main = fill(size, levels);
    main.setFloatMapping(r.mapping);
    EXPECT_EQ(thrownText([&] { process(r.path, r.parms).run(); }), r.error);
    EXPECT_EQ(voxels(main), levels);
    EXPECT_EQ(stack->size(), size);
  }
}

// A value below every voxel's value lets every voxel pass, in every process that reads a level
// from a float store. Where the voxels hold the lowest value, Reaches keeps them at level 0 and
// Exceeds at the level -1, which the unsigned thresholds of Binarize, Apply Mask to Stack and
// Edge Detect hold through a signed level. On a store of one value, a value below it runs and
// the value itself is refused.
TEST_F(Threshold, AFloatValueBelowEveryVoxelLetsEveryVoxelPass)
{
  const FloatMapping floats = pointOneTo1234567();
  // The bottom plane holds the lowest value, the rest levels 1 to 65535.
  Voxels levels(64, 0);
  for(size_t i = 16; i < levels.size(); ++i)
    levels[i] = ushort(1 + (i - 16) * 65534 / 47);
  Voxels halves(64);
  for(size_t i = 0; i < halves.size(); ++i)
    halves[i] = ushort(i % 4 < 2 ? 1 : 2);
  const Vector<3, unsigned> size(4, 4, 4);
  const Parms noRadius = {{"X Radius", "0"}, {"Y Radius", "0"}, {"Z Radius", "0"}};

  struct Row {
    const char* path;
    const char* parm;
    Parms others;
    const char* output;
    const char* asLevel;  // the integer run that gives the same, or null
    Voxels expected = {};  // without one
  };
  const Row rows[] = {
    {"Stack/Filters/Binarize", "Threshold", {}, "Main", nullptr, Voxels(64, 65535)},
    {"Stack/Morphology/Apply Mask to Stack", "Threshold", {{"Store", "Work"}, {"Mask Store", "Main"}}, "Work",
     nullptr, halves},
    {"Stack/Morphology/Edge Detect", "Threshold", {}, "Edge Detect", nullptr, Voxels(64, 30000)},
    {"Stack/Canvas/AutoTrim", "Threshold", {}, "Main", "-1"},
    {"Stack/Filters/Trim high-low values", "Low Threshold", {{"High Threshold", "0"}}, "Main", "0"},
    {"Mesh/Creation/Marching Cubes Surface", "Threshold", {{"Cube Size", "1"}}, "Main", "0"},
    {"Stack/Morphology/Fill Holes", "Threshold", {{"X Radius", "3"}, {"Y Radius", "0"}}, "Main", "0"},
    {"Stack/Morphology/Apply Mask to Labels", "Threshold", {}, "Main", "0"},
    {"Stack/Segmentation/Consolidate Regions", "Threshold", {{"Labels", "Work"}, {"Min Voxels", "0"}}, "Work", "0"},
    {"Stack/Segmentation/Local Maxima", "Min Color", noRadius, "Labels", "0"},
  };
  // The output's voxels, the stack's size and the surface's vertices.
  struct Result {
    Voxels voxels;
    std::vector<unsigned> size;
    std::vector<Vector<3, double>> surface;
  };
  const auto run = [&](const Row& row, const FloatMapping& mapping, const QString& value) {
    Store& main = fill(size, levels);
    main.setFloatMapping(mapping);
    fill(size, halves, "Work");
    Mesh* mesh = setup.currentMesh();
    EXPECT_NE(mesh, nullptr);
    mesh->reset();
    Parms parms = row.others;
    parms[row.parm] = value;
    Process& p = process(row.path, parms);
    bool ran = false;
    EXPECT_EQ(thrownText([&] { ran = p.run(); }), "");
    EXPECT_TRUE(ran) << p.errorMessage().toStdString();
    const bool surface = mesh->ccNames().contains("Surface");
    return Result{voxels(store(row.output)),
                  {stack->size()[0], stack->size()[1], stack->size()[2]},
                  surface ? vertexPositions(*mesh, "Surface") : std::vector<Vector<3, double>>()};
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const Result below = run(row, floats, "0.05");
    EXPECT_EQ(below.size, (std::vector<unsigned>{4, 4, 4}));
    if(!row.asLevel) {
      EXPECT_EQ(below.voxels, row.expected);
      continue;
    }
    const Result asLevel = run(row, FloatMapping(), row.asLevel);
    EXPECT_EQ(below.voxels, asLevel.voxels);
    EXPECT_EQ(below.size, asLevel.size);
    EXPECT_TRUE(below.surface == asLevel.surface);
  }

  // Every voxel at 2.5.
  FloatMapping one = floats;
  one.low = one.high = 2.5;
  for(const char* path : {"Stack/Filters/Binarize", "Stack/Filters/Normalize Stack", "Stack/Canvas/AutoTrim",
                          "Stack/Morphology/Edge Detect"}) {
    SCOPED_TRACE(path);
    for(const char* value : {"2.4", "2.5"}) {
      Store& main = fill(size, Voxels(64, 0));
      main.setFloatMapping(one);
      bool ran = false;
      const std::string error = thrownText([&] { ran = process(path, {{"Threshold", value}}).run(); });
      if(std::string(value) == "2.4") {
        EXPECT_EQ(error, "");
        EXPECT_TRUE(ran);
      } else {
        EXPECT_EQ(error,
                  std::string(path) + "::run No voxel is above the threshold 2.5; the stack's values are 2.5 to 2.5");
      }
    }
  }
  Store& main = fill(size, Voxels(64, 0));
  main.setFloatMapping(one);
  ASSERT_TRUE(process("Stack/Filters/Binarize", {{"Threshold", "2.4"}}).run());
  EXPECT_EQ(voxels(main), Voxels(64, 65535));
}

// A store of 0.1 to 1.234567 on a linear scale, its lowest value at level 0 inside the stack, has
// no level for the number 0 while a run keeps that voxel: every run that would clear another voxel
// is refused with the stack's values, and the store keeps its voxels and values. One that clears
// the lowest value too frees its level for 0.
TEST_F(Threshold, ARunThatClearsWhereNoLevelIsLeftForZeroIsRefusedAndChangesNothing)
{
  Voxels levels(64);
  for(size_t i = 0; i < levels.size(); ++i)
    levels[i] = ushort(i * 65535 / 63);
  std::swap(levels[0], levels[21]);  // level 0 at (1, 1, 1), off every face
  const Vector<3, unsigned> size(4, 4, 4);
  const std::pair<const char*, Parms> runs[] = {
    {"Stack/Morphology/Apply Mask to Stack", {{"Threshold", "0.6"}, {"Mask Store", "Main"}, {"Mode", "Invert"}}},
    {"Stack/Morphology/Apply Mask to Labels", {{"Threshold", "0.6"}, {"Invert", "Yes"}}},
    {"Stack/Segmentation/Erase at Border", {}},
  };
  for(const auto& run : runs) {
    SCOPED_TRACE(run.first);
    Store& main = fill(size, levels);
    main.setFloatMapping(pointOneTo1234567());
    EXPECT_EQ(thrownText([&] { process(run.first, run.second).run(); }),
              std::string(run.first) +
                "::run No voxel level is left for the value 0 it writes; the stack's values are 0.1 to 1.234567");
    EXPECT_EQ(voxels(main), levels);
    EXPECT_EQ(main.floatMapping().text(), pointOneTo1234567().text());
  }

  Store& main = fill(size, levels);
  main.setFloatMapping(pointOneTo1234567());
  ASSERT_EQ(thrownText([&] { process("Stack/Filters/Trim high-low values", {{"Low Threshold", "0.6"}}).run(); }), "");
  size_t zeros = 0;
  for(const ushort v : main.data())
    zeros += main.floatMapping().value(v) == 0.0;
  EXPECT_EQ(zeros, size_t(std::count_if(levels.begin(), levels.end(),
                                        [&](ushort l) { return pointOneTo1234567().value(l) < 0.6; })));
}

// A store copied from a float store keeps its values: a threshold on the copy reads as on the
// original. A store whose voxels are no values of the file (a mask, inverted values, new label
// numbers) reads thresholds as voxel values again.
TEST_F(Threshold, AStoreMadeFromAFloatStoreKeepsItsValuesWhileItsVoxelsDo)
{
  const FloatMapping floats = minusThreeToTwo();
  const Vector<3, unsigned> size(4, 4, 4);
  const std::string refused =
    "Stack/Filters/Binarize::run No voxel is above the threshold 40000; the stack's values are -3 to 2";
  Store& main = fill(size, ramp());
  main.setFloatMapping(floats);
  ASSERT_TRUE(process("Stack/MultiStack/Copy Store", {{"New Store", "Copy"}}).run());
  EXPECT_EQ(thrownText([&] { process("Stack/Filters/Binarize", {{"Threshold", "40000"}}).run(); }), refused);
  EXPECT_EQ(thrownText([&] { process("Stack/Filters/Binarize", {{"Store", "Copy"}, {"Threshold", "40000"}}).run(); }),
            refused);

  const struct {
    const char* path;
    Parms parms;
    const char* output;
    bool keeps;
  } runs[] = {
    {"Stack/MultiStack/Copy Store", {{"New Store", "Copy"}}, "Copy", true},
    {"Stack/Filters/Gaussian Blur Stack", {}, "Main", true},
    {"Stack/Morphology/Dilate", {}, "Main", true},
    {"Stack/Filters/Trim high-low values", {{"Low Threshold", "-2"}}, "Main", true},
    {"Stack/Filters/Binarize", {{"Threshold", "0"}}, "Main", false},
    {"Stack/Morphology/Edge Detect", {{"Threshold", "0"}}, "Edge Detect", false},
    {"Stack/Filters/Invert", {}, "Main", false},
    {"Stack/Segmentation/Relabel", {}, "Main", false},
    {"Stack/Segmentation/Local Maxima", {{"Labels", "Edge Detect"}, {"Min Color", "-3"}}, "Edge Detect", false},
  };
  for(const auto& r : runs) {
    SCOPED_TRACE(r.path);
    Store& input = fill(size, ramp());
    input.setFloatMapping(floats);
    store("Copy").setFloatMapping(FloatMapping());
    store("Edge Detect").setFloatMapping(floats);
    ASSERT_TRUE(process(r.path, r.parms).run());
    const FloatMapping& out = store(r.output).floatMapping();
    EXPECT_EQ(out.mapped, r.keeps);
    EXPECT_TRUE(!r.keeps || (out.low == floats.low && out.high == floats.high));
  }
}
