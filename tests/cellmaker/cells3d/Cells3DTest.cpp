// The 3-D cell tools: volumes from voxels, label walls, closed shells and extrusion; separating,
// combining, reducing, smoothing and the surface of 3-D complexes.

#include "AttributeState.h"
#include "CancelAt.h"
#include "CellMakerTestUtil.h"
#include "PinchCases.h"
#include "StackMesh.h"
#include "StderrCapture.h"
#include "VolumeChecks.h"

#include "CellMakerMesh2D.hpp"
#include "CellMakerMesh3D.hpp"
#include "MeshBuilder.hpp"
#include "StackProcessMorphology.hpp"

#include "base/Information.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "io/FloatVoxels.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

struct World : StackMesh {
  QString status;
  World()
  {
    Information::init([this](const QString& text, bool) { status = text; });
  }
  ~World() { Information::init(nullptr); }

  Store& labels(const Vector<3, unsigned>& size, const std::vector<ushort>& v, const P3& step = P3(1, 1, 1))
  {
    stack.setSize(size);
    stack.setStep(step);
    Store& s = *stack.getStore("Main", Stack::CreateStore);
    std::copy(v.begin(), v.end(), s.data().begin());
    s.setLabels(true);
    return s;
  }
  const CCStructure& cc(const QString& name) { return mesh.ccStructure(name); }
};

std::map<int, double> volumesByLabel(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia)
{
  std::map<int, double> v;
  for(CCIndex w : cs.cellsOfDimension(3))
    v[ia[w].label] += enclosedVolume(cs, ia, w);
  return v;
}

// Each face on two volumes lies in them with opposite orientations.
void expectSharedWallsOpposite(const CCStructure& cs)
{
  for(CCIndex f : cs.cellsOfDimension(2)) {
    std::vector<CCIndex> vols;
    for(CCIndex w : cs.cobounds(f))
      if(w != CCIndex::INFTY)
        vols.push_back(w);
    ASSERT_LE(vols.size(), 2u);
    if(vols.size() == 2) {
      EXPECT_NE(cs.ro(vols[0], f), cs.ro(vols[1], f));
    }
  }
}

// Voronoi cells of seeded points in a dome (a half ellipsoid on the lower slices) over a
// background of 0: cells that meet across edges and corners as those of a segmentation do.
std::vector<ushort> voronoiDome(const Vector<3, unsigned>& size, unsigned cells, unsigned seed)
{
  const int sx = int(size.x()), sy = int(size.y()), sz = int(size.z());
  const P3 centre(sx / 2.0, sy / 2.0, sz / 9.0), radii(sx * 0.4, sy * 0.4, sz * 0.66);
  const auto inDome = [&](int x, int y, int z) {
    const P3 d((x - centre.x()) / radii.x(), (y - centre.y()) / radii.y(), (z - centre.z()) / radii.z());
    return z >= centre.z() && normsq(d) <= 1;
  };
  std::mt19937 gen(seed);
  std::vector<Vector<3, int>> seeds;
  while(seeds.size() < cells) {
    const int x = int(gen() % unsigned(sx)), y = int(gen() % unsigned(sy)), z = int(gen() % unsigned(sz));
    if(inDome(x, y, z))
      seeds.push_back(Vector<3, int>(x, y, z));
  }
  std::vector<ushort> v(size_t(sx) * size_t(sy) * size_t(sz), 0);
  size_t i = 0;
  for(int z = 0; z < sz; ++z)
    for(int y = 0; y < sy; ++y)
      for(int x = 0; x < sx; ++x, ++i) {
        if(!inDome(x, y, z))
          continue;
        int nearest = -1;
        for(size_t k = 0; k < seeds.size(); ++k)
          if(const int d = normsq(seeds[k] - Vector<3, int>(x, y, z)); nearest < 0 || d < nearest) {
            nearest = d;
            v[i] = ushort(k + 1);
          }
      }
  return v;
}

std::map<int, double> voxelCounts(const Store& store)
{
  std::map<int, double> counts;
  for(ushort label : store.data())
    if(label)
      counts[label] += 1;
  return counts;
}

// Mesh From Labels on the world's labels makes one volume per label, of its voxel count.
void expectMeshedVoxelByVoxel(World& w, const Store& store)
{
  MeshFromLabels3d make(w.setup);
  if(!make.run()) {
    ADD_FAILURE() << make.errorMessage().toStdString();
    return;
  }
  const std::map<int, double> voxels = voxelCounts(store);
  const std::map<int, double> volumes = volumesByLabel(w.cc("Cells"), w.mesh.indexAttr());
  ASSERT_EQ(volumes.size(), voxels.size());
  for(const auto& [label, count] : voxels)
    EXPECT_NEAR(volumes.at(label), count, 1e-9 * count) << "label " << label;
}

} // namespace

TEST(MeshFromLabels3d, VoxelFacesMakeVolumes)
{
  struct Case {
    const char* what;
    Vector<3, unsigned> size;
    std::vector<ushort> voxels;
    CellCounts counts;
  } cases[] = {
    {"background", {2, 2, 2}, std::vector<ushort>(8, 0), {0, 0, 0}},
    {"one voxel", {3, 3, 3}, [] { std::vector<ushort> v(27, 0); v[13] = 5; return v; }(), {1, 6, 8}},
    {"two labels", {2, 1, 1}, {1, 2}, {2, 11, 12}},
    {"one label twice", {2, 1, 1}, {4, 4}, {1, 10, 12}},
    {"two blobs", {3, 1, 1}, {7, 0, 7}, {1, 12, 16}},
  };
  for(const Case& c : cases) {
    World w;
    w.labels(c.size, c.voxels, P3(0.5, 1, 2));
    MeshFromLabels3d make(w.setup);
    ASSERT_TRUE(make.run()) << c.what;
    const CCStructure& cs = w.cc("Cells");
    EXPECT_EQ(countsOf(cs), c.counts) << c.what;
    EXPECT_EQ(w.status, QString("Created cell complex with %1 volumes, %2 faces and %3 vertices")
                          .arg(c.counts.volumes).arg(c.counts.faces).arg(c.counts.vertices))
      << c.what;
    expectClosedOutwardVolumes(cs, w.mesh.indexAttr());
    expectSharedWallsOpposite(cs);
  }
  World w;
  w.labels({3, 3, 3}, [] { std::vector<ushort> v(27, 0); v[13] = 5; return v; }(), P3(0.5, 1, 2));
  MeshFromLabels3d make(w.setup);
  ASSERT_TRUE(make.run());
  const auto volumes = volumesByLabel(w.cc("Cells"), w.mesh.indexAttr());
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes.begin()->first, 5);
  EXPECT_NEAR(volumes.begin()->second, 1.0, 1e-12);
  make.setParm("CC Name", "");
  EXPECT_EQ(thrown([&] { make.run(); }), "Tools/Cell Maker/Mesh 3D/Labels/Mesh From Labels::run No current cell complex");
}

// A store read from floats names its cells by the file's labels where a label (int) holds every
// one of them, else by their levels: the volumes of the 3-D Mesh From Labels and the faces of the
// 2-D one (0, 1, 2 and 4294967295 take the levels 0 to 3), and the volumes of Marching Cubes 3D,
// whose "Label" is one of the file's. The mesh's counter is left at or above them, also at the
// largest label.
TEST(MeshFromLabels3d, CellsTakeTheFilesLabelsWhereTheyFit)
{
  const struct {
    std::vector<double> labels;
    std::set<int> cells;
  } cases[] = {{{0, 1, 2, 131073}, {1, 2, 131073}},
               {{0, 1, 4294967295.0, 2}, {1, 2, 3}},
               {{0, 1, 2147483647.0}, {1, 2147483647}}};
  for(const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.labels));
    std::vector<ushort> levels(c.labels.size());
    const FloatMapping mapping = mapFloatVoxels(c.labels.data(), c.labels.size(), levels.data());
    ASSERT_TRUE(mapping.mapped);
    for(const bool flat : {false, true}) {
      World w;
      // Slabs of 2 x 2 voxels along z, or a row of voxels along x.
      std::vector<ushort> voxels;
      for(const ushort level : levels)
        voxels.insert(voxels.end(), flat ? 1 : 4, level);
      const unsigned n = unsigned(levels.size());
      w.labels(flat ? Vector<3, unsigned>(n, 1, 1) : Vector<3, unsigned>(2, 2, n), voxels).setFloatMapping(mapping);
      std::set<int> cells;
      if(flat) {
        MeshFromLabels2d make(w.setup);
        ASSERT_TRUE(make.run()) << make.errorMessage().toStdString();
        for(CCIndex f : w.cc("Cells").cellsOfDimension(2))
          cells.insert(w.mesh.indexAttr()[f].label);
      } else {
        MeshFromLabels3d make(w.setup);
        ASSERT_TRUE(make.run()) << make.errorMessage().toStdString();
        for(const auto& volume : volumesByLabel(w.cc("Cells"), w.mesh.indexAttr()))
          cells.insert(volume.first);
      }
      EXPECT_EQ(cells, c.cells) << (flat ? "2-D" : "3-D");
      EXPECT_GE(w.mesh.labelCounter, *c.cells.rbegin()) << (flat ? "2-D" : "3-D");
    }
  }

  // Two blocks of 4 x 4 x 4 voxels, of a large label and of 1, apart in a background of 0.
  for(const int large : {131073, 2147483647}) {
    const Vector<3, unsigned> size(12, 6, 6);
    std::vector<double> values(std::size_t(size.x()) * size.y() * size.z(), 0.0);
    for(unsigned z = 1; z < 5; ++z)
      for(unsigned y = 1; y < 5; ++y)
        for(unsigned x = 1; x < 5; ++x) {
          values[x + size.x() * (y + size.y() * z)] = large;
          values[x + 6 + size.x() * (y + size.y() * z)] = 1;
        }
    std::vector<ushort> levels(values.size());
    const FloatMapping mapping = mapFloatVoxels(values.data(), values.size(), levels.data());
    for(const auto& [label, cells] : {std::make_pair(QString("0"), std::set<int>{1, large}),
                                      std::make_pair(QString::number(large), std::set<int>{large})}) {
      SCOPED_TRACE("Marching Cubes 3D, label " + label.toStdString());
      World w;
      w.labels(size, levels).setFloatMapping(mapping);
      MarchingCubes3D mc(w.setup);
      mc.setParm("Cube size", "1");
      mc.setParm("Label", label);
      ASSERT_TRUE(mc.run()) << mc.errorMessage().toStdString();
      std::set<int> made;
      for(const auto& volume : volumesByLabel(w.cc(w.mesh.ccName()), w.mesh.indexAttr()))
        made.insert(volume.first);
      EXPECT_EQ(made, cells);
      EXPECT_GE(w.mesh.labelCounter, large);
    }
  }
}

// Fix Topology readies Voronoi labels for Mesh From Labels: with its vote run to its fixed point,
// and marking with 0 three and four times (a run on a stack that meshes keeps it so). Every
// cell's volume is its voxel count.
TEST(MeshFromLabels3d, VoronoiCellsAfterFixTopology)
{
  const Vector<3, unsigned> size(64, 64, 36);
  const std::vector<ushort> dome = voronoiDome(size, 100, 18);
  const struct {
    const char* what;
    int markBad;
    int runs;  // 0: to the fixed point
  } cases[] = {{"vote", -1, 0}, {"mark 0, three runs", 0, 3}, {"mark 0, four runs", 0, 4}};
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Store& store = w.labels(size, dome);
    FixTopology fix(w.setup);
    bool fixedPoint = false;
    for(int run = 0; run < (c.runs > 0 ? c.runs : 10) && !fixedPoint; ++run) {
      const std::vector<ushort> before(store.data().begin(), store.data().end());
      ASSERT_TRUE(fix.run(store, store, c.markBad));
      fixedPoint = c.runs == 0 && std::equal(before.begin(), before.end(), store.data().begin());
    }
    EXPECT_TRUE(fixedPoint || c.runs > 0);
    expectMeshedVoxelByVoxel(w, store);
  }
}

// One Fix Topology run with its defaults readies any labels for Mesh From Labels: a stack whose two
// pinched edges have no repair that pinches no other edge, and random labels 0 to 2.
TEST(MeshFromLabels3d, MeshesAfterOneDefaultFixTopology)
{
  const std::vector<LabelVolume> cases = pinchedLabelVolumes();
  for(std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    World w;
    const Store& store = w.labels(cases[i].size, cases[i].voxels);
    FixTopology fix(w.setup);
    ASSERT_TRUE(fix.run());
    expectMeshedVoxelByVoxel(w, store);
  }
}

// Voxel faces that make no complex leave the mesh as it was, without a complex of the new name
// and with an earlier one untouched; the message names the first open volume and edge, counts
// the open edges and names the process that repairs them.
TEST(MeshFromLabels3d, PinchedEdgesLeaveTheMesh)
{
  // Label 4 meets itself across the edge of (0, 0, 0) and (1, 1, 0), label 7 across that of
  // (2, 0, 0) and (3, 1, 0); between them label 5 and background.
  const std::vector<ushort> pinched = {4, 5, 7, 0, 0, 4, 0, 7};
  const QString message =
    "Tools/Cell Maker/Mesh 3D/Labels/Mesh From Labels::run The voxel faces make no cell complex: the volume of "
    "label 4 is not closed at the edge between voxels (0, 0, 0) and (1, 1, 0), which meet there without a voxel "
    "of their label between them (2 such edges, in 2 labels). Repair the store with Stack/Morphology/Fix "
    "Topology first";
  for(const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier complex" : "no complex");
    World w;
    MeshFromLabels3d make(w.setup);
    CCStructure before;
    if(earlier) {
      w.labels({4, 2, 1}, {4, 4, 0, 0, 0, 0, 0, 7});
      ASSERT_TRUE(make.run());
      before = w.cc("Cells");
    }
    w.mesh.setCCName("Other");
    w.labels({4, 2, 1}, pinched);
    StderrCapture quiet;
    EXPECT_FALSE(make.run());
    EXPECT_EQ(make.errorMessage(), message);
    EXPECT_EQ(w.mesh.exists("Cells"), earlier);
    EXPECT_EQ(w.mesh.ccName(), "Other");
    for(int d = 0; earlier && d <= 3; ++d)
      EXPECT_EQ(w.cc("Cells").cellsOfDimension(d), before.cellsOfDimension(d)) << "dimension " << d;
  }
}

namespace {

qint64 savedSize(Mesh& mesh)
{
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(mesh.write(buffer, false)) << mesh.lastError().toStdString();
  return buffer.size();
}

} // namespace

// A run that fails or is cancelled leaves no record behind: the mesh's complexes and attributes,
// its index map among them, are as before, and the mesh saves to as many bytes as before (the
// index records of a failed build were saved with it, each failure adding more).
TEST(CellMakerRuns, FailedOrCancelledRunLeavesNoRecord)
{
  const std::vector<ushort> pinched = {4, 5, 7, 0, 0, 4, 0, 7};
  const Vector<3, unsigned> domeSize(64, 64, 36);
  const std::vector<ushort> dome = voronoiDome(domeSize, 100, 18);
  // A ball of label 3 over a slab of label 7 that takes more than the 10001 evaluations between
  // two polls for a cancel.
  const Vector<3, unsigned> slabSize(32, 32, 16);
  std::vector<ushort> ballAndSlab(32 * 32 * 16, 0);
  for(unsigned z = 0, i = 0; z < 16; ++z)
    for(unsigned y = 0; y < 32; ++y)
      for(unsigned x = 0; x < 32; ++x, ++i)
        ballAndSlab[i] = normsq(P3(x, y, z) - P3(10, 12, 12)) <= 9 ? 3 : z < 8 ? 7 : 0;
  const struct Case {
    const char* what;
    std::function<void(World&)> prepare;
    std::function<void(World&)> run;  // fails or throws
  } cases[] = {
    {"Mesh From Labels, pinched edges", [&](World& w) { w.labels({4, 2, 1}, pinched); },
     [](World& w) { EXPECT_FALSE(MeshFromLabels3d(w.setup).run()); }},
    {"Mesh From Labels, the dome's Voronoi labels", [&](World& w) { w.labels(domeSize, dome); },
     [](World& w) {
       MeshFromLabels3d make(w.setup);
       EXPECT_FALSE(make.run());
       EXPECT_TRUE(make.errorMessage().contains("The voxel faces make no cell complex"))
         << make.errorMessage().toStdString();
     }},
    {"Mesh From Labels, cancelled halfway", [&](World& w) { w.labels(domeSize, dome); },
     [&](World& w) {
       CancelAt cancel(int(domeSize.y() * domeSize.z() / 2));
       EXPECT_THROW(MeshFromLabels3d(w.setup).run(), UserCancelException);
     }},
    {"Mesh From Labels 2D, cancelled", [](World& w) { w.labels({4, 2, 1}, {1, 1, 2, 2, 3, 0, 2, 4}); },
     [](World& w) {
       progressCancel();
       EXPECT_THROW(MeshFromLabels2d(w.setup).run(), UserCancelException);
       progressClearCancel();
     }},
    {"Marching Cubes 3D, cancelled in its second label", [&](World& w) { w.labels(slabSize, ballAndSlab); },
     [](World& w) {
       Information::init([](const QString& text, bool) {
         if(text.startsWith("Computing segmentation for label 7"))
           progressCancel();
       });
       MarchingCubes3D march(w.setup);
       march.setParm("Cube size", "1");
       EXPECT_THROW(march.run(), UserCancelException);
       progressClearCancel();
     }},
    {"3D Volumes From 2D Labels, open faces", [](World&) {},
     [](World& w) { EXPECT_FALSE(CellMaker3DVolumesFrom2DLabels(w.setup).run()); }},
    {"3D Volumes From 2D Labels, an unlabelled face",
     [](World& w) { w.mesh.indexAttr()[w.cc("Grid").cellsOfDimension(2).back()].label = 0; },
     [](World& w) { EXPECT_THROW(CellMaker3DVolumesFrom2DLabels(w.setup).run(), QString); }},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    // The mesh holds a grid of 400 labelled squares, the current complex: more records than a
    // small run numbers cells, fewer than a large one.
    MakeMeshRect grid(w.setup);
    grid.setParm("CC Name", "Grid");
    grid.setParm("Rows", "20");
    grid.setParm("Columns", "20");
    grid.setParm("Row Segments", "1");
    grid.setParm("Col Segments", "1");
    ASSERT_TRUE(grid.run());
    c.prepare(w);
    w.mesh.setCCName("Grid");
    const QStringList complexes = w.mesh.ccNames();
    const std::size_t records = w.mesh.indexAttr().size();
    const AttributeState before = attributeState(w.mesh.attributes);
    const qint64 size = savedSize(w.mesh);
    {
      StderrCapture quiet;
      c.run(w);
    }
    Information::init(nullptr);
    EXPECT_EQ(w.mesh.ccNames(), complexes);
    EXPECT_EQ(w.mesh.indexAttr().size(), records);
    EXPECT_EQ(changedAttributes(before, attributeState(w.mesh.attributes)), "");
    EXPECT_EQ(savedSize(w.mesh), size);
  }

  // A failure on a mesh without an index map leaves none.
  World w;
  w.labels({4, 2, 1}, pinched);
  const qint64 size = savedSize(w.mesh);
  {
    StderrCapture quiet;
    EXPECT_FALSE(MeshFromLabels3d(w.setup).run());
  }
  EXPECT_EQ(w.mesh.attributes.attrList(), QStringList());
  EXPECT_EQ(savedSize(w.mesh), size);
}

TEST(VolumeExtract, LabelWallsCloseEveryVolume)
{
  for(double step : {0.0, 2.0})
    for(unsigned seed : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "step " << step << " seed " << seed);
      World w;
      // Random labels 0-3 in blocks of two voxels, so that most walls are larger than a voxel.
      std::srand(seed);
      std::vector<ushort> v(216);
      std::vector<ushort> coarse(27);
      for(ushort& c : coarse)
        c = ushort(std::rand() % 4);
      for(unsigned z = 0; z < 6; ++z)
        for(unsigned y = 0; y < 6; ++y)
          for(unsigned x = 0; x < 6; ++x)
            v[x + 6 * (y + 6 * z)] = coarse[x / 2 + 3 * (y / 2 + 3 * (z / 2))];
      Store& store = w.labels({6, 6, 6}, v);
      VolumeExtract extract(w.setup);
      CCStructure cs(3);
      ASSERT_TRUE(extract.run(store, cs, w.mesh.indexAttr(), step));
      const auto& ia = w.mesh.indexAttr();
      expectClosedOutwardVolumes(cs, ia);
      expectSharedWallsOpposite(cs);

      std::map<int, double> voxels;
      for(ushort label : v)
        if(label)
          voxels[label] += 1;
      // The walls cross the voxel faces flat and cut off or fill in only where a label's boundary
      // bends: along the unit voxel edges that it holds one or three of the four voxels around, or
      // two diagonal ones. A cut through the midpoints of a cell's sides there holds at most an
      // eighth of a cell's cross-section, the cell being a voxel or the sample spacing.
      auto at = [&](int x, int y, int z) {
        const bool inside = x >= 0 && x < 6 && y >= 0 && y < 6 && z >= 0 && z < 6;
        return inside ? v[unsigned(x + 6 * (y + 6 * z))] : ushort(0);
      };
      std::map<int, int> bends;
      for(int axis = 0; axis < 3; ++axis)
        for(int s = 0; s < 6; ++s)
          for(int u = 0; u <= 6; ++u)
            for(int t = 0; t <= 6; ++t) {
              ushort around[4];  // in turn about the edge
              const int du[4] = {-1, 0, 0, -1}, dt[4] = {-1, -1, 0, 0};
              for(int q = 0; q < 4; ++q) {
                int p[3];
                p[axis] = s;
                p[(axis + 1) % 3] = u + du[q];
                p[(axis + 2) % 3] = t + dt[q];
                around[q] = at(p[0], p[1], p[2]);
              }
              for(const auto& l : voxels) {
                const bool in[4] = {around[0] == l.first, around[1] == l.first, around[2] == l.first,
                                    around[3] == l.first};
                const int held = in[0] + in[1] + in[2] + in[3];
                bends[l.first] += held == 1 || held == 3 || (held == 2 && in[0] == in[2]);
              }
            }
      const double cell = std::max(step, 1.0);
      const auto ours = volumesByLabel(cs, ia);
      ASSERT_EQ(ours.size(), voxels.size());
      QJsonArray all;
      for(ushort x : v)
        all.append(int(x));
      const OracleResult vtk = runPython("tests/cellmaker/cells3d/volume_oracle.py", {"volumes"},
                                         QJsonDocument(QJsonObject{{"size", QJsonArray{6, 6, 6}},
                                                                   {"voxels", all},
                                                                   {"step", QJsonArray{1, 1, 1}}})
                                           .toJson(QJsonDocument::Compact));
      VLT_PYTHON_OR_SKIP(vtk);
      const QJsonArray labels = vtk.json()["labels"].toArray(), peer = vtk.json()["volumes"].toArray();
      ASSERT_EQ(labels.size(), int(voxels.size()));
      for(int k = 0; k < labels.size(); ++k) {
        const int label = labels[k].toInt();
        const double chamfers = bends[label] * cell * cell / 8;
        EXPECT_NEAR(ours.at(label), voxels[label], chamfers) << "label " << label;
        // VTK's cubes cut a voxel's eighth at each bend too.
        EXPECT_NEAR(ours.at(label), peer[k].toDouble(), chamfers + bends[label] / 8.0) << "label " << label;
      }
    }

  World w;
  Store& store = w.labels({2, 2, 2}, std::vector<ushort>(8, 1));
  store.setLabels(false);
  VolumeExtract extract(w.setup);
  EXPECT_EQ(thrown([&] { extract.run(); }),
            "Tools/Cell Maker/Mesh 3D/Labels/Volume Extract: Store 'Main' does not hold labels");
  store.setLabels(true);
  ASSERT_TRUE(extract.run());
  EXPECT_EQ(w.mesh.ccName(), "Segmentation");
  EXPECT_EQ(w.cc("Segmentation").cellsOfDimension(3).size(), 1u);
  EXPECT_EQ(w.mesh.labelCounter, 1) << "new labels go above the store's";
  // A single voxel at step 0: the walls halfway to the neighbouring centres.
  World one;
  std::vector<ushort> single(27, 0);
  single[13] = 9;
  Store& s = one.labels({3, 3, 3}, single);
  CCStructure cs(3);
  ASSERT_TRUE(extract.run(s, cs, one.mesh.indexAttr(), 0));
  ASSERT_EQ(cs.cellsOfDimension(3).size(), 1u);
  // Edge points halfway along the tetrahedra's edges, which run to the diagonal neighbours too.
  for(CCIndex v : cs.cellsOfDimension(0))
    EXPECT_LE(norm(one.mesh.indexAttr()[v].pos - P3(1.5, 1.5, 1.5)), std::sqrt(3.0) / 2 + 1e-12);
  EXPECT_NEAR(enclosedVolume(cs, one.mesh.indexAttr(), cs.cellsOfDimension(3)[0]), 0.5, 1e-9);
}

TEST(CellMaker3DVolumesFrom2DLabels, ClosedShellsBecomeVolumes)
{
  World w;
  // Two voxel surfaces as a 2-D complex of labelled faces.
  w.labels({3, 1, 1}, {1, 0, 2});
  MeshFromLabels3d(w.setup).run();
  CreateSurfaceMesh surface(w.setup);
  surface.setParm("CC Name", "Cells");
  ASSERT_TRUE(surface.run());
  const CCStructure& shells = w.cc("Cells Surface");
  ASSERT_EQ(shells.maxDimension(), 2);
  EXPECT_EQ(countsOf(shells), (CellCounts{0, 12, 16}));
  auto& ia = w.mesh.indexAttr();
  for(CCIndex f : shells.cellsOfDimension(2)) {
    const auto vs = shells.faceVertices(f);
    double x = 0;
    for(CCIndex v : vs)
      x += ia[v].pos.x() / vs.size();
    ia[f].label = x < 1.5 ? 1 : 2;
  }
  w.mesh.setCCName("Cells Surface");
  CellMaker3DVolumesFrom2DLabels make(w.setup);
  ASSERT_TRUE(make.run());
  const CCStructure& cs = w.cc("Cells Surface 3D");
  EXPECT_EQ(countsOf(cs), (CellCounts{2, 12, 16}));
  expectClosedOutwardVolumes(cs, ia);
  EXPECT_EQ(w.mesh.ccName(), "Cells Surface 3D");
  w.mesh.setCCName("Cells Surface");
  ASSERT_TRUE(make.run());
  EXPECT_EQ(countsOf(w.cc("Cells Surface 3D")), (CellCounts{2, 12, 16}));
  w.mesh.setCCName("Cells Surface");

  ia[shells.cellsOfDimension(2).front()].label = 0;
  EXPECT_EQ(thrown([&] { make.run(); }), "MeshBuilder::addFace 3D cells must have labels");
  EXPECT_EQ(countsOf(w.cc("Cells Surface 3D")), (CellCounts{2, 12, 16}));
  // A failed first run leaves no empty output behind.
  w.mesh.erase("Cells Surface 3D");
  w.mesh.setCCName("Cells Surface");
  EXPECT_EQ(thrown([&] { make.run(); }), "MeshBuilder::addFace 3D cells must have labels");
  EXPECT_FALSE(w.mesh.exists("Cells Surface 3D"));
}

TEST(CellMakerExtrudeFaces, ColumnsOfCellsUnderFaces)
{
  World w;
  CCStructure& square = w.mesh.ccStructure("Square");
  auto& ia = w.mesh.indexAttr();
  {
    MeshBuilder b(ia, 2, 1e-10);
    b.addFace({P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0)}, 7, 0);
    ASSERT_TRUE(b.createMesh(square));
  }
  for(CCIndex v : square.cellsOfDimension(0))
    ia[v].nrml = P3(0, 0, 1);
  w.mesh.setCCName("Square");
  w.mesh.labelCounter = 10;
  CellMakerExtrudeFaces extrude(w.setup);
  ASSERT_TRUE(extrude.run());
  const CCStructure& cs = w.cc("Square Extruded");
  ASSERT_EQ(cs.cellsOfDimension(3).size(), 2u);
  // 4 x 5 walls a cell, two caps each, the middle cap shared.
  EXPECT_EQ(cs.cellsOfDimension(2).size(), 2u * 20 + 3);
  expectClosedOutwardVolumes(cs, ia);
  expectSharedWallsOpposite(cs);
  for(const auto& [label, volume] : volumesByLabel(cs, ia))
    EXPECT_NEAR(volume, 10.0, 1e-9) << label;
  const AttrMap<int, int>& cells = *w.mesh.labelMap("Cells");
  EXPECT_EQ(cells[11], 7);
  EXPECT_EQ(cells[12], 7);
  EXPECT_EQ(w.mesh.labelCounter, 12);

  // Stagger 2: cells of 2, 5 and 3 segments under a fresh output.
  w.mesh.erase("Square Extruded");
  extrude.setParm("Stagger", "2");
  ASSERT_TRUE(extrude.run());
  std::vector<double> depths;
  for(const auto& [label, volume] : volumesByLabel(w.cc("Square Extruded"), ia))
    depths.push_back(volume / 2.0);
  EXPECT_EQ(depths.size(), 3u);
  for(std::size_t i = 0; i < depths.size(); ++i)
    EXPECT_NEAR(depths[i], (std::vector<double>{2, 5, 3})[i], 1e-9);

  const QString n = extrude.name();
  struct Refusal {
    const char* parm;
    const char* value;
    QString text;
  } refusals[] = {
    {"Stagger", "5", n + "::run Stagger must be less than cell size"},
    {"Stagger", "-1", n + "::run Stagger cannot be negative > 0"},
    {"Cell Size", "0", n + "::run Cell size must be > 0"},
    {"Segment Size", "0", n + "::run Segment size must be > 0"},
    {"Number of Cells", "0", n + "::run Number of cells must be > 0"},
    {"Number of Cells", "x", "Parameter 'Number of Cells' must be a number, got 'x'"},
  };
  for(const Refusal& r : refusals) {
    CellMakerExtrudeFaces e(w.setup);
    e.setParm(r.parm, r.value);
    EXPECT_EQ(thrown([&] { e.run(); }), r.text) << r.parm;
  }
  w.mesh.setCCName("Square Extruded");
  EXPECT_EQ(thrown([&] { extrude.run(); }), n + "::run Input cell complex must have dimension 2");
}

TEST(Separate3DCells, SeparateAndCombineTwoCubes)
{
  World w;
  w.labels({2, 1, 1}, {1, 2});
  MeshFromLabels3d(w.setup).run();
  auto& ia = w.mesh.indexAttr();
  Separate3DCells separate(w.setup);
  separate.setParm("CC Name", "Cells");
  ASSERT_TRUE(separate.run());
  EXPECT_EQ(countsOf(w.cc("Cells Separated")), (CellCounts{2, 12, 16}));
  expectClosedOutwardVolumes(w.cc("Cells Separated"), ia);
  Combine3DCells combine(w.setup);
  combine.setParm("CC Name", "Cells Separated");
  ASSERT_TRUE(combine.run());
  const CCStructure& combined = w.cc("Cells Separated Combined");
  EXPECT_EQ(countsOf(combined), (CellCounts{2, 11, 12}));
  expectClosedOutwardVolumes(combined, ia);
  expectSharedWallsOpposite(combined);
  // The first volume visited holds the shared wall reversed (the second one brought it to the
  // builder first): combined all the same.
  {
    auto cube = [](double x0) {
      const double x1 = x0 + 1;
      return std::vector<std::vector<P3>>{
        {P3(x0, 0, 0), P3(x0, 0, 1), P3(x0, 1, 1), P3(x0, 1, 0)}, {P3(x1, 0, 0), P3(x1, 1, 0), P3(x1, 1, 1), P3(x1, 0, 1)},
        {P3(x0, 0, 0), P3(x1, 0, 0), P3(x1, 0, 1), P3(x0, 0, 1)}, {P3(x0, 1, 0), P3(x0, 1, 1), P3(x1, 1, 1), P3(x1, 1, 0)},
        {P3(x0, 0, 0), P3(x0, 1, 0), P3(x1, 1, 0), P3(x1, 0, 0)}, {P3(x0, 0, 1), P3(x1, 0, 1), P3(x1, 1, 1), P3(x0, 1, 1)}};
    };
    const auto a = cube(0), b = cube(1);
    MeshBuilder builder(ia, 3, 1e-10);
    builder.addFace(a[0], 1, 0);
    builder.addFace(b[0], 2, 0);
    for(std::size_t i = 1; i < 6; ++i) {
      builder.addFace(a[i], 1, 0);
      builder.addFace(b[i], 2, 0);
    }
    ASSERT_TRUE(builder.createMesh(w.mesh.ccStructure("Reversed")));
  }
  combine.setParm("CC Name", "Reversed");
  ASSERT_TRUE(combine.run());
  EXPECT_EQ(countsOf(w.cc("Reversed Combined")), (CellCounts{2, 11, 12}));
  expectClosedOutwardVolumes(w.cc("Reversed Combined"), ia);

  // Only the shared wall selected: it is made twice on the same four vertices.
  const CCStructure& cells = w.cc("Cells");
  for(CCIndex f : cells.cellsOfDimension(2))
    ia[f].selected = cells.cobounds(f).count(CCIndex::INFTY) == 0;
  separate.setParm("Use Face Selection", "Yes");
  separate.setParm("CC Out", "Split");
  ASSERT_TRUE(separate.run());
  EXPECT_EQ(countsOf(w.cc("Split")), (CellCounts{2, 12, 12}));
  separate.setParm("Use Face Selection", "No");
  separate.setParm("2D Mesh", "Yes");
  ASSERT_TRUE(separate.run());
  EXPECT_EQ(countsOf(w.cc("Split")), (CellCounts{0, 12, 16}));

  const QString n = separate.name();
  separate.setParm("Use Face Selection", "Yes");
  EXPECT_EQ(thrown([&] { separate.run(); }),
            n + "::run All faces need to be separated to make a 2D mesh (not just selected faces)");
  separate.setParm("CC Out", "Cells");
  separate.setParm("CC Name", "Cells");
  EXPECT_EQ(thrown([&] { separate.run(); }), n + "::run The output cell complex must not be the input \"Cells\"");
  EXPECT_EQ(countsOf(cells), (CellCounts{2, 11, 12}));

  // Builds that fail are reported and leave the output as it was: a tolerance that merges every
  // corner, and the surface of a complex without volumes.
  const CellCounts split = countsOf(w.cc("Split"));
  Combine3DCells merged(w.setup);
  merged.setParm("CC Name", "Cells");
  merged.setParm("CC Out", "Split");
  merged.setParm("Epsilon", "1000");
  EXPECT_FALSE(merged.run());
  EXPECT_EQ(merged.errorMessage(), merged.name() + "::run The cell complex could not be built");
  CreateSurfaceMesh surface(w.setup);
  surface.setParm("CC Name", "Split");
  surface.setParm("CC Out", "Cells Separated");
  EXPECT_FALSE(surface.run());
  EXPECT_EQ(surface.errorMessage(), surface.name() + "::run The cell complex could not be built");
  EXPECT_EQ(countsOf(w.cc("Split")), split);
  EXPECT_EQ(countsOf(w.cc("Cells Separated")), (CellCounts{2, 12, 16}));
  merged.setParm("CC Out", "");
  EXPECT_FALSE(merged.run());
  EXPECT_FALSE(w.mesh.exists("Cells Combined"));
}

// Grids of n x n x n unit cubes with only the walls between layers selected: exactly those are
// made twice, every other wall stays shared. The builder forgets each selected wall after its
// first volume, which must not hide the walls still held from the volumes that follow.
TEST(Separate3DCells, OnlySelectedWallsOfCubeGridsSplit)
{
  StackMesh world;
  Separate3DCells separate(world.setup);
  for(const int n : {7, 11, 15}) {
    SCOPED_TRACE(n);
    AttrMap<CCIndex, CCIndexData> ia;
    CCStructure grid(3);
    {
      MeshBuilder builder(ia, 3, 1e-10);
      int label = 1;
      for(int z = 0; z < n; ++z)
        for(int y = 0; y < n; ++y)
          for(int x = 0; x < n; ++x) {
            const auto p = [&](int dx, int dy, int dz) { return P3(x + dx, y + dy, z + dz); };
            for(const auto& f : std::vector<std::vector<P3>>{
                  {p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)}, {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)},
                  {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)}, {p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0)},
                  {p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)}, {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)}})
              builder.addFace(f, label, 0);
            ++label;
          }
      ASSERT_TRUE(builder.createMesh(grid));
    }
    std::size_t selected = 0, shared = 0;
    for(CCIndex f : grid.cellsOfDimension(2)) {
      const std::vector<CCIndex> corners = grid.faceVertices(f);
      const bool inside = grid.cobounds(f).count(CCIndex::INFTY) == 0;
      const bool level = std::all_of(corners.begin(), corners.end(),
                                     [&](CCIndex v) { return ia[v].pos.z() == ia[corners[0]].pos.z(); });
      ia[f].selected = inside && level;
      selected += ia[f].selected;
      shared += inside && !level;
    }
    ASSERT_EQ(selected, std::size_t((n - 1) * n * n));

    CCStructure split(3);
    ASSERT_TRUE(separate.run(grid, split, ia, true));
    EXPECT_EQ(countsOf(split), (CellCounts{grid.cellsOfDimension(3).size(), grid.cellsOfDimension(2).size() + selected,
                                           grid.cellsOfDimension(0).size()}));
    std::size_t stillShared = 0;
    for(CCIndex f : split.cellsOfDimension(2))
      stillShared += split.cobounds(f).count(CCIndex::INFTY) == 0;
    EXPECT_EQ(stillShared, shared);
    expectClosedOutwardVolumes(split, ia);
  }
}

TEST(Reduce3DCellEdges, EveryOtherLineVertexGoes)
{
  // Two volumes on either side of a wall in the plane y = 0 whose border runs along x from p0 to
  // p4 and back over the top; c is the wall's inner vertex, a and b the apexes of the volumes.
  World w;
  auto& ia = w.mesh.indexAttr();
  CCStructure& cs = w.mesh.ccStructure("Wall");
  std::vector<P3> loop = {P3(0, 0, 0), P3(1, 0, 0), P3(2, 0, 0), P3(3, 0, 0),
                          P3(4, 0, 0), P3(4, 0, 2), P3(2, 0, 2), P3(0, 0, 2)};
  const P3 c(2, 0, 1), a(2, 1, 1), b(2, -1, 1);
  {
    MeshBuilder builder(ia, 3, 1e-10);
    // The order of the vertices: p1 and p3 are visited first; the merges put the last vertices
    // (b, a) in their places, so that p2 is the first line vertex of the second run.
    for(int i : {1, 3, 2, 0, 4, 5, 6, 7})
      builder.addVertex(loop[std::size_t(i)]);
    for(const P3& p : {c, a, b})
      builder.addVertex(p);
    for(std::size_t k = 0; k < loop.size(); ++k) {
      const P3& p = loop[k];
      const P3& q = loop[(k + 1) % loop.size()];
      builder.addFace({p, q, c}, 1, 2);
      builder.addFace({q, p, a}, 1, 0);
      builder.addFace({p, q, b}, 2, 0);
    }
    ASSERT_TRUE(builder.createMesh(cs));
  }
  expectClosedOutwardVolumes(cs, ia);
  const std::vector<CCIndex>& all = cs.cellsOfDimension(0);
  std::vector<CCIndex> line = {all[0], all[2], all[1]};
  auto present = [&] {
    std::vector<bool> p;
    for(CCIndex v : line)
      p.push_back(std::find(cs.cellsOfDimension(0).begin(), cs.cellsOfDimension(0).end(), v) !=
                  cs.cellsOfDimension(0).end());
    return p;
  };
  w.mesh.setCCName("Wall");
  Reduce3DCellEdges reduce(w.setup);
  ASSERT_TRUE(reduce.run());
  EXPECT_EQ(present(), (std::vector<bool>{false, true, false}));
  expectClosedOutwardVolumes(cs, ia);
  ASSERT_TRUE(reduce.run());
  EXPECT_EQ(present(), (std::vector<bool>{false, false, false}));
  for(CCIndex v : cs.cellsOfDimension(0))
    EXPECT_FALSE(ia[v].selected);
}

TEST(Smooth3DCells, NoPassesOnlyClearsTheSelection)
{
  World w;
  w.labels({2, 1, 1}, {1, 2});
  MeshFromLabels3d(w.setup).run();
  auto& ia = w.mesh.indexAttr();
  const CCStructure& cs = w.cc("Cells");
  const std::vector<P3> before = positions(w.mesh, "Cells");
  ia[cs.cellsOfDimension(0)[3]].selected = ia[cs.cellsOfDimension(2)[0]].selected = true;
  Smooth3DCells smooth(w.setup);
  smooth.setParm("Edge Passes", "0");
  smooth.setParm("Interior Passes", "0");
  ASSERT_TRUE(smooth.run());
  EXPECT_EQ(positions(w.mesh, "Cells"), before);
  for(int d : {0, 2, 3})
    for(CCIndex c : cs.cellsOfDimension(ushort(d)))
      EXPECT_FALSE(ia[c].selected);
  // With passes the walls move, the volumes stay closed.
  smooth.setParm("Edge Passes", "2");
  smooth.setParm("Interior Passes", "2");
  ASSERT_TRUE(smooth.run());
  EXPECT_NE(positions(w.mesh, "Cells"), before);
  expectClosedOutwardVolumes(cs, ia);
  smooth.setParm("Cell Complex", "");
  w.mesh.setCCName("");
  EXPECT_EQ(thrown([&] { smooth.run(); }), smooth.name() + ": No cell complex");
}
