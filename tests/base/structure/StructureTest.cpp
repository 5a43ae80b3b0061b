/*
 * Runs the mesh structure edits on small complexes built in code and checks what they leave
 * behind. The fixtures share one mesh: a helper builds a complex and makes it current, the edit
 * runs on it, and the checks look at validity, geometry, cell data, the latest status text and any
 * error or thrown text. Edits are called through their classes, through overloads that take cells
 * directly, or by menu name through the process registry. The area and Euler characteristic of the
 * table-driven edits are also compared by an outside Python reader. Status messages are caught by
 * a callback that lives as long as the fixture.
 */
#include "CCTestMeshes.h"
#include "PythonOracle.h"
#include "Registrations.h"
#include "StderrCapture.h"
#include "Surfaces.h"
#include "ThreadCount.h"
#include "ThrownText.h"
#include "WithMesh.h"

#include "MeshProcessCreation.hpp"
#include "MeshProcessStructure.hpp"

#include "algo/StructureEdits.h"
#include "algo/UpdateGeometry.h"
#include "base/Information.h"
#include "cc/CCBuild.h"
#include "cc/CCCheck.h"
#include "cc/CCStructure.h"
#include "cc/TriMeshStructure.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace vlt;
using vlt::test::thrownText;

namespace {

using P3 = Vector<3, double>;

// The surface (2D) or the border (3D) of a complex as lists for the numpy reference.
QJsonObject surfaceLists(const CCStructure& cs, const CCIndexDataAttr& ia)
{
  // Vertices are numbered in the order the faces first meet them, so a corner shared by several
  // faces is written once and each face refers to it by its place in the points list.
  std::map<CCIndex, int> number;
  QJsonArray points, faces;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    // In a volume mesh a face between two cells is interior and would add to the area, so only
    // border faces are listed. In a 2D complex every face belongs to the surface.
    if(cs.maxDimension() == 3 && !cs.onBorder(f))
      continue;
    QJsonArray face;
    for(CCIndex v : cs.faceVertices(f)) {
      auto it = number.find(v);
      if(it == number.end()) {
        // The size is read before the insertion, so the first vertex gets 0, the second 1, which
        // is just the position its point takes in the array two lines on.
        it = number.emplace(v, int(number.size())).first;
        const P3& p = ia[v].pos;
        points.append(QJsonArray{p.x(), p.y(), p.z()});
      }
      face.append(it->second);
    }
    faces.append(face);
  }
  return QJsonObject{{"points", points}, {"faces", faces}};
}

// Base fixture: a fresh mesh per test, a record of status messages and helpers that build and mark
// complexes. The derived fixtures add their own builders.
class Structure : public vlt::test::WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    // The callback captures this fixture and appends to its list. The flag that comes with each
    // message is ignored.
    Information::init([this](const QString& text, bool) { statuses << text; });
  }
  // The callback holds a pointer to the fixture, so it must be taken out before the fixture dies;
  // a later message would otherwise write into a destroyed list.
  void TearDown() override { Information::init(nullptr); }

  CCIndexDataAttr& ia() { return mesh->indexAttr(); }
  // Looks up the current complex at each call. After a helper makes another complex current, the
  // same expression means the new one, so keep a named reference where the old one is still
  // needed.
  CCStructure& cs() { return mesh->ccStructure(mesh->ccName()); }

  // The fixtures: a flat triangle grid, a closed sphere and one layer of wedges.
  // The complex is made current under the name.
  void makeFixture(const std::string& which, const QString& name)
  {
    if(which == "grid")
      vlt::test::addSurface(*mesh, name, vlt::test::plane(4, 3, 1.0, 0.0));
    else if(which == "sphere")
      vlt::test::addSurface(*mesh, name, vlt::test::sphere(5.0, 1));
    else {
      // Any other name builds the wedges: a flat base of triangles goes into a complex of its own,
      // and extruding it by 1.0 fills the complex called name.
      vlt::test::addSurface(*mesh, name + " base", vlt::test::plane(3, 2, 1.0, 0.0));
      ExtrudeFaces extrude(setup);
      ASSERT_TRUE(extrude.run(mesh->ccStructure(name + " base"), mesh->ccStructure(name), ia(), 1.0));
      ASSERT_TRUE(updateGeometry(mesh->ccStructure(name), ia()));
      // Done last, since building the base made the base current. An ASSERT above that fails
      // returns from this helper only, not from the test that called it.
      mesh->setCCName(name);
    }
  }

  // Every vertex labelled 7 and selected, a signal linear in x, every face labelled 5.
  void markCells()
  {
    // A signal linear in position makes interpolation checkable from the position alone: ends at x
    // = 1 and x = 2 hold 3 and 6, and their midpoint at 1.5 must hold 4.5.
    AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
    for(CCIndex v : cs().cellsOfDimension(0)) {
      ia()[v].label = 7;
      ia()[v].selected = true;
      signal[v] = 3.0 * ia()[v].pos.x();
    }
    for(CCIndex f : cs().cellsOfDimension(2))
      ia()[f].label = 5;
  }

  // Status messages in order of arrival; the tests read the last one to see what the latest run
  // reported.
  QStringList statuses;
};

// ---- Every edit keeps a valid complex, its surface and the data of new cells --------------------

struct EditCase {
  // Picks the complex in makeFixture and, with the edit below, gives the complex a name of its
  // own, so no case works on the result of another.
  const char* fixture;
  const char* edit;
  bool midpoints; // new vertices sit halfway between two old neighbours
};

TEST_F(Structure, EveryEditKeepsAValidComplexItsSurfaceAndTheDataOfNewCells)
{
  // Where the last column is false the checks on new vertices are skipped, and only validity, cell
  // growth, Euler characteristic, area and face labels are compared.
  const std::vector<EditCase> cases = {
    {"grid", "Subdivide Triangles", true},     {"sphere", "Subdivide Triangles", true},
    {"wedges", "Subdivide Triangles", true},   {"grid", "Subdivide Bisect Triangle", true},
    {"sphere", "Subdivide Bisect Triangle", true}, {"wedges", "Subdivide Bisect Wedge", true},
    {"grid", "Split Edges", true},             {"sphere", "Split Edges", true},
    {"wedges", "Split Edges", true},           {"wedges", "Split Quads", false},
    {"grid", "Triangulate Faces", false},      {"sphere", "Triangulate Faces", false},
    {"wedges", "Triangulate Faces", false},    {"grid", "Subdivide Label Borders", true},
  };
  QJsonArray surfaces; // before and after each case
  for(const EditCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " / " + c.edit);
    makeFixture(c.fixture, QString("%1 %2").arg(c.fixture, c.edit));
    markCells();
    const int euler = cctest::eulerCharacteristic(cs());
    surfaces.append(surfaceLists(cs(), ia()));
    // Copied before the edit runs, since the complex itself will then hold old and new vertices
    // together.
    std::set<CCIndex> oldVertices(cs().cellsOfDimension(0).begin(), cs().cellsOfDimension(0).end());
    const std::size_t cellsBefore = cs().cellCount();

    const QString edit = c.edit;
    // Stays false when the edit name matches none of the branches, so a misspelt table entry fails
    // the check after the chain instead of passing unnoticed.
    bool result = false;
    if(edit == "Subdivide Triangles") {
      SubdivideTriangles p(setup);
      p.setParm("Copy to Faces", "No");
      result = p.run();
    } else if(edit == "Subdivide Bisect Triangle") {
      SubdivideBisectTriangle p(setup);
      result = p.run();
    } else if(edit == "Subdivide Bisect Wedge") {
      SubdivideBisectWedge p(setup);
      result = p.run();
    } else if(edit == "Split Edges") {
      SplitEdges p(setup);
      // Only edges strictly longer than the limit are split, so a limit of 0 takes every edge that
      // has a length.
      p.setParm("Max Length", "0");
      result = p.run();
    } else if(edit == "Split Quads") {
      SplitQuads p(setup);
      result = p.run();
    } else if(edit == "Triangulate Faces") {
      // Split the edges first so that the triangles become polygons to triangulate.
      TriangulateFaces p(setup);
      p.setParm("Max Area", c.fixture == std::string("sphere") ? "0.4" : "0.2");
      p.setParm("Split Edges", "Yes");
      result = p.run();
    } else if(edit == "Subdivide Label Borders") {
      SubdivideLabelBorders p(setup);
      result = p.run();
    }
    EXPECT_TRUE(result);
    EXPECT_GT(cs().cellCount(), cellsBefore);
    cctest::checkInvariants(cs(), c.edit);
    // Splitting an edge adds one vertex and one edge, and cutting a face adds one edge and one
    // face. Both leave the alternating sum of cell counts as it was.
    EXPECT_EQ(cctest::eulerCharacteristic(cs()), euler);
    surfaces.append(surfaceLists(cs(), ia()));

    const CCIndexDataAttr& read = ia();
    AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
    for(CCIndex v : cs().cellsOfDimension(0)) {
      if(oldVertices.count(v) || !c.midpoints)
        continue;
      // A new vertex may also have other new vertices as neighbours, so only old ones are tried as
      // ends. The a < b test takes each unordered pair once. One pair with the vertex at its
      // middle is enough.
      bool halfway = false;
      const std::set<CCIndex> nb = cs().neighbors(v);
      for(CCIndex a : nb)
        for(CCIndex b : nb)
          if(a < b && oldVertices.count(a) && oldVertices.count(b)
             && (read[v].pos - 0.5 * (read[a].pos + read[b].pos)).norm() < 1e-12)
            halfway = true;
      EXPECT_TRUE(halfway) << to_string(v);
      // The label border edit sets labels to 0 along the borders it finds, so the label from
      // markCells cannot be expected after it.
      if(edit != "Subdivide Label Borders") {
        EXPECT_EQ(read[v].label, 7);
      }
      EXPECT_TRUE(read[v].selected);
      EXPECT_NEAR(signal[v], 3.0 * read[v].pos.x(), 1e-12);
    }
    // On the wedges only triangles are checked for the label; side faces with four edges are
    // passed over. In a 2D complex each face must carry it, whatever its number of edges.
    if(edit != "Subdivide Label Borders")
      for(CCIndex f : cs().cellsOfDimension(2))
        if(cs().maxDimension() == 2 || cs().bounds(f).size() == 3) {
          EXPECT_EQ(read[f].label, 5) << to_string(f);
        }
  }

  // Area and Euler characteristic of the surface are those from before.
  const auto r = vlt::test::runPython("tests/base/structure/structure_oracle.py", {},
                                      QJsonDocument(QJsonObject{{"surfaces", surfaces}}).toJson());
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray figures = r.json()["figures"].toArray();
  // The loop below indexes by case, so the count must be right first: 14 cases with a surface
  // before and after give 28 figures.
  ASSERT_EQ(figures.size(), int(2 * cases.size()));
  for(std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].fixture) + " / " + cases[i].edit);
    // Surfaces were appended in pairs, so case i has its state before the edit at 2i and after it
    // at 2i + 1; case 3 reads entries 6 and 7.
    const QJsonObject before = figures[int(2 * i)].toObject(), after = figures[int(2 * i + 1)].toObject();
    // The tolerance scales with the area, because summing over many more small triangles rounds
    // differently from summing over the few old ones.
    EXPECT_NEAR(after["area"].toDouble(), before["area"].toDouble(), 1e-9 * before["area"].toDouble());
    EXPECT_EQ(after["euler"].toInt(), before["euler"].toInt());
  }
}

TEST_F(Structure, ASplitEdgeTakesTheHooksLabelSelectionAndSignal)
{
  vlt::test::addSurface(*mesh, "Grid", vlt::test::plane(1, 1, 2.0, 0.0));
  AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
  const CCIndex e = cs().cellsOfDimension(1).front();
  const auto ab = cs().edgeBounds(e);
  // Only one end is labelled, and the new vertex must take that 3 and not the 0. The signals 2 and
  // 6 must give their mean, 4.
  ia()[ab.first].label = 3;
  ia()[ab.second].label = 0;
  ia()[ab.first].selected = ia()[ab.second].selected = true;
  signal[ab.first] = 2.0;
  signal[ab.second] = 6.0;
  const std::set<CCIndex> old(cs().cellsOfDimension(0).begin(), cs().cellsOfDimension(0).end());
  VLTSubdivide hook(*mesh);
  SplitEdges p(setup);
  ASSERT_TRUE(p.run(cs(), ia(), std::vector<CCIndex>{e}, &hook));
  EXPECT_EQ(statuses.back(), "1 edges split");
  ASSERT_EQ(cs().cellCount(0), 5u);
  // The count of 5 just checked means one vertex was added to the four of the square, so the
  // search for one outside the old set finds it.
  const CCIndex m = *std::find_if(cs().cellsOfDimension(0).begin(), cs().cellsOfDimension(0).end(),
                                  [&](CCIndex v) { return !old.count(v); });
  EXPECT_EQ(ia()[m].pos, 0.5 * (ia()[ab.first].pos + ia()[ab.second].pos));
  EXPECT_EQ(ia()[m].label, 3);
  EXPECT_TRUE(ia()[m].selected);
  EXPECT_DOUBLE_EQ(signal[m], 4.0);
  cctest::checkInvariants(cs(), "split");
}

// ---- Split Edges, Split Quads and Divide Faces ------------------------------------------------

TEST_F(Structure, SplitEdgesTakesEdgesStrictlyLongerThanTheLengthOnce)
{
  // A right triangle with sides 3, 4 and 5.
  vlt::test::Surface s;
  s.points = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}};
  s.triangles = {{0, 1, 2}};
  struct Case {
    const char* length;
    bool result;
    unsigned edges;
  };
  // Each split turns one edge into two. Limit 4 takes only the side of 5, giving 4 edges; 3.5
  // takes 4 and 5, giving 5; 0 takes all three, giving 6. At 5 nothing is longer and the run
  // returns false. The halves made under limit 0 are not split again in the same run.
  for(const Case& c : {Case{"0", true, 6}, Case{"4", true, 4}, Case{"3.5", true, 5}, Case{"5", false, 3}}) {
    SCOPED_TRACE(c.length);
    // The length is part of the name, so each case starts from an uncut triangle.
    vlt::test::addSurface(*mesh, QString("T") + c.length, s);
    SplitEdges p(setup);
    p.setParm("Max Length", c.length);
    EXPECT_EQ(p.run(), c.result);
    EXPECT_EQ(cs().cellCount(1), c.edges);
  }
}

TEST_F(Structure, SplitQuadsAndDivideFacesCutOnlyWhatTheyShould)
{
  // A square, a triangle and a pentagon side by side.
  CCStructure& c = mesh->ccStructure("Shapes");
  // Vertices 0 to 3 make the only face with four corners. The other two faces take three vertices
  // each, so Split Quads must leave them alone.
  std::vector<CCIndex> v = cctest::newIndices(10), f = cctest::newIndices(3);
  const std::vector<P3> pos = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {3, 0, 0},
                               {4, 0, 0}, {3, 1, 0}, {5, 0, 0}, {7, 0, 0}, {6, 2, 0}};
  for(std::size_t i = 0; i < v.size(); ++i)
    ia()[v[i]].pos = pos[i];
  ASSERT_TRUE(ccFromFaces(c, v, f, {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  mesh->setCCName("Shapes");
  ASSERT_TRUE(updateGeometry(c, ia()));
  {
    SplitQuads p(setup);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(statuses.back(), "1 quads split");
    // The square becomes two triangles and the other two faces stay: 3 - 1 + 2 = 4.
    EXPECT_EQ(c.cellCount(2), 4u);
    // The shorter diagonal is cut: both are equal here, so the one from the second vertex.
    cctest::checkInvariants(c, "quads");
    EXPECT_FALSE(p.run());  // nothing left to split
  }
  // Divide Faces: one selected vertex changes nothing, three divide between the lowest two.
  ia()[v[7]].selected = true;
  {
    DivideFaces p(setup);
    EXPECT_FALSE(p.run());
  }
  CCStructure& sq = mesh->ccStructure("Square");
  std::vector<CCIndex> sv = cctest::newIndices(5), sf = cctest::newIndices(1);
  const std::vector<P3> spos = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {-1, 1, 0}};
  for(std::size_t i = 0; i < sv.size(); ++i)
    ia()[sv[i]].pos = spos[i];
  ASSERT_TRUE(ccFromFaces(sq, sv, sf, {{0, 1, 2, 3, 4}}));
  mesh->setCCName("Square");
  // With vertices 0, 2 and 3 selected the cut runs from 0 to 2, leaving a triangle 0, 1, 2 and a
  // quad 0, 2, 3, 4.
  for(int i : {0, 2, 3})
    ia()[sv[std::size_t(i)]].selected = true;
  // Must exist before the run, since the notice about the surplus selected vertex is written to
  // stderr while the edit works.
  vlt::test::StderrText err;
  DivideFaces p(setup);
  ASSERT_TRUE(p.run());
  EXPECT_EQ(statuses.back(), "1 faces divided");
  EXPECT_NE(err.text().indexOf(QString("Divide Faces::run More than 2 vertices selected for face: %1")
                                   .arg(qulonglong(sf[0].value))),
            -1)
    << err.text().toStdString();
  EXPECT_EQ(sq.cellCount(2), 2u);
  // Shows that the cut joined the two lowest selected vertices and not, for example, 0 and 3.
  EXPECT_NE(sq.edgeBetween(sv[0], sv[2]), CCIndex::UNDEF);
  cctest::checkInvariants(sq, "divided");
}

// An edit that finds nothing to do on the active cells changes nothing and says why.
TEST_F(Structure, AnEditWithNothingToDoSaysWhy)
{
  // A square, a triangle and a pentagon side by side; "square" or "triangle" selects that face.
  struct Case {
    const char* edit;
    const char* selected;
    std::map<QString, QString> parms;
    const char* error;
  };
  const Case cases[] = {
    {"Subdivide Triangles", "square", {}, "No active triangle to subdivide"},
    {"Split Quads", "triangle", {}, "No active quad was split"},
    {"Triangulate Faces", "triangle", {{"Split Edges", "No"}}, "No face was triangulated and no edge split"},
    {"Split Edges", "", {{"Max Length", "100"}}, "No active edge to split"},
    {"Divide Faces", "", {}, "No active face was divided: each needs two selected vertices to divide it at"},
    {"Merge Faces", "square", {},
     "The selected faces cannot be merged: select two or more faces joined by single edges"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    // Each case starts from an emptied mesh, so the complex, its cells and the references to them
    // are made anew inside the loop.
    mesh->reset();
    CCStructure& shapes = mesh->ccStructure("Shapes");
    const std::vector<CCIndex> v = cctest::newIndices(10), f = cctest::newIndices(3);
    const std::vector<P3> pos = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {3, 0, 0},
                                 {4, 0, 0}, {3, 1, 0}, {5, 0, 0}, {7, 0, 0}, {6, 2, 0}};
    for(std::size_t i = 0; i < v.size(); ++i)
      ia()[v[i]].pos = pos[i];
    ASSERT_TRUE(ccFromFaces(shapes, v, f, {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    ASSERT_TRUE(updateGeometry(shapes, ia()));
    mesh->setCCName("Shapes");
    // An empty string matches neither name and leaves no face selected.
    if(std::string(c.selected) == "square")
      ia()[f[0]].selected = true;
    else if(std::string(c.selected) == "triangle")
      ia()[f[1]].selected = true;
    const std::size_t cells = shapes.cellCount();

    Process* p = setup.getProcess(QString("Mesh/Structure/") + c.edit);
    ASSERT_NE(p, nullptr);
    // The defaults go in first and the table's values over them, so a case depends only on what
    // its row says.
    p->setParms(p->parmDefaults());
    for(const auto& parm : c.parms)
      p->setParm(parm.first, parm.second);
    // Cleared right before the run, so the text compared below can only come from this run.
    p->clearErrorMessage();
    EXPECT_FALSE(p->run());
    EXPECT_EQ(p->errorMessage().toStdString(), std::string("Mesh/Structure/") + c.edit + "::run " + c.error);
    // A run that reports failure must not have changed the complex on the way.
    EXPECT_EQ(shapes.cellCount(), cells);
  }
}

// ---- Triangulation ------------------------------------------------------------------------

TEST_F(Structure, TriangulationSplitsLongEdgesInPassesAndMeetsTheMaxArea)
{
  CCStructure& c = mesh->ccStructure("Square");
  std::vector<CCIndex> v = cctest::newIndices(4), f = cctest::newIndices(1);
  const std::vector<P3> pos = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  for(std::size_t i = 0; i < 4; ++i)
    ia()[v[i]].pos = pos[i];
  ASSERT_TRUE(ccFromFaces(c, v, f, {{0, 1, 2, 3}}));
  ASSERT_TRUE(updateGeometry(c, ia()));
  mesh->setCCName("Square");
  TriangulateFaces p(setup);
  p.setParm("Max Area", "10");
  p.setParm("Split Edges", "Yes");
  p.setParm("Smooth Passes", "0");
  ASSERT_TRUE(p.run());
  // 4 edges of 10 into 5s, those 8 into 2.5s, then nothing: 12 splits.
  EXPECT_EQ(statuses.back(), "1 faces triangulated, 12 edges split");
  double total = 0;
  for(CCIndex t : c.cellsOfDimension(2)) {
    // Fatal on purpose: the area below reads three corners, which holds only for a triangle.
    ASSERT_EQ(c.bounds(t).size(), 3u);
    const std::vector<CCIndex> tv = c.faceVertices(t);
    // Half the length of the cross product of two sides, worked out here from the positions and
    // not taken from the stored measure.
    const double area = 0.5 * ((ia()[tv[1]].pos - ia()[tv[0]].pos) ^ (ia()[tv[2]].pos - ia()[tv[0]].pos)).norm();
    EXPECT_LE(area, 10.0 + 1e-9);
    total += area;
  }
  // The pieces must cover the 10 by 10 square exactly. A gap would make the sum smaller and an
  // overlap larger, even if each triangle met the limit.
  EXPECT_NEAR(total, 100.0, 1e-9);
  for(CCIndex e : c.cellsOfDimension(1))
    if(c.onBorder(e)) {
      // Two rounds of halving take a side of 10 to 5 and then to 2.5, so each border edge has that
      // length.
      EXPECT_DOUBLE_EQ(edgeLength(c, ia(), e), 2.5);
    }
  cctest::checkInvariants(c, "triangulated");

  // Nothing to do: triangles only and no split.
  TriangulateFaces again(setup);
  // The run before left only triangles, and without edge splitting they stay triangles, so there
  // is no work and the run returns false.
  again.setParm("Split Edges", "No");
  EXPECT_FALSE(again.run());
}

TEST_F(Structure, TriangulationRefusesAFaceOverTheAspectRatio)
{
  CCStructure& c = mesh->ccStructure("Thin");
  std::vector<CCIndex> v = cctest::newIndices(4), f = cctest::newIndices(1);
  // A strip 20 long and 1 wide, well beyond the limit of 10 passed below.
  const std::vector<P3> pos = {{0, 0, 0}, {20, 0, 0}, {20, 1, 0}, {0, 1, 0}};
  for(std::size_t i = 0; i < 4; ++i)
    ia()[v[i]].pos = pos[i];
  ASSERT_TRUE(ccFromFaces(c, v, f, {{0, 1, 2, 3}}));
  ASSERT_TRUE(updateGeometry(c, ia()));
  std::set<CCIndex> made;
  EXPECT_FALSE(triangulateFace(c, ia(), f[0], made, false, 0, 10.0));
  // A refusal leaves the old face in place and reports no new faces, so the caller can go on with
  // the complex unchanged.
  EXPECT_TRUE(c.hasCell(f[0]));
  EXPECT_TRUE(made.empty());
  // The same face passes with a ratio of 0, which turns the limit off; the four corners then give
  // two triangles.
  EXPECT_TRUE(triangulateFace(c, ia(), f[0], made, false, 0, 0));
  EXPECT_EQ(c.cellCount(2), 2u);
}

// ---- Adaptive subdivision ----------------------------------------------------------------

class Adaptive : public Structure {
protected:
  // Eleven separate triangles with signals 0 to 10 and the given measures.
  std::vector<CCIndex> elevenFaces(const QString& name, const std::function<double(int)>& measure)
  {
    // The triangles are 1 wide and start 2 apart, so they share no vertex: 11 faces need 33
    // vertices, and subdividing one cannot change its neighbour.
    CCStructure& c = mesh->ccStructure(name);
    std::vector<CCIndex> v = cctest::newIndices(33), f = cctest::newIndices(11);
    std::vector<std::vector<unsigned>> corners;
    AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
    for(unsigned i = 0; i < 11; ++i) {
      ia()[v[3 * i]].pos = P3(2.0 * i, 0, 0);
      ia()[v[3 * i + 1]].pos = P3(2.0 * i + 1, 0, 0);
      ia()[v[3 * i + 2]].pos = P3(2.0 * i, 1, 0);
      corners.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    // An EXPECT and not an ASSERT, because a fatal assertion can only be used in a function
    // returning void and this one returns the faces.
    EXPECT_TRUE(ccFromFaces(c, v, f, corners));
    for(int i = 0; i < 11; ++i) {
      signal[f[std::size_t(i)]] = i;
      // The measure is set by hand and no geometry update follows, so the test decides how large
      // each face counts, whatever its drawn area is.
      ia()[f[std::size_t(i)]].measure = measure(i);
    }
    mesh->setCCName(name);
    // Makes this the mesh's current signal, for the run that takes no arguments.
    mesh->setSignal("Signal");
    return f;
  }
};

// The targets of 15 and 85 over signals 0..10: indices 2 and 9.
double target(int s)
{
  // Signals at or beyond the two indices are clamped, so the low end asks for faces of 1.0 and the
  // high end for faces of 0.1.
  if(s <= 2)
    return 1.0;
  if(s >= 9)
    return 0.1;
  // Linear in between. For s = 5, t is 3/7 and the target is 1 - 3/7 * 0.9, about 0.614.
  const double t = (s - 2) / 7.0;
  return (1 - t) * 1.0 + t * 0.1;
}

TEST_F(Adaptive, FacesAtTheirTargetAreSubdividedAndThoseBelowAreNot)
{
  EXPECT_DOUBLE_EQ(target(5), 1.0 - 3.0 / 7.0 * 0.9);
  {
    // Each face measures exactly its target, so this pins the comparison as inclusive: equal
    // already means subdivide.
    const std::vector<CCIndex> f = elevenFaces("At", target);
    SubdivideAdaptiveBySignal p(setup);
    ASSERT_TRUE(p.run());
    for(CCIndex face : f)
      EXPECT_FALSE(cs().hasCell(face));
    // Each of the 11 triangles is replaced by four: 11 * 4 = 44.
    EXPECT_EQ(cs().cellCount(2), 44u);
  }
  {
    // The next double below the target is the smallest possible step under the limit, so together
    // with the case above it fixes the boundary exactly.
    const std::vector<CCIndex> f = elevenFaces("Below", [](int s) { return std::nextafter(target(s), 0.0); });
    SubdivideAdaptiveBySignal p(setup);
    EXPECT_FALSE(p.run());
    EXPECT_EQ(cs().cellCount(2), 11u);
  }
}

TEST_F(Adaptive, NoVarianceAndPercentileErrorsComeInOrder)
{
  const std::vector<CCIndex> f = elevenFaces("Flat", [](int) { return 1.0; });
  SubdivideAdaptiveBySignal p(setup);
  AttrMap<CCIndex, double>& signal = mesh->signalAttr<double>("Signal");
  // A single face gives a single signal value, so there is no spread to place percentiles in. This
  // is reported by a false return and an error message, not by a throw.
  EXPECT_FALSE(p.run(cs(), ia(), {f[3]}, signal, 1.0, 0.1, 15, 85, nullptr));
  EXPECT_EQ(p.errorMessage(), "Mesh/Structure/Subdivide Adaptive by Signal::run No signal variance");
  EXPECT_FALSE(p.run(cs(), ia(), {}, signal, 1.0, 0.1, 50, 20, nullptr));  // no faces: no check
  EXPECT_EQ(p.errorMessage(), "Mesh/Structure/Subdivide Adaptive by Signal::run No active faces");
  struct Case {
    double low, high;
    const char* text;
  };
  const std::string name = "Mesh/Structure/Subdivide Adaptive by Signal::run ";
  // The order of the checks shows in the first two cases. -1 and -1 also break the lower bound,
  // and 200 and 101 also break the upper one, yet both report that low must be under high. Equal
  // percentiles are refused too.
  for(const Case& c : {Case{-1, -1, "Low percentile must be lower than high"}, Case{200, 101, "Low percentile must be lower than high"},
                       Case{-1, 50, "Low percentile must be >= 0"}, Case{0, 101, "High percentile must be <= 100"}}) {
    // Bad percentiles throw, unlike the two outcomes above, and the thrown text carries the
    // process name in front.
    EXPECT_EQ(thrownText([&] { p.run(cs(), ia(), f, signal, 1.0, 0.1, c.low, c.high, nullptr); }), name + c.text);
  }
  EXPECT_EQ(cs().cellCount(2), 11u);
}

// ---- Label borders and 3D borders ------------------------------------------------------------

TEST_F(Structure, LabelBordersUnlabelEveryFaceAtABorderVertexOnAnyThreadCount)
{
  for(int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    vlt::test::withThreads(threads, [&] {
      // Labels 1 (x < 3) and 2 (x > 3); the mesh's own edge is a border too.
      vlt::test::addSurface(*mesh, QString("Strip%1").arg(threads), vlt::test::plane(6, 2, 1.0, 0.0));
      // Gathered before the run, because the edit changes both the labels and the edges that
      // define the borders.
      std::set<CCIndex> borderVertices;
      for(CCIndex face : cs().cellsOfDimension(2))
        ia()[face].label = ia()[face].pos.x() < 3 ? 1 : 2;
      for(CCIndex e : cs().cellsOfDimension(1)) {
        const std::set<CCIndex> fs = cs().incidentCells(e, 2);
        std::set<int> labels;
        for(CCIndex face : fs)
          labels.insert(ia()[face].label);
        // An edge with one face lies on the rim of the strip; an edge whose faces carry two labels
        // lies between the regions. Both ends of either kind count as border vertices.
        if(fs.size() == 1 || labels.size() > 1) {
          borderVertices.insert(cs().edgeBounds(e).first);
          borderVertices.insert(cs().edgeBounds(e).second);
        }
      }
      SubdivideLabelBorders p(setup);
      ASSERT_TRUE(p.run());
      cctest::checkInvariants(cs(), "borders");
      // The old border vertices are still in the complex after the edit, but the faces around them
      // may be new, so the incident faces are asked for again.
      for(CCIndex v : borderVertices) {
        EXPECT_EQ(ia()[v].label, 0);
        for(CCIndex face : cs().incidentCells(v, 2))
          EXPECT_EQ(ia()[face].label, 0) << to_string(face);
      }
    });
  }
}

TEST_F(Structure, LabelsMinusOneAndZeroMakeNoBorder)
{
  vlt::test::addSurface(*mesh, "Sphere", vlt::test::sphere(5.0, 1));
  bool odd = false;
  // The flag flips at each face, giving -1, 0, -1, 0 and so on. Neighbours then differ in value,
  // yet neither value counts as a label. The sphere is closed, so it has no rim to serve as a
  // border either.
  for(CCIndex face : cs().cellsOfDimension(2))
    ia()[face].label = (odd = !odd) ? -1 : 0;
  const std::size_t faces = cs().cellCount(2);
  SubdivideLabelBorders p(setup);
  EXPECT_FALSE(p.run());
  EXPECT_EQ(p.errorMessage(), "Mesh/Structure/Subdivide Label Borders::run The cell complex has no label border");
  EXPECT_EQ(statuses.back(), "0 new triangles created");
  EXPECT_EQ(cs().cellCount(2), faces);
}

class Borders3D : public Structure {
protected:
  // Two prisms over a 10-gon and an 11-gon; the vertices of the top faces are selected after the
  // patterns (S selected, U not).
  void makePrisms(const std::string& ten, const std::string& eleven)
  {
    CCStructure& c = mesh->ccStructure("Prisms");
    // Replaces whatever stands under the name with an empty complex of dimension 3, which the
    // volumes need.
    c = CCStructure(3);
    std::vector<CCIndex> vertices, faces, volumes;
    std::vector<std::vector<unsigned>> faceVertices;
    std::vector<std::vector<int>> volumeFaces;
    double x0 = 0;
    for(const std::string& pattern : {ten, eleven}) {
      // The length of the pattern is the number of corners. With base as offset, bottom vertices
      // are base + i and top vertices base + n + i.
      const unsigned n = unsigned(pattern.size()), base = unsigned(vertices.size());
      for(unsigned layer = 0; layer < 2; ++layer)
        for(unsigned i = 0; i < n; ++i) {
          vertices.push_back(CCIndexFactory.getIndex());
          const double a = 2 * M_PI * i / n;
          ia()[vertices.back()].pos = P3(x0 + 3 * std::cos(a), 3 * std::sin(a), layer);
          // Only the top layer follows the pattern, so the bottom and its face never hold a
          // selected vertex.
          ia()[vertices.back()].selected = layer == 1 && pattern[i] == 'S';
        }
      std::vector<int> volume;
      auto addFace = [&](std::vector<unsigned> fv) {
        faces.push_back(CCIndexFactory.getIndex());
        faceVertices.push_back(std::move(fv));
        // Volumes refer to faces by number from 1, as the size after the insertion gives it. The
        // sign is free to show orientation, which a number 0 could not carry.
        volume.push_back(int(faces.size()));
      };
      std::vector<unsigned> top, bottom;
      for(unsigned i = 0; i < n; ++i) {
        top.push_back(base + n + i);
        // Listed backwards, so that the bottom turns the other way from the top and both face out
        // of the prism.
        bottom.push_back(base + n - 1 - i);
      }
      addFace(top);
      addFace(bottom);
      // One side face per corner; the remainder closes the ring, so the last side joins corner n -
      // 1 to corner 0.
      for(unsigned i = 0; i < n; ++i)
        addFace({base + i, base + (i + 1) % n, base + n + (i + 1) % n, base + n + i});
      volumes.push_back(CCIndexFactory.getIndex());
      volumeFaces.push_back(volume);
      // The top was the first of the n + 2 faces just added. For the 10-gon that is 12 - 10 - 2 =
      // 0, and for the 11-gon after it 25 - 11 - 2 = 12.
      tops.push_back(faces[faces.size() - n - 2]);
      // The radius is 3, so centres 10 apart keep the prisms from touching.
      x0 += 10;
    }
    ASSERT_TRUE(ccFromFacesAndVolumes(c, vertices, faces, faceVertices, volumes, volumeFaces));
    mesh->setCCName("Prisms");
  }
  // The top face of each prism in pattern order: the 10-gon at 0, the 11-gon at 1. makePrisms
  // appends and does not clear.
  std::vector<CCIndex> tops;
};

TEST_F(Borders3D, ThresholdFiveSkipsTenVerticesAndExaminesEleven)
{
  makePrisms("UUUSSSSSSS", "UUUSSSSSSSS");
  QTemporaryDir dir;
  const QString file = dir.filePath("bad.txt");
  SubdivideBorders3D p(setup);
  // In both patterns the unselected run 0 to 2 centres on 1, with selected vertices opposite: 6 in
  // the 10-gon, 6 and 7 in the 11-gon. Only the number of vertices therefore decides that the
  // first is skipped and the second split.
  ASSERT_TRUE(p.run(cs(), ia(), tops, 5, true, file, nullptr));
  EXPECT_EQ(statuses.back(), "1 faces split");
  EXPECT_TRUE(cs().hasCell(tops[0]));
  EXPECT_FALSE(cs().hasCell(tops[1]));
  cctest::checkInvariants(cs(), "prisms");
  QFile bad(file);
  ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
  // The file is created even when there is nothing to report, and then stays empty.
  EXPECT_TRUE(bad.readAll().isEmpty());
}

TEST_F(Borders3D, FacesWithoutPartnerGoToTheFileOneIndexPerLine)
{
  // On the 11-gon the unselected run from 3 to 9 centres on 6, whose partners 0 and 1 are unselected.
  makePrisms("SSSSSSSSSS", "UUSUUUUUUUS");
  QTemporaryDir dir;
  const QString file = dir.filePath("bad.txt");
  {
    vlt::test::StderrText err;
    SubdivideBorders3D p(setup);
    // A face that cannot be split does not fail the run: it returns true, warns on stderr and puts
    // the face in the file.
    ASSERT_TRUE(p.run(cs(), ia(), tops, 5, true, file, nullptr));
    EXPECT_NE(err.text().indexOf("No middle vertex below threshold for face: "), -1);
  }
  QFile bad(file);
  ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
  // Only the 11-gon is listed. The 10-gon is passed over for its size and does not count as a
  // failure.
  EXPECT_EQ(QString(bad.readAll()), QString("%1\n").arg(qulonglong(tops[1].value)));

  // An empty name writes no file; a folder that does not exist cannot be opened; not 3D, threshold.
  const QString cwd = QDir::currentPath();
  // Working inside the temporary folder means a file written under a relative name would turn up
  // in the listing below, next to the one from the first run.
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  SubdivideBorders3D p(setup);
  EXPECT_TRUE(p.run(cs(), ia(), tops, 5, true, "", nullptr));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"bad.txt"});
  // The working directory belongs to the whole program, so it is put back before anything else
  // uses a relative path.
  QDir::setCurrent(cwd);
  const std::string name = "Mesh/Structure/Subdivide Borders 3D::run ";
  const QString missing = dir.filePath("none/bad.txt");
  EXPECT_EQ(thrownText([&] { p.run(cs(), ia(), tops, 5, true, missing, nullptr); }),
            name + "Cannot open file: " + missing.toStdString());
  EXPECT_EQ(thrownText([&] { p.run(cs(), ia(), tops, 0, true, "", nullptr); }), name + "Threshold must be >= 1");
  vlt::test::addSurface(*mesh, "Flat", vlt::test::plane(1, 1, 1.0, 0.0));
  // The face list is empty, yet the call still throws: the dimension is checked even when there is
  // nothing to split.
  EXPECT_EQ(thrownText([&] { p.run(cs(), ia(), {}, 5, true, "", nullptr); }), name + "Must be a 3D mesh");
}

// ---- Merges, flips and mirrors -------------------------------------------------------------

class Boxes : public Structure {
protected:
  // A 2 by 2 block of unit cubes, q[0] at (0, 0), q[1] at (1, 0), q[2] at (1, 1), q[3] at (0, 1).
  void makeBlock()
  {
    CCStructure& c = mesh->ccStructure("Block");
    c = CCStructure(3);
    std::map<std::vector<unsigned>, int> faceNumber;
    std::vector<CCIndex> vertices = cctest::newIndices(18), faces;
    std::vector<std::vector<unsigned>> faceVertices;
    std::vector<std::vector<int>> volumeFaces;
    // Numbers the 3 by 3 by 2 lattice with i running fastest, then j, then k. For example at(1, 2,
    // 1) is 9 + 6 + 1 = 16, and the last vertex is 17.
    auto at = [](unsigned i, unsigned j, unsigned k) { return k * 9 + j * 3 + i; };
    for(unsigned k = 0; k < 2; ++k)
      for(unsigned j = 0; j < 3; ++j)
        for(unsigned i = 0; i < 3; ++i)
          ia()[vertices[at(i, j, k)]].pos = P3(i, j, k);
    // The cells go around the block, so consecutive ones share a face while 0 and 2, or 1 and 3,
    // meet only along an edge.
    const unsigned cells[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for(const auto& ij : cells) {
      const unsigned i = ij[0], j = ij[1];
      // The six faces of a cube, each with its corners ordered to face out of that cube.
      const std::vector<std::vector<unsigned>> cube = {
        {at(i, j, 0), at(i, j + 1, 0), at(i + 1, j + 1, 0), at(i + 1, j, 0)},
        {at(i, j, 1), at(i + 1, j, 1), at(i + 1, j + 1, 1), at(i, j + 1, 1)},
        {at(i, j, 0), at(i + 1, j, 0), at(i + 1, j, 1), at(i, j, 1)},
        {at(i, j + 1, 0), at(i, j + 1, 1), at(i + 1, j + 1, 1), at(i + 1, j + 1, 0)},
        {at(i, j, 0), at(i, j, 1), at(i, j + 1, 1), at(i, j + 1, 0)},
        {at(i + 1, j, 0), at(i + 1, j + 1, 0), at(i + 1, j + 1, 1), at(i + 1, j, 1)}};
      std::vector<int> volume;
      for(const auto& fv : cube) {
        // Two cubes list their common face in different corner orders. Sorting the corners gives
        // both the same key, so the face is made once: 4 * 6 - 4 = 20 faces.
        std::vector<unsigned> key = fv;
        std::sort(key.begin(), key.end());
        auto it = faceNumber.find(key);
        if(it == faceNumber.end()) {
          faces.push_back(CCIndexFactory.getIndex());
          faceVertices.push_back(fv);
          it = faceNumber.emplace(key, int(faces.size())).first;
          // The cube that makes a face sees it facing outwards and takes the positive number; the
          // cube on the other side takes the negative one in the branch below.
          volume.push_back(it->second);
        } else
          volume.push_back(-it->second);
      }
      volumeFaces.push_back(volume);
    }
    q = cctest::newIndices(4);
    ASSERT_TRUE(ccFromFacesAndVolumes(c, vertices, faces, faceVertices, q, volumeFaces));
    mesh->setCCName("Block");
    ASSERT_TRUE(updateGeometry(c, ia()));
    // Labels 10 to 13 differ, so a merged volume shows whose label it kept.
    for(int i = 0; i < 4; ++i)
      ia()[q[std::size_t(i)]].label = 10 + i;
  }
  // The four cubes, in the order given above makeBlock.
  std::vector<CCIndex> q;
};

TEST_F(Boxes, MergeVolumesKeepsTheLabelAndRefusesTwoFacesOrOneOrientation)
{
  makeBlock();
  MergeVolumes p(setup);
  const std::string name = "Mesh/Structure/Merge Volumes::run ";
  // Opposite corners touch along an edge only.
  EXPECT_EQ(thrownText([&] { p.run(cs(), ia(), q[0], q[2], nullptr); }),
            name + "Volumes must have only one face between to merge, faces:0");
  ia()[q[1]].selected = ia()[q[2]].selected = true;
  ASSERT_TRUE(p.run());
  EXPECT_EQ(statuses.back(), "Merged 1 volume(s)");
  cctest::checkInvariants(cs(), "merged");
  ASSERT_EQ(cs().cellCount(3), 3u);
  CCIndex merged = CCIndex::UNDEF;
  // The search does not depend on which index the merged volume carries; it is whatever remains
  // beside the two cubes left out of the merge.
  for(CCIndex w : cs().cellsOfDimension(3))
    if(w != q[0] && w != q[3])
      merged = w;
  // The label comes from q[1], which has 11, and not from q[2], which has 12.
  EXPECT_EQ(ia()[merged].label, 11);
  EXPECT_TRUE(ia()[merged].selected);
  EXPECT_DOUBLE_EQ(ia()[merged].measure, ia()[q[1]].measure + ia()[q[2]].measure);
  // q[3] shares a face with the q[2] part of the merged volume and only an edge with the q[1]
  // part, so there is one common face and the merge is allowed.
  ASSERT_TRUE(p.run(cs(), ia(), merged, q[3], nullptr));
  merged = *std::find_if(cs().cellsOfDimension(3).begin(), cs().cellsOfDimension(3).end(),
                         [&](CCIndex w) { return w != q[0]; });
  // The three cubes around q[0] touch it along two faces.
  const std::size_t cells = cs().cellCount();
  EXPECT_EQ(thrownText([&] { p.run(cs(), ia(), q[0], merged, nullptr); }),
            name + "Volumes must have only one face between to merge, faces:2");
  // The check on common faces comes before any change, so a refused merge leaves the cell count as
  // it was.
  EXPECT_EQ(cs().cellCount(), cells);
  // With q[0] unselected this leaves one selected volume, and the run that works from the
  // selection wants two.
  ia()[merged].selected = true;
  EXPECT_EQ(thrownText([&] { p.run(); }), name + "Must have exactly 2 volumes selected");
}

TEST_F(Boxes, MergeVolumesRefusesVolumesOnOneSideOfTheirFace)
{
  makeBlock();
  // q[0] holds the common face as positive and q[1] as negative. Turning q[1] around makes both
  // positive, which is the state the merge must refuse.
  cs().reverseOrientation(q[1]);
  MergeVolumes p(setup);
  const std::size_t cells = cs().cellCount();
  EXPECT_EQ(thrownText([&] { p.run(cs(), ia(), q[0], q[1], nullptr); }),
            "Mesh/Structure/Merge Volumes::run Volumes both have same orientation to face");
  EXPECT_EQ(cs().cellCount(), cells);
}

TEST_F(Structure, MergeFacesJoinsThreeIntoOneAndReportsTwo)
{
  vlt::test::addSurface(*mesh, "Strip", vlt::test::plane(3, 1, 1.0, 0.0));
  MergeFaces p(setup);
  // No face is selected yet, so the run returns false but still reports its count.
  EXPECT_FALSE(p.run());
  EXPECT_EQ(statuses.back(), "Merged 0 faces");
  // A triangle and its two neighbours.
  const std::vector<CCIndex>& faces = cs().cellsOfDimension(2);
  std::vector<CCIndex> chosen = {faces[0]};
  // Two faces with exactly one common edge are neighbours. The first face must have two of them,
  // which the size check after the loop makes certain.
  for(CCIndex f : faces)
    if(chosen.size() < 3 && f != faces[0] && intersect(cs().bounds(f), cs().bounds(faces[0])).size() == 1)
      chosen.push_back(f);
  ASSERT_EQ(chosen.size(), 3u);
  double area = 0;
  for(CCIndex f : chosen) {
    ia()[f].selected = true;
    area += ia()[f].measure;
  }
  // Only the first of the three has a label, so the merged face must take it over from there.
  ia()[chosen[0]].label = 4;
  const int euler = cctest::eulerCharacteristic(cs());
  ASSERT_TRUE(p.run());
  // Counts the faces taken in, not the faces involved: three become one, so two are merged.
  EXPECT_EQ(statuses.back(), "Merged 2 faces");
  cctest::checkInvariants(cs(), "merged");
  EXPECT_EQ(cctest::eulerCharacteristic(cs()), euler);
  const std::vector<CCIndex> selected = selectedCells(cs(), ia(), 2);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(ia()[selected[0]].label, 4);
  EXPECT_NEAR(ia()[selected[0]].measure, area, 1e-12);
  // Three triangles have 9 edges; the two joining edges go from both their sides, leaving 9 - 4 =
  // 5 edges and so 5 corners.
  EXPECT_EQ(cs().faceVertices(selected[0]).size(), 5u);
}

TEST_F(Structure, ABadQuadFlipsOneEdge)
{
  // Two triangles on the long diagonal of a kite.
  vlt::test::Surface s;
  // The common edge from 0 to 1 is 4 long, while the other diagonal, from 2 to 3, is 2 long. A
  // flip swaps the first for the second.
  s.points = {{0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {2, -1, 0}};
  s.triangles = {{0, 1, 2}, {1, 0, 3}};
  vlt::test::addSurface(*mesh, "Kite", s);
  FlipEdges p(setup);
  ASSERT_TRUE(p.run());
  EXPECT_EQ(statuses.back(), "1 edges flipped");
  cctest::checkInvariants(cs(), "flipped");
  EXPECT_EQ(cs().cellCount(2), 2u);
  double shortest = 1e9;
  // Border edges are left out, so the only edge measured is the one between the two triangles.
  for(CCIndex e : cs().cellsOfDimension(1))
    if(!cs().onBorder(e))
      shortest = std::min(shortest, edgeLength(cs(), ia(), e));
  EXPECT_DOUBLE_EQ(shortest, 2.0);
  // The short diagonal is already the better one, so a second run changes nothing. It still
  // returns true, unlike the edits that report having no work as a failure.
  ASSERT_TRUE(p.run());
  EXPECT_EQ(statuses.back(), "0 edges flipped");
}

TEST_F(Structure, AMirroredTwinHasTheInverseBoundaryAndTheLabel)
{
  vlt::test::Surface s;
  s.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  s.triangles = {{0, 1, 2}};
  vlt::test::addSurface(*mesh, "One", s);
  const CCIndex f = cs().cellsOfDimension(2).front();
  ia()[f].selected = true;
  MirrorFaces p(setup);
  p.setParm("Label", "9");
  ASSERT_TRUE(p.run());
  ASSERT_EQ(cs().cellCount(2), 2u);
  // Relies on the new face being appended after the existing one.
  const CCIndex twin = cs().cellsOfDimension(2).back();
  EXPECT_EQ(ia()[twin].label, 9);
  EXPECT_EQ(ia()[twin].pos, ia()[f].pos);
  EXPECT_EQ(ia()[twin].nrml, ia()[f].nrml);
  // The twin lies on the same edges, each with the opposite sign, while the normal checked just
  // above is copied without being turned.
  EXPECT_EQ(cs().boundary(ccf::OrientedObject<CCIndex>(twin, ccf::POS)),
            cs().boundary(ccf::OrientedObject<CCIndex>(f, ccf::POS)) * ccf::NEG);
  cctest::checkInvariants(cs(), "mirrored");

  // An edge of a strip between two faces takes no third: refused, no record left behind.
  vlt::test::addSurface(*mesh, "Strip", vlt::test::plane(1, 1, 1.0, 0.0));
  const std::vector<CCIndex> faces = cs().cellsOfDimension(2);
  // The number of attribute records is taken first, because a twin that is refused must not leave
  // data behind for a cell that never joined the complex.
  const std::size_t records = ia().size();
  EXPECT_FALSE(p.run(cs(), ia(), {faces[0]}, 3));
  EXPECT_EQ(ia().size(), records);
  EXPECT_EQ(cs().cellCount(2), 2u);
  EXPECT_FALSE(p.errorMessage().isEmpty());
}

// ---- Deleting after an edit ----------------------------------------------------------------

// The closed surface comes as a triangle mesh, as marching cubes makes it; each edit leaves a
// flip-table complex, in which deleting the cap must open a hole with its border.
TEST_F(Structure, DeletingACapAfterAnEditLeavesAHoleWithItsBorderThatSurvivesASave)
{
  struct Case {
    const char* edit;
    std::map<QString, QString> parms;
    bool fewFaces; // a face and its neighbours active, so that the edit splits them one by one
  };
  // The first row runs no edit and serves as the plain case: deletion and saving are tested on the
  // triangle mesh itself.
  const Case cases[] = {
    {"", {}, false},
    {"Subdivide Triangles", {{"Copy to Faces", "No"}}, false},
    {"Subdivide Triangles", {{"Copy to Faces", "No"}}, true},
    {"Subdivide Bisect Triangle", {}, true},
    {"Split Edges", {{"Max Length", "0"}}, false},
    {"Split Edges", {{"Max Length", "0"}}, true},
    {"Triangulate Faces", {{"Max Area", "0.4"}, {"Split Edges", "Yes"}}, false},
    {"Merge Faces", {}, true},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(*c.edit ? c.edit : "no edit") + (c.fewFaces ? ", few faces" : ""));
    mesh->reset();
    // Puts an empty triangle mesh under the name first, so that the surface is added to that kind
    // of structure.
    mesh->ccStructure("Ball") = CCStructure(TriMeshStructure());
    const vlt::test::Cells ball = vlt::test::addSurface(*mesh, "Ball", vlt::test::sphere(5.0, 1));
    // Going from the face to its edges and on to the faces at those edges reaches the face itself
    // and its neighbours. Entries that are not real cells are filtered out.
    if(c.fewFaces)
      for(CCIndex e : cs().bounds(ball.faces[0]))
        for(CCIndex f : cs().cobounds(e))
          if(f.isCell())
            ia()[f].selected = true;
    if(*c.edit) {
      Process* p = setup.getProcess(QString("Mesh/Structure/") + c.edit);
      ASSERT_NE(p, nullptr);
      p->setParms(p->parmDefaults());
      for(const auto& parm : c.parms)
        p->setParm(parm.first, parm.second);
      ASSERT_TRUE(p->run());
      // Shows that the edit converted the triangle mesh, so the deletion below works on the other
      // kind of structure.
      EXPECT_EQ(cs().csType(), "CCF");
    }
    ASSERT_TRUE(verifyCCStructure(cs(), ia(), true));

    // The faces above z = 1 go, with the cells only they held.
    for(unsigned short d = 0; d <= 2; ++d)
      for(CCIndex x : cs().cellsOfDimension(d))
        ia()[x].selected = d == 2 && ia()[x].pos.z() > 1.0;
    // Only faces are marked at this point. The loop above also cleared the selection left by the
    // edit, which would otherwise be deleted too.
    Process* remove = setup.getProcess("Mesh/System/Delete Selection");
    ASSERT_NE(remove, nullptr);
    remove->setParms(remove->parmDefaults());
    ASSERT_TRUE(remove->run());
    EXPECT_TRUE(verifyCCStructure(cs(), ia(), true));
    cctest::checkInvariants(cs(), "cap deleted");
    // A closed sphere has Euler characteristic 2. Taking out one cap leaves a disc, which has 1; a
    // second hole or a stray vertex would change the number.
    EXPECT_EQ(cctest::eulerCharacteristic(cs()), 1);
    const int border = cctest::borderCount(cs());
    EXPECT_GT(border, 0);

    // One loop around the hole: as many border vertices as border edges.
    Process* select = setup.getProcess("Mesh/Selection/Vertices/Select Border Vertices");
    ASSERT_NE(select, nullptr);
    select->setParms(select->parmDefaults());
    // With distance 0 the selection must stop at the border itself, which the loop below confirms
    // vertex by vertex.
    select->setParm("Distance", "0");
    EXPECT_TRUE(select->run()) << select->errorMessage().toStdString();
    int selected = 0;
    for(CCIndex v : cs().cellsOfDimension(0))
      if(ia()[v].selected) {
        ++selected;
        EXPECT_TRUE(cs().onBorder(v)) << to_string(v);
      }
    // A closed loop has as many vertices as edges. Two loops touching at a vertex would have fewer
    // vertices than edges.
    EXPECT_EQ(selected, border);

    // The mesh is saved to memory. Closing the buffer and opening it again for reading sets the
    // position back to the start.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    ASSERT_TRUE(mesh->write(file, false)) << mesh->lastError().toStdString();
    file.close();
    file.open(QIODevice::ReadOnly);
    // Read into a separate mesh, so nothing the first one holds in memory can hide something the
    // file lacks.
    Mesh reopened("Stack1");
    ASSERT_TRUE(reopened.read(file, false)) << reopened.lastError().toStdString();
    const CCStructure& again = reopened.ccStructure("Ball");
    EXPECT_TRUE(verifyCCStructure(again, reopened.indexAttr(), true));
    // The border must come back with the same number of edges, so the hole is neither closed nor
    // widened by saving and loading.
    EXPECT_EQ(cctest::borderCount(again), border);
  }
}

// ---- Registration ------------------------------------------------------------------------

TEST_F(Structure, TheFourteenProcessesRegisterInMenuOrder)
{
  // Each pair holds the mangled type name and the menu path. The number inside the type name is
  // the length of the class name, 18 for SubdivideTriangles, so renaming a class means changing
  // both. The rows stand in registration order, and a new process must be entered at its own
  // place.
  vlt::test::expectRegisteredInOrder(setup,
                                     {{"N3vlt18SubdivideTrianglesE", "Mesh/Structure/Subdivide Triangles"},
                                      {"N3vlt21SubdivideLabelBordersE", "Mesh/Structure/Subdivide Label Borders"},
                                      {"N3vlt23SubdivideBisectTriangleE", "Mesh/Structure/Subdivide Bisect Triangle"},
                                      {"N3vlt20SubdivideBisectWedgeE", "Mesh/Structure/Subdivide Bisect Wedge"},
                                      {"N3vlt9FlipEdgesE", "Mesh/Structure/Flip Edges"},
                                      {"N3vlt12MergeVolumesE", "Mesh/Structure/Merge Volumes"},
                                      {"N3vlt10MergeFacesE", "Mesh/Structure/Merge Faces"},
                                      {"N3vlt11MirrorFacesE", "Mesh/Structure/Mirror Faces"},
                                      {"N3vlt18SubdivideBorders3DE", "Mesh/Structure/Subdivide Borders 3D"},
                                      {"N3vlt10SplitEdgesE", "Mesh/Structure/Split Edges"},
                                      {"N3vlt25SubdivideAdaptiveBySignalE", "Mesh/Structure/Subdivide Adaptive by Signal"},
                                      {"N3vlt10SplitQuadsE", "Mesh/Structure/Split Quads"},
                                      {"N3vlt16TriangulateFacesE", "Mesh/Structure/Triangulate Faces"},
                                      {"N3vlt11DivideFacesE", "Mesh/Structure/Divide Faces"}},
                                     true);
}

} // namespace
