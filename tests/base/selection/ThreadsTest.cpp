// The parallel selections give the same result on one thread and on all, and list each changed
// face once.

#include "SelectionTestUtil.h"

#include "MeshProcessSelection.hpp"
#include "MeshProcessSelectionFaces.hpp"
#include "MeshProcessSelectionGeometry.hpp"
#include "MeshProcessSelectionTopology.hpp"

#include <cmath>
#include <functional>
#include <type_traits>

using namespace vlt;
using namespace seltest;

// Runs each selection process twice from the same starting selection, on one thread and then on
// every processor, and expects equal results. Two sizeable complexes share one mesh, so each case
// first makes its own complex current. The cases hold deferred runs, and the loop resets both the
// selection flags and the list of changed faces before each run, so the second starts exactly
// where the first did.
TEST_F(WithMesh, ParallelSelectionsAgreeOnOneThreadAndMany)
{
  // 7200 triangles on a 30 by 30 sheet; the waves vary the normals, which extending by an angle
  // depends on.
  Shape wavy = grid(60, 60, 0.5);
  for(std::size_t i = 0; i < wavy.points.size(); ++i)
    wavy.points[i][2] = 2.0 * std::sin(wavy.points[i][0] / 3.0) * std::cos(wavy.points[i][1] / 4.0);
  const Cells g = addShape(*mesh, "Wavy", wavy);
  const Cells w = addShape(*mesh, "Wedges", wedgeLayer(20, 20));
  // Every seventh cell selected to start from.
  auto start = [&](const Cells& c) {
    clearAll(*mesh);
    const std::vector<CCIndex> all = c.all();
    for(std::size_t i = 0; i < all.size(); i += 7)
      mesh->indexAttr()[all[i]].selected = true;
  };
  struct Case {
    const char* name;
    const char* cc;
    std::function<void()> run;
  };
  // The null pointer passed as `type` carries nothing but the process class. `values` is captured
  // by copy because the returned function outlives this call.
  auto parms = [this](auto* type, std::vector<std::pair<const char*, const char*>> values) {
    using P = std::remove_pointer_t<decltype(type)>;
    return [this, values] {
      P p(setup);
      for(const auto& v : values)
        p.setParm(v.first, v.second);
      EXPECT_TRUE(p.run());
    };
  };
  const Case cases[] = {
    {"select all", "Wavy", parms((MeshSelectAll*)nullptr, {})},
    {"clear faces", "Wavy", parms((MeshClearSelection*)nullptr, {{"Dimension", "Faces"}})},
    {"invert", "Wavy", parms((MeshInvertSelection*)nullptr, {{"Dimension", "All"}})},
    {"border", "Wavy", parms((MeshSelectBorder*)nullptr, {{"Dimension", "All"}})},
    {"margin wedge", "Wedges", parms((MeshSelectMarginWedge*)nullptr, {{"Dimension", "All"}})},
    {"extend by normal", "Wavy",
     parms((MeshExtendFaceSelectionByNormal*)nullptr, {{"Angle", "20"}, {"Euclidean Distance", "1.5"}, {"Only Periclinal Outer Faces", "False"}})},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mesh->setCCName(c.cc);
    const Cells& cells = std::string(c.cc) == "Wavy" ? g : w;
    std::set<CCIndex::value_type> before, results[2];
    std::vector<CCIndex> listed[2];
    const int threads[2] = {1, 0};  // one, and every processor
    for(int k = 0; k < 2; ++k) {
      start(cells);
      before = selection(*mesh);
      // `start` sets flags without listing faces, so after this the list holds what the run itself
      // adds.
      drawParms().changedFaces.clear();
      withThreads(threads[k], c.run);
      results[k] = selection(*mesh);
      listed[k].assign(drawParms().changedFaces.begin(), drawParms().changedFaces.end());
    }
    EXPECT_EQ(results[0], results[1]);
    // Equal results would also come from runs that did nothing; this rules that out.
    EXPECT_NE(results[1], before);
    // Each face newly selected is listed once, and only those.
    for(const std::vector<CCIndex>& list : listed) {
      std::set<CCIndex::value_type> once;
      for(CCIndex f : list)
        EXPECT_TRUE(once.insert(f.value).second);
      if(!list.empty()) {
        // `added` takes cells of any dimension, so a non-empty list matches only when the run
        // added faces alone.
        std::set<CCIndex::value_type> added;
        for(CCIndex::value_type x : results[1])
          if(!before.count(x))
            added.insert(x);
        EXPECT_EQ(once, added);
      }
    }
  }
}
