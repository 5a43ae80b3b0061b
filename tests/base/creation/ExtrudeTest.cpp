/*
 * Extrudes small flat triangle complexes into volumes and compares the result with counts and
 * positions worked out by hand. The fixture builds the input complex "T" with known normals,
 * labels and selection, which the tests then adjust. One process moves each vertex along its own
 * normal, the other moves the whole layer along one normal and scales it. The last test feeds both
 * with unusable input and checks that no output complex appears.
 */
#include "CreationTestUtil.h"

#include "CCTestMeshes.h"
#include "StderrCapture.h"
#include "ThrownText.h"

#include "MeshProcessCreation.hpp"

#include "data/CCDrawParms.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace vlt;
using creationtest::P3;
using test::thrownText;

namespace {

class Extrude : public test::WithMesh {
protected:
  // The complex "T" (current): the faces over the positions, normals +z, face k labelled 3 + k.
  cctest::Soup surface(const std::vector<P3>& positions, cctest::FaceList faces)
  {
    cctest::Soup s = cctest::surface(unsigned(positions.size()), std::move(faces), 1, 0);
    // Assigning a fresh complex drops the cells of an earlier case, as tests call this once per
    // case on the same mesh.
    mesh->ccStructure("T") = CCStructure(2);
    EXPECT_TRUE(cctest::build(mesh->ccStructure("T"), s));
    auto& ia = mesh->indexAttr();
    for(std::size_t k = 0; k < positions.size(); ++k) {
      ia[s.vertices[k]].pos = positions[k];
      // The length 2 is deliberate: the expected shift equals the distance alone, so a normal used
      // without normalising would move the vertices twice as far.
      ia[s.vertices[k]].nrml = P3(0, 0, 2);
    }
    for(std::size_t k = 0; k < s.faces.size(); ++k) {
      ia[s.faces[k]].label = int(3 + k);
      // Only the first face is selected, so a copied selection can be told apart from one set on
      // all faces.
      ia[s.faces[k]].selected = k == 0;
    }
    mesh->setCCName("T");
    return s;
  }

  // Sorted because the order of the cells in the output is not part of what is tested.
  std::vector<P3> sortedPositions(const CCStructure& cs)
  {
    std::vector<P3> p;
    for(CCIndex v : cs.cellsOfDimension(0))
      p.push_back(mesh->indexAttr()[v].pos);
    std::sort(p.begin(), p.end(), creationtest::lexLess);
    return p;
  }
};

}

TEST_F(Extrude, FacesBecomeClosedVolumesWithTheRecordsOfTheirFaces)
{
  struct Case {
    const char* name;
    std::vector<P3> positions;
    cctest::FaceList faces;
    // Vertices, edges, faces and volumes. Two triangles with 4 vertices and 5 edges give 2 * 4 = 8
    // vertices, 2 * 5 + 4 = 14 edges, 2 * 2 + 5 = 9 faces and 2 volumes.
    unsigned counts[4];
  } cases[] = {
    {"one triangle", {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)}, {{0, 1, 2}}, {6, 9, 5, 1}},
    {"two triangles sharing an edge", {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(1, 1, 0)}, {{0, 1, 2}, {1, 3, 2}},
     {8, 14, 9, 2}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cctest::Soup in = surface(c.positions, c.faces);
    // The last vertex has no normal: its bottom copy stays where it is.
    mesh->indexAttr()[in.vertices.back()].nrml = P3(0, 0, 0);
    ExtrudeFaces extrude(setup);
    extrude.setParm("Distance", "0.5");
    test::StderrCapture err;
    ASSERT_TRUE(extrude.run());
    EXPECT_EQ(err.text(), "Extruded mesh has " + std::to_string(c.counts[0]) + " vertices, " + std::to_string(c.counts[1])
                            + " edges, " + std::to_string(c.counts[2]) + " faces and " + std::to_string(c.counts[3])
                            + " volumes\n");

    ASSERT_EQ(mesh->ccName(), "T Extruded");
    EXPECT_FALSE(mesh->drawParms("T Extruded").isGroupVisible("Faces"));
    EXPECT_TRUE(mesh->drawParms("T Extruded").isGroupVisible("Volumes"));
    const CCStructure& out = mesh->ccStructure("T Extruded");
    ASSERT_EQ(out.maxDimension(), 3);
    for(unsigned short d = 0; d <= 3; ++d)
      EXPECT_EQ(out.cellCount(d), c.counts[d]) << d;
    cctest::checkInvariants(out, c.name);

    std::vector<P3> expected = c.positions;
    // The bottom layer lies 0.5 against the +z normals, except for the last vertex, whose normal
    // was zeroed above.
    for(std::size_t k = 0; k < c.positions.size(); ++k)
      expected.push_back(c.positions[k] - P3(0, 0, k + 1 < c.positions.size() ? 0.5 : 0));
    std::sort(expected.begin(), expected.end(), creationtest::lexLess);
    EXPECT_EQ(sortedPositions(out), expected);

    // Every face of a volume is a copy of its input face; the volume carries the face's label.
    const auto& ia = mesh->indexAttr();
    for(CCIndex v : out.cellsOfDimension(3)) {
      const int label = ia[v].label;
      EXPECT_TRUE(label == 3 || label == 4);
      for(CCIndex f : out.bounds(v)) {
        // A face between two volumes has both of them as cobounds and not the outside. Its record
        // can match only one of the two labels, hence the exception.
        if(out.cobounds(f).size() == 2 && out.cobounds(f).count(CCIndex::INFTY) == 0)
          continue; // the shared side face, a copy of the first face
        EXPECT_EQ(ia[f].label, label);
        EXPECT_EQ(ia[f].selected, label == 3);
      }
    }
    // The input faces run along their common edge in opposite directions, 1 to 2 in the first and
    // 2 to 1 in the second, so the side face raised on it must have opposite signs in the two
    // volumes.
    if(c.counts[3] == 2) {
      CCIndex first, second;
      for(CCIndex v : out.cellsOfDimension(3))
        (ia[v].label == 3 ? first : second) = v;
      std::vector<CCIndex> shared;
      for(CCIndex f : out.bounds(first))
        if(out.bounds(second).count(f))
          shared.push_back(f);
      ASSERT_EQ(shared.size(), 1u);
      EXPECT_EQ(out.ro(first, shared[0]), ccf::POS);
      EXPECT_EQ(out.ro(second, shared[0]), ccf::NEG);
    }
    // The output goes before the next case, which writes to the same name.
    mesh->erase("T Extruded");
  }
}

// Here the whole layer is shifted along one normal and scaled about one centre, both taken from a
// selected vertex.
TEST_F(Extrude, ParallelLayerFollowsTheLastSelectedVertex)
{
  const std::vector<P3> positions = {P3(0, 0, 0), P3(2, 0, 0), P3(0, 2, 0)};
  struct Case {
    const char* name;
    std::vector<int> selected;
    // With a zero normal the expected formula has no shift left, only the scaling by 0.5 about the
    // origin.
    P3 centre, normal; // the expected centre and unit normal
  } cases[] = {
    {"none: scaled about the origin", {}, P3(0, 0, 0), P3(0, 0, 0)},
    {"one", {1}, P3(2, 0, 0), P3(1, 0, 0)},
    {"several: the last in list order", {0, 2}, P3(0, 2, 0), P3(0, 1, 0)},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cctest::Soup in = surface(positions, {{0, 1, 2}});
    auto& ia = mesh->indexAttr();
    // Each vertex's normal points along its own axis, so the common one tells which was used.
    const P3 normals[] = {P3(0, 0, 3), P3(4, 0, 0), P3(0, 5, 0)};
    for(std::size_t k = 0; k < 3; ++k) {
      ia[in.vertices[k]].nrml = normals[k];
      ia[in.vertices[k]].selected = std::count(c.selected.begin(), c.selected.end(), int(k)) > 0;
    }
    // Groups the window has made for both complexes: the input's are hidden, the output's shown.
    mesh->drawParms("T").setGroupVisible("Faces", true);
    mesh->drawParms("TExtruded").setGroupVisible("Volumes", false);
    ExtrudeTrianglesParallel extrude(setup);
    extrude.setParm("Distance", "1.5");
    extrude.setParm("Scaling", "0.5");
    test::StderrCapture err;
    // Initialize goes before run, as it is the step that checks the complex names; the refusal
    // test below relies on it alone.
    ASSERT_TRUE(extrude.initialize(nullptr));
    ASSERT_TRUE(extrude.run());
    EXPECT_EQ(mesh->ccName(), "TExtruded");
    EXPECT_FALSE(mesh->drawParms("T").isGroupVisible("Faces"));
    EXPECT_TRUE(mesh->drawParms("TExtruded").isGroupVisible("Volumes"));
    const CCStructure& out = mesh->ccStructure("TExtruded");
    EXPECT_EQ(out.cellCount(3), 1u);
    // The input layer stays and a moved one is added. In case "one" the point (0, 0, 0) shifts to
    // x = -1.5, which is -3.5 from the centre at x = 2; halved to -1.75 it ends at x = 0.25.
    std::vector<P3> expected = positions;
    for(const P3& p : positions)
      expected.push_back(c.centre + 0.5 * ((p - 1.5 * c.normal) - c.centre));
    std::sort(expected.begin(), expected.end(), creationtest::lexLess);
    EXPECT_EQ(sortedPositions(out), expected);
    mesh->erase("TExtruded");
  }
}

TEST_F(Extrude, BadInputIsRefusedBeforeTheOutputIsTouched)
{
  const std::string faces = "Mesh/Creation/Extrude Faces", parallel = "Mesh/Creation/Extrude Triangles Parallel";
  struct Case {
    const char* name;
    QString current;
    // An empty input name means the current complex, so the first case clashes although only the
    // output is named.
    QString in, out; // "Complex Name" (parallel only) and "Complex Name Out"
    std::string facesError, parallelError;
  } cases[] = {
    {"output named like the input", "T", "", "T", faces + "::run Output cell complex must differ from the input",
     parallel + "::run Output cell complex must differ from the input"},
    {"no current complex", "", "", "", "No current cell complex",
     "No current cell complex"},
    {"a complex without faces", "Empty", "", "",
     "Cell complex must have faces", "Cell complex must have faces"},
    {"a current complex that is not there", "Gone", "", "", "No current cell complex",
     parallel + "::run No cell complex: Gone"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface({P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)}, {{0, 1, 2}});
    // Asking for a complex by name creates it, which gives an entry without any cells.
    mesh->ccStructure("Empty");
    mesh->setCCName(c.current);
    ExtrudeFaces a(setup);
    a.setParm("Complex Name Out", c.out);
    EXPECT_EQ(thrownText([&] { a.run(); }), c.facesError);
    ExtrudeTrianglesParallel b(setup);
    b.setParm("Complex Name", c.in);
    b.setParm("Complex Name Out", c.out);
    EXPECT_EQ(thrownText([&] { b.initialize(nullptr); }), c.parallelError);
    const CCStructure& t = mesh->ccStructure("T");
    EXPECT_EQ(t.cellCount(0), 3u);
    EXPECT_EQ(t.cellCount(2), 1u);
    // Matches the default output names of both processes, "T Extruded" and "TExtruded".
    for(const QString& name : mesh->ccNames())
      EXPECT_FALSE(name.contains("Extruded")) << name.toStdString();
    // The failed lookup must not leave behind an empty complex under the name it was asked for.
    EXPECT_FALSE(mesh->exists("Gone"));
  }

  ExtrudeFaces a(setup);
  CCStructure& t = mesh->ccStructure("T");
  // This overload gets no names, so the clash has to be noticed from the two complexes themselves.
  EXPECT_EQ(thrownText([&] { a.run(t, t, mesh->indexAttr(), 1.0); }), faces + "::run Output cell complex must differ from the input");
  SetupProcess empty;
  ExtrudeFaces lonely(empty);
  EXPECT_EQ(thrownText([&] { lonely.run(); }), faces + "::run No current mesh");
  ExtrudeTrianglesParallel lonelyParallel(empty);
  EXPECT_EQ(thrownText([&] { lonelyParallel.initialize(nullptr); }), parallel + "::run No current mesh");
}
