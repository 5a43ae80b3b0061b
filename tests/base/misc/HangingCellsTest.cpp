/*
 * Checks that cells below the top dimension that bound nothing higher are deleted, while the rest
 * of the complex stays. The cases start from a square of two triangles or a solid cube, add
 * hanging cells or none, and expect the counts of the start again after the run. The process also
 * clears the selection, even when it is cancelled.
 */
#include "MiscTestUtil.h"

#include "CancelAt.h"

#include "MeshProcessMisc.hpp"

#include "base/Information.h"
#include "base/UserCancel.h"

#include <QStringList>

#include <functional>

using namespace vlt;

namespace {

class Hanging : public misctest::WithComplex {
protected:
  void SetUp() override
  {
    WithComplex::SetUp();
    Information::init([this](const QString& text, bool) { statuses << text; });
  }
  void TearDown() override { Information::init(nullptr); }

  // The edge runs from a to b: a is negative in its boundary and b positive. The face case below
  // depends on this direction.
  CCIndex addEdge(CCIndex a, CCIndex b)
  {
    const CCIndex e = CCIndexFactory.getIndex();
    EXPECT_TRUE(cs().addCell(e, {-a, +b}));
    return e;
  }

  bool anySelected()
  {
    for(unsigned short d = 0; d <= cs().maxDimension(); ++d)
      for(CCIndex c : cs().cellsOfDimension(d))
        if(mesh->indexAttr()[c].selected)
          return true;
    return false;
  }

  QStringList statuses;
};

}

TEST_F(Hanging, CellsInNoHigherCellAreRemovedAndCounted)
{
  struct Case {
    const char* name;
    bool volume;
    // Adds the hanging cells to the complex; returns them.
    std::function<std::vector<CCIndex>(const cctest::Soup&)> add;
    unsigned counts[4];
    int removed;
  } cases[] = {
    {"an isolated vertex and an edge that bounds no face", false,
     [this](const cctest::Soup& s) {
       const CCIndex v = CCIndexFactory.getIndex();
       EXPECT_TRUE(cs().addCell(v, {}));
       return std::vector<CCIndex>{v, addEdge(s.vertices[1], s.vertices[2])};
     },
     {4, 5, 2, 0}, 2},
    {"an edge that bounds no face alone", false,
     [this](const cctest::Soup& s) { return std::vector<CCIndex>{addEdge(s.vertices[1], s.vertices[2])}; },
     {4, 5, 2, 0}, 1},
    {"nothing hanging, with an earlier selection", false,
     [this](const cctest::Soup& s) {
       // These cells stay, so the process may not delete by what was selected before; it has to
       // drop the old selection.
       mesh->indexAttr()[s.vertices[0]].selected = true;
       mesh->indexAttr()[s.faces[1]].selected = true;
       return std::vector<CCIndex>{};
     },
     {4, 5, 2, 0}, 0},
    {"a face outside the volume, with the edge only it holds", true,
     [this](const cctest::Soup& s) {
       // The diagonal bounds only the new face, so it counts as hanging once that face does; one
       // run has to remove both.
       const CCIndex diagonal = addEdge(s.vertices[0], s.vertices[2]);
       const CCIndex f = CCIndexFactory.getIndex();
       const CCIndex e01 = cs().edgeBetween(s.vertices[0], s.vertices[1]);
       const CCIndex e12 = cs().edgeBetween(s.vertices[1], s.vertices[2]);
       // The boundary is walked 0, 1, 2, 0, so the first two edges take their orientation towards
       // the next vertex. The diagonal was added from 0 to 2 and is walked back, hence NEG.
       EXPECT_TRUE(cs().addCell(f, {{e01, cs().ro(e01, s.vertices[1])},
                                      {e12, cs().ro(e12, s.vertices[2])},
                                      {diagonal, ccf::NEG}}));
       return std::vector<CCIndex>{f, diagonal};
     },
     {8, 12, 6, 1}, 2},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cctest::Soup s = c.volume ? make(misctest::cubeVolume(), misctest::cubeCorners()) : make(cctest::sheet(1, 1));
    const std::vector<CCIndex> hanging = c.add(s);
    // The cases share one fixture, and the whole list is compared with a single message.
    statuses.clear();
    CellComplexDeleteHanging remove(setup);
    EXPECT_TRUE(remove.run());
    for(CCIndex h : hanging)
      EXPECT_FALSE(cs().hasCell(h)) << to_string(h);
    // The fourth count is read only for the volume case.
    for(unsigned short d = 0; d <= cs().maxDimension(); ++d)
      EXPECT_EQ(cs().cellCount(d), c.counts[d]) << d;
    EXPECT_EQ(statuses, QStringList() << QString("Deleted %1 hanging cells").arg(c.removed));
    EXPECT_FALSE(anySelected());
  }
}

TEST_F(Hanging, CancelledCheckDeletesNothing)
{
  const cctest::Soup s = make(cctest::sheet(1, 1));
  const CCIndex loose = CCIndexFactory.getIndex();
  ASSERT_TRUE(cs().addCell(loose, {}));
  mesh->indexAttr()[s.faces[0]].selected = true;
  const unsigned cells = cs().cellCount();
  test::CancelAt cancel(2);
  EXPECT_THROW(CellComplexDeleteHanging(setup).run(), UserCancelException);
  EXPECT_EQ(cs().cellCount(), cells);
  EXPECT_FALSE(mesh->indexAttr()[s.faces[0]].selected);
  EXPECT_TRUE(statuses.isEmpty());
}
