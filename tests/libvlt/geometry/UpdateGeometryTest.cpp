#include "CCTestMeshes.h"

#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"

#include <gtest/gtest.h>

using namespace vlt;
using P3 = Vector<3, double>;

namespace {

void place(CCIndexDataAttr& ia, const cctest::Soup& s, const std::vector<P3>& positions)
{
  for(std::size_t i = 0; i < positions.size(); ++i)
    ia[s.vertices[i]].pos = positions[i];
}

void expectNear(const P3& a, const P3& b, const char* what)
{
  for(int i = 0; i < 3; ++i)
    EXPECT_NEAR(a[i], b[i], 1e-12) << what << " component " << i;
}

}

TEST(UpdateGeometry, CubeFacesVolumesAndNormalsAtOneAndManyThreads)
{
  // Two unit cubes side by side: x from 0 to 2.
  const cctest::Soup s = cctest::twoCubes();
  CCStructure cs;
  ASSERT_TRUE(cctest::build(cs, s));
  std::vector<P3> pos(12);
  for(unsigned k = 0; k < 2; ++k)
    for(unsigned j = 0; j < 2; ++j)
      for(unsigned i = 0; i < 3; ++i)
        pos[i + 3 * j + 6 * k] = P3(i, j, k);

  for(int threads : {1, 4}) {
    vltSetOmpNumThreads(threads);
    CCIndexDataAttr ia;
    place(ia, s, pos);
    ia[s.faces[0]].label = 7;  // other fields of a record stay
    ASSERT_TRUE(updateGeometry(cs, ia));

    const CCIndexData& bottomA = ia[s.faces[0]];
    expectNear(bottomA.pos, P3(0.5, 0.5, 0.0), "bottom centre");
    EXPECT_NEAR(bottomA.measure, 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(bottomA.nrml[2]), 1.0, 1e-12);
    EXPECT_EQ(bottomA.label, 7);

    for(int v = 0; v < 2; ++v) {
      const CCIndexData& vol = ia[s.volumes[v]];
      expectNear(vol.pos, P3(0.5 + v, 0.5, 0.5), "volume centroid");
      EXPECT_NEAR(vol.measure, 1.0, 1e-12);
      const CCIndexData again = cellCentroidData(s.volumes[v], cs, ia);
      EXPECT_NEAR(again.measure, 1.0, 1e-12);
    }
    // A corner's normal is the mean of three axis normals: unit length, equal components.
    const P3 n = ia[s.vertices[0]].nrml;
    EXPECT_NEAR(norm(n), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(n[0]), std::fabs(n[1]), 1e-12);
    EXPECT_NEAR(std::fabs(n[1]), std::fabs(n[2]), 1e-12);

    const auto ends = cs.edgeBounds(cs.cellsOfDimension(1)[0]);
    const CCIndexData edge = cellCentroidData(cs.cellsOfDimension(1)[0], cs, ia);
    EXPECT_NEAR(edge.measure, norm(ia[ends.first].pos - ia[ends.second].pos), 1e-12);
  }
  vltSetOmpNumThreads(1);
}

TEST(UpdateGeometry, DegenerateFaceGetsZeroNormalAndAreaNotNaN)
{
  const cctest::Soup s = cctest::tetrahedron();
  CCStructure cs;
  ASSERT_TRUE(cctest::build(cs, s));
  CCIndexDataAttr ia;
  // Every vertex in one point: all faces are degenerate.
  place(ia, s, {P3(1, 2, 3), P3(1, 2, 3), P3(1, 2, 3), P3(1, 2, 3)});
  ASSERT_TRUE(updateGeometry(cs, ia));
  for(CCIndex f : s.faces) {
    EXPECT_EQ(ia[f].measure, 0.0);
    EXPECT_EQ(ia[f].nrml, P3());
    expectNear(ia[f].pos, P3(1, 2, 3), "centre");
  }
  for(CCIndex v : s.vertices)
    EXPECT_EQ(ia[v].nrml, P3());
}

TEST(UpdateGeometry, TriangleAreaAndCentre)
{
  const cctest::Soup s = cctest::tetrahedron();
  CCStructure cs;
  ASSERT_TRUE(cctest::build(cs, s));
  CCIndexDataAttr ia;
  place(ia, s, {P3(0, 0, 0), P3(3, 0, 0), P3(0, 3, 0), P3(0, 0, 3)});
  ASSERT_TRUE(updateGeometry(cs, ia));
  // Face {0, 2, 1} lies in z = 0.
  const CCIndexData& f = ia[s.faces[0]];
  EXPECT_NEAR(f.measure, 4.5, 1e-12);
  expectNear(f.pos, P3(1, 1, 0), "triangle centre");
  EXPECT_NEAR(std::fabs(f.nrml[2]), 1.0, 1e-12);
}
