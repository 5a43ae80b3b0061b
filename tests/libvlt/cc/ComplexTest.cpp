// Built complexes keep the invariants of a cell complex, before and after edits and conversions.

#include "StderrCapture.h"
#include "CCTestMeshes.h"

#include "cc/CCConvert.h"
#include "cc/CCEdit.h"
#include "cc/CellTupleG.h"
#include "cc/UIntTIndexManager.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace vlt;
using namespace cctest;
using ccf::NEG;
using ccf::POS;
using OO = ccf::OrientedObject<CCIndex>;

namespace {

struct Case
{
  const char* name;
  Soup (*make)();
};

Soup sheet4x3() { return sheet(4, 3); }
Soup sheet4x4() { return sheet(4, 4); }

const Case surfaces[] = {{"tetrahedron", tetrahedron},
                         {"cube", cube},
                         {"subdivided icosahedron", subdividedIcosahedron},
                         {"open sheet", sheet4x3}};

using QuietCerr = vlt::test::StderrCapture;

} // namespace

TEST(ComplexTest, SurfacesKeepTheInvariants)
{
  for(const Case& c : surfaces) {
    const Soup s = c.make();
    for(bool triMesh : {false, true}) {
      if(triMesh && s.faceVertices[0].size() != 3)
        continue;
      CCStructure cs = triMesh ? CCStructure(TriMeshStructure()) : CCStructure(2);
      const std::string name = std::string(c.name) + (triMesh ? " (TriMesh)" : " (CCF)");
      ASSERT_TRUE(triMesh ? ccFromTriangles(cs, s.vertices, s.faces, s.faceVertices) : build(cs, s)) << name;
      EXPECT_EQ(cs.csType(), triMesh ? "TriMesh" : "CCF");
      EXPECT_EQ(eulerCharacteristic(cs), s.euler) << name;
      EXPECT_EQ(borderCount(cs), s.borderCells) << name;
      EXPECT_EQ(cs.hasCell(CCIndex::INFTY), s.borderCells > 0) << name;
      checkInvariants(cs, name);
      // The given cycle of every face comes back.
      for(std::size_t f = 0; f < s.faces.size(); ++f) {
        std::vector<CCIndex> given;
        for(unsigned v : s.faceVertices[f])
          given.push_back(s.vertices[v]);
        EXPECT_TRUE(sameCycle(given, cs.faceVertices(s.faces[f]))) << name << " face " << f;
      }
      // Border vertices are exactly those on border edges.
      for(CCIndex v : cs.cellsOfDimension(0)) {
        bool onBorderEdge = false;
        for(CCIndex e : cs.cobounds(v))
          onBorderEdge = onBorderEdge || cs.onBorder(e);
        EXPECT_EQ(cs.onBorder(v), onBorderEdge) << name;
      }
    }
  }
}

TEST(ComplexTest, TwoCubesShareOneInteriorFace)
{
  const Soup s = twoCubes();
  CCStructure cs(3);
  ASSERT_TRUE(build(cs, s));
  EXPECT_EQ(cs.cellCount(0), 12u);
  EXPECT_EQ(cs.cellCount(1), 20u);
  EXPECT_EQ(cs.cellCount(2), 11u);
  EXPECT_EQ(cs.cellCount(3), 2u);
  EXPECT_EQ(eulerCharacteristic(cs), s.euler);
  checkInvariants(cs, "two cubes");
  const CCIndex wall = s.faces.back();
  EXPECT_FALSE(cs.onBorder(wall));
  EXPECT_EQ(cs.cobounds(wall), (std::set<CCIndex>{s.volumes[0], s.volumes[1]}));
  EXPECT_EQ(cs.ro(wall, s.volumes[0]), POS);
  EXPECT_EQ(cs.ro(s.volumes[1], wall), NEG);
  for(CCIndex f : s.faces) {
    if(f != wall) {
      EXPECT_TRUE(cs.onBorder(f));
    }
  }
  EXPECT_TRUE(cs.onBorder(s.volumes[0]));
  EXPECT_EQ(cs.incidentCells(s.volumes[0], 0).size(), 8u);
  EXPECT_EQ(cs.coincidentCells(s.volumes[0], s.volumes[1], 0).size(), 4u);
  EXPECT_EQ(cs.meet(s.volumes[0], s.volumes[1]), wall);
  EXPECT_EQ(cs.orientedFacet(s.volumes[0], s.volumes[1]), OO(wall, POS));
  EXPECT_EQ(cs.neighbors(s.volumes[0]), std::set<CCIndex>{s.volumes[1]});
  // Every vertex of the shared wall is on the border (it touches the outside).
  for(CCIndex v : cs.incidentCells(wall, 0))
    EXPECT_TRUE(cs.onBorder(v));
}

TEST(ComplexTest, CellTuplesFlipAndChangeOrientation)
{
  const Soup s = twoCubes();
  CCStructure cs(3);
  ASSERT_TRUE(build(cs, s));
  ccf::CellTupleG t(cs, s.volumes[0]);
  for(unsigned short d = 0; d <= 3; ++d)
    ASSERT_TRUE(cs.hasCell(t[d]));
  const int o = t.totalOrientation();
  EXPECT_TRUE(o == 1 || o == -1);
  for(unsigned short d = 0; d < 3; ++d) {
    ccf::CellTupleG u = t;
    u.flip(d);
    EXPECT_NE(u[d], t[d]);
    EXPECT_EQ(u.totalOrientation(), -o) << "flip in dimension " << d;
    u.flip(d);
    EXPECT_EQ(u[d], t[d]);
  }
  // Walking around a face with flips 0, 1 visits its vertices.
  const CCIndex wall = s.faces.back();
  ccf::CellTupleG w(cs, wall, s.volumes[0]);
  std::set<CCIndex> seen;
  for(int i = 0; i < 4; ++i) {
    seen.insert(w.vertex());
    w.flip(0, 1);
  }
  EXPECT_EQ(seen, cs.incidentCells(wall, 0));
  // Across the wall to the other cube, and past the border to INFTY.
  ccf::CellTupleG x(cs, wall, s.volumes[0]);
  EXPECT_EQ(x.other(3), s.volumes[1]);
  ccf::CellTupleG y(cs, s.faces[0], s.volumes[0]);
  EXPECT_EQ(y.other(3), CCIndex::INFTY);
}

TEST(ComplexTest, ConversionRoundTripKeepsCells)
{
  // A 25 x 20 sheet has 1000 triangles.
  const Soup s = sheet(25, 20);
  ASSERT_EQ(s.faces.size(), 1000u);
  CCStructure ccf(2);
  ASSERT_TRUE(build(ccf, s));
  CCStructure tm;
  ASSERT_TRUE(ccToTriMesh(ccf, tm));
  EXPECT_EQ(tm.csType(), "TriMesh");
  CCStructure back;
  ASSERT_TRUE(ccToCCF(tm, back));
  for(const CCStructure* cs : {&tm, &back}) {
    checkInvariants(*cs, cs->csType().toStdString());
    for(unsigned short d = 0; d <= 2; ++d) {
      std::vector<CCIndex> a = ccf.cellsOfDimension(d), b = cs->cellsOfDimension(d);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b) << "dimension " << d;
    }
    for(CCIndex f : ccf.cellsOfDimension(2))
      EXPECT_TRUE(sameCycle(ccf.faceVertices(f), cs->faceVertices(f)));
    for(CCIndex e : ccf.cellsOfDimension(1))
      EXPECT_EQ(ccf.edgeBounds(e), cs->edgeBounds(e));
    EXPECT_EQ(borderCount(*cs), s.borderCells);
  }
  // In place, both ways.
  ensureTriMesh(ccf);
  EXPECT_EQ(ccf.csType(), "TriMesh");
  ensureCCF(ccf);
  EXPECT_TRUE(confirmCCF(ccf));
  EXPECT_EQ(ccf.cellCount(), back.cellCount());
  // A quad mesh is no triangle mesh.
  CCStructure quads;
  ASSERT_TRUE(build(quads, cube()));
  QuietCerr quiet;
  CCStructure target;
  EXPECT_FALSE(ccToTriMesh(quads, target));
  EXPECT_EQ(target.cellCount(), 0u);
}

namespace {

// The complex as a reader leaves it: the cells and the flips, those of the top cells and the
// border only withTop.
ccf::CellStructure loadedTables(const CCStructure& built, bool withTop)
{
  ccf::CellStructure loaded(2);
  loaded.dimensionMap().load({built.cellsOfDimension(0), built.cellsOfDimension(1), built.cellsOfDimension(2)});
  for(const ccf::Flip& f : built.matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)))
    if(withTop || (f.interior != CCIndex::TOP && f.interior != CCIndex::INFTY))
      loaded.flipTable().insert(f);
  return loaded;
}

} // namespace

TEST(ComplexTest, DeleteCellsLeavesAValidComplex)
{
  // A closed surface has no flips of the outside until a hole opens; one reopened from a file (its
  // tables filled as they were saved) is the same complex.
  enum class Kind { CCF, TriMesh, Reloaded };
  struct DeleteCase {
    const char* name;
    Soup (*make)();
    unsigned centre;
    Kind kind;
  };
  const DeleteCase cases[] = {
    {"sheet, CCF", sheet4x4, 2 * 5 + 2, Kind::CCF},
    {"sheet, TriMesh", sheet4x4, 2 * 5 + 2, Kind::TriMesh},
    {"closed, CCF", subdividedIcosahedron, 12, Kind::CCF},
    {"closed, TriMesh", subdividedIcosahedron, 12, Kind::TriMesh},
    {"closed, reloaded", subdividedIcosahedron, 12, Kind::Reloaded},
  };
  for(const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Soup s = c.make();
    CCStructure cs = c.kind == Kind::TriMesh ? CCStructure(TriMeshStructure()) : CCStructure(2);
    ASSERT_TRUE(ccFromTriangles(cs, s.vertices, s.faces, s.faceVertices));
    if(c.kind == Kind::Reloaded)
      cs = CCStructure(loadedTables(cs, true));
    // The star of a vertex with six faces, as Delete Selection hands it over (INFTY included).
    const CCIndex centre = s.vertices[c.centre];
    std::set<CCIndex> gone{centre, CCIndex::INFTY};
    for(CCIndex f : cs.incidentCells(centre, 2))
      gone.insert(f);
    ASSERT_EQ(gone.size(), 8u);
    if(c.kind != Kind::TriMesh)
      for(CCIndex e : cs.cobounds(centre))
        gone.insert(e);
    const unsigned faces = cs.cellCount(2);
    ASSERT_TRUE(deleteCells(cs, gone));
    EXPECT_FALSE(cs.hasCell(centre));
    EXPECT_EQ(cs.cellCount(2), faces - 6);
    checkInvariants(cs, "surface with a hole");
    // A hole adds a border loop of six edges; the Euler characteristic drops by one.
    EXPECT_EQ(borderCount(cs), s.borderCells + 6);
    EXPECT_EQ(eulerCharacteristic(cs), s.euler - 1);
    // A cell that another cell still holds stays, and the result says so.
    QuietCerr quiet;
    const CCIndex corner = s.vertices[0];
    EXPECT_FALSE(deleteCells(cs, {corner}));
    EXPECT_TRUE(cs.hasCell(corner));
    EXPECT_TRUE(deleteCells(cs, {}));
  }
}

TEST(ComplexTest, SplitAndMergeKeepTheInvariants)
{
  const Soup s = cube();
  CCStructure cs(2);
  ASSERT_TRUE(build(cs, s));
  // Edge split: the new vertex lies positively in childP.
  const CCIndex e = *cs.cellsOfDimension(1).begin();
  const auto ab = cs.edgeBounds(e);
  ccf::SplitStructG<CCIndex> es(e);
  ccf::UIntTIndexManager::fillSplitStruct(es);
  ASSERT_TRUE(cs.splitCell(es, ccf::OrientedSet()));
  EXPECT_FALSE(cs.hasCell(e));
  EXPECT_EQ(cs.edgeBounds(es.childP), std::make_pair(ab.first, es.membrane));
  EXPECT_EQ(cs.edgeBounds(es.childN), std::make_pair(es.membrane, ab.second));
  checkInvariants(cs, "after edge split");
  EXPECT_EQ(eulerCharacteristic(cs), 2);

  // Face split along a new edge between two opposite corners of a face.
  const CCIndex f = s.faces[1];
  const std::vector<CCIndex> fv = cs.faceVertices(f);
  ASSERT_EQ(fv.size(), 4u);
  ccf::SplitStructG<CCIndex> fs(f);
  ccf::UIntTIndexManager::fillSplitStruct(fs);
  ASSERT_TRUE(cs.splitCell(fs, ccf::OrientedSet{-fv[0], +fv[2]}));
  checkInvariants(cs, "after face split");
  EXPECT_EQ(cs.ro(fs.membrane, fs.childP), POS);
  EXPECT_EQ(cs.ro(fs.membrane, fs.childN), NEG);
  EXPECT_EQ(cs.faceVertices(fs.childP).size(), 3u);
  EXPECT_EQ(eulerCharacteristic(cs), 2);

  // Merging the halves again gives one face with the old cycle.
  ccf::SplitStructG<CCIndex> ms(CCIndex(), fs.membrane, fs.childP, fs.childN);
  ASSERT_TRUE(cs.mergeCells(ms));
  EXPECT_FALSE(cs.hasCell(fs.membrane));
  EXPECT_TRUE(sameCycle(fv, cs.faceVertices(ms.parent)));
  checkInvariants(cs, "after merge");

  // A membrane that does not separate the face, or an edge split with a boundary, is refused.
  QuietCerr quiet;
  const unsigned cells = cs.cellCount();
  ccf::SplitStructG<CCIndex> bad(ms.parent);
  ccf::UIntTIndexManager::fillSplitStruct(bad);
  EXPECT_FALSE(cs.splitCell(bad, ccf::OrientedSet{-fv[0], +s.vertices[0]}));
  ccf::SplitStructG<CCIndex> badEdge(es.childP);
  ccf::UIntTIndexManager::fillSplitStruct(badEdge);
  EXPECT_FALSE(cs.splitCell(badEdge, ccf::OrientedSet{-fv[0], +fv[2]}));
  EXPECT_EQ(cs.cellCount(), cells);
  checkInvariants(cs, "after refused edits");
}

TEST(ComplexTest, VolumeSplitInTwoCubes)
{
  const Soup s = twoCubes();
  CCStructure cs(3);
  ASSERT_TRUE(build(cs, s));
  // Merge the two cubes across their wall, then split them apart again along it.
  const CCIndex wall = s.faces.back();
  const ccf::OrientedSet wallBoundary = cs.boundary(OO(wall, POS));
  ccf::SplitStructG<CCIndex> ms(CCIndex(), wall, s.volumes[0], s.volumes[1]);
  ASSERT_TRUE(cs.mergeCells(ms));
  EXPECT_EQ(cs.cellCount(3), 1u);
  EXPECT_EQ(cs.cellCount(2), 10u);
  checkInvariants(cs, "merged cubes");
  ccf::SplitStructG<CCIndex> ss(ms.parent);
  ccf::UIntTIndexManager::fillSplitStruct(ss);
  ASSERT_TRUE(cs.splitCell(ss, wallBoundary));
  EXPECT_EQ(cs.cellCount(3), 2u);
  checkInvariants(cs, "split cubes");
  EXPECT_EQ(cs.incidentCells(ss.childP, 0).size(), 8u);
  EXPECT_FALSE(cs.onBorder(ss.membrane));
}

TEST(ComplexTest, CellByCellAndReversal)
{
  // A square from addCell: four vertices, four edges, one face; the border appears with the face.
  CCStructure cs(2);
  const std::vector<CCIndex> v = newIndices(4), e = newIndices(4);
  const CCIndex f = CCIndexFactory.getIndex();
  for(CCIndex x : v)
    ASSERT_TRUE(cs.addCell(x, ccf::OrientedSet()));
  for(int i = 0; i < 4; ++i)
    ASSERT_TRUE(cs.addCell(e[i], ccf::OrientedSet{-v[i], +v[(i + 1) % 4]}));
  EXPECT_FALSE(cs.hasCell(CCIndex::INFTY));
  ASSERT_TRUE(cs.addCell(f, ccf::OrientedSet{+e[0], +e[1], +e[2], +e[3]}, NEG));
  EXPECT_TRUE(cs.onBorder(e[0]));
  checkInvariants(cs, "square");
  EXPECT_TRUE(sameCycle({v[0], v[3], v[2], v[1]}, cs.faceVertices(f)));
  cs.reverseOrientation(f);
  EXPECT_TRUE(sameCycle(v, cs.faceVertices(f)));
  checkInvariants(cs, "reversed square");

  QuietCerr quiet;
  // Refused: an open boundary, an existing index, a deletion of a cell that bounds another.
  EXPECT_FALSE(cs.addCell(CCIndexFactory.getIndex(), ccf::OrientedSet{+e[0], +e[1], +e[2]}));
  EXPECT_FALSE(cs.addCell(f, ccf::OrientedSet()));
  EXPECT_FALSE(cs.deleteCell(e[0]));
  ASSERT_TRUE(cs.deleteCell(f));
  EXPECT_FALSE(cs.hasCell(CCIndex::INFTY));
  ASSERT_TRUE(cs.deleteCell(e[0]));
  EXPECT_EQ(cs.cellCount(), 7u);
}

TEST(ComplexTest, WrapperHoldsOneRepresentation)
{
  CCStructure a(2), b(3);
  EXPECT_EQ(a.csType(), "CCF");
  EXPECT_EQ(a.maxDimension(), 2);
  EXPECT_EQ(b.maxDimension(), 3);
  EXPECT_EQ(b.cellsOfDimension(3).size(), 0u);
  ASSERT_TRUE(build(a, tetrahedron()));
  CCStructure t = TriMeshStructure();
  EXPECT_EQ(t.csType(), "TriMesh");
  EXPECT_EQ(t.maxDimension(), 2);
  a = t;
  EXPECT_EQ(a.csType(), "TriMesh");
  EXPECT_EQ(a.cellCount(), 0u);
  ASSERT_TRUE(build(b, twoCubes()));
  b = CCStructure(3);
  EXPECT_EQ(b.cellCount(), 0u);
  EXPECT_FALSE(b.hasCell(CCIndex::INFTY));
}

TEST(ComplexTest, BorderFlipsFromLoadedTables)
{
  // A reader loads cells and flips without the border; createBorderFlips adds it.
  const Soup s = sheet(3, 2);
  CCStructure built(2);
  ASSERT_TRUE(build(built, s));
  ccf::CellStructure loaded = loadedTables(built, false);
  EXPECT_FALSE(loaded.hasBorder());
  EXPECT_FALSE(loaded.onBorder(s.faces[0]));
  ASSERT_TRUE(createBorderFlips(loaded));
  const CCStructure cs(loaded);
  checkInvariants(cs, "loaded sheet");
  EXPECT_EQ(borderCount(cs), s.borderCells);
  EXPECT_EQ(cs.matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)).size(),
            built.matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)).size());
  // Again changes nothing.
  ASSERT_TRUE(createBorderFlips(loaded));
  EXPECT_EQ(loaded.flipTable().size(), cs.cellStructure()->flipTable().size());
}

TEST(ComplexTest, OrientationAndCopies)
{
  const Soup s = cube();
  CCStructure cs(2);
  ASSERT_TRUE(build(cs, s));
  for(CCIndex f : s.faces) {
    const ccf::OrientedSet plus = cs.boundary(OO(f, POS));
    EXPECT_EQ(cs.boundary(OO(f, NEG)), plus * NEG);
  }
  const CCIndex e = cs.cellsOfDimension(1)[0];
  EXPECT_EQ(cs.coboundary(OO(e, NEG)), cs.coboundary(OO(e, POS)) * NEG);
  // A copy is independent of the original.
  CCStructure copy = cs;
  const std::vector<CCIndex> before = copy.faceVertices(s.faces[0]);
  cs.reverseOrientation(s.faces[0]);
  EXPECT_EQ(copy.faceVertices(s.faces[0]), before);
  EXPECT_NE(cs.faceVertices(s.faces[0]), before);
  checkInvariants(copy, "copy");
}
