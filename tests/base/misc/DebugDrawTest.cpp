#include "MiscTestUtil.h"

#include "ThrownText.h"

#include "MeshProcessMisc.hpp"

#include "algo/Neighbors.h"
#include "data/CCDrawParms.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vlt;
using misctest::P3;
using test::thrownText;

namespace {

class Debug : public misctest::WithComplex {
protected:
  // Vertex 0 at the origin with the neighbours 1, 2 and 3 around it; vertex 0 has the normal +z.
  cctest::Soup fan()
  {
    const cctest::Soup s = make(cctest::surface(4, {{0, 1, 2}, {0, 2, 3}}, 1, 0),
                                {P3(0, 0, 0), P3(2, 0, 0), P3(0, 3, 0), P3(-4, 0, 0)});
    for(CCIndex v : s.vertices)
      mesh->indexAttr()[v].nrml = P3(0, 0, 1);
    return s;
  }

  void draw(const std::vector<std::pair<const char*, const char*>>& parms = {})
  {
    DebugDraw debug(setup);
    for(const auto& p : parms)
      debug.setParm(p.first, p.second);
    ASSERT_TRUE(debug.initialize(nullptr));
    ASSERT_TRUE(debug.run());
  }

  // The drawn segments (start, tip) in the output complex. A segment's edge has the start
  // positive and the tip negative in its boundary, so it runs from the tip to the start.
  std::vector<std::pair<P3, P3>> segments()
  {
    std::vector<std::pair<P3, P3>> out;
    const CCStructure& c = cs("Debug Normals");
    for(CCIndex e : c.cellsOfDimension(1)) {
      const auto ends = c.edgeBounds(e);
      out.emplace_back(mesh->indexAttr()[ends.second].pos, mesh->indexAttr()[ends.first].pos);
    }
    return out;
  }
};

}

TEST_F(Debug, NormalAndNeighbourSegmentsGrowWithTheirPlace)
{
  const cctest::Soup s = fan();
  draw({{"Nhbd Offset", "0"}});
  const CCStructure& out = cs("Debug Normals");
  // One normal per vertex and one segment per edge end: 4 + 2 × 5.
  EXPECT_EQ(out.cellCount(1), 14u);
  EXPECT_EQ(out.cellCount(0), 28u);
  std::vector<std::pair<P3, P3>> atOrigin;
  for(const auto& seg : segments())
    if(seg.first == P3(0, 0, 0))
      atOrigin.push_back(seg);
  ASSERT_EQ(atOrigin.size(), 4u);
  EXPECT_NEAR(norm(atOrigin[0].second - P3(0, 0, 1)), 0, 1e-12);
  const std::vector<CCIndex> around = vertexNeighbors(cs(), s.vertices[0]);
  ASSERT_EQ(around.size(), 3u);
  const double lengths[] = {1.0, 0.2, 0.4, 0.6};
  for(std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(norm(atOrigin[k].second - atOrigin[k].first), lengths[k], 1e-12) << k;
    if(k > 0) {
      const P3 towards = mesh->indexAttr()[around[k - 1]].pos;
      EXPECT_NEAR(norm(atOrigin[k].second - towards / norm(towards) * lengths[k]), 0, 1e-12) << k;
    }
  }
  EXPECT_TRUE(mesh->drawParms("Debug Normals").isGroupVisible("Vertices"));
  EXPECT_TRUE(mesh->drawParms("Debug Normals").isGroupVisible("Edges"));
}

TEST_F(Debug, OffsetLiftsTheTipsAndZeroDirectionsGiveZeroLength)
{
  const cctest::Soup s = fan();
  // Vertex 1 has no normal, vertex 2 sits on vertex 0.
  mesh->indexAttr()[s.vertices[1]].nrml = P3(0, 0, 0);
  mesh->indexAttr()[s.vertices[2]].pos = P3(0, 0, 0);
  draw({{"Draw Normals", "No"}, {"Nhbd Size", "0.5"}});
  const std::vector<std::pair<P3, P3>> seg = segments();
  EXPECT_EQ(seg.size(), 10u);
  for(const auto& x : seg)
    for(int a = 0; a < 3; ++a)
      EXPECT_TRUE(std::isfinite(x.second[a]));
  // The first neighbour of vertex 0 at the origin: only the offset along the normal is left.
  const std::vector<CCIndex> around = vertexNeighbors(cs(), s.vertices[0]);
  const auto at = std::find(around.begin(), around.end(), s.vertices[2]) - around.begin();
  const double k = double(at + 1);
  int found = 0;
  for(const auto& x : seg)
    if(x.first == P3(0, 0, 0) && norm(x.second - P3(0, 0, 0.01 * k)) < 1e-12)
      ++found;
  EXPECT_GE(found, 1);
}

TEST_F(Debug, RunsReplaceTheDrawingAndRefuseBadNames)
{
  fan();
  draw();
  EXPECT_EQ(cs("Debug Normals").cellCount(1), 14u);
  draw({{"Draw Normals", "No"}, {"Draw Nhbds", "No"}});
  EXPECT_EQ(cs("Debug Normals").cellCount(), 0u);
  EXPECT_TRUE(mesh->drawParms("Debug Normals").isGroupVisible("Edges"));

  DebugDraw debug(setup);
  debug.setParm("Output CC", "T");
  ASSERT_TRUE(debug.initialize(nullptr));
  EXPECT_EQ(thrownText([&] { debug.run(); }), "Mesh/Misc/Debug Draw::run Output cell complex must differ from the input");
  EXPECT_EQ(cs().cellCount(2), 2u);
  debug.setParm("Source CC", "missing");
  ASSERT_TRUE(debug.initialize(nullptr));
  EXPECT_EQ(thrownText([&] { debug.run(); }), "Specified input cell complex does not exist");
  debug.setParm("Source CC", "");
  mesh->setCCName("");
  EXPECT_EQ(thrownText([&] { debug.initialize(nullptr); }), "No input cell complex specified");
}
