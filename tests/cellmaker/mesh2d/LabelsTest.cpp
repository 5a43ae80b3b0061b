// Meshes from label images: one face per label along the pixel sides.

#include "Mesh2DTestUtil.h"
#include "StackMesh.h"

#include "CellMakerMesh2D.hpp"

#include "base/Progress.h"
#include "base/UserCancel.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

// The image as the current store of the world's stack (x fastest, `slices` copies of it).
void setImage(StackMesh& world, unsigned nx, unsigned ny, const std::vector<ushort>& pixels, unsigned slices = 1)
{
  // The store is fetched and filled after the stack has its size, because the copies below write
  // to offsets that must already lie inside its data.
  world.stack.setSize(Vector<3, unsigned>(nx, ny, slices));
  Store& store = *world.stack.getStore("Labels", Stack::CreateStore);
  world.stack.setCurrentStoreName("Labels");
  // Slice z starts at offset z * nx * ny, so pixels must hold exactly nx * ny values. A longer
  // vector would spill into the next slice and, on the last one, past the end of the store.
  for(unsigned z = 0; z < slices; ++z)
    std::copy(pixels.begin(), pixels.end(), store.data().begin() + z * nx * ny);
}

// Per label, the edges of its outline: those in one face of the label, not between two of them.
std::map<int, std::size_t> boundarySizes(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia)
{
  std::map<int, std::size_t> n;
  for(CCIndex e : cs.cellsOfDimension(1)) {
    // Counts, at one edge, the faces that carry each label. An edge between labels 1 and 2 gives
    // both a count of 1 and so goes into both outlines, while an edge between two faces of label 1
    // gives a count of 2 and is left out.
    std::map<int, int> faces;
    for(CCIndex f : cs.incidentCells(e, 2))
      ++faces[ia[f].label];
    for(const auto& f : faces)
      if(f.second == 1)
        ++n[f.first];
  }
  return n;
}

// The face's area from its oriented boundary edges (outlines one way, holes the other).
double boundaryArea(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia, CCIndex f)
{
  double a = 0;
  // The sum needs the direction of each edge but not their order, so a face with a hole works
  // without walking its loops one after the other: the hole's edges run the other way and subtract
  // their area.
  for(const auto& e : cs.boundary(+f)) {
    CCIndex from, to;
    // Taken along the edge's positive direction, the vertex whose orientation differs from that of
    // the edge in this face is the start. An edge that the face uses backwards therefore swaps its
    // ends.
    for(const auto& v : cs.boundary(+e.cell))
      (v.orientation != e.orientation ? from : to) = v.cell;
    const P3 p = ia[from].pos, q = ia[to].pos;
    a += p.x() * q.y() - q.x() * p.y();
  }
  return a / 2;
}

} // namespace

// The counts are vertices, edges and faces, and the sides are outline edges per label. Straight
// runs keep a vertex at each pixel corner: the block with a hole has 12 outer and 4 inner sides,
// hence 16 edges and 16 vertices. In the ring case the seven single-pixel faces meet along 6 sides
// that are in no outline, so 24 outline edges and those 6 make 30.
TEST(MeshFromLabels, FixturesGiveTheirCounts)
{
  const struct {
    const char* what;
    unsigned nx, ny;
    std::vector<ushort> pixels;
    std::vector<std::size_t> counts;
    std::map<int, std::size_t> sides;
  } cases[] = {
    {"background only", 2, 2, {0, 0, 0, 0}, {0, 0, 0}, {}},
    {"one pixel", 1, 1, {5}, {4, 4, 1}, {{5, 4}}},
    {"two labels side by side", 2, 1, {1, 2}, {6, 7, 2}, {{1, 4}, {2, 4}}},
    {"block with a hole", 3, 3, {1, 1, 1, 1, 0, 1, 1, 1, 1}, {16, 16, 1}, {{1, 16}}},
    // Pixels that touch only at a corner: one face each, sharing the corner's vertex.
    {"corner contact", 2, 2, {3, 0, 0, 3}, {7, 8, 2}, {{3, 8}}},
    {"checkerboard", 2, 2, {1, 2, 2, 1}, {9, 12, 4}, {{1, 8}, {2, 8}}},
    // A ring closed only through a corner: its piece becomes one face per pixel; the three
    // pixels beyond the corners are one face.
    {"ring closed through a corner", 4, 4, {1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1}, {21, 30, 8}, {{1, 24}}},
    {"column 1 1 2", 1, 3, {1, 1, 2}, {8, 9, 2}, {{1, 6}, {2, 4}}},
  };
  for(const auto& c : cases) {
    // A new world per case keeps the complex and the labels of one image from reaching the next.
    StackMesh world;
    setImage(world, c.nx, c.ny, c.pixels);
    MeshFromLabels2d labels(world.setup);
    ASSERT_TRUE(labels.run()) << c.what;
    const CCStructure& cs = world.mesh.ccStructure("Cells");
    EXPECT_EQ(cellCounts(cs), c.counts) << c.what;
    EXPECT_EQ(boundarySizes(cs, world.mesh.indexAttr()), c.sides) << c.what;
    EXPECT_EQ(world.mesh.ccName(), "Cells");
  }
}

TEST(MeshFromLabels, SharedSidesAreOneEdgeWalkedBothWays)
{
  StackMesh world;
  setImage(world, 2, 1, {1, 2});
  MeshFromLabels2d labels(world.setup);
  ASSERT_TRUE(labels.run());
  const CCStructure& cs = world.mesh.ccStructure("Cells");
  // Two separate squares would have 8 edges. Here the side between the pixels is one edge held by
  // both faces, which leaves 7 edges and a single inner one.
  ASSERT_EQ(innerEdges(cs), 1u);
  for(CCIndex e : cs.cellsOfDimension(1))
    if(cs.cobounds(e).size() == 2) {
      const auto faces = cs.coboundary(+e);
      ASSERT_EQ(faces.size(), 2u);
      // Two neighbouring outlines that go round in the same sense must follow their common side in
      // opposite directions. Equal orientations would mean that one of the faces is flipped.
      EXPECT_NE(faces.begin()->orientation, std::next(faces.begin())->orientation);
    }
  // Both outlines run counter-clockwise.
  const auto& ia = world.mesh.indexAttr();
  // The sign matters as much as the size: a clockwise outline would give -1.
  EXPECT_DOUBLE_EQ(boundaryArea(cs, ia, cs.cellsOfDimension(2)[0]), 1.0);
  EXPECT_DOUBLE_EQ(boundaryArea(cs, ia, cs.cellsOfDimension(2)[1]), 1.0);
}

TEST(MeshFromLabels, CornersLieOnThePixelGridOfTheFirstSlice)
{
  StackMesh world;
  world.stack.setOrigin(P3(10, 20, 0));
  world.stack.setStep(P3(0.5, 0.5, 1));
  // Pixel (2, 3) of the first slice; the second slice differs, and only the first is read.
  std::vector<ushort> pixels(16, 0);
  // With x fastest and four pixels to a row, pixel (2, 3) is entry 2 + 3 * 4 = 14.
  pixels[2 + 3 * 4] = 7;
  setImage(world, 4, 4, pixels, 2);
  // Entries 16 and up are the second slice. Filling it with label 9 makes a read from the wrong
  // slice show up as an extra label in the outline counts.
  std::fill(world.stack.getStore("Labels")->data().begin() + 16, world.stack.getStore("Labels")->data().end(), 9);
  MeshFromLabels2d labels(world.setup);
  ASSERT_TRUE(labels.run());
  const CCStructure& cs = world.mesh.ccStructure("Cells");
  ASSERT_EQ(boundarySizes(cs, world.mesh.indexAttr()), (std::map<int, std::size_t>{{7, 4}}));
  std::set<P3> positions;
  for(CCIndex v : cs.cellsOfDimension(0))
    positions.insert(world.mesh.indexAttr()[v].pos);
  // The left side is at 10 + 2 * 0.5 = 11 and the lower one at 20 + 3 * 0.5 = 21.5, with the
  // opposite sides one step of 0.5 further. These values are exact in binary, so the positions can
  // be compared without a tolerance.
  EXPECT_EQ(positions, (std::set<P3>{P3(11, 21.5, 0), P3(11.5, 21.5, 0), P3(11, 22, 0), P3(11.5, 22, 0)}));
}

TEST(MeshFromLabels, RandomImageMatchesNumpyAndRegionprops)
{
  StackMesh world;
  world.stack.setStep(P3(0.25, 0.5, 1));
  // The generator and its seed are fixed and the values are reduced by a plain remainder, so the
  // image is the same on each platform. Labels run from 0 to 5, with 0 as the background.
  std::mt19937 rng(7);
  std::vector<ushort> pixels(64 * 64);
  for(ushort& p : pixels)
    p = ushort(rng() % 6);
  setImage(world, 64, 64, pixels);
  MeshFromLabels2d labels(world.setup);
  ASSERT_TRUE(labels.run());
  QJsonArray image;
  for(ushort p : pixels)
    image.append(int(p));
  const OracleResult r =
    mesh2dOracle("labels", {{"size", QJsonArray{64, 64}}, {"labels", image}, {"step", QJsonArray{0.25, 0.5}}});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject want = r.json();
  const CCStructure& cs = world.mesh.ccStructure("Cells");
  const auto& ia = world.mesh.indexAttr();
  const std::map<int, std::size_t> sides = boundarySizes(cs, ia);
  ASSERT_EQ(int(sides.size()), want["labels"].toArray().size());
  // One label has many separate faces in a random image, so their areas are added up before they
  // are compared with the single number per label from the script.
  std::map<int, double> area;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const double a = boundaryArea(cs, ia, f);
    EXPECT_GT(a, 0);
    area[ia[f].label] += a;
  }
  for(int i = 0; i < want["labels"].toArray().size(); ++i) {
    const int label = want["labels"].toArray()[i].toInt();
    // The lookup by at() throws for an unknown label, so two label sets of equal size but
    // different members still fail the test.
    EXPECT_EQ(int(sides.at(label)), want["sides"].toArray()[i].toInt()) << label;
    EXPECT_NEAR(area.at(label), want["areas"].toArray()[i].toDouble(), 1e-9) << label;
  }
}

TEST(MeshFromLabels, CancelAndRefusalsLeaveTheComplex)
{
  StackMesh world;
  setImage(world, 2, 2, {1, 2, 3, 4});
  CCStructure& cs = world.mesh.ccStructure("Cells");
  cs = CCStructure(2);
  // One lone vertex serves as a marker. A run that got through would replace it by the four-pixel
  // mesh, so the counts 1, 0, 0 prove that the complex was left alone.
  cs.addCell(CCIndexFactory.getIndex(), {});
  MeshFromLabels2d labels(world.setup);
  progressCancel();
  EXPECT_THROW(labels.run(), UserCancelException);
  // The cancel request has to be cleared, or the runs below could end with the cancel exception
  // instead of the messages they are checked for.
  progressClearCancel();
  EXPECT_EQ(cellCounts(world.mesh.ccStructure("Cells")), (std::vector<std::size_t>{1, 0, 0}));

  const QString name = labels.name();
  labels.setParm("Store", "Missing");
  EXPECT_EQ(thrown([&] { labels.run(); }), name + "::run No current store or bad store name: Missing");
  // The bad store name is taken back first, so the next message can only be about the stack.
  labels.setParm("Store", "");
  labels.setParm("Stack", "Nowhere");
  EXPECT_EQ(thrown([&] { labels.run(); }), name + "::run No current stack or bad stack name: Nowhere");
  EXPECT_EQ(cellCounts(world.mesh.ccStructure("Cells")), (std::vector<std::size_t>{1, 0, 0}));
}

TEST(MeshFromLabels, EdgeTableAndSharedEdges)
{
  std::vector<CCIndex> edges;
  std::vector<std::pair<unsigned, unsigned>> ends;
  std::unordered_map<std::pair<unsigned, unsigned>, unsigned, UnsignedPairHash> table;
  // The table keys an edge by its two ends with the smaller one first. Asking for (4, 2) stores
  // (2, 4) as edge 0, and asking for (2, 4) later finds that same entry instead of adding a third
  // edge.
  EXPECT_EQ(getEdge(4, 2, edges, ends, table), 0u);
  EXPECT_EQ(getEdge(2, 5, edges, ends, table), 1u);
  EXPECT_EQ(getEdge(2, 4, edges, ends, table), 0u);
  EXPECT_EQ(edges.size(), 2u);
  EXPECT_EQ(ends, (std::vector<std::pair<unsigned, unsigned>>{{2, 4}, {2, 5}}));
  EXPECT_NE(edges[0], edges[1]);

  const CCIndex a = CCIndexFactory.getIndex(), b = CCIndexFactory.getIndex(), c = CCIndexFactory.getIndex();
  // A shared edge counts when the second path walks it against the first: b to c here and c to b
  // there. The same pair in the same direction does not count, and a path of fewer than two
  // entries has no pair at all.
  EXPECT_TRUE(sharedEdgeExists({a, b, c}, {c, b}));
  EXPECT_FALSE(sharedEdgeExists({a, b, c}, {b, c}));
  // Open paths: the pair from the last entry back to the first does not count.
  EXPECT_FALSE(sharedEdgeExists({a, b, c}, {a, c}));
  EXPECT_FALSE(sharedEdgeExists({a}, {a}));
  EXPECT_FALSE(sharedEdgeExists({}, {b, a}));
}
