// The voxel edits' geometry: the clip slabs as the edits test them, the brush dab's runs of voxels
// against a test of every voxel, the kept box and relabelling.

#include "algo/VoxelEdit.h"
#include "data/Clip.h"

#include <QGLViewer/frame.h>

#include <gtest/gtest.h>

#include <random>

using namespace vlt;
using V3 = Vector<3, double>;
using Box = BoundingBox<3, int>;

namespace {

// The second corner is exclusive, as in the boxes built by `everyVoxel`.
Box box(int x0, int y0, int z0, int x1, int y1, int z1) { return Box(Vector<3, int>(x0, y0, z0), Vector<3, int>(x1, y1, z1)); }

qglviewer::Vec qvec(const V3& v) { return qglviewer::Vec(v[0], v[1], v[2]); }

// The voxels that a test of each one takes, and their box.
BoundingBox<3, int> everyVoxel(const VoxelPlacement& at, const VoxelDab* dab, const VoxelSlabs& slabs,
                               std::vector<std::uint16_t>& out, std::uint16_t value)
{
  BoundingBox<3, int> box;
  for(unsigned z = 0; z < at.size[2]; ++z)
    for(unsigned y = 0; y < at.size[1]; ++y)
      for(unsigned x = 0; x < at.size[0]; ++x) {
        // The centre alone decides: a voxel is taken whole or not at all, however much of it lies
        // inside.
        const V3 p = at.centre(x, y, z);
        // A null dab leaves only the slabs to decide, which is how the clip box is checked further
        // down.
        if((dab && !dab->holds(p)) || !slabs.keeps(p))
          continue;
        // x runs fastest, then y, then z. In a volume of 23 x 17 x 19, voxel (1, 2, 3) is at (3 x
        // 17 + 2) x 23 + 1 = 1220.
        out[(std::size_t(z) * at.size[1] + y) * at.size[0] + x] = value;
        box |= BoundingBox<3, int>(Vector<3, int>(x, y, z), Vector<3, int>(x + 1, y + 1, z + 1));
      }
  return box;
}

}

TEST(VoxelSlabs, KeepStrictlyWithinHalfTheWidthAsDrawn)
{
  Clip clip(0);
  clip.enabled = true;
  clip.width = 4.f;
  // The length of 3 must not count: unscaled, the point at 11.999 would measure 5.997 from the
  // plane and be dropped, though it is within 2.
  clip.normal = {{3.f, 0.f, 0.f}};  // drawn across the unit normal
  clip.frame.setPosition(10, 0, 0);
  qglviewer::Frame display;
  VoxelSlabs slabs;
  slabs.add(clip, display);
  // A width of 4 about x = 10 keeps 8 < x < 12, and both ends are out.
  const struct {
    double x;
    bool kept;
  } points[] = {{10, true}, {11.999, true}, {12, false}, {8.001, true}, {8, false}, {13, false}};
  for(const auto& p : points)
    EXPECT_EQ(slabs.keeps(V3(p.x, 5, -7)), p.kept) << p.x;

  // A clip that is not enabled adds no slab.
  Clip off(1);
  VoxelSlabs none;
  none.add(off, display);
  EXPECT_TRUE(none.empty());

  // Turned and moved frames on both sides: the test over display points is the one over their
  // world positions.
  clip.frame.setPosition(1, -1, 0.5);
  clip.frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(1, 2, 0.5), 0.7));
  clip.normal = {{1.f, -2.f, 0.5f}};
  display.setPosition(-3, 4, 2);
  display.setOrientation(qglviewer::Quaternion(qglviewer::Vec(0.2, 1, -1), 1.1));
  VoxelSlabs turned;
  turned.add(clip, display);
  // The normal is a direction, so it goes from the clip's frame to the world by rotation only,
  // whereas the plane's point `o` is moved as well.
  const qglviewer::Vec n = clip.frame.inverseTransformOf(qglviewer::Vec(1, -2, 0.5)).unit();
  const qglviewer::Vec o = clip.frame.position();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-8, 8);
  int kept = 0;
  for(int i = 0; i < 2000; ++i) {
    const V3 p(u(rng), u(rng), u(rng));
    // Takes the display point to the world, then measures its signed distance along the unit
    // normal from the plane through `o`; half the width is still 2.
    const double d = (display.inverseCoordinatesOf(qvec(p)) - o) * n;
    EXPECT_EQ(turned.keeps(p), std::abs(d) < 2.0) << p;
    kept += turned.keeps(p);
  }
  // Both sides would also agree if every point were rejected, so a fair number must be kept.
  EXPECT_GT(kept, 100);
}

TEST(VoxelDab, WritesTheVoxelsATestOfEachTakes)
{
  // Sizes, steps and scales differ on each axis, so that mixing up two axes changes the result.
  VoxelPlacement at;
  at.size = Vector<3, unsigned>(23, 17, 19);
  at.step = V3(1.3, 0.8, 2.1);
  at.origin = V3(-15, -6, -20);
  at.scale = V3(1.1, 0.9, 1.0);
  Clip clip(2);
  clip.enabled = true;
  clip.width = 9.f;
  clip.normal = {{0.3f, 0.2f, 1.f}};
  clip.frame.setPosition(1, 0, 2);
  qglviewer::Frame display;
  display.setOrientation(qglviewer::Quaternion(qglviewer::Vec(1, 1, 0), 0.4));
  VoxelSlabs slab;
  slab.add(clip, display);

  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  const std::size_t n = std::size_t(at.size[0]) * at.size[1] * at.size[2];
  int nonEmpty = 0;
  for(int i = 0; i < 40; ++i) {
    VoxelDab dab;
    dab.ball = i % 2 == 0;
    // Between 2 and 14, as `u` gives -1 to 1: a draw of 0 makes 2 + 6 x 1 = 8.
    dab.radius = 2.0 + 6.0 * (u(rng) + 1.0);
    dab.centre = V3(12 * u(rng), 8 * u(rng), 15 * u(rng));
    // Screen axes of a turned camera.
    const qglviewer::Quaternion q(qglviewer::Vec(u(rng), u(rng), u(rng)), 3 * u(rng));
    // A rotation keeps the three axes perpendicular and of unit length.
    const auto axis = [&q](double x, double y, double z) {
      const qglviewer::Vec v = q.rotate(qglviewer::Vec(x, y, z));
      return V3(v.x, v.y, v.z);
    };
    dab.x = axis(1, 0, 0);
    dab.y = axis(0, 1, 0);
    dab.z = axis(0, 0, 1);
    // Every third dab is clipped. Both branches yield a temporary, which the reference keeps alive
    // for the rest of the pass.
    const VoxelSlabs& slabs = i % 3 == 0 ? slab : VoxelSlabs();
    std::vector<std::uint16_t> got(n, 1), want(n, 1);
    // The last argument cycles through 1 to 4 and must not affect the voxels or the box.
    const Box painted = paintVoxelDab(got.data(), at, dab, slabs, 9, i % 4 + 1);
    const Box wantBox = everyVoxel(at, &dab, slabs, want, 9);
    ASSERT_EQ(got, want) << "dab " << i << (dab.ball ? " (ball)" : " (column)");
    EXPECT_EQ(painted, wantBox) << "dab " << i;
    nonEmpty += !painted.empty();
  }
  EXPECT_GT(nonEmpty, 20);

  std::vector<std::uint16_t> untouched(n, 1);
  VoxelDab none;
  EXPECT_TRUE(paintVoxelDab(untouched.data(), at, none, slab, 9, 4).empty()) << "a radius of 0 holds nothing";
  EXPECT_EQ(untouched, std::vector<std::uint16_t>(n, 1));

  // The clip box: what the slab keeps; everything without slabs.
  std::vector<std::uint16_t> scratch(n, 0);
  // `everyVoxel` always writes, so it gets a scratch volume; only its box is compared.
  EXPECT_EQ(voxelsKeptBy(at, slab, 4), everyVoxel(at, nullptr, slab, scratch, 1));
  EXPECT_EQ(voxelsKeptBy(at, VoxelSlabs(), 4), box(0, 0, 0, 23, 17, 19));
  // Moves the plane by about 0.28 x 500 = 140 along its unit normal, far beyond the half width of
  // 4.5 and the extent of the volume.
  clip.frame.setPosition(500, 0, 0);
  VoxelSlabs away;
  away.add(clip, display);
  EXPECT_TRUE(voxelsKeptBy(at, away, 4).empty());
}

TEST(VoxelRelabel, ReplacesOneValueEverywhere)
{
  const Vector<3, unsigned> size(4, 3, 2);
  std::vector<std::uint16_t> v(24, 0);
  v[1] = v[13] = v[14] = 5;  // (1, 0, 0), (1, 0, 1), (2, 0, 1)
  // Voxel 22 is (2, 2, 1) and already holds the new value, so it must stay outside the returned
  // box.
  v[22] = 6;
  // The box spans just the changed voxels: x 1 to 2, y 0 and z 0 to 1, with exclusive ends (3, 1,
  // 2).
  EXPECT_EQ(replaceVoxelValue(v.data(), size, 5, 6, 3), box(1, 0, 0, 3, 1, 2));
  std::vector<std::uint16_t> want(24, 0);
  want[1] = want[13] = want[14] = want[22] = 6;
  EXPECT_EQ(v, want);
  // Four voxels hold 6, but replacing a value by itself changes none of them, so the box is empty.
  EXPECT_TRUE(replaceVoxelValue(v.data(), size, 6, 6, 3).empty());
  EXPECT_TRUE(replaceVoxelValue(v.data(), size, 5, 0, 3).empty()) << "no voxel holds 5 any more";
  EXPECT_EQ(v, want);
}
