// Splitting a 3-D cell by a plane, and turning the plane.

#include "CgalVolume.h"
#include "TissueTestUtil.h"

#include "CCDivideCell.hpp"

#include <array>

using namespace tissuetest;
using vlt::SplittingPlane;

namespace {

using Split = vlt::ccf::SplitStructG<CCIndex>;

struct Volume {
  explicit Volume(const std::vector<Polygon>& faces) : built(buildVolume(cs, ia, faces)), cell(built.volumes[0]) {}

  P3 pos(CCIndex v) const { return static_cast<const IndexAttr&>(ia)[v].pos; }

  // The closed surface of a volume, its faces turned outward and cut into fans.
  double cgalVolumeOf(CCIndex volume) const
  {
    std::vector<P3> points;
    std::map<CCIndex, unsigned> number;
    std::vector<std::array<unsigned, 3>> triangles;
    for(CCIndex f : cs.bounds(volume)) {
      std::vector<CCIndex> vs = cs.faceVertices(f);
      if(cs.ro(f, volume) == vlt::ccf::NEG)
        std::reverse(vs.begin(), vs.end());
      std::vector<unsigned> corner;
      for(CCIndex v : vs) {
        // Faces share their corner numbers, so the triangles join into one closed surface; a
        // separate point per face corner would leave its edges open.
        if(!number.count(v)) {
          number[v] = unsigned(points.size());
          points.push_back(pos(v));
        }
        corner.push_back(number[v]);
      }
      // A quad 0, 1, 2, 3 becomes (0, 1, 2) and (0, 2, 3). The fan covers a face without overlap
      // when the whole face can be seen from its first corner, as in a convex one.
      for(std::size_t i = 1; i + 1 < corner.size(); ++i)
        triangles.push_back({corner[0], corner[i], corner[i + 1]});
    }
    return cgalVolume(points, triangles);
  }

  unsigned count(unsigned short d) const { return cs.cellCount(d); }

  // Has to stay ahead of built and cell: members are initialized in the order of declaration, and
  // buildVolume fills cs and ia.
  vlt::CCStructure cs = vlt::CCStructure(3);
  IndexAttr ia;
  Built built;
  CCIndex cell;
};

std::vector<Polygon> unitCube() { return prism(rectangle(0, 0, 1, 1), 1); }

P3 centroidOf(const Volume& v, CCIndex cell) { return vlt::cellCentroidData(cell, v.cs, v.ia).pos; }

} // namespace

TEST(SplitVolume, UnitCubeByAPlaneAcrossX)
{
  struct Case {
    const char* name;
    P3 normal;
    double childPSide; // sign of childP's centroid's x - 0.5
  };
  // The normal points to childP's side. Of the plane's point just x = 0.5 counts, since the normal
  // has no y or z part.
  const Case cases[] = {
    {"normal +x: childP beyond x = 0.5", P3(1, 0, 0), 1},
    {"normal -x: childP below x = 0.5", P3(-1, 0, 0), -1},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Volume cube(unitCube());
    const std::set<CCIndex> oldVertices(cube.built.vertices.begin(), cube.built.vertices.end());
    Split split;
    ASSERT_TRUE(vlt::splitVolume(cube.cs, cube.ia, cube.cell, SplittingPlane{c.normal, P3(0.5, 0.3, 0.9)}, split,
                                 false, nullptr));
    EXPECT_EQ(split.parent, cube.cell);
    // Four edges along x are cut: 8 + 4 vertices, 12 + 4 edges plus 4 round the wall, 6 + 4 faces
    // plus the wall.
    EXPECT_EQ(cube.count(0), 12u);
    EXPECT_EQ(cube.count(1), 20u);
    EXPECT_EQ(cube.count(2), 11u);
    EXPECT_EQ(cube.count(3), 2u);
    // The wall is the square of the four edge midpoints at x = 0.5.
    const std::vector<CCIndex> wall = cube.cs.faceVertices(split.membrane);
    ASSERT_EQ(wall.size(), 4u);
    std::set<std::pair<double, double>> corners;
    for(CCIndex v : wall) {
      EXPECT_EQ(oldVertices.count(v), 0u);
      EXPECT_EQ(cube.pos(v)[0], 0.5);
      corners.insert({cube.pos(v)[1], cube.pos(v)[2]});
    }
    EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // The halves' centroids lie at x = 0.75 and x = 0.25; multiplying by the sign gives +0.25 in
    // both cases.
    EXPECT_NEAR((centroidOf(cube, split.childP)[0] - 0.5) * c.childPSide, 0.25, 1e-12);
    EXPECT_TRUE(cube.cs.incident(split.membrane, split.childP));
    EXPECT_EQ(cube.cs.ro(split.membrane, split.childP), vlt::ccf::POS);
    if(!haveCgal())
      continue;
    EXPECT_NEAR(cube.cgalVolumeOf(split.childP), 0.5, 1e-12);
    EXPECT_NEAR(cube.cgalVolumeOf(split.childN), 0.5, 1e-12);
  }
  if(!haveCgal())
    GTEST_SKIP() << "CGAL is missing: the halves' volumes were not checked";
}

TEST(SplitVolume, QuadFlagTriangulatesTheSplitFaces)
{
  Volume cube(unitCube());
  Split split;
  ASSERT_TRUE(vlt::splitVolume(cube.cs, cube.ia, cube.cell, SplittingPlane{P3(1, 0, 0), P3(0.5, 0, 0)}, split, true,
                               nullptr));
  unsigned triangles = 0, quads = 0;
  for(CCIndex f : cube.cs.cellsOfDimension(2))
    (cube.cs.faceVertices(f).size() == 3 ? triangles : quads)++;
  // The plane cuts four faces into eight quads, and two triangles for each of them make 16.
  EXPECT_EQ(triangles, 16u);
  // The two faces at x = 0 and x = 1 and the wall.
  EXPECT_EQ(quads, 3u);
  EXPECT_EQ(cube.cs.faceVertices(split.membrane).size(), 4u);
  if(haveCgal()) {
    EXPECT_NEAR(cube.cgalVolumeOf(split.childP), 0.5, 1e-12);
    EXPECT_NEAR(cube.cgalVolumeOf(split.childN), 0.5, 1e-12);
  }
}

TEST(SplitVolume, PlaneThroughAnEdgeUsesItsVertices)
{
  // x + y / 4 = 1 runs through the edge x = 1, y = 0 and cuts off the prism over the triangle
  // (1, 0), (1, 1), (0.75, 1).
  Volume cube(unitCube());
  RecordingHook hook;
  Split split;
  ASSERT_TRUE(vlt::splitVolume(cube.cs, cube.ia, cube.cell, SplittingPlane{P3(1, 0.25, 0), P3(1, 0, 0)}, split, false,
                               &hook));
  // Two new vertices, on the edges y = 1 at z = 0 and z = 1, each placed as the hook is told.
  EXPECT_EQ(cube.count(0), 10u);
  // Traced by dimension: the bottom face brings a new vertex (1) and its split (2), the top face
  // the same, the back face finds both its points in place (2), and the volume comes last (3).
  std::vector<unsigned short> dims;
  for(const RecordingHook::Call& c : hook.calls) {
    dims.push_back(c.dim);
    if(c.dim != 1)
      continue;
    const P3 p = cube.pos(c.ss.membrane);
    // s is the fraction of the way from a to b, so 0 stands for a and 1 for b.
    EXPECT_LT((p - ((1 - c.s) * cube.pos(c.a) + c.s * cube.pos(c.b))).norm(), 1e-12);
    EXPECT_NEAR(p[0], 0.75, 1e-12);
    EXPECT_EQ(p[1], 1.0);
  }
  // The bottom, top and back faces are split, in this order; the front face holds the edge.
  EXPECT_EQ(dims, (std::vector<unsigned short>{1, 2, 1, 2, 2, 3}));
  EXPECT_EQ(hook.calls.back().ss.childP, split.childP);
  EXPECT_EQ(cube.cs.faceVertices(split.membrane).size(), 4u);
  // The prism's base is 1/2 * 0.25 * 1 = 0.125 and its height 1. childP is the part where x + y /
  // 4 exceeds 1.
  EXPECT_NEAR(vlt::cellCentroidData(split.childP, cube.cs, cube.ia).measure, 0.125, 1e-12);
  EXPECT_NEAR(vlt::cellCentroidData(split.childN, cube.cs, cube.ia).measure, 0.875, 1e-12);
  if(haveCgal()) {
    EXPECT_NEAR(cube.cgalVolumeOf(split.childP), 0.125, 1e-12);
    EXPECT_NEAR(cube.cgalVolumeOf(split.childN), 0.875, 1e-12);
  }
}

TEST(SplitVolume, PlanesThatDoNotCutChangeNothing)
{
  struct Case {
    const char* name;
    SplittingPlane plane;
    const char* thrown; // "" for a plain false
  };
  // The chevron (0, 0), (2, 0), (2, 2), (1, 1), (0, 2): the line y = 1 crosses its sides x = 2 and
  // x = 0 and touches the notch (1, 1) from the negative side.
  const Polygon chevron{P3(0, 0, 0), P3(2, 0, 0), P3(2, 2, 0), P3(1, 1, 0), P3(0, 2, 0)};
  // Planes that leave the whole cube on one side give false. The diagonal plane does pass through
  // the inside, but meets the bottom and top at two corners that no edge joins, and this throws.
  const Case cases[] = {
    {"beside the cube", SplittingPlane{P3(1, 0, 0), P3(2, 0, 0)}, ""},
    {"touching a face", SplittingPlane{P3(1, 0, 0), P3(1, 0, 0)}, ""},
    {"touching an edge", SplittingPlane{P3(1, 1, 0), P3(1, 1, 0)}, ""},
    {"through a face's diagonal", SplittingPlane{P3(1, -1, 0), P3(0, 0, 0)}, "splitVolume: two points not an edge??"},
    {"crossing the chevron's faces three times", SplittingPlane{P3(0, -1, 0), P3(0, 1, 0)},
     "splitVolume: facePt has 3 vertices"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name picks the shape, so renaming a case must not add or remove the word chevron.
    Volume v(std::string(c.name).find("chevron") != std::string::npos ? prism(chevron, 1) : unitCube());
    const unsigned before = v.cs.cellCount();
    // Four different indices, so that a write to a single field, or a swap of two, would show.
    const CCIndex preset[4] = {vlt::CCIndexFactory.getIndex(), vlt::CCIndexFactory.getIndex(),
                               vlt::CCIndexFactory.getIndex(), vlt::CCIndexFactory.getIndex()};
    Split split(preset[0], preset[1], preset[2], preset[3]);
    if(*c.thrown)
      EXPECT_EQ(thrownText([&] { vlt::splitVolume(v.cs, v.ia, v.cell, c.plane, split, false, nullptr); }), c.thrown);
    else
      EXPECT_FALSE(vlt::splitVolume(v.cs, v.ia, v.cell, c.plane, split, false, nullptr));
    // The count has to hold after an exception as well, with no half-split edges or faces left in
    // the complex.
    EXPECT_EQ(v.cs.cellCount(), before);
    EXPECT_TRUE(split.parent == preset[0] && split.membrane == preset[1] && split.childP == preset[2] &&
                split.childN == preset[3]);
  }

  // A successful split overwrites a preset record.
  Volume cube(unitCube());
  // Taken before the split, and the factory hands out rising indices, so a greater index marks a
  // cell that the split has made.
  const CCIndex preset = vlt::CCIndexFactory.getIndex();
  Split split(preset, preset, preset, preset);
  ASSERT_TRUE(vlt::splitVolume(cube.cs, cube.ia, cube.cell, SplittingPlane{P3(0, 0, 1), P3(0, 0, 0.25)}, split, false,
                               nullptr));
  EXPECT_EQ(split.parent, cube.cell);
  for(CCIndex c : {split.membrane, split.childP, split.childN})
    EXPECT_TRUE(c > preset && cube.cs.hasCell(c));
}

TEST(SplitVolume, RotateTurnsTheNormalClockwiseSeenFromTheAxis)
{
  struct Case {
    P3 axis, normal;
    double angle;
    P3 expected;
  };
  // Angles are in degrees. The axis's length has no effect and the normal's is kept. In the third
  // case the part along the axis stays and the y part turns to -z; in the fourth the normal lies
  // on the axis, so no angle changes it.
  const Case cases[] = {
    {P3(0, 0, 1), P3(1, 0, 0), 90, P3(0, -1, 0)},
    {P3(0, 0, 5), P3(2, 0, 0), 180, P3(-2, 0, 0)},
    {P3(1, 0, 0), P3(1, 1, 0), 90, P3(1, 0, -1)},
    {P3(1, 0, 0), P3(3, 0, 0), 33, P3(3, 0, 0)},
  };
  for(const Case& c : cases) {
    SplittingPlane plane{c.normal, P3(1, 2, 3)};
    plane.rotate(c.axis, c.angle);
    EXPECT_LT((plane.normal - c.expected).norm(), 1e-12) << plane.normal;
    // The turn leaves the plane's point alone, so the plane pivots about it.
    EXPECT_EQ(plane.point, P3(1, 2, 3));
  }
}
