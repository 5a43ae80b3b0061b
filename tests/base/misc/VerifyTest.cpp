/*
 * Tests the "Mesh/Misc" processes that verify, repair, orient and measure cell complexes, through
 * a shared fixture that supplies the mesh, the setup and the current complex. A typical test
 * builds a small complex, damages it on purpose, runs a process and compares the result with a
 * snapshot taken before the damage. Snapshots come in two forms: the flips themselves, which also
 * pin their order, and the face cycles from the helper below, which pin each face's vertices and
 * direction. Refusals arrive as exceptions whose exact text is compared, while the detailed
 * findings of a verification are read from stderr.
 */
#include "MiscTestUtil.h"

#include "Registrations.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include "MeshProcessMisc.hpp"

#include "cc/CCBuild.h"
#include "cc/CCCheck.h"
#include "cc/CellStructure.h"
#include "cc/TriMeshStructure.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace vlt;
using misctest::P3;
using test::thrownText;

namespace {

using Verify = misctest::WithComplex;

// Every face's vertex cycle, started at its lowest vertex (which keeps its direction).
std::map<CCIndex, std::vector<CCIndex>> cycles(const CCStructure& cs)
{
  std::map<CCIndex, std::vector<CCIndex>> out;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    std::vector<CCIndex> c = cs.faceVertices(f);
    // Rotating, unlike sorting, keeps the direction visible: a face read as (7, 3, 9) becomes (3,
    // 9, 7), and its reverse (9, 3, 7) becomes (3, 7, 9). Two maps are therefore equal only if no
    // face was turned.
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out[f] = c;
  }
  return out;
}

// Takes its list by value, so the caller's order stays untouched; used where two vertex lists must
// hold the same cells in whatever order.
std::vector<CCIndex> sorted(std::vector<CCIndex> v)
{
  std::sort(v.begin(), v.end());
  return v;
}

}

TEST_F(Verify, TheTwelveProcessesRegisterInTheirOrder)
{
  // The first strings are mangled type names of the Itanium C++ ABI, where the number is the
  // length of the class name (9 for DebugDraw). Renaming a class therefore means changing both its
  // name and its number here.
  test::expectRegisteredInOrder(setup,
                                {{"N3vlt9DebugDrawE", "Mesh/Misc/Debug Draw"},
                                 {"N3vlt14UpdateGeometryE", "Mesh/Misc/Update Geometry"},
                                 {"N3vlt16ConvertToTriMeshE", "Mesh/Misc/Convert to TriMesh"},
                                 {"N3vlt12ConvertToCCFE", "Mesh/Misc/Convert to CCF"},
                                 {"N3vlt17CellComplexVerifyE", "Mesh/Misc/Verify Cell Complex"},
                                 {"N3vlt23CellComplexGlobalOrientE", "Mesh/Misc/Fix Global Orientation"},
                                 {"N3vlt17Orient3DCellFacesE", "Mesh/Misc/Orient 3D Cell Faces"},
                                 {"N3vlt17CellComplexRepairE", "Mesh/Misc/Repair Cell Complex"},
                                 {"N3vlt24CellComplexDeleteHangingE", "Mesh/Misc/Delete Hanging Cells"},
                                 {"N3vlt14PrintFlipTableE", "Mesh/Misc/Print Flip Table"},
                                 {"N3vlt15ReduceDimensionE", "Mesh/Misc/Reduce Dimension"},
                                 {"N3vlt20RewriteCellComplex3DE", "Mesh/Misc/Rewrite Cell Complex 3D"}},
                                true);
}

TEST_F(Verify, SoundComplexesVerifyUnchanged)
{
  const std::pair<const char*, std::function<cctest::Soup()>> fixtures[] = {
    {"tetrahedron", cctest::tetrahedron},
    {"cube", cctest::cube},
    {"subdivided icosahedron", cctest::subdividedIcosahedron},
    {"sheet", [] { return cctest::sheet(4, 3); }},
    {"two cubes", cctest::twoCubes},
    {"cube volume", misctest::cubeVolume},
  };
  for(const auto& f : fixtures) {
    SCOPED_TRACE(f.first);
    make(f.second());
    // With Q in all four places no field of the flip is constrained. The comparison after the run
    // is one of ordered lists, so even a reordering of the flips would fail.
    const std::vector<ccf::Flip> before = cs().matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q));
    test::StderrCapture err;
    CellComplexVerify verify(setup);
    EXPECT_TRUE(verify.run());
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(cs().matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)), before);
  }
}

TEST_F(Verify, FaultsAreFoundAndReported)
{
  const std::string failed = "CellComplexVerify::run Errors found in cell complex, check log window";
  // The exception text is the same for all cases, so the finding, a piece of the stderr text, is
  // what tells one kind of damage from another.
  struct Case {
    const char* name;
    std::function<void(CCStructure&, const cctest::Soup&)> damage;
    const char* finding;
  } cases[] = {
    {"a missing flip inside a face",
     [](CCStructure& c, const cctest::Soup&) {
       ccf::FlipTable& table = c.cellStructure()->flipTable();
       // The interior is tested for being a cell before its dimension is asked, as it can also be
       // a marker such as TOP. The function returns straight after the erase, so the loop never
       // goes on over positions the erase may have shifted.
       for(ccf::FlipTable::Position p = 0; p < table.size(); ++p)
         if(table.flipList()[p].interior.isCell() && c.dimensionOf(table.flipList()[p].interior) == 2) {
           table.erase(p);
           return;
         }
     },
     "verifyCCStructure structure"},
    {"a missing flip with TOP in a closed surface",
     [](CCStructure& c, const cctest::Soup&) {
       ccf::FlipTable& table = c.cellStructure()->flipTable();
       table.erase(table.findIndex(c.matchFirst(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::TOP))));
     },
     "verifyCCStructure flips"},
    {"a vertex without a record",
     [this](CCStructure&, const cctest::Soup& s) { mesh->indexAttr().erase(s.vertices[3]); }, "verifyCCStructure index records"},
    {"a face turned against its neighbours",
     [](CCStructure& c, const cctest::Soup& s) { c.reverseOrientation(s.faces[2]); }, "verifyCCStructure orientation"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cube for each case keeps the damage of one from reaching the next.
    const cctest::Soup s = make(cctest::cube());
    c.damage(cs(), s);
    test::StderrCapture err;
    CellComplexVerify verify(setup);
    EXPECT_EQ(thrownText([&] { verify.run(); }), failed);
    EXPECT_NE(err.text().find(c.finding), std::string::npos) << err.text();
  }
}

TEST_F(Verify, FixGlobalOrientationReversesExactlyTheTurnedCell)
{
  for(const bool volumes : {false, true}) {
    SCOPED_TRACE(volumes ? "two cubes" : "subdivided icosahedron");
    const cctest::Soup s = make(volumes ? cctest::twoCubes() : cctest::subdividedIcosahedron());
    // The cycles cover faces only. For the icosahedron they prove that the turned face was turned
    // back; for the two cubes they prove that no face was touched, and the turned volume is
    // checked through its orientation instead.
    const auto before = cycles(cs());
    // The icosahedron's turned cell is its first; the two cubes tie, so the first one decides.
    const CCIndex turned = volumes ? s.volumes[1] : s.faces[0];
    cs().reverseOrientation(turned);
    const ccf::OrientedSet tops = topCellOrientations(cs());
    // Without this count the loop below would also pass on a set that leaves cells out.
    ASSERT_EQ(tops.size(), cs().cellCount(cs().maxDimension()));
    // Comparing the two conditions catches both errors: a turned cell that is not NEG and a sound
    // cell that is.
    for(const auto& o : tops)
      EXPECT_EQ(o.orientation == ccf::NEG, o.cell == turned) << to_string(o.cell);
    {
      test::StderrCapture err;
      EXPECT_NE(thrownText([&] { CellComplexVerify(setup).run(); }), "");
    }
    CellComplexGlobalOrient orient(setup);
    EXPECT_TRUE(orient.run());
    EXPECT_EQ(cycles(cs()), before);
    for(const auto& o : topCellOrientations(cs()))
      EXPECT_EQ(o.orientation, ccf::POS);
    EXPECT_TRUE(CellComplexVerify(setup).run());
    // A coherent complex is left alone.
    const std::vector<ccf::Flip> flips = cs().matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q));
    // The same process object runs again, now on the complex it has just made coherent.
    EXPECT_TRUE(orient.run());
    EXPECT_EQ(cs().matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)), flips);
  }
}

TEST_F(Verify, OrientFacesTurnsTheFacesOfTheActiveVolumes)
{
  for(const bool selectB : {false, true}) {
    SCOPED_TRACE(selectB ? "volume B selected" : "nothing selected");
    const cctest::Soup s = make(cctest::twoCubes());
    // Face 0 lies only in volume A, face 4 only in B, face 10 is their shared wall.
    cs().reverseOrientation(s.faces[0]);
    cs().reverseOrientation(s.faces[4]);
    mesh->indexAttr()[s.volumes[1]].selected = selectB;
    // Makes sure the reversal really left face 0 negative; otherwise the POS expected after the
    // run could hold without any work done.
    ASSERT_EQ(cs().ro(s.volumes[0], s.faces[0]), ccf::NEG);
    Orient3DCellFaces orient(setup);
    EXPECT_TRUE(orient.run());
    // Face 0 belongs to A alone. With B selected A is not treated and the face stays NEG; with
    // nothing selected both volumes are treated and it becomes POS.
    EXPECT_EQ(cs().ro(s.volumes[0], s.faces[0]), selectB ? ccf::NEG : ccf::POS);
    EXPECT_EQ(cs().ro(s.volumes[1], s.faces[4]), ccf::POS);
    // The wall ends up positive in the last volume treated (B in both cases).
    EXPECT_EQ(cs().ro(s.volumes[1], s.faces[10]), ccf::POS);
    // The two cubes see their shared wall from opposite sides, so POS in B goes with NEG in A.
    EXPECT_EQ(cs().ro(s.volumes[0], s.faces[10]), ccf::NEG);
  }
  Orient3DCellFaces orient(setup);
  orient.setParm("Stack", "No Such Stack");
  EXPECT_EQ(thrownText([&] { orient.run(); }), "Mesh/Misc/Orient 3D Cell Faces::run No stack (mesh)");
  // The process object keeps its parameters, so the bad stack name has to be replaced before the
  // run can get as far as refusing the complex.
  orient.setParm("Stack", "");
  orient.setParm("CC Name", "missing");
  EXPECT_EQ(thrownText([&] { orient.run(); }), "Mesh/Misc/Orient 3D Cell Faces::run No cell complex");
}

TEST_F(Verify, RepairMakesATriangleMeshAFlipTableWithItsBorder)
{
  const cctest::Soup sheet = cctest::sheet(3, 2);
  // Replaces the fixture's complex with one on a triangle mesh structure, which the repair has to
  // turn into a flip table.
  cs() = CCStructure(TriMeshStructure());
  ASSERT_TRUE(ccFromTriangles(cs(), sheet.vertices, sheet.faces, sheet.faceVertices));
  mesh->setCCName("T");
  for(std::size_t k = 0; k < sheet.vertices.size(); ++k)
    mesh->indexAttr()[sheet.vertices[k]].pos = P3(double(k % 4), double(k / 4), 0);
  // Keyed by face as well as by cycle, so the later comparison also requires that the repair keeps
  // the identity of each face.
  const auto before = cycles(cs());
  CellComplexRepair repair(setup);
  EXPECT_TRUE(repair.run());
  // Stops the test here on null, since the next line dereferences the pointer.
  ASSERT_NE(cs().cellStructure(), nullptr);
  EXPECT_TRUE(cs().cellStructure()->hasBorder());
  EXPECT_EQ(sorted(cs().cellsOfDimension(0)), sorted(sheet.vertices));
  EXPECT_EQ(cycles(cs()), before);
  EXPECT_EQ(cctest::borderCount(cs()), sheet.borderCells);
  EXPECT_TRUE(CellComplexVerify(setup).run());
}

TEST_F(Verify, MissingMeshOrComplexIsRefusedWithEachProcesssText)
{
  // Points the mesh at a name that no complex has, so each process below fails in its own lookup.
  mesh->setCCName("gone");
  // The texts are compared whole because their prefixes differ: some start with the class name,
  // some with the menu path, and Update Geometry has none.
  const std::pair<std::function<bool()>, std::string> cases[] = {
    {[this] { return CellComplexVerify(setup).run(); }, "CellComplexVerify::run No current cell complex"},
    {[this] { return CellComplexRepair(setup).run(); }, "CellComplexRepair::run No current cell complex"},
    {[this] { return CellComplexGlobalOrient(setup).run(); }, "CellComplexGlobalOrient::run No current cell complex"},
    {[this] { return UpdateGeometry(setup).run(); }, "No current mesh"},
    {[this] { return PrintFlipTable(setup).run(); }, "PrintFlipTable::run No current mesh"},
    {[this] { return ReduceDimension(setup).run(); }, "Mesh/Misc/Reduce Dimension::run No current cell complex"},
    {[this] { return RewriteCellComplex3D(setup).run(); }, "Mesh/Misc/Rewrite Cell Complex 3D::run No cell complex"},
    {[this] { return CellComplexDeleteHanging(setup).run(); },
     "Mesh/Misc/Delete Hanging Cells::run No current cell complex"},
    {[this] { return ConvertToCCF(setup).run(); }, "Mesh/Misc/Convert to CCF::run No current cell complex"},
    {[this] { return ConvertToTriMesh(setup).run(); }, "Mesh/Misc/Convert to TriMesh::run No current cell complex"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(thrownText(c.first), c.second);
  // A refused run must not leave a new complex behind under the name it looked up.
  EXPECT_FALSE(mesh->exists("gone"));
}

TEST_F(Verify, UpdateGeometryRecomputesNormalsAndMeasures)
{
  const cctest::Soup s = make(misctest::cubeVolume(), misctest::cubeCorners());
  EXPECT_TRUE(UpdateGeometry(setup).run());
  const auto& ia = mesh->indexAttr();
  // Face 0 is the bottom, turned outwards.
  EXPECT_NEAR(norm(ia[s.faces[0]].nrml - P3(0, 0, -1)), 0, 1e-12);
  EXPECT_NEAR(ia[s.faces[0]].measure, 1, 1e-12);
  EXPECT_NEAR(norm(ia[s.faces[0]].pos - P3(0.5, 0.5, 0)), 0, 1e-12);
  // The absolute value pins the size of the unit cube but accepts either sign of its volume.
  EXPECT_NEAR(std::abs(ia[s.volumes[0]].measure), 1, 1e-12);
}
