// Marching cubes over the labels of a stack, over a sphere and around the elements of a mesh.

#include "Volumes.h"

#include "PythonOracle.h"
#include "StackMesh.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include "CellMakerMesh3D.hpp"
#include "StackProcessSystem.hpp"

#include "base/Information.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

using P3 = Vector<3, double>;

// A store of unit voxels, by default 32-cubed with a ball of label 3 about (10, 12, 11) and a
// 6 x 9 x 5 block of 9.
struct LabelStack : StackMesh {
  Store* store = nullptr;
  unsigned side = 0;

  // An empty store of side-cubed unit voxels.
  explicit LabelStack(unsigned side) : side(side)
  {
    stack.setSize(Vector<3, unsigned>(side, side, side));
    stack.setStep(P3(1, 1, 1));
    store = stack.getStore("Main", Stack::CreateStore);
  }
  LabelStack() : LabelStack(32)
  {
    for(unsigned z = 0; z < 32; ++z)
      for(unsigned y = 0; y < 32; ++y)
        for(unsigned x = 0; x < 32; ++x)
          at(x, y, z) = normsq(P3(x, y, z) - P3(10, 12, 11)) <= 36 ? 3 : (x >= 20 && x < 26 && y >= 4 && y < 13 && z >= 18 && z < 23) ? 9 : 0;
  }
  ushort& at(unsigned x, unsigned y, unsigned z) { return store->data()[(z * side + y) * side + x]; }

  bool march(const QString& label = "0", const QString& minVoxels = "0")
  {
    MarchingCubes3D mc(setup);
    mc.setParm("Cube size", "1");
    mc.setParm("Label", label);
    mc.setParm("Min Voxels", minVoxels);
    return mc.run();
  }
  CCStructure& cells() { return mesh.ccStructure("3D Cells"); }
};

QJsonArray voxelArray(const Store& store)
{
  QJsonArray a;
  for(ushort v : store.data())
    a.append(int(v));
  return a;
}

} // namespace

TEST(MarchingCubes3D, EachLabelBecomesOneClosedVolumeOfItsVoxels)
{
  LabelStack world;
  world.mesh.labelCounter = 4;
  ASSERT_TRUE(world.march());
  EXPECT_EQ(world.mesh.ccName(), "3D Cells");
  const auto& ia = world.mesh.indexAttr();
  const std::map<int, CCIndex> volumes = volumesByLabel(world.cells(), ia);
  ASSERT_EQ(volumes.size(), 2u);
  ASSERT_TRUE(volumes.count(3) && volumes.count(9));

  const OracleResult r =
    runPython("tests/cellmaker/mesh3d/mesh3d_oracle.py", {"mc"},
              QJsonDocument(QJsonObject{{"size", QJsonArray{32, 32, 32}}, {"voxels", voxelArray(*world.store)},
                                        {"labels", QJsonArray{3, 9}}})
                .toJson(QJsonDocument::Compact));
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject o = r.json();
  int i = 0;
  for(int label : {3, 9}) {
    const CCIndex v = volumes.at(label);
    EXPECT_TRUE(closedVolume(world.cells(), v)) << label;
    const double ours = enclosedVolume(world.cells(), ia, v);
    const double theirs = o["volumes"].toArray()[i].toDouble();
    EXPECT_GT(ours, 0) << label;
    // Unit cubes over a 0/1 mask at level 0.5: both put every vertex at its edge's midpoint, so
    // both surfaces enclose the same volume.
    EXPECT_NEAR(ours, theirs, 1e-9 * theirs) << label;
    ++i;
  }
  EXPECT_EQ(world.mesh.labelCounter, 10);
}

TEST(MarchingCubes3D, CounterThresholdAndLabelChoice)
{
  LabelStack world;
  for(const auto& c : {std::make_pair(9, 9), std::make_pair(12, 12), std::make_pair(0, 10)}) {
    world.mesh.labelCounter = c.first;
    ASSERT_TRUE(world.march());
    EXPECT_EQ(world.mesh.labelCounter, c.second) << c.first;
  }

  // Label 4 of 99 voxels and 5 of 100 with "Min Voxels" 100: only 5.
  for(unsigned z = 0; z < 32; ++z)
    for(unsigned y = 0; y < 32; ++y)
      for(unsigned x = 0; x < 32; ++x)
        world.at(x, y, z) = 0;
  for(unsigned i = 0; i < 100; ++i) {
    if(i < 99)
      world.at(2 + i % 10, 2 + i / 10, 2) = 4;
    world.at(2 + i % 10, 2 + i / 10, 20) = 5;
  }
  ASSERT_TRUE(world.march("0", "100"));
  std::map<int, CCIndex> volumes = volumesByLabel(world.cells(), world.mesh.indexAttr());
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes.begin()->first, 5);
  ASSERT_TRUE(world.march("0", "0"));
  EXPECT_EQ(volumesByLabel(world.cells(), world.mesh.indexAttr()).size(), 2u);
  // A label that is not there: nothing is marched.
  ASSERT_TRUE(world.march("-3"));
  EXPECT_EQ(world.cells().cellsOfDimension(3).size(), 2u);
}

TEST(MarchingCubes3D, OneLabelReplacesItsVolumeAndKeepsTheOthers)
{
  LabelStack world;
  ASSERT_TRUE(world.march());
  const auto& ia = world.mesh.indexAttr();
  const std::map<int, CCIndex> before = volumesByLabel(world.cells(), ia);
  const double ball = enclosedVolume(world.cells(), ia, before.at(3));
  const double block = enclosedVolume(world.cells(), ia, before.at(9));
  // The block grows by one layer in z; only label 9 is marched again.
  for(unsigned y = 4; y < 13; ++y)
    for(unsigned x = 20; x < 26; ++x)
      world.at(x, y, 23) = 9;
  ASSERT_TRUE(world.march("9"));
  EXPECT_EQ(world.mesh.ccName(), "3D Cells");
  const std::map<int, CCIndex> after = volumesByLabel(world.cells(), ia);
  ASSERT_EQ(after.size(), 2u);
  for(const auto& v : after)
    EXPECT_TRUE(closedVolume(world.cells(), v.second)) << v.first;
  EXPECT_NEAR(enclosedVolume(world.cells(), ia, after.at(3)), ball, 1e-9);
  const double grown = enclosedVolume(world.cells(), ia, after.at(9));
  EXPECT_GT(grown, block + 40);
  // The same as marching every label afresh.
  ASSERT_TRUE(world.march());
  const std::map<int, CCIndex> fresh = volumesByLabel(world.cells(), ia);
  EXPECT_NEAR(enclosedVolume(world.cells(), ia, fresh.at(9)), grown, 1e-9);
  EXPECT_NEAR(enclosedVolume(world.cells(), ia, fresh.at(3)), ball, 1e-9);
}

TEST(MarchingCubes3D, CancelInsideTheTestLeavesTheComplex)
{
  LabelStack world;
  ASSERT_TRUE(world.march());
  const CCStructure before = world.cells();
  const int counter = world.mesh.labelCounter;
  // A slab of label 7 alone takes more than the 10001 evaluations between two polls.
  for(unsigned z = 0; z < 8; ++z)
    for(unsigned y = 0; y < 32; ++y)
      for(unsigned x = 0; x < 32; ++x)
        world.at(x, y, z) = 7;
  // The request stands before the run: the first poll inside the inside test ends it.
  progressCancel();
  EXPECT_THROW(world.march(), UserCancelException);
  progressClearCancel();
  EXPECT_EQ(world.cells().cellsOfDimension(3), before.cellsOfDimension(3));
  EXPECT_EQ(world.cells().cellsOfDimension(0), before.cellsOfDimension(0));
  EXPECT_EQ(world.mesh.labelCounter, counter);
}

// A store of background only makes nothing: the run fails naming it and leaves no complex.
TEST(MarchingCubes3D, EmptyStoreFails)
{
  LabelStack empty;
  std::fill(empty.store->data().begin(), empty.store->data().end(), ushort(0));
  EXPECT_EQ(thrownText([&] { empty.march(); }),
            "Mesh/Creation/Marching Cubes 3D::run Store Main holds no label: every voxel is 0");
  EXPECT_FALSE(empty.mesh.exists("3D Cells"));
}

// Label stacks say nothing of intensities, whatever file they were read from: a TIFF without
// the label key (as other programs write them) and an INR, which has no label flag, read as not
// marked as labels; a VLTS and a TIFF of this program keep the flag.
TEST(MarchingCubes3D, LabelStacksFromFilesAreNotNamedIntensities)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const struct {
    const char* file;
    bool marked;  // the store saved was marked as labels
  } cases[] = {{"plain.tif", false}, {"marked.tif", true}, {"labels.inr", false}, {"labels.vlts", true},
               {"unmarked.vlts", false}};
  for(const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString file = folder.filePath(c.file);
    {
      LabelStack source;
      source.store->setLabels(c.marked);
      StackSave save(source.setup);
      ASSERT_TRUE(save.run(source.stack, *source.store, file, 0)) << save.errorMessage().toStdString();
    }
    LabelStack world;
    const HostVector<ushort> voxels = world.store->data();
    std::fill(world.store->data().begin(), world.store->data().end(), ushort(0));
    StackOpen open(world.setup);
    ASSERT_TRUE(open.run(world.stack, *world.store, file)) << open.errorMessage().toStdString();
    ASSERT_TRUE(world.store->data() == voxels);
    QStringList statuses;
    Information::init([&](const QString& text, bool) { statuses << text; });
    EXPECT_TRUE(world.march());
    Information::init(nullptr);
    EXPECT_EQ(statuses.filter("intensities"), QStringList());
    EXPECT_EQ(world.cells().cellsOfDimension(3).size(), 2u);
  }
}

// An image of grey values is named at once, before its first grey value is marched: a run
// stopped at the message has marched nothing. A store marked as labels is taken at its word.
TEST(MarchingCubes3D, IntensitiesAreNamedBeforeTheMarching)
{
  // A dome of bright walls over a dimmer inside on a dark background, with noise: the voxels of
  // one grey value lie all over the stack.
  LabelStack world;
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0, 150);
  std::set<ushort> values;
  for(unsigned z = 0; z < 32; ++z)
    for(unsigned y = 0; y < 32; ++y)
      for(unsigned x = 0; x < 32; ++x) {
        const double r = norm(P3(x, y, 2.0 * z) - P3(16, 16, 0)) / 14;
        const double inside = r < 1 ? 7000 + 28000 * std::exp(-std::pow((r - 0.9) * 20, 2)) : 400;
        world.at(x, y, z) = ushort(std::clamp(inside + noise(gen), 1.0, 65535.0));
        values.insert(world.at(x, y, z));
      }
  QStringList statuses;
  Information::init([&](const QString& text, bool) {
    statuses << text;
    if(text.contains("intensities"))
      progressCancel();
  });
  EXPECT_THROW(world.march(), UserCancelException);
  progressClearCancel();
  ASSERT_FALSE(statuses.isEmpty());
  EXPECT_EQ(statuses.front(), QString("Store Main holds intensities, not labels: %1 cells to make, one per grey value")
                                .arg(values.size()));
  EXPECT_EQ(statuses.filter("triangles added"), QStringList());
  EXPECT_FALSE(world.mesh.exists("3D Cells"));

  // Marked as labels: marched value by value without the message (stopped at the first value).
  statuses.clear();
  world.store->setLabels(true);
  Information::init([&](const QString& text, bool) {
    statuses << text;
    progressCancel();
  });
  EXPECT_THROW(world.march(), UserCancelException);
  progressClearCancel();
  Information::init(nullptr);
  EXPECT_EQ(statuses.filter("intensities"), QStringList());
}

// Thin oblique cells fill little of their boxes, as grey values do, but keep most of their voxels'
// face neighbours: they are not named intensities. The same voxels holding noise are.
TEST(MarchingCubes3D, ThinObliqueLabelsAreNotNamedIntensities)
{
  // 20 straight tubes of radius 1.5 and length 45 or more in random directions, one label each.
  LabelStack tubes(64);
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> corner(4, 60);
  for(ushort label = 1; label <= 20; ++label) {
    const P3 a(corner(gen), corner(gen), corner(gen));
    P3 b = a;
    while(norm(b - a) < 45)
      b = P3(corner(gen), corner(gen), corner(gen));
    for(unsigned z = 0; z < 64; ++z)
      for(unsigned y = 0; y < 64; ++y)
        for(unsigned x = 0; x < 64; ++x) {
          const P3 p(x, y, z);
          const double t = std::clamp((p - a) * (b - a) / normsq(b - a), 0.0, 1.0);
          if(normsq(p - a - t * (b - a)) <= 2.25)
            tubes.at(x, y, z) = label;
        }
  }
  // The fixture is one the box fill alone takes for grey values: under a 32nd of the boxes.
  std::map<ushort, std::array<unsigned, 6>> boxes;
  double filled = 0;
  for(unsigned z = 0; z < 64; ++z)
    for(unsigned y = 0; y < 64; ++y)
      for(unsigned x = 0; x < 64; ++x)
        if(const ushort v = tubes.at(x, y, z)) {
          auto it = boxes.emplace(v, std::array<unsigned, 6>{x, y, z, x + 1, y + 1, z + 1}).first;
          const unsigned i[3] = {x, y, z};
          for(std::size_t k = 0; k < 3; ++k) {
            it->second[k] = std::min(it->second[k], i[k]);
            it->second[k + 3] = std::max(it->second[k + 3], i[k] + 1);
          }
          ++filled;
        }
  ASSERT_EQ(boxes.size(), 20u);
  double boxVoxels = 0;
  for(const auto& b : boxes)
    boxVoxels += double(b.second[3] - b.second[0]) * (b.second[4] - b.second[1]) * (b.second[5] - b.second[2]);
  ASSERT_LT(filled / boxVoxels, 1.0 / 32);

  LabelStack noisy(64);
  std::uniform_int_distribution<int> grey(1, 20);
  for(std::size_t i = 0; i < tubes.store->data().size(); ++i)
    if(tubes.store->data()[i])
      noisy.store->data()[i] = ushort(grey(gen));

  const struct {
    const char* what;
    LabelStack& world;
    QString first;  // the first status of the run
  } cases[] = {
    {"labels", tubes, "Computing segmentation for label 1, voxels: "},
    {"noise", noisy, "Store Main holds intensities, not labels: 20 cells to make, one per grey value"},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList statuses;
    Information::init([&](const QString& text, bool) {
      statuses << text;
      progressCancel();
    });
    EXPECT_THROW(c.world.march(), UserCancelException);
    progressClearCancel();
    Information::init(nullptr);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_TRUE(statuses.front().startsWith(c.first)) << statuses.front().toStdString();
  }
}

TEST(MarchingCubes3D, SamplingReadsTheVoxelAtOrBelowThePoint)
{
  LabelStack world;
  world.stack.setOrigin(P3(-5, 2, 0));
  world.stack.setStep(P3(0.5, 2, 1));
  world.at(0, 0, 0) = 11;
  world.at(1, 0, 0) = 12;
  const P3 first = world.stack.imageToWorld(Vector<3, unsigned>(0, 0, 0));
  const P3 second = world.stack.imageToWorld(Vector<3, int>(1, 0, 0));
  EXPECT_EQ(first, P3(-4.75, 3, 0.5));
  EXPECT_EQ(getStackData(*world.store, first), 11);
  EXPECT_EQ(getStackData(*world.store, second), 12);
  EXPECT_EQ(getStackData(*world.store, second - P3(0.05, 0, 0)), 11);
  EXPECT_EQ(getStackData(*world.store, first - P3(0.05, 0, 0)), 0);
  EXPECT_EQ(getStackData(*world.store, world.stack.imageToWorld(Vector<3, double>(32, 0, 0))), 0);

  P3 a(3, -1, 5), b(1, 2, 5);
  minMaxP(a, b);
  EXPECT_EQ(a, P3(1, -1, 5));
  EXPECT_EQ(b, P3(3, 2, 5));
}

TEST(MarchingCubesSphere, VerticesLieOnTheRadiusInOneNewVolume)
{
  StackMesh world;
  world.mesh.labelCounter = 6;
  MarchingCubesSphere sphere(world.setup);
  ASSERT_TRUE(sphere.run());
  CCStructure& cs = world.mesh.ccStructure("Sphere");
  ASSERT_EQ(cs.cellsOfDimension(3).size(), 1u);
  const CCIndex v = cs.cellsOfDimension(3)[0];
  EXPECT_EQ(world.mesh.indexAttr()[v].label, 7);
  EXPECT_EQ(world.mesh.labelCounter, 7);
  EXPECT_TRUE(closedVolume(cs, v));
  EXPECT_GT(enclosedVolume(cs, world.mesh.indexAttr(), v), 0);
  ASSERT_GT(cs.cellsOfDimension(0).size(), 20u);
  for(CCIndex p : cs.cellsOfDimension(0))
    EXPECT_NEAR(norm(world.mesh.indexAttr()[p].pos), 15, 1e-9);
  EXPECT_EQ(world.mesh.ccName(), "Sphere");
}

TEST(MarchingCubesMesh, TwoLabelsMeetAtTheBisectingPlane)
{
  const auto thicken = [](int threads, std::vector<std::vector<P3>>& out) {
    StackMesh world;
    CCStructure& cs = world.mesh.ccStructure("Points");
    cs = CCStructure(0);
    auto& ia = world.mesh.indexAttr();
    int label = 1;
    for(const P3& p : {P3(0, 0, 0), P3(20, 0, 0)}) {
      const CCIndex v = CCIndexFactory.getIndex();
      cs.addCell(v, {});
      ia[v].pos = p;
      ia[v].label = label++;
    }
    world.mesh.setCCName("Points");
    MarchingCubesMesh mc(world.setup);
    mc.setParm("Cube Size", "2");
    mc.setParm("Use Lines", "No");
    testutil::withThreads(threads, [&] { ASSERT_TRUE(mc.run()); });
    EXPECT_EQ(world.mesh.ccName(), "Points March3D");
    const CCStructure& result = world.mesh.ccStructure("Points March3D");
    const std::map<int, CCIndex> volumes = volumesByLabel(result, ia);
    ASSERT_EQ(volumes.size(), 2u);
    out.clear();
    for(const auto& v : volumes) {
      EXPECT_TRUE(closedVolume(result, v.second));
      out.push_back(volumePositions(result, ia, v.second));
    }
  };
  std::vector<std::vector<P3>> one, all;
  thicken(1, one);
  thicken(0, all);
  ASSERT_EQ(one.size(), 2u);
  // Label 1 keeps to x <= 10 and label 2 to x >= 10, within the radius of their points; surface
  // points sit at the middle of a cube edge, so within half a cube of the true surface.
  const double h = 1 + 1e-9;
  double maxX = -1e9, minX = 1e9;
  for(const P3& p : one[0]) {
    maxX = std::max(maxX, p.x());
    EXPECT_LE(norm(p), 15 + h);
  }
  for(const P3& p : one[1]) {
    minX = std::min(minX, p.x());
    EXPECT_LE(norm(p - P3(20, 0, 0)), 15 + h);
  }
  EXPECT_NEAR(maxX, 10, h);
  EXPECT_NEAR(minX, 10, h);
  EXPECT_EQ(one, all);
}

TEST(MarchingCubesMesh, UnlabelledVerticesAndMixedEdgesAreRefused)
{
  StackMesh world;
  CCStructure& cs = world.mesh.ccStructure("Line");
  cs = CCStructure(2);
  auto& ia = world.mesh.indexAttr();
  const CCIndex a = CCIndexFactory.getIndex(), b = CCIndexFactory.getIndex(), c = CCIndexFactory.getIndex(),
                e = CCIndexFactory.getIndex();
  for(CCIndex v : {a, b, c})
    cs.addCell(v, {});
  cs.addCell(e, ccf::OrientedSet{+a, -b});
  ia[a].label = 2;
  ia[b].label = 3;
  ia[c].label = 0;
  ia[c].pos = P3(50, 0, 0);
  world.mesh.setCCName("Line");
  MarchingCubesMesh mc(world.setup);
  const QString name = mc.name();
  EXPECT_EQ(thrownText([&] { mc.run(); }),
            QString("%1::run() Found unlabeled vertex %2, label 0").arg(name, to_string(c).c_str()).toStdString());
  ia[c].label = 2;
  const auto ends = cs.edgeBounds(e);
  EXPECT_EQ(thrownText([&] { mc.run(); }),
            QString("%1::run() All vertices in a connected region must be consistently labeled, edge %2 has labels %3 and %4")
              .arg(name, to_string(e).c_str())
              .arg(ia[ends.first].label)
              .arg(ia[ends.second].label)
              .toStdString());
  EXPECT_FALSE(world.mesh.exists("Line March3D"));
  world.mesh.setCCName("");
  EXPECT_EQ(thrownText([&] { mc.run(); }), (name + " No current cell complex").toStdString());
}
