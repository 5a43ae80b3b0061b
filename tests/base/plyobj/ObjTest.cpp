// OBJ reading (with the label, signal and heat lines) and writing.

#include "PlyTestUtil.h"

#include "ComplexWalk.h"
#include "DamagedFiles.h"

#include "MeshProcessSystemExport.hpp"
#include "MeshProcessSystemImport.hpp"

#include "base/Progress.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QGLViewer/manipulatedFrame.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace vlt;
using namespace plytest;

using V3 = vlt::Vector<3, double>;
using V2 = vlt::Vector<2, double>;
using V3f = vlt::Vector<3, float>;

namespace {

// Holds an import and an export process that share one setup and one mesh. read() turns the
// outcome of an import into text, so that a table of cases can compare it in one line. The members
// are public because the checks in that table reach them through an Obj&, and C++ would refuse a
// derived test class protected members through a base reference.
class Obj : public ::testing::Test {
public:
  void SetUp() override
  {
    // The cancel state is global and outlives a fixture, so one left over from another test could
    // stop the imports here.
    progressClearCancel();
    ASSERT_NE(imp.getStack("Stack1", Process::CreateStack), nullptr);
    mesh = imp.getMesh("Stack1", Process::CurrentStack);
  }

  // "" when the read succeeded, otherwise its message (a thrown one marked "thrown: ").
  QString read(const QByteArray& text)
  {
    writeFile("in.obj", text);
    // Drops the message of an earlier read, so the text returned belongs to this file.
    imp.clearErrorMessage();
    try {
      // A reader can fail by returning false or by throwing. The "thrown: " mark keeps the two
      // apart, and in the table below only the vertex with too few values throws.
      return imp.loadMeshOBJ(*mesh, "in.obj", false) ? QString() : imp.errorMessage();
    } catch(const QString& e) {
      return "thrown: " + e;
    }
  }
  std::vector<V3> positions()
  {
    std::vector<CCIndex> V = mesh->ccStructure("OBJ Import").cellsOfDimension(0);
    // Sorted by index value, which the tests use as the order of the vertices in the file. A
    // centre point added for a polygon comes after them.
    std::sort(V.begin(), V.end(), [](CCIndex a, CCIndex b) { return a.value < b.value; });
    std::vector<V3> p;
    for(CCIndex v : V)
      p.push_back(mesh->indexAttr()[v].pos);
    return p;
  }

  SetupProcess setup;
  MeshImport imp{setup};
  MeshExport exp{setup};
  Mesh* mesh = nullptr;
};

const QString at = "Error reading file 'in.obj' on line ";
const QString noVertex = "Error reading file 'in.obj': it holds no vertex (\"v\") lines";

} // namespace

TEST_F(Obj, ReaderCases)
{
  // An empty result means that the read must succeed, and then check, if given, looks at the mesh.
  // Otherwise result is the full message.
  struct Case {
    const char* name;
    const char* text;
    QString result;
    std::function<void(Obj&)> check;
  };
  const std::vector<Case> cases = {
    {"two values", "v 1 2\n", "thrown: " + at + "1: vertex must have at least 3 values (x y z [w] ...), got 2", {}},
    {"w of 0", "v 1 2 3 0\n", at + "1: Vexolith cannot interpret a vertex w of 0", {}},
    {"bad w", "v 1 2 3 q\n", at + "1: invalid value for vertex w: 'q'", {}},
    {"bad y", "\n# c\nv 1 y 3\n", at + "3: invalid value for vertex y: 'y'", {}},
    {"w ignored", "v 1 2 3 2\nv 1 2 3 0 5 # five values: w is not read\nv 0 0 0\nf 1 2 3\n", "",
     [](Obj& t) {
       // With four values the w must be a nonzero number, but it does not scale the position: "1 2
       // 3 2" stays (1, 2, 3). With five values the fourth is not read as w, so its 0 is accepted.
       EXPECT_EQ(t.positions(), std::vector<V3>({{1, 2, 3}, {1, 2, 3}, {0, 0, 0}}));
       // Without vv lines the signal bounds are 0 to 1.
       EXPECT_EQ(t.mesh->signalBounds("Signal"), V2(0, 1));
     }},
    {"slashes", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1 2/2/2 3/3/3\n", at + "4: the first vertex id is not valid: '1/1/1'", {}},
    {"negative", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -3\n", at + "4: the first vertex id is not valid: '-3'", {}},
    {"zero", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", at + "4: the first vertex id is not valid: '0'", {}},
    {"later vertex", "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\n", at + "3: the first vertex id is not valid: '3'", {}},
    {"two corners", "v 0 0 0\nv 1 0 0\nf 1 2\n", at + "3: a face needs at least 3 vertices, got 2", {}},
    {"quad fan", "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 3 4\n", "",
     [](Obj& t) {
       const CCStructure& cs = t.mesh->ccStructure("OBJ Import");
       EXPECT_EQ(cs.csType(), "TriMesh");
       // A polygon with more than three corners gets a centre vertex at the mean of its corners,
       // here (1, 1, 0), and a triangle for each side. That makes 4 + 1 vertices, 4 triangles and
       // 4 + 4 edges. The centre counts as a vertex too, which is why four labels do not fit this
       // square in the next case.
       ASSERT_EQ(t.positions().size(), 5u);
       EXPECT_EQ(t.positions()[4], V3(1, 1, 0));
       EXPECT_EQ(cs.cellCount(2), 4u);
       EXPECT_EQ(cs.cellCount(1), 8u);
     }},
    {"labels for a polygon", "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 3 4\nlabel 1\nlabel 2\nlabel 3\nlabel 4\n",
     "Error reading file 'in.obj', labels array size mismatch. Current file has 4 labels fields and 5 vertices", {}},
    {"labels and signal", "v 0 0 0\nlabel 3\nvv 5\nv 1 0 0\nlabel 4\nvv 5\nv 0 1 0\nlabel 5\nvv 5\nf 1 2 3\nvv_desc a  b\n", "",
     [](Obj& t) {
       std::vector<CCIndex> V = t.mesh->ccStructure("OBJ Import").cellsOfDimension(0);
       std::sort(V.begin(), V.end(), [](CCIndex a, CCIndex b) { return a.value < b.value; });
       EXPECT_EQ(t.mesh->indexAttr()[V[2]].label, 5);
       EXPECT_EQ(t.mesh->signalAttr<double>("Signal")[V[1]], 5.0);
       // All three values are 5, so the lower bound is moved down by 1 to keep the range from
       // being empty. The "range" case does the same with "vv_range 2 2" and gets 1 to 2.
       EXPECT_EQ(t.mesh->signalBounds("Signal"), V2(4, 5));
       // The words of the description are joined by single spaces, so the double space in the file
       // is lost.
       EXPECT_EQ(t.mesh->signalUnit("Signal"), "a b");
       EXPECT_EQ(t.mesh->labelCounter, 0) << "OBJ labels do not touch the counter";
     }},
    {"signal count", "v 0 0 0\nv 1 0 0\nvv 1\n",
     "Error reading file 'in.obj', signal array size mismatch. Current file has 1 vs fields and 2 vertices", {}},
    {"vv count", "vv 1 2\n", at + "1: the vv field must have 1 value, got 2", {}},
    {"label word", "label x\n", at + "1: the vertex label has invalid value: 'x'", {}},
    {"range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nvv_range 2 2\nvv 7\nvv 7\nvv 7\n", "",
     [](Obj& t) { EXPECT_EQ(t.mesh->signalBounds("Signal"), V2(1, 2)); }},
    {"range count", "vv_range 2\n", at + "1: the vv_range needs 2 values, not 1", {}},
    {"range max", "vv_range 0 top\n", at + "1: max value for vv_range is not a value float: top", {}},
    {"heat", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nheat 4 1.5\nheat 4 0.5\nheat 2 3\nheat_desc um2\n", "",
     [](Obj& t) {
       auto& heat = t.mesh->heatAttr<double>("Heat", t.mesh->labeling());
       // Label 4 is given twice and the later line wins, so two entries remain, 0.5 and 3, and
       // they set the bounds.
       EXPECT_EQ(heat.size(), 2u);
       EXPECT_EQ(heat[4], 0.5);
       EXPECT_EQ(t.mesh->heatBounds("Heat", t.mesh->labeling()), V2(0.5, 3));
       EXPECT_EQ(t.mesh->heatUnit("Heat", t.mesh->labeling()), "um2");
     }},
    {"heat count", "heat 4\n", at + "1: the heat field must have 2 values, got 1", {}},
    {"empty", "", noVertex, {}},
    {"comments only", "# a comment\n\n   \n", noVertex, {}},
    {"binary", "\x89PNG\r\n\x1a\n\x7f\xfe\x01vv", noVertex, {}},
    {"vertices only", "v 0 0 0\nv 1 0 0\nv 0 1 0\nlabel 7\nlabel 8\nlabel 9\n", "",
     [](Obj& t) {
       const CCStructure& cs = t.mesh->ccStructure("OBJ Import");
       EXPECT_EQ(cs.cellCount(0), 3u);
       // Without a dimension, cellCount() covers the whole complex. The equal total shows that it
       // holds vertices and nothing else.
       EXPECT_EQ(cs.cellCount(), 3u);
       EXPECT_EQ(t.positions(), std::vector<V3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
       EXPECT_EQ(t.mesh->signalBounds("Signal"), V2(0, 1));
       // A sum does not depend on the order in which the cells are listed.
       int labels = 0;
       for(CCIndex v : cs.cellsOfDimension(0))
         labels += t.mesh->indexAttr()[v].label;
       EXPECT_EQ(labels, 7 + 8 + 9);
     }},
    {"not a number", "v 0 0 0\nv nan 0 0\n", at + "2: vertex x is not a finite number: 'nan'", {}},
    {"infinite", "v 0 -inf 0\n", at + "1: vertex y is not a finite number: '-inf'", {}},
    {"heat value", "heat 4 warm\n", at + "1: the heat value has invalid value: 'warm'", {}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case imported, then names the mesh after its stack again. The
    // attribute list is taken after that, so the comparison covers this read alone.
    mesh->reset();
    mesh->setName("Stack1");
    const QStringList before = mesh->attributes.attrList();
    EXPECT_EQ(read(c.text), c.result);
    if(!c.result.isEmpty()) {
      EXPECT_EQ(mesh->attributes.attrList(), before) << "a bad file leaves the mesh as it was";
      EXPECT_FALSE(mesh->exists("OBJ Import"));
    } else if(c.check)
      c.check(*this);
  }
}

TEST_F(Obj, SecondImportAddsACopyAndPositionsFollowTheStack)
{
  const char* tri = "v 0 0 0\nv 2 0 0\nv 0 4 0\nf 1 2 3\n";
  ASSERT_EQ(read(tri), "");
  ASSERT_EQ(read(tri), "");
  // The copies lie at the same positions but are not merged: 3 + 3 vertices and 1 + 1 triangles.
  EXPECT_EQ(mesh->ccStructure("OBJ Import").cellCount(2), 2u);
  EXPECT_EQ(mesh->ccStructure("OBJ Import").cellCount(0), 6u);

  // Positions are taken out of the display scale.
  Stack* stack = imp.getStack("Stack1", Process::CurrentStack);
  // A display scale of 2 halves what is read, so the third vertex at y = 4 is stored at y = 2.
  stack->setScale(V3(2, 2, 2));
  mesh->reset();
  mesh->setName("Stack1");
  ASSERT_EQ(read(tri), "");
  EXPECT_EQ(positions()[2], V3(0, 2, 0));

  // Through the import process: the type from the extension, the file name recorded, and without
  // Add the file's triangles in place of the complex's.
  writeFile("shape.OBJ", tri);
  // The suffix picks the OBJ reader even in capitals. That reader puts its result in "OBJ Import",
  // so no complex with the name passed here appears.
  ASSERT_TRUE(imp.run(*mesh, "ignored", "shape.OBJ", false, false, false));
  EXPECT_EQ(mesh->file(), "shape.OBJ");
  EXPECT_FALSE(mesh->exists("ignored"));
  EXPECT_EQ(mesh->ccStructure("OBJ Import").cellCount(2), 1u);
  // The second flag is Add. Without it the complex was left with the file's one triangle, and with
  // it a second one joins.
  ASSERT_TRUE(imp.run(*mesh, "ignored", "shape.OBJ", false, true, false));
  EXPECT_EQ(mesh->ccStructure("OBJ Import").cellCount(2), 2u) << "with Add beside them";

  // The triangle-mesh complex it makes exports as PLY like any other.
  mesh->setCCName("OBJ Import");
  ASSERT_EQ(mesh->ccStructure("OBJ Import").csType(), "TriMesh");
  ASSERT_TRUE(exp.run(*mesh, "tri.ply", "PLY Binary", false));
  const Oracle r = runOracle({"read-vtk", "tri.ply"});
  ORACLE_OR_SKIP(r);
  EXPECT_EQ(r.json["points"].toArray().size(), 6);
  EXPECT_EQ(r.json["faces"].toArray().size(), 2);
  // The scale of 2 was in force for both imports, so the sixth point, the second copy's third
  // vertex, has y = 2. The export without the transform writes the stored position and does not
  // multiply by the scale again.
  EXPECT_EQ(r.json["points"].toArray()[5].toArray()[1].toDouble(), 2.0);
}

// Damaged copies of an exported surface: cut, with a coordinate that is text, no number or
// infinite, with a corner past the vertices, or with any byte flipped. Each is refused with a
// message and the mesh as it was (no complex made, its file name kept), or imports a surface that
// every walk can use, at finite positions.
TEST_F(Obj, DamagedCopiesOfAnExportAreRefusedOrImportSound)
{
  ASSERT_EQ(read("v 0 0 0\nv 2 0 0\nv 0 4 0\nv 2 4 0\nf 1 2 3\nf 3 2 4\n"), "");
  mesh->setCCName("OBJ Import");
  ASSERT_TRUE(exp.saveOBJ(*mesh, "surface.obj", false));
  const QByteArray sound = readFile("surface.obj");
  // The coordinate cases below replace this very line, so the exported text has to contain it.
  ASSERT_TRUE(sound.contains("v 2 4 0"));

  std::vector<test::Damaged> cases = test::cutCopies(sound, 24);
  // 1e39 is finite as a double but beyond the range of a float, which ends near 3.4e38.
  for(const char* x : {"two", "nan", "inf", "-inf", "1e39"})
    cases.push_back({std::string("x ") + x, test::replaced(sound, "v 2 4 0", "v " + QByteArray(x) + " 4 0")});
  // OBJ numbers vertices from 1 and there are four, so 5 is the first number past the end.
  cases.push_back({"corner past the vertices", test::replaced(sound, "f 3 2 4", "f 3 2 5")});
  for(const test::Damaged& c : test::flippedCopies(sound, 0, sound.size(), 0x01))
    cases.push_back(c);

  int refused = 0;
  for(const test::Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    mesh->reset();
    mesh->setName("Stack1");
    mesh->setFile("kept");
    writeFile("bad.obj", c.bytes);
    bool ok = false;
    // A thrown message leaves ok false, so both ways of refusing a file meet the same checks.
    try {
      ok = imp.run(*mesh, "Imported", "bad.obj", false, false, false);
    } catch(const QString&) {
    }
    if(!ok) {
      ++refused;
      EXPECT_FALSE(mesh->exists("OBJ Import"));
      EXPECT_TRUE(mesh->attributes.attrList().isEmpty());
      EXPECT_EQ(mesh->file(), "kept");
      continue;
    }
    // Some damage still gives a readable file, such as a digit turned into another. The result may
    // then differ from the original surface but has to be a valid complex.
    test::expectUsable(mesh->ccStructure("OBJ Import"), mesh->indexAttr());
  }
  EXPECT_GT(refused, 0);
}

TEST_F(Obj, WriterTextIsReadByMeshioAndVtk)
{
  std::vector<CCIndex> V = {CCIndexFactory.getIndex(), CCIndexFactory.getIndex(), CCIndexFactory.getIndex()};
  const CCIndex f = CCIndexFactory.getIndex();
  const V3 pos[3] = {{0, 0, 0}, {1.5, 0, 0}, {0, 0.25, 1e-7}};
  for(int i = 0; i < 3; ++i) {
    mesh->indexAttr()[V[std::size_t(i)]].pos = pos[i];
    // Length 2 on purpose: the file must hold the unit normal, "vn 0 0 1".
    mesh->indexAttr()[V[std::size_t(i)]].nrml = V3(0, 0, 2);
  }
  ASSERT_TRUE(ccFromFaces(mesh->ccStructure("Tri"), V, {f}, {{0, 1, 2}}));
  mesh->setCCName("Tri");
  const CCStructure& cs = mesh->ccStructure("Tri");
  // The expected text is built by walking the complex, because its order of vertices need not be
  // that of V. QByteArray::number() writes six significant digits by default, so 1e-7 becomes
  // "1e-07".
  QByteArray vertexLines, faceLine = "f";
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const V3& p = mesh->indexAttr()[v].pos;
    vertexLines += "v " + QByteArray::number(p[0]) + " " + QByteArray::number(p[1]) + " " + QByteArray::number(p[2])
                   + "\nvn 0 0 1\n";
  }
  // cellDimensionIndex() counts from 0 and OBJ from 1, hence the + 1.
  for(CCIndex v : cs.faceVertices(f))
    faceLine += " " + QByteArray::number(int(cs.cellDimensionIndex(v).second) + 1);
  ASSERT_TRUE(exp.run(*mesh, "tri.obj", "OBJ", false)) << exp.errorMessage().toStdString();
  // The two escaped bytes are the micro sign in UTF-8.
  EXPECT_EQ(readFile("tri.obj"), "# Polygon mesh created by Vexolith\n# Length unit: \xc2\xb5m\n\n# Vertices\n"
                                   + vertexLines + "\n# Faces\n" + faceLine + "\n");

  for(const char* reader : {"read-meshio", "read-vtk"}) {
    SCOPED_TRACE(reader);
    const Oracle r = runOracle({reader, "tri.obj"});
    ORACLE_OR_SKIP(r);
    const QJsonArray points = r.json["points"].toArray();
    ASSERT_EQ(points.size(), 3);
    ASSERT_EQ(r.json["faces"].toArray().size(), 1);
    for(CCIndex v : cs.cellsOfDimension(0))
      for(int k = 0; k < 3; ++k)
        EXPECT_NEAR(points[int(cs.cellDimensionIndex(v).second)].toArray()[k].toDouble(), mesh->indexAttr()[v].pos[k],
                    1e-6);
  }

  // With the transform, positions move with the frame and normals only turn.
  Stack* stack = exp.getStack("Stack1", Process::CurrentStack);
  // A quarter turn about x takes the normal (0, 0, 1) to (0, -1, 0), and the shift must not be
  // added to it. The vertex at the origin shows the shift alone, as (10, 0, 0).
  stack->frame().setPosition(10, 0, 0);
  stack->frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(1, 0, 0), M_PI / 2));
  ASSERT_TRUE(exp.run(*mesh, "moved.obj", "OBJ", true));
  const QByteArray moved = readFile("moved.obj");
  // The match stops after "-1 " because the turned z can be a tiny rounding remainder instead of a
  // plain 0.
  EXPECT_TRUE(moved.contains("\nvn 0 -1 ")) << moved.toStdString();
  EXPECT_TRUE(moved.contains("\nv 10 0 0\n")) << moved.toStdString();
}
