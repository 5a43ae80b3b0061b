/*
 * Runs the processes that turn one cell complex into another and checks the mesh after success,
 * refusal, failure and cancellation. Sources come mainly from make(), which also makes its result
 * the current complex, so the order in which complexes are made decides what a process works on.
 * facesOf() reduces a complex to a form where plain equality means the same indices and face
 * orientations; the failed and cancelled rewrites compare the full list of flips instead. The
 * fixture collects status messages, so a test can also demand that a failed run reported none.
 */
#include "MiscTestUtil.h"

#include "CancelAt.h"
#include "ThreadCount.h"
#include "ThrownText.h"

#include "MeshProcessMisc.hpp"
#include "MeshProcessSystemExport.hpp"

#include "base/Information.h"
#include "base/UserCancel.h"
#include "cc/CCCheck.h"
#include "cc/CellStructure.h"
#include "cc/TriMeshStructure.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <omp.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

using namespace vlt;
using misctest::P3;
using test::thrownText;

namespace {

class Conversion : public misctest::WithComplex {
protected:
  void SetUp() override
  {
    WithComplex::SetUp();
    Information::init([this](const QString& text, bool) { statuses << text; });
  }
  // The callback installed in SetUp() holds this, so it has to be removed before the fixture is
  // destroyed, or a later status would write into a dead object.
  void TearDown() override { Information::init(nullptr); }

  QStringList statuses;
};

// The vertex and face indices of a complex and each face's vertex cycle from its lowest vertex.
struct Faces {
  std::vector<CCIndex> vertices;
  std::map<CCIndex, std::vector<CCIndex>> cycles;
  bool operator==(const Faces& o) const { return vertices == o.vertices && cycles == o.cycles; }
};

// Sorting the vertices makes the result independent of the order in which a structure lists its
// cells, so complexes with different storage can be compared.
Faces facesOf(const CCStructure& cs)
{
  Faces out;
  out.vertices = cs.cellsOfDimension(0);
  std::sort(out.vertices.begin(), out.vertices.end());
  for(CCIndex f : cs.cellsOfDimension(2)) {
    std::vector<CCIndex> c = cs.faceVertices(f);
    // Rotation fixes the start of the cycle but keeps its direction: (5, 2, 9) becomes (2, 9, 5),
    // while the reversed face (9, 2, 5) becomes (2, 5, 9) and compares unequal.
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out.cycles[f] = c;
  }
  return out;
}

}

TEST_F(Conversion, TriMeshToFlipTableAndBackKeepsCountsAndIndices)
{
  const cctest::Soup sheet = cctest::sheet(25, 20);
  ASSERT_EQ(sheet.faces.size(), 1000u);
  // The source gets triangle mesh storage; the cellStructure() and triMesh() checks further down
  // tell the kinds of storage apart, which counts and faces cannot.
  cs() = CCStructure(TriMeshStructure());
  ASSERT_TRUE(ccFromTriangles(cs(), sheet.vertices, sheet.faces, sheet.faceVertices));
  mesh->setCCName("T");
  const Faces before = facesOf(cs());
  const unsigned edges = cs().cellCount(1);

  ConvertToCCF toCCF(setup);
  EXPECT_TRUE(toCCF.run());
  ASSERT_TRUE(mesh->exists("T CCF"));
  ASSERT_NE(cs("T CCF").cellStructure(), nullptr);
  mesh->setCCName("T CCF");
  ConvertToTriMesh toTriMesh(setup);
  toTriMesh.setParm("TriMesh Name", "Back");
  EXPECT_TRUE(toTriMesh.run());
  for(const QString name : {"T", "T CCF", "Back"}) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(cs(name).cellCount(0), sheet.vertices.size());
    EXPECT_EQ(cs(name).cellCount(1), edges);
    EXPECT_EQ(cs(name).cellCount(2), 1000u);
    EXPECT_TRUE(facesOf(cs(name)) == before);
  }
  EXPECT_NE(cs("Back").triMesh(), nullptr);
  EXPECT_NE(cs("T").triMesh(), nullptr);

  // The output may not be the source; an unknown source is refused and nothing is made.
  toCCF.setParm("CCF Name", "T CCF");
  EXPECT_EQ(thrownText([&] { toCCF.run(); }), "Mesh/Misc/Convert to CCF::run Output cell complex must differ from the input");
  toTriMesh.setParm("CC Name", "new");
  toTriMesh.setParm("TriMesh Name", "");
  EXPECT_EQ(thrownText([&] { toTriMesh.run(); }), "Mesh/Misc/Convert to TriMesh::run No cell complex named: new");
  // Checked with exists(), since cs() goes through ccStructure(), which make() relies on to create
  // a complex under a new name. The second name is what an empty TriMesh Name would give: the
  // source name with "TriMesh" appended.
  EXPECT_FALSE(mesh->exists("new"));
  EXPECT_FALSE(mesh->exists("new TriMesh"));
}

// A conversion that fails leaves no output complex behind, and one already there as it was: a 3-D
// complex is no triangle mesh, and the faces of two cubes sharing a wall meet three at an edge.
TEST_F(Conversion, FailedConversionMakesNoOutputComplex)
{
  const struct {
    bool reduce;       // Reduce Dimension of the current complex, else Convert to TriMesh of it
    bool outputThere;  // the output complex is there before the run
    QString source, output;
    std::string message;
  } cases[] = {
      {false, false, "Cubes", "Cubes TriMesh",
       "Mesh/Misc/Convert to TriMesh::run Cell complex Cubes cannot be converted (see the reason on standard error)"},
      {true, false, "Pair", "Pair 2D", "Mesh/Misc/Reduce Dimension::run The faces do not make a 2D cell complex"},
      {true, true, "Pair", "Pair 2D", "Mesh/Misc/Reduce Dimension::run The faces do not make a 2D cell complex"},
  };
  for(const auto& k : cases) {
    SCOPED_TRACE(k.output.toStdString() + (k.outputThere ? ", there before" : ""));
    // The mesh is shared by all cases, and the last two use the same output name, so whatever an
    // earlier case left there has to go first.
    mesh->erase(k.output);
    Faces output;
    if(k.outputThere) {
      // Made before the source, because make() changes the current complex and Reduce Dimension is
      // given no source name.
      make(cctest::sheet(2, 2), {}, k.output);
      output = facesOf(cs(k.output));
    }
    make(k.reduce ? cctest::twoCubes() : misctest::separateCubes(2), {}, k.source);
    std::unique_ptr<Process> p;
    if(k.reduce)
      p = std::make_unique<ReduceDimension>(setup);
    else {
      p = std::make_unique<ConvertToTriMesh>(setup);
      p->setParm("CC Name", k.source);
    }
    EXPECT_FALSE(p->run());
    EXPECT_EQ(p->errorMessage().toStdString(), k.message);
    ASSERT_EQ(mesh->exists(k.output), k.outputThere);
    if(k.outputThere) {
      EXPECT_TRUE(facesOf(cs(k.output)) == output);
    }
  }
}

TEST_F(Conversion, ReduceDimensionKeepsTheFacesOnAnyThreadCount)
{
  // 200 separate unit cubes as the volumes of the 3D complex "Mesh".
  make(misctest::separateCubes(200), {}, "Mesh");
  // Holds copies, because the second run writes to the same name "Mesh 2D" as the first.
  std::vector<CCStructure> reduced;
  for(const int threads : {1, omp_get_max_threads()})
    test::withThreads(threads, [&] {
      EXPECT_TRUE(ReduceDimension(setup).run());
      reduced.push_back(cs("Mesh 2D"));
    });
  for(const CCStructure& r : reduced) {
    EXPECT_EQ(r.maxDimension(), 2);
    // Compared unsorted, so the order of the cells must match the source as well, not only the set
    // of them, however many threads ran.
    EXPECT_EQ(r.cellsOfDimension(0), cs("Mesh").cellsOfDimension(0));
    EXPECT_EQ(r.cellsOfDimension(2), cs("Mesh").cellsOfDimension(2));
    EXPECT_TRUE(facesOf(r) == facesOf(cs("Mesh")));
  }
  EXPECT_EQ(cs("Mesh").maxDimension(), 3);

  // A surface is left as it is and nothing is made.
  make(cctest::sheet(2, 2), {}, "Sheet");
  EXPECT_TRUE(ReduceDimension(setup).run());
  EXPECT_FALSE(mesh->exists("Sheet 2D"));

  // The faces of two cubes sharing a wall meet three at an edge: no surface, and the source stays.
  make(cctest::twoCubes(), {}, "Pair");
  const Faces pair = facesOf(cs("Pair"));
  ReduceDimension reduce(setup);
  EXPECT_FALSE(reduce.run());
  EXPECT_EQ(reduce.errorMessage(), "Mesh/Misc/Reduce Dimension::run The faces do not make a 2D cell complex");
  EXPECT_TRUE(facesOf(cs("Pair")) == pair);
}

// Indices do not survive the trip through the file, so the faces are compared by corner positions.
// The external program prints a line with the vertex and face counts, then the positions, then the
// faces: for the cube 1 + 8 + 6 = 15 lines.
TEST_F(Conversion, ReducedCubeExportsTheSameFacesToOpenMesh)
{
#ifndef VLT_OPENMESH_FACES
  GTEST_SKIP() << "OpenMesh is not installed";
#else
  make(misctest::cubeVolume(), misctest::cubeCorners(), "Mesh");
  ASSERT_TRUE(ReduceDimension(setup).run());
  mesh->setCCName("Mesh 2D");
  QTemporaryDir dir;
  const QString file = dir.filePath("cube.obj");
  MeshExport exporter(setup);
  ASSERT_TRUE(exporter.run(*mesh, file, "OBJ", false));

  QProcess tool;
  tool.start(VLT_OPENMESH_FACES, QStringList() << file);
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0);
  const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  const QStringList counts = lines.value(0).split(' ');
  // value(0) yields an empty string when nothing was printed; splitting it gives one entry, so the
  // test stops here instead of reading counts[1].
  ASSERT_EQ(counts.size(), 2);
  const int nv = counts[0].toInt(), nf = counts[1].toInt();
  ASSERT_EQ(nv, 8);
  ASSERT_EQ(nf, 6);
  ASSERT_EQ(lines.size(), 1 + nv + nf);
  std::vector<P3> points;
  for(int k = 0; k < nv; ++k) {
    const QStringList xyz = lines[1 + k].split(' ');
    points.push_back(P3(xyz[0].toDouble(), xyz[1].toDouble(), xyz[2].toDouble()));
  }
  // Faces as position cycles from their smallest corner.
  using Cycle = std::vector<std::array<double, 3>>;
  auto fromSmallest = [](Cycle c) {
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    return c;
  };
  std::vector<Cycle> theirs, ours;
  for(int k = 0; k < nf; ++k) {
    const QStringList f = lines[1 + nv + k].split(' ');
    Cycle c;
    // Entry 0 of a face line is skipped, and the rest index points directly, counting from 0.
    for(int i = 1; i < f.size(); ++i) {
      const P3& p = points[std::size_t(f[i].toInt())];
      c.push_back({p[0], p[1], p[2]});
    }
    theirs.push_back(fromSmallest(c));
  }
  for(CCIndex f : cs("Mesh 2D").cellsOfDimension(2)) {
    Cycle c;
    for(CCIndex v : cs("Mesh 2D").faceVertices(f)) {
      const P3& p = mesh->indexAttr()[v].pos;
      c.push_back({p[0], p[1], p[2]});
    }
    ours.push_back(fromSmallest(c));
  }
  // The two sides may list the faces in different orders. Exact comparison of the coordinates
  // works because they are all 0 or 1, which pass through text without rounding.
  std::sort(theirs.begin(), theirs.end());
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(theirs, ours);
#endif
}

TEST_F(Conversion, RewriteRebuildsFromTheVolumes)
{
  const cctest::Soup s = make(cctest::twoCubes());
  // A vertex in no volume is not carried over.
  const CCIndex loose = CCIndexFactory.getIndex();
  ASSERT_TRUE(cs().addCell(loose, {}));
  const Faces before = facesOf(cs());
  RewriteCellComplex3D rewrite(setup);
  EXPECT_TRUE(rewrite.run());
  // Two cubes sharing a wall have 2 × 6 − 1 = 11 faces and 2 × 8 − 4 = 12 vertices; the loose
  // vertex would make it 13.
  EXPECT_EQ(statuses, QStringList() << "Cell complex re-created, 2 volumes, 11 faces, 12 vertices");
  EXPECT_FALSE(cs().hasCell(loose));
  Faces expected = before;
  expected.vertices.erase(std::find(expected.vertices.begin(), expected.vertices.end(), loose));
  EXPECT_TRUE(facesOf(cs()) == expected);
  EXPECT_EQ(cs().cellsOfDimension(3), s.volumes);
  // Face 10 is the shared wall: it bounds both volumes, with opposite orientation in the two.
  EXPECT_EQ(cs().ro(s.volumes[0], s.faces[10]), ccf::POS);
  EXPECT_EQ(cs().ro(s.volumes[1], s.faces[10]), ccf::NEG);
  EXPECT_TRUE(verifyCCStructure(cs(), mesh->indexAttr(), true));

  // A surface is refused.
  make(cctest::tetrahedron());
  EXPECT_EQ(thrownText([&] { rewrite.run(); }), "Mesh/Misc/Rewrite Cell Complex 3D::run This process is for 3D cell complexes");
}

TEST_F(Conversion, FailedRewriteKeepsTheComplex)
{
  const cctest::Soup s = make(cctest::twoCubes());
  // Turn one face of volume A against the others in A's own flips only: A is no longer closed
  // coherently, which the builder refuses.
  ccf::FlipTable& table = cs().cellStructure()->flipTable();
  // Swapping the facets reverses a flip. The flips inside A that touch the face are one per edge
  // of it, so four entries change. They keep their positions and f is a copy, so the loop can edit
  // the table it walks.
  for(ccf::FlipTable::Position p = 0; p < table.size(); ++p) {
    const ccf::Flip f = table.flipList()[p];
    if(f.interior == s.volumes[0] && (f.facet[0] == s.faces[0] || f.facet[1] == s.faces[0]))
      table.set(p, ccf::Flip(f.joint, f.facet[1], f.facet[0], f.interior));
  }
  // Taken after the change, since the rewrite must leave even this incoherent complex exactly as
  // it found it. Q in all four places matches every flip.
  const std::vector<ccf::Flip> before = cs().matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q));
  RewriteCellComplex3D rewrite(setup);
  EXPECT_FALSE(rewrite.run(cs(), mesh->indexAttr()));
  EXPECT_EQ(rewrite.errorMessage(),
            "Mesh/Misc/Rewrite Cell Complex 3D::run Could not rebuild the cell complex, it is left as it was");
  EXPECT_EQ(cs().matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)), before);
  EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(Conversion, CancelledRewriteKeepsTheComplex)
{
  make(misctest::separateCubes(10));
  const std::vector<ccf::Flip> before = cs().matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q));
  test::CancelAt cancel(3);
  RewriteCellComplex3D rewrite(setup);
  EXPECT_THROW(rewrite.run(), UserCancelException);
  EXPECT_EQ(cancel.maximum, 10);
  EXPECT_EQ(cs().matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)), before);
}
