#include "Surfaces.h"

#include "algo/PolygonizeTriangles.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vlt;

namespace {

// A grid of 4 x 4 unit squares in two triangles each, labelled by quadrant: 1 2 below, 3 4 above.
struct Quadrants {
  CCStructure cs;
  CCIndexDataAttr ia;
  std::vector<CCIndex> vertices, faces;
  Quadrants()
  {
    const test::Surface s = test::plane(4, 4, 1.0, 0.0);
    for(const auto& p : s.points) {
      vertices.push_back(CCIndexFactory.getIndex());
      ia[vertices.back()].pos = p;
    }
    for(std::size_t k = 0; k < s.triangles.size(); ++k)
      faces.push_back(CCIndexFactory.getIndex());
    EXPECT_TRUE(ccFromTriangles(cs, vertices, faces, s.triangles));
    EXPECT_TRUE(updateGeometry(cs, ia));
    for(CCIndex f : faces)
      ia[f].label = 1 + int(ia[f].pos[0] / 2) + 2 * int(ia[f].pos[1] / 2);
  }
  CCIndex at(unsigned i, unsigned j) const { return vertices[j * 5 + i]; }
};

} // namespace

TEST(PolygonizeTriangles, OnePolygonPerLabelledRegionWithItsJunctions)
{
  Quadrants q;
  AttrMap<int, int> merge;
  for(int l = 1; l <= 4; ++l)
    merge[l] = l == 2 ? 1 : l;
  const struct {
    const char* what;
    double maxLength;
    const AttrMap<int, int>* map;
    std::map<int, std::size_t> sizes;  // label -> vertices of its polygon
  } cases[] = {
    // A quadrant's junctions: the centre and the two border points where the neighbour changes.
    {"junctions", -1.0, nullptr, {{1, 3}, {2, 3}, {3, 3}, {4, 3}}},
    {"every boundary vertex", 0.0, nullptr, {{1, 8}, {2, 8}, {3, 8}, {4, 8}}},
    // 1 and 2 merged: the lower half meets 3 and 4 at three junctions, 3 and 4 keep theirs.
    {"through a labeling", -1.0, &merge, {{1, 3}, {3, 3}, {4, 3}}},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCStructure out;
    ASSERT_TRUE(polygonizeTriangles(q.cs, out, q.ia, q.faces, c.maxLength, c.map));
    std::map<int, std::size_t> sizes;
    for(CCIndex f : out.cellsOfDimension(2)) {
      const std::vector<CCIndex> w = out.faceVertices(f);
      sizes[q.ia[f].label] = w.size();
      if(c.maxLength < 0 && !c.map) {
        EXPECT_NE(std::find(w.begin(), w.end(), q.at(2, 2)), w.end()) << "the centre is a junction of all four";
      }
      if(!c.map) {  // the merged lower half's three junctions lie on one line
        EXPECT_GT(q.ia[f].measure, 0.0);
      }
    }
    EXPECT_EQ(sizes, c.sizes);
    // Neighbouring polygons share their edges.
    std::size_t inner = 0;
    for(CCIndex e : out.cellsOfDimension(1)) {
      std::size_t n = 0;
      for(CCIndex f : out.cobounds(e))
        n += f.isCell() ? 1 : 0;
      inner += n == 2 ? 1 : 0;
    }
    EXPECT_EQ(inner, c.maxLength < 0 ? (c.map ? 3u : 4u) : 8u);
  }
}
