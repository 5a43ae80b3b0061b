// The cell layers files, the layer generator and the layer processes.

#include "CellMakerTestUtil.h"
#include "ComplexState.h"
#include "StackMesh.h"
#include "StderrCapture.h"
#include "TextFile.h"
#include "VolumeChecks.h"

#include "CellLayers.hpp"
#include "CellMakerMesh3DLayers.hpp"

#include "cc/CCStructure.h"
#include "data/CCDrawParms.h"
#include "data/CuttingSurface.h"
#include "data/Mesh.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace vlt;
using namespace vlt::test;
using V3i = Vector<3, int>;

namespace {

// Joins the VLT_FIXTURE_DIR macro to a literal at compile time, so the macro has to expand to a
// quoted string. The expected texts are compared byte for byte, which makes line ends and trailing
// spaces in the fixture files count.
QByteArray fixture(const char* name) { return readFile(QString(VLT_FIXTURE_DIR "/cellmaker/") + name); }

// A one-line-per-key layers file in section Main.
QString layersFile(const QTemporaryDir& dir, const QByteArray& body, const char* name = "Layers.v")
{
  // Every key in `body` lands in section Main because the header comes first. The body brings its
  // own line ends. Two files in one directory need different names, since the default is Layers.v
  // for both.
  return writeFile(dir, name, "[Main]\n" + body);
}

// A function file that is `value` everywhere on [0, 1].
QString constantFunction(const QTemporaryDir& dir, const char* name, double value)
{
  // The number is written with QByteArray's default of six significant digits, which is exact for
  // the 1 and 0.5 used here. Equal values at both end points make the function flat.
  const QByteArray v = QByteArray::number(value);
  return writeFile(dir, name, "fver 1 1\nname: c\nsamples: 2\nflip: off\npoints: 2\n0 " + v + "\n1 " + v + "\n");
}

// The cells a build reports with Debug 1, as "a0,r0,l0 a1,r1,l1" lines.
QStringList builtCells(const QString& err)
{
  // "Creating cell:" is 14 characters long, so mid(14) keeps just the corners, such as "0,0,0
  // 1,1,6". The order of the list is the order in which the cells were reported, and the
  // comparison depends on it.
  QStringList cells;
  for(const QString& line : err.split('\n'))
    if(line.startsWith("Creating cell:"))
      cells << line.mid(14);
  return cells;
}

// Equal labels collapse in the set, so comparing it with 1..n shows that labels are gapless, and
// together with a cell count of n that none is used twice.
std::set<int> volumeLabels(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia)
{
  std::set<int> labels;
  for(CCIndex w : cs.cellsOfDimension(3))
    labels.insert(ia[w].label);
  return labels;
}

// Sums over the volumes one by one, so two cells filling the same space would count twice.
// Comparing the sum with the volume of the outline therefore shows overlaps as well as gaps.
double totalVolume(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia)
{
  double sum = 0;
  for(CCIndex w : cs.cellsOfDimension(3))
    sum += enclosedVolume(cs, ia, w);
  return sum;
}

// The smallest distance between two different vertices.
double closestVertices(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia)
{
  // The positions are copied out so that they can be sorted by x without touching the complex.
  std::vector<P3> p;
  for(CCIndex v : cs.cellsOfDimension(0))
    p.push_back(ia[v].pos);
  // Sorting by x lets the inner loop below stop early: two points are at least as far apart as
  // their x values, so once that gap reaches `best` no later point can be closer. Without the sort
  // the early stop would skip valid pairs.
  std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.x() < b.x(); });
  double best = 1e20;
  for(std::size_t i = 0; i < p.size(); ++i)
    for(std::size_t j = i + 1; j < p.size() && p[j].x() - p[i].x() < best; ++j)
      best = std::min(best, norm(p[j] - p[i]));
  // With fewer than two vertices no pair is compared and the start value 1e20 comes back, which
  // passes any "greater than" check. Callers should check the cell count first.
  return best;
}

// The shared cutting surface as a flat Bezier of 3 x 3 control points over 60 x 20.
CuttingSurface& bezierSurface(StackMesh& world)
{
  // This changes the surface owned by the test's setup, not a copy, so makers built on the same
  // setup work with it. The number of control points and the sizes are set before initBez() runs.
  // The check is an EXPECT because a googletest ASSERT cannot be used in a function that returns a
  // value.
  CuttingSurface& surface = *world.setup.cuttingSurface();
  surface.mode = CuttingSurface::BezierSurface;
  surface.bezier.ctrlX = surface.bezier.ctrlY = 3;
  surface.bezier.sizeX = 60;
  surface.bezier.sizeY = 20;
  EXPECT_TRUE(surface.bezier.initBez());
  return surface;
}

} // namespace

TEST(CellLayerFiles, DefaultWritersGiveTheFixedTexts)
{
  QTemporaryDir dir;
  ASSERT_TRUE(writeCellLayersFileRadial(dir.filePath("radial.v")));
  EXPECT_EQ(readFile(dir.filePath("radial.v")), fixture("RadialLayers.v"));
  // The last six numbers are segments per cell and then cells, along each axis. The layer ends are
  // their products: 5 * 3, 5 * 5 and 10 * 10, so 15 25 100.
  ASSERT_TRUE(writeCellLayersFileBlock(dir.filePath("block.v"), 5, 5, 5, 5, 5, 10, 3, 5, 10));
  EXPECT_EQ(readFile(dir.filePath("block.v")), fixture("BlockLayers.v"));
  ASSERT_TRUE(writeCellMakerFuncFile(dir.filePath("segY.func")));
  ASSERT_TRUE(writeCellMakerFuncFile(dir.filePath("segZ.func")));
  EXPECT_EQ(readFile(dir.filePath("segY.func")), fixture("SegSize.func"));
  EXPECT_EQ(readFile(dir.filePath("segZ.func")), fixture("SegSize.func"));

  // Sizes in the general notation; an unopenable file is refused and an old one kept.
  ASSERT_TRUE(writeCellLayersFileBlock(dir.filePath("b2.v"), 2.5f, 0.125f, 1e-7f, 1, 2, 3, 4, 5, 6));
  EXPECT_TRUE(readFile(dir.filePath("b2.v")).contains("\nSegSz: 2.5 0.125 1e-07 // size of segments\n"));
  // Segments per cell 1, 2, 3 times cell counts 4, 5, 6 give 4, 10, 18. Six different factors are
  // used so that a swapped pair of arguments would change the text.
  EXPECT_TRUE(readFile(dir.filePath("b2.v")).contains("\nLayerEnd: 4 10 18\n"));
  EXPECT_FALSE(writeCellLayersFileRadial(dir.filePath("missing/radial.v")));
  EXPECT_FALSE(writeCellMakerFuncFile(dir.filePath("missing/f.func")));
  // A writer that cannot open its file must not create the folder on the way either.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST(CellLayerFiles, ReaderTakesWhatEachKeyHolds)
{
  QTemporaryDir dir;
  CellLayers radial;
  radial.cellMakerInit();
  ASSERT_TRUE(writeCellLayersFileRadial(dir.filePath("r.v")));
  radial.readLayers(dir.filePath("r.v"));
  // The radial file has five layers, and each per-layer list is expected to have five entries. The
  // generator pairs these lists by position.
  EXPECT_EQ(radial.layerSegs.size(), 5u);
  EXPECT_EQ(radial.layerSegs[0], V3i(15, 3, 10));
  EXPECT_EQ(radial.layerEnd[4], V3i(63, 19, 120));
  EXPECT_EQ(radial.segSz, P3(60, 5, 5));
  EXPECT_EQ(radial.debug, 0);
  EXPECT_DOUBLE_EQ(radial.epsilon, 1e-5);
  EXPECT_EQ(radial.stagger, std::vector<int>(5, 0));
  EXPECT_EQ(radial.layerMake, std::vector<bool>(5, true));

  CellLayers block;
  ASSERT_TRUE(writeCellLayersFileBlock(dir.filePath("b.v"), 5, 5, 5, 5, 5, 10, 3, 5, 10));
  block.readLayers(dir.filePath("b.v"));
  EXPECT_EQ(block.layerSegs.size(), 1u);
  // One layer but two stagger entries: the stagger list is read on its own and its length need not
  // match the number of layers.
  EXPECT_EQ(block.stagger.size(), 2u);

  // Two components read as (a, b, 0); a letter drops the value; the last SegSz wins; text after
  // a complete value is no part of it.
  CellLayers odd;
  // Each repeated key shows one rule. "2 x 3" adds no entry at all, so layerStart keeps only the
  // value from "2 3", while "1 1 1 junk" is already complete after three numbers and is kept.
  const QString file = layersFile(dir,
                                  "SegSz: 1 2 3\nSegSz: 4 5 6\nLayerStart: 2 3\nLayerStart: 2 x 3\n"
                                  "LayerSegs: 1 1 1 junk\nStagger: 0 // Steele\nStagger: 4\n");
  odd.readLayers(file);
  EXPECT_EQ(odd.segSz, P3(4, 5, 6));
  EXPECT_EQ(odd.layerStart, std::vector<V3i>{V3i(2, 3, 0)});
  EXPECT_EQ(odd.layerSegs, std::vector<V3i>{V3i(1, 1, 1)});
  EXPECT_EQ(odd.stagger, (std::vector<int>{0, 4}));

  // A SegSz component that is no number: it and the rest are 0, with a line on standard error.
  CellLayers bad;
  // The capture has to exist before readLayers() runs, otherwise the message would go to the real
  // standard error and the check below would find nothing.
  StderrText err;
  bad.readLayers(layersFile(dir, "SegSz: 7 y 9\n", "bad.v"));
  // Reading stops at the "y", so the 9 after it is not taken up. Unlike a layer entry with a
  // letter in it, the value is not dropped: the 7 read before the letter stays.
  EXPECT_EQ(bad.segSz, P3(7, 0, 0));
  EXPECT_TRUE(err.qtext().contains("Parms::operator():Error getting value for key [Main]SegSz value 7 y 9\n"));
}

TEST(CellLayerGenerator, ChecksRefuseBadFilesBeforeBuilding)
{
  QTemporaryDir dir;
  // A valid layer of 4 / 2 = 2 cells along each axis. Cases that start with `one` append a second
  // layer or a single extra key to it, so the fault lies in what is appended. Layer numbers in
  // these messages count from 0.
  const QByteArray one = "SegSz: 1 1 1\nLayerSegs: 2 2 2\nLayerStart: 0 0 0\nLayerEnd: 4 4 4\nLayerMake: true\n";
  const QString fn = constantFunction(dir, "one.func", 1);
  // Each case breaks one rule: two LayerMake entries against one of the others, 10 segments in
  // cells of 3, 4 segments in cells of 3, ranges 0..4 and 3..5 that cross on all axes, a cell size
  // of 0, a first segment size of 0, and a layer that starts and ends at 0 along the third axis.
  struct Case {
    const char* what;
    QByteArray body;
    QString text;
  } cases[] = {
    {"counts", one + "LayerMake: false\n",
     "Error: LayerSegs, LayerStart, LayerEnd and LayerMake must all have the same number of entries in parm file."},
    {"x divides", "SegSz: 1 1 1\nLayerSegs: 3 2 2\nLayerStart: 0 0 0\nLayerEnd: 10 4 4\nLayerMake: true\n",
     "xSegs does not divide, Layer: 0"},
    {"y divides",
     one + "LayerSegs: 2 3 2\nLayerStart: 4 0 0\nLayerEnd: 8 4 4\nLayerMake: false\n",
     "ySegs does not divide, Layer: 1"},
    {"overlap", one + "LayerSegs: 1 1 1\nLayerStart: 3 3 3\nLayerEnd: 5 5 5\nLayerMake: true\n",
     "Layer 0 overlaps with layer 1"},
    {"cell size 0", "SegSz: 1 1 1\nLayerSegs: 2 0 2\nLayerStart: 0 0 0\nLayerEnd: 4 4 4\nLayerMake: true\n",
     "Cell sizes must be above 0, Layer: 0"},
    {"first size 0", "SegSz: 0 1 1\nLayerSegs: 2 2 2\nLayerStart: 0 0 0\nLayerEnd: 4 4 4\nLayerMake: true\n",
     "The first segment size (SegSz) is 0"},
    {"no length", "SegSz: 1 1 1\nLayerSegs: 2 2 2\nLayerStart: 0 0 0\nLayerEnd: 4 4 0\nLayerMake: true\n",
     "The layers have no length along the third axis for the segment size functions"},
  };
  for(const Case& c : cases) {
    StackMesh world;
    CCStructure& cs = world.mesh.ccStructure("Old");
    cs = CCStructure(3);
    CellLayers layers;
    layers.cellMakerInit();
    // The function is switched on for all cases because the last refusal concerns the segment size
    // functions, which are evaluated at a fraction of the total length and so need a length above
    // 0.
    layers.useSegYFunc = layers.openSegSizeFunc(fn, layers.segYFunc);
    const QString file = layersFile(dir, c.body, c.what);
    // The message is compared in full, so a file refused by a different check than the intended
    // one fails the test.
    EXPECT_EQ(thrown([&] { layers.makeCellLayers(cs, world.mesh.indexAttr(), file, false); }), c.text) << c.what;
    EXPECT_EQ(cs.maxDimension(), 3) << c.what;
  }
  // Layers that only touch do not overlap.
  CellLayers touching;
  CCStructure cs(3);
  AttrMap<CCIndex, CCIndexData> ia;
  touching.makeCellLayers(
    cs, ia, layersFile(dir, one + "LayerSegs: 2 2 2\nLayerStart: 4 0 0\nLayerEnd: 6 4 4\nLayerMake: true\n", "t"),
    false);
  // The first layer gives 2 * 2 * 2 = 8 cells and the second, only 2 segments wide along x, gives
  // 1 * 2 * 2 = 4. They meet at x = 4 without sharing any inside, which the overlap check has to
  // accept.
  EXPECT_EQ(cs.cellsOfDimension(3).size(), 12u);

  CellLayers missing;
  EXPECT_EQ(thrown([&] { missing.makeCellLayers(cs, ia, dir.filePath("none.v"), false); }),
            "Unable to read parameter file: " + dir.filePath("none.v"));
  EXPECT_EQ(thrown([&] { missing.openSegSizeFunc(dir.filePath("none.func"), missing.segYFunc); }),
            "Unable to read Seg function file: " + dir.filePath("none.func"));
  EXPECT_FALSE(missing.openSegSizeFunc("", missing.segYFunc));
  missing.coordSystem = 7;
  EXPECT_EQ(thrown([&] { missing.calcPoint(0, 0, 0); }), "Unkown coordinate system type: 7");
}

TEST(CellLayerGenerator, ColumnsStaggerAndSkippedLayers)
{
  QTemporaryDir dir;
  // Three layers side by side along a: the first built plainly, the second (even position) with
  // a stagger of 3, the third not made.
  const QString file = layersFile(dir,
                                  "Debug: 1\nSegSz: 1 1 1\n"
                                  "LayerSegs: 1 1 6\nLayerStart: 0 0 0\nLayerEnd: 1 1 20\nLayerMake: true\n"
                                  "LayerSegs: 1 1 6\nLayerStart: 1 0 0\nLayerEnd: 2 1 20\nLayerMake: true\n"
                                  "LayerSegs: 1 1 6\nLayerStart: 2 0 0\nLayerEnd: 3 1 20\nLayerMake: false\n"
                                  "Stagger: 0\nStagger: 3\nStagger: 5\n");
  CellLayers layers;
  CCStructure cs(3);
  AttrMap<CCIndex, CCIndexData> ia;
  StderrText err;
  layers.makeCellLayers(cs, ia, file, false);
  // Without stagger the cells end at 6, 12, 18 and a short last one at 20. A stagger of 3 makes
  // the first cell 3 long, so the ends move to 3, 9, 15 and the last cell takes the remaining 5.
  EXPECT_EQ(builtCells(err.qtext()), (QStringList{"0,0,0 1,1,6", "0,0,6 1,1,12", "0,0,12 1,1,18", "0,0,18 1,1,20",
                                                 "1,0,0 2,1,3", "1,0,3 2,1,9", "1,0,9 2,1,15", "1,0,15 2,1,20"}));
  // These progress lines count layers from 1, whereas the error messages count from 0. The third
  // layer is left out entirely, so its number is not reported.
  EXPECT_TRUE(err.qtext().contains("Creating Layer: 1\n"));
  EXPECT_TRUE(err.qtext().contains("Creating Layer: 2\n"));
  EXPECT_FALSE(err.qtext().contains("Creating Layer: 3\n"));
  EXPECT_EQ(layers.zSegCount, 20);
  // Labels run on from the first layer into the second, four cells each, and the skipped layer
  // uses up none.
  EXPECT_EQ(volumeLabels(cs, ia), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  expectClosedOutwardVolumes(cs, ia);
  // Two columns of 1 x 1 x 20 are built. The skipped one would have raised the sum to 60.
  EXPECT_NEAR(totalVolume(cs, ia), 40.0, 1e-9);
}

TEST(CellLayerGenerator, CoordinateSystemsMapTheGrid)
{
  QTemporaryDir dir;
  CellLayers g;
  g.cellMakerInit();
  g.segSz = P3(1, 1, 1);
  EXPECT_EQ(g.calcPoint2D(P3(3.5, -2, 7)), P3(3.5, -2, 7));
  // The 2-D mapper scales y by the radial function of x / zSegCount.
  writeFile(dir, "ramp.func", "fver 1 1\nname: r\nsamples: 2\nflip: off\npoints: 2\n0 1\n1 3\n");
  g.useSegYFunc = g.openSegSizeFunc(dir.filePath("ramp.func"), g.segYFunc);
  g.zSegCount = 10;
  // x / zSegCount is 5 / 10 = 0.5, where the ramp from 1 to 3 has the value 2, so y goes from 2 to
  // 2 * 2 = 4. x and z stay as they are.
  EXPECT_EQ(g.calcPoint2D(P3(5, 2, 1)), P3(5, 4, 1));
  // The ramp is switched off again, otherwise it would also scale the radius in the cylinder
  // checks that follow.
  g.useSegYFunc = false;

  // Cylinder: 60 segments a turn from the y axis towards x; the length from the table.
  g.segSz = P3(60, 5, 5);
  g.coordSystem = CellLayers::Cylindrical;
  // 15 of 60 segments is a quarter turn, which carries the point from the y axis onto the x axis.
  // The radius is 2 * 5 = 10 and the length 3 * 5 = 15.
  const P3 q = g.calcPoint(15, 2, 3);
  EXPECT_NEAR(q.x(), 10, 1e-12);
  EXPECT_NEAR(q.y(), 0, 1e-12);
  EXPECT_NEAR(q.z(), 15, 1e-12);
  // The length has to be set before makeSegsTab(), as it fixes the table's size: 4 segments give 5
  // entries, from 0 to the far end. Each step is 5 * 0.5 = 2.5.
  g.zSegCount = 4;
  writeFile(dir, "half.func", "fver 1 1\nname: h\nsamples: 2\nflip: off\npoints: 2\n0 0.5\n1 0.5\n");
  g.useSegZFunc = g.openSegSizeFunc(dir.filePath("half.func"), g.segZFunc);
  g.makeSegsTab();
  EXPECT_EQ(g.segsTab, (std::vector<float>{0, 2.5f, 5, 7.5f, 10}));
  EXPECT_NEAR(g.calcPoint(0, 1, 3).z(), 7.5, 1e-6);

  // Natural coordinates: the base maps onto the axis; far from it the radius is constant in l.
  g.coordSystem = CellLayers::Hejnowicz;
  g.uvScale = 50;
  g.xyScale = 8;
  g.aParm = 10;
  for(double r : {0.0, 5.0, 19.0})
    EXPECT_NEAR(g.calcPoint(7, r, 0).x(), 0.0, 1e-12);
  // These lengths lie far beyond the five-entry segment table, which is still switched on. That
  // works because this system does not read the table.
  EXPECT_NEAR(g.calcPoint(0, 10, 400).y(), g.calcPoint(0, 10, 500).y(), 1e-4);

  // Bezier: parameters beyond the scales land on the surface's edge.
  CuttingSurface surface;
  surface.size = {{10.0, 20.0, 1.0}};
  g.coordSystem = CellLayers::BezierSystem;
  // The generator is given the address of a local surface, so the surface has to live as long as
  // calcPoint() is used with this system.
  g.cutSurf = &surface;
  g.uScale = 18;
  g.vScale = 120;
  g.xScale = 1;
  g.yScale = 2;
  EXPECT_EQ(g.calcPoint(0, 40, 500), g.calcPoint(0, 18, 120));
  // At both scales' end the surface's full size is reached: y is yScale * 20 = 40 and z is xScale
  // * 10 = 10. A radius of 40 and a length of 500 are held to 18 and 120 and give the same point.
  EXPECT_NEAR(g.calcPoint(0, 18, 120).y(), 2 * 20, 1e-12);
  EXPECT_NEAR(g.calcPoint(0, 18, 120).z(), 10, 1e-12);
}

// With the SegZ table on, the block and cylindrical systems take the table's entry at l, held
// within the table for an l before its start or past its end; the other systems never read it,
// however short it is.
TEST(CellLayerGenerator, SegmentTableIsReadWithinItsBounds)
{
  QTemporaryDir dir;
  CellLayers g;
  g.cellMakerInit();
  g.segSz = P3(60, 5, 5);
  g.zSegCount = 4;
  g.useSegZFunc = g.openSegSizeFunc(constantFunction(dir, "half.func", 0.5), g.segZFunc);
  g.makeSegsTab();
  ASSERT_EQ(g.segsTab, (std::vector<float>{0, 2.5f, 5, 7.5f, 10}));
  // A fractional l is cut down, not rounded: 2.7 takes entry 2, which is 5, where rounding would
  // give 7.5. The values -1e9 and 1e12 test the limits; 1e12 does not fit a 32-bit int, so l must
  // be held within the table before it is turned into an index.
  const struct {
    double l, z;
  } lengths[] = {{-1e9, 0}, {-3, 0}, {-0.5, 0}, {0, 0}, {2.7, 5}, {4, 10}, {5, 10}, {1e12, 10}};
  for(const int system : {int(CellLayers::Block), int(CellLayers::Cylindrical)}) {
    g.coordSystem = system;
    for(const auto& c : lengths)
      EXPECT_EQ(g.calcPoint(15, 2, c.l).z(), c.z) << "system " << system << " at l = " << c.l;
    // NaN compares false with everything, so a plain pair of range tests would let it through to
    // an undefined integer conversion. The expected result is the first entry.
    EXPECT_EQ(g.calcPoint(15, 2, std::nan("")).z(), 0.0) << "system " << system;
  }

  g.uvScale = 50;
  g.xyScale = 8;
  g.aParm = 10;
  CuttingSurface surface;
  surface.size = {{10.0, 20.0, 1.0}};
  g.cutSurf = &surface;
  g.uScale = 18;
  g.vScale = 120;
  g.xScale = 1;
  g.yScale = 2;
  // Each point is computed once with the table off and once with it on but emptied. Equal results
  // show that these systems neither use an entry nor check the table's size.
  for(const int system :
      {int(CellLayers::Hejnowicz), int(CellLayers::BezierSystem), int(CellLayers::Spherical)}) {
    g.coordSystem = system;
    for(const double l : {-7.0, 3.0, 400.0}) {
      g.useSegZFunc = false;
      const P3 without = g.calcPoint(15, 2, l);
      g.useSegZFunc = true;
      g.segsTab.clear();
      EXPECT_EQ(g.calcPoint(15, 2, l), without) << "system " << system << " at l = " << l;
    }
  }
  g.coordSystem = CellLayers::Block;
  // This relies on the state left by the loop above: the table function is on and the table is
  // empty. The block system needs an entry, so it has to refuse instead of reading past the end.
  EXPECT_EQ(thrown([&] { g.calcPoint(0, 0, 1); }), "The segment table of the SegZ function is empty");
}

TEST(CellLayerMakers, RadialDefaultTissue)
{
  QTemporaryDir dir;
  StackMesh world;
  const QString layersName = dir.filePath("Layers.v");
  CellLayersFileRadial radialFile(world.setup);
  radialFile.setParm("File Name", layersName);
  ASSERT_TRUE(radialFile.run());
  // These two files are not used by the first build, which takes constant functions so that its
  // volume can be worked out by hand. They serve the added build at the end of the test.
  CellMakerSegSizeFuncs funcs(world.setup);
  funcs.setParm("Y Cell Size", dir.filePath("segY.func"));
  funcs.setParm("Z Cell Size", dir.filePath("segZ.func"));
  ASSERT_TRUE(funcs.run());

  CellMakerMakeRadial radial(world.setup);
  radial.setParm("File Name", layersName);
  radial.setParm("SegY Func", constantFunction(dir, "oneY.func", 1));
  radial.setParm("SegZ Func", constantFunction(dir, "oneZ.func", 1));
  ASSERT_TRUE(radial.run());
  Mesh& mesh = world.mesh;
  const CCStructure& cs = mesh.ccStructure("Radial Mesh");
  const auto& ia = mesh.indexAttr();
  EXPECT_EQ(mesh.ccName(), "Radial Mesh");
  // Building also changes what is shown: the new complex becomes the current one and its volumes
  // are made visible.
  EXPECT_TRUE(mesh.drawParms("Radial Mesh").isGroupVisible("Volumes"));
  ASSERT_EQ(cs.cellsOfDimension(3).size(), 1028u);
  std::set<int> expected;
  for(int l = 1; l <= 1028; ++l)
    expected.insert(l);
  EXPECT_EQ(volumeLabels(cs, ia), expected);
  EXPECT_EQ(mesh.labelCounter, 1028) << "new labels go above the cells";
  // Closed and outward: the cells at r = 0 close on the axis, and the ring of a layer from a to
  // a + 60 closes at its seam (no two vertices in one place).
  const double total = expectClosedOutwardVolumes(cs, ia);
  // If a ring did not close, the vertices at its start and end would lie in the same place as
  // separate cells, and this distance would be almost 0. Closed volumes alone would not reveal
  // that.
  EXPECT_GT(closestVertices(cs, ia), 1e-3);
  // The outermost layer ends at 19 segments of radius and 120 of length, each 5 long: 95 and 600.
  // A regular 60-sided outline covers about 0.998 of its circle, well inside the 1 percent
  // allowed.
  const double cylinder = M_PI * 95 * 95 * 600;
  EXPECT_NEAR(total / cylinder, 1.0, 0.01);

  // The spherical maker builds the same tissue.
  CellMakerMakeSpherical spherical(world.setup);
  // The parameters are copied from the radial maker, so both makers work from the same three files
  // and any difference comes from the makers themselves.
  for(const char* p : {"File Name", "SegY Func", "SegZ Func"})
    spherical.setParm(p, radial.parm(p));
  ASSERT_TRUE(spherical.run());
  const CCStructure& sph = mesh.ccStructure("Spherical Mesh");
  EXPECT_EQ(countsOf(sph), countsOf(cs));
  EXPECT_NEAR(totalVolume(sph, ia), total, 1e-6);

  // A failed run keeps the tissue; adding builds a second one beside the first.
  radial.setParm("SegY Func", "");
  EXPECT_FALSE(radial.run());
  EXPECT_EQ(radial.errorMessage(), "No Func file specified");
  radial.setParm("SegY Func", dir.filePath("absent.func"));
  // A function file that is named but cannot be read ends the run with an exception, so there is
  // no false return to look at here.
  EXPECT_EQ(thrown([&] { radial.run(); }), "Unable to read Seg function file: " + dir.filePath("absent.func"));
  EXPECT_EQ(mesh.ccStructure("Radial Mesh").cellsOfDimension(3).size(), 1028u);
  radial.setParm("SegY Func", dir.filePath("segY.func"));
  radial.setParm("SegZ Func", dir.filePath("segZ.func"));
  radial.setParm("Add Cells", "Yes");
  ASSERT_TRUE(radial.run());
  const CCStructure& twice = mesh.ccStructure("Radial Mesh");
  EXPECT_EQ(twice.cellsOfDimension(3).size(), 2056u);
  // The added cells continue from the mesh's label counter: 1028 + 1028 = 2056. Labels starting
  // again at 1 would leave the largest at 1028 and give cells of both tissues the same label.
  EXPECT_EQ(*volumeLabels(twice, ia).rbegin(), 2056);
  EXPECT_EQ(mesh.labelCounter, 2056);
}

TEST(CellLayerMakers, BlockBezierAndHejnowicz)
{
  QTemporaryDir dir;
  StackMesh world;
  Mesh& mesh = world.mesh;
  const auto& ia = mesh.indexAttr();
  const QString file = dir.filePath("Block.v");
  CellLayersFileBlock blockFile(world.setup);
  blockFile.setParm("File Name", file);
  for(const char* n : {"X Num Cells", "Y Num Cells", "Z Num Cells"})
    blockFile.setParm(n, "2");
  blockFile.setParm("Z Num Segments", "2");
  ASSERT_TRUE(blockFile.run());
  // Two cells of 5 segments along x and y give 10. Along z the cell was set to 2 segments, so the
  // end is 2 * 2 = 4.
  EXPECT_TRUE(readFile(file).contains("\nLayerEnd: 10 10 4\n"));

  CellMakerMakeBlock block(world.setup);
  block.setParm("File Name", file);
  block.setParm("SegY Func", constantFunction(dir, "y.func", 1));
  block.setParm("SegZ Func", "");
  EXPECT_FALSE(block.run());
  EXPECT_EQ(block.errorMessage(), "No Func file specified");
  // A refused run must not create an empty complex under the output name.
  EXPECT_FALSE(mesh.exists("Block Mesh"));
  block.setParm("SegZ Func", constantFunction(dir, "z.func", 1));
  ASSERT_TRUE(block.run());
  const CCStructure& cs = mesh.ccStructure("Block Mesh");
  EXPECT_EQ(cs.cellsOfDimension(3).size(), 8u);
  expectClosedOutwardVolumes(cs, ia);
  // With constant functions of 1, each segment is 5 long: 10 * 5 by 10 * 5 by 4 * 5.
  EXPECT_NEAR(totalVolume(cs, ia), 50.0 * 50.0 * 20.0, 1e-6);

  // Bezier: the shared surface is laid flat (z 0, first row and column on the x axis) and stays so.
  CuttingSurface& surface = bezierSurface(world);
  // The points are first lifted off z = 0, so that finding them at 0 after the run shows the maker
  // itself flattened the surface.
  for(qglviewer::Vec& p : surface.bezier.ctrlPoints)
    p.z = 4;
  // A ring of a full turn around the axis: 4 segments of angle, 2 of radius, 4 of length.
  const QString ring = layersFile(dir, "SegSz: 4 1 1\nLayerSegs: 2 1 2\nLayerStart: 0 0 0\nLayerEnd: 4 2 4\n"
                                       "LayerMake: true\n", "ring.v");
  CellMakerMakeBezier bezier(world.setup);
  bezier.setParm("File Name", ring);
  // The ring's radius of 2 reaches a fifth of the U scale, and its length of 4 is exactly the V
  // scale, so the last cells end on the surface's edge and none is squeezed against it.
  bezier.setParm("U-Scale", "10");
  bezier.setParm("V-Scale", "4");
  ASSERT_TRUE(bezier.run());
  const auto& pts = surface.bezier.ctrlPoints;
  for(std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(pts[i].z, 0.0);
    // With 3 x 3 points stored one row after another, i < 3 is the first row and i % 3 == 0 the
    // first column: indices 0, 1, 2, 3 and 6.
    if(i < 3 || i % 3 == 0) {
      EXPECT_EQ(pts[i].y, 0.0) << i;
    }
  }
  EXPECT_TRUE(mesh.drawParms("Bezier Mesh").isGroupVisible("Faces"));
  const CCStructure& bz = mesh.ccStructure("Bezier Mesh");
  EXPECT_EQ(bz.cellsOfDimension(3).size(), 8u);
  expectClosedOutwardVolumes(bz, ia);
  // Counts and volume are saved as values because the next run rebuilds the complex. The equal
  // results show that a repeated run replaces the cells and that flattening an already flat
  // surface changes nothing.
  const CellCounts first = countsOf(bz);
  const double firstVolume = totalVolume(bz, ia);
  ASSERT_TRUE(bezier.run());
  EXPECT_EQ(countsOf(mesh.ccStructure("Bezier Mesh")), first);
  EXPECT_NEAR(totalVolume(mesh.ccStructure("Bezier Mesh"), ia), firstVolume, 1e-9);

  CellMakerMakeHejnowicz natural(world.setup);
  natural.setParm("File Name", ring);
  natural.setParm("SegY Func", "");
  EXPECT_FALSE(natural.run());
  EXPECT_EQ(natural.errorMessage(), "No Func file specified");
  // Uses y.func again, which the block part wrote into the same directory.
  natural.setParm("SegY Func", dir.filePath("y.func"));
  ASSERT_TRUE(natural.run());
  EXPECT_EQ(mesh.ccStructure("Hejnowicz Mesh").cellsOfDimension(3).size(), 8u);
  expectClosedOutwardVolumes(mesh.ccStructure("Hejnowicz Mesh"), ia);
}

TEST(CellLayerMakers, AFailedBuildKeepsTheComplex)
{
  QTemporaryDir dir;
  StackMesh world;
  Mesh& mesh = world.mesh;
  bezierSurface(world);
  // The part common to all three files. Each adds its own SegSz and LayerEnd, and all of them pass
  // the divisibility checks, so the bad ones fail during the build and not while the file is
  // checked.
  const QByteArray cells = "LayerSegs: 2 1 2\nLayerStart: 0 0 0\nLayerMake: true\n";
  const QString ring = layersFile(dir, "SegSz: 4 1 1\nLayerEnd: 4 2 4\n" + cells, "ring.v");
  // Twice round the axis: the walls of the second turn lie on those of the first.
  const QString twice = layersFile(dir, "SegSz: 4 1 1\nLayerEnd: 8 2 4\n" + cells, "twice.v");
  // No extent along y: the inner and outer walls of a cell are one face.
  const QString flat = layersFile(dir, "SegSz: 1 0 1\nLayerEnd: 4 2 4\n" + cells, "flat.v");
  const QString segY = constantFunction(dir, "y.func", 1), segZ = constantFunction(dir, "z.func", 1);

  CellMakerMakeRadial radial(world.setup);
  CellMakerMakeSpherical spherical(world.setup);
  CellMakerMakeBezier bezier(world.setup);
  CellMakerMakeHejnowicz natural(world.setup);
  CellMakerMakeBlock block(world.setup);
  const QString prefix = "The cell layers could not be built: ";
  // The block maker gets another bad file because its first axis is straight: eight segments there
  // are simply a longer block, and nothing comes to lie on itself.
  const struct {
    Process& maker;
    QString cc, bad, reason;
  } cases[] = {
    {radial, "Radial Mesh", twice, "lies in more than two volumes"},
    {spherical, "Spherical Mesh", twice, "lies in more than two volumes"},
    {bezier, "Bezier Mesh", twice, "lies in more than two volumes"},
    {natural, "Hejnowicz Mesh", twice, "lies in more than two volumes"},
    {block, "Block Mesh", flat, "twice"},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.cc.toStdString());
    Process& p = c.maker;
    p.setParm("File Name", ring);
    // The makers do not all have the same parameters, so each one is set only where it exists.
    if(p.hasParm("SegY Func"))
      p.setParm("SegY Func", segY);
    if(p.hasParm("SegZ Func"))
      p.setParm("SegZ Func", segZ);
    if(p.hasParm("U-Scale")) {
      p.setParm("U-Scale", "10");
      p.setParm("V-Scale", "4");
    }
    // A good build has to come first, as it gives the failing runs something that could be
    // damaged.
    ASSERT_TRUE(p.run());
    const ComplexState before = complexState(mesh, c.cc);
    ASSERT_FALSE(before.cells.empty());
    p.setParm("File Name", c.bad);
    // Replacing and adding are both tried. In either mode the failed build must leave the cells of
    // the earlier good run exactly as they were.
    for(const char* add : {"No", "Yes"}) {
      p.setParm("Add Cells", add);
      const QString text = thrown([&] { p.run(); });
      EXPECT_TRUE(text.startsWith(prefix) && text.endsWith(c.reason)) << text.toStdString();
      EXPECT_EQ(complexState(mesh, c.cc), before) << add;
    }
    // A first run that fails leaves no empty complex behind.
    p.setParm("Add Cells", "No");
    // With the complex erased there is no earlier state to fall back on, so the failing run has to
    // leave the name unused.
    mesh.erase(c.cc);
    EXPECT_TRUE(thrown([&] { p.run(); }).startsWith(prefix));
    EXPECT_FALSE(mesh.exists(c.cc));
  }
}

TEST(CellLayerMakers, RefusalsOfTheFileProcesses)
{
  QTemporaryDir dir;
  StackMesh world;
  CellMakerSegSizeFuncs funcs(world.setup);
  funcs.setParm("Y Cell Size", dir.filePath("no/segY.func"));
  funcs.setParm("Z Cell Size", dir.filePath("segZ.func"));
  EXPECT_FALSE(funcs.run());
  EXPECT_EQ(funcs.errorMessage(), "Error:Cannot open output file: " + dir.filePath("no/segY.func"));
  // The Z path could have been written, but the Y file is handled first and its failure ends the
  // run, so no half pair of files is left.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("segZ.func")));
  CellLayersFileRadial radial(world.setup);
  radial.setParm("File Name", dir.filePath("no/Layers.v"));
  EXPECT_FALSE(radial.run());
  EXPECT_EQ(radial.errorMessage(), "Error:Cannot open output file: " + dir.filePath("no/Layers.v"));

  // This setup has no mesh. No file name is given to the maker either, so the message also shows
  // that the mesh is looked for before the layers file is read.
  SetupProcess bare;
  CellMakerMakeRadial maker(bare);
  EXPECT_EQ(thrown([&] { maker.run(); }), "No mesh selected");
}
